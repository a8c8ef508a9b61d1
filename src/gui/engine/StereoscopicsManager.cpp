/*
 * Chooses the stereoscopic display mode from user actions, settings and the playing video. Changes
 * go through the stereo mode setting: SetStereoMode writes it, OnSettingChanged reads it back and
 * ApplyStereoMode hands it to the graphic context, which switches at the next present.
 * SetStereoModeByUser also remembers the user's current and previous choice, which toggling and
 * the start of playback consult. Playback messages apply the playback policy on start and clear
 * the user's choice on stop. The string helpers translate between skin names, video names and mode
 * numbers.
 */
#include "gui/engine/StereoscopicsManager.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/Log.h"
#include "core/RegExp.h"
#include "core/TextUtils.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/StereoscopicsServices.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "rendering/RenderSystemDX.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <cstddef>
#include <vector>

namespace
{

// One name and its mode. The mode is an int because the lookups return -1 for an unknown name.
// Names are compared exactly, including case.
struct StereoName
{
  const char* name;
  int mode;
};

// The first row of a mode is its canonical name.
constexpr StereoName GuiModes[] = {
    {"off", RenderStereoModeOff},
    {"split_vertical", RenderStereoModeSplitVertical},
    {"side_by_side", RenderStereoModeSplitVertical},
    {"sbs", RenderStereoModeSplitVertical},
    {"split_horizontal", RenderStereoModeSplitHorizontal},
    {"over_under", RenderStereoModeSplitHorizontal},
    {"tab", RenderStereoModeSplitHorizontal},
    {"row_interleaved", RenderStereoModeRowInterleaved},
    {"interlaced", RenderStereoModeRowInterleaved},
    {"checkerboard", RenderStereoModeCheckerboard},
    {"anaglyph_cyan_red", RenderStereoModeAnaglyphCyanRed},
    {"anaglyph_green_magenta", RenderStereoModeAnaglyphGreenMagenta},
    {"anaglyph_yellow_blue", RenderStereoModeAnaglyphYellowBlue},
    {"hardware_based", RenderStereoModeHardwareBased},
    {"monoscopic", RenderStereoModeMonoscopic},
};

// The order of the eyes is lost here: left_right and right_left give the same mode. Formats
// without a matching display mode are listed with Off, which keeps them apart from unknown names,
// for which the lookup gives -1.
constexpr StereoName VideoModes[] = {
    {"mono", RenderStereoModeOff},
    {"left_right", RenderStereoModeSplitVertical},
    {"right_left", RenderStereoModeSplitVertical},
    {"top_bottom", RenderStereoModeSplitHorizontal},
    {"bottom_top", RenderStereoModeSplitHorizontal},
    {"checkerboard_rl", RenderStereoModeCheckerboard},
    {"checkerboard_lr", RenderStereoModeCheckerboard},
    {"row_interleaved_rl", RenderStereoModeRowInterleaved},
    {"row_interleaved_lr", RenderStereoModeRowInterleaved},
    {"col_interleaved_rl", RenderStereoModeOff},
    {"col_interleaved_lr", RenderStereoModeOff},
    {"anaglyph_cyan_red", RenderStereoModeAnaglyphCyanRed},
    {"anaglyph_green_magenta", RenderStereoModeAnaglyphGreenMagenta},
    {"anaglyph_yellow_blue", RenderStereoModeAnaglyphYellowBlue},
    {"block_lr", RenderStereoModeOff},
    {"block_rl", RenderStereoModeOff},
};

constexpr const char* SettingStereoMode = "videoscreen.stereoscopicmode";
constexpr const char* SettingPreferredMode = "videoscreen.preferedstereoscopicmode";
constexpr const char* SettingPlaybackMode = "videoplayer.stereoscopicplaybackmode";
constexpr const char* SettingQuitOnStop = "videoplayer.quitstereomodeonstop";

// Compared with the stored value of the playback mode setting, so the numbers must match what that
// setting offers.
constexpr int PlaybackAsk = 0;
constexpr int PlaybackPreferred = 1;
constexpr int PlaybackMono = 2;
// Has no case in OnPlaybackStarted's switch: playback then selects no stereo mode of its own.
constexpr int PlaybackIgnore = 100;

// The info label whose text is one of the VideoModes names, or empty.
constexpr int LabelVideoStereoMode = 311;

std::string Localized(uint32_t id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

// Answers 0 until the settings exist, so early callers need no check of their own.
int SettingInt(const char* id)
{
  return CSettings::HasBeenInitialized() ? CSettings::Get().GetInt(id) : 0;
}

bool SettingBool(const char* id)
{
  return CSettings::HasBeenInitialized() && CSettings::Get().GetBool(id);
}

} // namespace

// Created at the first call; the language makes that first creation thread-safe.
CStereoscopicsManager& CStereoscopicsManager::GetInstance()
{
  static CStereoscopicsManager manager;
  return manager;
}

void CStereoscopicsManager::ResetUserChoices()
{
  m_stereoModeSetByUser = RenderStereoModeUndefined;
  m_lastStereoModeSetByUser = RenderStereoModeUndefined;
}

// The cast gives null for a missing render system as well as for one of another type. No mode is
// supported then, and SetStereoMode writes nothing.
bool CStereoscopicsManager::Supports(int mode) const
{
  const auto* renderSystem = dynamic_cast<const CRenderSystemDX*>(
      GetServices<GraphicContextServices>()->getRenderSystem());
  return renderSystem != nullptr &&
         renderSystem->SupportsStereo(static_cast<RenderStereoMode>(mode));
}

bool CStereoscopicsManager::IsVideoStereoscopic() const
{
  return GetServices<GUIInfoManagerServices>()->evaluateBool("videoplayer.isstereoscopic", 0,
                                                             nullptr);
}

// The mode in the setting, which can be ahead of the one on screen: the graphic context switches
// later.
RenderStereoMode CStereoscopicsManager::GetStereoMode() const
{
  return static_cast<RenderStereoMode>(SettingInt(SettingStereoMode));
}

// Writes the setting only; the screen follows through OnSettingChanged. Calls from the playback
// policy come here directly, so that they are not remembered as the user's choice.
void CStereoscopicsManager::SetStereoMode(RenderStereoMode mode)
{
  const RenderStereoMode current = GetStereoMode();
  RenderStereoMode applied = mode;
  // Automatic is resolved first, so the setting receives a concrete mode: the playing video's, or
  // Off for a flat video.
  if (mode == RenderStereoModeAutomatic)
    applied = IsVideoStereoscopic() ? GetStereoModeOfPlayingVideo() : RenderStereoModeOff;

  // An unchanged or unsupported mode, or one below Off, leaves the setting as it is.
  if (applied != current && applied >= RenderStereoModeOff && Supports(applied) &&
      CSettings::HasBeenInitialized())
    CSettings::Get().SetInt(SettingStereoMode, applied);
}

void CStereoscopicsManager::SetStereoModeByUser(RenderStereoMode mode)
{
  // Repeating a choice must not push it into the previous one. Example: side by side, Off, Off
  // keeps side by side as the previous choice; without this test it would become Off and toggling
  // would lose it.
  if (mode != m_stereoModeSetByUser)
  {
    m_lastStereoModeSetByUser = m_stereoModeSetByUser;
    // Remembered as asked, before SetStereoMode resolves it. A remembered Automatic is therefore
    // worked out again for the next video.
    m_stereoModeSetByUser = mode;
  }
  SetStereoMode(mode);
}

RenderStereoMode CStereoscopicsManager::GetNextSupportedStereoMode(RenderStereoMode current,
                                                                   int step) const
{
  // Outside 0-9 the walk could never come back to where it started.
  const int start = ((static_cast<int>(current) % RenderStereoModeCount) + RenderStereoModeCount) %
                    RenderStereoModeCount;
  int mode = start;
  do
  {
    // Adding the count once more keeps the result in range for a negative step too. With 10 modes,
    // mode 9 and step 1 give 0.
    mode = ((mode + step) % RenderStereoModeCount + RenderStereoModeCount) % RenderStereoModeCount;
  } while (!Supports(mode) && mode != start);
  return static_cast<RenderStereoMode>(mode);
}

RenderStereoMode CStereoscopicsManager::GetPreferredPlaybackMode() const
{
  return static_cast<RenderStereoMode>(SettingInt(SettingPreferredMode));
}

// The stereo mode named by the video's label. An empty label or an unknown name gives Off, so
// callers get a usable mode and not -1.
RenderStereoMode CStereoscopicsManager::GetStereoModeOfPlayingVideo() const
{
  const std::string video = GetServices<GUIInfoManagerServices>()->getLabel(LabelVideoStereoMode, 0,
                                                                            nullptr);
  int mode = RenderStereoModeOff;
  if (!video.empty())
  {
    mode = ConvertVideoToGuiStereoMode(video);
    if (mode == -1)
      mode = RenderStereoModeOff;
  }
  CLog::Log(LOGDEBUG, "StereoscopicsManager: autodetected stereo mode for movie mode %s is: %s",
            video.c_str(), ConvertGuiStereoModeToString(mode).c_str());
  return static_cast<RenderStereoMode>(mode);
}

// The string ids of the first modes follow each other and are computed in the default case; modes
// outside that run have a case of their own. An unknown mode gives an empty string.
std::string CStereoscopicsManager::GetLabelForStereoMode(int mode) const
{
  uint32_t id = 0;
  switch (mode)
  {
    case RenderStereoModeAutomatic:
      id = 36532;
      break;
    case RenderStereoModeAnaglyphYellowBlue:
      id = 36510;
      break;
    case RenderStereoModeRowInterleaved:
      id = 36507;
      break;
    case RenderStereoModeCheckerboard:
      id = 36511;
      break;
    case RenderStereoModeHardwareBased:
      id = 36508;
      break;
    case RenderStereoModeMonoscopic:
      id = 36509;
      break;
    default:
      // Example: mode 1 gives id 36503. A mode added inside this range needs a string at the
      // matching id.
      if (mode >= RenderStereoModeOff && mode <= RenderStereoModeAnaglyphGreenMagenta)
        id = 36502 + static_cast<uint32_t>(mode);
      break;
  }
  return id != 0 ? Localized(id) : std::string();
}

// Lets the user pick among the supported modes and Automatic. It changes nothing itself; the
// caller applies the result.
RenderStereoMode CStereoscopicsManager::GetStereoModeByUserChoice(const std::string& heading)
{
  RenderStereoMode mode = GetStereoMode();
  // With the display still flat, the video's own mode is preselected as the likely choice.
  if (mode == RenderStereoModeOff && IsVideoStereoscopic())
    mode = GetStereoModeOfPlayingVideo();

  // Both lists grow together, so the index the dialog returns also selects the mode. Unsupported
  // modes are left out, which is why that index is not the mode number.
  std::vector<int> choices;
  std::vector<std::string> entries;
  int selected = -1;
  for (int i = RenderStereoModeOff; i < RenderStereoModeCount; ++i)
  {
    if (Supports(i))
    {
      // Taken before the entry is added, so it is that entry's index. It stays -1 when the mode is
      // not offered.
      if (i == mode)
        selected = static_cast<int>(entries.size());
      choices.push_back(i);
      entries.push_back(GetLabelForStereoMode(i));
    }
    // Automatic comes right after Off, and is added even if Off is not supported. With Off
    // supported, Off is entry 0, Automatic 1 and the next supported mode 2.
    if (i == RenderStereoModeOff)
    {
      choices.push_back(RenderStereoModeAutomatic);
      entries.push_back(GetLabelForStereoMode(RenderStereoModeAutomatic));
    }
  }

  const int chosen = GetServices<StereoscopicsServices>()->selectEntry(
      heading.empty() ? Localized(36528) : heading, entries, selected);
  if (chosen >= 0 && static_cast<size_t>(chosen) < choices.size())
    return static_cast<RenderStereoMode>(choices[static_cast<size_t>(chosen)]);
  // Cancelled or out of range: the current mode, so applying the result leaves the setting
  // unchanged.
  return GetStereoMode();
}

// Tries the skin names first and then the video names, so "sbs" and "left_right" both give the
// split vertical mode. -1 when neither table has the name.
int CStereoscopicsManager::ConvertStringToGuiStereoMode(const std::string& mode)
{
  for (const StereoName& row : GuiModes)
    if (mode == row.name)
      return row.mode;
  return ConvertVideoToGuiStereoMode(mode);
}

int CStereoscopicsManager::ConvertVideoToGuiStereoMode(const std::string& mode)
{
  for (const StereoName& row : VideoModes)
    if (mode == row.name)
      return row.mode;
  return -1;
}

// Takes the first row with the mode, so aliases come back under the canonical name. A mode without
// a row, such as Automatic, gives an empty string.
std::string CStereoscopicsManager::ConvertGuiStereoModeToString(int mode)
{
  for (const StereoName& row : GuiModes)
    if (row.mode == mode)
      return row.name;
  return "";
}

// Brings the aliases of a mode to one spelling: "sbs" and "left_right" become "split_vertical",
// and "block_lr" becomes "off". Empty and "mono" give "mono", and an unknown name is returned
// unchanged.
std::string CStereoscopicsManager::NormalizeStereoMode(const std::string& mode)
{
  if (mode.empty() || mode == "mono")
    return "mono";
  const int gui = ConvertStringToGuiStereoMode(mode);
  if (gui >= 0)
    return ConvertGuiStereoModeToString(gui);
  return mode;
}

// Guesses a video's stereo format from a text using three configured patterns. The general 3D
// pattern must match first; a text that matches just the side-by-side pattern is "mono". An
// invalid pattern is logged and also gives "mono".
std::string CStereoscopicsManager::DetectStereoModeByString(const std::string& needle)
{
  const char* function = "CStereoscopicsManager::DetectStereoModeByString";
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();

  CRegExp is3D(true, CRegExp::Utf8Mode::Ascii);
  if (!is3D.RegComp(advanced.stereoscopicRegex3D))
  {
    CLog::Log(LOGERROR, "%s: Invalid RegExp for matching 3d content:'%s'", function,
              advanced.stereoscopicRegex3D.c_str());
    return "mono";
  }
  if (is3D.RegFind(needle.c_str()) == -1)
    return "mono";

  CRegExp isSBS(true, CRegExp::Utf8Mode::Ascii);
  if (!isSBS.RegComp(advanced.stereoscopicRegexSBS))
  {
    CLog::Log(LOGERROR, "%s: Invalid RegExp for matching 3d SBS content:'%s'", function,
              advanced.stereoscopicRegexSBS.c_str());
    return "mono";
  }
  // Tested before top and bottom, so a text matching both patterns is "left_right".
  if (isSBS.RegFind(needle.c_str()) > -1)
    return "left_right";

  CRegExp isTAB(true, CRegExp::Utf8Mode::Ascii);
  if (!isTAB.RegComp(advanced.stereoscopicRegexTAB))
  {
    CLog::Log(LOGERROR, "%s: Invalid RegExp for matching 3d TAB content:'%s'", function,
              advanced.stereoscopicRegexTAB.c_str());
    return "mono";
  }
  if (isTAB.RegFind(needle.c_str()) > -1)
    return "top_bottom";
  return "mono";
}

// Turns a skin command into an action. Both strings are lowered first, because the name tables are
// compared exactly. Action 0 stands for another command or an unknown parameter.
CAction CStereoscopicsManager::ConvertActionCommandToAction(const std::string& command,
                                                            const std::string& parameter)
{
  std::string cmd = command;
  std::string param = parameter;
  TextUtils::ToLower(cmd);
  TextUtils::ToLower(param);
  if (cmd != "setstereomode")
    return CAction(0);

  if (param == "next")
    return CAction(ActionStereoModeNext);
  if (param == "previous")
    return CAction(ActionStereoModePrevious);
  if (param == "toggle")
    return CAction(ActionStereoModeToggle);
  if (param == "select")
    return CAction(ActionStereoModeSelect);
  if (param == "tomono")
    return CAction(ActionStereoModeToMono);
  // The name travels inside the action and OnAction converts it again. Example: "SBS" becomes a
  // set action named "sbs".
  if (ConvertStringToGuiStereoMode(param) > -1)
    return CAction(ActionStereoModeSet, 1.0f, 0.0f, param);
  return CAction(0);
}

// True means the action was one of the stereo actions, even if the mode did not change in the end.
bool CStereoscopicsManager::OnAction(const CAction& action)
{
  const RenderStereoMode mode = GetStereoMode();
  switch (action.GetID())
  {
    case ActionStereoModeNext:
      SetStereoModeByUser(GetNextSupportedStereoMode(mode, 1));
      return true;
    case ActionStereoModePrevious:
      // One step back: with 10 modes, 9 steps forward from mode 3 lead to mode 2.
      SetStereoModeByUser(GetNextSupportedStereoMode(mode, RenderStereoModeCount - 1));
      return true;
    case ActionStereoModeToggle:
    {
      // Any stereo mode is switched off first. Off is then the user's choice and the mode chosen
      // before it becomes the previous one, ready for the next toggle.
      if (mode != RenderStereoModeOff)
      {
        SetStereoModeByUser(RenderStereoModeOff);
        return true;
      }
      // Order of preference: the user's current choice unless it is Off, then the previous choice,
      // then the preferred mode from the settings. After choosing side by side and toggling off,
      // the next toggle brings side by side back.
      RenderStereoMode target = GetPreferredPlaybackMode();
      if (m_stereoModeSetByUser != RenderStereoModeUndefined)
      {
        if (m_stereoModeSetByUser != RenderStereoModeOff)
          target = m_stereoModeSetByUser;
        else if (m_lastStereoModeSetByUser != RenderStereoModeOff &&
                 m_lastStereoModeSetByUser != RenderStereoModeUndefined)
          target = m_lastStereoModeSetByUser;
      }
      SetStereoModeByUser(target);
      return true;
    }
    case ActionStereoModeSelect:
      SetStereoModeByUser(GetStereoModeByUserChoice());
      return true;
    case ActionStereoModeToMono:
    {
      // The first call goes to monoscopic, the next one goes back to a stereo mode.
      if (mode != RenderStereoModeMonoscopic)
      {
        SetStereoModeByUser(RenderStereoModeMonoscopic);
        return true;
      }
      // Modes worth returning to; monoscopic is excluded because going back to it would change
      // nothing. After side by side and then monoscopic, the current choice fails this test and
      // the previous one, side by side, is taken.
      const auto usable = [](RenderStereoMode m) {
        return m != RenderStereoModeOff && m != RenderStereoModeMonoscopic &&
               m != RenderStereoModeUndefined;
      };
      RenderStereoMode target = GetPreferredPlaybackMode();
      if (m_stereoModeSetByUser != RenderStereoModeUndefined)
      {
        if (usable(m_stereoModeSetByUser))
          target = m_stereoModeSetByUser;
        else if (usable(m_lastStereoModeSetByUser))
          target = m_lastStereoModeSetByUser;
      }
      SetStereoModeByUser(target);
      return true;
    }
    case ActionStereoModeSet:
    {
      // An unknown name leaves the mode and the remembered choices alone.
      const int set = ConvertStringToGuiStereoMode(action.GetName());
      if (set > -1)
        SetStereoModeByUser(static_cast<RenderStereoMode>(set));
      return true;
    }
    default:
      return false;
  }
}

// Hands the mode to the graphic context. Nothing is redrawn and no notification is shown when the
// context already has it.
void CStereoscopicsManager::ApplyStereoMode(RenderStereoMode mode)
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  const RenderStereoMode current = context.GetStereoMode();
  CLog::Log(LOGDEBUG,
            "StereoscopicsManager::ApplyStereoMode: trying to apply stereo mode. Current: %s | "
            "Target: %s",
            ConvertGuiStereoModeToString(current).c_str(),
            ConvertGuiStereoModeToString(mode).c_str());
  if (current == mode)
    return;
  context.SetNextStereoMode(mode);
  // The mode is switched at the next present: an idle screen must draw one.
  CGUIWindowManager::GetInstance().MarkDirty();
  CLog::Log(LOGDEBUG, "StereoscopicsManager: stereo mode changed to %s",
            ConvertGuiStereoModeToString(mode).c_str());
  GetServices<StereoscopicsServices>()->queueNotification(
      Localized(36501), GetLabelForStereoMode(mode), 5000, true, 1000);
}

void CStereoscopicsManager::OnSettingChanged(const CSetting* setting)
{
  // Other settings are ignored, so this can be called for a change of any of them.
  if (setting == nullptr || setting->GetId() != SettingStereoMode)
    return;
  const RenderStereoMode mode = GetStereoMode();
  CLog::Log(LOGDEBUG, "StereoscopicsManager: stereo mode setting changed to %s",
            ConvertGuiStereoModeToString(mode).c_str());
  ApplyStereoMode(mode);
}

// Follows the start and stop of playback. The answer is false for handled messages too.
bool CStereoscopicsManager::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgPlaybackStarted:
      OnPlaybackStarted();
      break;
    case GuiMsgPlaybackStopped:
    case GuiMsgPlaylistplayerStopped:
      OnPlaybackStopped();
      break;
    default:
      break;
  }
  return false;
}

void CStereoscopicsManager::OnPlaybackStarted()
{
  const int playbackMode = SettingInt(SettingPlaybackMode);
  const RenderStereoMode mode = GetStereoMode();
  // With this policy a flat display stays flat. A display already in stereo goes on, so that a
  // flat video can still switch it off below.
  if (playbackMode == PlaybackIgnore && mode == RenderStereoModeOff)
    return;

  // For a flat video the one possible change is leaving stereo, and only if the user wants stereo
  // to end with playback.
  if (!IsVideoStereoscopic())
  {
    if (mode != RenderStereoModeOff && SettingBool(SettingQuitOnStop))
      SetStereoMode(RenderStereoModeOff);
    return;
  }

  // A choice the user made before this start wins over the playback policy, and no question is
  // asked.
  if (m_stereoModeSetByUser != RenderStereoModeUndefined)
  {
    SetStereoMode(m_stereoModeSetByUser);
    return;
  }

  const RenderStereoMode preferred = GetPreferredPlaybackMode();
  const RenderStereoMode playing = GetStereoModeOfPlayingVideo();
  if (mode != RenderStereoModeOff)
  {
    // An active stereo mode stays when it need not end with playback, or when it already is what
    // the preferred setting would give. Otherwise the policy below decides again.
    if (!SettingBool(SettingQuitOnStop) || mode == preferred ||
        (preferred == RenderStereoModeAutomatic && mode == playing))
      return;
  }

  switch (playbackMode)
  {
    case PlaybackPreferred:
      SetStereoMode(preferred);
      break;
    case PlaybackMono:
      SetStereoMode(RenderStereoModeMonoscopic);
      break;
    case PlaybackAsk:
    {
      auto& messenger = MIVO::MESSAGING::CAppMessenger::Get();
      // Pauses while the question is open. Each way through the dialog, cancelling included, must
      // reach the unpause at the end, or the video stays paused.
      messenger.SendMsg(MIVO::MESSAGING::AppMsgMediaPause);

      std::vector<std::string> entries;
      std::vector<int> modes;
      entries.push_back(Localized(36524) + " (" + GetLabelForStereoMode(preferred) + ")");
      modes.push_back(preferred);
      entries.push_back(GetLabelForStereoMode(RenderStereoModeMonoscopic));
      modes.push_back(RenderStereoModeMonoscopic);
      // The video's own mode is offered only if it adds something: it is a supported stereo mode,
      // and the preferred entry does not already lead to it.
      if (playing != RenderStereoModeOff && playing != preferred &&
          preferred != RenderStereoModeAutomatic && Supports(playing))
      {
        entries.push_back(Localized(36532) + " (" + GetLabelForStereoMode(playing) + ")");
        modes.push_back(RenderStereoModeAutomatic);
      }
      // This last entry has no partner in modes, so entries is one longer. Without the automatic
      // entry, 0 is preferred, 1 monoscopic and 2 this one; with it, 2 is automatic and this one
      // is 3.
      entries.push_back(Localized(36531));
      const size_t chooseAnother = entries.size() - 1;

      const int chosen = GetServices<StereoscopicsServices>()->selectEntry(Localized(36527),
                                                                           entries, -1);
      // A cancelled question changes nothing and remembers no choice.
      if (chosen >= 0)
      {
        RenderStereoMode target = GetStereoMode();
        const auto index = static_cast<size_t>(chosen);
        if (index == chooseAnother)
          target = GetStereoModeByUserChoice();
        else if (index < modes.size())
          target = static_cast<RenderStereoMode>(modes[index]);
        // Remembered as the user's choice, so a further start before playback stops applies it
        // without asking again.
        SetStereoModeByUser(target);
      }

      messenger.SendMsg(MIVO::MESSAGING::AppMsgMediaUnpause);
      break;
    }
    default:
      break;
  }
}

void CStereoscopicsManager::OnPlaybackStopped()
{
  // Uses SetStereoMode, so this Off is not taken for a choice of the user.
  if (SettingBool(SettingQuitOnStop) && GetStereoMode() != RenderStereoModeOff)
    SetStereoMode(RenderStereoModeOff);
  // Off is not copied: after side by side and then Off, the previous choice is still side by side.
  if (m_stereoModeSetByUser != RenderStereoModeOff)
    m_lastStereoModeSetByUser = m_stereoModeSetByUser;
  // Cleared so that the next playback is decided by the settings again.
  m_stereoModeSetByUser = RenderStereoModeUndefined;
}
