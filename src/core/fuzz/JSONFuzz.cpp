#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/LiteralMarks.h"
#include "core/Variant.h"
#include "testsupport/SameTree.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
// The tree as the writer gives it out: the label layout's marks stay inside.
CVariant Unmarked(const CVariant& value)
{
  switch (value.type())
  {
    case CVariant::VariantTypeString:
      return CVariant(LiteralMarks::Unmark(value.asString()));
    case CVariant::VariantTypeArray:
    {
      CVariant out(CVariant::VariantTypeArray);
      for (auto it = value.arrayBegin(); it != value.arrayEnd(); ++it)
        out.push_back(Unmarked(*it));
      return out;
    }
    case CVariant::VariantTypeObject:
    {
      CVariant out(CVariant::VariantTypeObject);
      for (auto it = value.memberBegin(); it != value.memberEnd(); ++it)
        out[LiteralMarks::Unmark({it->first.data(), it->first.size()})] = Unmarked(it->second);
      return out;
    }
    default:
      return value;
  }
}
} // namespace

// Whatever parses must be written back to text that parses to the same tree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const CVariant tree = Unmarked(CJsonParser::Parse(reinterpret_cast<const char*>(data), size));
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
