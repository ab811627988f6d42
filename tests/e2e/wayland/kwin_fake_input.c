/* Feeds input into KWin through its org_kde_kwin_fake_input protocol: the compositor handles it
 * as it handles a real device's, so it resets KWin's idle time and goes to the focused window.
 * KWin offers the protocol to every client only with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1.
 *
 * It speaks remote_input.py's line protocol on stdin, answering "ok" once KWin has handled
 * each command:
 *     move DX DY        relative pointer motion
 *     key KEYCODE       press and release an evdev key code (30 is A)
 *     click BUTTON      press and release an evdev button code (272 is the left button)
 * It prints "ready" once it is connected and authenticated. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input *fake_input;

static void global_added(void *data, struct wl_registry *registry, uint32_t name,
                         const char *interface, uint32_t version) {
  (void)data;
  /* Version 4 brings keyboard_key. */
  if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
    fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

enum { RELEASED = 0, PRESSED = 1 };

int main(void) {
  struct wl_display *display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "kwin_fake_input: cannot connect to the Wayland display\n");
    return 1;
  }
  struct wl_registry *registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  wl_display_roundtrip(display);
  if (!fake_input) {
    fprintf(stderr, "kwin_fake_input: the compositor offers no org_kde_kwin_fake_input (version 4)\n");
    return 1;
  }
  /* KWin drops the events of a device that has not told who it is. */
  org_kde_kwin_fake_input_authenticate(fake_input, "Tilewick tests", "input for end-to-end tests");
  if (wl_display_roundtrip(display) < 0) return 1;
  printf("ready\n");
  fflush(stdout);

  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    char command[16];
    double dx, dy;
    unsigned code;
    if (sscanf(line, "%15s", command) != 1) continue;
    if (strcmp(command, "move") == 0 && sscanf(line, "%*s %lf %lf", &dx, &dy) == 2) {
      org_kde_kwin_fake_input_pointer_motion(fake_input, wl_fixed_from_double(dx),
                                             wl_fixed_from_double(dy));
    } else if (strcmp(command, "key") == 0 && sscanf(line, "%*s %u", &code) == 1) {
      org_kde_kwin_fake_input_keyboard_key(fake_input, code, PRESSED);
      org_kde_kwin_fake_input_keyboard_key(fake_input, code, RELEASED);
    } else if (strcmp(command, "click") == 0 && sscanf(line, "%*s %u", &code) == 1) {
      org_kde_kwin_fake_input_button(fake_input, code, PRESSED);
      org_kde_kwin_fake_input_button(fake_input, code, RELEASED);
    } else {
      printf("unknown command: %s", line);
      fflush(stdout);
      continue;
    }
    if (wl_display_roundtrip(display) < 0) {
      fprintf(stderr, "kwin_fake_input: the compositor went away\n");
      return 1;
    }
    printf("ok\n");
    fflush(stdout);
  }
  org_kde_kwin_fake_input_destroy(fake_input);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return 0;
}
