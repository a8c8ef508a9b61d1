#pragma once

#include "core/CriticalSection.h"
#include "pvr/addons/PVRListTarget.h"
#include "pvr/channels/PVRChannelGroup.h"

#include <memory>
#include <string>
#include <vector>

class CFileItem;
class CFileItemList;

namespace PVR
{

class CPVRChannelGroupInternal;

// Every channel group of one kind: the all-channels group first, the others
// by position. It loads them from "TV" and the back-ends, keeps the selected
// one, steps between them and finds channels by their pvr:// path. One
// recursive lock; group locks are taken inside it, and groups persist and
// renumber after it is released.
class CPVRChannelGroups : public IPVRListTarget
{
public:
  explicit CPVRChannelGroups(bool bRadio);
  virtual ~CPVRChannelGroups();

  bool IsRadio() const { return m_bRadio; }

  bool Load();
  bool LoadUserDefinedChannelGroups();
  bool FetchGroupsFromClients();
  bool AddOrUpdateGroup(const CPVRChannelGroup& group, bool bUpdateFromClient);
  bool Update(bool bChannelsOnly);
  bool PersistAll();
  void Clear();
  bool CreateGuidesForChannels();

  std::shared_ptr<CPVRChannelGroupInternal> AllChannelsGroup() const;
  ChannelGroupRef GetLastGroup() const;
  ChannelGroupRef GetById(int iGroupId) const;
  ChannelGroupRef GetByName(const std::string& strName) const;
  std::vector<ChannelGroupRef> GetGroups(bool bExcludeHidden = false) const;
  std::vector<ChannelGroupRef> GroupsOfChannel(const CPVRChannel& channel,
                                               bool bExcludeHidden = false) const;
  int GetGroupList(CFileItemList& results, bool bExcludeHidden = false) const;
  ChannelGroupRef NextGroup(const CPVRChannelGroup& group) const;
  ChannelGroupRef PreviousGroup(const CPVRChannelGroup& group) const;
  ChannelGroupRef LastPlayedGroup(int iChannelId = -1) const;
  ChannelGroupRef SelectedGroup() const;
  bool SelectGroup(const ChannelGroupRef& group);
  // The item of the channel the pvr:// path names; one without a channel
  // when none does.
  std::shared_ptr<CFileItem> GetByPath(const std::string& strPath) const;
  void RemoveFromAllGroups(const CPVRChannel& channel);

  bool AddGroup(const std::string& strName);
  bool DeleteGroup(const CPVRChannelGroup& group);

  size_t Size() const;

  bool TakeGroup(const PVR_GROUP_INFO& group) override;

private:
  void OrderGroups();

  const bool m_bRadio;
  ChannelGroupRef m_selectedGroup;
  std::vector<ChannelGroupRef> m_groups;
  mutable CCriticalSection m_critSection;
};

} // namespace PVR
