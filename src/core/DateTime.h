#pragma once

#include "core/IArchivable.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// Calendar fields of a moment, in the order the archive stores them.
struct SystemTime
{
  uint16_t wYear = 0;
  uint16_t wMonth = 0; // 1-12
  uint16_t wDayOfWeek = 0; // 0 Sunday ... 6 Saturday
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

// A signed interval in 100-ns units.
class CDateTimeSpan
{
public:
  void SetDateTimeSpan(int days, int hours, int minutes, int seconds);
  // "hh:mm"; other texts leave the span as it is.
  void SetFromTimeString(const std::string& time);
  // "5 days", "2 weeks", "3 months".
  void SetFromPeriod(const std::string& period);

private:
  friend class CDateTime;
  int64_t m_timeSpan = 0;
};

// Local date and time as 100-ns intervals since 1601-01-01 00:00:00 with a
// validity state; a zero count is never valid.
class CDateTime : public IArchivable
{
public:
  CDateTime() = default;
  explicit CDateTime(const SystemTime& time);
  // Seconds since 1970-01-01 00:00:00, taken as local time without a zone shift.
  explicit CDateTime(const time_t& time);
  CDateTime(int year, int month, int day, int hour, int minute, int second);

  CDateTime& operator=(const SystemTime& time);
  CDateTime& operator=(const time_t& time);
  CDateTime& operator=(const tm& time);

  static CDateTime GetCurrentDateTime();
  static CDateTime GetCurrentUTCDateTime();
  // UTC minus local time at present (positive west of Greenwich).
  static CDateTimeSpan GetTimezoneBias();
  // 1-12 for a full or short English month name, 13 when none matches.
  static int MonthFromName(const std::string& month);

  // Comparisons look at the counts only, not at the validity.
  bool operator>(const CDateTime& right) const { return m_time > right.m_time; }
  bool operator<(const CDateTime& right) const { return m_time < right.m_time; }
  bool operator<=(const CDateTime& right) const { return m_time <= right.m_time; }
  bool operator==(const CDateTime& right) const { return m_time == right.m_time; }
  bool operator!=(const CDateTime& right) const { return m_time != right.m_time; }

  CDateTime operator+(const CDateTimeSpan& span) const;
  CDateTime operator-(const CDateTimeSpan& span) const;

  void Archive(CArchive& ar) override;

  void Reset();
  bool IsValid() const { return m_state == valid; }

  bool SetDateTime(int year, int month, int day, int hour, int minute, int second);
  bool SetDate(int year, int month, int day);
  bool SetTime(int hour, int minute, int second);

  int GetYear() const;
  bool GetAsSystemTime(SystemTime& time) const;
  void GetAsTm(tm& time) const;

  bool SetFromUTCDateTime(const CDateTime& utc);
  bool SetFromUTCDateTime(const time_t& utc);
  CDateTime GetAsUTCDateTime() const;

  bool SetFromDBDateTime(std::string_view dateTime);
  bool SetFromDBDate(const std::string& date);
  bool SetFromDBTime(const std::string& time);
  bool SetFromDateString(const std::string& date);
  bool SetFromW3CDate(const std::string& date);
  bool SetFromW3CDateTime(const std::string& dateTime);
  bool SetFromRFC1123DateTime(const std::string& dateTime);

  std::string GetAsDBDate() const;
  std::string GetAsDBDateTime() const;
  std::string GetAsW3CDate() const;
  std::string GetAsW3CDateTime() const;
  std::string GetAsRFC1123DateTime() const;
  std::string GetAsFileNameStamp() const;

  std::string GetAsLocalizedDate(bool longDate = false) const;
  std::string GetAsLocalizedDate(const std::string& format) const;
  std::string GetAsLocalizedTime(const std::string& format = "", bool withSeconds = true) const;
  std::string GetAsLocalizedDateTime(bool longDate = false, bool withSeconds = true) const;

private:
  enum State : int32_t
  {
    invalid = 0,
    valid = 1
  };

  bool SetFromCount(bool converted, uint64_t count);

  uint64_t m_time = 0;
  State m_state = invalid;
};
