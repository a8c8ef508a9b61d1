#pragma once

#include "gui/engine/GUIDialog.h"
#include "windows/GUIViewControl.h"

#include <memory>

class CFileItemList;
class CGUIMessage;

namespace PVR
{
class CPVRChannelGroup;
class CPVRChannelGroups;

// The channel groups of one kind: add, rename, hide and delete groups and
// move channels into and out of them. Unlike the channel manager it edits
// the live groups; OK stores all groups of the kind. GUI thread.
class CGUIDialogPVRGroupManager : public CGUIDialog
{
public:
  CGUIDialogPVRGroupManager();
  ~CGUIDialogPVRGroupManager() override;

  bool OnMessage(CGUIMessage& message) override;

  // Set by the opener; kept between openings.
  void SetRadio(bool radio) { m_bIsRadio = radio; }
  bool IsRadio() const { return m_bIsRadio; }

  // Read by the tests.
  const std::shared_ptr<CPVRChannelGroup>& SelectedGroup() const { return m_selectedGroup; }
  int GroupIndex() const { return m_iSelectedChannelGroup; }
  const CFileItemList& GroupEntries() const { return *m_channelGroups; }
  const CFileItemList& ChannelEntries() const { return *m_ungroupedChannels; }
  const CFileItemList& MemberEntries() const { return *m_groupMembers; }

protected:
  void OnInitWindow() override;
  void OnDeinitWindow(int nextWindowID) override;
  void OnWindowLoaded() override;
  void OnWindowUnload() override;

  void RefreshGroupView();
  bool DispatchGroupClick(const CGUIMessage& message);
  bool OnAddGroupClicked(const CGUIMessage& message);
  bool OnRenameGroupClicked(const CGUIMessage& message);
  bool OnDeleteGroupClicked(const CGUIMessage& message);
  bool OnChannelEntryClicked(const CGUIMessage& message);
  bool OnMemberEntryClicked(const CGUIMessage& message);
  bool OnGroupEntryClicked(const CGUIMessage& message);
  bool OnHiddenToggled(const CGUIMessage& message);
  bool PersistGroups(const CGUIMessage& message);

private:
  CPVRChannelGroups* Groups() const;

  std::shared_ptr<CPVRChannelGroup> m_selectedGroup;
  bool m_bIsRadio = false;
  int m_iSelectedUngroupedChannel = 0;
  int m_iSelectedGroupedChannel = 0;
  int m_iSelectedChannelGroup = 0;
  std::unique_ptr<CFileItemList> m_ungroupedChannels;
  std::unique_ptr<CFileItemList> m_groupMembers;
  std::unique_ptr<CFileItemList> m_channelGroups;
  CGUIViewControl m_viewUngroupedChannels;
  CGUIViewControl m_viewGroupMembers;
  CGUIViewControl m_viewChannelGroups;
};

} // namespace PVR
