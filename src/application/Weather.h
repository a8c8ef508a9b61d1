#pragma once

#include "core/CriticalSection.h"
#include "jobs/InfoLoader.h"
#include "jobs/Job.h"
#include "settings/lib/ISettingCallback.h"
#include "windows/TopWindowsServices.h"

#include <array>
#include <map>
#include <string>

struct SettingsComponents;

// What the weather add-on last told, in the user's language and units.
struct WeatherInfo
{
  std::array<WeatherForecastDay, 7> forecast;
  // Local date and time of the last read; empty until one completed.
  std::string lastUpdateTime;
  std::string location;
  std::string currentIcon;
  std::string currentConditions;
  std::string currentTemperature;
  std::string currentFeelsLike;
  std::string currentUVIndex;
  std::string currentWind;
  std::string currentDewPoint;
  std::string currentHumidity;

  // Every text but the location.
  void Reset();
};

// Runs the weather add-on for one location, waits for it to end and reads
// back what it left on the weather window (12600). A job worker; the
// add-on's script runs on its own thread meanwhile.
class CWeatherJob : public CJob
{
public:
  // An add-on running longer is stopped: a hung one would hold a worker for
  // ever.
  static constexpr unsigned int ScriptLimitMs = 60000;

  explicit CWeatherJob(int location, unsigned int scriptLimitMs = ScriptLimitMs);

  bool DoWork() override;
  const char* GetType() const override { return "weather"; }
  const WeatherInfo& GetInfo() const { return m_info; }

  // The weather window's raw texts into the record; nothing without the window.
  void ReadWindowProperties();

  // "na.png" in the default icon folder for "" and "N/A"; a bare name in
  // that folder; a path unchanged.
  static std::string IconPath(const std::string& icon);

private:
  void LoadTokens();
  std::string LocalizeWord(const std::string& word) const;
  std::string LocalizeText(const std::string& text) const;
  std::string Temperature(const std::string& text) const;

  struct NoCase
  {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  std::map<std::string, int, NoCase> m_tokens;
  WeatherInfo m_info;
  int m_location;
  unsigned int m_scriptLimitMs;
};

// The weather service: answers the weather labels from its last record and
// refreshes it through a CWeatherJob every 30 minutes, or sooner when asked.
class CWeather : public CInfoLoader, public ISettingCallback
{
public:
  static constexpr unsigned int RefreshMs = 30 * 60 * 1000;

  static CWeather& GetInstance();
  // Null until something made it; never makes it.
  static CWeather* Existing();
  static void AddToComponents(SettingsComponents& components);

  CWeather();
  ~CWeather() override;

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;
  void OnSettingChanged(const CSetting* setting) override;
  void OnSettingAction(const CSetting* setting) override;

  // The weather window's "Location<index>"; empty without the window.
  std::string GetLocation(int index) const;
  // The setting "weather.currentlocation".
  int GetArea() const;
  // Stores it; the caller asks for the refresh.
  void SetArea(int index);
  WeatherForecastDay GetForecast(int day) const;
  std::string GetLastUpdateTime() const;
  bool IsFetched();
  void Reset();

protected:
  CJob* GetJob() const override;
  std::string TranslateInfo(int info) const override;
  std::string BusyInfo(int info) const override;

private:
  mutable CCriticalSection m_lock;
  WeatherInfo m_info;
};
