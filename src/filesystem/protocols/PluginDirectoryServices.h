#pragma once

#include "core/ServiceStore.h"
#include "filesystem/protocols/AddonServices.h"

#include <string>

class CVariant;

namespace XFILE
{

// The progress dialog (window 10101) as the wait for a resolving plug-in
// drives it. Called on the thread that waits (the GUI thread or a listing
// job), with the GUI lock as that thread holds it.
class IPluginProgressDialog
{
public:
  virtual ~IPluginProgressDialog() = default;
  // Shown already (the script shows its own).
  virtual bool IsActive() const = 0;
  virtual void SetHeading(const CVariant& heading) = 0;
  // Lines 0 to 2; a string or a string id.
  virtual void SetLine(int line, const CVariant& text) = 0;
  virtual void ShowProgressBar(bool show) = 0;
  virtual void Open() = 0;
  // One progress step of the dialog.
  virtual void Progress() = 0;
  virtual bool IsCanceled() const = 0;
  // The window the close message names (its payload).
  virtual void* GetWindow() = 0;
};

} // namespace XFILE

// What the plug-in folder asks of the application, the window manager, the
// settings and the add-on installer. Called on the thread that lists or
// resolves (the GUI thread or a background listing job) with no lock held,
// except the settings, which plug-in scripts' sort-method calls read on
// their own thread under the plug-in handle lock. Empty: no thread is the
// application's, nothing stops it, nothing renders, no dialog shows, the
// settings are off or empty and nothing gets installed.
struct PluginDirectoryServices
{
  // Filled by: application (WireApplication).
  // Application, once created: the calling thread is its main thread.
  CServiceSlot<bool()> isApplicationThread;
  // Filled by: application (WireApplication).
  // Application, once created: its stop flag is set.
  CServiceSlot<bool()> isApplicationStopping;
  // Filled by: gui/engine (WireGuiEngine).
  // One pass of the render loop (process, frame move, render), so that the GUI
  // keeps drawing while the main thread waits. Main thread.
  CServiceSlot<void()> processRenderLoop;
  // Filled by: dialogs (WireDialogs).
  // The progress dialog; null when there is none.
  CServiceSlot<XFILE::IPluginProgressDialog*()> getProgressDialog;
  // Filled by: settings (WireSettings).
  // Settings: a boolean setting ("filelists.ignorethewhensorting") and a
  // string setting ("musicfiles.trackformat").
  CServiceSlot<bool(const std::string& key)> getSettingBool;
  // Filled by: settings (WireSettings).
  CServiceSlot<std::string(const std::string& key)> getSettingString;
  // Filled by: addons/repository (WireAddonRepository).
  // Installs the add-on with that id from a repository and waits; the add-on
  // once it is installed and enabled, else null. With prompt it first asks the
  // user (the yes/no dialog with strings 24076, 24100, 24101 and the add-on's
  // name) and never installs without the user's yes: a plug-in URL may come
  // from any list (a favourite, a playlist, a remote call). Null as well when
  // the profile may not use the add-on browser, the add-on is installed already
  // or no repository offers it. Empty: null, nothing is installed.
  CServiceSlot<AddonRecordPtr(const std::string& addonId, bool prompt)> installModal;
};
