/*
 * Shows the weather object's data in two forms: labels and images written to numbered controls
 * every frame, and window properties written when a fetch is reported. Choosing a location, by the
 * spin control, by message or by an offset, ends in SetLocation, which for a new location clears
 * the properties and moves the object to that area, and then asks for a refresh. The properties
 * fill again when GuiMsgWeatherFetched arrives. The location count, m_maxLocation, bounds what can
 * be chosen; while it is 0, nothing can.
 */
#include "windows/GUIWindowWeather.h"

#include "addons/AddonMgr.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "paths/PathUtils.h"
#include "settings/Settings.h"
#include "windows/TopWindowsServices.h"

#include <cstdlib>

namespace
{

constexpr int ControlButtonRefresh = 2;
constexpr int ControlSelectLocation = 3;
constexpr int ControlLabelLocation = 10;
constexpr int ControlLabelUpdated = 11;
constexpr int ControlImageCurrentIcon = 21;
// Each day takes five controls from 31 + 10 * day: 31 to 35 for the first day, 91 to 95 for the
// seventh.
constexpr int ControlDayBase = 31;
// Six captions, controls 223 to 228, take the strings 401 to 406.
constexpr int CaptionBase = 223;
constexpr int Days = 7;

// Information ids of the current conditions; the controls that show them
// carry the same numbers.
constexpr int InfoConditionIcon = 21;
constexpr int InfoCondition = 22;
constexpr int InfoTemperature = 23;
constexpr int InfoFeelsLike = 24;
constexpr int InfoUVIndex = 25;
constexpr int InfoWind = 26;
constexpr int InfoDewPoint = 27;
constexpr int InfoHumidity = 28;

// The weather add-on of the settings is installed: without one a refresh
// has nothing to run.
bool HasWeatherService()
{
  // An empty setting ends the test before the add-on manager is asked.
  const std::string id = CSettings::Get().GetString(CSettings::SETTING_WEATHER_ADDON);
  ADDON::AddonPtr addon;
  return !id.empty() &&
         ADDON::CAddonMgr::GetInstance().GetAddon(id, addon, ADDON::ADDON_SCRIPT_WEATHER, true);
}

void SayNoWeatherService()
{
  const auto strings = GetServices<LocalizedStringServices>();
  CLog::Log(LOGINFO, "CGUIWindowWeather: no weather service is set, nothing to refresh");
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Warning, strings->getLocalizedString(8),
                                        strings->getLocalizedString(39882));
}

// Must name the same fields that SetWeatherProperties writes for a day, or one would keep the old
// location's value after a change.
const char* const DayFields[] = {"Title",   "HighTemp",    "LowTemp",
                                 "Outlook", "OutlookIcon", "FanartCode"};

auto Weather()
{
  return GetServices<TopWindowsServices>();
}

// Gives the icon's file name without folder and extension: "icons/28.png" becomes "28".
std::string FanartCode(const std::string& icon)
{
  std::string name = PathUtils::GetFileName(icon);
  PathUtils::RemoveExtension(name);
  return name;
}

// "Paris, Texas, USA" becomes "Paris, Texas"; a name without ", " comes back whole.
std::string CutAtLastComma(const std::string& name)
{
  const size_t pos = name.rfind(", ");
  return pos == std::string::npos ? name : name.substr(0, pos);
}

} // namespace

CGUIWindowWeather::CGUIWindowWeather() : CGUIWindow(WindowWeather, "MyWeather.xml")
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIWindowWeather::~CGUIWindowWeather() = default;

std::string CGUIWindowWeather::LocationLabel(const std::string& name, int index)
{
  if (name.size() < 2)
    return TextUtils::Format("AreaCode %i", index);
  return CutAtLastComma(name);
}

bool CGUIWindowWeather::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgClicked:
      if (message.GetSenderId() == ControlButtonRefresh)
      {
        if (HasWeatherService())
          Weather()->refreshWeather();
        else
          SayNoWeatherService();
      }
      else if (message.GetSenderId() == ControlSelectLocation)
      {
        // The click is not used to tell which entry is chosen: the control is asked, and its
        // answer comes back in the first parameter of the same message.
        CGUIMessage selected(GuiMsgItemSelected, GetID(), ControlSelectLocation);
        CGUIWindow::OnMessage(selected);
        SetLocation(selected.GetParam1());
      }
      break;
    case GuiMsgItemSelect:
      if (message.GetSenderId() == 0)
      {
        SetLocation(message.GetParam1());
        return true;
      }
      break;
    case GuiMsgNotifyAll:
      if (message.GetParam1() == GuiMsgResetFolders)
      {
        Weather()->resetWeather();
        return true;
      }
      if (message.GetParam1() == GuiMsgWeatherFetched)
      {
        // The list is rebuilt only while the window is active; the properties are set either way.
        UpdateLocations();
        SetWeatherProperties();
      }
      break;
    case GuiMsgMoveOffset:
      if (message.GetSenderId() == 0 && m_maxLocation > 0)
      {
        const int count = static_cast<int>(m_maxLocation);
        // Locations count from 1 but remainders from 0, hence the shift. With 3 locations, area 3
        // and offset 1 give 3 % 3 = 0, so location 1. Area 1 and offset -1 give -1, since % keeps
        // the sign, and adding 3 leads to location 3. The test above keeps the divisor from being
        // 0.
        int next = (Weather()->getWeatherArea() - 1 + message.GetParam1()) % count;
        if (next < 0)
          next += count;
        SetLocation(next + 1);
        return true;
      }
      break;
    default:
      break;
  }
  return CGUIWindow::OnMessage(message);
}

void CGUIWindowWeather::OnInitWindow()
{
  UpdateButtons();
  UpdateLocations();
  CGUIWindow::OnInitWindow();
}

void CGUIWindowWeather::FrameMove()
{
  UpdateButtons();
  CGUIWindow::FrameMove();
}

void CGUIWindowWeather::UpdateLocations()
{
  if (!IsActive())
    return;

  const std::string text = GetProperty("Locations").asString();
  unsigned long count = std::strtoul(text.c_str(), nullptr, 10);
  // strtoul accepts a minus sign and wraps: "-1" would come out as a huge number and be cut to 100
  // instead of giving 0. Text that is no number gives 0 by itself.
  if (!text.empty() && text[0] == '-')
    count = 0;
  if (count > MaxLocations)
  {
    CLog::Log(LOGWARNING, "CGUIWindowWeather::UpdateLocations: %lu locations, only %u listed",
              count, MaxLocations);
    count = MaxLocations;
  }
  // The cast loses nothing, as count is at most 100 here. A count of 0 is stored too, which makes
  // SetLocation refuse every location.
  m_maxLocation = static_cast<unsigned int>(count);
  if (m_maxLocation < 1)
    return;

  const auto weather = Weather();
  int current = weather->getWeatherArea();
  // The list can have become shorter than the area in use: area 5 with 3 locations becomes 3. The
  // area is set before the refresh, so that the refresh finds the new one in place.
  if (current > static_cast<int>(m_maxLocation))
  {
    current = static_cast<int>(m_maxLocation);
    weather->setWeatherArea(current);
    ClearWeatherProperties();
    weather->refreshWeather();
  }

  SpinLabels labels;
  for (int i = 1; i <= static_cast<int>(m_maxLocation); ++i)
  {
    const std::string label = LocationLabel(weather->getWeatherLocation(i), i);
    labels.emplace_back(label, i);
    if (i == current)
    {
      CGUIMessage plain(GuiMsgLabelSet, GetID(), ControlSelectLocation);
      plain.SetLabel(label);
      CGUIWindow::OnMessage(plain);
    }
  }
  // The message points to the local list, which lives only until this method returns, so it is
  // handled by a direct call and not posted for later.
  CGUIMessage list(GuiMsgSetLabels, GetID(), ControlSelectLocation, current, 0, &labels);
  CGUIWindow::OnMessage(list);
}

void CGUIWindowWeather::SetLocation(int location)
{
  if (location < 1 || location > static_cast<int>(m_maxLocation))
    return;
  const auto weather = Weather();
  if (location != weather->getWeatherArea())
  {
    // Emptied first, so that skins do not show the old location's weather under the new one until
    // the fetch is done.
    ClearWeatherProperties();
    weather->setWeatherArea(location);
    CGUIMessage label(GuiMsgLabelSet, GetID(), ControlSelectLocation);
    label.SetLabel(CutAtLastComma(weather->getWeatherLocation(location)));
    CGUIWindow::OnMessage(label);
  }
  // Runs for the current location as well: choosing it again works as a refresh.
  weather->refreshWeather();
}

// Runs on every frame, so the controls follow the weather object without waiting for a message.
void CGUIWindowWeather::UpdateButtons()
{
  const auto weather = Weather();
  auto setLabel = [this](int control, const std::string& text) {
    CGUIMessage message(GuiMsgLabelSet, GetID(), control);
    message.SetLabel(text);
    CGUIWindow::OnMessage(message);
  };
  auto setImage = [this](int control, const std::string& file) {
    CGUIMessage message(GuiMsgSetFilename, GetID(), control);
    message.SetLabel(file);
    CGUIWindow::OnMessage(message);
  };

  CGUIMessage enable(GuiMsgEnabled, GetID(), ControlButtonRefresh);
  CGUIWindow::OnMessage(enable);
  CGUIMessage refresh(GuiMsgLabelSet, GetID(), ControlButtonRefresh);
  refresh.SetLabel(184);
  CGUIWindow::OnMessage(refresh);

  // A value the add-on did not report shows empty, without its unit.
  const std::string unitText = weather->getTemperatureUnit();
  const auto unit = [&unitText](const std::string& value) {
    return value.empty() ? value : value + unitText;
  };
  setLabel(ControlLabelLocation, weather->getWeatherLocation(weather->getWeatherArea()));
  setLabel(ControlLabelUpdated, weather->getWeatherUpdateTime());
  setImage(ControlImageCurrentIcon, weather->getWeatherInfo(InfoConditionIcon));
  setLabel(InfoCondition, weather->getWeatherInfo(InfoCondition));
  setLabel(InfoTemperature, unit(weather->getWeatherInfo(InfoTemperature)));
  setLabel(InfoFeelsLike, unit(weather->getWeatherInfo(InfoFeelsLike)));
  setLabel(InfoUVIndex, weather->getWeatherInfo(InfoUVIndex));
  setLabel(InfoWind, weather->getWeatherInfo(InfoWind));
  setLabel(InfoDewPoint, unit(weather->getWeatherInfo(InfoDewPoint)));
  setLabel(InfoHumidity, weather->getWeatherInfo(InfoHumidity));
  for (int i = 0; i < 6; ++i)
  {
    CGUIMessage caption(GuiMsgLabelSet, GetID(), CaptionBase + i);
    caption.SetLabel(401 + i);
    CGUIWindow::OnMessage(caption);
  }

  for (int day = 0; day < Days; ++day)
  {
    const WeatherForecastDay forecast = weather->getWeatherForecast(day);
    const int base = ControlDayBase + 10 * day;
    setLabel(base, forecast.day);
    setLabel(base + 1, unit(forecast.high));
    setLabel(base + 2, unit(forecast.low));
    setLabel(base + 3, forecast.outlook);
    setImage(base + 4, forecast.icon);
  }
}

// The properties take the temperatures without the unit that UpdateButtons adds to its labels. A
// name added here must also go into ClearWeatherProperties, or into DayFields when it belongs to a
// day.
void CGUIWindowWeather::SetWeatherProperties()
{
  const auto weather = Weather();
  const int area = weather->getWeatherArea();
  SetProperty("Location", weather->getWeatherLocation(area));
  SetProperty("LocationIndex", area);
  SetProperty("Updated", weather->getWeatherUpdateTime());
  const std::string icon = weather->getWeatherInfo(InfoConditionIcon);
  SetProperty("Current.ConditionIcon", icon);
  SetProperty("Current.Condition", weather->getWeatherInfo(InfoCondition));
  SetProperty("Current.Temperature", weather->getWeatherInfo(InfoTemperature));
  SetProperty("Current.FeelsLike", weather->getWeatherInfo(InfoFeelsLike));
  SetProperty("Current.UVIndex", weather->getWeatherInfo(InfoUVIndex));
  SetProperty("Current.Wind", weather->getWeatherInfo(InfoWind));
  SetProperty("Current.DewPoint", weather->getWeatherInfo(InfoDewPoint));
  SetProperty("Current.Humidity", weather->getWeatherInfo(InfoHumidity));
  SetProperty("Current.FanartCode", FanartCode(icon));
  // Days count from 0 in the names: Day0.Title to Day6.FanartCode.
  for (int day = 0; day < Days; ++day)
  {
    const WeatherForecastDay forecast = weather->getWeatherForecast(day);
    const std::string prefix = TextUtils::Format("Day%i.", day);
    SetProperty(prefix + "Title", forecast.day);
    SetProperty(prefix + "HighTemp", forecast.high);
    SetProperty(prefix + "LowTemp", forecast.low);
    SetProperty(prefix + "Outlook", forecast.outlook);
    SetProperty(prefix + "OutlookIcon", forecast.icon);
    SetProperty(prefix + "FanartCode", FanartCode(forecast.icon));
  }
}

void CGUIWindowWeather::ClearWeatherProperties()
{
  for (const char* name :
       {"Location", "LocationIndex", "Updated", "Current.ConditionIcon", "Current.Condition",
        "Current.Temperature", "Current.FeelsLike", "Current.UVIndex", "Current.Wind",
        "Current.DewPoint", "Current.Humidity", "Current.FanartCode"})
    SetProperty(name, "");
  for (int day = 0; day < Days; ++day)
    for (const char* field : DayFields)
      SetProperty(TextUtils::Format("Day%i.%s", day, field), "");
}
