/*
 * Connects the weather service to the parts of the program that use it. WireWeather fills slots in
 * four service records, and these forward to CWeather or, for the temperature unit, to CLangInfo.
 * The service is looked up when a slot is called and not when it is wired, so the wiring may run
 * before the service exists.
 */
#include "application/ApplicationWiring.h"
#include "application/LangInfo.h"
#include "application/LangInfoServices.h"
#include "application/Weather.h"
#include "core/ServiceStore.h"
#include "gui/info/GUIInfoWeatherServices.h"
#include "platform/win32/PowerManagerServices.h"
#include "windows/TopWindowsServices.h"

namespace
{
// The weather service once the settings made it; the slots never make it.
CWeather* Weather()
{
  return CWeather::Existing();
}

void RefreshWeather()
{
  // Without a service the request is dropped; it is not remembered for later.
  if (CWeather* weather = Weather())
    weather->Refresh();
}
} // namespace

void WireWeather()
{
  // The slots capture nothing, so they hold no pointer that could go stale. Until the service
  // exists the texts are empty.
  CServiceStore<TopWindowsServices>::Update([](TopWindowsServices& windows) {
    windows.getWeatherInfo = [](int info) {
      CWeather* weather = Weather();
      return weather ? weather->GetInfo(info) : std::string();
    };
    windows.getWeatherUpdateTime = [] {
      CWeather* weather = Weather();
      return weather ? weather->GetLastUpdateTime() : std::string();
    };
    windows.getWeatherLocation = [](int index) {
      CWeather* weather = Weather();
      return weather ? weather->GetLocation(index) : std::string();
    };
    windows.getWeatherArea = [] {
      CWeather* weather = Weather();
      // Without the service the area is 1, not 0.
      return weather ? weather->GetArea() : 1;
    };
    windows.setWeatherArea = [](int index) {
      if (CWeather* weather = Weather())
        weather->SetArea(index);
    };
    windows.getWeatherForecast = [](int day) {
      CWeather* weather = Weather();
      // An empty day, the same answer GetForecast gives for a day out of range.
      return weather ? weather->GetForecast(day) : WeatherForecastDay();
    };
    windows.refreshWeather = &RefreshWeather;
    windows.resetWeather = [] {
      if (CWeather* weather = Weather())
        weather->Reset();
    };
    windows.getTemperatureUnit = [] { return CLangInfo::GetInstance().GetTemperatureUnitString(); };
  });
  CServiceStore<LangInfoServices>::Update(
      [](LangInfoServices& region) { region.refreshWeather = &RefreshWeather; });
  // The window, language and power slots share one function, so they behave alike when there is no
  // service.
  CServiceStore<PowerManagerServices>::Update(
      [](PowerManagerServices& power) { power.refreshWeather = &RefreshWeather; });
  CServiceStore<GUIInfoWeatherServices>::Update([](GUIInfoWeatherServices& labels) {
    labels.weatherInfo = [](int info) {
      CWeather* weather = Weather();
      return weather ? weather->GetInfo(info) : std::string();
    };
    labels.isFetched = [] {
      CWeather* weather = Weather();
      // More than a query: IsFetched may also start a refresh that is due.
      return weather != nullptr && weather->IsFetched();
    };
    labels.temperatureUnit = [] { return CLangInfo::GetInstance().GetTemperatureUnitString(); };
  });
}
