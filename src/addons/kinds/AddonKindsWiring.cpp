#include "addons/kinds/AddonKindsWiring.h"

void WireAddonKinds() {}
