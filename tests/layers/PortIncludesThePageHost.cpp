// Must not compile: the port translates for the core and never sees it.
#include "page/CampusWebViewController.h"
