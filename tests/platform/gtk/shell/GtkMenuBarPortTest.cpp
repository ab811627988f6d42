/*
 * Tests how GtkMenuBarPort turns menu descriptions into GtkApplication actions and accelerators,
 * and how GtkEditingTarget sends editing commands to the focused entry. The first test checks
 * accelerator texts and action names without an application. The fixture tests install two menus
 * on the shared test application, then read back its accelerators, enabled states and menubar, and
 * activate actions to see which command reaches the handler.
 */
#include "platform/gtk/shell/GtkEditingTarget.h"
#include "platform/gtk/shell/GtkMenuBarPort.h"
#include "platform/gtk/TestApplication.h"

#include <gtest/gtest.h>

#include <set>

namespace tilewick {
namespace {

// Copies the accelerators registered for a detailed name such as "app.copy" into strings and frees
// GTK's array; a null array gives an empty vector.
std::vector<std::string> accelsFor(GtkApplication* application, const char* detailed) {
  std::vector<std::string> texts;
  gchar** accels = gtk_application_get_accels_for_action(application, detailed);
  for (gchar** accel = accels; accel && *accel; ++accel) texts.emplace_back(*accel);
  g_strfreev(accels);
  return texts;
}

TEST(GtkMenuBarPortTest, AcceleratorTextsParse) {
  struct Case {
    Accelerator accelerator;
    const char* text;
  };
  // The booleans after the key add, in order, Control, Alt, Super and Shift, as each expected text
  // shows; punctuation keys are written by their key names, such as "plus" for "+".
  const Case cases[] = {
      {{"q", true}, "<Control>q"},
      {{"+", true}, "<Control>plus"},
      {{"=", true}, "<Control>equal"},
      {{"-", true}, "<Control>minus"},
      {{",", true}, "<Control>comma"},
      {{"0", true}, "<Control>0"},
      {{"h", true, true}, "<Control><Alt>h"},
      {{"f", true, false, true}, "<Control><Super>f"},
      {{"p", true, false, false, true}, "<Control><Shift>p"},
      {{"F11"}, "F11"},
  };
  for (const Case& c : cases) {
    std::string text = GtkMenuBarPort::acceleratorText(c.accelerator);
    EXPECT_EQ(text, c.text);
    guint key = 0;
    GdkModifierType modifiers{};
    // Each text must parse back to a nonzero key, so GTK accepts every text acceptanceText
    // produces.
    gtk_accelerator_parse(text.c_str(), &key, &modifiers);
    EXPECT_NE(key, 0u) << text;
  }
  // A trailing colon is dropped from a command to make the action name; other names pass through
  // unchanged.
  EXPECT_EQ(GtkMenuBarPort::actionName("copy:"), "copy");
  EXPECT_EQ(GtkMenuBarPort::actionName("goHQ"), "goHQ");
}

class GtkMenuBarPortWithApplication : public ::testing::Test {
 protected:
  void SetUp() override {
    application_ = sharedTestApplication();
    if (!application_) GTEST_SKIP() << "needs an X display and a session bus";
    port_ = std::make_unique<GtkMenuBarPort>(application_);
  }
  // The port is destroyed after each test, while the application stays shared between tests.
  void TearDown() override { port_.reset(); }

  GtkApplication* application_ = nullptr;
  std::unique_ptr<GtkMenuBarPort> port_;
};

TEST_F(GtkMenuBarPortWithApplication, ActionsCarryShortcutsStateAndCommands) {
  MenuItemDescription plain{false, "切换房间 / 云端服务器…", "showRoomAndServerSheet", {}};
  MenuItemDescription withKey{false, "切换房间 / 服务器地址…", "showRoomAndServerSheet",
                              {Accelerator{"l", true}}};
  MenuItemDescription copy{false, "拷贝", "copy:", {Accelerator{"c", true}}};
  MenuItemDescription zoom{false, "放大界面", "zoomIn",
                           {Accelerator{"+", true}, Accelerator{"=", true}}};
  MenuItemDescription separator{true, "", "", {}};
  std::vector<std::string> performed;
  std::set<std::string> disabled{"copy:"};
  MenuBarHandlers handlers;
  handlers.onAction = [&](const std::string& action) { performed.push_back(action); };
  handlers.isActionEnabled = [&](const std::string& action) { return !disabled.count(action); };
  port_->install({MenuDescription{"Tilewick", {plain, separator, copy}},
                  MenuDescription{"联机", {withKey, zoom}}},
                 handlers);

  GtkApplication* app = application_;
  // Control is stored as <Primary> once registered, and zoomIn keeps both its accelerators in the
  // order they were given.
  EXPECT_EQ(accelsFor(app, "app.zoomIn"),
            (std::vector<std::string>{"<Primary>plus", "<Primary>equal"}));
  EXPECT_EQ(accelsFor(app, "app.copy"), std::vector<std::string>{"<Primary>c"});
  // The row without a shortcut shows none; the one with it has its own action.
  EXPECT_TRUE(accelsFor(app, "app.showRoomAndServerSheet").empty());
  // The second item with the same command is registered under a "-2" suffix, so its shortcut does
  // not attach to the first row's action.
  EXPECT_EQ(accelsFor(app, "app.showRoomAndServerSheet-2"), std::vector<std::string>{"<Primary>l"});

  GActionGroup* group = G_ACTION_GROUP(app);
  EXPECT_FALSE(g_action_group_get_action_enabled(group, "copy"));
  EXPECT_TRUE(g_action_group_get_action_enabled(group, "zoomIn"));
  // revalidate asks isActionEnabled again, so the new set takes effect: copy becomes enabled and
  // zoomIn is disabled.
  disabled = {"zoomIn"};
  port_->revalidate();
  EXPECT_TRUE(g_action_group_get_action_enabled(group, "copy"));
  EXPECT_FALSE(g_action_group_get_action_enabled(group, "zoomIn"));

  g_action_group_activate_action(group, "showRoomAndServerSheet-2", nullptr);
  g_action_group_activate_action(group, "copy", nullptr);
  // The handler receives the item's command ("copy:", and the unsuffixed name for the "-2"
  // action), not the GAction name.
  EXPECT_EQ(performed, (std::vector<std::string>{"showRoomAndServerSheet", "copy:"}));

  GMenuModel* menubar = gtk_application_get_menubar(app);
  ASSERT_NE(menubar, nullptr);
  // The menubar has one top-level item for each of the two menu descriptions.
  EXPECT_EQ(g_menu_model_get_n_items(menubar), 2);
}

TEST_F(GtkMenuBarPortWithApplication, EditingGoesToTheFocusedEntry) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* entry = gtk_entry_new();
  gtk_container_add(GTK_CONTAINER(window), entry);
  gtk_entry_set_text(GTK_ENTRY(entry), "Lobby");
  gtk_window_set_focus(GTK_WINDOW(window), entry);
  gtk_window_set_application(GTK_WINDOW(window), application_);
  GtkEditingTarget target(application_);
  // Not shown, so not active: the application's last window stands in for the active one.
  EXPECT_TRUE(target.canPerform(EditingCommand::SelectAll));
  EXPECT_TRUE(target.canPerform(EditingCommand::Paste));
  EXPECT_FALSE(target.canPerform(EditingCommand::Undo)) << "entries keep no undo history";
  target.perform(EditingCommand::SelectAll);
  int start = 0;
  int end = 0;
  EXPECT_TRUE(gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end));
  EXPECT_EQ(start, 0);
  // Select all spans the five characters of "Lobby".
  EXPECT_EQ(end, 5);
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace tilewick
