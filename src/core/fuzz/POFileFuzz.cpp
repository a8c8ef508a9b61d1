// Arbitrary bytes loaded as a PO file; every entry is parsed both as source
// language and as translation, and every string asked for.

#include "core/FileAccessServices.h"
#include "core/POUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

// The input, served as the one file there is.
std::string& Input()
{
  static std::string bytes;
  return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool installed = [] {
    CServiceStore<FileAccessServices>::Update([](FileAccessServices& files) {
      files.readFile = [](const std::string&, std::string& bytes, std::string& contentCharset,
                          size_t) {
        bytes = Input();
        contentCharset.clear();
        return FileAccessServices::ReadResult::Read;
      };
    });
    return true;
  }();
  (void)installed;
  Input().assign(reinterpret_cast<const char*>(data), size);

  CPODocument po;
  if (!po.LoadFile("input.po"))
    return 0;
  for (bool source = false; po.GetNextEntry(); source = !source)
  {
    po.ParseEntry(source);
    size_t total = po.GetMsgctxt().size() + po.GetMsgid().size() + po.GetMsgstr().size();
    for (size_t n = 0; n < 8; ++n)
      total += po.GetPlurMsgstr(n).size();
    if (total == SIZE_MAX)
      __builtin_trap();
  }
  return 0;
}
