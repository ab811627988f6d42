#include "platform/gtk/shell/GtkApplicationPort.h"

#include <glib-unix.h>

#include <clocale>
#include <csignal>

namespace tilewick {

GtkApplicationPort::GtkApplicationPort(const std::string& applicationId)
    : application_(GObjectRef<GtkApplication>::adopt(
          gtk_application_new(applicationId.c_str(), G_APPLICATION_HANDLES_OPEN))) {
  connections_.push_back(
      connectSignal(application_.get(), "handle-local-options", handleLocalOptions, this));
  connections_.push_back(connectSignal(application_.get(), "startup", handleStartup, this));
  connections_.push_back(connectSignal(application_.get(), "activate", handleActivate, this));
  connections_.push_back(connectSignal(application_.get(), "open", handleOpen, this));
  connections_.push_back(connectSignal(application_.get(), "shutdown", handleShutdown, this));
}

GtkApplicationPort::~GtkApplicationPort() {
  signalSources_.clear();
  connections_.clear();
}

void GtkApplicationPort::describeCommandLine(const CommandLineDescription& commandLine) {
  commandLine_ = commandLine;
  GApplication* application = G_APPLICATION(application_.get());
  const GOptionEntry entries[] = {
      {"version", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr,
       commandLine_.versionOptionHelp.c_str(), nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  g_application_add_main_option_entries(application, entries);
  g_application_set_option_context_parameter_string(application,
                                                    commandLine_.parameterText.c_str());
  g_application_set_option_context_summary(application, commandLine_.summary.c_str());
}

// Runs in the launching process before it looks for a running client, so `--version` answers
// without a display or a session bus. GLib itself rejects options it does not know.
gint GtkApplicationPort::handleLocalOptions(GApplication*, GVariantDict* options, gpointer self) {
  auto& port = *static_cast<GtkApplicationPort*>(self);
  if (g_variant_dict_contains(options, "version")) {
    g_print("%s\n", port.commandLine_.versionText.c_str());
    return 0;
  }
  return -1;
}

namespace {

// The member's locale for the toolkit and the console. One the system has not generated would
// leave the process in the ASCII "C" locale, where GLib prints each character of a Chinese
// `--help` as "?"; C.UTF-8 keeps every text whole. The client's own texts choose their
// language from the environment alone, so they need no generated locale.
void useMemberLocale() {
  if (!std::setlocale(LC_ALL, "")) std::setlocale(LC_ALL, "C.UTF-8");
  gtk_disable_setlocale();
}

}  // namespace

int GtkApplicationPort::run(int argc, char** argv, ApplicationEvents events) {
  events_ = std::move(events);
  useMemberLocale();
  return g_application_run(G_APPLICATION(application_.get()), argc, argv);
}

// Brings the client's window to the front, the desktop's notion of an active application.
void GtkApplicationPort::activate() {
  GList* windows = gtk_application_get_windows(application_.get());
  for (GList* item = windows; item; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (gtk_widget_get_visible(GTK_WIDGET(window))) {
      gtk_window_present(window);
      return;
    }
  }
}

void GtkApplicationPort::quit() {
  if (held_) {
    held_ = false;
    g_application_release(G_APPLICATION(application_.get()));
  }
  g_application_quit(G_APPLICATION(application_.get()));
}

// The client keeps running with its window closed, until an explicit quit.
void GtkApplicationPort::handleStartup(GApplication* application, gpointer self) {
  auto& port = *static_cast<GtkApplicationPort*>(self);
  g_application_hold(application);
  port.held_ = true;
  for (int signalNumber : {SIGTERM, SIGINT}) {
    port.signalSources_.emplace_back(g_unix_signal_add(signalNumber, handleQuitSignal, self));
  }
  port.exportQuitAction();
  if (port.events_.onStartup) port.events_.onStartup();
}

// GNOME's dash and KDE's task manager end an application through its `quit` action; anything
// less leaves the client running hidden, still reporting presence.
void GtkApplicationPort::exportQuitAction() {
  quitAction_ = GObjectRef<GSimpleAction>::adopt(g_simple_action_new("quit", nullptr));
  connections_.push_back(connectSignal(quitAction_.get(), "activate", handleQuitAction, this));
  g_action_map_add_action(G_ACTION_MAP(application_.get()), G_ACTION(quitAction_.get()));
}

void GtkApplicationPort::handleQuitAction(GSimpleAction*, GVariant*, gpointer self) {
  handleQuitSignal(self);
}

gboolean GtkApplicationPort::handleQuitSignal(gpointer self) {
  auto& port = *static_cast<GtkApplicationPort*>(self);
  if (port.events_.onQuitRequested) {
    port.events_.onQuitRequested();
  } else {
    port.quit();
  }
  return G_SOURCE_CONTINUE;
}

void GtkApplicationPort::handleActivate(GApplication*, gpointer self) {
  auto& port = *static_cast<GtkApplicationPort*>(self);
  if (port.events_.onActivate) port.events_.onActivate();
}

void GtkApplicationPort::handleOpen(GApplication*, GFile** files, gint count, gchar*,
                                    gpointer self) {
  auto& port = *static_cast<GtkApplicationPort*>(self);
  std::vector<std::string> urls;
  for (gint index = 0; index < count; ++index) {
    GCharPtr uri(g_file_get_uri(files[index]));
    if (uri) urls.emplace_back(uri.get());
  }
  if (port.events_.onOpenUrls) port.events_.onOpenUrls(urls);
}

void GtkApplicationPort::handleShutdown(GApplication*, gpointer self) {
  auto& port = *static_cast<GtkApplicationPort*>(self);
  if (port.events_.onWillTerminate) port.events_.onWillTerminate();
}

}  // namespace tilewick
