#pragma once

#include "pvr/windows/GUIWindowPVRBase.h"

#include <memory>

namespace PVR
{

// The timers of one kind: one flat list, or rules as folders holding the
// timers they scheduled, after the grouped-layout setting. The first item
// of a root creates a new timer.
class CGUIWindowPVRTimers : public CGUIWindowPVRBase
{
public:
  explicit CGUIWindowPVRTimers(bool radio);
  ~CGUIWindowPVRTimers() override;

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  void AttachObservers() override;

protected:
  bool OnViewItemClicked(const std::shared_ptr<CFileItem>& item, int action) override;
  void GetContextButtons(int item, CContextMenuButtons& buttons) override;
  bool OnContextButton(int item, int button) override;
  void UpdateButtons() override;
  bool Update(const std::string& path, bool updateFilterPath = true) override;
  void OnPrepareFileItems(CFileItemList& items) override;
  std::string ListingPath() const override;

  bool ToggleTimerActive(const CFileItem& item);
  bool EditTimerItem(CFileItem& item);
  bool RenameTimerItem(const CFileItem& item);
  bool DeleteTimerItem(const CFileItem& item);
  bool ShowTimerItem(CFileItem& item);
  bool NewTimer();

private:
  // Follows its models, or leaves them.
  void Follow(bool attach);
  // Inside a rule folder: a timers path that is not a root.
  bool InRuleFolder() const;

  // The rule whose timers are listed; only its title is shown.
  std::shared_ptr<CFileItem> m_ruleItem;
};

} // namespace PVR
