/*
 * Records the stack of an interrupted thread as raw addresses and later turns them into text. The
 * work is split in three steps that must run in order: Prepare early, Capture in the signal
 * handler, Describe afterwards. Capture fills only the caller's array, while Describe allocates
 * strings and opens debug information through libdwfl.
 */
#include "core/StackTrace.h"

#include "core/TextUtils.h"

#include <cstdlib>
#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <unistd.h>

namespace
{

constexpr int kHandlerFrames = 32;

// Only the debug information inside the loaded files: looking further (debuginfod) is no work for
// a crashing process.
int NoSeparateDebugInfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*,
                        GElf_Word, char**)
{
  return -1;
}

std::string Demangle(const char* name)
{
  int status = 0;
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (status != 0 || !plain)
    return name;
  // __cxa_demangle returns a malloc'd buffer, so it is copied and freed here. A name that is not a
  // mangled C++ one sets status and comes back unchanged.
  std::string result(plain);
  std::free(plain);
  return result;
}

void DescribeFrame(Dwfl* dwfl, Dwarf_Addr address, std::string& line)
{
  Dwfl_Module* module = dwfl ? dwfl_addrmodule(dwfl, address) : nullptr;
  if (!module)
    return;
  if (const char* name = dwfl_module_addrname(module, address))
  {
    line += ' ';
    line += Demangle(name);
  }
  Dwfl_Line* source = dwfl_module_getsrc(module, address);
  if (!source)
    return;
  int lineNumber = 0;
  const char* file = dwfl_lineinfo(source, nullptr, &lineNumber, nullptr, nullptr, nullptr);
  if (file)
    line += TextUtils::Format(" at %s:%d", file, lineNumber);
}

} // namespace

namespace StackTrace
{

void Prepare()
{
  void* frames[2];
  backtrace(frames, 2);
}

int Capture(uintptr_t pc, void** frames, int maxFrames)
{
  void* raw[256];
  // Room for the handler's own frames on top of those wanted, capped by the buffer: 64 asks for
  // 96, 300 for 256.
  const int rawMax = maxFrames + kHandlerFrames < 256 ? maxFrames + kHandlerFrames : 256;
  const int count = backtrace(raw, rawMax);
  int first = 0;
  while (first < count && reinterpret_cast<uintptr_t>(raw[first]) != pc)
    ++first;
  // pc was not met, so the whole stack is kept, handler frames included, rather than nothing.
  if (first == count)
    first = 0;
  int taken = 0;
  for (int i = first; i < count && taken < maxFrames; ++i)
    frames[taken++] = raw[i];
  return taken;
}

std::string Describe(void* const* frames, int count)
{
  static const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, NoSeparateDebugInfo, nullptr,
                                           nullptr};

  // Without the module list the frames are still worth their numbers.
  Dwfl* dwfl = dwfl_begin(&callbacks);
  if (dwfl &&
      (dwfl_linux_proc_report(dwfl, getpid()) != 0 || dwfl_report_end(dwfl, nullptr, nullptr) != 0))
  {
    dwfl_end(dwfl);
    dwfl = nullptr;
  }

  std::string text;
  int number = 0;
  for (int i = 0; i < count; ++i)
  {
    const auto pc = reinterpret_cast<uintptr_t>(frames[i]);
    // A skipped frame uses up no number, so the printed numbers have no gaps.
    if (pc == 0)
      continue;
    std::string line = TextUtils::Format("#%2d", number++);
    // A return address points past its call; the call itself is the line worth naming.
    DescribeFrame(dwfl, i == 0 ? pc : pc - 1, line);
    text += line;
    text += "\r\n";
  }
  dwfl_end(dwfl);
  return text;
}

} // namespace StackTrace
