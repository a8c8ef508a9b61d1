// A child folder built into its parent library: the same rules hold.
#include "base/Base.h"
#include "top/Top.h"
