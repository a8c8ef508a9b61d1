#include "addons/kinds/SkinInfo.h"
#include "application/AddonLookup.h"
#include "application/Application.h"
#include "application/ApplicationServices.h"
#include "application/lib/ApplicationMessenger.h"
#include "core/Log.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/StereoscopicsManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "profiles/ProfilesManager.h"
#include "windows/TopWindowsServices.h"

using namespace MIVO::MESSAGING;

namespace
{
// A profile that could not be entered leaves the program as a log-off does:
// the master loaded for the login screen, which then shows. Nothing of the
// failed profile stays current, and the window the load came from (the
// profiles window is the master's alone) is left.
void ReturnToLoginScreen(const ApplicationServices& services)
{
  CProfilesManager& profiles = CProfilesManager::GetInstance();
  if (!profiles.LoadProfile(0))
    CLog::Log(LOGERROR, "CApplication: the master profile could not be loaded again");
  services.controlNetworkServices(true);
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  if (windows.GetActiveWindow() != WindowLoginScreen)
    windows.ActivateWindow(WindowLoginScreen);
}
} // namespace

bool CApplication::ShowLoginScreen()
{
  const CProfilesManager* profiles = CProfilesManager::Created();
  if (profiles == nullptr || !profiles->UsingLoginScreen())
    return false;
  CGUIWindowManager::GetInstance().ActivateWindow(WindowLoginScreen);
  return true;
}

bool CApplication::LoadProfileAtLogin(int index)
{
  CProfilesManager& profiles = CProfilesManager::GetInstance();
  if (index < 0 || static_cast<size_t>(index) >= profiles.GetNumberOfProfiles())
    return false;
  const auto services = GetServices<ApplicationServices>();
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();

  // What runs for the profile being left stops before its settings go.
  services->stopLoginServiceAddons();
  StopPVRManager();
  CAppMessenger::Get().SendMsg(AppMsgSetAudioDspState, 0, -1);

  if (index == 0 && profiles.GetCurrentProfileIndex() == 0)
  {
    if (CGUIWindow* home = windows.GetWindow(WindowHome))
      home->ResetControlStates();
  }
  else
  {
    services->controlNetworkServices(false);
    // A profile whose settings cannot be read is not entered: nothing of it
    // would be its own.
    if (!profiles.LoadProfile(static_cast<size_t>(index)))
    {
      ReturnToLoginScreen(*services);
      return false;
    }
  }
  services->controlNetworkServices(true);

  profiles.UpdateCurrentProfileDate();
  profiles.Save();

  if (static_cast<size_t>(index) != profiles.GetLastUsedProfileIndex())
  {
    PLAYLIST::CPlayListPlayer& playlists = PLAYLIST::CPlayListPlayer::GetInstance();
    playlists.ClearPlaylist(PLAYLIST::PlaylistVideo);
    playlists.ClearPlaylist(PLAYLIST::PlaylistMusic);
    playlists.SetCurrentPlaylist(PLAYLIST::PlaylistNone);
  }

  services->reloadAddons();
  // The skin reload of the language load must not save: the settings are
  // the new profile's own, as just read.
  m_saveSkinOnUnloading = false;
  m_bAutostartScript = true;

  if (!LoadLanguage(true))
  {
    CLog::Log(LOGFATAL, "CGUIWindowLoginScreen: unable to load language for profile \"%s\"",
              profiles.GetCurrentProfile().getName().c_str());
    return false;
  }

  GetServices<TopWindowsServices>()->refreshWeather();
  services->initializeJsonRpc();
  services->startServiceAddons();
  StartPVRManager();

  const auto skin = ADDON::CurrentSkin();
  const int first = skin != nullptr ? skin->GetFirstWindow() : WindowHome;
  windows.ReplaceWindow(first);
  UpdateLibraries();
  CStereoscopicsManager::GetInstance().SetStereoMode(RenderStereoModeOff);
  CAppMessenger::Get().SendMsg(AppMsgSetAudioDspState, 1, 0);

  // The start-up animation says so itself when it ends.
  if (first != WindowStartup)
    windows.SendThreadMessage(CGUIMessage(GuiMsgNotifyAll, 0, 0, GuiMsgUiReady));
  return true;
}
