#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

// Nulls never compare equal through operator==, and -0.0 must stay -0.0.
bool SameTree(const CVariant& a, const CVariant& b)
{
  if (a.type() != b.type())
    return false;
  switch (a.type())
  {
    case CVariant::VariantTypeNull:
    case CVariant::VariantTypeConstNull:
      return true;
    case CVariant::VariantTypeDouble:
      return a.asDouble() == b.asDouble() &&
             std::signbit(a.asDouble()) == std::signbit(b.asDouble());
    case CVariant::VariantTypeArray:
    {
      if (a.size() != b.size())
        return false;
      for (unsigned i = 0; i < a.size(); ++i)
      {
        if (!SameTree(a[i], b[i]))
          return false;
      }
      return true;
    }
    case CVariant::VariantTypeObject:
    {
      if (a.size() != b.size())
        return false;
      auto ib = b.memberBegin();
      for (auto ia = a.memberBegin(); ia != a.memberEnd(); ++ia, ++ib)
      {
        if (ia->first != ib->first || !SameTree(ia->second, ib->second))
          return false;
      }
      return true;
    }
    default:
      return a == b;
  }
}

} // namespace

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
    if (!SameTree(tree, again))
      __builtin_trap();
  }
  return 0;
}
