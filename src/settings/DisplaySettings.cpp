/*
 * Keeps the table of screen modes, the index of the current one and the user's calibration for
 * each mode, and connects them to the settings. Load reads calibrations and lays them over the
 * table, UpdateCalibrations takes them back from it, and Save writes them out. A change of
 * resolution or screen is turned into a screen mode string, and the change of that string is what
 * switches the graphic context. The table and the calibrations are guarded by m_critical, and
 * records are handed out as copies. The option fillers are static and work on the single instance.
 */
#include "settings/DisplaySettings.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "gui/lib/GraphicContextLink.h"
#include "jobs/LocalizedStrings.h"
#include "settings/DisplaySettingsServices.h"
#include "settings/Settings.h"

#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace
{

// The flags in which two modes must agree exactly before they are compared by size and rate. Other
// flags do not keep modes apart.
constexpr unsigned int MODE_FLAGS_MASK = PresentFlagInterlaced | PresentFlagMode3DSbs |
                                         PresentFlagMode3DTb;
constexpr uint32_t CONFIRM_TIMEOUT_MS = 10000;
// Enough records for the indexes up to and including ResDesktop, so both fixed slots exist before
// a real mode is added.
constexpr int INITIAL_RECORDS = ResDesktop + 1;

bool CanDoWindowed()
{
  return GetServices<DisplaySettingsServices>()->canDoWindowed();
}

void SwitchGraphicContext(ResolutionIndex resolution, bool force)
{
  GetServices<GraphicContextLink>()->setVideoResolution(resolution, force);
}

// Expects low <= high. The lower limit is tested first.
int Bounded(int value, int low, int high)
{
  if (value < low)
    return low;
  return value > high ? high : value;
}

float Bounded(float value, float low, float high)
{
  if (value < low)
    return low;
  return value > high ? high : value;
}

// Quotients whose divisor is not positive count as 0.
float Ratio(float a, float b)
{
  return b > 0.0f ? a / b : 0.0f;
}

// Measures how far apart two sizes are, whichever is larger: 1920 against 1280 gives 1.5 in both
// orders, and equal positive values give 1.
float Spread(float a, float b)
{
  const float ab = Ratio(a, b);
  const float ba = Ratio(b, a);
  return ab > ba ? ab : ba;
}

// Fills the first floating conversion of a language text with value. The text
// comes from a language file, so it is never used as a format itself: only a
// conversion checked to consist of flags, width and precision is formatted.
std::string FormatFloatText(const std::string& text, double value)
{
  // Looks at one '%' after another until one starts an acceptable conversion. In "%.1f s" the scan
  // passes the point and the digit and stops at 'f'.
  for (size_t pos = text.find('%'); pos != std::string::npos; pos = text.find('%', pos + 1))
  {
    size_t end = pos + 1;
    while (end < text.size() && std::strchr("-+ #0", text[end]) != nullptr)
      ++end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
      ++end;
    if (end < text.size() && text[end] == '.')
    {
      ++end;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    }
    // Other conversions, such as %s or %d, would make snprintf read the double as the wrong type,
    // so they are skipped and stay in the text as they are. The length limit keeps width and
    // precision to a few digits.
    if (end >= text.size() || std::strchr("fFgGeE", text[end]) == nullptr || end - pos > 8)
      continue;
    const std::string conversion = text.substr(pos, end - pos + 1);
    char number[64];
    // A width larger than the buffer only shortens the number, since snprintf writes at most 63
    // characters and the terminator.
    std::snprintf(number, sizeof(number), conversion.c_str(), value);
    return text.substr(0, pos) + number + text.substr(end + 1);
  }
  // Without a usable conversion the text comes back unchanged and the value does not appear in it.
  return text;
}

} // namespace

CDisplaySettings& CDisplaySettings::Get()
{
  static CDisplaySettings instance;
  return instance;
}

void CDisplaySettings::AddToComponents(SettingsComponents& components)
{
  CDisplaySettings& self = Get();
  // The components receive plain pointers to the static instance, so they must not delete them.
  components.displaySettings = &self;
  components.displaySettingsSubSettings = &self;
  // The keys are the names under which the fillers are looked up, so they have to match the names
  // the settings definitions use.
  components.integerFillers["resolutions"] = SettingOptionsResolutionsFiller;
  components.stringFillers["refreshrates"] = SettingOptionsRefreshRatesFiller;
  components.integerFillers["screens"] = SettingOptionsScreensFiller;
  components.integerFillers["verticalsyncs"] = SettingOptionsVerticalSyncsFiller;
  components.integerFillers["stereoscopicmodes"] = SettingOptionsStereoscopicModesFiller;
  components.integerFillers["preferedstereoscopicviewmodes"] =
      SettingOptionsPreferredStereoscopicViewModesFiller;
  components.integerFillers["refreshchangedelays"] = SettingOptionsRefreshChangeDelaysFiller;
}

CDisplaySettings::CDisplaySettings()
{
  ResetTable();
}

void CDisplaySettings::ResetTable()
{
  // Clear calls this while it already holds m_critical, so the lock has to allow the same thread
  // to enter twice.
  CScopedLock lock(m_critical);
  m_resolutions.assign(INITIAL_RECORDS, CDisplayResolution());
}

bool CDisplaySettings::Load(const TiXmlNode* settings)
{
  if (settings == nullptr)
    return false;

  {
    CScopedLock lock(m_critical);
    // Loading replaces the calibrations and does not add to them. A null node returns before this
    // point and leaves the old ones in place.
    m_calibrations.clear();

    // A file without the section still holds the user's other settings:
    // refusing it would replace all of them with defaults. The calibrations
    // start from none, as in a new file.
    const TiXmlElement* section = settings->FirstChildElement("resolutions");
    if (section == nullptr)
      CLog::Log(LOGWARNING, "CDisplaySettings: settings file doesn't contain <resolutions>");

    for (const TiXmlElement* element = section != nullptr ? section->FirstChildElement("resolution")
                                                          : nullptr;
         element != nullptr; element = element->NextSiblingElement("resolution"))
    {
      CDisplayResolution calibration(0.0f, 0, 0);
      XmlHelpers::GetString(element, "description", calibration.mode);
      XmlHelpers::GetInt(element, "subtitles", calibration.subtitles);
      XmlHelpers::GetFloat(element, "pixelratio", calibration.pixelRatio);
      if (const TiXmlElement* overscan = element->FirstChildElement("overscan"))
      {
        XmlHelpers::GetInt(overscan, "left", calibration.overscan.left);
        XmlHelpers::GetInt(overscan, "top", calibration.overscan.top);
        XmlHelpers::GetInt(overscan, "right", calibration.overscan.right);
        XmlHelpers::GetInt(overscan, "bottom", calibration.overscan.bottom);
      }

      // Modes are told apart by name without regard to case, and the first entry of a name wins.
      // Later duplicates in the file are dropped.
      bool known = false;
      for (const CDisplayResolution& existing : m_calibrations)
        known = known || TextUtils::EqualsNoCase(existing.mode, calibration.mode);
      if (!known)
        m_calibrations.push_back(calibration);
    }
  }

  // Changes only records that are in the table now. Modes added afterwards stay uncalibrated until
  // ApplyCalibrations runs again.
  ApplyCalibrations();
  return true;
}

bool CDisplaySettings::Save(TiXmlNode* settings) const
{
  if (settings == nullptr)
    return false;

  CScopedLock lock(m_critical);
  TiXmlElement sectionElement("resolutions");
  // InsertEndChild puts a copy of the element into the tree and returns that copy. Children have
  // to be added to the returned node; adding them to the local element would lose them. The same
  // holds for the two nested elements below.
  TiXmlNode* section = settings->InsertEndChild(sectionElement);
  if (section == nullptr)
    return false;

  for (const CDisplayResolution& calibration : m_calibrations)
  {
    TiXmlElement resolutionElement("resolution");
    TiXmlNode* resolution = section->InsertEndChild(resolutionElement);
    if (resolution == nullptr)
      return false;

    XmlHelpers::SetString(resolution, "description", calibration.mode);
    XmlHelpers::SetInt(resolution, "subtitles", calibration.subtitles);
    // Written with six decimals, so 1 becomes "1.000000".
    XmlHelpers::SetString(resolution, "pixelratio",
                          TextUtils::Format("%f", static_cast<double>(calibration.pixelRatio)));

    TiXmlElement overscanElement("overscan");
    TiXmlNode* overscan = resolution->InsertEndChild(overscanElement);
    if (overscan == nullptr)
      return false;
    XmlHelpers::SetInt(overscan, "left", calibration.overscan.left);
    XmlHelpers::SetInt(overscan, "top", calibration.overscan.top);
    XmlHelpers::SetInt(overscan, "right", calibration.overscan.right);
    XmlHelpers::SetInt(overscan, "bottom", calibration.overscan.bottom);
  }
  return true;
}

void CDisplaySettings::Clear()
{
  CScopedLock lock(m_critical);
  // Back to the fixed slots, windowed mode and desktop, so that the indexes
  // the rest of the system relies on stay valid.
  ResetTable();
  m_calibrations.clear();
  m_zoomAmount = 1.0f;
  m_pixelRatio = 1.0f;
  m_verticalShift = 0.0f;
  m_nonLinearStretched = false;
  m_resolutionChangeAborted = false;
}

// Asks the user to keep a new mode. A refusal returns false and sets m_resolutionChangeAborted, so
// that the change back to the old mode passes without a second question: the first call is refused
// and gives false, the next one clears the flag and gives true with no dialog.
bool CDisplaySettings::ConfirmChange()
{
  if (m_resolutionChangeAborted)
  {
    m_resolutionChangeAborted = false;
    return true;
  }

  if (GetServices<DisplaySettingsServices>()->confirmModeChange(13110, 13111, CONFIRM_TIMEOUT_MS))
    return true;

  m_resolutionChangeAborted = true;
  return false;
}

// Returning false refuses the change. The resolution and screen settings do not switch anything
// themselves but rewrite the screen mode setting, which has its own branch below.
bool CDisplaySettings::OnSettingChanging(const CSetting* setting)
{
  if (setting == nullptr)
    return false;

  const std::string& id = setting->GetId();
  if (id == CSettings::SETTING_VIDEOSCREEN_RESOLUTION ||
      id == CSettings::SETTING_VIDEOSCREEN_SCREEN)
  {
    if (setting->GetType() != SettingTypeInteger)
      return false;
    const int value = static_cast<const CSettingInt*>(setting)->GetValue();

    // The resolution setting holds a table index directly; the screen setting holds a screen
    // number and has to be translated first.
    ResolutionIndex newResolution = value;
    if (id == CSettings::SETTING_VIDEOSCREEN_SCREEN)
    {
      const ResolutionIndex current = m_currentResolution;
      // Windowed mode counts as screen -1, the same number the screen setting uses for it.
      const int currentScreen = current == ResWindow ? -1 : GetResolutionInfo(current).screen;
      // Staying on the same screen keeps the screen mode string, so a size or rate chosen there is
      // not replaced by the desktop entry.
      if (value == currentScreen)
        return true;
      // GetResolutionForScreen reads the screen setting again instead of taking value, so the
      // setting must already hold the new number at this point.
      newResolution = GetResolutionForScreen();
    }

    CSettings::Get().SetString(CSettings::SETTING_VIDEOSCREEN_SCREENMODE,
                               GetStringFromResolution(newResolution));
    return true;
  }

  if (id == CSettings::SETTING_VIDEOSCREEN_SCREENMODE)
  {
    if (setting->GetType() != SettingTypeString)
      return false;
    // Has to be read before StoreCurrentResolution overwrites it, because the decision to ask the
    // user depends on it.
    const ResolutionIndex oldResolution = m_currentResolution;
    const ResolutionIndex newResolution = GetResolutionFromString(
        static_cast<const CSettingString*>(setting)->GetValue());
    // Only the remembered index falls back to the desktop when windows are not possible; the
    // graphic context still receives the index the string asked for.
    ResolutionIndex stored = newResolution;
    if (stored == ResWindow && !CanDoWindowed())
      stored = ResDesktop;
    StoreCurrentResolution(stored);

    SwitchGraphicContext(newResolution, false);

    // Entering or leaving windowed mode, or ending on the same index, needs no confirmation. Only
    // a switch between two different full-screen modes asks.
    if (oldResolution == ResWindow || newResolution == ResWindow || oldResolution == newResolution)
      return true;
    return ConfirmChange();
  }

  if (id == CSettings::SETTING_VIDEOSCREEN_MONITOR)
  {
    // The table must be refreshed first, since GetResolutionForScreen searches its records for the
    // chosen screen.
    GetServices<DisplaySettingsServices>()->updateResolutions();
    const ResolutionIndex newResolution = GetResolutionForScreen();
    SetCurrentResolution(newResolution, false);
    // Forced, because the index may equal the one in use although the monitor behind it has
    // changed.
    SwitchGraphicContext(newResolution, true);
    return ConfirmChange();
  }

  return true;
}

// Brings stored values of an older form up to date and returns true only if it changed something.
bool CDisplaySettings::OnSettingUpdate(CSetting*& setting, const char* /*oldSettingId*/,
                                       const TiXmlNode* /*oldSettingNode*/)
{
  if (setting == nullptr)
    return false;

  const std::string& id = setting->GetId();
  if (id == CSettings::SETTING_VIDEOSCREEN_SCREENMODE && setting->GetType() == SettingTypeString)
  {
    auto* screenMode = static_cast<CSettingString*>(setting);
    const std::string value = screenMode->GetValue();
    // 20 characters are screen (1), width (5), height (5) and rate (9). Scan letter and layout are
    // missing, so progressive and "std" are added, which gives the 24 characters
    // GetStringFromResolution writes.
    if (value.size() == 20)
      return screenMode->SetValue(value + "pstd");
    // 21 characters already end with the scan letter and lack only the layout.
    if (value.size() == 21)
      return screenMode->SetValue(value + "std");
    return false;
  }

  if (id == CSettings::SETTING_VIDEOSCREEN_VSYNC && setting->GetType() == SettingTypeInteger)
  {
    auto* vsync = static_cast<CSettingInt*>(setting);
    // The option list ends at 2, so a stored 3 becomes 2.
    if (vsync->GetValue() == 3)
      return vsync->SetValue(2);
    return false;
  }

  if (id == CSettings::SETTING_VIDEOSCREEN_PREFEREDSTEREOSCOPICMODE &&
      setting->GetType() == SettingTypeInteger)
  {
    auto* preferred = static_cast<CSettingInt*>(setting);
    const int value = preferred->GetValue();
    // Only 0 and 9 are converted, and both end as 100. Other values are kept.
    if (value != 0 && value != 9)
      return false;
    CSettings& settings = CSettings::Get();
    // The old preference is carried over to the playback mode if that is 1. With a preference of 9
    // the playback mode becomes 2, with 0 it becomes 100. The old value was read beforehand, so
    // the later SetValue cannot disturb the choice.
    if (settings.GetInt(CSettings::SETTING_VIDEOPLAYER_STEREOSCOPICPLAYBACKMODE) == 1)
      settings.SetInt(CSettings::SETTING_VIDEOPLAYER_STEREOSCOPICPLAYBACKMODE,
                      value == 0 ? 100 : 2);
    return preferred->SetValue(100);
  }

  return false;
}

// Marks the object as changed only when the index really differs, so storing the same mode again
// has no effect on observers.
void CDisplaySettings::StoreCurrentResolution(ResolutionIndex resolution)
{
  if (resolution == m_currentResolution)
    return;
  m_currentResolution = resolution;
  SetChanged();
}

void CDisplaySettings::SetCurrentResolution(ResolutionIndex resolution, bool save)
{
  // Substituted before the string is built, so the saved setting and the stored index describe the
  // same mode.
  if (resolution == ResWindow && !CanDoWindowed())
    resolution = ResDesktop;

  if (save)
  {
    // A refused (and reverted) change must not leave the refused index
    // current behind the restored setting.
    CSettings& settings = CSettings::Get();
    // If the screen mode setting does not exist, nothing is saved but the index is still stored
    // below.
    if (settings.GetSetting(CSettings::SETTING_VIDEOSCREEN_SCREENMODE) != nullptr &&
        !settings.SetString(CSettings::SETTING_VIDEOSCREEN_SCREENMODE,
                            GetStringFromResolution(resolution)))
      return;
  }

  // When the handler of the setting has already stored this index during SetString, this call
  // finds nothing to do.
  StoreCurrentResolution(resolution);
}

// Gives the mode the setting describes, which need not be the one in m_currentResolution.
ResolutionIndex CDisplaySettings::GetDisplayResolution() const
{
  return GetResolutionFromString(
      CSettings::Get().GetString(CSettings::SETTING_VIDEOSCREEN_SCREENMODE));
}

CDisplayResolution CDisplaySettings::GetResolutionInfo(ResolutionIndex resolution) const
{
  CScopedLock lock(m_critical);
  // The sign is tested first because a negative index would turn into a huge size_t. An index
  // outside the table yields a default record, so callers cannot tell it from a real one by the
  // return alone.
  if (resolution < 0 || static_cast<size_t>(resolution) >= m_resolutions.size())
    return CDisplayResolution();
  return m_resolutions[resolution];
}

CDisplayResolution CDisplaySettings::GetCurrentResolutionInfo() const
{
  return GetResolutionInfo(m_currentResolution);
}

// Replaces an existing record and never extends the table; an index outside it returns false.
// AddResolutionInfo is the way to append.
bool CDisplaySettings::SetResolutionInfo(ResolutionIndex resolution, const CDisplayResolution& info)
{
  CScopedLock lock(m_critical);
  if (resolution < 0 || static_cast<size_t>(resolution) >= m_resolutions.size())
    return false;
  m_resolutions[resolution] = info;
  return true;
}

size_t CDisplaySettings::ResolutionInfoSize() const
{
  CScopedLock lock(m_critical);
  return m_resolutions.size();
}

void CDisplaySettings::AddResolutionInfo(const CDisplayResolution& info)
{
  CDisplayResolution record(info);
  // A record that already carries the top-and-bottom flag keeps the blanking its caller gave it.
  if ((record.flags & PresentFlagMode3DTb) == 0)
  {
    // Frame-packed 3D: two 1080p or 720p pictures with a gap between them.
    if (record.screenWidth == 1920 && record.screenHeight == 2205)
    {
      // 2 * 1080 + 45 = 2205, so the gap is 45 lines.
      record.blanking = 45;
      record.flags |= PresentFlagMode3DTb;
    }
    else if (record.screenWidth == 1280 && record.screenHeight == 1470)
    {
      // 2 * 720 + 30 = 1470, so the gap is 30 lines.
      record.blanking = 30;
      record.flags |= PresentFlagMode3DTb;
    }
  }

  CScopedLock lock(m_critical);
  m_resolutions.push_back(record);
}

// Copies each calibration into the first record of the same mode name, limited to values that fit
// that record's size. The calibrations themselves stay as loaded.
void CDisplaySettings::ApplyCalibrations()
{
  CScopedLock lock(m_critical);
  for (const CDisplayResolution& calibration : m_calibrations)
  {
    for (size_t index = 0; index < m_resolutions.size(); ++index)
    {
      // The window record takes no calibration, even if its name matches.
      if (index == static_cast<size_t>(ResWindow))
        continue;
      CDisplayResolution& record = m_resolutions[index];
      if (!TextUtils::EqualsNoCase(record.mode, calibration.mode))
        continue;

      const int w = record.width;
      const int h = record.height;
      // For a 1920x1080 record left may run from -480 to 480, top from -270 to 270, right from 960
      // to 2880, bottom from 540 to 1620 and subtitles from 540 to 1350. Left therefore stays
      // below right and top below bottom for a record of normal size.
      record.overscan.left = Bounded(calibration.overscan.left, -w / 4, w / 4);
      record.overscan.top = Bounded(calibration.overscan.top, -h / 4, h / 4);
      record.overscan.right = Bounded(calibration.overscan.right, w / 2, 3 * w / 2);
      record.overscan.bottom = Bounded(calibration.overscan.bottom, h / 2, 3 * h / 2);
      record.subtitles = Bounded(calibration.subtitles, h / 2, 5 * h / 4);
      record.pixelRatio = Bounded(calibration.pixelRatio, 0.5f, 2.0f);
      break;
    }
  }
}

// The opposite direction of ApplyCalibrations: table records overwrite the calibration of the same
// name or are appended. Calibrations whose mode is not in the table are kept, so those of an
// absent display survive the next Save.
void CDisplaySettings::UpdateCalibrations()
{
  CScopedLock lock(m_critical);
  for (size_t index = ResDesktop; index < m_resolutions.size(); ++index)
  {
    const CDisplayResolution& record = m_resolutions[index];
    bool found = false;
    for (CDisplayResolution& calibration : m_calibrations)
    {
      if (!TextUtils::EqualsNoCase(calibration.mode, record.mode))
        continue;
      calibration = record;
      found = true;
      break;
    }
    if (!found)
      m_calibrations.push_back(record);
  }
}

// The identifier form has exactly four characters, such as "pstd" or "itab", which
// GetResolutionFromString relies on when it cuts at fixed positions. The other form is for
// display, such as "p " or "i sbs". Side-by-side wins if both 3D flags are set.
std::string CDisplaySettings::ModeFlagsToString(unsigned int flags, bool identifier)
{
  std::string text = (flags & PresentFlagInterlaced) ? "i" : "p";
  if (!identifier)
    text += " ";
  if (flags & PresentFlagMode3DSbs)
    text += "sbs";
  else if (flags & PresentFlagMode3DTb)
    text += "tab";
  else if (identifier)
    text += "std";
  return text;
}

std::string CDisplaySettings::GetStringFromResolution(ResolutionIndex resolution,
                                                      float refreshRate) const
{
  if (resolution == ResWindow)
    return "WINDOW";

  if (resolution >= ResDesktop)
  {
    CScopedLock lock(m_critical);
    if (static_cast<size_t>(resolution) < m_resolutions.size())
    {
      const CDisplayResolution& record = m_resolutions[resolution];
      // The desktop entry is written out in full only when a rate other than its own is asked for;
      // otherwise it stays "DESKTOP" and follows whatever the desktop is.
      if (resolution != ResDesktop || (refreshRate > 0.0f && refreshRate != record.refreshRate))
      {
        if (refreshRate <= 0.0f)
          refreshRate = record.refreshRate;
        // Screen 0 with 1920x1080 at 60 Hz, progressive and flat, becomes
        // "00192001080060.00000pstd". The zero padding keeps each field at the position where
        // GetResolutionFromString reads it.
        return TextUtils::Format("%1i%05i%05i%09.5f%s", record.screen, record.screenWidth,
                                 record.screenHeight, static_cast<double>(refreshRate),
                                 ModeFlagsToString(record.flags, true).c_str());
      }
    }
  }
  // Also reached for an index outside the table.
  return "DESKTOP";
}

ResolutionIndex CDisplaySettings::GetResolutionFromString(const std::string& text) const
{
  if (text == "DESKTOP")
    return ResDesktop;
  if (text == "WINDOW")
    return ResWindow;
  // Full strings need at least the scan letter at position 20. The test also keeps text[20] and
  // the substr from 21 within bounds; with exactly 21 characters the layout is empty and no 3D
  // flag is set.
  if (text.size() <= 20)
    return ResDesktop;

  const int screen = std::atoi(text.substr(0, 1).c_str());
  const int width = std::atoi(text.substr(1, 5).c_str());
  const int height = std::atoi(text.substr(6, 5).c_str());
  const float refreshRate = std::strtof(text.substr(11, 9).c_str(), nullptr);
  const bool interlaced = text[20] == 'i';
  const std::string layout = text.substr(21, 3);
  unsigned int flags = interlaced ? static_cast<unsigned int>(PresentFlagInterlaced) : 0u;
  if (layout == "sbs")
    flags |= PresentFlagMode3DSbs;
  else if (layout == "tab")
    flags |= PresentFlagMode3DTb;

  // The records are copied so that the matching runs without the lock. The window record is left
  // out, so a mode string never resolves to it here.
  std::map<ResolutionIndex, CDisplayResolution> resolutions;
  {
    CScopedLock lock(m_critical);
    for (size_t index = ResDesktop; index < m_resolutions.size(); ++index)
      resolutions.emplace(static_cast<ResolutionIndex>(index), m_resolutions[index]);
  }
  return FindBestMatchingResolution(resolutions, screen, width, height, refreshRate, flags);
}

// Picks the mode nearest in width, height and rate among those with the same screen and the same
// scan and 3D flags. If none qualifies the result is ResDesktop, even when that index is not among
// the candidates.
ResolutionIndex CDisplaySettings::FindBestMatchingResolution(
    const std::map<ResolutionIndex, CDisplayResolution>& resolutions, int screen, int width,
    int height, float refreshRate, unsigned int flags)
{
  ResolutionIndex best = ResDesktop;
  float bestScore = FLT_MAX;
  for (const auto& [index, record] : resolutions)
  {
    if (record.screen != screen || (record.flags & MODE_FLAGS_MASK) != (flags & MODE_FLAGS_MASK))
      continue;
    // An exact match scores 10 * (1 + 1 + 1) = 30. Asking for 1920x1080 at 60 and meeting 1280x720
    // at 60 gives 10 * (1.5 + 1.5 + 1) = 40, so the lower score is the better one.
    const float score =
        10.0f * (Spread(static_cast<float>(width), static_cast<float>(record.screenWidth)) +
                 Spread(static_cast<float>(height), static_cast<float>(record.screenHeight)) +
                 Spread(refreshRate, record.refreshRate));
    // The strict comparison leaves a tie with the lower index, because the map is walked in
    // ascending order.
    if (score < bestScore)
    {
      best = index;
      bestScore = score;
    }
  }
  return best;
}

ResolutionIndex CDisplaySettings::GetResolutionForScreen() const
{
  const int screen = CSettings::Get().GetInt(CSettings::SETTING_VIDEOSCREEN_SCREEN);
  if (screen == -1)
    return ResWindow;

  const int screens = GetServices<DisplaySettingsServices>()->getNumScreens();
  // Relies on the table holding one desktop record per screen, in a row from ResDesktop on. The
  // screen number is compared with the record, since it need not equal the position.
  for (int i = 0; i < screens; ++i)
  {
    if (GetResolutionInfo(ResDesktop + i).screen == screen)
      return ResDesktop + i;
  }
  return ResDesktop;
}

void CDisplaySettings::SettingOptionsResolutionsFiller(const CSetting* /*setting*/,
                                                       IntegerSettingOptions& list, int& current,
                                                       void* /*data*/)
{
  const CDisplaySettings& self = Get();
  const ResolutionIndex resolution = self.GetDisplayResolution();
  if (resolution == ResWindow)
  {
    list.emplace_back(::GetServices<LocalizedStringServices>()->getLocalizedString(242), ResWindow);
    current = ResWindow;
    return;
  }

  const CDisplayResolution info = self.GetResolutionInfo(resolution);
  const std::optional<std::vector<DisplayScreenMode>> modes =
      GetServices<DisplaySettingsServices>()->screenResolutions(info.screen, info.refreshRate);
  // Without a mode list neither the options nor current are touched.
  if (!modes)
    return;
  std::map<ResolutionIndex, CDisplayResolution> offered;
  for (const DisplayScreenMode& mode : *modes)
  {
    list.emplace_back(TextUtils::Format("%dx%d%s", mode.screenWidth, mode.screenHeight,
                                        ModeFlagsToString(mode.flags, false).c_str()),
                      mode.index);
    offered.emplace(mode.index, self.GetResolutionInfo(mode.index));
  }
  // Searches only the modes just listed, so the preselected value is one of the options unless no
  // listed mode shares the screen and flags.
  current = FindBestMatchingResolution(offered, info.screen, info.screenWidth, info.screenHeight,
                                       info.refreshRate, info.flags);
}

void CDisplaySettings::SettingOptionsRefreshRatesFiller(const CSetting* /*setting*/,
                                                        StringSettingOptions& list,
                                                        std::string& current, void* /*data*/)
{
  const CDisplaySettings& self = Get();
  const ResolutionIndex resolution = self.GetDisplayResolution();
  if (resolution < ResWindow)
    return;
  if (resolution == ResWindow)
  {
    list.emplace_back(::GetServices<LocalizedStringServices>()->getLocalizedString(242), "WINDOW");
    current = "WINDOW";
    return;
  }

  const auto services = GetServices<DisplaySettingsServices>();
  const CDisplayResolution info = self.GetResolutionInfo(resolution);
  const std::vector<DisplayRefreshRate> rates = services->refreshRates(
      info.screen, info.screenWidth, info.screenHeight, info.flags);
  bool match = false;
  for (const DisplayRefreshRate& rate : rates)
  {
    // The value is a complete screen mode string, built with the offered rate and not the record's
    // own, so choosing a rate sets size and rate together.
    const std::string value = self.GetStringFromResolution(rate.index, rate.refreshRate);
    list.emplace_back(TextUtils::Format("%.02f", static_cast<double>(rate.refreshRate)), value);
    match = match || value == current;
  }
  if (match || rates.empty())
    return;
  // Reached only when current is not among the offered values. The default rate is then combined
  // with the configured resolution; without a default, current stays as it was.
  if (const auto standard = services->defaultRefreshRate(info.screen, rates))
    current = self.GetStringFromResolution(resolution, standard->refreshRate);
}

void CDisplaySettings::SettingOptionsScreensFiller(const CSetting* /*setting*/,
                                                   IntegerSettingOptions& list, int& current,
                                                   void* /*data*/)
{
  const auto strings = ::GetServices<LocalizedStringServices>();
  const CDisplaySettings& self = Get();
  const auto services = GetServices<DisplaySettingsServices>();
  if (services->canDoWindowed())
    list.emplace_back(strings->getLocalizedString(242), -1);

  const int screens = services->getNumScreens();
  for (int i = 0; i < screens; ++i)
  {
    const int screen = self.GetResolutionInfo(ResDesktop + i).screen;
    // Screens are shown counting from 1 but stored counting from 0: screen 0 is labelled with 1.
    list.emplace_back(JOBS::FormatNumbers(strings->getLocalizedString(241), {screen + 1}), screen);
  }

  const ResolutionIndex resolution = self.GetCurrentResolution();
  // Uses the mode in effect and not the stored string, with -1 matching the windowed entry above.
  current = resolution == ResWindow ? -1 : self.GetResolutionInfo(resolution).screen;
}

void CDisplaySettings::SettingOptionsVerticalSyncsFiller(const CSetting* /*setting*/,
                                                         IntegerSettingOptions& list,
                                                         int& /*current*/, void* /*data*/)
{
  const auto strings = ::GetServices<LocalizedStringServices>();
  list.emplace_back(strings->getLocalizedString(13106), 0);
  list.emplace_back(strings->getLocalizedString(13107), 1);
  list.emplace_back(strings->getLocalizedString(13108), 2);
}

void CDisplaySettings::SettingOptionsStereoscopicModesFiller(const CSetting* /*setting*/,
                                                             IntegerSettingOptions& list,
                                                             int& /*current*/, void* /*data*/)
{
  const auto services = GetServices<DisplaySettingsServices>();
  // Offers only the modes the services report as supported, in the order of the enumeration, whose
  // values are what the setting stores.
  for (int mode = RenderStereoModeOff; mode < RenderStereoModeCount; ++mode)
  {
    if (services->supportsStereoMode(mode))
      list.emplace_back(services->stereoModeLabel(mode), mode);
  }
}

void CDisplaySettings::SettingOptionsPreferredStereoscopicViewModesFiller(
    const CSetting* /*setting*/, IntegerSettingOptions& list, int& /*current*/, void* /*data*/)
{
  const auto services = GetServices<DisplaySettingsServices>();
  // The automatic entry is offered without a support check, so this list is never empty.
  list.emplace_back(services->stereoModeLabel(RenderStereoModeAutomatic),
                    RenderStereoModeAutomatic);
  // Depends on the order of the enumeration: the modes from split horizontal up to, but not
  // including, monoscopic are the candidates.
  for (int mode = RenderStereoModeSplitHorizontal; mode < RenderStereoModeMonoscopic; ++mode)
  {
    if (services->supportsStereoMode(mode))
      list.emplace_back(services->stereoModeLabel(mode), mode);
  }
}

void CDisplaySettings::SettingOptionsRefreshChangeDelaysFiller(const CSetting* /*setting*/,
                                                               IntegerSettingOptions& list,
                                                               int& /*current*/, void* /*data*/)
{
  const auto strings = ::GetServices<LocalizedStringServices>();
  list.emplace_back(strings->getLocalizedString(13551), 0);
  const std::string format = strings->getLocalizedString(13553);
  // The setting stores tenths while the label shows the divided value: 1 reads as 0.1, 24 as 2.4
  // and 200 as 20. Dividing by 10.0 keeps the fraction that an integer division would drop.
  for (int i = 1; i <= 200; ++i)
    list.emplace_back(FormatFloatText(format, i / 10.0), i);
}
