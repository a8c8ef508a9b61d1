// The JSON-RPC handlers of the methods library, one row a method, bound
// by name to the method table. A namespace adds its rows here.
#include "application/ApplicationWiring.h"

#include "application/Application.h"
#include "application/ApplicationPowerHandling.h"
#include "application/ApplicationVolumeHandling.h"
#include "jsonrpc/lib/MethodHandlerMap.h"
#include "jsonrpc/methods/ApplicationMethods.h"
#include "jsonrpc/methods/FavouritesMethods.h"
#include "jsonrpc/methods/FilesMethods.h"
#include "jsonrpc/methods/GUIMethods.h"
#include "jsonrpc/methods/InputMethods.h"
#include "jsonrpc/methods/RemoteControlServices.h"
#include "jsonrpc/methods/VRINMethods.h"
#include "platform/win32/PowerManager.h"

#include <utility>

namespace
{

// What the GUI, Input, Application and VRIN handlers ask of the application
// object and the power manager.
void WireRemoteControl()
{
  CServiceStore<RemoteControlServices>::Update([](RemoteControlServices& remote) {
    remote.getVolume = [] {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr ? application->GetAppVolume().GetVolumeRatio() : 0.0f;
    };
    remote.setVolume = [](float percent) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->GetAppVolume().SetVolume(percent, true);
    };
    remote.isMuted = [] {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr && application->GetAppVolume().IsMuted();
    };
    remote.isFullScreen = [] {
      const CApplication* application = CApplication::Created();
      return application != nullptr && application->IsFullScreen();
    };
    remote.wakeScreensaver = [] {
      CApplicationPowerHandling& power = CApplicationPowerHandling::GetInstance();
      power.ResetScreenSaver();
      return power.WakeUpScreenSaverAndDPMS(false);
    };
    remote.resetIdleTimer = [] { CApplicationPowerHandling::GetInstance().ResetIdleTimer(); };
    remote.canShutdown = [] { return CPowerManager::GetInstance().CanPowerdown(); };
    remote.canSuspend = [] { return CPowerManager::GetInstance().CanSuspend(); };
    remote.canHibernate = [] { return CPowerManager::GetInstance().CanHibernate(); };
    remote.canReboot = [] { return CPowerManager::GetInstance().CanReboot(); };
  });
}

} // namespace

void WireJsonRpcMethods()
{
  WireRemoteControl();
  using namespace JSONRPC;
  const std::pair<const char*, MethodHandler> rows[] = {
      {"Files.GetSources", &FilesMethods::GetSources},
      {"Files.GetDirectory", &FilesMethods::GetDirectory},
      {"Files.GetFileDetails", &FilesMethods::GetFileDetails},
      {"Files.PrepareDownload", &FilesMethods::PrepareDownload},
      {"Files.Download", &FilesMethods::Download},
      {"Favourites.GetFavourites", &FavouritesMethods::GetFavourites},
      {"Favourites.AddFavourite", &FavouritesMethods::AddFavourite},
      // The screen and the remote: GUI, Input, Application, VRIN.
      {"GUI.GetProperties", &GUIMethods::GetProperties},
      {"GUI.ActivateWindow", &GUIMethods::ActivateWindow},
      {"GUI.ShowNotification", &GUIMethods::ShowNotification},
      {"GUI.SetFullscreen", &GUIMethods::SetFullscreen},
      {"GUI.SetStereoscopicMode", &GUIMethods::SetStereoscopicMode},
      {"GUI.GetStereoscopicModes", &GUIMethods::GetStereoscopicModes},
      {"Input.SendText", &InputMethods::SendText},
      {"Input.ExecuteAction", &InputMethods::ExecuteAction},
      {"Input.Left", &InputMethods::Left},
      {"Input.Right", &InputMethods::Right},
      {"Input.Down", &InputMethods::Down},
      {"Input.Up", &InputMethods::Up},
      {"Input.Select", &InputMethods::Select},
      {"Input.Back", &InputMethods::Back},
      {"Input.ContextMenu", &InputMethods::ContextMenu},
      {"Input.Info", &InputMethods::Info},
      {"Input.Home", &InputMethods::Home},
      {"Input.ShowCodec", &InputMethods::ShowCodec},
      {"Input.ShowOSD", &InputMethods::ShowOSD},
      {"Application.GetProperties", &ApplicationMethods::GetProperties},
      {"Application.SetVolume", &ApplicationMethods::SetVolume},
      {"Application.SetMute", &ApplicationMethods::SetMute},
      {"Application.Quit", &ApplicationMethods::Quit},
      {"VRIN.GetInfoLabels", &CVRINMethods::GetInfoLabels},
      {"VRIN.GetInfoBooleans", &CVRINMethods::GetInfoBooleans},
  };
  for (const auto& [name, handler] : rows)
    CMethodHandlerMap::Register(name, handler);
}
