// The application's reactions to setting changes and setting actions.

#include "application/Application.h"

#include "application/ApplicationPowerHandling.h"
#include "application/ApplicationServices.h"
#include "application/lib/ApplicationMessenger.h"
#include "core/TextUtils.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

using namespace MIVO::MESSAGING;

namespace
{

// Routes a changed or triggered setting, by its id, to the part of the application that has to
// react. OnSettingChanged tests the skin ids first, then the audio ids and last the replay gain
// ids. A skin change ends in one posted ReloadSkin command; m_skinReverting and m_skinReloading
// keep the changes made along the way from starting more reloads or questions. OnSettingAction
// handles settings that act as buttons, and OnSettingsSaving answers from the stop flag alone.
bool IsDefault(const CSetting* setting)
{
  return setting != nullptr && setting->IsDefault();
}

} // namespace

void CApplication::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  const std::string& id = setting->GetId();
  CSettings& settings = CSettings::Get();

  // Swallows the echo of a change made further down. When the font is not at its default, a skin
  // change stores the font's id and calls Reset; the nested call for the font ends here, so one
  // ReloadSkin is posted and not two. The marker is cleared at once and so covers a single call.
  if (!m_skinReverting.empty() && id == m_skinReverting)
  {
    m_skinReverting.clear();
    return;
  }

  if (id == CSettings::SETTING_LOOKANDFEEL_SKIN || id == CSettings::SETTING_LOOKANDFEEL_FONT ||
      id == CSettings::SETTING_LOOKANDFEEL_SKINTHEME ||
      id == CSettings::SETTING_LOOKANDFEEL_SKINCOLORS)
  {
    if (id == CSettings::SETTING_LOOKANDFEEL_SKIN)
    {
      // Colours, theme and fonts belong to the old skin; their resets are
      // not reloads of their own.
      for (const char* dependent :
           {CSettings::SETTING_LOOKANDFEEL_SKINCOLORS, CSettings::SETTING_LOOKANDFEEL_SKINTHEME,
            CSettings::SETTING_LOOKANDFEEL_FONT})
      {
        CSetting* other = settings.GetSetting(dependent);
        // IsDefault answers false for null, so the null test has to come on its own; without it a
        // missing setting would get as far as Reset.
        if (other == nullptr || IsDefault(other))
          continue;
        // The marker holds one id, so it is set afresh right before the Reset it belongs to.
        m_skinReverting = dependent;
        other->Reset();
      }
    }
    else if (id == CSettings::SETTING_LOOKANDFEEL_SKINTHEME)
    {
      m_skinReverting = CSettings::SETTING_LOOKANDFEEL_SKINCOLORS;
      std::string colors = settings.GetString(CSettings::SETTING_LOOKANDFEEL_SKINTHEME);
      // Themes are texture packs ("Blue.xbt"): any extension goes.
      if (const size_t dot = colors.rfind('.'); dot != std::string::npos && dot > 0)
        colors.erase(dot);
      // The colours follow the theme: "Blue.xbt" has become "Blue" and is stored as the colour
      // setting, while "Textures.xbt" or the default theme puts the colours back to their default.
      if (IsDefault(setting) || TextUtils::EqualsNoCase(colors, "Textures"))
      {
        if (CSetting* other = settings.GetSetting(CSettings::SETTING_LOOKANDFEEL_SKINCOLORS))
          other->Reset();
      }
      else
      {
        settings.SetString(CSettings::SETTING_LOOKANDFEEL_SKINCOLORS, colors);
      }
    }
    // A change that brought no nested call leaves the marker set. It would then swallow the next
    // real change of that setting.
    m_skinReverting.clear();
    std::string command = "ReloadSkin";
    // ReloadSkin changes the skin setting itself when it reverts, with m_skinReloading set; the
    // command then goes without "(confirm)" and the user is not asked again. The flag has to be
    // read now, because ReloadSkin clears it before it returns.
    if (id == CSettings::SETTING_LOOKANDFEEL_SKIN && !m_skinReloading)
      command += "(confirm)";
    CAppMessenger::Get().PostMsg(AppMsgExecuteBuiltIn, -1, -1, nullptr, command);
    return;
  }
  if (id == CSettings::SETTING_LOOKANDFEEL_SKINZOOM)
  {
    CGUIMessage message(GuiMsgNotifyAll, 0, 0, GuiMsgInvalidate);
    CGUIWindowManager::GetInstance().SendThreadMessage(message);
    return;
  }

  const auto services = GetServices<ApplicationServices>();
  if (id == CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED)
  {
    const auto* flag = dynamic_cast<const CSettingBool*>(setting);
    if (flag != nullptr && flag->GetValue())
    {
      CAppMessenger::Get().PostMsg(AppMsgSetAudioDspState, 1, 0);
      CAppMessenger::Get().PostMsg(AppMsgPlaylistPlayerRestart);
    }
    else
    {
      // Switching off tells the audio service first and posts the DSP state after the player
      // restart; switching on posts the state before the restart.
      services->audioSettingChanged(setting);
      CAppMessenger::Get().PostMsg(AppMsgPlaylistPlayerRestart);
      CAppMessenger::Get().PostMsg(AppMsgSetAudioDspState, 0, -1);
    }
    return;
  }
  if (id == CSettings::SETTING_AUDIOOUTPUT_GUISOUNDMODE)
  {
    services->audioSettingChanged(setting);
    services->setGuiSoundMode(settings.GetInt(CSettings::SETTING_AUDIOOUTPUT_GUISOUNDMODE));
    return;
  }
  if (id == CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGH)
  {
    services->audioSettingChanged(setting);
    CAppMessenger::Get().PostMsg(AppMsgPlaylistPlayerRestart);
    return;
  }
  // Stays below the branches for single audio ids: they need extra steps, and an id with this
  // prefix would end here without them.
  if (TextUtils::StartsWithNoCase(id, "audiooutput."))
  {
    services->audioSettingChanged(setting);
    return;
  }
  if (TextUtils::EqualsNoCase(id, CSettings::SETTING_MUSICPLAYER_REPLAYGAINTYPE))
    m_replayGain.type = settings.GetInt(id);
  else if (id == CSettings::SETTING_MUSICPLAYER_REPLAYGAINPREAMP)
    m_replayGain.preAmp = settings.GetInt(id);
  else if (id == CSettings::SETTING_MUSICPLAYER_REPLAYGAINNOGAINPREAMP)
    m_replayGain.noGainPreAmp = settings.GetInt(id);
  else if (id == CSettings::SETTING_MUSICPLAYER_REPLAYGAINAVOIDCLIPPING)
    m_replayGain.avoidClipping = settings.GetBool(id);
}

void CApplication::OnSettingAction(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  const std::string& id = setting->GetId();
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  const auto services = GetServices<ApplicationServices>();
  if (id == CSettings::SETTING_LOOKANDFEEL_SKINSETTINGS)
    windows.ActivateWindow(WindowSkinSettings);
  else if (id == CSettings::SETTING_SCREENSAVER_PREVIEW)
    CApplicationPowerHandling::GetInstance().ActivateScreenSaver(true);
  else if (id == CSettings::SETTING_SCREENSAVER_SETTINGS)
    services->openAddonSettings(CSettings::Get().GetString(CSettings::SETTING_SCREENSAVER_MODE));
  else if (id == CSettings::SETTING_AUDIOCDS_SETTINGS)
    services->openAddonSettings(CSettings::Get().GetString(CSettings::SETTING_AUDIOCDS_ENCODER));
  else if (id == CSettings::SETTING_VIDEOSCREEN_GUICALIBRATION)
    windows.ActivateWindow(WindowScreenCalibration);
  else if (id == CSettings::SETTING_VIDEOSCREEN_TESTPATTERN)
    windows.ActivateWindow(WindowTestPattern);
}

bool CApplication::OnSettingsSaving() const
{
  return !m_bStop;
}
