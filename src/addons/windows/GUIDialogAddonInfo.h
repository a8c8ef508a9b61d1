#pragma once

#include "addons/Addon.h"
#include "gui/engine/GUIDialog.h"
#include "jobs/Job.h"

#include <atomic>
#include <memory>
#include <string>

class CAction;
class CFileItem;

// One add-on on screen (window 10146): its item's "Addon." properties for
// the skin, and the actions on it: install or uninstall, enable or disable,
// another version, its settings, its change log, launching it, and its
// automatic updates. GUI thread, GUI lock held; the change-log download
// reports on a job worker.
class CGUIDialogAddonInfo : public CGUIDialog, public IJobCallback
{
public:
  CGUIDialogAddonInfo();
  ~CGUIDialogAddonInfo() override;

  // Opens the dialog for the add-on item and waits until it closes; false
  // without the window.
  static bool ShowForItem(const std::shared_ptr<CFileItem>& item);

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  bool HasListItems() const override { return true; }
  std::shared_ptr<CFileItem> GetCurrentListItem(int offset = 0) override;

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;

  // Where the change log of the add-on is kept: a name of the program's,
  // not the repository's.
  static std::string ChangelogFile(const std::string& addonId);
  // At most this much of a change log is read.
  static constexpr size_t MaxChangelogBytes = 1024 * 1024;

protected:
  void OnInitWindow() override;

private:
  bool AssignItem(const std::shared_ptr<CFileItem>& item);
  void RefreshControls();
  void ChooseVersion();
  void StartInstall();
  void StartUninstall();
  void SwitchEnabled(bool enable);
  void LaunchAddon();
  void ShowChangelog();
  void ToggleAutoUpdate();
  bool WarnAboutDependents(int heading, int line);
  bool IsDefaultSelectable() const;
  // Launch, enable, settings and the other actions that destroy nothing, in
  // that order: the first of them that can take the focus; 0 for none.
  int FirstHarmlessControl() const;
  // The DSP add-on while audio is processed, or the skin in use: removing
  // or disabling either would pull it from under the running program.
  bool RefusedWhileInUse();

  std::shared_ptr<CFileItem> m_item;
  ADDON::AddonPtr m_localAddon;
  ADDON::AddonPtr m_addon;
  std::atomic<unsigned int> m_jobid{0};
  std::atomic<bool> m_changelog{false};
};
