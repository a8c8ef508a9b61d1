/*
 * Checks CDateTime and CDateTimeSpan by running tables of inputs and comparing the results, mostly
 * as the text GetAsDBDateTime gives. The parsing tables tell apart success, a refusal that keeps
 * the old value, and a refusal that resets the date to the zero count, 1601-01-01 00:00:00, which
 * counts as invalid. To make the difference visible, those loops start from the valid date
 * 2000-01-02 03:04:05. Tests that depend on the zone set TZ through a scoped object, and the ones
 * for localized text replace the format and name services through a fixture.
 */
#include "core/DateTime.h"
#include "core/DateTimeServices.h"
#include "core/LocalizedStringServices.h"
#include "testsupport/ScopedServices.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

namespace
{

// POSIX zone rules, so that no zone database is needed.
constexpr const char* CentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* EasternUS = "EST5EDT,M3.2.0,M11.1.0";
// A POSIX offset is what must be added to local time to reach UTC, so a zone east of Greenwich has
// a minus sign: -5:30 here means UTC+05:30. The angle brackets let the zone name hold digits and a
// sign.
constexpr const char* India = "<+0530>-5:30";

// Sets TZ for the lifetime of the object and then puts the earlier state back. TZ belongs to the
// whole process, so nested objects must end in reverse order of creation, as block scope ensures;
// the inner one then restores the outer one's zone.
class ScopedTimeZone
{
public:
  explicit ScopedTimeZone(const char* zone)
  {
    if (const char* old = getenv("TZ"))
    {
      m_had = true;
      // Copied before setenv runs, because the pointer from getenv may not survive a change to the
      // variable.
      m_old = old;
    }
    setenv("TZ", zone, 1);
    // The C library keeps the zone it has parsed; tzset makes it read TZ again. The destructor
    // needs the same call after restoring.
    tzset();
  }
  ~ScopedTimeZone()
  {
    if (m_had)
      setenv("TZ", m_old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  // Tells an unset TZ from one set to an empty string, which an empty m_old alone could not do.
  bool m_had = false;
  std::string m_old;
};

CDateTimeSpan Days(int days)
{
  CDateTimeSpan span;
  span.SetDateTimeSpan(days, 0, 0, 0);
  return span;
}

} // namespace

// Runs each row through SetDateTime, the six-field constructor and assignment from tm, which must
// agree on validity.
TEST(DateTime, SettersFollowTheValidityRule)
{
  // What a date prints after a refused set. Because the zero count doubles as the invalid value,
  // midnight on 1601-01-01 is refused although its fields are in range, while one second later is
  // accepted.
  const char* reset = "1601-01-01 00:00:00";
  struct Case
  {
    // Wider than 16 bits and signed, so that rows can carry 67552 or -1 to the setter unaltered.
    int year, month, day, hour, minute, second;
    bool valid;
    const char* text;
  };
  const Case cases[] = {
      {2016, 2, 29, 0, 0, 0, true, "2016-02-29 00:00:00"},
      {2016, 2, 30, 0, 0, 0, false, reset},
      {2015, 2, 29, 0, 0, 0, false, reset},
      {1900, 2, 29, 0, 0, 0, false, reset},
      {1601, 1, 1, 0, 0, 0, false, reset}, // the zero count
      {1601, 1, 1, 0, 0, 1, true, "1601-01-01 00:00:01"},
      {1600, 12, 31, 23, 59, 59, false, reset},
      {30827, 12, 31, 23, 59, 59, true, "30827-12-31 23:59:59"},
      {30828, 1, 1, 0, 0, 0, false, reset},
      {65536 + 2016, 1, 1, 0, 0, 0, false, reset}, // would wrap to a valid 16-bit year
      {2016, 13, 1, 0, 0, 0, false, reset},
      {2016, 0, 1, 0, 0, 0, false, reset},
      {2016, 1, -1, 0, 0, 0, false, reset},
      {2016, 1, 1, 24, 0, 0, false, reset},
      {2016, 1, 1, 0, 60, 0, false, reset},
      {2016, 1, 1, 0, 0, 60, false, reset},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    CDateTime date(2000, 1, 2, 3, 4, 5);
    EXPECT_EQ(c.valid, date.SetDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second));
    EXPECT_EQ(c.valid, date.IsValid());
    EXPECT_EQ(c.text, date.GetAsDBDateTime());
    EXPECT_EQ(c.valid, CDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second).IsValid());

    // tm counts years from 1900 and months from 0, so 2016-02-29 goes in as 116, 1, 29. Fields out
    // of range must be refused here, not carried over as mktime would do: hour 24 does not become
    // the next day.
    tm fields{};
    fields.tm_year = c.year - 1900;
    fields.tm_mon = c.month - 1;
    fields.tm_mday = c.day;
    fields.tm_hour = c.hour;
    fields.tm_min = c.minute;
    fields.tm_sec = c.second;
    date = fields;
    EXPECT_EQ(c.valid, date.IsValid());
  }

  CDateTime date;
  EXPECT_FALSE(date.IsValid());
  EXPECT_FALSE(date.SetDate(2016, 2, 30));
  // Setting a date gives midnight on that day. Setting a time afterwards does not keep the day:
  // 12:00:00 ends up on 1601-01-01, not on 2016-10-28.
  EXPECT_TRUE(date.SetDate(2016, 10, 28));
  EXPECT_EQ("2016-10-28 00:00:00", date.GetAsDBDateTime());
  // Midnight on the base day is the zero count, so this time of day cannot be set on its own.
  EXPECT_FALSE(date.SetTime(0, 0, 0));
  EXPECT_TRUE(date.SetTime(12, 0, 0));
  EXPECT_EQ("1601-01-01 12:00:00", date.GetAsDBDateTime());
  date.Reset();
  EXPECT_FALSE(date.IsValid());
  EXPECT_EQ(reset, date.GetAsDBDateTime());

  date = time_t(0);
  EXPECT_TRUE(date.IsValid());
  EXPECT_EQ("1970-01-01 00:00:00", date.GetAsDBDateTime());
  // 134774 days of 86400 seconds lie between 1601-01-01 and 1970-01-01, so this is the zero count
  // again.
  date = time_t(-11644473600LL);
  EXPECT_FALSE(date.IsValid());
}

// The zone is an hour ahead of UTC in January, yet the epoch must read 00:00 and not 01:00:
// construction from time_t applies no offset. SetFromUTCDateTime is the call that does.
TEST(DateTime, TimeTIsLocalWithoutZoneShift)
{
  ScopedTimeZone zone(CentralEurope);
  const CDateTime epoch(time_t(0));
  EXPECT_TRUE(epoch.IsValid());
  EXPECT_EQ("1970-01-01 00:00:00", epoch.GetAsDBDateTime());
}

TEST(DateTime, SystemTimeFieldsWeekdayAndMilliseconds)
{
  SystemTime in;
  in.wYear = 2016;
  in.wMonth = 10;
  in.wDayOfWeek = 2; // ignored on the way in
  in.wDay = 28;
  in.wHour = 12;
  in.wMinute = 34;
  in.wSecond = 56;
  in.wMilliseconds = 250;
  const CDateTime date(in);
  ASSERT_TRUE(date.IsValid());
  SystemTime out;
  ASSERT_TRUE(date.GetAsSystemTime(out));
  EXPECT_EQ(5, out.wDayOfWeek); // a Friday
  EXPECT_EQ(250, out.wMilliseconds);
  EXPECT_EQ(2016, date.GetYear());

  tm t{};
  date.GetAsTm(t);
  // 2016 - 1900 is 116, October is 9 when January is 0, and Friday is 5 when Sunday is 0.
  EXPECT_EQ(116, t.tm_year);
  EXPECT_EQ(9, t.tm_mon);
  EXPECT_EQ(28, t.tm_mday);
  EXPECT_EQ(5, t.tm_wday);
  EXPECT_EQ(12, t.tm_hour);
  EXPECT_EQ(34, t.tm_min);
  EXPECT_EQ(56, t.tm_sec);

  // Milliseconds run from 0 to 999; 1000 makes the date invalid instead of carrying into the
  // seconds.
  in.wMilliseconds = 1000;
  EXPECT_FALSE(CDateTime(in).IsValid());
}

// Text of the wrong length is refused and leaves the date as it was, while text of an accepted
// length whose fields make no date resets it.
TEST(DateTime, DatabaseFormsParseAndFormat)
{
  enum Form
  {
    Date,
    DateTime,
    Time
  };
  struct Case
  {
    Form form;
    const char* text;
    // Kept apart from valid, since a refused text can leave the earlier, valid date in place.
    bool result;
    bool valid;
    const char* value;
  };
  const char* unchanged = "2000-01-02 03:04:05";
  const char* reset = "1601-01-01 00:00:00";
  // SetFromDBDate takes day-first and year-first text and ignores what follows the tenth
  // character, whereas SetFromDBDateTime wants exactly 19 characters: a trailing Z makes 20 and is
  // refused. A number ends at the first character that is no digit, so 1x is 1, and 2o16 is the
  // year 2, which lies before 1601 and resets the date.
  const Case cases[] = {
      {Date, "28.10.2016", true, true, "2016-10-28 00:00:00"},
      {Date, "2016/10/28", true, true, "2016-10-28 00:00:00"},
      {Date, "28-10-2016", true, true, "2016-10-28 00:00:00"},
      {Date, "2016-10-28 12:00:00", true, true, "2016-10-28 00:00:00"},
      {Date, "20161028xx", false, false, reset},
      {Date, "2016-02-30", false, false, reset},
      {Date, "2016-10", false, true, unchanged},
      {DateTime, "2016-10-28 12:34:56", true, true, "2016-10-28 12:34:56"},
      {DateTime, "2016-10-28 12:00", false, true, unchanged},
      {DateTime, "2016-10-28 12:34:56Z", false, true, unchanged},
      {DateTime, "2016-10-28 25:00:00", false, false, reset},
      // Fields that are not all digits read as the C library reads them.
      {DateTime, "2016-1x-28 12:34:56", true, true, "2016-01-28 12:34:56"},
      {DateTime, "2016-10-28 +2:34:56", true, true, "2016-10-28 02:34:56"},
      {DateTime, "2016-10-28  2:-4:56", false, false, reset},
      {DateTime, "2016-10-28 12:34:5x", true, true, "2016-10-28 12:34:05"},
      {DateTime, "2o16-10-28 12:34:56", false, false, reset},
      // Only the field positions are read, never the separators.
      {DateTime, "2016x10x28T12a34b56", true, true, "2016-10-28 12:34:56"},
      {Time, "12:34:56", true, true, "1601-01-01 12:34:56"},
      {Time, "00:00:00", false, false, reset},
      {Time, "12:34", false, true, unchanged},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    CDateTime date(2000, 1, 2, 3, 4, 5);
    bool result = false;
    if (c.form == Date)
      result = date.SetFromDBDate(c.text);
    else if (c.form == DateTime)
      result = date.SetFromDBDateTime(c.text);
    else
      result = date.SetFromDBTime(c.text);
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.valid, date.IsValid());
    EXPECT_EQ(c.value, date.GetAsDBDateTime());
  }

  // Fields below ten show that each is padded to two digits.
  const CDateTime date(2016, 3, 5, 7, 8, 9);
  EXPECT_EQ("2016-03-05", date.GetAsDBDate());
  EXPECT_EQ("2016-03-05", date.GetAsW3CDate());
  EXPECT_EQ("2016-03-05 07:08:09", date.GetAsDBDateTime());
  EXPECT_EQ("20160305_070809", date.GetAsFileNameStamp());
  CDateTime back;
  EXPECT_TRUE(back.SetFromDBDateTime(date.GetAsDBDateTime()));
  EXPECT_TRUE(back == date);
}

// A weekday before the month is skipped, and full month names match in either case; the short
// "Mar" is refused here even though MonthFromName accepts "Jan". A lone weekday leaves the date
// alone, but an empty text resets it.
TEST(DateTime, DateStrings)
{
  struct Case
  {
    const char* text;
    bool result;
    const char* value;
  };
  const Case cases[] = {
      {"March 3, 2003", true, "2003-03-03"},   {"Monday March 3, 2003", true, "2003-03-03"},
      {"MARCH 3, 2003", true, "2003-03-03"},   {"December 31, 1999", true, "1999-12-31"},
      {"2003-03-03", true, "2003-03-03"},      {"February 30, 2003", false, "1601-01-01"},
      {"Smarch 3, 2003", false, "1601-01-01"}, {"Mar 3, 2003", false, "1601-01-01"},
      {"Monday", false, "2000-01-02"},         {"", false, "1601-01-01"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    CDateTime date(2000, 1, 2, 3, 4, 5);
    EXPECT_EQ(c.result, date.SetFromDateString(c.text));
    EXPECT_EQ(c.value, date.GetAsDBDate());
    // "Monday" is the one row that fails and still expects a valid date, because the old one
    // stays.
    EXPECT_EQ(c.result || std::string(c.value) != "1601-01-01", date.IsValid());
  }
}

// Unlike the database forms, a refused W3C text leaves the date alone even when its shape is right
// and its fields are not, as with month 13 or day 32.
TEST(DateTime, W3CFormsParseAndFormat)
{
  ScopedTimeZone zone(CentralEurope);
  const char* unchanged = "2000-01-02 03:04:05";
  struct Case
  {
    bool dateOnly;
    const char* text;
    bool result;
    const char* value;
  };
  // A time without a zone is taken as local. With one it goes through UTC: 23:30:15-05:00 is
  // 04:30:15 UTC on the 29th, and two hours of summer time make it 06:30:15. The date-only reader
  // drops time and zone, so no shift can move its day.
  const Case cases[] = {
      {true, "2016-10-28", true, "2016-10-28 00:00:00"},
      {true, "2016-10-28T12:30:15Z", true, "2016-10-28 00:00:00"},
      {true, "2016", true, "2016-01-01 00:00:00"},
      {true, "2016-13-01", false, unchanged},
      {true, "", false, unchanged},
      {false, "2016-10-28", true, "2016-10-28 00:00:00"},
      {false, "2016", true, "2016-01-01 00:00:00"},
      {false, "2016-10-28T12:30:15", true, "2016-10-28 12:30:15"},
      {false, "2016-10-28T12:30", true, "2016-10-28 12:30:00"},
      {false, "2016-10-28T12:30:15Z", true, "2016-10-28 14:30:15"}, // summer time
      {false, "2016-12-28T12:30:15Z", true, "2016-12-28 13:30:15"},
      {false, "2016-10-28T12:30:15+02:00", true, "2016-10-28 12:30:15"},
      {false, "2016-10-28T12:30:15-05:00", true, "2016-10-28 19:30:15"},
      {false, "2016-10-28T23:30:15-05:00", true, "2016-10-29 06:30:15"},
      {false, "2016-10-28T12:30:15+0200", true, "2016-10-28 14:30:15"}, // no usable offset: UTC
      {false, "2016-10-32T12:30:15Z", false, unchanged},
      {false, "2016-10-28T25:30:15", false, unchanged},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    CDateTime date(2000, 1, 2, 3, 4, 5);
    const bool result = c.dateOnly ? date.SetFromW3CDate(c.text) : date.SetFromW3CDateTime(c.text);
    EXPECT_EQ(c.result, result);
    EXPECT_TRUE(date.IsValid());
    EXPECT_EQ(c.value, date.GetAsDBDateTime());
  }

  struct Format
  {
    const char* zone;
    CDateTime date;
    const char* text;
  };
  // The offset belongs to the date being written, not to today: the same zone gives +02:00 in July
  // and +01:00 in January.
  const Format formats[] = {
      {CentralEurope, CDateTime(2016, 7, 1, 12, 0, 0), "2016-07-01T12:00:00+02:00"},
      {CentralEurope, CDateTime(2016, 1, 1, 12, 0, 0), "2016-01-01T12:00:00+01:00"},
      {EasternUS, CDateTime(2016, 1, 1, 12, 0, 0), "2016-01-01T12:00:00-05:00"},
      {"UTC0", CDateTime(2016, 1, 1, 12, 0, 0), "2016-01-01T12:00:00+00:00"},
      {India, CDateTime(2016, 1, 1, 12, 0, 0), "2016-01-01T12:00:00+05:30"},
  };
  for (const Format& f : formats)
  {
    SCOPED_TRACE(f.text);
    // Replaces the outer zone until the end of this pass. Writing and reading back must both
    // happen under it, or the text would come back as another zone's local time.
    ScopedTimeZone other(f.zone);
    EXPECT_EQ(f.text, f.date.GetAsW3CDateTime());
    CDateTime back;
    EXPECT_TRUE(back.SetFromW3CDateTime(f.date.GetAsW3CDateTime()));
    EXPECT_TRUE(back == f.date) << back.GetAsDBDateTime();
  }
}

TEST(DateTime, RFC1123FormsParseAndFormat)
{
  const char* sample = "Sun, 06 Nov 1994 08:49:37 GMT";
  {
    // At offset zero the text and the stored fields show the same time. The block ends this zone
    // before the next one is set.
    ScopedTimeZone zone("UTC0");
    CDateTime date;
    EXPECT_TRUE(date.SetFromRFC1123DateTime(sample));
    EXPECT_EQ("1994-11-06 08:49:37", date.GetAsDBDateTime());
    EXPECT_EQ(sample, date.GetAsRFC1123DateTime());
  }

  ScopedTimeZone zone(CentralEurope);
  struct Case
  {
    const char* text;
    bool result;
    bool valid;
    const char* value;
  };
  const char* unchanged = "2000-01-02 03:04:05";
  // Weekday and zone name are not checked, so Xxx and XYZ pass and the time still counts as UTC:
  // 10:00 in July becomes 12:00. Month names must match in case, and blanks or line ends around
  // the text are dropped. 31 Feb has the right shape but is no date, so it resets where malformed
  // text does not.
  const Case cases[] = {
      {sample, true, true, "1994-11-06 09:49:37"},
      {"  Sun, 06 Nov 1994 08:49:37 GMT \r\n", true, true, "1994-11-06 09:49:37"},
      {"Xxx, 01 Jul 2016 10:00:00 XYZ", true, true, "2016-07-01 12:00:00"},
      {"Sun, 06 nov 1994 08:49:37 GMT", false, true, unchanged},
      {"Sun, 06 Nov 1994 08:49:37", false, true, unchanged},
      {"Sun, 31 Feb 1994 08:49:37 GMT", false, false, "1601-01-01 00:00:00"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    CDateTime date(2000, 1, 2, 3, 4, 5);
    EXPECT_EQ(c.result, date.SetFromRFC1123DateTime(c.text));
    EXPECT_EQ(c.valid, date.IsValid());
    EXPECT_EQ(c.value, date.GetAsDBDateTime());
  }

  struct Format
  {
    CDateTime local;
    const char* text;
  };
  // The weekday is that of the UTC date: 00:30 on Wednesday 1 March is still 23:30 on Tuesday 29
  // February.
  const Format formats[] = {
      {CDateTime(1994, 11, 6, 9, 49, 37), sample},
      {CDateTime(2016, 10, 28, 14, 34, 56), "Fri, 28 Oct 2016 12:34:56 GMT"},
      {CDateTime(2000, 3, 1, 0, 30, 0), "Tue, 29 Feb 2000 23:30:00 GMT"},
  };
  for (const Format& f : formats)
  {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(f.text, f.local.GetAsRFC1123DateTime());
    CDateTime back;
    EXPECT_TRUE(back.SetFromRFC1123DateTime(f.local.GetAsRFC1123DateTime()));
    EXPECT_TRUE(back == f.local);
  }
}

TEST(DateTime, LocalTimeAndUtcConvert)
{
  ScopedTimeZone zone(CentralEurope);
  struct Case
  {
    CDateTime utc;
    const char* local;
  };
  // These moments stay clear of the hour that repeats when summer time ends, where one local time
  // stands for two UTC times and the way back would be ambiguous.
  const Case cases[] = {
      {CDateTime(2016, 7, 1, 10, 0, 0), "2016-07-01 12:00:00"},
      {CDateTime(2016, 1, 1, 10, 0, 0), "2016-01-01 11:00:00"},
      {CDateTime(2016, 12, 31, 23, 30, 0), "2017-01-01 00:30:00"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.local);
    CDateTime local;
    EXPECT_TRUE(local.SetFromUTCDateTime(c.utc));
    EXPECT_EQ(c.local, local.GetAsDBDateTime());
    const CDateTime back = local.GetAsUTCDateTime();
    EXPECT_TRUE(back.IsValid());
    EXPECT_TRUE(back == c.utc) << back.GetAsDBDateTime();
  }

  CDateTime fromTimeT;
  // Here the count is taken as UTC and shifted to local time, unlike in construction from time_t.
  EXPECT_TRUE(fromTimeT.SetFromUTCDateTime(time_t(0)));
  EXPECT_EQ("1970-01-01 01:00:00", fromTimeT.GetAsDBDateTime());

  CDateTime invalid;
  // The zero count of an invalid date is not converted as if it were a moment, in either
  // direction.
  EXPECT_FALSE(invalid.SetFromUTCDateTime(CDateTime()));
  EXPECT_FALSE(CDateTime().GetAsUTCDateTime().IsValid());
}

// The bias is what local time needs to become UTC: plus 5 hours for EST5, but minus 5:30 for
// India, which moves midnight back to 18:30 on the day before.
TEST(DateTime, TimezoneBiasAndCurrentTime)
{
  struct Case
  {
    const char* zone;
    const char* shifted; // 2000-01-01 00:00:00 plus the bias
  };
  // None of these zones has summer time, so the expected bias does not depend on the day the test
  // runs.
  const Case cases[] = {
      {"EST5", "2000-01-01 05:00:00"},
      {India, "1999-12-31 18:30:00"},
      {"UTC0", "2000-01-01 00:00:00"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.zone);
    ScopedTimeZone zone(c.zone);
    const CDateTimeSpan bias = CDateTime::GetTimezoneBias();
    EXPECT_EQ(c.shifted, (CDateTime(2000, 1, 1, 0, 0, 0) + bias).GetAsDBDateTime());

    const CDateTime utc = CDateTime::GetCurrentUTCDateTime();
    const CDateTime local = CDateTime::GetCurrentDateTime();
    EXPECT_TRUE(utc.IsValid());
    EXPECT_TRUE(local.IsValid());
    CDateTimeSpan slack;
    // The two clocks are read one after the other and can differ a little. A minute on either side
    // allows for that and would still expose a bias with the wrong sign.
    slack.SetDateTimeSpan(0, 0, 1, 0);
    EXPECT_FALSE(local + bias < utc - slack);
    EXPECT_TRUE(local + bias <= utc + slack);
  }
}

TEST(DateTime, ComparisonAndArithmeticUseTheCountOnly)
{
  // Adding a span moves the count but does not make an invalid date valid. Comparison ignores
  // validity, so this equals the valid 1601-01-02.
  const CDateTime invalidDayTwo = CDateTime() + Days(1);
  const CDateTime dayTwo(1601, 1, 2, 0, 0, 0);
  EXPECT_FALSE(invalidDayTwo.IsValid());
  EXPECT_TRUE(invalidDayTwo == dayTwo);
  EXPECT_FALSE(invalidDayTwo != dayTwo);

  const CDateTime early(2016, 2, 28, 12, 0, 0);
  const CDateTime late = early + Days(1);
  EXPECT_TRUE(late.IsValid());
  EXPECT_EQ("2016-02-29 12:00:00", late.GetAsDBDateTime());
  EXPECT_TRUE(early < late);
  EXPECT_TRUE(early <= late);
  EXPECT_TRUE(early <= early);
  EXPECT_TRUE(late > early);
  EXPECT_FALSE(early > late);
  EXPECT_TRUE(late - Days(1) == early);
  EXPECT_TRUE(early + Days(-1) == early - Days(1));
  EXPECT_EQ("2016-02-27 12:00:00", (early + Days(-1)).GetAsDBDateTime());
}

TEST(DateTimeSpan, PeriodsTimeStringsAndFields)
{
  const CDateTime base(2000, 1, 1, 0, 0, 0);
  struct Case
  {
    const char* period;
    int days;
  };
  // A month counts as 31 days, so 3 months make 93. A bare number means days, and so does one with
  // a unit that is not recognised, such as years.
  const Case cases[] = {
      {"1 Week", 7}, {"2 weeks", 14}, {"3 months", 93}, {"3 MONTHS", 93},
      {"5 days", 5}, {"10", 10},      {"", 0},          {"4 years", 4},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.period);
    CDateTimeSpan span;
    span.SetFromPeriod(c.period);
    EXPECT_TRUE(base + span == base + Days(c.days));
  }

  // Starting from one day shows that "2:30", lacking its leading zero, is refused and changes
  // nothing, while "02:30" replaces the day instead of adding to it. Seconds in the text are
  // dropped.
  CDateTimeSpan span = Days(1);
  span.SetFromTimeString("2:30");
  EXPECT_EQ("2000-01-02 00:00:00", (base + span).GetAsDBDateTime());
  span.SetFromTimeString("02:30");
  EXPECT_EQ("2000-01-01 02:30:00", (base + span).GetAsDBDateTime());
  span.SetFromTimeString("12:05:33");
  EXPECT_EQ("2000-01-01 12:05:00", (base + span).GetAsDBDateTime());

  span.SetDateTimeSpan(1, 2, 3, 4);
  EXPECT_EQ("2000-01-02 02:03:04", (base + span).GetAsDBDateTime());
  // A negative field makes the span run backwards, across the year's start here.
  span.SetDateTimeSpan(0, -1, 0, 0);
  EXPECT_EQ("1999-12-31 23:00:00", (base + span).GetAsDBDateTime());

  // Spans past the range saturate instead of overflowing.
  span.SetFromPeriod("99999999999 months");
  // A span or sum that had wrapped to a negative count would land before base.
  EXPECT_TRUE(base + span > base);
}

TEST(DateTime, MonthFromName)
{
  struct Case
  {
    const char* name;
    int month;
  };
  // 13 stands for a name that was not found; SetDateTime refuses it as a month. Full names and
  // three-letter forms match in either case, but only as a whole, so "sept" and a trailing space
  // fail.
  const Case cases[] = {{"january", 1}, {"Jan", 1},   {"DECEMBER", 12}, {"dec", 12},
                        {"May", 5},     {"sept", 13}, {"", 13},         {"january ", 13}};
  for (const Case& c : cases)
    EXPECT_EQ(c.month, CDateTime::MonthFromName(c.name)) << c.name;
}

namespace
{
// Formats and names that show where each piece of a text came from.
DateTimeServices TestLocalization()
{
  // The long and short date formats look different, so a result shows which one was requested.
  DateTimeServices services;
  services.getDateFormat = [](bool longDate) {
    return std::string(longDate ? "DDDD, D MMMM YYYY" : "DD/MM/YYYY");
  };
  services.getTimeFormat = [] { return std::string("HH:mm:ss"); };
  services.getMeridiemSymbol = [](bool pm) { return std::string(pm ? "PM" : "AM"); };
  return services;
}

// Day and month names that show their string id.
LocalizedStringServices TestNames()
{
  LocalizedStringServices names;
  // Turning the id into the name lets an expected text such as <15> prove which string was looked
  // up, without a language file.
  names.getLocalizedString = [](uint32_t id) { return "<" + std::to_string(id) + ">"; };
  return names;
}

// Holds the replaced services as members, so they are in place before a test body starts and stay
// until it has ended.
class DateTimeLocalized : public testing::Test
{
protected:
  testsupport::CScopedServices<DateTimeServices> m_localization{TestLocalization()};
  testsupport::CScopedServices<LocalizedStringServices> m_names{TestNames()};
};
} // namespace

TEST_F(DateTimeLocalized, DateFormats)
{
  struct Case
  {
    CDateTime date;
    const char* format;
    const char* text;
  };
  const CDateTime friday(2016, 10, 28, 13, 5, 9);
  const CDateTime sunday(2016, 10, 30, 0, 0, 0);
  // Letter case, not letter count, picks the set of names: a Friday is 15 for DDDD and 45 for
  // dddd, a Sunday 17 for DDD and 47 for ddd. For numbers the count matters, as D gives 5 and DD
  // gives 05. Quoted text is copied, a doubled quote gives one quote, and an unclosed quote runs
  // to the end.
  const Case cases[] = {
      {friday, "DDDD, D MMMM YYYY", "<15>, 28 <30> 2016"},
      {friday, "DD/MM/YY", "28/10/16"},
      {friday, "dddd d mmmm", "<45> 28 <60>"},
      {friday, "D.M.Y", "28.10.16"},
      {sunday, "DDD ddd", "<17> <47>"},
      {CDateTime(2016, 3, 5, 0, 0, 0), "D/M DD/MM", "5/3 05/03"},
      {friday, "'Day' D 'of''s' YYYY", "Day 28 of's 2016"},
      {friday, "'''D'''", "'28'"},
      {friday, "D 'open", "28 open"},
  };
  // The explicit std::string matters: a bare const char* converts to bool more readily and would
  // pick the overload that takes the long-date flag.
  for (const Case& c : cases)
    EXPECT_EQ(c.text, c.date.GetAsLocalizedDate(std::string(c.format))) << c.format;

  EXPECT_EQ("28/10/2016", friday.GetAsLocalizedDate(false));
  EXPECT_EQ("<15>, 28 <30> 2016", friday.GetAsLocalizedDate(true));
  // The first flag picks the long date, the second keeps the seconds.
  EXPECT_EQ("28/10/2016 13:05", friday.GetAsLocalizedDateTime(false, false));
  EXPECT_EQ("<15>, 28 <30> 2016 13:05:09", friday.GetAsLocalizedDateTime(true, true));
}

TEST_F(DateTimeLocalized, TimeFormats)
{
  struct Case
  {
    CDateTime time;
    const char* format;
    bool withSeconds;
    const char* text;
  };
  const CDateTime past(2016, 1, 1, 0, 5, 9);
  const CDateTime afternoon(2016, 1, 1, 13, 5, 9);
  // With h, hours 0 and 12 both print as 12, and x adds the AM or PM symbol. Leaving out the
  // seconds also drops the separator before them, so "h:mm:ss x" gives "12:05 AM". An empty format
  // falls back to the one from getTimeFormat.
  const Case cases[] = {
      {past, "h:mm:ss x", true, "12:05:09 AM"},
      {past, "h:mm:ss x", false, "12:05 AM"},
      {afternoon, "h:mm:ss x", true, "1:05:09 PM"},
      {afternoon, "hh:mm", true, "01:05"},
      {afternoon, "HH:mm:ss", true, "13:05:09"},
      {CDateTime(2016, 1, 1, 3, 4, 5), "H:m:s", true, "3:4:5"},
      {CDateTime(2016, 1, 1, 12, 0, 0), "h x", true, "12 PM"},
      {afternoon, "ss", false, ""},
      {afternoon, "'h' H", true, "h 13"},
      {afternoon, "", true, "13:05:09"},
      {afternoon, "", false, "13:05"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, c.time.GetAsLocalizedTime(c.format, c.withSeconds))
        << c.format << " " << c.withSeconds;
}
