// The start-up skin, and the application's own GUI messages.

#include "application/Application.h"

#include "addons/kinds/SkinInfo.h"
#include "application/AddonLookup.h"
#include "application/ApplicationServices.h"
#include "application/LangInfo.h"
#include "commands/Builtins.h"
#include "core/Log.h"
#include "filesystem/File.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

namespace
{

// Only the existence of these two files matters; their content is not read here. The first tells
// that data was migrated, the second that the user has been told.
constexpr const char* MigratedMarker = "special://home/.mivo_data_was_migrated";
constexpr const char* MigrationShownMarker = "special://home/.mivo_migration_info_shown";

} // namespace

bool CApplication::LoadLanguage(bool reloadServices)
{
  bool fallback = false;
  if (!CLangInfo::GetInstance().SetLanguage(fallback, "", reloadServices))
    return false;
  // Kept for OnMessage, which tells the user once the GUI is ready. When SetLanguage fails, the
  // earlier value stays.
  m_fallbackLanguageLoaded = fallback;
  CSettings& settings = CSettings::Get();
  CLangInfo::GetInstance().SetAudioLanguage(
      settings.GetString(CSettings::SETTING_LOCALE_AUDIOLANGUAGE));
  CLangInfo::GetInstance().SetSubtitleLanguage(
      settings.GetString(CSettings::SETTING_LOCALE_SUBTITLELANGUAGE));
  return true;
}

bool CApplication::LoadStartupSkin()
{
  CSettings& settings = CSettings::Get();
  if (LoadSkin(settings.GetString(CSettings::SETTING_LOOKANDFEEL_SKIN)))
    return true;
  std::string defaultSkin;
  // The default is held by the setting itself. If the setting is missing or not a string setting,
  // the cast gives null and defaultSkin stays empty.
  if (const auto* setting = dynamic_cast<const CSettingString*>(
          settings.GetSetting(CSettings::SETTING_LOOKANDFEEL_SKIN)))
    defaultSkin = setting->GetDefault();
  if (LoadSkin(defaultSkin))
    return true;
  CLog::Log(LOGERROR, "Default skin '%s' not found! Terminating..", defaultSkin.c_str());
  return false;
}

bool CApplication::ActivateFirstWindow()
{
  const auto skin = ADDON::CurrentSkin();
  // Without a skin the home window is used. The result tells the caller whether WindowStartup was
  // the window activated.
  const int first = skin != nullptr ? skin->GetFirstWindow() : WindowHome;
  CGUIWindowManager::GetInstance().ActivateWindow(first);
  return first == WindowStartup;
}

bool CApplication::OnMessage(CGUIMessage& message)
{
  // Playback goes first; a message it handles does not reach the switch.
  if (OnPlaybackMessage(message))
    return true;
  switch (message.GetMessage())
  {
    case GuiMsgExecute:
      if (message.GetStringParam().empty())
        return false;
      return ExecuteVRINAction(message.GetStringParam(), message.GetItem());
    case GuiMsgNotifyAll:
      // Dialogs wait for this message because none can be shown earlier in start-up. The answer
      // stays false, so the notification is not reported as handled.
      if (message.GetParam1() == GuiMsgUiReady)
      {
        CGUIWindowManager::GetInstance().Delete(WindowStartupSplash);
        if (m_fallbackLanguageLoaded)
          GetServices<ApplicationServices>()->showOkDialog(24133, 24134);
        ShowAppMigrationMessage();
      }
      return false;
    default:
      return false;
  }
}

void CApplication::ShowAppMigrationMessage()
{
  if (!XFILE::CFile::Exists(MigratedMarker) || XFILE::CFile::Exists(MigrationShownMarker))
    return;
  // Until the dialog exists the note waits, so that it is seen once.
  if (!GetServices<ApplicationServices>()->showOkDialog(24128, 24129))
    return;
  XFILE::CFile marker;
  // Created empty, and only after the dialog was shown. If it cannot be written, the note appears
  // again at the next start.
  if (marker.OpenForWrite(MigrationShownMarker, true))
    marker.Close();
}
