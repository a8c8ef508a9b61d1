/*
 * Converts the calendar fields of RarTimeValue to and from packed MS-DOS values and seconds since
 * 1970, and fills them from text. Each setter replaces all fields, so nothing of an earlier time
 * survives. The fields are local time, so GetUnix needs mktime; Ticks, and through it the
 * comparison operators, build on GetUnix.
 */
#include "filesystem/protocols/lib/RarTime.h"

#include <cctype>

namespace RarPort
{

namespace
{

bool IsLeap(int year)
{
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// 1 March 2024 gives 59 + 0 + 1 = 60: the leap day counts only from March on. A month outside
// 1..12, which the four DOS bits can hold, gives 0 instead of an index past the table.
int YearDay(int year, int month, int day)
{
  static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (month < 1 || month > 12)
    return 0;
  return before[month - 1] + day - 1 + (month > 2 && IsLeap(year) ? 1 : 0);
}

} // namespace

// 0x58656DAF becomes 2024-03-05 13:45:30.
void RarTimeValue::SetDos(uint32_t dosTime)
{
  second = static_cast<int>(dosTime & 0x1F) * 2;
  minute = static_cast<int>((dosTime >> 5) & 0x3F);
  hour = static_cast<int>((dosTime >> 11) & 0x1F);
  day = static_cast<int>((dosTime >> 16) & 0x1F);
  month = static_cast<int>((dosTime >> 21) & 0x0F);
  year = static_cast<int>(dosTime >> 25) + 1980;
  remainder = 0;
  weekDay = 0;
  yearDay = YearDay(year, month, day);
}

uint32_t RarTimeValue::GetDos() const
{
  if (!IsSet())
    return 0;
  // An odd second rounds down: 31 is stored as 15 and read back as 30.
  return static_cast<uint32_t>(second / 2) | (static_cast<uint32_t>(minute) << 5) |
         (static_cast<uint32_t>(hour) << 11) | (static_cast<uint32_t>(day) << 16) |
         (static_cast<uint32_t>(month) << 21) | (static_cast<uint32_t>(year - 1980) << 25);
}

void RarTimeValue::SetFromText(const char* text)
{
  // Digits the text lacks stay 0, so a bare date means midnight.
  int digits[14] = {};
  int count = 0;
  for (; text != nullptr && *text != 0 && count < 14; ++text)
    if (std::isdigit(static_cast<unsigned char>(*text)))
      digits[count++] = *text - '0';
  const auto field = [&](int start, int width) {
    int value = 0;
    for (int i = start; i < start + width; ++i)
      value = value * 10 + digits[i];
    return value;
  };
  Clear();
  year = field(0, 4);
  month = count > 4 ? field(4, 2) : 1;
  day = count > 6 ? field(6, 2) : 1;
  hour = field(8, 2);
  minute = field(10, 2);
  second = field(12, 2);
  if (month == 0)
    month = 1;
  if (day == 0)
    day = 1;
  yearDay = YearDay(year, month, day);
}

void RarTimeValue::SetAgeText(const char* text)
{
  int64_t age = 0;
  int64_t number = 0;
  for (; text != nullptr && *text != 0; ++text)
  {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
    if (c >= '0' && c <= '9')
    {
      // Further digits are dropped once another could overflow.
      if (number < INT64_MAX / 100)
        number = number * 10 + (c - '0');
      continue;
    }
    const int64_t unit = c == 'D' ? 86400 : c == 'H' ? 3600 : c == 'M' ? 60 : c == 'S' ? 1 : 0;
    // "2d5h" adds 172800 + 18000 = 190800 seconds. A number without a unit after it adds nothing.
    if (unit != 0 && number < INT64_MAX / 86400)
      age += number * unit;
    number = 0;
  }
  SetUnix(time(nullptr) - static_cast<time_t>(age));
}

void RarTimeValue::SetUnix(time_t seconds, uint32_t remainder100ns)
{
  struct tm local = {};
  if (localtime_r(&seconds, &local) == nullptr)
  {
    Clear();
    return;
  }
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
  day = local.tm_mday;
  hour = local.tm_hour;
  minute = local.tm_min;
  second = local.tm_sec;
  remainder = remainder100ns;
  weekDay = local.tm_wday;
  yearDay = local.tm_yday;
}

time_t RarTimeValue::GetUnix() const
{
  if (!IsSet())
    return 0;
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // Lets mktime work out whether daylight saving time applies.
  local.tm_isdst = -1;
  return mktime(&local);
}

int64_t RarTimeValue::Ticks() const
{
  if (!IsSet())
    return 0;
  return static_cast<int64_t>(GetUnix()) * 10000000 + remainder;
}

} // namespace RarPort
