#pragma once

#include "core/IArchivable.h"

#include <string>

// A temperature kept in degrees Fahrenheit.
class CTemperature : public IArchivable
{
public:
  // The unit numbers of the regional temperature units.
  enum Unit
  {
    UnitFahrenheit = 0,
    UnitKelvin,
    UnitCelsius,
    UnitReaumur,
    UnitRankine,
    UnitRomer,
    UnitDelisle,
    UnitNewton
  };

  CTemperature() = default;
  static CTemperature CreateFromCelsius(double celsius);

  bool IsValid() const { return m_valid; }
  // 0 for an invalid value or an unknown unit.
  double To(int unit) const;
  // "%2.0f" of the converted value; empty for an invalid value.
  std::string ToString(int unit) const;

  void Archive(CArchive& ar) override;

private:
  double m_value = 0.0;
  bool m_valid = false;
};
