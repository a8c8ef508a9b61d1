#pragma once

#include "core/ServiceStore.h"

#include <string>

class CFileItemList;

namespace ADDON
{
class CScraper;
}

// What the settings rows ask of choosers not built yet. Called on the GUI
// thread under the GUI lock, from a row's click; each opens a modal dialog.
struct SettingsWindowsServices
{
  // Filled by: addons/windows (WireAddonWindows).
  // Lets the user choose an add-on of a type (id in and out); 1 when one
  // was chosen. Empty: 0, as when the user cancels.
  CServiceSlot<int(int addonType, std::string& addonId, bool allowEmpty, bool showDetails,
                   bool showInstalled, bool showInstallable, bool showMore)>
      selectAddonId;
  // Filled by: application (WireApplication).
  // The profiles window's load: stops playback before the profile is left.
  CServiceSlot<void()> stopPlaying;
  // Filled by: network/services (WireNetworkServices).
  // Stops the network services, which belong to the profile being left.
  CServiceSlot<void()> stopNetworkServices;
  // Filled by: application (WireApplication).
  // Logs in to the profile at index as a choice on the login screen does,
  // ending in its start window; a profile whose settings cannot be loaded
  // ends on the login screen with the master loaded. Empty: nothing loads.
  CServiceSlot<void(int index)> loadProfileAsAtLogin;
  // Filled by: addons/windows (WireAddonWindows).
  // Edits the scraper's own settings (saved to disk only with the flag);
  // true when the dialog ran. Empty: false, nothing edited.
  CServiceSlot<bool(ADDON::CScraper& scraper, bool saveToDisk)> showAddonSettings;
};
