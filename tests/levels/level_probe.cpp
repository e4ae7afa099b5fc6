// Built on its own by the test levels.HigherHeaderFailsToCompile, as part of the brushes
// library's level: the application's header lies above it, so this include must not be found.
#include "app/app_controller.h"
