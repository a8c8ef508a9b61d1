#include "testsupport/Sanitizers.h"

#ifdef PEMTAR_ASAN
// The runtime's library has no frame pointers: only the full unwinder sees
// through it to the frames the leak suppressions name.
extern "C" const char* __asan_default_options()
{
  return "fast_unwind_on_malloc=0";
}
#endif
