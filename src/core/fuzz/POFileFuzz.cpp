// Arbitrary bytes loaded as a PO file; every entry is parsed both as source
// language and as translation, and every string asked for.

#include "core/IFileAccess.h"
#include "core/POUtils.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{

// Serves the input as the one file there is.
class CInputFileAccess : public IFileAccess
{
public:
  ReadResult ReadFile(const std::string&, std::string& bytes, std::string& contentCharset) override
  {
    bytes = m_bytes;
    contentCharset.clear();
    return ReadResult::Read;
  }
  bool WriteFile(const std::string&, const std::string&) override { return false; }

  std::string m_bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::shared_ptr<CInputFileAccess> access = [] {
    auto input = std::make_shared<CInputFileAccess>();
    IFileAccess::Register(input);
    return input;
  }();
  access->m_bytes.assign(reinterpret_cast<const char*>(data), size);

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
