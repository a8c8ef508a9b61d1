#include "pvr/channels/PVRChannelGroupsContainer.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "gui/LocalizeStrings.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroups.h"

namespace PVR
{

namespace
{

// The sets answer a failed path look-up with an item that has no channel, so testing for null
// alone is not enough.
bool HasChannel(const std::shared_ptr<CFileItem>& item)
{
  return item != nullptr && item->HasPVRChannelInfoTag();
}

} // namespace

CPVRChannelGroupsContainer::CPVRChannelGroupsContainer()
    : m_groupsRadio(std::make_unique<CPVRChannelGroups>(true)),
      m_groupsTV(std::make_unique<CPVRChannelGroups>(false))
{}

CPVRChannelGroupsContainer::~CPVRChannelGroupsContainer() = default;

// Both sets are emptied first, so nothing from an earlier load remains. Radio is loaded before TV,
// and TV is not loaded if radio fails.
bool CPVRChannelGroupsContainer::Load()
{
  Unload();
  return m_groupsRadio->Load() && m_groupsTV->Load();
}

void CPVRChannelGroupsContainer::Unload()
{
  m_groupsRadio->Clear();
  m_groupsTV->Clear();
}

bool CPVRChannelGroupsContainer::Update(bool bChannelsOnly)
{
  {
    // Testing and setting the flag under one lock lets a single caller through; a second one gets
    // false at once instead of waiting. The lock is released before the sets update, so the played
    // groups stay reachable during a long update.
    CScopedLock lock(m_critSection);
    if (m_bIsUpdating)
      return false;
    m_bIsUpdating = true;
    m_bUpdateChannelsOnly = bChannelsOnly;
  }
  CLog::Log(LOGDEBUG, "CPVRChannelGroupsContainer - %s - updating %s",
            "PVR::CPVRChannelGroupsContainer::Update",
            bChannelsOnly ? "channels" : "channel groups");
  // A false result from radio ends the update here, without the TV set being updated.
  const bool result = m_groupsRadio->Update(bChannelsOnly) && m_groupsTV->Update(bChannelsOnly);
  CScopedLock lock(m_critSection);
  m_bIsUpdating = false;
  return result;
}

std::shared_ptr<CPVRChannelGroupInternal>
CPVRChannelGroupsContainer::AllChannelsGroup(bool bRadio) const
{
  return Get(bRadio)->AllChannelsGroup();
}

std::shared_ptr<CPVRChannelGroupInternal> CPVRChannelGroupsContainer::AllChannelsGroupRadio() const
{
  return AllChannelsGroup(true);
}

std::shared_ptr<CPVRChannelGroupInternal> CPVRChannelGroupsContainer::AllChannelsGroupTV() const
{
  return AllChannelsGroup(false);
}

ChannelGroupRef CPVRChannelGroupsContainer::SelectedGroup(bool bRadio) const
{
  return Get(bRadio)->SelectedGroup();
}

// TV is asked first, so it wins if both sets know the id.
ChannelGroupRef CPVRChannelGroupsContainer::FindGroupById(int iGroupId) const
{
  ChannelGroupRef group = m_groupsTV->GetById(iGroupId);
  return group != nullptr ? group : m_groupsRadio->GetById(iGroupId);
}

// Searching the all-channels group of each kind is enough, since it holds the channels the other
// groups draw on. A set that has not been loaded has no such group and is passed over.
ChannelRef CPVRChannelGroupsContainer::GetChannelById(int iChannelId) const
{
  for (const bool radio : {false, true})
    if (const auto all = AllChannelsGroup(radio))
      if (ChannelRef channel = all->ChannelById(iChannelId))
        return channel;
  return nullptr;
}

ChannelRef CPVRChannelGroupsContainer::GetChannelByEpgId(int iEpgId) const
{
  for (const bool radio : {false, true})
    if (const auto all = AllChannelsGroup(radio))
      if (ChannelRef channel = all->FindByGuideId(iEpgId))
        return channel;
  return nullptr;
}

// The parameters come as unique id, then client id, while the key for ChannelOf is built the other
// way round. Both are integers, so a swapped call would still compile.
ChannelRef CPVRChannelGroupsContainer::FindByUniqueId(int iUniqueId, int iClientId) const
{
  for (const bool radio : {false, true})
    if (const auto all = AllChannelsGroup(radio))
      if (ChannelRef channel = all->ChannelOf({iClientId, iUniqueId}))
        return channel;
  return nullptr;
}

// Returns an item in every case; one without a channel tag means neither set knows the path.
std::shared_ptr<CFileItem> CPVRChannelGroupsContainer::GetByPath(const std::string& strPath) const
{
  std::shared_ptr<CFileItem> item = m_groupsTV->GetByPath(strPath);
  if (HasChannel(item))
    return item;
  item = m_groupsRadio->GetByPath(strPath);
  return HasChannel(item) ? item : std::make_shared<CFileItem>();
}

bool CPVRChannelGroupsContainer::GetDirectory(const std::string& strPath,
                                              CFileItemList& results) const
{
  std::string path = strPath;
  PathUtils::RemoveSlashAtEnd(path);
  std::string file = CURL(path).GetFileName();
  PathUtils::RemoveSlashAtEnd(file);

  if (file == "channels")
  {
    // The folder paths are built from the caller's path, whose trailing slash is already gone, so
    // no double slash appears.
    const auto folder = [&](const char* kind, int label) {
      auto item = std::make_shared<CFileItem>(path + "/" + kind + "/", true);
      item->SetLabel(CLocalizeStrings::GetApplicationStrings().Get(label));
      results.Add(item);
    };
    folder("tv", 19020);
    folder("radio", 19021);
    return true;
  }
  for (const bool radio : {false, true})
  {
    const std::string kind = radio ? "channels/radio" : "channels/tv";
    if (file == kind)
    {
      // Hidden groups are listed too, since false is passed for bExcludeHidden.
      Get(radio)->GetGroupList(results, false);
      return true;
    }
    // The added slash makes the kind match as a whole folder name, so "channels/tvx" is not taken
    // for TV.
    if (!TextUtils::StartsWith(file, kind + "/"))
      continue;
    // The rest names a group exactly, optionally followed by "/.hidden";
    // ".hidden" alone is the all-channels group's hidden channels. It is
    // only compared with the group names, so nothing else can be reached.
    std::string name = file.substr(kind.size() + 1);
    bool visible = true;
    if (TextUtils::EqualsNoCase(name, ".hidden"))
    {
      name.clear();
      visible = false;
    }
    else if (TextUtils::EndsWithNoCase(name, "/.hidden"))
    {
      // 8 is the length of "/.hidden"; the erase leaves just the group name.
      name.erase(name.size() - 8);
      visible = false;
    }
    CPVRChannelGroups* groups = Get(radio);
    const ChannelGroupRef group = name.empty() ? ChannelGroupRef(groups->AllChannelsGroup())
                                               : groups->GetByName(name);
    // An unknown group name still returns true with nothing added: the path lies inside the tree,
    // and false is kept for paths outside it.
    if (group != nullptr)
      group->MemberList(results, visible);
    return true;
  }
  return false;
}

// Compares the last watched channel of each kind and returns the later one, TV on equal times. If
// neither kind has one, the radio answer is passed on, which may be null or lack a channel, so
// callers must check for both.
std::shared_ptr<CFileItem> CPVRChannelGroupsContainer::LastPlayedChannel() const
{
  const auto lastOf = [this](bool radio) -> std::shared_ptr<CFileItem> {
    const auto all = AllChannelsGroup(radio);
    return all != nullptr ? all->LastPlayedChannel(-1) : nullptr;
  };
  const std::shared_ptr<CFileItem> tv = lastOf(false);
  const std::shared_ptr<CFileItem> radio = lastOf(true);
  if (!HasChannel(tv))
    return radio;
  if (!HasChannel(radio))
    return tv;
  return radio->GetPVRChannelInfoTag()->LastWatched() > tv->GetPVRChannelInfoTag()->LastWatched()
             ? radio
             : tv;
}

// Each set has already left out hidden and unwatched groups, so only the two winners are compared.
// TV wins a tie; null when neither has one.
ChannelGroupRef CPVRChannelGroupsContainer::LastPlayedGroup(int iChannelId) const
{
  const ChannelGroupRef tv = m_groupsTV->LastPlayedGroup(iChannelId);
  const ChannelGroupRef radio = m_groupsRadio->LastPlayedGroup(iChannelId);
  if (tv == nullptr)
    return radio;
  if (radio == nullptr)
    return tv;
  return radio->LastWatched() > tv->LastWatched() ? radio : tv;
}

// Slot 1 holds the current group and slot 0 the one before. Playing A and then B gives {null, A}
// and then {A, B}, so PreviousPlayedGroup returns A. Remembering B once more gives {B, B}.
void CPVRChannelGroupsContainer::RememberPlayedGroup(const ChannelGroupRef& group)
{
  CScopedLock lock(m_critSection);
  m_lastPlayedGroups[0] = m_lastPlayedGroups[1];
  m_lastPlayedGroups[1] = group;
}

// Null until a second group has been remembered.
ChannelGroupRef CPVRChannelGroupsContainer::PreviousPlayedGroup() const
{
  CScopedLock lock(m_critSection);
  return m_lastPlayedGroups[0];
}

void CPVRChannelGroupsContainer::SearchMissingChannelIcons()
{
  CLog::Log(LOGINFO, "PVRChannelGroupsContainer - %s - starting channel icon search",
            "PVR::CPVRChannelGroupsContainer::SearchMissingChannelIcons");
  // A kind whose set is not loaded has no all-channels group and is skipped.
  for (const bool radio : {false, true})
    if (const auto all = AllChannelsGroup(radio))
      all->FindChannelIcons(true);
}

} // namespace PVR
