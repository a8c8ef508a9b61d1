#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

// One line of an FTP server's LIST answer, in one of six layouts: Unix "ls
// -l", NetWare, a loose Unix-like form, EPLF, VMS and MS-DOS. The patterns
// are compiled once per parser, so one parser serves a whole listing; each
// Parse starts from cleared fields. One thread at a time.
class CFtpListParser
{
public:
  // Dates without a year are read against the current local date.
  CFtpListParser();
  // now: the moment that dates without a year are read against.
  explicit CFtpListParser(std::time_t now);
  ~CFtpListParser();
  CFtpListParser(const CFtpListParser&) = delete;
  CFtpListParser& operator=(const CFtpListParser&) = delete;

  // True when the line (without its line end) is in one of the layouts.
  bool Parse(const std::string& line);
  // The time from a date text of the listings: "Mar 14 2009", "Jan  5 12:30",
  // "2-JAN-2010 10:15:30" or "01-02-03  01:05PM", read as local time.
  void ParseTime(std::string text);

  const std::string& GetName() const { return m_name; }
  // A folder, or a link that may be one.
  bool MayChangeInto() const { return m_mayChangeInto; }
  // A file, or a link that may be one.
  bool MayRetrieve() const { return m_mayRetrieve; }
  // 0 when the line gives none.
  uint64_t GetSize() const { return m_size; }
  // Seconds since 1970; -1 when the line gave no readable date.
  int64_t GetTime() const { return m_time; }

private:
  struct Patterns;

  void Clear();
  // The common "ls -l" line read without the patterns; false leaves the line
  // to them.
  bool ParseUnixLong(const std::string& line);
  // The fields of a "Mar 14 2009" or "Jan  5 12:30" date.
  void MonthDayFields(std::string_view month, std::string_view day, std::string_view yearOrTime,
                      tm& fields);
  // m_now as local time.
  const tm& Now();
  // mktime of the fields, remembered for the last few dates.
  int64_t LocalTime(tm fields);

  std::unique_ptr<Patterns> m_patterns;
  std::time_t m_now = 0;
  bool m_nowKnown = false;
  tm m_nowFields{};
  struct CConverted
  {
    tm fields{};
    int64_t time = -1;
    bool used = false;
  };
  std::array<CConverted, 8> m_converted;
  size_t m_nextSlot = 0;

  std::string m_name;
  bool m_mayChangeInto = false;
  bool m_mayRetrieve = false;
  uint64_t m_size = 0;
  int64_t m_time = -1;
};
