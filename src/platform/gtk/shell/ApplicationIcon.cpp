/*
 * Turns the PNG pictures embedded at build time into pixbufs of any requested size and hands them
 * to GTK as window icons and as images. applicationIcon picks the smallest picture at least as
 * large as asked and scales it. Images keep their size in application pixels as object data and
 * redraw at the widget's scale factor whenever it changes. buildTreeIconThemeFolder finds the icon
 * theme that sits beside a program run from its build tree.
 */
#include "platform/gtk/shell/ApplicationIcon.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tilewick {
namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

constexpr const char* kIconSizeKey = "tilewick-icon-size";

void drawIconForScale(GtkImage* image) {
  int size = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(image), kIconSizeKey));
  // For example, size 24 at scale 2 asks for a 48-pixel pixbuf, and the surface made with scale 2
  // covers 24 application pixels, so the icon stays sharp.
  int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(image)));
  GObjectRef<GdkPixbuf> pixbuf = applicationIcon(size * scale);
  if (!pixbuf) {
    gtk_image_clear(image);
    return;
  }
  SurfacePtr surface(gdk_cairo_surface_create_from_pixbuf(pixbuf.get(), scale, nullptr));
  gtk_image_set_from_surface(image, surface.get());
}

void handleScaleFactorChanged(GtkImage* image, GParamSpec*, gpointer) {
  drawIconForScale(image);
}

}  // namespace

GObjectRef<GdkPixbuf> applicationIcon(int size) {
  const std::vector<EmbeddedIconPng>& pictures = applicationIconPngs();
  if (pictures.empty() || size <= 0) return {};
  // Pictures are smallest first, so the first that fits is the closest larger one. With 16, 32 and
  // 48, size 40 takes 48 and scales it down, while size 64 finds none and scales the 48 one up.
  auto fits = std::find_if(pictures.begin(), pictures.end(),
                           [size](const EmbeddedIconPng& picture) { return picture.size >= size; });
  const EmbeddedIconPng& picture = fits == pictures.end() ? pictures.back() : *fits;
  auto loader = GObjectRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return {};
  bool written = gdk_pixbuf_loader_write(loader.get(),
                                         reinterpret_cast<const guchar*>(picture.bytes.data()),
                                         picture.bytes.size(), nullptr);
  bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!written || !closed || !decoded) return {};
  // The loader keeps its own pixbuf, so this caller takes a reference of its own.
  if (picture.size == size) return GObjectRef<GdkPixbuf>::refSink(decoded);
  return GObjectRef<GdkPixbuf>::adopt(
      gdk_pixbuf_scale_simple(decoded, size, size, GDK_INTERP_HYPER));
}

void installDefaultWindowIcon() {
  static bool installed = false;
  GApplication* application = g_application_get_default();
  const char* iconName = application ? g_application_get_application_id(application) : nullptr;
  // The flag is set only once an application id exists, so calls made before the application has
  // one do not use up the single call.
  if (installed || !iconName) return;
  installed = true;
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), iconName)) {
    gtk_window_set_default_icon_name(iconName);
    return;
  }
  // Run from the build folder: nothing is installed in the theme yet.
  std::vector<GObjectRef<GdkPixbuf>> drawn;
  GList* icons = nullptr;
  for (int size : {16, 32, 48, 64, 128}) {
    if (auto pixbuf = applicationIcon(size)) {
      icons = g_list_append(icons, pixbuf.get());
      // drawn holds the pixbufs so the list's pointers stay valid until GTK takes them;
      // g_list_free releases only the list cells.
      drawn.push_back(std::move(pixbuf));
    }
  }
  if (icons) gtk_window_set_default_icon_list(icons);
  g_list_free(icons);
}

std::optional<std::string> buildTreeIconThemeFolder(const std::string& iconName) {
  GCharPtr program(g_file_read_link("/proc/self/exe", nullptr));
  if (!program) return std::nullopt;
  GCharPtr programFolder(g_path_get_dirname(program.get()));
  const std::string folder = programFolder.get();
  const std::string file = iconName + ".png";
  // The client sits at the top of the build tree, the test programs one folder down.
  for (const std::string& candidate : {folder + "/data/icons", folder + "/../data/icons"}) {
    GCharPtr icon(g_build_filename(candidate.c_str(), "hicolor", "48x48", "apps", file.c_str(),
                                   nullptr));
    // Only the 48-pixel hicolor copy is checked; its presence marks the candidate as a usable
    // theme root.
    if (g_file_test(icon.get(), G_FILE_TEST_IS_REGULAR)) return candidate;
  }
  return std::nullopt;
}

GtkWidget* applicationIconImage(int size) {
  GtkWidget* image = gtk_image_new();
  g_object_set_data(G_OBJECT(image), kIconSizeKey, GINT_TO_POINTER(size));
  gtk_widget_set_size_request(image, size, size);
  drawIconForScale(GTK_IMAGE(image));
  // The handler belongs to the image and goes with it.
  g_signal_connect(image, "notify::scale-factor", G_CALLBACK(handleScaleFactorChanged), nullptr);
  return image;
}

}  // namespace tilewick
