/*
 * Keeps the channel groups of one kind, radio or TV, as a list whose front entry is the
 * all-channels group. Loading puts that group in first, merges the database rows into the list,
 * loads the channels, then the other groups, and ends by choosing the selected group. Groups from
 * the database and from the clients both pass through AddOrUpdateGroup, which matches them to
 * existing entries and sorts the list again. Several methods walk a snapshot from GetGroups, so
 * the lock is not held by them while groups do their own work. The lock is recursive, so locked
 * methods may call the small look-ups.
 */
#include "pvr/channels/PVRChannelGroups.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pvr/PVRDatabase.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelsServices.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cstdlib>

namespace PVR
{

namespace
{

// Absent and closed databases look the same to callers: null, already logged. Load and DeleteGroup
// both turn that into false.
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

// For log text; paths need the lower-case form from PathKind.
const char* Kind(bool radio)
{
  return radio ? "radio" : "TV";
}

// Must agree with the folder names that CPVRChannelGroupsContainer::GetDirectory lists and parses:
// GetGroupList builds paths from it and GetByPath compares against it.
const char* PathKind(bool radio)
{
  return radio ? "radio" : "tv";
}

// The file part of a pvr:// URL without a trailing slash.
std::string FilePart(const std::string& path)
{
  std::string file = CURL(path).GetFileName();
  PathUtils::RemoveSlashAtEnd(file);
  return file;
}

} // namespace

CPVRChannelGroups::CPVRChannelGroups(bool bRadio) : m_bRadio(bRadio) {}

CPVRChannelGroups::~CPVRChannelGroups()
{
  Clear();
}

void CPVRChannelGroups::Clear()
{
  CScopedLock lock(m_critSection);
  m_groups.clear();
}

size_t CPVRChannelGroups::Size() const
{
  CScopedLock lock(m_critSection);
  return m_groups.size();
}

// ---- loading and updates ----

bool CPVRChannelGroups::Load()
{
  const char* function = "PVR::CPVRChannelGroups::Load";
  const std::shared_ptr<CPVRDatabase> database = OpenDatabase();
  if (database == nullptr)
    return false;
  std::shared_ptr<CPVRChannelGroupInternal> all;
  {
    // Emptying the list and adding the new front entry happen under one hold of the lock, so no
    // other thread finds the list without its all-channels group in between. The entry must exist
    // before the database is read, because AddOrUpdateGroup writes a stored all-channels row into
    // the front entry.
    CScopedLock lock(m_critSection);
    Clear();
    CLog::Log(LOGDEBUG, "CPVRChannelGroups - %s - loading all %s channel groups", function,
              Kind(m_bRadio));
    all = std::make_shared<CPVRChannelGroupInternal>(m_bRadio);
    m_groups.push_back(all);
  }
  database->Get(m_bRadio, [this](CPVRChannelGroup& group) { AddOrUpdateGroup(group, false); });
  CLog::Log(LOGDEBUG, "CPVRChannelGroups - %s - %zu %s groups fetched from the database", function,
            Size(), Kind(m_bRadio));
  // The other groups find their channels through the all-channels group, so its channels must be
  // loaded before LoadUserDefinedChannelGroups runs.
  if (!all->Load())
  {
    CLog::Log(LOGERROR, "CPVRChannelGroups - %s - failed to load channels", function);
    return false;
  }
  if (!LoadUserDefinedChannelGroups())
  {
    CLog::Log(LOGERROR, "CPVRChannelGroups - %s - failed to load channel groups", function);
    return false;
  }
  // -1 asks for the most recently watched visible group whatever its channels. When no group has
  // been watched yet, the all-channels group is selected.
  ChannelGroupRef selected = LastPlayedGroup(-1);
  SelectGroup(selected != nullptr ? selected : AllChannelsGroup());
  CLog::Log(LOGDEBUG, "CPVRChannelGroups - %s - %zu %s channel groups loaded", function, Size(),
            Kind(m_bRadio));
  return Size() > 0;
}

// Optionally merges the clients' groups in, then loads the members of every group but the
// all-channels one, which Load has already filled. The first group that fails to load ends the
// whole step with false, before anything is deleted or persisted here.
bool CPVRChannelGroups::LoadUserDefinedChannelGroups()
{
  const char* function = "PVR::CPVRChannelGroups::LoadUserDefinedChannelGroups";
  const bool sync = CSettings::Get().GetBool(CSettings::SETTING_PVRMANAGER_SYNCCHANNELGROUPS);
  std::vector<ChannelGroupRef> empty;
  {
    CScopedLock lock(m_critSection);
    if (sync)
    {
      const size_t before = m_groups.size();
      FetchGroupsFromClients();
      CLog::Log(LOGDEBUG,
                "CPVRChannelGroups - %s - %zu new user defined %s channel groups fetched from "
                "clients",
                function, m_groups.size() - before, Kind(m_bRadio));
    }
    else
    {
      CLog::Log(LOGDEBUG,
                "CPVRChannelGroups - %s - 'synchannelgroups' is disabled; skipping groups from "
                "clients",
                function);
    }
    // Iterates over a copy, so a change to m_groups made while a group loads cannot invalidate the
    // loop.
    const std::vector<ChannelGroupRef> groups = m_groups;
    for (const ChannelGroupRef& group : groups)
    {
      if (group->IsAllChannelsGroup())
        continue;
      if (!group->Load())
      {
        CLog::Log(LOGDEBUG, "CPVRChannelGroups - %s - failed to load channel group '%s'", function,
                  group->GroupName().c_str());
        return false;
      }
      // Empty groups are collected only while syncing; with the setting off, a group without
      // channels stays in the list.
      if (sync && group->Size() == 0)
        empty.push_back(group);
    }
  }
  // Deleting waits until the lock above is released, since DeleteGroup goes to the database and
  // may select another group. The references in this vector keep each group alive after it has
  // left m_groups.
  for (const ChannelGroupRef& group : empty)
  {
    CLog::Log(LOGDEBUG, "CPVRChannelGroups - %s - deleting empty group '%s'", function,
              group->GroupName().c_str());
    DeleteGroup(*group);
  }
  return sync ? PersistAll() : true;
}

// Hands this object to the clients as the target for their groups, which arrive through TakeGroup.
// A disabled setting counts as success, a missing client set as failure.
bool CPVRChannelGroups::FetchGroupsFromClients()
{
  if (!CSettings::Get().GetBool(CSettings::SETTING_PVRMANAGER_SYNCCHANNELGROUPS))
    return true;
  CPVRClients* clients = GetServices<PVRChannelsServices>()->clients();
  return clients != nullptr && clients->GetChannelGroups(*this, m_bRadio) == PVR_RESULT_OK;
}

// True says only that the group was taken; the result of storing it is not passed on.
bool CPVRChannelGroups::TakeGroup(const PVR_GROUP_INFO& info)
{
  const CPVRChannelGroup group(info);
  AddOrUpdateGroup(group, true);
  return true;
}

// Finds the entry to update or makes a new one. The all-channels group maps to the front entry, a
// positive id is matched by id alone, and anything else by name. So id 5 named "News" renames the
// entry with id 5, while id -1 named "News" updates the entry already called "News".
bool CPVRChannelGroups::AddOrUpdateGroup(const CPVRChannelGroup& group, bool bUpdateFromClient)
{
  const std::string name = group.GroupName();
  const int id = group.GroupID();
  // With neither a name nor a positive id there is nothing to match by; the group is skipped and
  // this counts as success.
  if (name.empty() && id <= 0)
    return true;
  ChannelGroupRef target;
  {
    CScopedLock lock(m_critSection);
    if (group.IsAllChannelsGroup())
      target = m_groups.empty() ? nullptr : m_groups.front();
    else if (id > 0)
      target = GetById(id);
    else
      target = GetByName(name);
    if (target == nullptr)
    {
      target = std::make_shared<CPVRChannelGroup>(group.IsRadio(), id, name);
      m_groups.push_back(target);
    }
    // A negative id carries no information, so an entry matched by name keeps the id it has.
    if (id >= 0)
      target->SetGroupID(id);
    target->SetGroupName(name, false);
    target->SetGroupType(group.GroupType());
    target->SetPosition(group.GetPosition());
    // The last-watched time and the hidden flag are taken from database rows only. An update from
    // a client leaves the local values alone.
    if (!bUpdateFromClient)
    {
      target->SetLastWatched(group.LastWatched());
      target->SetHidden(group.IsHidden());
    }
  }
  // The position may just have changed, so the list is sorted before the group is stored. Groups
  // read from the database are not written back.
  OrderGroups();
  return bUpdateFromClient ? target->Persist() : true;
}

void CPVRChannelGroups::OrderGroups()
{
  CScopedLock lock(m_critSection);
  // The all-channels group stays first whatever its position says.
  const auto before = [](const ChannelGroupRef& a, const ChannelGroupRef& b) {
    if (a->IsAllChannelsGroup() != b->IsAllChannelsGroup())
      return a->IsAllChannelsGroup();
    return a->GetPosition() < b->GetPosition();
  };
  // The stable sort keeps groups of equal position in their present order: News 2, Sport 1, Kids 2
  // becomes Sport, News, Kids. The check first avoids a sort when nothing has moved.
  if (!std::is_sorted(m_groups.begin(), m_groups.end(), before))
    std::stable_sort(m_groups.begin(), m_groups.end(), before);
}

// With bChannelsOnly set or the sync setting off, only the all-channels group is updated;
// otherwise the clients' groups are fetched first and every group is updated.
bool CPVRChannelGroups::Update(bool bChannelsOnly)
{
  const bool syncGroups = !bChannelsOnly &&
                          CSettings::Get().GetBool(CSettings::SETTING_PVRMANAGER_SYNCCHANNELGROUPS);
  if (syncGroups)
    FetchGroupsFromClients();
  bool result = true;
  {
    CScopedLock lock(m_critSection);
    const std::vector<ChannelGroupRef> groups = m_groups;
    for (const ChannelGroupRef& group : groups)
    {
      if (!syncGroups && !group->IsAllChannelsGroup())
        continue;
      // Update stands on the left of &&, so one failing group does not keep the later ones from
      // being updated. PersistAll uses the same order.
      result = group->Update() && result;
    }
  }
  // Persisting comes first, so the groups that did update are stored even when another one failed.
  return PersistAll() && result;
}

bool CPVRChannelGroups::PersistAll()
{
  CLog::Log(LOGDEBUG, "CPVRChannelGroups - %s - persisting all changes in channel groups",
            "PVR::CPVRChannelGroups::PersistAll");
  bool result = true;
  for (const ChannelGroupRef& group : GetGroups())
    result = group->Persist() && result;
  return result;
}

// The all-channels group does this work for the whole set. False when the list holds no such
// group.
bool CPVRChannelGroups::CreateGuidesForChannels()
{
  bool result = false;
  for (const ChannelGroupRef& group : GetGroups())
    if (group->IsAllChannelsGroup())
      result = group->CreateGuidesForChannels();
  return result;
}

// ---- look-ups and navigation ----

std::shared_ptr<CPVRChannelGroupInternal> CPVRChannelGroups::AllChannelsGroup() const
{
  // Relies on the all-channels group being the front entry, which Load sets up and OrderGroups
  // preserves. Null for an empty list or a front entry of another type.
  CScopedLock lock(m_critSection);
  return m_groups.empty() ? nullptr
                          : std::dynamic_pointer_cast<CPVRChannelGroupInternal>(m_groups.front());
}

ChannelGroupRef CPVRChannelGroups::GetLastGroup() const
{
  CScopedLock lock(m_critSection);
  return m_groups.empty() ? nullptr : m_groups.back();
}

ChannelGroupRef CPVRChannelGroups::GetById(int iGroupId) const
{
  CScopedLock lock(m_critSection);
  for (const ChannelGroupRef& group : m_groups)
    if (group->GroupID() == iGroupId)
      return group;
  return nullptr;
}

// The comparison is exact, including case, and hidden groups are found too.
ChannelGroupRef CPVRChannelGroups::GetByName(const std::string& strName) const
{
  CScopedLock lock(m_critSection);
  for (const ChannelGroupRef& group : m_groups)
    if (group->GroupName() == strName)
      return group;
  return nullptr;
}

// The copy holds its own references, so callers can walk it without the lock and the groups stay
// alive even if they are removed meanwhile.
std::vector<ChannelGroupRef> CPVRChannelGroups::GetGroups(bool bExcludeHidden) const
{
  CScopedLock lock(m_critSection);
  std::vector<ChannelGroupRef> groups;
  for (const ChannelGroupRef& group : m_groups)
    if (!bExcludeHidden || !group->IsHidden())
      groups.push_back(group);
  return groups;
}

std::vector<ChannelGroupRef> CPVRChannelGroups::GroupsOfChannel(const CPVRChannel& channel,
                                                                bool bExcludeHidden) const
{
  std::vector<ChannelGroupRef> groups;
  for (const ChannelGroupRef& group : GetGroups(bExcludeHidden))
    if (group->HasMember(channel))
      groups.push_back(group);
  return groups;
}

int CPVRChannelGroups::GetGroupList(CFileItemList& results, bool bExcludeHidden) const
{
  int count = 0;
  for (const ChannelGroupRef& group : GetGroups(bExcludeHidden))
  {
    const std::string name = group->GroupName();
    auto item = std::make_shared<CFileItem>(
        TextUtils::Format("pvr://channels/%s/%s/", PathKind(m_bRadio), name.c_str()), true);
    item->SetLabel(name);
    results.Add(item);
    ++count;
  }
  return count;
}

// Returns the first visible group after the given one and wraps round at the end. With All, News
// (hidden) and Sport, the step from All gives Sport and the step from Sport gives All. A group
// that is not in the list leads to the first visible one, and if all are hidden the all-channels
// group is returned.
ChannelGroupRef CPVRChannelGroups::NextGroup(const CPVRChannelGroup& group) const
{
  CScopedLock lock(m_critSection);
  const int id = group.GroupID();
  bool passed = false;
  for (const ChannelGroupRef& candidate : m_groups)
  {
    if (passed && !candidate->IsHidden())
      return candidate;
    if (candidate->GroupID() == id)
      passed = true;
  }
  for (const ChannelGroupRef& candidate : m_groups)
    if (!candidate->IsHidden())
      return candidate;
  return AllChannelsGroup();
}

// Mirror of NextGroup: walks backwards and wraps from the front to the last visible group. If all
// are hidden, the last entry is returned.
ChannelGroupRef CPVRChannelGroups::PreviousGroup(const CPVRChannelGroup& group) const
{
  CScopedLock lock(m_critSection);
  const int id = group.GroupID();
  bool passed = false;
  for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
  {
    if (passed && !(*it)->IsHidden())
      return *it;
    if ((*it)->GroupID() == id)
      passed = true;
  }
  for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
    if (!(*it)->IsHidden())
      return *it;
  return GetLastGroup();
}

// Picks the visible group with the latest watch time, or null if none was ever watched. -1 accepts
// every group, an id from 0 up only groups holding that channel, and anything below -1 none. On
// equal times the group earlier in the list wins.
ChannelGroupRef CPVRChannelGroups::LastPlayedGroup(int iChannelId) const
{
  CScopedLock lock(m_critSection);
  ChannelGroupRef best;
  for (const ChannelGroupRef& group : m_groups)
  {
    if (group->IsHidden() || group->LastWatched() <= 0)
      continue;
    if (iChannelId != -1 && (iChannelId < -1 || !group->HasMember(iChannelId)))
      continue;
    if (best == nullptr || group->LastWatched() > best->LastWatched())
      best = group;
  }
  return best;
}

ChannelGroupRef CPVRChannelGroups::SelectedGroup() const
{
  CScopedLock lock(m_critSection);
  return m_selectedGroup;
}

// Refuses null and leaves the selection as it was. The channels are numbered after the lock is
// released, and the result of that is what the caller gets.
bool CPVRChannelGroups::SelectGroup(const ChannelGroupRef& group)
{
  if (group == nullptr)
    return false;
  {
    CScopedLock lock(m_critSection);
    // The old group is deselected before the new one is marked; the other way round, selecting the
    // same group again would leave it unselected.
    if (m_selectedGroup != nullptr)
      m_selectedGroup->SetSelected(false);
    m_selectedGroup = group;
    group->SetSelected(true);
  }
  return group->NumberChannels();
}

// Tries each group whose folder matches the path and goes on to the next if that group lacks the
// channel. The result is never null for an unmatched path: it is an item without a channel, so
// callers must test for the channel tag.
std::shared_ptr<CFileItem> CPVRChannelGroups::GetByPath(const std::string& strPath) const
{
  const std::string file = FilePart(strPath);
  CPVRClients* clients = GetServices<PVRChannelsServices>()->clients();
  for (const ChannelGroupRef& group : GetGroups())
  {
    const std::string prefix = TextUtils::Format("channels/%s/%s/", PathKind(group->IsRadio()),
                                                 group->GroupName().c_str());
    if (!TextUtils::StartsWith(file, prefix))
      continue;
    // "<add-on id>_<unique id>.pvr": cut at the last '_', since add-on ids
    // may hold one themselves.
    const std::string rest = file.substr(prefix.size());
    // "my_addon_42.pvr" is split into client "my_addon" and channel 42; atoi stops at the dot, so
    // the extension needs no removing.
    const size_t cut = rest.rfind('_');
    if (cut == std::string::npos || clients == nullptr)
      continue;
    const int clientId = clients->GetClientId(rest.substr(0, cut));
    const int uniqueId = std::atoi(rest.c_str() + cut + 1);
    if (const ChannelRef channel = group->ChannelOf({clientId, uniqueId}))
      return CPVRChannelGroup::ChannelItem(channel);
  }
  return std::make_shared<CFileItem>();
}

// The all-channels group is left out, so the channel itself stays known there.
void CPVRChannelGroups::RemoveFromAllGroups(const CPVRChannel& channel)
{
  for (const ChannelGroupRef& group : GetGroups())
    if (!group->IsAllChannelsGroup())
      group->RemoveMember(channel);
}

// ---- editing ----

bool CPVRChannelGroups::AddGroup(const std::string& strName)
{
  ChannelGroupRef group;
  {
    CScopedLock lock(m_critSection);
    // An existing name counts as success, and that group is left unchanged. The check and the
    // insert share one lock, so two callers cannot both add the same name.
    if (GetByName(strName) != nullptr)
      return true;
    group = std::make_shared<CPVRChannelGroup>(m_bRadio, -1, strName);
    m_groups.push_back(group);
  }
  return group->Persist();
}

// Takes the group out of the list, moves the selection if needed, then deletes the database row.
// The argument is still read after the erase, so the caller must hold its own reference, as
// LoadUserDefinedChannelGroups does.
bool CPVRChannelGroups::DeleteGroup(const CPVRChannelGroup& group)
{
  const char* function = "PVR::CPVRChannelGroups::DeleteGroup";
  if (group.IsAllChannelsGroup())
  {
    CLog::Log(LOGERROR, "CPVRChannelGroups - %s - cannot delete internal group '%s'", function,
              group.GroupName().c_str());
    return false;
  }
  bool result = false;
  ChannelGroupRef reselect;
  {
    CScopedLock lock(m_critSection);
    const int id = group.GroupID();
    // Ids are compared only when positive, because several unsaved groups can share the id -1.
    const auto found = std::find_if(
        m_groups.begin(), m_groups.end(),
        [&](const ChannelGroupRef& g) { return *g == group || (id > 0 && g->GroupID() == id); });
    if (found != m_groups.end())
    {
      // Playback leaves a deleted group for the all-channels group.
      if (m_selectedGroup != nullptr && *m_selectedGroup == group)
        reselect = m_groups.front();
      m_groups.erase(found);
      result = true;
    }
  }
  if (reselect != nullptr)
    SelectGroup(reselect);
  // A group without a positive id has no row to delete, so the result is whether it was in the
  // list. For the others the database result decides.
  if (group.GroupID() < 1)
    return result;
  const std::shared_ptr<CPVRDatabase> database = OpenDatabase();
  return database != nullptr && database->Delete(group);
}

} // namespace PVR
