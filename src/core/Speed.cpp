/*
 * Keeps a speed in metres per second and converts it on request, so a reading in another unit
 * starts from the one stored value. Validity travels with the value, also through the archive,
 * where both are read back in the order they were written.
 */
#include "core/Speed.h"

#include "core/Archive.h"

namespace
{
constexpr double FeetPerMetre = 3.280839895;

int Beaufort(double metresPerSecond)
{
  // Each bound is exclusive, and the index of the first one above the speed is the result: 6.0
  // passes 0.3 to 5.5, stops at 8.0 and gives 4. From 32.6 up the loop runs out and gives 12.
  static const double upperBounds[] = {0.3,  1.5,  3.3,  5.5,  8.0,  10.8,
                                       13.9, 17.2, 20.7, 24.5, 28.4, 32.6};
  int scale = 0;
  for (double bound : upperBounds)
  {
    if (metresPerSecond < bound)
      return scale;
    ++scale;
  }
  return scale;
}
} // namespace

CSpeed CSpeed::CreateFromKilometresPerHour(double kmh)
{
  CSpeed speed;
  speed.m_value = kmh / 3.6;
  speed.m_valid = true;
  return speed;
}

double CSpeed::To(int unit) const
{
  if (!m_valid)
    return 0.0;
  const double v = m_value;
  switch (unit)
  {
    case UnitKilometresPerHour:
      return v * 3.6;
    case UnitMetresPerMinute:
      return v * 60.0;
    case UnitMetresPerSecond:
      return v;
    case UnitFeetPerHour:
      return v * FeetPerMetre * 60.0 * 60.0;
    case UnitFeetPerMinute:
      return v * FeetPerMetre * 60.0;
    case UnitFeetPerSecond:
      return v * FeetPerMetre;
    case UnitMilesPerHour:
      return v * 2.236936292;
    case UnitKnots:
      return v * 1.943846172;
    case UnitBeaufort:
      return Beaufort(v);
    case UnitInchPerSecond:
      return v * 39.37007874;
    case UnitYardPerSecond:
      return v * 1.093613298;
    case UnitFurlongPerFortnight:
      return v * 6012.885613871;
    default:
      return 0.0;
  }
}

void CSpeed::Archive(CArchive& ar)
{
  if (ar.IsStoring())
    ar << m_value << m_valid;
  else
    ar >> m_value >> m_valid;
}
