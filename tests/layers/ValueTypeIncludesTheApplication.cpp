// Must not compile: a value type that reaches up to the top of the house.
#include "app/AppMain.h"
