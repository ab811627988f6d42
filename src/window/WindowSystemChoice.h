#pragma once

#include "platform/WindowSystems.h"

namespace tilewick {

// Whether the compositor draws this output's logical pixels onto more (or fewer) device
// pixels, which it does to X11 windows too: they arrive at scale 1 and are stretched.
bool compositorScalesX11Windows(const OutputPixels& output);

// Whether XWayland's screen counts device pixels rather than logical ones: then X11 windows
// draw at the outputs' own resolution and the compositor does not stretch them (KWin 6's
// default, "applications scale themselves"; mutter's xwayland-native-scaling).
bool x11ScreenInDevicePixels(const WindowSystemFacts& facts);

// XWayland where X11 windows reach the screen pixel for pixel, so the mini window keeps its
// corner, its place above the others and every workspace; native Wayland where the
// compositor would stretch an X11 window on a scaled output, since only a native window is
// drawn at device resolution there. A backend the user named wins.
WindowSystemPreference chooseWindowSystem(const WindowSystemFacts& facts);

// Asks the port for the facts and hands it the choice; before the toolkit opens a display.
void chooseWindowSystem(WindowSystems& windowSystems);

}  // namespace tilewick
