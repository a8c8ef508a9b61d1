#include "testsupport/Sanitizers.h"

#ifdef PEMTAR_ASAN
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// The Python runtime's library has no frame pointers: only the full unwinder
// sees through it to the frames the leak suppressions name. It costs the
// drawing tests minutes, so only a run of the tests that start Python (their
// suite names end in "ScriptTest") takes it. This runs before the sanitizer
// is up: raw system calls and a static buffer only.
extern "C" const char* __asan_default_options()
{
  static char line[4096];
  const long fd = syscall(SYS_openat, AT_FDCWD, "/proc/self/cmdline", O_RDONLY);
  if (fd < 0)
    return "";
  const long size = syscall(SYS_read, fd, line, sizeof(line) - 1);
  syscall(SYS_close, fd);
  static const char wanted[] = "ScriptTest.";
  for (long i = 0; size > 0 && i + static_cast<long>(sizeof(wanted)) - 1 <= size; ++i)
    if (std::memcmp(line + i, wanted, sizeof(wanted) - 1) == 0)
      return "fast_unwind_on_malloc=0";
  return "";
}
#endif
