/*
 * Checks that text copied through GtkDesktop reaches the clipboard byte for byte, an inner NUL and
 * non-ASCII text included. It reads the text back under two UTF-8 targets and as plain text, and
 * needs a display.
 */
#include "platform/gtk/shell/GtkDesktop.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

namespace tilewick {
namespace {

std::string clipboardBytes(const char* target) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  GtkSelectionData* data = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern(target, FALSE));
  if (!data) return "<none>";
  gint length = 0;
  const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
  std::string text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  gtk_selection_data_free(data);
  return text;
}

TEST(GtkDesktopTest, CopiedTextArrivesWholeEvenWithANul) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display || !gtk_init_check(nullptr, nullptr)) {
    GTEST_SKIP() << "needs a display (DISPLAY) for the clipboard";
  }
  GtkDesktop desktop;
  static constexpr char kText[] = "before\0after 中文";
  // Subtracting one drops only the literal's final NUL and keeps the inner one; building the
  // string from the pointer alone would stop at "before".
  const std::string text(kText, sizeof kText - 1);
  desktop.copyTextToClipboard(text);
  EXPECT_EQ(clipboardBytes("UTF8_STRING"), text);
  EXPECT_EQ(clipboardBytes("text/plain;charset=utf-8"), text);
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gchar* plain = gtk_clipboard_wait_for_text(clipboard);
  ASSERT_NE(plain, nullptr) << "readers that want plain text get it too";
  // Plain text comes back as a C string, so it ends at the inner NUL.
  EXPECT_EQ(std::string(plain), "before");
  g_free(plain);
  desktop.copyTextToClipboard("");
  EXPECT_EQ(clipboardBytes("UTF8_STRING"), "");
}

}  // namespace
}  // namespace tilewick
