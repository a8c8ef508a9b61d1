#pragma once

#include "pvr/channels/PVRChannelGroup.h"

#include <set>

namespace PVR
{

// The group of every channel of one kind, owner of record of the channels:
// they are made here from the back-ends' lists and the database, every other
// group takes its channel objects from here, and a channel no back-end
// delivers any more is deleted here. A hidden channel stays a member with
// number 0.
class CPVRChannelGroupInternal : public CPVRChannelGroup,
                                 public std::enable_shared_from_this<CPVRChannelGroupInternal>
{
public:
  explicit CPVRChannelGroupInternal(bool bRadio);
  ~CPVRChannelGroupInternal() override;

  bool Update() override;
  bool MoveChannel(unsigned int iOldChannelNumber, unsigned int iNewChannelNumber,
                   bool bSaveInDb = true) override;
  bool RemoveMember(const CPVRChannel& channel) override;
  bool AddMember(const CPVRChannel& channel, int iChannelNumber = 0) override;
  bool HasMember(const CPVRChannel& channel) const override;
  using CPVRChannelGroup::HasMember;
  bool IsAllChannelsGroup() const override { return true; }
  int MemberList(CFileItemList& results, bool bVisible = true) const override;
  int HiddenCount() const override;
  int LoadFromDb(bool bCompress = false) override;
  bool MergeMembers(CPVRChannelGroup& source) override;
  bool AddAndUpdateChannels(const CPVRChannelGroup& source,
                            bool bUseBackendChannelNumbers) override;
  bool CreateGuidesForChannels(bool bForce = false) override;
  bool Load() override;
  bool FetchFromClients() override;

  ChannelRef MergeFromAddon(const ChannelRef& channel, unsigned int iChannelNumber);
  void RefreshChannelPaths();
  void CheckGroupName();

  bool TakeChannel(int clientId, const PVR_CHANNEL_INFO& channel) override;

protected:
  std::shared_ptr<CPVRChannelGroupInternal> AllChannels() const override;
  void HiddenChanged(bool bHidden) override;
  bool ListedAsOtherKind(const ChannelKey& key) const override;

private:
  int m_iHiddenChannels = 0;
  // During an update: the other kind's channels, fetched when a member left
  // this kind's list.
  std::set<ChannelKey> m_otherKind;
};

} // namespace PVR
