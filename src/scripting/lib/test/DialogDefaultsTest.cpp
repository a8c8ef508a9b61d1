#include "scripting/lib/Dialog.h"

#include <string>

#include <gtest/gtest.h>

namespace
{

using VRINAddon::vringui::ReadDefaultDate;
using VRINAddon::vringui::ReadDefaultTime;

// A script's default only replaces the present when it is a real date.
TEST(DialogDefaultsTest, ADateDefaultIsTakenOnlyWhenItNamesADay)
{
  const struct
  {
    const char* text;
    bool taken;
    int day, month, year;
  } cases[] = {
      {"05/11/2016", true, 5, 11, 2016},
      {"29/02/2016", true, 29, 2, 2016},
      {"31/12/9999", true, 31, 12, 9999},
      {"29/02/2015", false, 0, 0, 0},
      {"31/04/2016", false, 0, 0, 0},
      {"99/99/2016", false, 0, 0, 0},
      {"00/01/2016", false, 0, 0, 0},
      {"01/13/2016", false, 0, 0, 0},
      {"ab/cd/efgh", false, 0, 0, 0},
      {"5/11/2016", false, 0, 0, 0},
      {"-5/11/2016", false, 0, 0, 0},
      {"05/11/0000", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const auto& c : cases)
  {
    SystemTime date;
    date.wDay = 7;
    date.wMonth = 7;
    date.wYear = 2020;
    EXPECT_EQ(c.taken, ReadDefaultDate(c.text, date)) << c.text;
    EXPECT_EQ(c.taken ? c.day : 7, date.wDay) << c.text;
    EXPECT_EQ(c.taken ? c.month : 7, date.wMonth) << c.text;
    EXPECT_EQ(c.taken ? c.year : 2020, date.wYear) << c.text;
  }
}

TEST(DialogDefaultsTest, ATimeDefaultIsTakenOnlyWhenItNamesAMinuteOfTheDay)
{
  const struct
  {
    const char* text;
    bool taken;
    int hour, minute;
  } cases[] = {
      {"07:30", true, 7, 30}, {"00:00", true, 0, 0},  {"23:59", true, 23, 59},
      {"24:00", false, 0, 0}, {"12:60", false, 0, 0}, {"ab:cd", false, 0, 0},
      {"7:30", false, 0, 0},  {"07:3x", false, 0, 0}, {"07:30:00", false, 0, 0},
  };
  for (const auto& c : cases)
  {
    SystemTime time;
    time.wHour = 9;
    time.wMinute = 9;
    EXPECT_EQ(c.taken, ReadDefaultTime(c.text, time)) << c.text;
    EXPECT_EQ(c.taken ? c.hour : 9, time.wHour) << c.text;
    EXPECT_EQ(c.taken ? c.minute : 9, time.wMinute) << c.text;
  }
}

} // namespace
