// Must not compile: a lower floor that reaches up to a higher one.
#include "window/CampusWindowController.h"
