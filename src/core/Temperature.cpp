/*
 * Keeps a temperature in degrees Fahrenheit and converts to and from it, so the other scales are
 * formulas over one stored value. An invalid object converts to 0 and prints as an empty text, and
 * the archive carries the validity flag after the value.
 */
#include "core/Temperature.h"

#include "core/Archive.h"
#include "core/TextUtils.h"

namespace
{
// Single-precision on purpose: archived values were computed with this
// rounding.
constexpr double Factor = static_cast<double>(1.8f);
constexpr double RankineOffset = static_cast<double>(459.67f);
} // namespace

CTemperature CTemperature::CreateFromCelsius(double celsius)
{
  CTemperature temperature;
  temperature.m_value = celsius * Factor + 32.0;
  temperature.m_valid = true;
  return temperature;
}

double CTemperature::To(int unit) const
{
  if (!m_valid)
    return 0.0;
  const double t = m_value;
  switch (unit)
  {
    case UnitFahrenheit:
      return t;
    case UnitKelvin:
      return (t + RankineOffset) / Factor;
    case UnitCelsius:
      return (t - 32.0) / Factor;
    case UnitReaumur:
      return (t - 32.0) / 2.25;
    case UnitRankine:
      return t + RankineOffset;
    case UnitRomer:
      // Boiling water, 212, gives 180 * 7 / 24 + 7.5 = 60.
      return (t - 32.0) * 7.0 / 24.0 + 7.5;
    case UnitDelisle:
      // This scale runs backwards: 212 gives 0 and 32 gives 150.
      return (212.0 - t) * 5.0 / 6.0;
    case UnitNewton:
      return (t - 32.0) * 11.0 / 60.0;
    default:
      return 0.0;
  }
}

std::string CTemperature::ToString(int unit) const
{
  if (!m_valid)
    return {};
  return TextUtils::Format("%2.0f", To(unit));
}

void CTemperature::Archive(CArchive& ar)
{
  if (ar.IsStoring())
    ar << m_value << m_valid;
  else
    ar >> m_value >> m_valid;
}
