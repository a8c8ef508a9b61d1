#pragma once

#include "core/CriticalSection.h"
#include "core/Observer.h"
#include "pvr/addons/PVRListTarget.h"
#include "pvr/channels/PVRChannel.h"
#include "settings/lib/ISettingCallback.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CFileItem;
class CFileItemList;

namespace PVR
{

class CPVRChannelGroup;
class CPVRChannelGroupInternal;
using ChannelGroupRef = std::shared_ptr<CPVRChannelGroup>;

struct PVRChannelGroupMember
{
  ChannelRef channel;
  unsigned int iChannelNumber = 0;
  unsigned int iSubChannelNumber = 0;

  bool operator==(const PVRChannelGroupMember& right) const
  {
    return channel == right.channel && iChannelNumber == right.iChannelNumber &&
           iSubChannelNumber == right.iSubChannelNumber;
  }
};
using GroupMemberEntry = PVRChannelGroupMember;

// (client id, unique id): the identity of a channel within one kind.
using ChannelKey = std::pair<int, int>;
using PVR_CHANNEL_GROUP_MEMBERS = std::map<ChannelKey, PVRChannelGroupMember>;
using PVR_CHANNEL_GROUP_SORTED_MEMBERS = std::vector<PVRChannelGroupMember>;

// A numbered list of channels of one kind: the all-channels group or a
// group the user or a back-end defined. It owns its members and their
// numbers in it; the channels are shared with the all-channels group. It
// follows the two numbering settings and reconciles itself with what the
// back-ends deliver. One recursive lock guards it; it takes channel locks
// inside its own, and observers hear of changes after it released it.
class CPVRChannelGroup : public Observable, public ISettingCallback, public IPVRListTarget
{
public:
  CPVRChannelGroup();
  CPVRChannelGroup(bool bRadio, int iGroupId, const std::string& strGroupName);
  explicit CPVRChannelGroup(const PVR_GROUP_INFO& group);
  ~CPVRChannelGroup() override;

  bool operator==(const CPVRChannelGroup& right) const;
  bool operator!=(const CPVRChannelGroup& right) const { return !(*this == right); }

  virtual bool Update();
  virtual bool MoveChannel(unsigned int iOldChannelNumber, unsigned int iNewChannelNumber,
                           bool bSaveInDb = true);
  virtual bool RemoveMember(const CPVRChannel& channel);
  virtual bool AddMember(const CPVRChannel& channel, int iChannelNumber = 0);
  virtual bool HasMember(int iChannelId) const;
  virtual bool HasMember(const CPVRChannel& channel) const;
  virtual bool IsAllChannelsGroup() const;
  // One item a member, visible ones (or hidden ones with the flag clear);
  // the number added.
  virtual int MemberList(CFileItemList& results, bool bVisible = true) const;
  virtual int HiddenCount() const { return 0; }
  virtual void OnInit();
  virtual int LoadFromDb(bool bCompress = false);
  virtual bool MergeMembers(CPVRChannelGroup& source);
  virtual bool AddAndUpdateChannels(const CPVRChannelGroup& source, bool bUseBackendChannelNumbers);
  virtual bool CreateGuidesForChannels(bool /*bForce*/ = false) { return true; }
  virtual bool Load();
  virtual void Unload();
  virtual bool FetchFromClients();
  virtual bool NumberChannels();

  bool RemoveDeletedChannels(const CPVRChannelGroup& source);
  bool SetChannelNumber(const CPVRChannel& channel, unsigned int iChannelNumber);
  bool SortAndNumber();
  void OrderByNumber();
  void OrderByAddonNumber();
  void CopyNumbersToChannels();
  bool UpdateChannel(const CFileItem& item, bool bHidden, bool bEPGEnabled, bool bParentalLocked,
                     int iEPGSource, int iChannelNumber, const std::string& strChannelName,
                     const std::string& strIconPath, const std::string& strStreamURL,
                     bool bUserSetIcon = false);

  std::string GroupName() const;
  bool SetGroupName(const std::string& strGroupName, bool bSaveInDb = false);
  int GroupID() const;
  void SetGroupID(int iGroupId);
  int GroupType() const;
  void SetGroupType(int iGroupType);
  bool IsRadio() const;
  int LastWatched() const;
  // False when the time was already the group's; stored at once.
  bool SetLastWatched(int iLastWatched);
  // The two halves of it, for a caller that stores later.
  bool RememberLastWatched(int iLastWatched);
  bool StoreLastWatched() const;
  bool IsHidden() const;
  void SetHidden(bool bHidden);
  int GetPosition() const;
  void SetPosition(int iPosition);
  bool IsLoaded() const;
  bool IsSelected() const;
  void SetSelected(bool bSelected);
  size_t Size() const;
  bool AnyChannelNew() const;
  bool AnyChannelChanged() const;
  bool IsModified() const;
  bool Persist();

  // Copies, taken under the lock.
  PVR_CHANNEL_GROUP_SORTED_MEMBERS SortedMembers() const;
  PVR_CHANNEL_GROUP_MEMBERS Members() const;
  // The member of a key, or null.
  ChannelRef ChannelOf(const ChannelKey& key) const;
  ChannelRef ChannelById(int iChannelId) const;
  // The member of a key and its numbers; false when none.
  bool MemberOf(const ChannelKey& key, PVRChannelGroupMember& member) const;

  // ---- look-ups and navigation ----
  ChannelRef FindByGuideId(int iEpgId) const;
  // The number the member got when it joined; 0 for no member.
  unsigned int GetChannelNumber(const CPVRChannel& channel) const;
  // An item without a channel when no member has the number (sub-numbers
  // are not compared).
  std::shared_ptr<CFileItem> FindByNumber(unsigned int iChannelNumber) const;
  // The next (previous) visible member, wrapping; null for a channel object
  // that is no member, an item without a channel when no other is visible.
  std::shared_ptr<CFileItem> ChannelAfter(const ChannelRef& channel) const;
  std::shared_ptr<CFileItem> ChannelBefore(const ChannelRef& channel) const;
  // The most recently watched member of a created client other than the
  // given channel id; an item without a channel when there is none.
  std::shared_ptr<CFileItem> LastPlayedChannel(int iCurrentChannel = -1) const;
  // Fills the icons of members whose icon file is missing from the picture
  // files of "pvrmenu.iconpath", matched by name or unique id.
  void FindChannelIcons(bool bUpdateDb);
  static std::shared_ptr<CFileItem> ChannelItem(const ChannelRef& channel);

  void OnSettingChanged(const CSetting* setting) override;
  bool TakeGroupMember(int clientId, const PVR_GROUP_MEMBER_INFO& member) override;

  static ChannelKey KeyOf(const CPVRChannel& channel)
  {
    return {channel.ClientID(), channel.UniqueID()};
  }

protected:
  friend class CPVRDatabase;

  // The all-channels group of this kind: this one, or the group sets'.
  virtual std::shared_ptr<CPVRChannelGroupInternal> AllChannels() const;
  std::shared_ptr<CFileItem> Step(const ChannelRef& channel, bool bForward) const;
  // A member the database or a back-end delivered, in load order.
  void AppendMember(const ChannelRef& channel, unsigned int number, unsigned int subNumber);
  // A member's hidden flag was set from outside the hide and unhide calls.
  virtual void HiddenChanged(bool /*bHidden*/) {}
  // A member that left this kind's list is listed as the other kind now:
  // its stored row stays, for the other kind to take over.
  virtual bool ListedAsOtherKind(const ChannelKey& /*key*/) const { return false; }

  bool m_bRadio = false;
  int m_iGroupType = 0;
  int m_iGroupId = -1;
  std::string m_strGroupName;
  bool m_bLoaded = false;
  bool m_bChanged = false;
  bool m_bUsingBackendChannelOrder = false;
  bool m_bUsingBackendChannelNumbers = false;
  bool m_bSelectedGroup = false;
  bool m_bPreventSortAndRenumber = false;
  int m_iLastWatched = 0;
  bool m_bHidden = false;
  int m_iPosition = 0;
  PVR_CHANNEL_GROUP_SORTED_MEMBERS m_sortedMembers;
  PVR_CHANNEL_GROUP_MEMBERS m_members;
  mutable CCriticalSection m_critSection;

private:
  bool m_bRegistered = false;
};

} // namespace PVR
