#pragma once

#include "platform/WindowSystems.h"

namespace tilewick {

// Whether the compositor draws this output's logical pixels onto more (or fewer) device
// pixels, which it does to X11 windows too: they arrive at scale 1 and are stretched.
bool compositorScalesX11Windows(const OutputPixels& output);

// XWayland where X11 windows reach the screen pixel for pixel, so the mini window keeps its
// corner, its place above the others and every workspace; native Wayland once any output is
// scaled by the compositor, where only a native window can be drawn at device resolution.
// A backend the user named wins.
WindowSystemPreference chooseWindowSystem(const WindowSystemFacts& facts);

// Asks the port for the facts and hands it the choice; before the toolkit opens a display.
void chooseWindowSystem(WindowSystems& windowSystems);

}  // namespace tilewick
