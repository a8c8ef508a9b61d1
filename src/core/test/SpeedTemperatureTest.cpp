/*
 * Checks the conversion of speeds and temperatures from one input unit to each numbered unit, and
 * the formatting of temperatures as text. The expected arrays are indexed by unit number, so their
 * order must follow the unit constants. A default-constructed value is invalid and converts to
 * 0.0, the same answer as an unknown unit gives, so only IsValid tells it from a real zero.
 */
#include "core/Speed.h"
#include "core/Temperature.h"

#include <gtest/gtest.h>

TEST(Speed, ConvertsToEveryUnit)
{
  const CSpeed speed = CSpeed::CreateFromKilometresPerHour(36); // 10 m/s
  const double expected[] = {36.0,        600.0,       10.0,        118110.23622,
                             1968.503937, 32.80839895, 22.36936292, 19.43846172,
                             5.0,         393.7007874, 10.93613298, 60128.85613871};
  for (int unit = 0; unit < 12; ++unit)
    EXPECT_NEAR(expected[unit], speed.To(unit), 1e-6) << unit;
  EXPECT_EQ(0.0, speed.To(12));
  EXPECT_EQ(0.0, speed.To(-1));

  const CSpeed invalid;
  EXPECT_FALSE(invalid.IsValid());
  for (int unit = 0; unit < 12; ++unit)
    EXPECT_EQ(0.0, invalid.To(unit)) << unit;
}

TEST(Speed, BeaufortScale)
{
  struct Case
  {
    double kmh;
    int beaufort;
  };
  const Case cases[] = {
      {0, 0},     {1.0, 0},    {1.1, 1},    {5.3, 1},    {5.5, 2},    {11.8, 2},   {12.0, 3},
      {19.7, 3},  {20.0, 4},   {28.7, 4},   {29.0, 5},   {36.0, 5},   {38.8, 5},   {39.0, 6},
      {50.0, 6},  {50.1, 7},   {61.9, 7},   {62.0, 8},   {74.5, 8},   {74.6, 9},   {88.1, 9},
      {88.3, 10}, {102.2, 10}, {102.3, 11}, {117.3, 11}, {117.4, 12}, {120.0, 12}, {500.0, 12},
  };
  // Most rows come in pairs on either side of a step, such as 38.8 for 5 and 39.0 for 6. The scale
  // stops at 12, even for 500 km/h.
  for (const Case& c : cases)
    EXPECT_EQ(c.beaufort, CSpeed::CreateFromKilometresPerHour(c.kmh).To(CSpeed::UnitBeaufort))
        << c.kmh << " km/h";
}

TEST(Temperature, ConvertsToEveryUnit)
{
  const CTemperature boiling = CTemperature::CreateFromCelsius(100);
  const double expected[] = {212.0, 373.15, 100.0, 80.0, 671.67, 60.0, 0.0, 33.0};
  for (int unit = 0; unit < 8; ++unit)
    EXPECT_NEAR(expected[unit], boiling.To(unit), 1e-4) << unit;
  EXPECT_EQ(0.0, boiling.To(8));
  // A valid temperature in an unknown unit is still formatted, as the 0.0 from To padded to two
  // characters.
  EXPECT_EQ(" 0", boiling.ToString(8));

  // The stored value carries the single-precision factor.
  EXPECT_EQ(20.0 * static_cast<double>(1.8f) + 32.0,
            CTemperature::CreateFromCelsius(20).To(CTemperature::UnitFahrenheit));
  // Both scales meet at -40. The tolerance is needed because 1.8f isn't exactly 1.8.
  EXPECT_NEAR(-40.0, CTemperature::CreateFromCelsius(-40).To(CTemperature::UnitFahrenheit), 1e-5);
  EXPECT_NEAR(-40.0, CTemperature::CreateFromCelsius(-40).To(CTemperature::UnitCelsius), 1e-5);
}

TEST(Temperature, FormatsRoundedOrEmptyWhenInvalid)
{
  const CTemperature mild = CTemperature::CreateFromCelsius(20);
  EXPECT_EQ("20", mild.ToString(CTemperature::UnitCelsius));
  EXPECT_EQ("68", mild.ToString(CTemperature::UnitFahrenheit));
  // 20 degrees are 293.15 here, and the text keeps no decimals.
  EXPECT_EQ("293", mild.ToString(CTemperature::UnitKelvin));
  EXPECT_EQ(" 5", CTemperature::CreateFromCelsius(5).ToString(CTemperature::UnitCelsius));
  EXPECT_EQ("-40", CTemperature::CreateFromCelsius(-40).ToString(CTemperature::UnitCelsius));

  const CTemperature invalid;
  EXPECT_FALSE(invalid.IsValid());
  for (int unit = 0; unit < 8; ++unit)
  {
    // The empty text sets an invalid value apart from a valid one in an unknown unit, which gives
    // " 0".
    EXPECT_EQ("", invalid.ToString(unit)) << unit;
    EXPECT_EQ(0.0, invalid.To(unit)) << unit;
  }
}
