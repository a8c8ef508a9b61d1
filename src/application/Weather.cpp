/*
 * Fetches the weather by running an add-on's script and answers weather labels from the last
 * result. CWeather::GetJob makes a CWeatherJob, whose DoWork runs the script, waits for it and
 * reads the texts the script left as properties on the weather window. The job translates and
 * converts them into a record of its own, which OnJobComplete copies into the service. Two locks
 * are in play: the graphics context's lock for the window and its properties, m_lock for the
 * service's record.
 */
#include "application/Weather.h"

#include "addons/AddonMgr.h"
#include "addons/AddonRecords.h"
#include "addons/windows/GUIDialogAddonSettings.h"
#include "application/LangInfo.h"
#include "core/DateTime.h"
#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/POUtils.h"
#include "core/Speed.h"
#include "core/Temperature.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "network/Network.h"
#include "network/NetworkInstance.h"
#include "paths/PathUtils.h"
#include "scripting/ScriptInvocationManager.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>
#include <strings.h>
#include <thread>

namespace
{

constexpr const char* IconFolder = "resource://resource.images.weathericons.default";
constexpr int StringCalm = 1410;
// This text is filled with three values in this order: direction, speed, speed unit.
constexpr int StringWindFormat = 434;

// Guards the making and reading of g_instance.
std::mutex g_instanceLock;
std::unique_ptr<CWeather> g_instance;

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// The text's leading decimal integer, 0 without one; saturated rather than
// overflowing, however many digits the add-on writes.
long long LeadingInteger(const std::string& text)
{
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    negative = text[i++] == '-';
  // The cap keeps value * 10 + 9 near ten times Limit, far inside a long long. "-12 km/h" gives
  // -12 and "1.9" gives 1, as reading stops at the first character that is no digit.
  constexpr long long Limit = 1000000000000LL;
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    value = std::min(Limit, value * 10 + (text[i] - '0'));
  return negative ? -value : value;
}

// The string ids whose texts may serve as weather words; both ends of each range count. LoadTokens
// stops reading at the highest id, 1449, so a range added above it needs that limit raised too.
bool IsTokenId(int id)
{
  return (id >= 11 && id <= 17) || (id >= 71 && id <= 97) || (id >= 370 && id <= 395) ||
         (id >= 1350 && id <= 1449);
}

// Null when no add-on is set or the manager does not deliver one. The setting is read on each
// call, so a changed choice holds from the next job on.
ADDON::AddonPtr WeatherAddon()
{
  ADDON::AddonPtr addon;
  const std::string id = CSettings::Get().GetString(CSettings::SETTING_WEATHER_ADDON);
  if (id.empty() ||
      !ADDON::CAddonMgr::GetInstance().GetAddon(id, addon, ADDON::ADDON_SCRIPT_WEATHER, true))
    return nullptr;
  return addon;
}

std::string WindowProperty(CGUIWindow& window, const std::string& key)
{
  return window.GetProperty(key).asString();
}

} // namespace

void WeatherInfo::Reset()
{
  // Assigning a fresh record clears fields added later as well, so the location has to be saved
  // across it. lastUpdateTime is cleared too, which makes IsFetched answer false.
  const std::string keep = location;
  *this = WeatherInfo();
  location = keep;
}

// ------------------------------------------------------------------ job --

bool CWeatherJob::NoCase::operator()(const std::string& a, const std::string& b) const
{
  // The order of the token map: words that differ only in case are one key, so "RAIN" finds the
  // entry of "Rain".
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

CWeatherJob::CWeatherJob(int location, unsigned int scriptLimitMs)
    : m_location(location), m_scriptLimitMs(scriptLimitMs)
{}

// False means the add-on was not tried, for want of a network interface or of an add-on. A script
// that fails to start or runs out of time is logged and still returns true.
bool CWeatherJob::DoWork()
{
  const auto network = NETWORK::GetNetwork();
  if (!network || network->GetInterfaceList().empty())
    return false;
  const ADDON::AddonPtr addon = WeatherAddon();
  if (!addon)
    return false;

  // The script's path comes first, as a program's own name does, then the location number as text.
  const std::vector<std::string> arguments = {addon->LibPath(),
                                              TextUtils::Format("%i", m_location)};
  CLog::Log(LOGINFO, "WEATHER: Downloading weather");
  CScriptInvocationManager& scripts = CScriptInvocationManager::GetInstance();
  const int id = scripts.ExecuteAsync(arguments[0], AddonRecordOf(addon), arguments);
  if (id < 0)
  {
    CLog::Log(LOGERROR, "WEATHER: Weather download failed!");
    return true;
  }
  // The steady clock does not jump when the system time is set, so the limit holds. The script is
  // polled every 100 ms and can overrun the limit by about that much.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(m_scriptLimitMs);
  while (scripts.IsRunning(id))
  {
    if (std::chrono::steady_clock::now() >= deadline)
    {
      CLog::Log(LOGERROR, "WEATHER: %s did not end within %u s, stopped", addon->ID().c_str(),
                m_scriptLimitMs / 1000);
      scripts.Stop(id, true);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  // Read once the script has ended, when it can no longer change the properties. The early returns
  // above leave m_info as it was constructed.
  ReadWindowProperties();
  CGUIMessage fetched(GuiMsgNotifyAll, 0, 0, GuiMsgWeatherFetched);
  CGUIWindowManager::GetInstance().SendThreadMessage(fetched);
  return true;
}

std::string CWeatherJob::IconPath(const std::string& icon)
{
  if (icon.empty() || icon == "N/A")
    return PathUtils::AddFileToFolder(IconFolder, "na.png");
  // Either kind of slash marks a path: "30.png" is put into the default folder, while
  // "icons/30.png" is returned as it is.
  if (icon.find('/') == std::string::npos && icon.find('\\') == std::string::npos)
    return PathUtils::AddFileToFolder(IconFolder, icon);
  return icon;
}

// Fills m_tokens, which leads from a word the add-on may use to the id of its localized string.
// strings.xml is tried only when strings.po does not load; a strings.po without usable entries
// does not lead to it.
void CWeatherJob::LoadTokens()
{
  std::string language = "resource.language.en_gb";
  if (CSettings::Get().GetSetting(CSettings::SETTING_LOCALE_LANGUAGE))
    language = CSettings::Get().GetString(CSettings::SETTING_LOCALE_LANGUAGE);
  const std::string folder = CLangInfo::GetLanguagePath(language);

  CPODocument po;
  if (po.LoadFile(PathUtils::AddFileToFolder(folder, "strings.po")))
  {
    int taken = 0;
    while (po.GetNextEntry())
    {
      if (po.GetEntryType() != POEntryType::NumericId)
        continue;
      const int id = po.GetEntryID();
      // Relies on the entries standing in rising order of id: whatever follows the first larger id
      // is not read.
      if (id > 1449)
        break;
      if (!IsTokenId(id))
        continue;
      // The texts are parsed only for an id that passed the checks. In a PO file the msgid is the
      // source text, so it can be the key whichever language's file was loaded. emplace keeps the
      // first id of a repeated word, and the repeat is not counted.
      po.ParseEntry(true);
      if (!po.GetMsgid().empty() && m_tokens.emplace(po.GetMsgid(), id).second)
        ++taken;
    }
    CLog::Log(LOGDEBUG, "POParser: loaded %i weather tokens", taken);
    return;
  }

  CLog::Log(LOGDEBUG, "Weather: no PO string file available, to load English tokens, fallback "
                      "to strings.xml file");
  const std::string path = PathUtils::AddFileToFolder(folder, "strings.xml");
  CVRINTinyXML document;
  if (!document.LoadFile(path))
  {
    CLog::Log(LOGERROR, "Weather: unable to load %s: %s at line %d", path.c_str(),
              document.ErrorDesc(), document.ErrorRow());
    return;
  }
  const TiXmlElement* root = document.RootElement();
  if (!root || root->ValueStr() != "strings")
    return;
  for (const TiXmlElement* entry = root->FirstChildElement("string"); entry;
       entry = entry->NextSiblingElement("string"))
  {
    const char* idText = entry->Attribute("id");
    // A missing id, or one that does not begin with a number, becomes 0, which lies outside the
    // token ranges.
    const int id = idText ? static_cast<int>(LeadingInteger(idText)) : 0;
    if (idText && IsTokenId(id) && entry->FirstChild() && entry->FirstChild()->Value() &&
        *entry->FirstChild()->Value())
      m_tokens.emplace(entry->FirstChild()->Value(), id);
  }
}

// Looks the text up as a whole. An unknown word, or one whose string is empty, is returned
// unchanged, so the user sees the add-on's own word rather than nothing.
std::string CWeatherJob::LocalizeWord(const std::string& word) const
{
  if (word.empty())
    return word;
  const auto found = m_tokens.find(word);
  if (found == m_tokens.end())
    return word;
  const std::string localized = Localized(found->second);
  return localized.empty() ? word : localized;
}

// Translates word by word and puts each blank back, so double blanks survive as an empty word
// between them. A token that itself contains a blank cannot match here, only in a direct call of
// LocalizeWord.
std::string CWeatherJob::LocalizeText(const std::string& text) const
{
  std::string result;
  size_t from = 0;
  while (true)
  {
    const size_t blank = text.find(' ', from);
    result += LocalizeWord(text.substr(from, blank == std::string::npos ? blank : blank - from));
    if (blank == std::string::npos)
      break;
    result += ' ';
    from = blank + 1;
  }
  return result;
}

std::string CWeatherJob::Temperature(const std::string& text) const
{
  // A value the add-on did not report stays empty rather than becoming 0.
  if (text.find_first_of("0123456789") == std::string::npos)
    return "";
  // The fraction is cut before the conversion and the result is rounded: "21.6" is taken as 21,
  // which in Fahrenheit is 69.8 and gives "70".
  const CTemperature celsius = CTemperature::CreateFromCelsius(
      static_cast<double>(LeadingInteger(text)));
  return TextUtils::Format("%.0f", celsius.To(CLangInfo::GetInstance().GetTemperatureUnit()));
}

void CWeatherJob::ReadWindowProperties()
{
  // Done before the graphics lock is taken, so the GUI is not held up while the file is read. The
  // words belong to the job, and a second call on the same job reuses them.
  if (m_tokens.empty())
    LoadTokens();
  // Held to the end of the method, because the window pointer is used until the last property is
  // read.
  CScopedLock lock(CGraphicContext::GetInstance());
  CGUIWindow* window = CGUIWindowManager::GetInstance().GetWindow(WindowWeather);
  if (!window)
    return;

  m_info.lastUpdateTime = CDateTime::GetCurrentDateTime().GetAsLocalizedDateTime(false, false);
  m_info.currentConditions = LocalizeText(WindowProperty(*window, "Current.Condition"));
  m_info.currentIcon = IconPath(WindowProperty(*window, "Current.OutlookIcon"));
  m_info.currentTemperature = Temperature(WindowProperty(*window, "Current.Temperature"));
  m_info.currentFeelsLike = Temperature(WindowProperty(*window, "Current.FeelsLike"));
  m_info.currentUVIndex = LocalizeText(WindowProperty(*window, "Current.UVIndex"));

  const CLangInfo& region = CLangInfo::GetInstance();
  const std::string windText = WindowProperty(*window, "Current.Wind");
  const CSpeed wind = CSpeed::CreateFromKilometresPerHour(LeadingInteger(windText));
  const double converted = wind.To(region.GetSpeedUnit());
  // Limited before the cast, since casting a double outside int's range is undefined and
  // LeadingInteger lets values up to 1000000000000 through. The cast drops the fraction: 10 km/h
  // is 6.21 mph and shows as 6.
  const int speed = converted >= 2147483647.0    ? 2147483647
                    : converted <= -2147483647.0 ? -2147483647
                                                 : static_cast<int>(converted);
  const std::string speedUnit = region.GetSpeedUnitString();
  const std::string direction = WindowProperty(*window, "Current.WindDirection");
  // Neither speed nor direction reported: no wind to tell of.
  if (direction.empty() && windText.find_first_of("0123456789") == std::string::npos)
  {
    // With just one of the two reported, a text is still built: a missing speed counts as 0 and a
    // missing direction stays blank. "CALM" is matched in capitals and wins over whatever speed
    // came with it.
    m_info.currentWind.clear();
    window->SetProperty("Current.WindSpeed", "");
  }
  else if (direction == "CALM")
    m_info.currentWind = Localized(StringCalm);
  else
    // The add-on's words fill the language file's format: only as texts.
    m_info.currentWind = CLocalizedFormat::Format(
        StringWindFormat, {LocalizeWord(direction), static_cast<int64_t>(speed), speedUnit});
  // The converted speed goes to a property of its own. "Current.Wind" keeps the add-on's value, so
  // reading the window again does not convert it twice.
  if (!m_info.currentWind.empty())
    window->SetProperty("Current.WindSpeed", TextUtils::Format("%i %s", speed, speedUnit.c_str()));

  m_info.currentDewPoint = Temperature(WindowProperty(*window, "Current.DewPoint"));
  const std::string humidity = WindowProperty(*window, "Current.Humidity");
  // "65" becomes "65%", while an unreported humidity stays empty instead of showing a lone percent
  // sign.
  m_info.currentHumidity = humidity.empty() ? "" : humidity + "%";
  m_info.location = WindowProperty(*window, "Current.Location");

  // The seven days are read from the prefixes "Day0." to "Day6.". A day with empty properties gets
  // empty texts and the "na.png" icon, which also wipes what an earlier read left.
  for (int day = 0; day < static_cast<int>(m_info.forecast.size()); ++day)
  {
    WeatherForecastDay& forecast = m_info.forecast[day];
    const std::string prefix = TextUtils::Format("Day%i.", day);
    // The title is looked up as a whole, the outlook below word by word.
    forecast.day = LocalizeWord(WindowProperty(*window, prefix + "Title"));
    forecast.high = Temperature(WindowProperty(*window, prefix + "HighTemp"));
    forecast.low = Temperature(WindowProperty(*window, prefix + "LowTemp"));
    forecast.icon = IconPath(WindowProperty(*window, prefix + "OutlookIcon"));
    forecast.outlook = LocalizeText(WindowProperty(*window, prefix + "Outlook"));
  }
}

// -------------------------------------------------------------- service --

CWeather& CWeather::GetInstance()
{
  // The lock lets one caller make the object even when several ask at once. Nothing here replaces
  // it afterwards, so the returned reference stays good until the program's statics are destroyed.
  std::lock_guard<std::mutex> lock(g_instanceLock);
  if (!g_instance)
    g_instance = std::make_unique<CWeather>();
  return *g_instance;
}

CWeather* CWeather::Existing()
{
  std::lock_guard<std::mutex> lock(g_instanceLock);
  return g_instance.get();
}

void CWeather::AddToComponents(SettingsComponents& components)
{
  // This call may be what makes the service; from then on Existing returns it.
  components.weather = &GetInstance();
}

CWeather::CWeather() : CInfoLoader(RefreshMs) {}

CWeather::~CWeather()
{
  // Stopped here and not left to the base: when the base's destructor runs, m_lock and m_info are
  // gone and virtual calls no longer reach this class.
  StopRefresh();
}

void CWeather::OnJobComplete(unsigned int jobID, bool success, CJob* job)
{
  if (auto* weather = dynamic_cast<CWeatherJob*>(job))
  {
    // The record is replaced whole under the lock the getters take, so no reader sees a mixture of
    // old and new values. The lock ends before the base is told, and by then the new record is in
    // place.
    CScopedLock lock(m_lock);
    m_info = weather->GetInfo();
  }
  CInfoLoader::OnJobComplete(jobID, success, job);
}

CJob* CWeather::GetJob() const
{
  // The area is fixed when the job is made; a later SetArea shows from the next job on.
  return new CWeatherJob(GetArea());
}

// Maps a label number to a field of the last record. The copy is made under the lock, and a number
// not listed gives an empty text.
std::string CWeather::TranslateInfo(int info) const
{
  CScopedLock lock(m_lock);
  switch (info)
  {
    case 10:
      return m_info.location;
    case 21:
      return m_info.currentIcon;
    case 22:
      return m_info.currentConditions;
    case 23:
      return m_info.currentTemperature;
    case 24:
      return m_info.currentFeelsLike;
    case 25:
      return m_info.currentUVIndex;
    case 26:
      return m_info.currentWind;
    case 27:
      return m_info.currentDewPoint;
    case 28:
      return m_info.currentHumidity;
    default:
      return "";
  }
}

std::string CWeather::BusyInfo(int info) const
{
  // Label 21 is an icon, so it needs the path of a picture where the other labels can take the
  // base's text.
  if (info == 21)
    return CWeatherJob::IconPath("na.png");
  return CInfoLoader::BusyInfo(info);
}

std::string CWeather::GetLocation(int index) const
{
  // The names are read from the window itself and not from m_info, hence the graphics lock instead
  // of m_lock.
  CScopedLock lock(CGraphicContext::GetInstance());
  CGUIWindow* window = CGUIWindowManager::GetInstance().GetWindow(WindowWeather);
  return window ? WindowProperty(*window, TextUtils::Format("Location%i", index)) : "";
}

int CWeather::GetArea() const
{
  return CSettings::Get().GetInt(CSettings::SETTING_WEATHER_CURRENTLOCATION);
}

void CWeather::SetArea(int index)
{
  CSettings::Get().SetInt(CSettings::SETTING_WEATHER_CURRENTLOCATION, index);
  CSettings::Get().Save();
}

WeatherForecastDay CWeather::GetForecast(int day) const
{
  CScopedLock lock(m_lock);
  // Valid days are 0 to 6; any other number gives an empty day instead of reading past the array.
  if (day < 0 || day >= static_cast<int>(m_info.forecast.size()))
    return {};
  return m_info.forecast[day];
}

std::string CWeather::GetLastUpdateTime() const
{
  CScopedLock lock(m_lock);
  return m_info.lastUpdateTime;
}

bool CWeather::IsFetched()
{
  // A due refresh starts here.
  GetInfo(0);
  // The result of GetInfo is of no interest, and 0 is not a number TranslateInfo lists. The update
  // time serves as the mark: ReadWindowProperties sets it and Reset clears it.
  CScopedLock lock(m_lock);
  return !m_info.lastUpdateTime.empty();
}

void CWeather::Reset()
{
  CScopedLock lock(m_lock);
  // Empties the labels but starts no new fetch; callers use Refresh for that.
  m_info.Reset();
}

void CWeather::OnSettingChanged(const CSetting* setting)
{
  if (!setting || setting->GetId() != CSettings::SETTING_WEATHER_ADDON)
    return;
  {
    // The old provider's logo must not stand beside the new one's data. The block gives the
    // graphics lock back before Refresh is called.
    CScopedLock lock(CGraphicContext::GetInstance());
    if (CGUIWindow* window = CGUIWindowManager::GetInstance().GetWindow(WindowWeather))
      window->SetProperty("WeatherProviderLogo", "");
  }
  Refresh();
}

void CWeather::OnSettingAction(const CSetting* setting)
{
  if (!setting || setting->GetId() != CSettings::SETTING_WEATHER_ADDONSETTINGS)
    return;
  if (const ADDON::AddonPtr addon = WeatherAddon())
  {
    // The dialog's answer is not looked at: the weather is fetched again however the dialog was
    // closed.
    CGUIDialogAddonSettings::ShowAndGetInput(addon, true);
    Refresh();
  }
}
