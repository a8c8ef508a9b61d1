// The application's side of the peripherals: the manager lives from start
// to stop and sees every action first; its devices show toasts, list in the
// select dialog, run commands and switch the joystick.

#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPowerHandling.h"
#include "application/ApplicationServices.h"
#include "application/ApplicationVolumeHandling.h"
#include "application/ApplicationWiring.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogSelect.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "input/manager/InputManager.h"
#include "input/manager/InputManagerServices.h"
#include "items/FileItemList.h"
#include "peripherals/PeripheralDevices.h"
#include "peripherals/PeripheralTypes.h"
#include "peripherals/Peripherals.h"
#include "peripherals/PeripheralsServices.h"
#include "peripherals/dialogs/GUIDialogPeripheralSettings.h"

// Fills slots in three service tables so that the application, the input manager and the
// peripherals reach one another through callbacks. Calls towards the devices go to the
// CPeripherals manager, and apart from initialisation they use Existing and cope with a null
// manager. Calls from the devices go to dialogs, the input manager, the power handling or the
// application. The application and the manager are looked up at each call, not captured, because
// either may be absent when a slot runs.
void WireApplicationPeripherals()
{
  using PERIPHERALS::CPeripherals;
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& app) {
    app.initializePeripherals = [] { CPeripherals::GetInstance().Initialise(); };
    app.clearPeripherals = [] {
      if (CPeripherals* peripherals = CPeripherals::Existing())
        peripherals->Clear();
    };
    app.peripheralsAction = [](const CAction& action) {
      CPeripherals* peripherals = CPeripherals::Existing();
      return peripherals != nullptr && peripherals->OnAction(action);
    };
  });
  CServiceStore<InputManagerServices>::Update([](InputManagerServices& input) {
    input.takePeripheralButton = [](uint32_t& buttonCode, uint32_t& holdTime) {
      CPeripherals* peripherals = CPeripherals::Existing();
      // Without a manager the answer is false, and both reference arguments keep the values the
      // caller gave them.
      return peripherals != nullptr && peripherals->GetNextKeypress(0.0f, buttonCode, holdTime);
    };
    input.imonRemoteCount = [] {
      return PERIPHERALS::CPeripheralImon::GetCountOfImonsConflictingWithJoystick();
    };
  });
  CServiceStore<PeripheralsServices>::Update([](PeripheralsServices& peripherals) {
    peripherals.notify = [](const std::string& caption, const std::string& text) {
      CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, caption, text, 5000, true,
                                            1000);
    };
    peripherals.selectPeripheral = [](const CFileItemList& items, int preselected) {
      auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(
          WindowDialogSelect);
      // A missing dialog and one closed without a choice both answer -1, so the caller cannot tell
      // them apart. Any other answer is the selected index.
      if (dialog == nullptr)
        return -1;
      // The window manager hands out a dialog that may have been used before, so it is reset
      // before anything is filled in. The items go in before the preselection, which is an index
      // into them.
      dialog->Reset();
      dialog->SetHeading(CVariant(35000));
      dialog->SetDetailedList(true);
      dialog->SetItems(items);
      dialog->SetSelected(preselected);
      // The answer is read directly after this call, which relies on Open returning only once the
      // dialog has been closed.
      dialog->Open();
      if (!dialog->IsConfirmed())
        return -1;
      return dialog->GetSelectedIndex();
    };
    peripherals.openPeripheralSettings = [](const CFileItem& item) {
      auto* dialog =
          CGUIWindowManager::GetInstance().GetWindow<PERIPHERALS::CGUIDialogPeripheralSettings>(
              WindowDialogPeripheralSettings);
      CPeripherals* manager = CPeripherals::Existing();
      // The device is looked up again by the item's path, since it may have gone since the list
      // was made. In that case no dialog opens.
      PERIPHERALS::CPeripheral* peripheral = manager != nullptr ? manager->GetByPath(item.GetPath())
                                                                : nullptr;
      if (dialog == nullptr || peripheral == nullptr)
        return;
      // For the skin.
      dialog->SetProperty("vendor", peripheral->VendorIdAsString());
      dialog->SetProperty("product", peripheral->ProductIdAsString());
      dialog->SetProperty("bus", PERIPHERALS::BusTypeToString(peripheral->BusType()));
      dialog->SetProperty("location", peripheral->Location());
      dialog->SetProperty("class", PERIPHERALS::TypeToString(peripheral->Type()));
      dialog->SetProperty("version", peripheral->VersionInfo());
      // The dialog gets the address of the caller's item, not an item made here. Item and
      // properties are set before Open so that they are there when the dialog shows.
      dialog->SetFileItem(&item);
      dialog->Open();
    };
    peripherals.executeAction = [](const std::string& command) {
      CApplication* application = CApplication::GetCreatedInstance();
      // The result is false both when the command fails and when there is no application to run
      // it.
      return application != nullptr && application->ExecuteVRINAction(command);
    };
    peripherals.setJoystickUse = [](bool on) {
      CInputManager::GetInstance().SetJoystickEnabled(on);
    };
    peripherals.notifyError = [](const std::string& caption, const std::string& text) {
      // Differs from notify above only in the kind of toast; the timing arguments are the same.
      CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Error, caption, text, 5000, true,
                                            1000);
    };
    peripherals.playbackState = [] {
      CApplication* application = CApplication::GetCreatedInstance();
      // No application reads as 0, the same as nothing playing.
      if (application == nullptr)
        return 0;
      const CApplicationPlayer& player = application->GetAppPlayer();
      // Pause is tested first, so a paused player gives 2 even if it also counts as playing; 1 is
      // left for playback that is not paused.
      return player.IsPausedPlayback() ? 2 : player.IsPlaying() ? 1 : 0;
    };
    peripherals.wakeUpScreenSaver = [] {
      CApplicationPowerHandling::GetInstance().WakeUpScreenSaverAndDPMS(false);
    };
    peripherals.handOverVolume = [] {
      CApplication* application = CApplication::GetCreatedInstance();
      if (application == nullptr)
        return;
      // Mute is lifted before the level is raised to its maximum, so that neither holds back the
      // sound the amplifier receives. Without an application nothing is changed.
      CApplicationVolumeHandling& volume = application->GetAppVolume();
      // The amplifier does all volume control from now on.
      if (volume.IsMuted())
        volume.UnMute();
      volume.SetVolume(CApplicationVolumeHandling::VOLUME_MAXIMUM, false);
    };
  });
}
