/*
 * Keeps a date as a count of 100 ns ticks since 1601-01-01 and converts it to and from calendar
 * fields, database, W3C and RFC 1123 text, time_t and localized display. Parsers cut text into
 * numbers, FieldsToCount checks them and SetFromCount stores count and state together. Output goes
 * the other way through CountToSystemTime, which knows nothing of the state, so callers ask
 * IsValid first. The count carries no zone: whether it is local or UTC is up to the caller, and
 * UtcToLocal and LocalToUtc translate between the two through the C library's zone rules.
 */
#include "core/DateTime.h"

#include "core/Archive.h"
#include "core/DateTimeServices.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int64_t TicksPerSecond = 10000000;
constexpr int64_t TicksPerMilli = 10000;
constexpr int64_t SecondsPerDay = 86400;
// From 1601-01-01 to 1970-01-01.
constexpr int64_t EpochDeltaSeconds = 11644473600LL;
// The same distance in days: 11644473600 / 86400 = 134774.
constexpr int64_t EpochDeltaDays = 134774;
// Counts from 2^63 on have no calendar form.
constexpr uint64_t MaxCount = static_cast<uint64_t>(INT64_MAX);

const char* const DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const FullMonthNames[] = {"january",   "february", "march",    "april",
                                      "may",       "june",     "july",     "august",
                                      "september", "october",  "november", "december"};

bool IsLeapYear(int year)
{
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the table; FieldsInRange checks it before calling.
int DaysInMonth(int year, int month)
{
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
  // The year is made to start in March, which puts the leap day at its very end. January and
  // February therefore belong to the year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // 153 days make five months counted from March. For 2000-02-29: y = 1999, era 4, yoe 399, doy
  // 337 + 28 = 365, doe 146096, and the result is day 11016.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil, with the same March-based years and 400-year eras of 146097 days.
void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Removes the leap days so that dividing by 365 gives the year of the era. The last term matters
  // on an era's last day: 146096 - 100 + 4 - 1 = 145999 gives 399, where 146000 would give 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February end the March-based year, so the calendar year is one higher.
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool FieldsInRange(int year, int month, int day, int hour, int minute, int second, int millis)
{
  // The lower year is where the count starts; the upper one keeps the ticks below 2^63. The month
  // has to pass before DaysInMonth uses it.
  if (year < 1601 || year > 30827 || month < 1 || month > 12)
    return false;
  if (day < 1 || day > DaysInMonth(year, month))
    return false;
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 &&
         millis >= 0 && millis <= 999;
}

// Leaves `count` untouched when a field is out of range. 1970-01-01 00:00:00 gives 134774 days, or
// 116444736000000000 ticks.
bool FieldsToCount(int year, int month, int day, int hour, int minute, int second, int millis,
                   uint64_t& count)
{
  if (!FieldsInRange(year, month, day, hour, minute, second, millis))
    return false;
  const int64_t days = DaysFromCivil(year, month, day) + EpochDeltaDays;
  const int64_t seconds = days * SecondsPerDay + hour * 3600 + minute * 60 + second;
  count = static_cast<uint64_t>(seconds * TicksPerSecond + millis * TicksPerMilli);
  return true;
}

// The weekday in `st` is ignored; the date alone decides.
bool SystemTimeToCount(const SystemTime& st, uint64_t& count)
{
  return FieldsToCount(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
                       st.wMilliseconds, count);
}

bool CountToSystemTime(uint64_t count, SystemTime& st)
{
  // Cleared first, so a count out of range leaves every field 0, month and day included.
  // Formatting code has to cope with that.
  st = SystemTime{};
  if (count > MaxCount)
    return false;
  const int64_t totalSeconds = static_cast<int64_t>(count / TicksPerSecond);
  const int64_t days = totalSeconds / SecondsPerDay;
  const int64_t secondOfDay = totalSeconds % SecondsPerDay;
  int year = 0;
  int month = 0;
  int day = 0;
  CivilFromDays(days - EpochDeltaDays, year, month, day);
  st.wYear = static_cast<uint16_t>(year);
  st.wMonth = static_cast<uint16_t>(month);
  st.wDay = static_cast<uint16_t>(day);
  // Sunday is 0. For 1970-01-01, (134774 + 1) % 7 = 4, a Thursday.
  st.wDayOfWeek = static_cast<uint16_t>((days + 1) % 7); // 1601-01-01 was a Monday
  st.wHour = static_cast<uint16_t>(secondOfDay / 3600);
  st.wMinute = static_cast<uint16_t>(secondOfDay / 60 % 60);
  st.wSecond = static_cast<uint16_t>(secondOfDay % 60);
  st.wMilliseconds = static_cast<uint16_t>(count % TicksPerSecond / TicksPerMilli);
  return true;
}

// The zone offset (local minus UTC, seconds) in force at a UTC instant.
bool OffsetAtUtc(int64_t utcSeconds, long& offset)
{
  const time_t t = static_cast<time_t>(utcSeconds);
  tm local{};
  if (localtime_r(&t, &local) == nullptr)
    return false;
  // Seconds east of UTC, daylight saving included when it applies at that instant.
  offset = local.tm_gmtoff;
  return true;
}

// Adds the offset to the whole count, so fractions of a second survive. `local` is written only on
// success.
bool UtcToLocal(uint64_t utc, uint64_t& local)
{
  if (utc > MaxCount)
    return false;
  long offset = 0;
  if (!OffsetAtUtc(static_cast<int64_t>(utc / TicksPerSecond) - EpochDeltaSeconds, offset))
    return false;
  int64_t result = 0;
  // Near either end of the range the offset can push the sum past 2^63 or before 1601, for
  // instance 1601-01-01 02:00 UTC in a zone five hours behind. Both are refused.
  if (__builtin_add_overflow(static_cast<int64_t>(utc),
                             static_cast<int64_t>(offset) * TicksPerSecond, &result) ||
      result < 0)
    return false;
  local = static_cast<uint64_t>(result);
  return true;
}

bool LocalToUtc(uint64_t local, uint64_t& utc)
{
  SystemTime st;
  if (!CountToSystemTime(local, st))
    return false;
  tm fields{};
  fields.tm_year = st.wYear - 1900;
  fields.tm_mon = st.wMonth - 1;
  fields.tm_mday = st.wDay;
  fields.tm_hour = st.wHour;
  fields.tm_min = st.wMinute;
  fields.tm_sec = st.wSecond;
  // Lets mktime decide whether daylight saving applies to this local time.
  fields.tm_isdst = -1;
  fields.tm_wday = -1; // mktime fills it only on success
  const time_t seconds = mktime(&fields);
  // The return value cannot signal failure: -1 is also the valid second before 1970-01-01 00:00:00
  // UTC. The untouched weekday can.
  if (fields.tm_wday == -1)
    return false;
  int64_t result = 0;
  // mktime works in whole seconds, so the ticks below a second are taken from the input and added
  // back.
  if (__builtin_mul_overflow(static_cast<int64_t>(seconds) + EpochDeltaSeconds, TicksPerSecond,
                             &result) ||
      __builtin_add_overflow(result, static_cast<int64_t>(local % TicksPerSecond), &result) ||
      result < 0)
    return false;
  utc = static_cast<uint64_t>(result);
  return true;
}

uint64_t NowUtcCount()
{
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(
      (static_cast<int64_t>(now.tv_sec) + EpochDeltaSeconds) * TicksPerSecond + now.tv_nsec / 100);
}

// Reads a number from at most `length` characters at `pos`, clipped to the end of the text; a
// field that starts past the end gives 0. Atoi("2024-05-06", 5, 2) is 5.
int Atoi(std::string_view text, size_t pos, size_t length)
{
  if (pos >= text.size())
    return 0;
  // Listings read thousands of dates: the short fields skip the substring.
  char field[16];
  const size_t size = std::min(length, text.size() - pos);
  if (size >= sizeof(field))
    return std::atoi(std::string(text.substr(pos, length)).c_str());
  // A field of digits only, as stored dates are, reads the same without
  // the C library's parse.
  if (size > 0 && size < 10)
  {
    int value = 0;
    size_t i = 0;
    for (; i < size && text[pos + i] >= '0' && text[pos + i] <= '9'; ++i)
      value = value * 10 + (text[pos + i] - '0');
    if (i == size)
      return value;
  }
  // Fields with blanks, signs or other characters go to atoi, which needs a terminated copy
  // because a string_view need not end in a null.
  std::memcpy(field, text.data() + pos, size);
  field[size] = '\0';
  return std::atoi(field);
}

// Clamps to the int range instead of cutting off high bits where long is wider. Text without a
// leading number gives 0.
int Atol(const std::string& text)
{
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

// At least 1 for a `pos` inside the format, which is what moves the formatting loops forward.
size_t RunLength(const std::string& format, size_t pos)
{
  size_t end = pos;
  while (end < format.size() && format[end] == format[pos])
    ++end;
  return end - pos;
}

// A quoted literal from the quote at pos; appends its text and returns the
// index after it. A pair of quotes inside stands for one.
size_t AppendLiteral(const std::string& format, size_t pos, std::string& out)
{
  size_t close = pos + 1;
  for (;;)
  {
    close = format.find('\'', close + 1);
    if (close == std::string::npos || close + 1 >= format.size() || format[close + 1] != '\'')
      break;
    // Steps onto the second quote of a pair so the search resumes behind it. In 'o''clock' the
    // pair at 2 and 3 is skipped and the literal closes at 9.
    ++close;
  }
  // A literal that is never closed runs to the end of the format.
  std::string literal = close == std::string::npos ? format.substr(std::min(pos + 1, format.size()))
                                                   : format.substr(pos + 1, close - pos - 1);
  // Searching on from behind the quote that was kept makes four quotes two, not one.
  for (size_t quote = literal.find("''"); quote != std::string::npos;
       quote = literal.find("''", quote + 1))
    literal.erase(quote, 1);
  out += literal;
  return close == std::string::npos ? format.size() : close + 1;
}

std::string LocalizedString(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// Spans beyond the range of the count saturate rather than overflow.
int64_t SecondsToTicks(__int128 seconds)
{
  // The wide type holds the product exactly, so the range can be tested after multiplying.
  const __int128 ticks = seconds * TicksPerSecond;
  if (ticks > INT64_MAX)
    return INT64_MAX;
  if (ticks < INT64_MIN)
    return INT64_MIN;
  return static_cast<int64_t>(ticks);
}
} // namespace

// The parts are summed in 128 bits, so no int argument can overflow them, and they may be
// negative. 1 day, 2 hours, 3 minutes, 4 seconds make 93784 seconds.
void CDateTimeSpan::SetDateTimeSpan(int days, int hours, int minutes, int seconds)
{
  m_timeSpan = SecondsToTicks(
      ((static_cast<__int128>(days) * 1440 + static_cast<__int128>(hours) * 60 + minutes) * 60 +
       seconds));
}

// Takes hh:mm and ignores what follows. Text that is too short or has no colon at index 2 leaves
// the span as it was.
void CDateTimeSpan::SetFromTimeString(const std::string& time)
{
  if (time.size() < 5 || time[2] != ':')
    return;
  SetDateTimeSpan(0, Atoi(time, 0, 2), Atoi(time, 3, 2), 0);
}

// A number followed by a unit, told by its first three letters in either case: "2 weeks" is 14
// days and "3 months" is 93, a month counting as 31 days. Without a known unit the number means
// days.
void CDateTimeSpan::SetFromPeriod(const std::string& period)
{
  __int128 days = Atol(period);
  const size_t unit = period.find_first_not_of("0123456789 ");
  if (unit != std::string::npos)
  {
    const std::string word = period.substr(unit, 3);
    if (TextUtils::EqualsNoCase(word, "wee"))
      days *= 7;
    else if (TextUtils::EqualsNoCase(word, "mon"))
      days *= 31;
  }
  m_timeSpan = SecondsToTicks(days * SecondsPerDay);
}

CDateTime::CDateTime(const SystemTime& time)
{
  *this = time;
}

CDateTime::CDateTime(const time_t& time)
{
  *this = time;
}

CDateTime::CDateTime(int year, int month, int day, int hour, int minute, int second)
{
  SetDateTime(year, month, day, hour, minute, second);
}

CDateTime& CDateTime::operator=(const SystemTime& time)
{
  uint64_t count = 0;
  const bool converted = SystemTimeToCount(time, count);
  SetFromCount(converted, count);
  return *this;
}

CDateTime& CDateTime::operator=(const time_t& time)
{
  const int64_t seconds = static_cast<int64_t>(time);
  // Checked before the arithmetic below, which would otherwise overflow. The lower bound is
  // exclusive because a count of 0 is invalid.
  const bool inRange = seconds > -EpochDeltaSeconds &&
                       seconds <
                           static_cast<int64_t>(MaxCount / TicksPerSecond) - EpochDeltaSeconds;
  SetFromCount(inRange,
               inRange ? static_cast<uint64_t>((seconds + EpochDeltaSeconds) * TicksPerSecond) : 0);
  return *this;
}

// Copies the fields without any zone conversion; the weekday and daylight saving flag are ignored.
CDateTime& CDateTime::operator=(const tm& time)
{
  SetDateTime(time.tm_year + 1900, time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min,
              time.tm_sec);
  return *this;
}

// Stores count and state together. A failed conversion becomes count 0, and count 0 itself, the
// first instant of 1601, is treated as invalid too.
bool CDateTime::SetFromCount(bool converted, uint64_t count)
{
  m_time = converted ? count : 0;
  m_state = converted && count != 0 ? valid : invalid;
  return IsValid();
}

CDateTime CDateTime::GetCurrentDateTime()
{
  CDateTime result;
  uint64_t local = 0;
  const bool converted = UtcToLocal(NowUtcCount(), local);
  result.SetFromCount(converted, local);
  return result;
}

CDateTime CDateTime::GetCurrentUTCDateTime()
{
  CDateTime result;
  result.SetFromCount(true, NowUtcCount());
  return result;
}

// UTC minus local at the present moment, in whole minutes: one hour ahead of UTC gives minus one
// hour. Adding it to a local time gives UTC.
CDateTimeSpan CDateTime::GetTimezoneBias()
{
  CDateTimeSpan bias;
  long offset = 0;
  if (OffsetAtUtc(time(nullptr), offset))
    bias.m_timeSpan = -static_cast<int64_t>(offset / 60) * 60 * TicksPerSecond;
  return bias;
}

// Accepts full and short English names in either case. An unknown name gives 13, which
// FieldsInRange refuses, so a date built from it becomes invalid.
int CDateTime::MonthFromName(const std::string& month)
{
  for (int i = 0; i < 12; ++i)
  {
    if (TextUtils::EqualsNoCase(month, FullMonthNames[i]) ||
        TextUtils::EqualsNoCase(month, MonthNames[i]))
      return i + 1;
  }
  return 13;
}

// The unsigned addition wraps, so a negative span moves back correctly. The state is copied: an
// invalid date stays invalid. A result before 1601 wraps above MaxCount, which CountToSystemTime
// refuses.
CDateTime CDateTime::operator+(const CDateTimeSpan& span) const
{
  CDateTime result(*this);
  result.m_time += static_cast<uint64_t>(span.m_timeSpan);
  return result;
}

CDateTime CDateTime::operator-(const CDateTimeSpan& span) const
{
  CDateTime result(*this);
  result.m_time -= static_cast<uint64_t>(span.m_timeSpan);
  return result;
}

// Writes the state, then the fields only for a valid date; reading must follow the same order.
// Going through SystemTime drops ticks below a millisecond.
void CDateTime::Archive(CArchive& ar)
{
  if (ar.IsStoring())
  {
    ar << static_cast<int>(m_state);
    if (m_state != valid)
      return;
    SystemTime st;
    GetAsSystemTime(st);
    ar << st;
    return;
  }

  // Makes every early return below leave an invalid date.
  Reset();
  int state = invalid;
  ar >> state;
  if (state != valid)
    return;
  SystemTime st;
  ar >> st;
  // A damaged record must not turn into a valid date.
  uint64_t count = 0;
  const bool converted = !ar.HasFailed() && SystemTimeToCount(st, count);
  SetFromCount(converted, count);
}

void CDateTime::Reset()
{
  m_time = 0;
  m_state = invalid;
}

bool CDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
  uint64_t count = 0;
  const bool converted = FieldsToCount(year, month, day, hour, minute, second, 0, count);
  return SetFromCount(converted, count);
}

bool CDateTime::SetDate(int year, int month, int day)
{
  return SetDateTime(year, month, day, 0, 0, 0);
}

// Uses the first day of the count, so the ticks are just the time of day.
bool CDateTime::SetTime(int hour, int minute, int second)
{
  return SetDateTime(1601, 1, 1, hour, minute, second);
}

int CDateTime::GetYear() const
{
  SystemTime st;
  GetAsSystemTime(st);
  return st.wYear;
}

// Reports whether the count has a calendar form, not whether the date is valid: after Reset the
// count is 0 and the fields read 1601-01-01.
bool CDateTime::GetAsSystemTime(SystemTime& time) const
{
  return CountToSystemTime(m_time, time);
}

void CDateTime::GetAsTm(tm& time) const
{
  SystemTime st;
  GetAsSystemTime(st);
  time = tm{};
  time.tm_year = st.wYear - 1900;
  time.tm_mon = st.wMonth - 1;
  time.tm_wday = st.wDayOfWeek;
  time.tm_mday = st.wDay;
  time.tm_hour = st.wHour;
  time.tm_min = st.wMinute;
  time.tm_sec = st.wSecond;
  time.tm_isdst = -1;
  // Fills in the day of the year and the daylight saving flag, reading the value as local time.
  mktime(&time);
}

bool CDateTime::SetFromUTCDateTime(const CDateTime& utc)
{
  uint64_t local = 0;
  const bool converted = UtcToLocal(utc.m_time, local);
  SetFromCount(converted, local);
  // An invalid source holds count 0, which a zone ahead of UTC turns into a later, seemingly valid
  // count. The source's state therefore has the last word.
  if (!utc.IsValid())
    m_state = invalid;
  return IsValid();
}

bool CDateTime::SetFromUTCDateTime(const time_t& utc)
{
  return SetFromUTCDateTime(CDateTime(utc));
}

CDateTime CDateTime::GetAsUTCDateTime() const
{
  CDateTime result;
  uint64_t utc = 0;
  const bool converted = LocalToUtc(m_time, utc);
  result.SetFromCount(converted, utc);
  // Same guard in the other direction: behind UTC, count 0 converts to a positive one.
  if (!IsValid())
    result.m_state = invalid;
  return result;
}

// Expects 19 characters, "2024-05-06 07:08:09", without looking at the separators. Another length
// leaves the value unchanged, while fields out of range make it invalid.
bool CDateTime::SetFromDBDateTime(std::string_view dateTime)
{
  if (dateTime.size() != 19)
    return false;
  // The stored form has a digit at each field position: read in one pass,
  // with what the field-wise parse gives for such a text.
  static constexpr size_t Positions[14] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
  unsigned d[14];
  unsigned bad = 0;
  for (size_t i = 0; i < 14; ++i)
  {
    // Characters below '0' wrap to large unsigned values, so the single test for > 9 catches both
    // sides.
    d[i] = static_cast<unsigned>(static_cast<unsigned char>(dateTime[Positions[i]])) - '0';
    bad |= static_cast<unsigned>(d[i] > 9);
  }
  if (bad == 0)
  {
    // Indexes the collected digits, not the text: two(0) * 100 + two(2) is 20 * 100 + 24 = 2024,
    // and two(4) is the month.
    const auto two = [&d](size_t i) { return static_cast<int>(d[i] * 10 + d[i + 1]); };
    return SetDateTime(two(0) * 100 + two(2), two(4), two(6), two(8), two(10), two(12));
  }
  // Reached when some field holds a non-digit, such as a blank-padded " 5", which still reads as
  // 5.
  return SetDateTime(Atoi(dateTime, 0, 4), Atoi(dateTime, 5, 2), Atoi(dateTime, 8, 2),
                     Atoi(dateTime, 11, 2), Atoi(dateTime, 14, 2), Atoi(dateTime, 17, 2));
}

// The place of the first separator tells the order: at index 2 the day leads, as in 06-05-2024, at
// index 4 the year. Text after the tenth character is ignored, and shorter text leaves the value
// unchanged.
bool CDateTime::SetFromDBDate(const std::string& date)
{
  if (date.size() < 10)
    return false;
  static const char* separators = "-./";
  if (strchr(separators, date[2]) != nullptr)
    return SetDate(Atoi(date, 6, 4), Atoi(date, 3, 2), Atoi(date, 0, 2));
  if (strchr(separators, date[4]) != nullptr)
    return SetDate(Atoi(date, 0, 4), Atoi(date, 5, 2), Atoi(date, 8, 2));
  Reset();
  return false;
}

bool CDateTime::SetFromDBTime(const std::string& time)
{
  if (time.size() < 8)
    return false;
  return SetTime(Atoi(time, 0, 2), Atoi(time, 3, 2), Atoi(time, 6, 2));
}

// Tries the numeric forms, then English text such as "Monday May 6, 2024": an optional weekday,
// the full month name, the day, a comma and the year.
bool CDateTime::SetFromDateString(const std::string& date)
{
  if (date.empty())
  {
    Reset();
    return false;
  }
  if (SetFromDBDate(date))
    return true;

  const size_t firstBlank = date.find(' ');
  const size_t dayWord = date.find("day");
  size_t monthStart = 0;
  // A first word containing "day" is a weekday, and the month is the word after it.
  if (dayWord != std::string::npos && dayWord < firstBlank)
  {
    if (firstBlank == std::string::npos)
      return false;
    monthStart = firstBlank + 1;
  }
  const size_t monthEnd = date.find(' ', monthStart);
  const std::string month = date.substr(monthStart, monthEnd - monthStart);
  if (month.empty())
    return false;

  int day = 0;
  int year = 0;
  if (monthEnd != std::string::npos)
  {
    const size_t comma = date.find(',');
    // The day lies between the month and the comma: " 6" in the example, whose blank strtol skips.
    // Parts not found stay 0 and are refused by the range check.
    if (comma == std::string::npos || comma > monthEnd)
      day = Atol(
          date.substr(monthEnd, comma == std::string::npos ? std::string::npos : comma - monthEnd));
    if (comma != std::string::npos)
    {
      const size_t yearBlank = date.find(' ', comma);
      if (yearBlank != std::string::npos)
        year = Atol(date.substr(yearBlank + 1));
    }
  }

  for (int i = 0; i < 12; ++i)
  {
    if (TextUtils::EqualsNoCase(month, FullMonthNames[i]))
      return SetDateTime(year, i + 1, day, 0, 0, 0);
  }
  return false;
}

namespace
{
// Month and day are read only from a full ten-character date; otherwise they are January 1. Fewer
// than four characters give year 0, which the range check refuses.
void ParseW3CDate(const std::string& date, int& year, int& month, int& day)
{
  year = date.size() >= 4 ? Atoi(date, 0, 4) : 0;
  month = 1;
  day = 1;
  if (date.size() >= 10)
  {
    month = Atoi(date, 5, 2);
    day = Atoi(date, 8, 2);
  }
}
} // namespace

bool CDateTime::SetFromW3CDate(const std::string& date)
{
  int year = 0;
  int month = 0;
  int day = 0;
  ParseW3CDate(date.substr(0, date.find('T')), year, month, day);
  // Parsed into a separate value, so a failure leaves this one unchanged.
  CDateTime parsed;
  if (!parsed.SetDate(year, month, day))
    return false;
  *this = parsed;
  return true;
}

bool CDateTime::SetFromW3CDateTime(const std::string& dateTime)
{
  const size_t t = dateTime.find('T');
  std::string time;
  std::string zone;
  if (t != std::string::npos)
  {
    // Searching from the T keeps the hyphens of the date from being taken for a zone sign.
    const size_t zoneStart = dateTime.find_first_of("+-Z", t);
    time = dateTime.substr(t + 1,
                           zoneStart == std::string::npos ? std::string::npos : zoneStart - t - 1);
    if (zoneStart != std::string::npos)
      zone = dateTime.substr(zoneStart);
  }

  int year = 0;
  int month = 0;
  int day = 0;
  ParseW3CDate(dateTime.substr(0, t), year, month, day);
  int hour = 0;
  int minute = 0;
  int second = 0;
  if (time.size() >= 5)
  {
    hour = Atoi(time, 0, 2);
    minute = Atoi(time, 3, 2);
  }
  // Seconds are optional and a fraction is ignored: "10:30:15.250" reads as 10:30:15.
  if (time.size() >= 8)
    second = Atoi(time, 6, 2);

  CDateTime parsed;
  if (!parsed.SetDateTime(year, month, day, hour, minute, second))
    return false;
  // Without a zone the fields are kept as they stand, as local time.
  if (zone.empty())
  {
    *this = parsed;
    return true;
  }

  // The fields are the time at the given offset from UTC: step back to UTC,
  // then on to local time.
  if (zone[0] != 'Z')
  {
    CDateTimeSpan offset;
    offset.SetFromTimeString(zone.substr(1));
    // A plus sign means ahead of UTC, hence the subtraction: 10:00:00+02:00 is 08:00 UTC.
    parsed = zone[0] == '+' ? parsed - offset : parsed + offset;
  }
  CDateTime local;
  if (!local.SetFromUTCDateTime(parsed))
    return false;
  *this = local;
  return true;
}

// Fixed positions in "Mon, 06 May 2024 10:00:00 GMT", 29 characters once trimmed. Weekday and zone
// word are not checked, and the month must match in case. A wrong length or month leaves the value
// unchanged; fields out of range reset it.
bool CDateTime::SetFromRFC1123DateTime(const std::string& dateTime)
{
  std::string date = dateTime;
  TextUtils::Trim(date);
  if (date.size() != 29)
    return false;

  const int day = static_cast<int>(std::strtol(date.substr(5, 2).c_str(), nullptr, 10));
  const std::string monthName = date.substr(8, 3);
  int month = 0;
  for (int i = 0; i < 12; ++i)
  {
    if (monthName == MonthNames[i])
      month = i + 1;
  }
  if (month == 0)
    return false;

  CDateTime utc;
  if (!utc.SetDateTime(Atoi(date, 12, 4), month, day, Atoi(date, 17, 2), Atoi(date, 20, 2),
                       Atoi(date, 23, 2)))
  {
    Reset();
    return false;
  }
  // The text is GMT and this value is local time.
  return SetFromUTCDateTime(utc);
}

std::string CDateTime::GetAsDBDate() const
{
  SystemTime st;
  GetAsSystemTime(st);
  return TextUtils::Format("%04i-%02i-%02i", st.wYear, st.wMonth, st.wDay);
}

// For four-digit years this is the 19-character form that SetFromDBDateTime reads back.
std::string CDateTime::GetAsDBDateTime() const
{
  SystemTime st;
  GetAsSystemTime(st);
  return TextUtils::Format("%04i-%02i-%02i %02i:%02i:%02i", st.wYear, st.wMonth, st.wDay, st.wHour,
                           st.wMinute, st.wSecond);
}

std::string CDateTime::GetAsW3CDate() const
{
  return GetAsDBDate();
}

std::string CDateTime::GetAsW3CDateTime() const
{
  SystemTime st;
  GetAsSystemTime(st);
  std::string result = TextUtils::Format("%04i-%02i-%02iT%02i:%02i:%02i", st.wYear, st.wMonth,
                                         st.wDay, st.wHour, st.wMinute, st.wSecond);
  // The offset in force at this date, not today's.
  uint64_t utc = 0;
  int64_t aheadMinutes = 0;
  // Local minus UTC in minutes; if the conversion fails, the text ends in +00:00.
  if (LocalToUtc(m_time, utc))
    aheadMinutes = (static_cast<int64_t>(m_time / TicksPerSecond) -
                    static_cast<int64_t>(utc / TicksPerSecond)) /
                   60;
  // The sign is printed apart, so hours and minutes must come from the magnitude: -210 prints as
  // -03:30.
  const int64_t absolute = aheadMinutes < 0 ? -aheadMinutes : aheadMinutes;
  result += TextUtils::Format("%c%02i:%02i", aheadMinutes >= 0 ? '+' : '-',
                              static_cast<int>(absolute / 60), static_cast<int>(absolute % 60));
  return result;
}

std::string CDateTime::GetAsRFC1123DateTime() const
{
  const CDateTime utc = GetAsUTCDateTime();
  SystemTime st;
  utc.GetAsSystemTime(st);

  int weekDay = st.wDayOfWeek;
  if (weekDay > 6)
  {
    CLog::Log(LOGWARNING, "Invalid day of week %d in %s", weekDay, utc.GetAsDBDateTime().c_str());
    weekDay = 6;
  }
  int month = st.wMonth;
  // A count out of range leaves month 0, which would index before the name table.
  if (month < 1 || month > 12)
  {
    CLog::Log(LOGWARNING, "Invalid month %d in %s", month, utc.GetAsDBDateTime().c_str());
    month = month < 1 ? 1 : 12;
  }
  return TextUtils::Format("%s, %02i %s %04i %02i:%02i:%02i GMT", DayNames[weekDay], st.wDay,
                           MonthNames[month - 1], st.wYear, st.wHour, st.wMinute, st.wSecond);
}

std::string CDateTime::GetAsFileNameStamp() const
{
  SystemTime st;
  GetAsSystemTime(st);
  return TextUtils::Format("%04i%02i%02i_%02i%02i%02i", st.wYear, st.wMonth, st.wDay, st.wHour,
                           st.wMinute, st.wSecond);
}

std::string CDateTime::GetAsLocalizedDate(bool longDate) const
{
  return GetAsLocalizedDate(GetServices<DateTimeServices>()->getDateFormat(longDate));
}

// Each run of one letter is a field whose length picks the form; quoted text and other characters
// are copied. For May 6, "d" gives 6 and "dd" gives 06.
std::string CDateTime::GetAsLocalizedDate(const std::string& format) const
{
  SystemTime st;
  GetAsSystemTime(st);
  std::string out;
  for (size_t i = 0; i < format.size();)
  {
    const char c = format[i];
    if (c == '\'')
    {
      i = AppendLiteral(format, i, out);
      continue;
    }
    const size_t run = RunLength(format, i);
    if (c == 'd' || c == 'D')
    {
      if (run == 1)
        out += TextUtils::Format("%d", st.wDay);
      else if (run == 2)
        out += TextUtils::Format("%02d", st.wDay);
      else
      {
        // The string ids run from Monday to Sunday, so Sunday moves from 0 to 7. Letter case picks
        // the set: on a Monday, DDD takes string 11 and ddd string 41.
        const uint32_t weekDay = st.wDayOfWeek == 0 ? 7 : st.wDayOfWeek;
        out += LocalizedString((c == 'D' ? 10 : 40) + weekDay);
      }
    }
    else if (c == 'm' || c == 'M')
    {
      if (run == 1)
        out += TextUtils::Format("%d", st.wMonth);
      else if (run == 2)
        out += TextUtils::Format("%02d", st.wMonth);
      else
        out += LocalizedString((c == 'M' ? 20 : 50) + st.wMonth);
    }
    else if (c == 'y' || c == 'Y')
    {
      std::string year = TextUtils::Format("%d", st.wYear);
      // One or two letters shorten 2024 to 24; longer runs keep the full year.
      if (run <= 2 && year.size() > 2)
        year.erase(0, 2);
      out += year;
    }
    else
      out.append(run, c);
    i += run;
  }
  return out;
}

// An empty format means the configured one. H counts hours to 23, h to 12, and a run of x of any
// length gives one meridiem symbol.
std::string CDateTime::GetAsLocalizedTime(const std::string& format, bool withSeconds) const
{
  const auto localized = GetServices<DateTimeServices>();
  std::string strFormat = format;
  if (strFormat.empty())
    strFormat = localized->getTimeFormat();

  SystemTime st;
  GetAsSystemTime(st);
  std::string out;
  for (size_t i = 0; i < strFormat.size();)
  {
    const char c = strFormat[i];
    if (c == '\'')
    {
      i = AppendLiteral(strFormat, i, out);
      continue;
    }
    const size_t run = RunLength(strFormat, i);
    const char* number = run == 1 ? "%d" : "%02d";
    if (c == 'H')
      out += TextUtils::Format(number, st.wHour);
    else if (c == 'h')
    {
      // Midnight and noon both show as 12 on the 12-hour clock.
      int hour = st.wHour % 12;
      if (hour == 0)
        hour = 12;
      out += TextUtils::Format(number, hour);
    }
    else if (c == 'm')
      out += TextUtils::Format(number, st.wMinute);
    else if (c == 's')
    {
      // Without seconds, "HH:mm:ss" has produced "07:08:" by now, and dropping the last character
      // leaves "07:08".
      if (withSeconds)
        out += TextUtils::Format(number, st.wSecond);
      else if (!out.empty())
        out.pop_back(); // the separator before the seconds
    }
    else if (c == 'x')
    {
      out += localized->getMeridiemSymbol(st.wHour >= 12);
    }
    else
      out.append(run, c);
    i += run;
  }
  return out;
}

std::string CDateTime::GetAsLocalizedDateTime(bool longDate, bool withSeconds) const
{
  return GetAsLocalizedDate(longDate) + ' ' + GetAsLocalizedTime("", withSeconds);
}
