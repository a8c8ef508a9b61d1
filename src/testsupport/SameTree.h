#pragma once

#include "core/Variant.h"

#include <cmath>

namespace testsupport
{

// Structural equality where nulls match each other (operator== never lets
// null equal anything) and doubles must keep their bits, sign of zero included.
inline bool SameTree(const CVariant& a, const CVariant& b)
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

} // namespace testsupport
