#pragma once

#include "core/IArchivable.h"

// A speed kept in metres per second.
class CSpeed : public IArchivable
{
public:
  // The unit numbers of the regional speed units.
  enum Unit
  {
    UnitKilometresPerHour = 0,
    UnitMetresPerMinute,
    UnitMetresPerSecond,
    UnitFeetPerHour,
    UnitFeetPerMinute,
    UnitFeetPerSecond,
    UnitMilesPerHour,
    UnitKnots,
    UnitBeaufort,
    UnitInchPerSecond,
    UnitYardPerSecond,
    UnitFurlongPerFortnight
  };

  CSpeed() = default;
  static CSpeed CreateFromKilometresPerHour(double kmh);

  bool IsValid() const { return m_valid; }
  // 0 for an invalid value or an unknown unit.
  double To(int unit) const;

  void Archive(CArchive& ar) override;

private:
  double m_value = 0.0;
  bool m_valid = false;
};
