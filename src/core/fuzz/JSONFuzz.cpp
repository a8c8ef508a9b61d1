#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "testsupport/SameTree.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Whatever parses must be written back to text that parses to the same tree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const CVariant tree = CJsonParser::Parse(reinterpret_cast<const char*>(data), size);
  for (const bool compact : {true, false})
  {
    const std::string text = CJsonWriter::Write(tree, compact);
    if (text.empty())
      continue; // deeper than the generator allows
    const CVariant again = CJsonParser::Parse(text.data(), text.size());
    if (!testsupport::SameTree(tree, again))
      __builtin_trap();
  }
  return 0;
}
