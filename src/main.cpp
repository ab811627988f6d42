/*
 * Starts the client on the GTK platform with the build's server endpoints and version, returning
 * its exit status.
 */
#include "app/AppMain.h"
#include "settings/BuildInfo.h"
#include "platform/gtk/GtkPlatform.h"

int main(int argc, char** argv) {
  tilewick::GtkPlatform platform;
  return tilewick::runTilewick(platform, tilewick::buildServerEndpoints(),
                               tilewick::buildAppVersion(), argc, argv);
}
