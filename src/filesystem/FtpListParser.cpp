#include "filesystem/FtpListParser.h"

#include "core/RegExp.h"

#include <array>
#include <charconv>
#include <string_view>

namespace
{
// Three lower-case letters in one number: a month name is one comparison.
constexpr uint32_t Packed(const char* name)
{
  return static_cast<uint32_t>(static_cast<unsigned char>(name[0])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(name[2]));
}

constexpr uint32_t Months[] = {Packed("jan"), Packed("feb"), Packed("mar"), Packed("apr"),
                               Packed("may"), Packed("jun"), Packed("jul"), Packed("aug"),
                               Packed("sep"), Packed("oct"), Packed("nov"), Packed("dec")};

// 0 for January; a name that is no month counts as January. Setting 0x20
// lowers ASCII letters and turns no other byte into one.
int MonthIndex(std::string_view name)
{
  if (name.size() != 3)
    return 0;
  const char lowered[] = {static_cast<char>(name[0] | 0x20), static_cast<char>(name[1] | 0x20),
                          static_cast<char>(name[2] | 0x20)};
  const uint32_t packed = Packed(lowered);
  for (int i = 0; i < 12; ++i)
  {
    if (Months[i] == packed)
      return i;
  }
  return 0;
}

// As atoi reads the patterns' digit runs: the leading digits, 0 for none.
int Number(std::string_view text)
{
  int number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

// Whole digits only; what does not fit in 64 bits is no size.
uint64_t Size(std::string_view text)
{
  uint64_t size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (error != std::errc() || end != text.data() + text.size())
    return 0;
  return size;
}

// Tables of bytes: blanks make up half of a listing's line, and searching a
// set for every byte of the mode costs a call a byte.
constexpr std::array<bool, 256> Table(std::string_view set)
{
  std::array<bool, 256> table{};
  for (const char c : set)
    table[static_cast<unsigned char>(c)] = true;
  return table;
}

// What \s is to the patterns.
constexpr std::array<bool, 256> Spaces = Table(" \t\n\v\f\r");
constexpr std::array<bool, 256> Types = Table("-bcdlps");
constexpr std::array<bool, 256> Permissions = Table("-rwxXsStT");

bool IsSpace(char c)
{
  return Spaces[static_cast<unsigned char>(c)];
}

bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsWord(char c)
{
  return IsLetter(c) || IsDigit(c) || c == '_';
}

template<typename Test>
bool AllOf(std::string_view text, Test test)
{
  for (const char c : text)
  {
    if (!test(c))
      return false;
  }
  return true;
}

// The target of a link's "name -> target" goes.
std::string WithoutLinkTarget(const std::string& name)
{
  const size_t arrow = name.find(" -> ");
  return arrow == std::string::npos ? name : name.substr(0, arrow);
}
} // namespace

struct CFtpListParser::Patterns
{
  Patterns()
  {
    unixLong.RegComp(R"(^([-bcdlps])([-rwxXsStT]{9})\s+(\d+)\s+(\w+)\s+(\w+)\s+(\d+)\s+)"
                     R"(([A-Za-z]{3}\s+\d{1,2}\s+[:\d]{4,5})\s+(.+)$)");
    netware.RegComp(R"(^([-d])\s+(\[[-SRWCIEMFA]{8}\])\s+(\w+)\s+(\d+)\s+)"
                    R"(([A-Za-z]{3}\s+\d{1,2}\s+[:\d]{4,5})\s+(.+)$)");
    loose.RegComp(R"(^([-dl])([-rwx]{9}|)\s+(.*)\s+(\d+|)\s+)"
                  R"(([A-Za-z]{3}\s+\d{1,2}\s+[:\d]{4,5})\s+(.+)$)");
    eplf.RegComp(R"(^\+([^\s]+)\s(.+)$)");
    vms.RegComp(R"(^([^;]+);(\d+)\s+([\d/]+)\s+(\d{1,2}-[A-Za-z]{3}-\d{4}\s+\d{2}:\d{2}(:\d{2})?))"
                R"(\s+\[([^\]]+)\]\s+\(([^\)]+)\)$)");
    msdos.RegComp(R"(^(\d{2}-\d{2}-\d{2}\s+\d{2}:\d{2}[AP]M)\s+(<DIR>|[\d]+)\s+(.+)$)");

    eplfType.RegComp(R"((\+|,)(r|/),)");
    eplfSize.RegComp(R"((\+|,)s(\d+),)");
    eplfTime.RegComp(R"((\+|,)m(\d+),)");
    vmsFolder.RegComp(R"(\.DIR$)");

    monthDay.RegComp(R"(^([A-Za-z]{3})\s+(\d{1,2})\s+([:\d]{4,5})$)");
    hourMinute.RegComp(R"(^(\d{2}):(\d{2})$)");
    vmsDate.RegComp(R"(^(\d{1,2})-([A-Za-z]{3})-(\d{4})\s+(\d{2}):(\d{2})(:(\d{2}))?$)");
    dosDate.RegComp(R"(^(\d{2})-(\d{2})-(\d{2})\s+(\d{2}):(\d{2})([AP]M)$)");
  }

  CRegExp unixLong;
  CRegExp netware;
  CRegExp loose;
  CRegExp eplf;
  CRegExp vms;
  CRegExp msdos;
  CRegExp eplfType;
  CRegExp eplfSize;
  CRegExp eplfTime;
  CRegExp vmsFolder;
  CRegExp monthDay;
  CRegExp hourMinute;
  CRegExp vmsDate;
  CRegExp dosDate;
};

CFtpListParser::CFtpListParser() : CFtpListParser(std::time(nullptr)) {}

CFtpListParser::CFtpListParser(std::time_t now)
    : m_patterns(std::make_unique<Patterns>()), m_now(now)
{}

CFtpListParser::~CFtpListParser() = default;

void CFtpListParser::Clear()
{
  m_name.clear();
  m_mayChangeInto = false;
  m_mayRetrieve = false;
  m_size = 0;
  m_time = -1;
}

bool CFtpListParser::Parse(const std::string& line)
{
  Clear();
  Patterns& re = *m_patterns;

  if (ParseUnixLong(line))
    return true;
  if (re.unixLong.RegFind(line) == 0)
  {
    const char type = re.unixLong.GetMatch(1)[0];
    m_name = type == 'l' ? WithoutLinkTarget(re.unixLong.GetMatch(8)) : re.unixLong.GetMatch(8);
    m_mayChangeInto = type == 'd' || type == 'l';
    m_mayRetrieve = type == '-' || type == 'l';
    m_size = Size(re.unixLong.GetMatch(6));
    ParseTime(re.unixLong.GetMatch(7));
    return true;
  }
  if (re.netware.RegFind(line) == 0)
  {
    const char type = re.netware.GetMatch(1)[0];
    m_name = re.netware.GetMatch(6);
    m_mayChangeInto = type == 'd';
    m_mayRetrieve = type == '-';
    m_size = Size(re.netware.GetMatch(4));
    ParseTime(re.netware.GetMatch(5));
    return true;
  }
  if (re.loose.RegFind(line) == 0)
  {
    const char type = re.loose.GetMatch(1)[0];
    m_name = type == 'l' ? WithoutLinkTarget(re.loose.GetMatch(6)) : re.loose.GetMatch(6);
    m_mayChangeInto = type == 'd' || type == 'l';
    m_mayRetrieve = type == '-' || type == 'l';
    m_size = Size(re.loose.GetMatch(4));
    ParseTime(re.loose.GetMatch(5));
    return true;
  }
  if (re.eplf.RegFind(line) == 0)
  {
    m_name = re.eplf.GetMatch(2);
    // The facts' own leading "+" opens the first fact, as a comma opens the
    // others.
    const std::string facts = "+" + re.eplf.GetMatch(1);
    if (re.eplfType.RegFind(facts) >= 0)
    {
      m_mayChangeInto = re.eplfType.GetMatch(2) == "/";
      m_mayRetrieve = re.eplfType.GetMatch(2) == "r";
    }
    if (re.eplfSize.RegFind(facts) >= 0)
      m_size = Size(re.eplfSize.GetMatch(2));
    if (re.eplfTime.RegFind(facts) >= 0)
    {
      int64_t seconds = 0;
      const std::string text = re.eplfTime.GetMatch(2);
      if (std::from_chars(text.data(), text.data() + text.size(), seconds).ec == std::errc())
        m_time = seconds;
    }
    return true;
  }
  if (re.vms.RegFind(line) == 0)
  {
    m_name = re.vms.GetMatch(1);
    if (re.vmsFolder.RegFind(m_name) >= 0)
    {
      m_name.erase(m_name.size() - 4);
      m_mayChangeInto = true;
    }
    else
    {
      m_mayRetrieve = true;
    }
    ParseTime(re.vms.GetMatch(4));
    return true;
  }
  if (re.msdos.RegFind(line) == 0)
  {
    m_name = re.msdos.GetMatch(3);
    if (re.msdos.GetMatch(2) == "<DIR>")
    {
      m_mayChangeInto = true;
    }
    else
    {
      m_mayRetrieve = true;
      m_size = Size(re.msdos.GetMatch(2));
    }
    ParseTime(re.msdos.GetMatch(1));
    return true;
  }
  return false;
}

void CFtpListParser::ParseTime(std::string text)
{
  Patterns& re = *m_patterns;
  tm fields{};
  // Whether summer time applies is the calendar's business, as for local files.
  fields.tm_isdst = -1;

  if (re.monthDay.RegFind(text) == 0)
  {
    MonthDayFields(re.monthDay.GetMatch(1), re.monthDay.GetMatch(2), re.monthDay.GetMatch(3),
                   fields);
  }
  else if (re.vmsDate.RegFind(text) == 0)
  {
    fields.tm_mday = Number(re.vmsDate.GetMatch(1));
    fields.tm_mon = MonthIndex(re.vmsDate.GetMatch(2));
    fields.tm_year = Number(re.vmsDate.GetMatch(3)) - 1900;
    fields.tm_hour = Number(re.vmsDate.GetMatch(4));
    fields.tm_min = Number(re.vmsDate.GetMatch(5));
    fields.tm_sec = Number(re.vmsDate.GetMatch(7));
  }
  else if (re.dosDate.RegFind(text) == 0)
  {
    fields.tm_mon = Number(re.dosDate.GetMatch(1)) - 1;
    fields.tm_mday = Number(re.dosDate.GetMatch(2));
    const int year = Number(re.dosDate.GetMatch(3));
    fields.tm_year = year < 70 ? year + 100 : year;
    int hour = Number(re.dosDate.GetMatch(4));
    if (hour == 12)
      hour = 0;
    if (re.dosDate.GetMatch(6) == "PM")
      hour += 12;
    fields.tm_hour = hour;
    fields.tm_min = Number(re.dosDate.GetMatch(5));
  }
  else
  {
    m_time = -1;
    return;
  }
  m_time = LocalTime(fields);
}

void CFtpListParser::MonthDayFields(std::string_view month, std::string_view day,
                                    std::string_view yearOrTime, tm& fields)
{
  fields.tm_mon = MonthIndex(month);
  fields.tm_mday = Number(day);
  // "12:30", as the hour and minute pattern takes it.
  if (yearOrTime.size() == 5 && IsDigit(yearOrTime[0]) && IsDigit(yearOrTime[1]) &&
      yearOrTime[2] == ':' && IsDigit(yearOrTime[3]) && IsDigit(yearOrTime[4]))
  {
    fields.tm_hour = Number(yearOrTime.substr(0, 2));
    fields.tm_min = Number(yearOrTime.substr(3, 2));
    // Listings leave the year out for the last months: a date after today
    // is of last year.
    const tm& now = Now();
    const bool later = fields.tm_mon > now.tm_mon ||
                       (fields.tm_mon == now.tm_mon && fields.tm_mday > now.tm_mday);
    fields.tm_year = later ? now.tm_year - 1 : now.tm_year;
  }
  else
  {
    fields.tm_year = Number(yearOrTime) - 1900;
  }
}

bool CFtpListParser::ParseUnixLong(const std::string& line)
{
  // The unixLong pattern's fields are runs without white space, each ended by
  // white space, so the runs are the fields: read them in place, and leave
  // every line that is not plainly of the layout to the patterns.
  std::string_view fields[8];
  const size_t size = line.size();
  size_t at = 0;
  for (std::string_view& field : fields)
  {
    const size_t start = at;
    while (at < size && !IsSpace(line[at]))
      ++at;
    if (at == start || at == size)
      return false;
    field = std::string_view(line).substr(start, at - start);
    while (at < size && IsSpace(line[at]))
      ++at;
  }
  // The name, from the first byte after the white space; a byte above ASCII
  // there is left to the patterns.
  if (at == size || static_cast<unsigned char>(line[at]) >= 0x80)
    return false;

  const std::string_view mode = fields[0];
  if (mode.size() != 10 || !Types[static_cast<unsigned char>(mode[0])] ||
      !AllOf(mode.substr(1), [](char c) { return Permissions[static_cast<unsigned char>(c)]; }) ||
      !AllOf(fields[1], IsDigit) || !AllOf(fields[2], IsWord) || !AllOf(fields[3], IsWord) ||
      !AllOf(fields[4], IsDigit) || fields[5].size() != 3 || !AllOf(fields[5], IsLetter) ||
      fields[6].size() > 2 || !AllOf(fields[6], IsDigit) || fields[7].size() < 4 ||
      fields[7].size() > 5 || !AllOf(fields[7], [](char c) { return c == ':' || IsDigit(c); }))
    return false;

  const char type = mode[0];
  m_name.assign(line, at);
  if (type == 'l')
  {
    const size_t arrow = m_name.find(" -> ");
    if (arrow != std::string::npos)
      m_name.erase(arrow);
  }
  m_mayChangeInto = type == 'd' || type == 'l';
  m_mayRetrieve = type == '-' || type == 'l';
  m_size = Size(fields[4]);
  tm date{};
  date.tm_isdst = -1;
  MonthDayFields(fields[5], fields[6], fields[7], date);
  m_time = LocalTime(date);
  return true;
}

const tm& CFtpListParser::Now()
{
  if (!m_nowKnown)
  {
    m_nowFields = tm{};
    localtime_r(&m_now, &m_nowFields);
    m_nowKnown = true;
  }
  return m_nowFields;
}

int64_t CFtpListParser::LocalTime(tm fields)
{
  // The entries of a folder mostly share a few dates, and each conversion
  // reads the time zone again.
  const auto same = [&fields](const tm& other) {
    return fields.tm_year == other.tm_year && fields.tm_mon == other.tm_mon &&
           fields.tm_mday == other.tm_mday && fields.tm_hour == other.tm_hour &&
           fields.tm_min == other.tm_min && fields.tm_sec == other.tm_sec;
  };
  for (const CConverted& converted : m_converted)
  {
    if (converted.used && same(converted.fields))
      return converted.time;
  }
  CConverted& slot = m_converted[m_nextSlot];
  m_nextSlot = (m_nextSlot + 1) % m_converted.size();
  slot.fields = fields;
  slot.time = static_cast<int64_t>(mktime(&fields));
  slot.used = true;
  return slot.time;
}
