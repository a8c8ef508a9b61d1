#pragma once

#include "core/CriticalSection.h"
#include "pvr/channels/PVRChannelGroup.h"

#include <memory>
#include <string>

class CFileItem;
class CFileItemList;

namespace PVR
{

class CPVRChannelGroups;
class CPVRChannelGroupInternal;

// The TV and the radio group sets: updates over both, the pvr://channels/
// listing, look-ups across both kinds, the last played groups and the icon
// search. Its lock guards the update flags and the played groups only; the
// sets lock themselves, so a running update is kept single by its flag.
class CPVRChannelGroupsContainer
{
public:
  CPVRChannelGroupsContainer();
  virtual ~CPVRChannelGroupsContainer();

  bool Load();
  void Unload();
  bool Update(bool bChannelsOnly = false);

  CPVRChannelGroups* RadioGroups() const { return m_groupsRadio.get(); }
  CPVRChannelGroups* TvGroups() const { return m_groupsTV.get(); }
  CPVRChannelGroups* Get(bool bRadio) const { return bRadio ? RadioGroups() : TvGroups(); }
  std::shared_ptr<CPVRChannelGroupInternal> AllChannelsGroup(bool bRadio) const;
  std::shared_ptr<CPVRChannelGroupInternal> AllChannelsGroupRadio() const;
  std::shared_ptr<CPVRChannelGroupInternal> AllChannelsGroupTV() const;
  ChannelGroupRef SelectedGroup(bool bRadio) const;

  ChannelGroupRef FindGroupById(int iGroupId) const;
  ChannelRef GetChannelById(int iChannelId) const;
  ChannelRef GetChannelByEpgId(int iEpgId) const;
  ChannelRef FindByUniqueId(int iUniqueId, int iClientId) const;
  std::shared_ptr<CFileItem> GetByPath(const std::string& strPath) const;
  // The pvr://channels/ folders: the two kinds, a kind's groups, a group's
  // channels, and with "/.hidden" the channels it leaves out (for the
  // all-channels group, the hidden ones). False for a path outside them.
  bool GetDirectory(const std::string& strPath, CFileItemList& results) const;

  std::shared_ptr<CFileItem> LastPlayedChannel() const;
  ChannelGroupRef LastPlayedGroup(int iChannelId = -1) const;
  void RememberPlayedGroup(const ChannelGroupRef& group);
  ChannelGroupRef PreviousPlayedGroup() const;
  void SearchMissingChannelIcons();

private:
  std::unique_ptr<CPVRChannelGroups> m_groupsRadio;
  std::unique_ptr<CPVRChannelGroups> m_groupsTV;
  mutable CCriticalSection m_critSection;
  bool m_bUpdateChannelsOnly = false;
  bool m_bIsUpdating = false;
  ChannelGroupRef m_lastPlayedGroups[2];
};

} // namespace PVR
