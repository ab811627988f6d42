/*
 * Turns the embedded SVG text into a pixbuf of the requested size, returning an empty handle when
 * either writing or closing the loader fails.
 */
#include "platform/gtk/ApplicationIcon.h"

namespace tilewick {

GObjectRef<GdkPixbuf> applicationIcon(int size) {
  auto loader = GObjectRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  // The size must be set before the data is written, so the SVG is drawn at `size` by `size`
  // pixels rather than scaled afterwards.
  gdk_pixbuf_loader_set_size(loader.get(), size, size);
  std::string_view svg = applicationIconSvg();
  bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(svg.data()),
                                         svg.size(), nullptr);
  bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!written || !closed) return {};
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  // The loader owns this pixbuf, so this extra reference keeps it alive once `loader` is released
  // at return.
  if (pixbuf) g_object_ref(pixbuf);
  return GObjectRef<GdkPixbuf>::adopt(pixbuf);
}

}  // namespace tilewick
