#pragma once

#include "pvr/windows/GUIWindowPVRBase.h"

namespace PVR
{

// The channel list of the current group (or the hidden channels of the
// kind), with the broadcast running now on each.
class CGUIWindowPVRChannels : public CGUIWindowPVRBase
{
public:
  explicit CGUIWindowPVRChannels(bool radio);
  ~CGUIWindowPVRChannels() override;

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  void AttachObservers() override;
  bool IsShowingHidden() const { return m_showingHidden; }

protected:
  bool OnViewItemClicked(const std::shared_ptr<CFileItem>& item, int action) override;
  void GetContextButtons(int item, CContextMenuButtons& buttons) override;
  bool OnContextButton(int item, int button) override;
  void UpdateButtons() override;
  bool Update(const std::string& path, bool updateFilterPath = true) override;
  void OnPrepareFileItems(CFileItemList& items) override;
  std::string ListingPath() const override;

private:
  // Follows its models, or leaves them.
  void Follow(bool attach);
  bool ShowManageMenu(const CFileItem& item);
  bool ConfirmAndRefreshEpg(const CFileItem& item);
  void OpenGroupManager();
  void OpenChannelManager();
  bool ShowNotSupported();

  bool m_showingHidden = false;
};

} // namespace PVR
