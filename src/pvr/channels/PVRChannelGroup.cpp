/*
 * Keeps one TV or radio group's channels as two views of the same members: a list in display order
 * and a map by channel key. Loading fills both from the database, then merges the list the
 * back-ends deliver, sorts and numbers the members and stores the group. The channel objects are
 * shared with the all-channels group, against which new members are looked up. One lock guards the
 * group's state and must be recursive, because methods call each other while holding it; it is
 * released before observers are told and before the database stores the group.
 */
#include "pvr/channels/PVRChannelGroup.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Util.h"
#include "dialogs/GUIDialogExtendedProgressBar.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "pvr/PVRDatabase.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelsServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingsManager.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace PVR
{

namespace
{

// Gives the shared database only when it exists and is open. Callers must test for null; the
// returned reference keeps the object alive while they use it.
std::shared_ptr<CPVRDatabase> OpenDatabase()
{
  std::shared_ptr<CPVRDatabase> database = GetServices<PVRChannelsServices>()->database();
  if (database == nullptr || !database->IsOpen())
  {
    CLog::Log(LOGERROR, "PVR - failed to open the database");
    return nullptr;
  }
  return database;
}

bool Setting(const char* id)
{
  return CSettings::Get().GetBool(id);
}

const char* Kind(bool radio)
{
  return radio ? "radio" : "TV";
}

} // namespace

CPVRChannelGroup::CPVRChannelGroup()
{
  OnInit();
}

CPVRChannelGroup::CPVRChannelGroup(bool bRadio, int iGroupId, const std::string& strGroupName)
    : m_bRadio(bRadio), m_iGroupId(iGroupId), m_strGroupName(strGroupName)
{
  OnInit();
}

CPVRChannelGroup::CPVRChannelGroup(const PVR_GROUP_INFO& group)
    : m_bRadio(group.bIsRadio), m_strGroupName(RecordText(group.strGroupName)),
      m_iPosition(static_cast<int>(group.iPosition))
{
  OnInit();
}

// Unregisters first, so a settings change can no longer reach a group that is being taken apart.
// The qualified Unload call runs this class's own version, as a destructor can't rely on overrides
// of derived classes.
CPVRChannelGroup::~CPVRChannelGroup()
{
  if (m_bRegistered)
  {
    if (CSettingsManager* settings = CSettings::Get().GetSettingsManager())
      settings->UnregisterCallback(this);
  }
  CPVRChannelGroup::Unload();
}

// Identity and placing are compared here; the members, the hidden flag and the selection play no
// part.
bool CPVRChannelGroup::operator==(const CPVRChannelGroup& right) const
{
  return m_bRadio == right.m_bRadio && m_iGroupType == right.m_iGroupType &&
         m_iGroupId == right.m_iGroupId && m_strGroupName == right.m_strGroupName &&
         m_iPosition == right.m_iPosition;
}

// Runs from each constructor. The registered flag prevents a second registration and tells the
// destructor whether there is one to undo; without a settings manager the group simply gets no
// callbacks.
void CPVRChannelGroup::OnInit()
{
  CSettingsManager* settings = CSettings::Get().GetSettingsManager();
  if (settings == nullptr || m_bRegistered)
    return;
  settings->RegisterCallback(this, {CSettings::SETTING_PVRMANAGER_BACKENDCHANNELORDER,
                                    CSettings::SETTING_PVRMANAGER_USEBACKENDCHANNELNUMBERS});
  m_bRegistered = true;
}

std::shared_ptr<CPVRChannelGroupInternal> CPVRChannelGroup::AllChannels() const
{
  return GetServices<PVRChannelsServices>()->allChannelsGroup(IsRadio());
}

// Adds to both views without looking for duplicates, so the caller must have checked the key: for
// a known key the map would stay as it is while the list gained a second entry. The group is not
// marked changed.
void CPVRChannelGroup::AppendMember(const ChannelRef& channel, unsigned int number,
                                    unsigned int subNumber)
{
  CScopedLock lock(m_critSection);
  PVRChannelGroupMember member{channel, number, subNumber};
  m_sortedMembers.push_back(member);
  m_members.emplace(KeyOf(*channel), member);
}

// ---- loading and updates ----

bool CPVRChannelGroup::Load()
{
  Unload();
  {
    // Read before the members arrive, because MergeMembers decides by the order flag whether
    // add-on numbers place new channels.
    CScopedLock lock(m_critSection);
    m_bUsingBackendChannelOrder = Setting(CSettings::SETTING_PVRMANAGER_BACKENDCHANNELORDER);
    m_bUsingBackendChannelNumbers = Setting(CSettings::SETTING_PVRMANAGER_USEBACKENDCHANNELNUMBERS);
  }
  // A group without a row, with an id below 1, has nothing to read and starts with what the
  // clients deliver.
  const int loaded = GroupID() >= 1 ? LoadFromDb(false) : 0;
  CLog::Log(LOGDEBUG, "PVRChannelGroup - %s - %d channels loaded from the database for group '%s'",
            "PVR::CPVRChannelGroup::Load", loaded, GroupName().c_str());
  if (!Update())
  {
    CLog::Log(LOGERROR, "PVRChannelGroup - %s - failed to update channels",
              "PVR::CPVRChannelGroup::Load");
    return false;
  }
  if (static_cast<int>(Size()) != loaded)
    CLog::Log(LOGDEBUG, "PVRChannelGroup - %s - %d channels added from clients to group '%s'",
              "PVR::CPVRChannelGroup::Load", static_cast<int>(Size()) - loaded,
              GroupName().c_str());
  SortAndNumber();
  CScopedLock lock(m_critSection);
  // Set last: during a first load, Persist does nothing for a group that has a row, so a
  // half-filled list can't replace the stored one. The changed flag stays set meanwhile, and a
  // later Persist stores the group.
  m_bLoaded = true;
  return true;
}

void CPVRChannelGroup::Unload()
{
  CScopedLock lock(m_critSection);
  m_sortedMembers.clear();
  m_members.clear();
}

// Counts what the database added by the growth of the group, so the members should not change from
// elsewhere meanwhile. Without a database the answer is -1, which is distinct from an empty
// group's 0.
int CPVRChannelGroup::LoadFromDb(bool /*bCompress*/)
{
  const std::shared_ptr<CPVRDatabase> database = OpenDatabase();
  if (database == nullptr)
    return -1;
  const size_t before = Size();
  database->Get(*this);
  return static_cast<int>(Size() - before);
}

bool CPVRChannelGroup::FetchFromClients()
{
  CPVRClients* clients = GetServices<PVRChannelsServices>()->clients();
  if (clients == nullptr)
    return false;
  PVR_GROUP_INFO info{};
  {
    // The lock covers only the copying of the request record, so this method does not hold it
    // while the clients answer.
    CScopedLock lock(m_critSection);
    SetRecordText(info.strGroupName, m_strGroupName);
    info.bIsRadio = m_bRadio;
    info.iPosition = static_cast<uint32_t>(m_iPosition);
  }
  return clients->GetChannelGroupMembers(*this, info) == PVR_RESULT_OK;
}

// Takes one delivered member into the group. A channel that the all-channels group doesn't know,
// or one already listed here, is skipped and still answered with true.
bool CPVRChannelGroup::TakeGroupMember(int clientId, const PVR_GROUP_MEMBER_INFO& member)
{
  const std::shared_ptr<CPVRChannelGroupInternal> all = AllChannels();
  if (all == nullptr)
    return true;
  const ChannelRef channel = all->ChannelOf({clientId, static_cast<int>(member.iChannelUniqueId)});
  if (channel == nullptr)
    return true;
  CScopedLock lock(m_critSection);
  if (m_members.count(KeyOf(*channel)) == 0)
    AppendMember(channel, member.iChannelNumber, 0);
  return true;
}

// Lets a temporary group collect the back-end's list, then merges it into this one. Groups of type
// 2, and all groups when synchronising is switched off, keep their members and report success.
bool CPVRChannelGroup::Update()
{
  if (GroupType() == 2 || !Setting(CSettings::SETTING_PVRMANAGER_SYNCCHANNELGROUPS))
    return true;
  CPVRChannelGroup source(IsRadio(), GroupID(), GroupName());
  // The temporary group only collects, so sorting and numbering it would be wasted work.
  source.m_bPreventSortAndRenumber = true;
  source.SetPosition(GetPosition());
  // A back-end that did not answer still has its members: only an answered
  // list, even an empty one, may take them away.
  if (!source.FetchFromClients())
  {
    CLog::Log(LOGWARNING,
              "PVRChannelGroup - %s - the members of group '%s' could not be fetched; "
              "keeping them",
              "PVR::CPVRChannelGroup::Update", GroupName().c_str());
    return true;
  }
  return MergeMembers(source);
}

// Brings the group in line with a delivered list: removes first, then adds, and sorts, notifies
// and stores only if either did something.
bool CPVRChannelGroup::MergeMembers(CPVRChannelGroup& source)
{
  CScopedLock lock(m_critSection);
  // Decided before the removal, so a group that loses all its members in this very update is not
  // taken for a new one.
  const bool useBackendNumbers = m_members.empty() || m_bUsingBackendChannelOrder;
  // Checked before anything is altered: without a database the group keeps its members and the
  // update fails.
  if (OpenDatabase() == nullptr)
    return false;
  const bool removed = RemoveDeletedChannels(source);
  // The adding stands on the left of the condition so that it runs whether or not something was
  // removed; swapped, a removal would skip it.
  if (AddAndUpdateChannels(source, useBackendNumbers) || removed)
  {
    const bool renumbered = SortAndNumber();
    SetChanged();
    const bool newChannels = AnyChannelNew();
    // Observers may call back into the group or wait for other threads, so the lock is given up
    // before they are told.
    lock.Leave();
    NotifyObservers(static_cast<ObservableMessage>(newChannels || removed || renumbered ? 7 : 6));
    return Persist();
  }
  return true;
}

// Adds the delivered channels that this group lacks and the all-channels group knows. With
// back-end numbers, an empty group given channels numbered 1, 2 and 5 places them at 1, 2 and 3,
// since AddMember cuts a number beyond the end down to the next free place.
bool CPVRChannelGroup::AddAndUpdateChannels(const CPVRChannelGroup& source,
                                            bool bUseBackendChannelNumbers)
{
  const std::shared_ptr<CPVRChannelGroupInternal> all = AllChannels();
  CScopedLock lock(m_critSection);
  const bool held = m_bPreventSortAndRenumber;
  // AddMember sorts and numbers after every insertion; holding that back lets the whole batch be
  // ordered once at the end. The former value is put back later, not plain false, so that a hold
  // set by someone else survives.
  m_bPreventSortAndRenumber = true;
  bool added = false;
  // Taken in the back-end's order when its numbers place them: each is
  // then added at its own number or right behind the ones before it.
  std::vector<PVRChannelGroupMember> delivered;
  for (const auto& [key, member] : source.Members())
    delivered.push_back(member);
  if (bUseBackendChannelNumbers)
    std::stable_sort(delivered.begin(), delivered.end(),
                     [](const PVRChannelGroupMember& a, const PVRChannelGroupMember& b) {
                       // As unsigned values, negative add-on numbers become very large and sort
                       // behind the others.
                       return static_cast<unsigned int>(a.channel->AddonNumber()) <
                              static_cast<unsigned int>(b.channel->AddonNumber());
                     });
  for (const PVRChannelGroupMember& member : delivered)
  {
    const ChannelKey key = KeyOf(*member.channel);
    const ChannelRef channel = all != nullptr ? all->ChannelOf(key) : nullptr;
    if (channel == nullptr || m_members.count(key) != 0)
      continue;
    // Zero lies outside AddMember's range and so means the end of the list.
    const int number = bUseBackendChannelNumbers ? member.channel->AddonNumber() : 0;
    AddMember(*channel, number);
    CLog::Log(LOGINFO, "PVRChannelGroup - %s - added %s channel '%s' at position %d in group '%s'",
              "PVR::CPVRChannelGroup::AddAndUpdateChannels", Kind(m_bRadio),
              channel->ChannelName().c_str(), number, m_strGroupName.c_str());
    added = true;
  }
  m_bPreventSortAndRenumber = held;
  SortAndNumber();
  return added;
}

// Takes out the members that the delivered list no longer names. In the all-channels group such a
// channel also leaves the other groups and may lose its database row.
bool CPVRChannelGroup::RemoveDeletedChannels(const CPVRChannelGroup& source)
{
  const PVR_CHANNEL_GROUP_MEMBERS delivered = source.Members();
  CScopedLock lock(m_critSection);
  bool removed = false;
  for (auto it = m_sortedMembers.begin(); it != m_sortedMembers.end();)
  {
    // A copy of the reference, not a reference into the list: the channel is still needed after
    // its map entry is gone.
    const ChannelRef channel = it->channel;
    const ChannelKey key = KeyOf(*channel);
    if (delivered.count(key) != 0)
    {
      ++it;
      continue;
    }
    CLog::Log(LOGINFO, "PVRChannelGroup - %s - deleted %s channel '%s' from group '%s'",
              "PVR::CPVRChannelGroup::RemoveDeletedChannels", Kind(m_bRadio),
              channel->ChannelName().c_str(), m_strGroupName.c_str());
    m_members.erase(key);
    if (IsAllChannelsGroup())
    {
      GetServices<PVRChannelsServices>()->removeFromOtherGroups(*channel);
      // A key that is still listed as the other kind keeps its channel's row; only the membership
      // ends here.
      if (!ListedAsOtherKind(key))
        channel->Delete();
    }
    m_sortedMembers.erase(it);
    m_bChanged = true;
    removed = true;
    // Erasing from the vector invalidates the iterator, so the search starts over; the members
    // already checked are found in the delivered list again and passed.
    it = m_sortedMembers.begin();
  }
  return removed;
}

// ---- members ----

bool CPVRChannelGroup::AddMember(const CPVRChannel& channel, int iChannelNumber)
{
  CScopedLock lock(m_critSection);
  const ChannelKey key = KeyOf(channel);
  if (m_members.count(key) != 0)
    return false;
  // Numbers outside 1 to size + 1 go to the end: with three members, 0 and 7 both become 4, while
  // 2 stays 2.
  if (iChannelNumber < 1 || iChannelNumber > static_cast<int>(m_members.size()) + 1)
    iChannelNumber = static_cast<int>(m_members.size()) + 1;
  PVRChannelGroupMember source;
  if (IsAllChannelsGroup())
  {
    if (!MemberOf(key, source))
      return false;
  }
  else
  {
    const std::shared_ptr<CPVRChannelGroupInternal> all = AllChannels();
    // The entry takes the all-channels group's channel object, not the caller's, so that every
    // group shares one object and sees its changes.
    if (all == nullptr || !all->MemberOf(key, source))
      return false;
  }
  // Placed before the members of its number, so it takes the number asked
  // for and they move on.
  const PVRChannelGroupMember entry{source.channel, static_cast<unsigned int>(iChannelNumber),
                                    source.iSubChannelNumber};
  const auto at = std::find_if(
      m_sortedMembers.begin(), m_sortedMembers.end(),
      [&](const PVRChannelGroupMember& m) { return m.iChannelNumber >= entry.iChannelNumber; });
  // With members 1, 2 and 3, a newcomer asked for at 2 lands between 1 and the old 2; plain
  // counting then turns the old 2 and 3 into 3 and 4.
  m_sortedMembers.insert(at, entry);
  m_members.emplace(key, entry);
  m_bChanged = true;
  SortAndNumber();
  return true;
}

// Finds the member by channel identity (kind, unique id and client) and closes the gap in the
// numbering. False when the channel isn't listed.
bool CPVRChannelGroup::RemoveMember(const CPVRChannel& channel)
{
  CScopedLock lock(m_critSection);
  const auto it = std::find_if(
      m_sortedMembers.begin(), m_sortedMembers.end(),
      [&](const PVRChannelGroupMember& m) { return *m.channel == channel; });
  if (it == m_sortedMembers.end())
    return false;
  // The map entry goes first, because its key is read through the iterator that the next erase
  // invalidates.
  m_members.erase(KeyOf(*it->channel));
  m_sortedMembers.erase(it);
  m_bChanged = true;
  NumberChannels();
  return true;
}

bool CPVRChannelGroup::HasMember(int iChannelId) const
{
  CScopedLock lock(m_critSection);
  return std::any_of(
      m_sortedMembers.begin(), m_sortedMembers.end(),
      [&](const PVRChannelGroupMember& m) { return m.channel->ChannelID() == iChannelId; });
}

bool CPVRChannelGroup::HasMember(const CPVRChannel& channel) const
{
  CScopedLock lock(m_critSection);
  return m_members.count(KeyOf(channel)) != 0;
}

bool CPVRChannelGroup::IsAllChannelsGroup() const
{
  return GroupType() == 1;
}

// Fills the results with the members when bVisible is true, and otherwise with the channels of the
// all-channels group that are missing here. Returns how many items were added.
int CPVRChannelGroup::MemberList(CFileItemList& results, bool bVisible) const
{
  int count = 0;
  if (bVisible)
  {
    CScopedLock lock(m_critSection);
    for (const PVRChannelGroupMember& member : m_sortedMembers)
    {
      results.Add(ChannelItem(member.channel));
      ++count;
    }
    return count;
  }
  // The channels this group leaves out, as the group editor offers them.
  const std::shared_ptr<CPVRChannelGroupInternal> all = AllChannels();
  if (all == nullptr)
    return 0;
  CScopedLock lock(m_critSection);
  for (const PVRChannelGroupMember& member : all->SortedMembers())
  {
    if (m_members.count(KeyOf(*member.channel)) != 0)
      continue;
    results.Add(ChannelItem(member.channel));
    ++count;
  }
  return count;
}

std::shared_ptr<CFileItem> CPVRChannelGroup::ChannelItem(const ChannelRef& channel)
{
  auto item = std::make_shared<CFileItem>(channel->ChannelName());
  item->SetPath(channel->Path());
  item->SetPVRChannelInfoTag(channel);
  return item;
}

// Changes only the list entry and does not sort; the caller has to order the list afterwards.
// False means either that the channel isn't listed or that it has this number already, with no
// sub-number.
bool CPVRChannelGroup::SetChannelNumber(const CPVRChannel& channel, unsigned int iChannelNumber)
{
  CScopedLock lock(m_critSection);
  // The member's own object first: comparing channels locks both, and the
  // channel manager numbers thousands of members one by one.
  auto found = std::find_if(
      m_sortedMembers.begin(), m_sortedMembers.end(),
      [&](const PVRChannelGroupMember& member) { return member.channel.get() == &channel; });
  if (found == m_sortedMembers.end())
    found = std::find_if(
        m_sortedMembers.begin(), m_sortedMembers.end(),
        [&](const PVRChannelGroupMember& member) { return *member.channel == channel; });
  if (found == m_sortedMembers.end())
    return false;
  if (found->iChannelNumber == iChannelNumber && found->iSubChannelNumber == 0)
    return false;
  found->iChannelNumber = iChannelNumber;
  found->iSubChannelNumber = 0;
  m_bChanged = true;
  return true;
}

// Treats both numbers as places in the list, counted from 1. With A B C D E, moving 2 to 4 takes B
// out, leaving A C D E, and inserts it at index 3, which gives A C D B E. A target beyond the end
// means the last place; zero or an unknown source is refused.
bool CPVRChannelGroup::MoveChannel(unsigned int iOldChannelNumber, unsigned int iNewChannelNumber,
                                   bool bSaveInDb)
{
  if (iOldChannelNumber == iNewChannelNumber)
    return true;
  CScopedLock lock(m_critSection);
  OrderByNumber();
  if (iOldChannelNumber == 0 || iOldChannelNumber > m_sortedMembers.size() ||
      iNewChannelNumber == 0)
    return false;
  if (iNewChannelNumber > m_sortedMembers.size())
    iNewChannelNumber = static_cast<unsigned int>(m_sortedMembers.size());
  // A copy, since erasing the entry would leave a reference pointing at its neighbour.
  const PVRChannelGroupMember moved = m_sortedMembers[iOldChannelNumber - 1];
  m_sortedMembers.erase(m_sortedMembers.begin() + (iOldChannelNumber - 1));
  m_sortedMembers.insert(m_sortedMembers.begin() + (iNewChannelNumber - 1), moved);
  // Numbers must be given out in the new order before anything sorts again: the members still
  // carry their old numbers, and sorting by those would undo the move.
  NumberChannels();
  m_bChanged = true;
  const std::string name = moved.channel->ChannelName();
  const bool radio = m_bRadio;
  lock.Leave();
  const bool result = bSaveInDb ? Persist() : true;
  CLog::Log(LOGNOTICE, "CPVRChannelGroup - %s - %s channel '%s' moved to channel number '%d'",
            "PVR::CPVRChannelGroup::MoveChannel", radio ? "radio" : "tv", name.c_str(),
            iNewChannelNumber);
  return result;
}

// Applies the user's edits to the group's own channel; the item's tag serves only to find it.
// Hiding a channel takes it out of the group, while a visible one gets the number asked for.
// Nothing is stored or sorted for the visible case here.
bool CPVRChannelGroup::UpdateChannel(const CFileItem& item, bool bHidden, bool bEPGEnabled,
                                     bool bParentalLocked, int iEPGSource, int iChannelNumber,
                                     const std::string& strChannelName,
                                     const std::string& strIconPath,
                                     const std::string& /*strStreamURL*/, bool bUserSetIcon)
{
  if (!item.HasPVRChannelInfoTag())
    return false;
  CScopedLock lock(m_critSection);
  const ChannelRef channel = ChannelOf(KeyOf(*item.GetPVRChannelInfoTag()));
  if (channel == nullptr)
    return false;
  channel->SetChannelName(strChannelName, true);
  const bool wasHidden = channel->IsHidden();
  channel->SetHidden(bHidden);
  // The hide below finds the channel hidden already and would count nothing.
  if (wasHidden != bHidden)
    HiddenChanged(bHidden);
  channel->SetLocked(bParentalLocked);
  channel->SetIconPath(strIconPath, bUserSetIcon);
  // Other source values leave the channel's present scraper alone.
  if (iEPGSource == 0)
    channel->SetEPGScraper("client");
  channel->SetEPGEnabled(bEPGEnabled);
  if (channel->IsHidden())
  {
    // RemoveMember numbers the rest in list order, so the list has to stand in number order first,
    // or the numbers would be dealt out anew in some older order.
    OrderByNumber();
    RemoveMember(*channel);
  }
  else
    SetChannelNumber(*channel, static_cast<unsigned int>(iChannelNumber));
  return true;
}

// ---- sorting and numbering ----

bool CPVRChannelGroup::SortAndNumber()
{
  CScopedLock lock(m_critSection);
  if (m_bPreventSortAndRenumber)
    return true;
  if (m_bUsingBackendChannelOrder)
    OrderByAddonNumber();
  else
    OrderByNumber();
  const bool renumbered = NumberChannels();
  CopyNumbersToChannels();
  return renumbered;
}

void CPVRChannelGroup::OrderByNumber()
{
  CScopedLock lock(m_critSection);
  if (m_bPreventSortAndRenumber)
    return;
  // The sort must be stable: AddMember puts a newcomer in front of the member with the same number
  // and relies on that order surviving until the renumbering.
  std::stable_sort(m_sortedMembers.begin(), m_sortedMembers.end(),
                   [](const PVRChannelGroupMember& a, const PVRChannelGroupMember& b) {
                     if (a.iChannelNumber != b.iChannelNumber)
                       return a.iChannelNumber < b.iChannelNumber;
                     return a.iSubChannelNumber < b.iSubChannelNumber;
                   });
}

// Sorts by add-on number, then sub-number; the channel name decides only when neither of two equal
// numbers has a sub-number. So 5.2, 5.0 and 5.1 come out as 5.0, 5.1, 5.2.
void CPVRChannelGroup::OrderByAddonNumber()
{
  CScopedLock lock(m_critSection);
  if (m_bPreventSortAndRenumber)
    return;
  std::sort(m_sortedMembers.begin(), m_sortedMembers.end(),
            [](const PVRChannelGroupMember& a, const PVRChannelGroupMember& b) {
              const auto numberA = static_cast<unsigned int>(a.channel->AddonNumber());
              const auto numberB = static_cast<unsigned int>(b.channel->AddonNumber());
              if (numberA != numberB)
                return numberA < numberB;
              const int subA = a.channel->AddonSubNumber();
              const int subB = b.channel->AddonSubNumber();
              if (subA == 0 && subB == 0)
                return a.channel->ChannelName() < b.channel->ChannelName();
              return subA < subB;
            });
}

// Gives each member its number, either the add-on's own or a running count, and reports whether
// one changed. Counting along A, hidden B and C gives 1, 0 and 2, and the closing sort then puts B
// at the front.
bool CPVRChannelGroup::NumberChannels()
{
  CPVRClients* clients = GetServices<PVRChannelsServices>()->clients();
  // Add-on numbers are used only with exactly one enabled client, since two clients could both
  // have a channel 1.
  const bool useAddonNumbers = Setting(CSettings::SETTING_PVRMANAGER_USEBACKENDCHANNELNUMBERS) &&
                               clients != nullptr && clients->EnabledClientCount() == 1;
  CScopedLock lock(m_critSection);
  if (m_bPreventSortAndRenumber)
    return true;
  bool changed = false;
  unsigned int counter = 0;
  for (PVRChannelGroupMember& member : m_sortedMembers)
  {
    unsigned int number = 0;
    unsigned int subNumber = 0;
    // A hidden channel keeps 0 and uses up no count, so the visible ones are numbered without
    // gaps.
    if (member.channel->IsHidden())
    {}
    else if (useAddonNumbers)
    {
      number = static_cast<unsigned int>(member.channel->AddonNumber());
      subNumber = static_cast<unsigned int>(member.channel->AddonSubNumber());
    }
    else
      number = ++counter;
    if (member.iChannelNumber != number || member.iSubChannelNumber != subNumber)
    {
      member.iChannelNumber = number;
      member.iSubChannelNumber = subNumber;
      m_bChanged = true;
      changed = true;
    }
  }
  OrderByNumber();
  CopyNumbersToChannels();
  return changed;
}

void CPVRChannelGroup::CopyNumbersToChannels()
{
  CScopedLock lock(m_critSection);
  // A channel is shared by several groups but holds a single pair of numbers, so only the selected
  // group may write it; otherwise the group numbered last would win.
  if (!m_bSelectedGroup)
    return;
  for (const PVRChannelGroupMember& member : m_sortedMembers)
    member.channel->SetNumbers(member.iChannelNumber, member.iSubChannelNumber);
}

// ---- properties ----

std::string CPVRChannelGroup::GroupName() const
{
  CScopedLock lock(m_critSection);
  return m_strGroupName;
}

// True means that the name changed. The inner block ends the lock before the store begins.
bool CPVRChannelGroup::SetGroupName(const std::string& strGroupName, bool bSaveInDb)
{
  {
    CScopedLock lock(m_critSection);
    if (m_strGroupName == strGroupName)
      return false;
    m_strGroupName = strGroupName;
    m_bChanged = true;
  }
  if (bSaveInDb)
    Persist();
  return true;
}

int CPVRChannelGroup::GroupID() const
{
  CScopedLock lock(m_critSection);
  return m_iGroupId;
}

void CPVRChannelGroup::SetGroupID(int iGroupId)
{
  CScopedLock lock(m_critSection);
  m_iGroupId = iGroupId;
}

int CPVRChannelGroup::GroupType() const
{
  CScopedLock lock(m_critSection);
  return m_iGroupType;
}

void CPVRChannelGroup::SetGroupType(int iGroupType)
{
  CScopedLock lock(m_critSection);
  m_iGroupType = iGroupType;
}

bool CPVRChannelGroup::IsRadio() const
{
  CScopedLock lock(m_critSection);
  return m_bRadio;
}

int CPVRChannelGroup::LastWatched() const
{
  CScopedLock lock(m_critSection);
  return m_iLastWatched;
}

// An unchanged time returns false and never reaches the database. The changed flag isn't touched,
// so a new time alone doesn't cause the whole group to be stored.
bool CPVRChannelGroup::SetLastWatched(int iLastWatched)
{
  return RememberLastWatched(iLastWatched) && StoreLastWatched();
}

bool CPVRChannelGroup::RememberLastWatched(int iLastWatched)
{
  CScopedLock lock(m_critSection);
  if (m_iLastWatched == iLastWatched)
    return false;
  m_iLastWatched = iLastWatched;
  return true;
}

bool CPVRChannelGroup::StoreLastWatched() const
{
  // Without a row there is nothing to update, which counts as success.
  if (GroupID() < 1)
    return true;
  const std::shared_ptr<CPVRDatabase> database = OpenDatabase();
  return database != nullptr && database->TouchLastWatched(*this);
}

bool CPVRChannelGroup::IsHidden() const
{
  CScopedLock lock(m_critSection);
  return m_bHidden;
}

void CPVRChannelGroup::SetHidden(bool bHidden)
{
  CScopedLock lock(m_critSection);
  if (m_bHidden == bHidden)
    return;
  m_bHidden = bHidden;
  m_bChanged = true;
}

int CPVRChannelGroup::GetPosition() const
{
  CScopedLock lock(m_critSection);
  return m_iPosition;
}

void CPVRChannelGroup::SetPosition(int iPosition)
{
  CScopedLock lock(m_critSection);
  if (m_iPosition == iPosition)
    return;
  m_iPosition = iPosition;
  m_bChanged = true;
}

bool CPVRChannelGroup::IsLoaded() const
{
  CScopedLock lock(m_critSection);
  return m_bLoaded;
}

bool CPVRChannelGroup::IsSelected() const
{
  CScopedLock lock(m_critSection);
  return m_bSelectedGroup;
}

void CPVRChannelGroup::SetSelected(bool bSelected)
{
  CScopedLock lock(m_critSection);
  m_bSelectedGroup = bSelected;
}

size_t CPVRChannelGroup::Size() const
{
  CScopedLock lock(m_critSection);
  return m_members.size();
}

bool CPVRChannelGroup::AnyChannelNew() const
{
  CScopedLock lock(m_critSection);
  // A channel without a database row has an id of 0 or less; a new one starts at -1.
  return std::any_of(m_members.begin(), m_members.end(),
                     [](const auto& entry) { return entry.second.channel->ChannelID() <= 0; });
}

bool CPVRChannelGroup::AnyChannelChanged() const
{
  CScopedLock lock(m_critSection);
  return std::any_of(m_members.begin(), m_members.end(),
                     [](const auto& entry) { return entry.second.channel->IsChanged(); });
}

// Changes of the member channels count too, so a group whose own fields are untouched can still
// need storing.
bool CPVRChannelGroup::IsModified() const
{
  CScopedLock lock(m_critSection);
  return m_bChanged || AnyChannelNew() || AnyChannelChanged();
}

// Stores the group if it has something to store and may be stored. A group with a row must have
// been loaded first, while one with the id -1 has no stored members to lose and passes at once.
// True also when there was nothing to do.
bool CPVRChannelGroup::Persist()
{
  CScopedLock lock(m_critSection);
  if (!IsModified() || !(m_bLoaded || m_iGroupId == -1))
    return true;
  if (m_iGroupId == -1)
    m_bLoaded = true;
  const std::shared_ptr<CPVRDatabase> database = OpenDatabase();
  if (database == nullptr)
    return false;
  CLog::Log(LOGDEBUG, "CPVRChannelGroup - %s - persisting channel group '%s' with %d channels",
            "PVR::CPVRChannelGroup::Persist", m_strGroupName.c_str(),
            static_cast<int>(m_members.size()));
  // Cleared before the store, not after it: a change made by another thread while the database
  // works sets the flag again and is picked up by the next Persist.
  m_bChanged = false;
  lock.Leave();
  if (database->Persist(*this))
    return true;
  // Not stored: the next persist must try again.
  CScopedLock relock(m_critSection);
  m_bChanged = true;
  return false;
}

// Hands out a copy, so callers can walk it without holding the group's lock; the shared references
// keep the channels alive even if they leave the group meanwhile.
PVR_CHANNEL_GROUP_SORTED_MEMBERS CPVRChannelGroup::SortedMembers() const
{
  CScopedLock lock(m_critSection);
  return m_sortedMembers;
}

PVR_CHANNEL_GROUP_MEMBERS CPVRChannelGroup::Members() const
{
  CScopedLock lock(m_critSection);
  return m_members;
}

ChannelRef CPVRChannelGroup::ChannelOf(const ChannelKey& key) const
{
  CScopedLock lock(m_critSection);
  const auto it = m_members.find(key);
  return it != m_members.end() ? it->second.channel : nullptr;
}

ChannelRef CPVRChannelGroup::ChannelById(int iChannelId) const
{
  CScopedLock lock(m_critSection);
  for (const auto& [key, member] : m_members)
    if (member.channel->ChannelID() == iChannelId)
      return member.channel;
  return nullptr;
}

bool CPVRChannelGroup::MemberOf(const ChannelKey& key, PVRChannelGroupMember& member) const
{
  CScopedLock lock(m_critSection);
  const auto it = m_members.find(key);
  if (it == m_members.end())
    return false;
  member = it->second;
  // The map copy keeps the numbers of its insertion; the list has today's.
  for (const PVRChannelGroupMember& sorted : m_sortedMembers)
    if (sorted.channel == member.channel)
      member = sorted;
  return true;
}

// ---- look-ups and navigation ----

ChannelRef CPVRChannelGroup::FindByGuideId(int iEpgId) const
{
  CScopedLock lock(m_critSection);
  for (const auto& [key, member] : m_members)
    if (member.channel->GuideId() == iEpgId)
      return member.channel;
  return nullptr;
}

unsigned int CPVRChannelGroup::GetChannelNumber(const CPVRChannel& channel) const
{
  CScopedLock lock(m_critSection);
  const auto it = m_members.find(KeyOf(channel));
  return it != m_members.end() ? it->second.iChannelNumber : 0;
}

// Compares the main number only, so of several sub-channels the first in list order is taken. When
// none matches, the result is an empty item, not null.
std::shared_ptr<CFileItem> CPVRChannelGroup::FindByNumber(unsigned int iChannelNumber) const
{
  CScopedLock lock(m_critSection);
  for (const PVRChannelGroupMember& member : m_sortedMembers)
    if (member.iChannelNumber == iChannelNumber)
      return ChannelItem(member.channel);
  return std::make_shared<CFileItem>();
}

// Walks from the channel to the next visible one, wrapping at both ends. Null means that the start
// is missing or not listed; an empty item means that no other visible channel exists.
std::shared_ptr<CFileItem> CPVRChannelGroup::Step(const ChannelRef& channel, bool bForward) const
{
  if (channel == nullptr)
    return nullptr;
  CScopedLock lock(m_critSection);
  const auto start = std::find_if(
      m_sortedMembers.begin(), m_sortedMembers.end(),
      [&](const PVRChannelGroupMember& m) { return m.channel == channel; });
  if (start == m_sortedMembers.end())
    return nullptr;
  const size_t size = m_sortedMembers.size();
  size_t at = static_cast<size_t>(start - m_sortedMembers.begin());
  // Takes at most size - 1 steps, so the start itself is never offered and a group of hidden
  // channels can't loop forever.
  for (size_t step = 1; step < size; ++step)
  {
    // Adding size before subtracting keeps the unsigned index from going below zero: from 0 in a
    // list of five, going back gives (0 + 5 - 1) % 5 = 4.
    at = bForward ? (at + 1) % size : (at + size - 1) % size;
    const ChannelRef& candidate = m_sortedMembers[at].channel;
    if (!candidate->IsHidden())
      return ChannelItem(candidate);
  }
  return std::make_shared<CFileItem>();
}

std::shared_ptr<CFileItem> CPVRChannelGroup::ChannelAfter(const ChannelRef& channel) const
{
  return Step(channel, true);
}

std::shared_ptr<CFileItem> CPVRChannelGroup::ChannelBefore(const ChannelRef& channel) const
{
  return Step(channel, false);
}

// Picks the member with the latest watch time, leaving out the current channel, those never
// watched and those whose client isn't created. With equal times the first found stays. An empty
// item is returned when none qualifies.
std::shared_ptr<CFileItem> CPVRChannelGroup::LastPlayedChannel(int iCurrentChannel) const
{
  CPVRClients* clients = GetServices<PVRChannelsServices>()->clients();
  CScopedLock lock(m_critSection);
  ChannelRef best;
  for (const auto& [key, member] : m_members)
  {
    const ChannelRef& channel = member.channel;
    if (channel->ChannelID() == iCurrentChannel || channel->LastWatched() <= 0 ||
        clients == nullptr || !clients->ClientIsCreated(channel->ClientID()))
      continue;
    if (best == nullptr || channel->LastWatched() > best->LastWatched())
      best = channel;
  }
  return best != nullptr ? ChannelItem(best) : std::make_shared<CFileItem>();
}

namespace
{

// The picture formats the icon mask admits, by their first bytes (a .tbn is
// a JPEG).
bool IsPicture(const std::string& path)
{
  XFILE::CFile file;
  if (!file.Open(path))
    return false;
  unsigned char head[8] = {};
  // The count is signed: a failed or short read falls below both limits, so the unfilled bytes of
  // the buffer are never compared.
  const ssize_t read = file.Read(head, sizeof(head));
  file.Close();
  static constexpr unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (read >= 8 && std::equal(head, head + 8, png))
    return true;
  return read >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

// A listed file stays inside the icon folder: directly in it by its path,
// and for a local file also once links are resolved.
bool InsideFolder(const std::string& path, const std::string& folder)
{
  std::string parent = PathUtils::GetDirectory(path);
  std::string base = folder;
  // Both sides get a closing slash, so the same folder written with and without one still compares
  // equal.
  PathUtils::AddSlashAtEnd(parent);
  PathUtils::AddSlashAtEnd(base);
  if (parent != base)
    return false;
  // The standard file system library can't resolve such a path, so the comparison above has to
  // suffice.
  if (path.find("://") != std::string::npos)
    return true;
  std::error_code error;
  // A link in the icon folder that points to a picture elsewhere resolves to a different parent
  // and is refused. With the error code given, a missing file is reported through it instead of
  // being thrown.
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  if (error)
    return false;
  const std::filesystem::path root = std::filesystem::canonical(folder, error);
  return !error && real.parent_path() == root;
}

// Turns a channel name into the form in which FindChannelIcons stores file names: legal for a file
// and in lower case, so that "NEWS" finds news.png.
std::string IconKey(const std::string& name)
{
  std::string key = CUtil::MakeLegalFileName(name, CUtil::LegalWin32Compat);
  TextUtils::ToLower(key);
  return key;
}

} // namespace

// Gives members without a usable icon one from the icon folder, matched by file name. The files
// are indexed once by their lower-case base name, then each channel tries its candidate names
// against that index.
void CPVRChannelGroup::FindChannelIcons(bool bUpdateDb)
{
  const std::string folder = CSettings::Get().GetString(CSettings::SETTING_PVRMENU_ICONPATH);
  if (folder.empty())
    return;
  if (OpenDatabase() == nullptr)
    return;
  CFileItemList files;
  XFILE::CDirectory::GetDirectory(folder, files, ".jpg|.png|.tbn", 0);
  // The early exits all come before the progress handle is obtained, so none of them leaves a
  // progress bar unfinished.
  if (files.IsEmpty())
    return;

  CGUIDialogProgressBarHandle* progress = nullptr;
  if (auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogExtendedProgressBar>(
          WindowDialogExtendedProgress))
    progress = dialog->GetHandle(CLocalizeStrings::GetApplicationStrings().Get(19287));

  CScopedLock lock(m_critSection);
  std::map<std::string, std::string> icons;
  for (int i = 0; i < files.Size(); ++i)
  {
    const std::shared_ptr<CFileItem> file = files.Get(i);
    if (file->m_bIsFolder || !InsideFolder(file->GetPath(), folder))
      continue;
    std::string name = PathUtils::GetFileName(file->GetPath());
    // The mask's own extensions go whatever the media lists hold.
    if (PathUtils::HasExtension(name, ".jpg|.png|.tbn"))
      name.erase(name.rfind('.'));
    else
      PathUtils::RemoveExtension(name);
    TextUtils::ToLower(name);
    // The first file of a name stays: if news.jpg is listed before news.png, the second is
    // ignored.
    icons.emplace(name, file->GetPath());
  }

  const bool userSet = CAdvancedSettings::GetInstance().bPVRAutoScanIconsUserSet;
  int i = 0;
  std::vector<ChannelRef> changed;
  for (const auto& [key, member] : m_members)
  {
    const ChannelRef& channel = member.channel;
    if (progress != nullptr)
    {
      progress->SetPercentage(
          std::min(100.0f, static_cast<float>(i) * 100.0f / static_cast<float>(m_members.size())));
      progress->SetText(channel->ChannelName());
    }
    ++i;
    // An empty path names no file, whatever the file layer says of it.
    if (!channel->IconPath().empty() && channel->IconFileExists())
      continue;
    // Cleared before the search, so a path whose file has vanished doesn't remain when no
    // candidate fits.
    channel->SetIconPath("", false);
    // Tried in this order: the add-on's channel name, the shown name, then the unique id padded to
    // eight digits, so 42 looks for 00000042. A file that isn't a picture passes the turn to the
    // next candidate.
    for (const std::string& candidate :
         {IconKey(channel->AddonChannelName()), IconKey(channel->ChannelName()),
          TextUtils::Format("%08d", channel->UniqueID())})
    {
      const auto found = icons.find(candidate);
      if (found == icons.end() || !IsPicture(found->second))
        continue;
      channel->SetIconPath(found->second, userSet);
      break;
    }
    // Collected even when no icon was found, as the cleared path has to reach the database too.
    if (bUpdateDb)
      changed.push_back(channel);
  }
  // Stored without the group's lock: the database takes it while it stores
  // the group.
  lock.Leave();
  for (const ChannelRef& channel : changed)
    channel->Persist();
  if (progress != nullptr)
    progress->MarkFinished();
}

// Renumbers and stores the group when the back-end order or number setting really changed. Changes
// before the services have started are ignored; Load reads both settings itself.
void CPVRChannelGroup::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  if (!GetServices<PVRChannelsServices>()->isStarted())
  {
    CLog::Log(LOGWARNING, "CPVRChannelGroup setting change ignored while PVRManager is starting\n");
    return;
  }
  const std::string& id = setting->GetId();
  if (id != CSettings::SETTING_PVRMANAGER_BACKENDCHANNELORDER &&
      id != CSettings::SETTING_PVRMANAGER_USEBACKENDCHANNELNUMBERS)
    return;
  CScopedLock lock(m_critSection);
  // Both settings are read afresh and compared with the remembered values, so a callback that
  // changes neither costs no renumbering.
  const bool order = Setting(CSettings::SETTING_PVRMANAGER_BACKENDCHANNELORDER);
  const bool numbers = Setting(CSettings::SETTING_PVRMANAGER_USEBACKENDCHANNELNUMBERS);
  const bool changed = order != m_bUsingBackendChannelOrder ||
                       numbers != m_bUsingBackendChannelNumbers;
  m_bUsingBackendChannelOrder = order;
  m_bUsingBackendChannelNumbers = numbers;
  if (!changed)
    return;
  CLog::Log(LOGDEBUG,
            "CPVRChannelGroup - %s - renumbering group '%s' to use the backend channel order "
            "and/or numbers",
            "PVR::CPVRChannelGroup::OnSettingChanged", m_strGroupName.c_str());
  SortAndNumber();
  // Given up before Persist, which can release only its own hold on the lock and would otherwise
  // store while this one still stands.
  lock.Leave();
  Persist();
}

} // namespace PVR
