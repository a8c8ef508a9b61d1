/*
 * Checks CFtpListParser line by line, with no server: Parse takes a whole listing line, ParseTime
 * a date alone, and the getters give what the last call left. Each parser gets the current time
 * when it is built, so dates without a year come out the same on any day the tests run. Expected
 * times are mostly built in the local zone by Local, so they hold wherever the machine is. Fixed
 * tables cover the layouts and dates, while random lines are compared with regular expressions.
 * Parsers are mostly reused from line to line, so a value left over from an earlier one shows up.
 */
#include "filesystem/FtpListParser.h"

#include "core/RegExp.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Seconds of a local date and time, as the listings' dates are read.
int64_t Local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
  tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // With -1 mktime itself finds out whether summer time applies on that date; a fixed 0 would put
  // summer dates an hour off in zones that have it.
  fields.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&fields));
}

// Noon of 10 June 2026: dates without a year up to that day are of 2026.
const std::time_t Now = static_cast<std::time_t>(Local(2026, 6, 10, 12));

// One listing line and what the parser must give for it. A link has both folder and file set, as
// the listing does not tell what it points to; a device has neither. A time of -1 means the line
// had no date.
struct Line
{
  const char* text;
  const char* name;
  bool folder;
  bool file;
  uint64_t size;
  int64_t time;
};

} // namespace

TEST(FtpListParserTest, TheSixLayouts)
{
  const Line lines[] = {
      // Unix.
      {"drwxr-xr-x   2 user group  4096 Jan  5 12:30 Music", "Music", true, false, 4096,
       Local(2026, 1, 5, 12, 30)},
      {"-rw-r--r--   1 user group 123 Mar 14 2009 song.mp3", "song.mp3", false, true, 123,
       Local(2009, 3, 14)},
      {"lrwxrwxrwx   1 user group 7 Jan  1 2010 link -> target", "link", true, true, 7,
       Local(2010, 1, 1)},
      {"-rw-r--r--   1 0        0        10737418240 Jun 09 23:59 a b  c.mkv", "a b  c.mkv", false,
       true, 10737418240ull, Local(2026, 6, 9, 23, 59)},
      // Past 2^53, where a double loses the last digit.
      {"-rw-r--r--   1 u g 9007199254740993 Dec 24 2020 huge.bin", "huge.bin", false, true,
       9007199254740993ull, Local(2020, 12, 24)},
      {"crw-rw-rw-   1 root root 0 Jan  1 2000 null", "null", false, false, 0, Local(2000, 1, 1)},
      // NetWare.
      {"d [RWCEAFMS] supervisor 512 Jan 16 18:53 login", "login", true, false, 512,
       Local(2026, 1, 16, 18, 53)},
      {"- [R----F--] henry 1543 Feb 26 2001 readme.txt", "readme.txt", false, true, 1543,
       Local(2001, 2, 26)},
      // Loose Unix-like: no link count, owners of any form.
      {"-rwxr-xr-x  web-owner  web-group  2048 Oct  3 2015 tool.sh", "tool.sh", false, true, 2048,
       Local(2015, 10, 3)},
      {"lrwxrwxrwx  some-user  11 Jun  2 2015 latest -> v2/latest", "latest", true, true, 11,
       Local(2015, 6, 2)},
      // EPLF: the facts' order is free, the first one counts too.
      {"+i8388621.48594,m825718503,r,s280,\tdjb.html", "djb.html", false, true, 280, 825718503},
      {"+/,m825718503,\tpub", "pub", true, false, 0, 825718503},
      {"+r,s12,\tno-date.txt", "no-date.txt", false, true, 12, -1},
      // VMS.
      {"ABC.DIR;1  1/4  2-JAN-2010 10:15:30  [OWNER]  (RWE,RWE,RE,)", "ABC", true, false, 0,
       Local(2010, 1, 2, 10, 15, 30)},
      {"README.TXT;3  2/4  14-MAR-2009 08:05  [OWNER]  (RWED,RWED,RE,)", "README.TXT", false, true,
       0, Local(2009, 3, 14, 8, 5)},
      // MS-DOS: 12 o'clock AM is hour 0, PM hour 12.
      {"01-02-03  01:05PM       <DIR>          Backup", "Backup", true, false, 0,
       Local(2003, 1, 2, 13, 5)},
      {"12-31-99  12:00AM             1234 old file.txt", "old file.txt", false, true, 1234,
       Local(1999, 12, 31, 0, 0)},
      {"07-04-21  12:00PM               42 noon.txt", "noon.txt", false, true, 42,
       Local(2021, 7, 4, 12, 0)},
  };
  // The first refused line below comes right after "noon.txt", so its name, size 42 and date must
  // all be gone by then.
  CFtpListParser parser(Now);
  for (const Line& line : lines)
  {
    SCOPED_TRACE(line.text);
    ASSERT_TRUE(parser.Parse(line.text));
    EXPECT_EQ(parser.GetName(), line.name);
    EXPECT_EQ(parser.MayChangeInto(), line.folder);
    EXPECT_EQ(parser.MayRetrieve(), line.file);
    EXPECT_EQ(parser.GetSize(), line.size);
    EXPECT_EQ(parser.GetTime(), line.time);
  }

  // Lines of no layout leave nothing of the line before.
  for (const char* other : {"total 42", "", "226 Transfer complete", "-rw-r--r-- 1 u g x Jan 1 a",
                            "+\tname-without-facts"})
  {
    SCOPED_TRACE(other);
    EXPECT_FALSE(parser.Parse(other));
    EXPECT_EQ(parser.GetName(), "");
    EXPECT_EQ(parser.GetSize(), 0u);
    EXPECT_EQ(parser.GetTime(), -1);
  }
}

TEST(FtpListParserTest, DatesWithoutAYearAreNotInTheFuture)
{
  struct Case
  {
    std::time_t now;
    const char* date;
    int64_t time;
  };
  // The comparison goes by day, not by minute. At noon on 4 January 2026 "Jan  5" lies ahead and
  // so is of 2025, but at 08:00 on 5 January "12:30" of that same day stays in 2026 though it is
  // still to come. A year in the text is taken as it stands.
  const Case cases[] = {
      {static_cast<std::time_t>(Local(2026, 1, 4, 12)), "Jan  5 12:30", Local(2025, 1, 5, 12, 30)},
      {static_cast<std::time_t>(Local(2026, 1, 5, 8)), "Jan  5 12:30", Local(2026, 1, 5, 12, 30)},
      {static_cast<std::time_t>(Local(2026, 1, 6, 12)), "Jan  5 12:30", Local(2026, 1, 5, 12, 30)},
      {static_cast<std::time_t>(Local(2026, 1, 4, 12)), "Dec 31 23:59",
       Local(2025, 12, 31, 23, 59)},
      {static_cast<std::time_t>(Local(2026, 1, 4, 12)), "DEC 31 2024", Local(2024, 12, 31)},
      // A name that is no month counts as January.
      {static_cast<std::time_t>(Local(2026, 6, 1, 12)), "Xyz  2 2010", Local(2010, 1, 2)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.date);
    CFtpListParser parser(c.now);
    parser.ParseTime(c.date);
    EXPECT_EQ(parser.GetTime(), c.time);
  }

  // A date of no known form stays unset.
  CFtpListParser parser(Now);
  for (const char* text : {"yesterday", "2009-03-14", "Mar 14", "13-01-2009 10:00"})
  {
    // Sets a valid time first, so the -1 must come from the text that follows and not from a
    // parser that never had a date.
    parser.ParseTime("Mar 14 2009");
    parser.ParseTime(text);
    EXPECT_EQ(parser.GetTime(), -1) << text;
  }
}

// Every month in any case, through the "ls -l" reading and the date reading;
// a name near one is none.
TEST(FtpListParserTest, MonthNamesInAnyCase)
{
  const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                "jul", "aug", "sep", "oct", "nov", "dec"};
  CFtpListParser parser(Now);
  for (int month = 0; month < 12; ++month)
  {
    const std::string lower = months[month];
    std::string upper = lower;
    std::string mixed = lower;
    for (size_t i = 0; i < 3; ++i)
    {
      upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
      // Skips the middle letter, so "jan" becomes "JaN".
      if (i != 1)
        mixed[i] = upper[i];
    }
    for (const std::string& name : {lower, upper, mixed})
    {
      SCOPED_TRACE(name);
      ASSERT_TRUE(parser.Parse("-rw-r--r-- 1 u g 1 " + name + "  2 2010 a"));
      EXPECT_EQ(parser.GetTime(), Local(2010, month + 1, 2));
      parser.ParseTime(name + " 2 2010");
      EXPECT_EQ(parser.GetTime(), Local(2010, month + 1, 2));
    }
  }
  // "Dez" and "Nob" share two letters with December and November, so a match on the first two
  // would give 12 and 11 instead of the January fallback. The last two are real months in odd
  // case.
  const std::pair<const char*, int> near[] = {{"Jam", 1}, {"Dez", 1},  {"Nob", 1},
                                              {"Maz", 1}, {"ocT", 10}, {"mAR", 3}};
  for (const auto& [name, month] : near)
  {
    SCOPED_TRACE(name);
    parser.ParseTime(std::string(name) + " 2 2010");
    EXPECT_EQ(parser.GetTime(), Local(2010, month, 2));
  }
}

// One parser reads a whole listing: dates it has seen before, also after
// many others, read as they did the first time.
TEST(FtpListParserTest, RepeatedDatesReadAsFreshOnes)
{
  std::vector<std::string> dates;
  // Odd days carry a year ("Mar 1 2009"), even ones a time ("Mar 2 10:32"), so both forms
  // alternate in the same parser.
  for (int day = 1; day <= 12; ++day)
    dates.push_back("Mar " + std::to_string(day) +
                    (day % 2 ? " 2009" : " 10:3" + std::to_string(day % 10)));
  CFtpListParser parser(Now);
  for (int round = 0; round < 3; ++round)
  {
    // The middle round reads only days 1, 4, 7 and 10, so dates come back in another order and
    // after other neighbours than in the full rounds.
    for (size_t i = 0; i < dates.size(); i += (round == 1 ? 3 : 1))
    {
      CFtpListParser fresh(Now);
      fresh.ParseTime(dates[i]);
      parser.ParseTime(dates[i]);
      // Without this, two parsers that both failed would count as equal.
      ASSERT_NE(fresh.GetTime(), -1) << dates[i];
      EXPECT_EQ(parser.GetTime(), fresh.GetTime()) << dates[i] << " in round " << round;
    }
  }
}

// Lines near the "ls -l" layout, bent at random, read as the layout's
// pattern reads them, and where it does not, as the looser one after it.
TEST(FtpListParserTest, BentUnixLinesReadAsThePatternsReadThem)
{
  CRegExp unixLong;
  ASSERT_TRUE(unixLong.RegComp(R"(^([-bcdlps])([-rwxXsStT]{9})\s+(\d+)\s+(\w+)\s+(\w+)\s+(\d+)\s+)"
                               R"(([A-Za-z]{3}\s+\d{1,2}\s+[:\d]{4,5})\s+(.+)$)"));
  // Looser in that the permissions and the size may be empty and anything may stand for the
  // owners. As (.*) is greedy, two blanks between size and month leave the size group empty: "4096
  // Jan" gives no size.
  CRegExp loose;
  ASSERT_TRUE(loose.RegComp(R"(^([-dl])([-rwx]{9}|)\s+(.*)\s+(\d+|)\s+)"
                            R"(([A-Za-z]{3}\s+\d{1,2}\s+[:\d]{4,5})\s+(.+)$)"));
  const std::string templates[] = {"drwxr-xr-x   2 user group     4096 Jan  5 12:30 a folder",
                                   "-rw-r--r-- 1 u_1 g 123 Mar 14 2009 name.txt",
                                   "lrwxrwxrwx 1 u g 7 Dec 31 23:59 link -> target"};
  // Holds white space other than the blank and bytes above 0x7F, where a test for a space, digit
  // or letter could easily differ from the pattern's \s, \d or \w.
  const std::string alphabet = std::string(" \t\v\f\r-:_dlrwxsST0123456789bzJ") + "\x85\xa0\xc3";
  // The whole text must be a number that fits 64 bits; an empty group or an overflow gives 0.
  const auto sizeOf = [](const std::string& text) {
    uint64_t size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    return error == std::errc() && end == text.data() + text.size() ? size : 0;
  };
  // The fixed seed repeats the same lines on each run, so a failure can be reproduced.
  std::mt19937 random(5);
  CFtpListParser parser(Now);
  for (int i = 0; i < 20000; ++i)
  {
    std::string line = templates[i % 3];
    // The first template gets one edit, the second two and the link three. That is far too few to
    // empty a line, so size() - 1 below cannot wrap.
    for (int edit = 0; edit <= i % 3; ++edit)
    {
      const size_t at = std::uniform_int_distribution<size_t>(0, line.size() - 1)(random);
      const char c = alphabet[random() % alphabet.size()];
      switch (random() % 3)
      {
        case 0:
          line[at] = c;
          break;
        case 1:
          line.insert(line.begin() + static_cast<std::ptrdiff_t>(at), c);
          break;
        default:
          line.erase(at, 1);
      }
    }
    SCOPED_TRACE(line);
    const bool parsed = parser.Parse(line);
    // The strict pattern goes first because the loose one matches many of the same lines with
    // other groups. Both are anchored, so a match begins at 0. The groups are read from whichever
    // object matched last.
    CRegExp* const match = unixLong.RegFind(line) == 0 ? &unixLong
                           : loose.RegFind(line) == 0  ? &loose
                                                       : nullptr;
    if (!match)
    {
      ASSERT_FALSE(parsed);
      continue;
    }
    ASSERT_TRUE(parsed);
    const bool isUnix = match == &unixLong;
    const char type = match->GetMatch(1)[0];
    std::string name = match->GetMatch(isUnix ? 8 : 6);
    // Only links lose their target; a plain file keeps " -> " in its name.
    if (type == 'l' && name.find(" -> ") != std::string::npos)
      name.erase(name.find(" -> "));
    // The date group may still be no valid date, so a new parser decides what it means and both
    // must agree, even on -1.
    CFtpListParser fresh(Now);
    fresh.ParseTime(match->GetMatch(isUnix ? 7 : 5));
    ASSERT_EQ(parser.GetName(), name);
    ASSERT_EQ(parser.MayChangeInto(), type == 'd' || type == 'l');
    ASSERT_EQ(parser.MayRetrieve(), type == '-' || type == 'l');
    ASSERT_EQ(parser.GetSize(), sizeOf(match->GetMatch(isUnix ? 6 : 4)));
    ASSERT_EQ(parser.GetTime(), fresh.GetTime());
  }
}

TEST(FtpListParserTest, SummerDatesFollowTheZone)
{
  // Listings give local wall-clock times; in summer the zone is an hour
  // nearer UTC than in winter.
  const char* zone = std::getenv("TZ");
  // Copied because setenv may overwrite the text that getenv points to; later only whether zone
  // was null is asked.
  const std::string saved = zone ? zone : "";
  setenv("TZ", "America/New_York", 1);
  tzset();
  // One parser reads both dates, so it must work out the offset for each date and not once for the
  // listing.
  CFtpListParser parser(Now);
  parser.ParseTime("Jul  4 2021");
  const int64_t summer = parser.GetTime();
  parser.ParseTime("Jan  4 2021");
  const int64_t winter = parser.GetTime();
  // The zone is put back before the checks, so a failing one cannot leave New York time to later
  // tests.
  if (zone)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  EXPECT_EQ(summer, 1625371200); // 2021-07-04 04:00 UTC
  EXPECT_EQ(winter, 1609736400); // 2021-01-04 05:00 UTC
}
