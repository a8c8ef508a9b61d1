#pragma once

#include <cstdint>
#include <ctime>

namespace RarPort
{

// A calendar time in local time; all fields 0 is "no time".
struct RarTimeValue
{
  int year = 0;
  int month = 0; // 1..12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  uint32_t remainder = 0; // 100-nanosecond units beyond the second
  int weekDay = 0;
  int yearDay = 0; // 0-based

  bool IsSet() const { return year != 0 || month != 0 || day != 0; }
  void Clear() { *this = RarTimeValue(); }

  // MS-DOS date and time: seconds/2 in bits 0-4 ... year-1980 in bits 25-31.
  void SetDos(uint32_t dosTime);
  uint32_t GetDos() const;
  // Digits only: YYYY[MM[DD[HH[MM[SS]]]]]; a missing month or day is 1.
  void SetFromText(const char* text);
  // An age such as "2d5h": now minus that many days, hours, minutes, seconds.
  void SetAgeText(const char* text);
  void SetUnix(time_t seconds, uint32_t remainder100ns = 0);
  // Seconds since 1970 (local fields read as local time); 0 when not set.
  time_t GetUnix() const;
  // 100-nanosecond units for comparing; 0 when not set.
  int64_t Ticks() const;

  bool operator<(const RarTimeValue& other) const { return Ticks() < other.Ticks(); }
  bool operator>(const RarTimeValue& other) const { return Ticks() > other.Ticks(); }
  bool operator<=(const RarTimeValue& other) const { return Ticks() <= other.Ticks(); }
  bool operator>=(const RarTimeValue& other) const { return Ticks() >= other.Ticks(); }
};

} // namespace RarPort
