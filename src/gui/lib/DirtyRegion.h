#pragma once

#include "gui/lib/Geometry.h"

#include <vector>

// A screen rectangle that changed, with the number of frames it has been
// kept dirty for.
class CDirtyRegion : public CRect
{
public:
  CDirtyRegion() = default;
  explicit CDirtyRegion(const CRect& rect) : CRect(rect) {}
  CDirtyRegion(float left, float top, float right, float bottom) : CRect(left, top, right, bottom)
  {}

  int UpdateAge() { return ++m_age; }
  int Age() const { return m_age; }

private:
  int m_age = 0;
};

using CDirtyRegionList = std::vector<CDirtyRegion>;
