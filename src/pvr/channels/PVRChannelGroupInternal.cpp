/*
 * Keeps the full channel list of one kind, TV or radio, and reconciles it with the back-ends and
 * the database. An update fetches the delivered channels into a scratch group, merges that into
 * this one and persists the result. Removing a member here hides it and adding one shows it again,
 * so the hidden count has to follow each flag change: list positions and visible numbers are
 * converted with it. Load must end with the recount in RefreshChannelPaths for the same reason.
 * The group must be held by a shared pointer for AllChannels to return it.
 */
#include "pvr/channels/PVRChannelGroupInternal.h"

#include "core/Log.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "gui/LocalizeStrings.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/PVRDatabase.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannelsServices.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"

#include <algorithm>
#include <vector>

namespace PVR
{

namespace
{

// Null covers both a missing and an unopened database, and the failure is logged here, so a caller
// needs a single check.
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

} // namespace

CPVRChannelGroupInternal::CPVRChannelGroupInternal(bool bRadio)
{
  m_bRadio = bRadio;
  m_iGroupType = 1;
  // CheckGroupName later compares the name with this same localized string.
  m_strGroupName = CLocalizeStrings::GetApplicationStrings().Get(19287);
}

CPVRChannelGroupInternal::~CPVRChannelGroupInternal()
{
  Unload();
}

std::shared_ptr<CPVRChannelGroupInternal> CPVRChannelGroupInternal::AllChannels() const
{
  // A group that no shared pointer owns, or that is being destroyed, gets null here, where
  // shared_from_this would throw. The cast is needed because the method is const.
  return std::const_pointer_cast<CPVRChannelGroupInternal>(weak_from_this().lock());
}

bool CPVRChannelGroupInternal::Load()
{
  if (!CPVRChannelGroup::Load())
  {
    CLog::Log(LOGERROR, "PVRChannelGroupInternal - %s - failed to load channels",
              "PVR::CPVRChannelGroupInternal::Load");
    return false;
  }
  // The base load knows nothing of the hidden count; this recounts it before a move relies on it.
  RefreshChannelPaths();
  return true;
}

// Returns how many members the load added, or -1 without a database: 12 members before and 15
// after give 3. An empty result is only logged and is no error.
int CPVRChannelGroupInternal::LoadFromDb(bool bCompress)
{
  const std::shared_ptr<CPVRDatabase> database = OpenDatabase();
  if (database == nullptr)
    return -1;
  const size_t before = Size();
  if (database->Get(*this) <= 0)
    CLog::Log(LOGINFO, "PVRChannelGroupInternal - %s - no channels in the database",
              "PVR::CPVRChannelGroupInternal::LoadFromDb");
  else if (bCompress)
  {
    const auto lock = database->Lock();
    database->Compress(true);
  }
  OrderByNumber();
  return static_cast<int>(Size() - before);
}

bool CPVRChannelGroupInternal::FetchFromClients()
{
  CPVRClients* clients = GetServices<PVRChannelsServices>()->clients();
  return clients != nullptr && clients->GetChannels(*this, IsRadio()) == PVR_RESULT_OK;
}

// A channel delivered twice ends up as one member, since the merge looks it up by client and
// unique id. Number 0 asks for the next free place at the end.
bool CPVRChannelGroupInternal::TakeChannel(int clientId, const PVR_CHANNEL_INFO& channel)
{
  MergeFromAddon(std::make_shared<CPVRChannel>(channel, clientId), 0);
  return true;
}

ChannelRef CPVRChannelGroupInternal::MergeFromAddon(const ChannelRef& channel,
                                                    unsigned int iChannelNumber)
{
  CScopedLock lock(m_critSection);
  const ChannelKey key = KeyOf(*channel);
  const auto existing = m_members.find(key);
  if (existing != m_members.end())
  {
    // The existing object is kept and updated, because other groups share it. The caller must go
    // on with the returned channel, not the one it passed in; the requested number is ignored.
    existing->second.channel->MergeFromAddon(*channel);
    return existing->second.channel;
  }
  // Counted before the append: with 4 members the new one gets number 5.
  const unsigned int number = iChannelNumber != 0 ? iChannelNumber
                                                  : static_cast<unsigned int>(m_members.size()) + 1;
  channel->UpdatePath(m_strGroupName);
  AppendMember(channel, number, 0);
  m_bChanged = true;
  SortAndNumber();
  return channel;
}

bool CPVRChannelGroupInternal::Update()
{
  // Fetching into a separate group means a failed fetch leaves the members here untouched.
  auto source = std::make_shared<CPVRChannelGroupInternal>(IsRadio());
  source->m_bPreventSortAndRenumber = true;
  if (!source->FetchFromClients())
    return false;
  // A channel may leave this kind's list because it turned into the other
  // kind (a TV channel made radio): it is then the same channel, not a
  // deleted one.
  bool left = false;
  {
    const PVR_CHANNEL_GROUP_MEMBERS delivered = source->Members();
    CScopedLock lock(m_critSection);
    left = std::any_of(m_members.begin(), m_members.end(),
                       [&](const auto& member) { return delivered.count(member.first) == 0; });
  }
  std::set<ChannelKey> otherKind;
  // The second fetch is made only when a member is absent from the delivered list, so an ordinary
  // update asks the back-ends once.
  if (left)
  {
    auto other = std::make_shared<CPVRChannelGroupInternal>(!IsRadio());
    other->m_bPreventSortAndRenumber = true;
    if (other->FetchFromClients())
      for (const auto& [key, member] : other->Members())
        otherKind.insert(key);
  }
  {
    CScopedLock lock(m_critSection);
    // Must be set before the merge, during which ListedAsOtherKind answers from it, and is emptied
    // right after so that no later call sees old keys.
    m_otherKind = std::move(otherKind);
  }
  const bool merged = MergeMembers(*source);
  CScopedLock lock(m_critSection);
  m_otherKind.clear();
  return merged;
}

bool CPVRChannelGroupInternal::ListedAsOtherKind(const ChannelKey& key) const
{
  CScopedLock lock(m_critSection);
  return m_otherKind.count(key) != 0;
}

bool CPVRChannelGroupInternal::MergeMembers(CPVRChannelGroup& source)
{
  if (!CPVRChannelGroup::MergeMembers(source))
    return false;
  // The icon search of the group comes with the channel look-ups.
  GetServices<PVRChannelsServices>()->updateTimerChannels();
  return Persist();
}

bool CPVRChannelGroupInternal::AddAndUpdateChannels(const CPVRChannelGroup& source,
                                                    bool bUseBackendChannelNumbers)
{
  CScopedLock lock(m_critSection);
  // MergeFromAddon calls SortAndNumber for every new channel; the flag is held over the loop so
  // that the one call after it does the work.
  m_bPreventSortAndRenumber = true;
  bool changed = false;
  for (const auto& [key, member] : source.Members())
  {
    const ChannelRef& delivered = member.channel;
    const auto existing = m_members.find(key);
    if (existing == m_members.end())
    {
      // A back-end number of 0 also falls back to the next place at the end.
      const unsigned int number = bUseBackendChannelNumbers
                                      ? static_cast<unsigned int>(delivered->AddonNumber())
                                      : 0;
      MergeFromAddon(delivered, number);
      CLog::Log(LOGINFO, "PVRChannelGroupInternal - %s - added %s channel '%s'",
                "PVR::CPVRChannelGroupInternal::AddAndUpdateChannels", m_bRadio ? "radio" : "TV",
                delivered->ChannelName().c_str());
      changed = true;
    }
    else if (existing->second.channel->MergeFromAddon(*delivered))
    {
      CLog::Log(LOGINFO, "PVRChannelGroupInternal - %s - updated %s channel '%s'",
                "PVR::CPVRChannelGroupInternal::AddAndUpdateChannels", m_bRadio ? "radio" : "TV",
                delivered->ChannelName().c_str());
      changed = true;
    }
  }
  m_bPreventSortAndRenumber = false;
  // An added channel sets this flag, while a channel that was merely updated does not set it here,
  // so the return value is tracked separately.
  if (m_bChanged)
    SortAndNumber();
  return changed;
}

bool CPVRChannelGroupInternal::HasMember(const CPVRChannel& channel) const
{
  return !channel.IsHidden();
}

int CPVRChannelGroupInternal::MemberList(CFileItemList& results, bool bVisible) const
{
  int count = 0;
  // Walked under the lock rather than copied: a window lists thousands.
  CScopedLock lock(m_critSection);
  for (const PVRChannelGroupMember& member : m_sortedMembers)
  {
    // Equal values mean the wrong sort: a hidden channel when visible ones are wanted, or a
    // visible one when hidden ones are.
    if (member.channel->IsHidden() == bVisible)
      continue;
    results.Add(ChannelItem(member.channel));
    ++count;
  }
  return count;
}

int CPVRChannelGroupInternal::HiddenCount() const
{
  CScopedLock lock(m_critSection);
  return m_iHiddenChannels;
}

void CPVRChannelGroupInternal::HiddenChanged(bool bHidden)
{
  CScopedLock lock(m_critSection);
  if (bHidden)
    ++m_iHiddenChannels;
  else if (m_iHiddenChannels > 0)
    --m_iHiddenChannels;
}

bool CPVRChannelGroupInternal::RemoveMember(const CPVRChannel& channel)
{
  CScopedLock lock(m_critSection);
  if (!HasMember(channel))
    return false;
  // The argument may be a different object with the same key; the flag has to change on the
  // group's own channel.
  const ChannelRef member = ChannelOf(KeyOf(channel));
  if (member == nullptr)
    return false;
  if (GetServices<PVRChannelsServices>()->isPlayingChannel(*member))
  {
    CGUIDialogOK::ShowAndGetInput(CVariant{19098}, CVariant{19102});
    return false;
  }
  member->SetHidden(!member->IsHidden());
  if (member->IsHidden())
    ++m_iHiddenChannels;
  else if (m_iHiddenChannels > 0)
    --m_iHiddenChannels;
  SortAndNumber();
  // Storing the group makes the database take this lock, so it is given up first. If storing the
  // channel fails, the group is not stored.
  lock.Leave();
  return member->Persist() && Persist();
}

bool CPVRChannelGroupInternal::AddMember(const CPVRChannel& channel, int iChannelNumber)
{
  CScopedLock lock(m_critSection);
  PVRChannelGroupMember member;
  if (!MemberOf(KeyOf(channel), member))
    return false;
  if (member.channel->IsHidden())
  {
    member.channel->SetHidden(false);
    if (m_iHiddenChannels > 0)
      --m_iHiddenChannels;
    SortAndNumber();
  }
  // Without a number the channel goes to the last visible place. With 10 members and 3 hidden,
  // showing one leaves 2 hidden, so it gets 8.
  if (iChannelNumber < 1)
    iChannelNumber = static_cast<int>(m_members.size()) - m_iHiddenChannels;
  // Where the member stands now, after the renumbering above.
  MemberOf(KeyOf(channel), member);
  const bool result = MoveChannel(member.iChannelNumber, static_cast<unsigned int>(iChannelNumber),
                                  true);
  const bool loaded = m_bLoaded;
  // The database takes this group's lock while it stores the group.
  lock.Leave();
  if (loaded)
    member.channel->Persist();
  return result;
}

bool CPVRChannelGroupInternal::MoveChannel(unsigned int iOldChannelNumber,
                                           unsigned int iNewChannelNumber, bool bSaveInDb)
{
  unsigned int hidden = 0;
  {
    CScopedLock lock(m_critSection);
    const auto visible = static_cast<unsigned int>(static_cast<int>(m_members.size()) -
                                                   m_iHiddenChannels);
    // With 10 members, 3 of them hidden, a move from 2 to 9 is first limited to 7, then shifted to
    // list positions 5 and 10. A 0 on either side is passed on unshifted.
    if (iNewChannelNumber > visible)
      iNewChannelNumber = visible;
    hidden = static_cast<unsigned int>(m_iHiddenChannels);
  }
  // Numbers count the visible channels; the hidden ones, numbered 0, come
  // first in the list the move counts in.
  if (iOldChannelNumber >= 1 && iNewChannelNumber >= 1)
  {
    iOldChannelNumber += hidden;
    iNewChannelNumber += hidden;
  }
  return CPVRChannelGroup::MoveChannel(iOldChannelNumber, iNewChannelNumber, bSaveInDb);
}

void CPVRChannelGroupInternal::RefreshChannelPaths()
{
  CScopedLock lock(m_critSection);
  // Counted afresh rather than adjusted, so calling this repeatedly is harmless. Hidden channels
  // keep the path they had.
  m_iHiddenChannels = 0;
  for (const auto& [key, member] : m_members)
  {
    if (member.channel->IsHidden())
      ++m_iHiddenChannels;
    else
      member.channel->UpdatePath(m_strGroupName);
  }
}

void CPVRChannelGroupInternal::CheckGroupName()
{
  const std::string name = CLocalizeStrings::GetApplicationStrings().Get(19287);
  if (GroupName() == name)
    return;
  SetGroupName(name, true);
  // Channel paths are made with the group name, so they have to follow the new one.
  RefreshChannelPaths();
}

bool CPVRChannelGroupInternal::CreateGuidesForChannels(bool /*bForce*/)
{
  // Guide tables are made by the guide container; without it there are none.
  if (!GetServices<PVRChannelsServices>()->isGuideStarted())
    return false;
  // Not under the group lock: making a guide waits for a running update
  // pass, which may look channels up in this group.
  std::vector<ChannelRef> channels;
  {
    CScopedLock lock(m_critSection);
    for (const auto& [key, member] : m_members)
      channels.push_back(member.channel);
  }
  for (const ChannelRef& channel : channels)
  {
    // Channels already marked are skipped; one for which no guide could be made stays unmarked and
    // is tried again on the next call.
    if (channel->GuidesCreated())
      continue;
    const int before = channel->GuideId();
    if (const auto guide = EPG::CEpgContainer::GetInstance().CreateGuideForChannel(channel))
    {
      channel->SetGuidesCreated(true);
      // Only a different guide id marks the channel as changed, so that the Persist below has the
      // new id to store.
      if (guide->EpgID() != before)
        channel->MarkChanged();
    }
  }
  return Persist();
}

} // namespace PVR
