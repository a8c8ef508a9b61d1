// Arbitrary bytes as an NFO file: read as the NFO reader reads it, merged
// into a record twice (plain and prioritised), then written back. What Save
// writes must read again.

#include "core/VRINTinyXML.h"
#include "video/VideoInfoTag.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

void Check(bool condition)
{
  if (!condition)
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string input(reinterpret_cast<const char*>(data), size);
  CVRINTinyXML document;
  document.Parse(input);
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr)
    return 0;

  CVideoInfoTag tag;
  tag.ParseDetails(root);
  tag.ParseDetails(root, true);
  CVideoInfoTag::GetDurationFromMinuteString(input);

  TiXmlDocument saved;
  Check(tag.Save(&saved, "movie"));
  TiXmlPrinter printer;
  saved.Accept(&printer);
  CVRINTinyXML again;
  again.Parse(printer.Str());
  CVideoInfoTag reread;
  Check(reread.Load(again.RootElement()));
  return 0;
}
