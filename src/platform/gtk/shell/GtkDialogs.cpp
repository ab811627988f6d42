#include "platform/gtk/shell/GtkDialogs.h"

#include "platform/gtk/support/AccessibleRoles.h"
#include "platform/gtk/shell/ApplicationIcon.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <cmath>
#include <optional>

namespace tilewick {
namespace {

// A top-level widget that GTK owns until it is destroyed.
struct WidgetDestroyer {
  void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};
using OwnedDialog = std::unique_ptr<GtkWidget, WidgetDestroyer>;

int pixels(double value) { return static_cast<int>(std::lround(value)); }

constexpr int kAlertIconSize = 64;
// The widest an alert's text runs before it wraps, in average characters.
constexpr int kAlertTextWidthChars = 60;

// The message and the informative text wrap within a readable width, also inside a long word
// (a file name, an address) that has no place to break.
void wrapMessageLabels(GtkMessageDialog* dialog) {
  GtkWidget* messageArea = gtk_message_dialog_get_message_area(dialog);
  std::unique_ptr<GList, decltype(&g_list_free)> children(
      gtk_container_get_children(GTK_CONTAINER(messageArea)), g_list_free);
  for (GList* child = children.get(); child; child = child->next) {
    if (!GTK_IS_LABEL(child->data)) continue;
    GtkLabel* label = GTK_LABEL(child->data);
    gtk_label_set_line_wrap(label, TRUE);
    gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(label, kAlertTextWidthChars);
  }
}

// What an alert answers when it is closed without the user: its cancel button, the fields as
// they were given.
AlertResponse dismissedAnswer(const AlertDescription& alert) {
  AlertResponse answer;
  answer.button = alert.cancelButton;
  for (const AlertTextField& field : alert.textFields) answer.fieldTexts.push_back(field.text);
  return answer;
}

}  // namespace

// Every response but the one that cancels is held back until the time is over: its buttons are
// insensitive, and the response itself is stopped should it come another way (Return in a file
// chooser's name field answers even with its button insensitive). The time counts from when the
// dialog is on screen, so a dialog that takes long to appear on a busy desktop still waits its
// full time for keys that were meant for the page. Where the dialog has a text field for the
// keys to land in (a file chooser's name), the time starts again with every key pressed in it: a
// member who goes on typing a line meant for the page is still typing, however long the line,
// and the Return that ends it answers nothing. Made before anything else listens to the
// dialog's responses, so that none of them hears a held one.
class GtkDialogs::AcceptDelay {
 public:
  enum class Keys { Ignored, StartTheTimeAgain };

  AcceptDelay(GtkDialog* dialog, std::vector<gint> responses, double seconds, Keys keys)
      : dialog_(dialog), responses_(std::move(responses)),
        milliseconds_(static_cast<guint>(std::lround(seconds * 1000))) {
    for (gint response : responses_) gtk_dialog_set_response_sensitive(dialog_, response, FALSE);
    mapped_ = connectSignal(dialog_, "map-event", handleMapped, this);
    if (keys == Keys::StartTheTimeAgain) {
      keyPressed_ = connectSignal(dialog_, "key-press-event", handleKeyPressed, this);
    }
    response_ = connectSignal(dialog_, "response", handleResponse, this);
  }
  AcceptDelay(const AcceptDelay&) = delete;
  AcceptDelay& operator=(const AcceptDelay&) = delete;

  static std::unique_ptr<AcceptDelay> hold(GtkDialog* dialog, std::vector<gint> responses,
                                           double seconds, Keys keys = Keys::Ignored) {
    if (seconds <= 0 || responses.empty()) return nullptr;
    return std::make_unique<AcceptDelay>(dialog, std::move(responses), seconds, keys);
  }

 private:
  static gboolean handleMapped(GtkWidget* widget, GdkEvent*, gpointer self) {
    auto& delay = *static_cast<AcceptDelay*>(self);
    delay.mapped_.disconnect();
    delay.holdFrom(serverTime(widget));
    return FALSE;
  }
  static gboolean handleKeyPressed(GtkWidget* widget, GdkEventKey* event, gpointer self) {
    auto& delay = *static_cast<AcceptDelay*>(self);
    // The key that answers is judged by the time before it, not a time of its own.
    if (!gtk_widget_get_mapped(widget) || isAnsweringKey(event->keyval)) return FALSE;
    const guint32 typedAt = gdk_event_get_time(reinterpret_cast<GdkEvent*>(event));
    delay.holdFrom(delay.windowSystemStampsInput() && typedAt != GDK_CURRENT_TIME
                       ? std::optional<guint32>(typedAt)
                       : std::nullopt);
    return FALSE;
  }
  static bool isAnsweringKey(guint keyval) {
    return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
  }
  bool windowSystemStampsInput() const { return heldFrom_.has_value(); }
  void holdFrom(std::optional<guint32> windowSystemTime) {
    released_ = false;
    for (gint response : responses_) gtk_dialog_set_response_sensitive(dialog_, response, FALSE);
    heldFrom_ = windowSystemTime;
    timer_ = SourceHandle(g_timeout_add(milliseconds_, release, this));
  }
  // Held until the timer has run, and, where the window system stamps input with its own
  // clock (X11), for input stamped within the time too: keys typed while the client was busy
  // arrive late but keep the time they were typed at.
  static void handleResponse(GtkDialog* dialog, gint response, gpointer self) {
    auto& delay = *static_cast<AcceptDelay*>(self);
    const auto& held = delay.responses_;
    if (std::find(held.begin(), held.end(), response) == held.end()) return;
    const guint32 inputTime = gtk_get_current_event_time();
    const bool inputWithinTime = delay.heldFrom_ && inputTime != GDK_CURRENT_TIME &&
                                 inputTime - *delay.heldFrom_ < delay.milliseconds_;
    if (!delay.released_ || inputWithinTime) {
      g_signal_stop_emission_by_name(dialog, "response");
    }
  }
  static std::optional<guint32> serverTime(GtkWidget* widget) {
#ifdef GDK_WINDOWING_X11
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window && GDK_IS_X11_WINDOW(window)) return gdk_x11_get_server_time(window);
#endif
    (void)widget;
    return std::nullopt;
  }
  static gboolean release(gpointer self) {
    auto& delay = *static_cast<AcceptDelay*>(self);
    delay.timer_.forget();
    delay.released_ = true;
    for (gint response : delay.responses_) {
      gtk_dialog_set_response_sensitive(delay.dialog_, response, TRUE);
    }
    return G_SOURCE_REMOVE;
  }

  GtkDialog* dialog_;
  std::vector<gint> responses_;
  guint milliseconds_;
  SignalConnection mapped_;
  SignalConnection keyPressed_;
  SignalConnection response_;
  SourceHandle timer_;
  // The window system's time the hold started from (the dialog on screen, the latest key),
  // where it has one.
  std::optional<guint32> heldFrom_;
  bool released_ = false;
};

namespace {

// Centred on its parent, but never under the pointer: a click meant for what was there must
// not land on the dialog that appears.
void placeAwayFromPointer(GtkWindow* dialog, GtkWindow* parent) {
  if (!parent || !gtk_widget_get_realized(GTK_WIDGET(parent))) return;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(parent)));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return;
  gint pointerX = 0;
  gint pointerY = 0;
  gdk_device_get_position(pointer, nullptr, &pointerX, &pointerY);
  gint parentX = 0, parentY = 0, parentWidth = 0, parentHeight = 0;
  gtk_window_get_position(parent, &parentX, &parentY);
  gtk_window_get_size(parent, &parentWidth, &parentHeight);
  GtkRequisition size{};
  gtk_widget_get_preferred_size(GTK_WIDGET(dialog), nullptr, &size);
  constexpr gint kMargin = 24;
  const gint x = parentX + (parentWidth - size.width) / 2;
  gint y = parentY + (parentHeight - size.height) / 2;
  const bool underPointer = pointerX >= x - kMargin && pointerX <= x + size.width + kMargin &&
                            pointerY >= y - kMargin && pointerY <= y + size.height + kMargin;
  if (underPointer) {
    const bool pointerInLowerHalf = pointerY - parentY > parentHeight / 2;
    y = pointerInLowerHalf ? pointerY - kMargin - size.height : pointerY + kMargin;
  }
  gtk_window_move(dialog, x, y);
}

}  // namespace

struct GtkDialogs::PendingSave {
  GtkDialogs* owner;
  // A GtkFileChooserNative, or a GtkFileChooserDialog where accepting must wait.
  GObjectRef<GObject> chooser;
  bool native = true;
  std::function<void(const std::optional<std::string>&)> done;
  SignalConnection response;
  std::unique_ptr<AcceptDelay> acceptDelay;
};

GtkDialogs::GtkDialogs(GtkApplication* application) : application_(application) {}

GtkDialogs::~GtkDialogs() {
  closeSaveDialog();
  destroyRetiredChooser();
}

void GtkDialogs::closeSaveDialog() {
  std::unique_ptr<PendingSave> pending = std::move(pendingSave_);
  if (!pending) return;
  pending->response.disconnect();
  if (pending->native) {
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(pending->chooser.get()));
    return;
  }
  // GTK's own chooser goes on reading its folder after it is closed, and a chooser destroyed
  // while it still reads is called back with its views gone. So it is hidden and kept until the
  // next one opens or the client ends, long after any reading is over.
  gtk_widget_hide(GTK_WIDGET(pending->chooser.get()));
  destroyRetiredChooser();
  retiredChooser_ = std::move(pending->chooser);
}

void GtkDialogs::destroyRetiredChooser() {
  GObjectRef<GObject> retired = std::move(retiredChooser_);
  if (retired) gtk_widget_destroy(GTK_WIDGET(retired.get()));
}

GtkWindow* GtkDialogs::parentWindow() const {
  if (!application_) return nullptr;
  if (GtkWindow* active = gtk_application_get_active_window(application_)) return active;
  GList* windows = gtk_application_get_windows(application_);
  return windows ? GTK_WINDOW(windows->data) : nullptr;
}

AlertResponse GtkDialogs::runAlert(const AlertDescription& alert) {
  if (closedForQuit_) return dismissedAnswer(alert);
  installDefaultWindowIcon();
  GtkWindow* parent = parentWindow();
  const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
  OwnedDialog dialog(gtk_message_dialog_new(parent, flags, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s",
                                            alert.messageText.c_str()));
  gtk_window_set_title(GTK_WINDOW(dialog.get()), alert.title.c_str());
  // Alerts carry the application's icon, as the desktop's own alerts carry theirs.
  if (alert.applicationIcon) {
    GtkWidget* image = applicationIconImage(kAlertIconSize);
    if (const char* name = g_get_application_name()) setAccessibleName(image, name);
    gtk_widget_show(image);
    g_object_set(dialog.get(), "image", image, nullptr);
  }
  if (!alert.informativeText.empty()) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog.get()), "%s",
                                             alert.informativeText.c_str());
  }
  wrapMessageLabels(GTK_MESSAGE_DIALOG(dialog.get()));

  std::vector<GtkWidget*> entries;
  GtkWidget* messageArea = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog.get()));
  for (const AlertTextField& field : alert.textFields) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    GtkWidget* entry = gtk_entry_new();
    if (!field.label.empty()) {
      GtkWidget* label = gtk_label_new(field.label.c_str());
      // The label names the entry for assistive technology.
      gtk_label_set_mnemonic_widget(GTK_LABEL(label), entry);
      setAccessibleName(entry, field.label);
      if (field.labelWidth > 0) {
        gtk_widget_set_size_request(label, pixels(field.labelWidth), -1);
        gtk_label_set_xalign(GTK_LABEL(label), 0);
      }
      gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
    } else if (!field.placeholder.empty()) {
      setAccessibleName(entry, field.placeholder);
    }
    gtk_entry_set_text(GTK_ENTRY(entry), field.text.c_str());
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry), field.placeholder.c_str());
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_widget_set_size_request(entry, pixels(field.width), pixels(field.height));
    gtk_box_pack_start(GTK_BOX(row), entry, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(messageArea), row, FALSE, FALSE, 0);
    entries.push_back(entry);
  }
  if (!alert.hint.empty()) {
    GtkWidget* hint = gtk_label_new(alert.hint.c_str());
    gtk_label_set_xalign(GTK_LABEL(hint), 0);
    gtk_label_set_line_wrap(GTK_LABEL(hint), TRUE);
    std::unique_ptr<PangoAttrList, decltype(&pango_attr_list_unref)> attributes(
        pango_attr_list_new(), pango_attr_list_unref);
    pango_attr_list_insert(attributes.get(), pango_attr_size_new(11 * PANGO_SCALE));
    gtk_label_set_attributes(GTK_LABEL(hint), attributes.get());
    gtk_style_context_add_class(gtk_widget_get_style_context(hint), GTK_STYLE_CLASS_DIM_LABEL);
    gtk_box_pack_start(GTK_BOX(messageArea), hint, FALSE, FALSE, 0);
  }
  GtkWidget* checkBox = nullptr;
  if (!alert.checkBoxLabel.empty()) {
    checkBox = gtk_check_button_new_with_label(alert.checkBoxLabel.c_str());
    gtk_box_pack_start(GTK_BOX(messageArea), checkBox, FALSE, FALSE, 0);
  }
  gtk_widget_show_all(messageArea);

  // GTK puts the affirmative button last (rightmost): add the buttons least important first.
  for (std::size_t index = alert.buttons.size(); index-- > 0;) {
    gtk_dialog_add_button(GTK_DIALOG(dialog.get()), alert.buttons[index].c_str(),
                          static_cast<gint>(index));
  }
  if (alert.defaultButton < alert.buttons.size()) {
    gtk_dialog_set_default_response(GTK_DIALOG(dialog.get()),
                                    static_cast<gint>(alert.defaultButton));
  }
  if (!entries.empty()) gtk_widget_grab_focus(entries.front());
  std::vector<gint> accepting;
  for (std::size_t index = 0; index < alert.buttons.size(); ++index) {
    if (alert.cancelButton != index) accepting.push_back(static_cast<gint>(index));
  }
  std::unique_ptr<AcceptDelay> acceptDelay =
      AcceptDelay::hold(GTK_DIALOG(dialog.get()), std::move(accepting), alert.acceptDelaySeconds);
  if (alert.acceptDelaySeconds > 0) placeAwayFromPointer(GTK_WINDOW(dialog.get()), parent);

  runningAlerts_.push_back(GTK_DIALOG(dialog.get()));
  // A window of the application gets the application's shortcuts, so the member can quit from
  // inside the alert as from the main window; joining revalidates the menu, which leaves only
  // what may act over an open alert.
  if (application_) gtk_window_set_application(GTK_WINDOW(dialog.get()), application_);
  gint response = gtk_dialog_run(GTK_DIALOG(dialog.get()));
  runningAlerts_.erase(std::find(runningAlerts_.begin(), runningAlerts_.end(),
                                 GTK_DIALOG(dialog.get())));
  AlertResponse answer;
  if (response >= 0 && static_cast<std::size_t>(response) < alert.buttons.size()) {
    answer.button = static_cast<std::size_t>(response);
  } else {
    answer.button = alert.cancelButton;
  }
  for (GtkWidget* entry : entries) answer.fieldTexts.emplace_back(gtk_entry_get_text(GTK_ENTRY(entry)));
  if (checkBox) answer.checkBoxTicked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(checkBox));
  return answer;
}

void GtkDialogs::addSaveFilter(GtkFileChooser* chooser, const SaveDialogDescription& description) {
  GtkFileFilter* filter = gtk_file_filter_new();  // floating; the chooser sinks it
  gtk_file_filter_set_name(filter, description.filterName.c_str());
  for (const std::string& type : description.mimeTypes) gtk_file_filter_add_mime_type(filter, type.c_str());
  for (const std::string& pattern : description.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
  gtk_file_chooser_add_filter(chooser, filter);
  gtk_file_chooser_set_filter(chooser, filter);
}

void GtkDialogs::runSaveDialog(const SaveDialogDescription& description,
                               std::function<void(const std::optional<std::string>& path)> done) {
  if (pendingSave_ || closedForQuit_) {
    if (done) done(std::nullopt);
    return;
  }
  pendingSave_ = std::make_unique<PendingSave>();
  pendingSave_->owner = this;
  pendingSave_->done = std::move(done);
  // The desktop's own dialog (a portal's) cannot hold its button back; GTK's can.
  pendingSave_->native = description.acceptDelaySeconds <= 0;
  GObject* chooser = nullptr;
  if (pendingSave_->native) {
    chooser = G_OBJECT(gtk_file_chooser_native_new(
        description.title.c_str(), parentWindow(), GTK_FILE_CHOOSER_ACTION_SAVE,
        description.acceptLabel.c_str(), description.cancelLabel.c_str()));
    pendingSave_->chooser = GObjectRef<GObject>::adopt(chooser);
  } else {
    chooser = G_OBJECT(gtk_file_chooser_dialog_new(
        description.title.c_str(), parentWindow(), GTK_FILE_CHOOSER_ACTION_SAVE,
        description.cancelLabel.c_str(), GTK_RESPONSE_CANCEL, description.acceptLabel.c_str(),
        GTK_RESPONSE_ACCEPT, nullptr));
    gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    pendingSave_->chooser = GObjectRef<GObject>::refSink(chooser);
  }
  GtkFileChooser* fileChooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_do_overwrite_confirmation(fileChooser, TRUE);
  gtk_file_chooser_set_create_folders(fileChooser, description.canCreateFolders);
  // A filter without types would hide every file.
  if (!description.mimeTypes.empty() || !description.patterns.empty()) {
    addSaveFilter(fileChooser, description);
  }
  gtk_file_chooser_set_current_name(fileChooser, description.suggestedName.c_str());
  if (!pendingSave_->native) {
    pendingSave_->acceptDelay =
        AcceptDelay::hold(GTK_DIALOG(chooser), {GTK_RESPONSE_ACCEPT},
                          description.acceptDelaySeconds, AcceptDelay::Keys::StartTheTimeAgain);
  }
  pendingSave_->response = connectSignal(chooser, "response", handleSaveResponse, pendingSave_.get());
  if (pendingSave_->native) {
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    return;
  }
  gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
  placeAwayFromPointer(GTK_WINDOW(chooser), parentWindow());
  gtk_widget_show(GTK_WIDGET(chooser));
}

// Each alert's modal loop ends once control comes back to it; the innermost returns first, and
// whatever its caller asks next is answered at once.
void GtkDialogs::closeAllForQuit() {
  closedForQuit_ = true;
  const std::vector<GtkDialog*> running = runningAlerts_;
  for (GtkDialog* alert : running) gtk_dialog_response(alert, GTK_RESPONSE_DELETE_EVENT);
  if (!pendingSave_) return;
  auto done = std::move(pendingSave_->done);
  closeSaveDialog();
  if (done) done(std::nullopt);
}

void GtkDialogs::handleSaveResponse(GObject* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingSave*>(data);
  GtkDialogs& owner = *pending->owner;
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    GCharPtr filename(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    if (filename) path = std::string(filename.get());
  }
  auto done = std::move(pending->done);
  // Release the dialog before the answer runs: the answer may open the next one.
  owner.closeSaveDialog();
  if (done) done(path);
}

}  // namespace tilewick
