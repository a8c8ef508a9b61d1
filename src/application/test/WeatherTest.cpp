/*
 * Checks how raw weather texts on the weather window become a record in the user's units, and when
 * the loader starts a refresh, both without running an add-on. The job tests put properties on a
 * window registered with the window manager, call ReadWindowProperties directly and compare the
 * record and the property written back. The loader test replaces the job with one that ends at
 * once and moves the frame clock by hand, so half an hour passes without waiting. Window manager,
 * units and clock are shared by the whole process, so tests must restore them or allow for their
 * state.
 */
#include "application/Weather.h"
#include "application/LangInfo.h"
#include "core/FrameClock.h"
#include "core/LocalizedStringServices.h"
#include "core/Speed.h"
#include "core/Temperature.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>

using namespace std::chrono_literals;

namespace
{

LocalizedStringServices Strings()
{
  LocalizedStringServices strings;
  strings.getLocalizedString = [](uint32_t id) -> std::string {
    static const std::map<uint32_t, std::string> texts = {
        {434, "From %s at %i %s"}, {1410, "Still"}, {20027, "°F"}, {20029, "°C"},
        {20200, "km/h"},           {20202, "m/s"},  {503, "Busy"}};
    // An id that is not listed gives an empty text, so a test that needs another word has to add
    // it to the table.
    const auto found = texts.find(id);
    return found == texts.end() ? std::string() : found->second;
  };
  return strings;
}

class WeatherJobTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_window = new CGUIWindow(WindowWeather, "");
    CGUIWindowManager::GetInstance().Add(m_window);
  }
  void TearDown() override
  {
    // The window is taken out before it is deleted, or the manager would be left with a pointer to
    // freed memory.
    CGUIWindowManager::GetInstance().Remove(WindowWeather);
    delete m_window;
    // The units live in a singleton and would otherwise carry over from the last case into later
    // tests.
    CLangInfo::GetInstance().SetTemperatureUnit(CTemperature::UnitCelsius);
    CLangInfo::GetInstance().SetSpeedUnit(CSpeed::UnitKilometresPerHour);
  }

  testsupport::CScopedServices<LocalizedStringServices> m_strings{Strings()};
  CGUIWindow* m_window = nullptr;
};

TEST_F(WeatherJobTest, TheAddOnsRawTextsBecomeTheUsersUnitsAndWords)
{
  // 400 nines are beyond even a double, whose largest value has 309 digits. The last case expects
  // fixed upper bounds instead: 1000000000000 for the temperature and 2147483647 for the wind.
  const std::string digits(400, '9');
  // One row holds the units, the raw properties and the texts expected from them. In the first, 20
  // becomes 20 * 9 / 5 + 32 = 68 and 36 km/h become 36 / 3.6 = 10 m/s. A missing icon gives
  // na.png, just as "N/A" does, and an absolute path stays as it is.
  const struct
  {
    int temperatureUnit;
    int speedUnit;
    std::map<std::string, std::string> properties;
    std::string temperature;
    std::string wind;
    std::string windSpeed;
    std::string humidity;
    std::string icon;
  } cases[] = {
      {CTemperature::UnitFahrenheit,
       CSpeed::UnitMetresPerSecond,
       {{"Current.Temperature", "20"},
        {"Current.Wind", "36"},
        {"Current.WindDirection", "NNW"},
        {"Current.Humidity", "80"},
        {"Current.OutlookIcon", "30.png"}},
       "68",
       "From NNW at 10 m/s",
       "10 m/s",
       "80%",
       "resource://resource.images.weathericons.default/30.png"},
      {CTemperature::UnitCelsius,
       CSpeed::UnitKilometresPerHour,
       {{"Current.Temperature", "20 C"},
        {"Current.WindDirection", "CALM"},
        {"Current.OutlookIcon", "N/A"}},
       "20",
       "Still",
       "0 km/h",
       "",
       "resource://resource.images.weathericons.default/na.png"},
      // Only the exact word is the calm; any other case is a direction. No
      // temperature reported: none shown.
      {CTemperature::UnitCelsius,
       CSpeed::UnitKilometresPerHour,
       {{"Current.Wind", "12 km/h"},
        {"Current.WindDirection", "calm"},
        {"Current.OutlookIcon", "/srv/icons/sun.png"}},
       "",
       "From calm at 12 km/h",
       "12 km/h",
       "",
       "/srv/icons/sun.png"},
      // The add-on's words are never read as conversions, and a number of
      // any length stays in range.
      {CTemperature::UnitCelsius,
       CSpeed::UnitKilometresPerHour,
       {{"Current.Temperature", digits},
        {"Current.Wind", digits},
        {"Current.WindDirection", "%s%n"}},
       "1000000000000",
       "From %s%n at 2147483647 km/h",
       "2147483647 km/h",
       "",
       "resource://resource.images.weathericons.default/na.png"},
  };
  for (const auto& each : cases)
  {
    CLangInfo::GetInstance().SetTemperatureUnit(each.temperatureUnit);
    CLangInfo::GetInstance().SetSpeedUnit(each.speedUnit);
    // Drops the last case's properties, including the Current.WindSpeed the job wrote, so that a
    // property left out of a case is really absent.
    m_window->ClearProperties();
    for (const auto& [key, value] : each.properties)
      m_window->SetProperty(key, value);
    CWeatherJob job(1);
    job.ReadWindowProperties();
    const WeatherInfo& info = job.GetInfo();
    // Names the case in a failure by its first property in key order, "80" for the first one, cut
    // to 20 characters because of the 400 digits.
    const std::string where = each.properties.begin()->second.substr(0, 20);
    EXPECT_EQ(each.temperature, info.currentTemperature) << where;
    EXPECT_EQ(each.wind, info.currentWind) << where;
    EXPECT_EQ(each.windSpeed, m_window->GetProperty("Current.WindSpeed").asString()) << where;
    EXPECT_EQ(each.humidity, info.currentHumidity) << where;
    EXPECT_EQ(each.icon, info.currentIcon) << where;
    EXPECT_FALSE(info.lastUpdateTime.empty());
  }
}

TEST_F(WeatherJobTest, WithoutTheWindowTheRecordStaysEmpty)
{
  CGUIWindowManager::GetInstance().Remove(WindowWeather);
  CWeatherJob job(1);
  job.ReadWindowProperties();
  // The update time is set in every case of the test above, so an empty one shows that the record
  // was not filled.
  EXPECT_EQ("", job.GetInfo().lastUpdateTime);
  EXPECT_EQ("", job.GetInfo().currentTemperature);
  // Put back so that TearDown finds the window registered as SetUp left it.
  CGUIWindowManager::GetInstance().Add(m_window);
}

// A loader whose refreshes are counted and end at once.
class CCountedWeather : public CWeather
{
public:
  class CJobFake : public CJob
  {
  public:
    bool DoWork() override { return true; }
  };
  CJob* GetJob() const override
  {
    ++jobs;
    return new CJobFake;
  }
  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override
  {
    // The base class goes first: once the test sees the count rise, the loader has already dealt
    // with the completion.
    CWeather::OnJobComplete(jobID, success, job);
    ++completed;
  }
  mutable std::atomic<int> jobs{0};
  std::atomic<int> completed{0};
};

void ClockAt(unsigned int ms)
{
  CFrameClock::AdvanceFrameClock(false, true, 0.0f, ms);
}

TEST(WeatherTest, RefreshesEveryThirtyMinutesAndWhenAsked)
{
  testsupport::CScopedServices<LocalizedStringServices> strings{Strings()};
  // The frame clock is shared with other tests, so the start is taken from its present time and
  // lies ahead of it.
  const unsigned int start = CFrameClock::GetFrameTime() + 1000;
  ClockAt(start);
  CCountedWeather weather;
  // The first ask starts the first refresh; nothing is fetched before it.
  EXPECT_FALSE(weather.IsFetched());
  EXPECT_EQ("", weather.GetLastUpdateTime());
  // Two questions were asked by now, but the second started no further job.
  EXPECT_EQ(1, weather.jobs);
  ASSERT_TRUE(testsupport::Eventually([&] { return weather.completed == 1; }));

  // The next is due half an hour after the completion, not before.
  ClockAt(start + CWeather::RefreshMs - 60000);
  // 29 minutes after the completion, which happened while the clock stood at start. The step below
  // makes it 31.
  weather.GetInfo(22);
  EXPECT_EQ(1, weather.jobs);
  ClockAt(start + CWeather::RefreshMs + 60000);
  weather.GetInfo(22);
  EXPECT_EQ(2, weather.jobs);
  ASSERT_TRUE(testsupport::Eventually([&] { return weather.completed == 2; }));

  // Asked, the next frame refreshes.
  weather.Refresh();
  // One millisecond is far from the next due time, so only the request can explain the third job.
  ClockAt(CFrameClock::GetFrameTime() + 1);
  weather.GetInfo(22);
  EXPECT_EQ(3, weather.jobs);
  ASSERT_TRUE(testsupport::Eventually([&] { return weather.completed == 3; }));
}

} // namespace
