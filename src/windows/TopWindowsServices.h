#pragma once

#include "core/ServiceStore.h"

#include <memory>
#include <string>

class CJob;

// One day of the weather object's forecast, as the weather window shows it.
struct WeatherForecastDay
{
  std::string icon;
  std::string outlook;
  std::string day;
  std::string high;
  std::string low;
};

// A screensaver add-on as its window drives it: created on opening, started
// and rendered from the render loop, stopped and destroyed on closing. Start
// and Render may throw; the window catches and logs.
class IScreensaverAddon
{
public:
  virtual ~IScreensaverAddon() = default;
  virtual std::string Name() const = 0;
  // False: the add-on's library did not load, so Start is not tried.
  virtual bool Create() = 0;
  virtual bool IsLibraryLoaded() const = 0;
  virtual void Start() = 0;
  virtual void Render() = 0;
  virtual void Stop() = 0;
  virtual void Destroy() = 0;
};

// What home, login, weather, screensaver, pointer and debug windows ask of
// the application and of subsystems not built yet. GUI thread unless a slot
// says otherwise; no lock held.
struct TopWindowsServices
{
  // ---- application ----
  // Filled by: application (WireApplication).
  // Whether the player plays now. Empty: false.
  CServiceSlot<bool()> isPlaying;
  // Filled by: application (WireApplication).
  // Switches to the playing video or visualisation, not forced; false when
  // it did not. Empty: false.
  CServiceSlot<bool()> switchToFullScreen;
  // Filled by: application (WireApplication).
  // The state of a screensaver shown under a locked profile: 1 unlocked,
  // -1 refused. Empty: nothing.
  CServiceSlot<void(int state)> setScreensaverLockState;
  // Filled by: application (WireApplication).
  // Whether the current skin's information asks for debugging mode. Empty:
  // false.
  CServiceSlot<bool()> isSkinDebugging;

  // ---- the recently-added job ----
  // Filled by: windows (WireWindows).
  // A new job that fills the home window's recently-added properties for
  // these update flags (1 music, 2 videos, 4 totals); the caller hands it to
  // the job manager. Any thread. Empty: null, no job starts.
  CServiceSlot<CJob*(int flags)> createRecentlyAddedJob{[](int) -> CJob* { return nullptr; }};

  // ---- the weather object ----
  // Filled by: application (WireWeather).
  // Its information text of that id (21 the condition icon, 22 to 28 the
  // current conditions). Empty: "".
  CServiceSlot<std::string(int info)> getWeatherInfo;
  // Filled by: application (WireWeather).
  // The time of the last update, as text. Empty: "".
  CServiceSlot<std::string()> getWeatherUpdateTime;
  // Filled by: application (WireWeather).
  // The name of location index (1-based). Empty: "".
  CServiceSlot<std::string(int index)> getWeatherLocation;
  // Filled by: application (WireWeather).
  // The current location (1-based). Empty: 1.
  CServiceSlot<int()> getWeatherArea{[] { return 1; }};
  // Filled by: application (WireWeather).
  // Makes index the current location and stores it. Empty: nothing.
  CServiceSlot<void(int index)> setWeatherArea;
  // Filled by: application (WireWeather).
  // Day d (0..6) of the forecast. Empty: all texts "".
  CServiceSlot<WeatherForecastDay(int day)> getWeatherForecast;
  // Filled by: application (WireWeather).
  // The next information request starts a fetch. Empty: nothing.
  CServiceSlot<void()> refreshWeather;
  // Filled by: application (WireWeather).
  // Drops the cached weather texts. Empty: nothing.
  CServiceSlot<void()> resetWeather;
  // Filled by: application (WireWeather).
  // The text that follows a temperature. Empty: "".
  CServiceSlot<std::string()> getTemperatureUnit;

  // ---- profiles ----
  // Filled by: application (WireApplication).
  // Loads the profile at index (settings, sources, services, start window).
  // False when its settings could not be loaded (the master is loaded again
  // and the login screen shows) or its language could not (the window shown
  // stays). Empty: false, no profile loads.
  CServiceSlot<bool(int index)> loadProfile;
  // Filled by: pvr (WirePVR).
  // Whether a power-down may go ahead (it may ask the user). Empty: true.
  CServiceSlot<bool()> allowsPowerDown{[] { return true; }};

  // ---- screensaver add-ons ----
  // Filled by: addons/binary/kinds (WireBinaryAddonKinds).
  // The enabled screensaver add-on of that id. Empty: none.
  CServiceSlot<std::unique_ptr<IScreensaverAddon>(const std::string& id)> getScreensaverAddon;
};
