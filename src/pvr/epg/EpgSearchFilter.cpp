/*
 * Tests broadcasts against the criteria of a guide search and thins out a finished list of
 * results. Accepts needs all its tests to pass and stops at the first that fails: those that need
 * only the broadcast come first, those that need its channel and the channel groups last. The
 * criteria are plain fields read afresh on each call; only the parsed search text is kept between
 * calls.
 */
#include "pvr/epg/EpgSearchFilter.h"

#include "core/TextSearch.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/PVRManager.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroups.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/EpgContainer.h"

namespace EPG
{

namespace
{
constexpr int FirstKnownGenre = 0x10;
constexpr int LastKnownGenre = 0xF0;

// NoTime leaves the default-constructed value, which TestTimes takes as a bound that was never
// set.
CDateTime LocalFromUtc(int64_t utc)
{
  CDateTime local;
  if (utc != NoTime)
    local.SetFromUTCDateTime(static_cast<time_t>(utc));
  return local;
}

bool ManagerStarted()
{
  PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
  return manager != nullptr && manager->IsStarted();
}

// The group of that id among the radio and then the TV groups; the TV
// all-channels group for -1 or an id no group has when fallBack is set.
PVR::ChannelGroupRef GroupById(int id, bool fallBack)
{
  PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
  const auto groups = manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
  if (groups == nullptr)
    return nullptr;
  PVR::ChannelGroupRef group;
  if (id != -1)
  {
    group = groups->Get(true)->GetById(id);
    if (group == nullptr)
      group = groups->Get(false)->GetById(id);
  }
  if (group == nullptr && fallBack)
    group = groups->AllChannelsGroupTV();
  return group;
}
} // namespace

EpgSearchFilter::EpgSearchFilter()
{
  Reset();
}

// The parsed search text needs no clearing: an empty term never reaches it, and a later term is
// compared with its key first.
void EpgSearchFilter::Reset()
{
  m_strSearchTerm.clear();
  m_bIsCaseSensitive = false;
  m_bSearchInDescription = false;
  m_iGenreType = -1;
  m_iGenreSubType = -1;
  m_iMinimumDuration = -1;
  m_iMaximumDuration = -1;
  const CEpgContainer& container = CEpgContainer::GetInstance();
  m_startDateTime = LocalFromUtc(container.FirstGuideDate());
  m_endDateTime = LocalFromUtc(container.LastGuideDate());
  m_bIncludeUnknownGenres = false;
  m_bRemoveDuplicates = false;
  m_iChannelNumber = -1;
  m_bFTAOnly = false;
  m_iChannelGroup = -1;
  m_bIgnorePresentTimers = true;
  m_bIgnorePresentRecordings = true;
  m_iUniqueBroadcastId = 0;
}

bool EpgSearchFilter::Accepts(const BroadcastRef& tag) const
{
  if (tag == nullptr || !TestGenre(tag) || !TestBroadcastId(tag) || !TestDuration(tag) ||
      !TestTimes(tag) || !TestSearchText(tag))
    return false;
  // Without a channel the radio, number, group and encryption criteria have nothing to test, so
  // the broadcast passes on the other tests alone.
  const auto channel = tag->ChannelTag();
  if (channel == nullptr)
    return true;
  return TestChannelKind(tag) && TestChannelNumber(tag) && TestChannelGroup(tag) &&
         (!m_bFTAOnly || !channel->IsEncrypted());
}

bool EpgSearchFilter::TestGenre(const BroadcastRef& tag) const
{
  if (m_iGenreType == -1)
    return true;
  const int genre = tag->GenreType();
  // With type 0x30 wanted and unknown genres included, type 0 passes here, while 0x20 goes on to
  // the comparison and fails.
  if (m_bIncludeUnknownGenres && (genre < FirstKnownGenre || genre > LastKnownGenre))
    return true;
  return genre == m_iGenreType;
}

bool EpgSearchFilter::TestBroadcastId(const BroadcastRef& tag) const
{
  return m_iUniqueBroadcastId == 0 || tag->UniqueBroadcastID() == m_iUniqueBroadcastId;
}

bool EpgSearchFilter::TestDuration(const BroadcastRef& tag) const
{
  if (m_iMinimumDuration == -1 && m_iMaximumDuration == -1)
    return true;
  const int64_t seconds = tag->GetDuration();
  // The limits are in minutes and exclusive: with a minimum of 30, 1800 seconds fail and 1801
  // pass. Widening before the multiplication keeps a large limit from overflowing an int.
  if (m_iMinimumDuration != -1 && seconds <= int64_t{m_iMinimumDuration} * 60)
    return false;
  if (m_iMaximumDuration != -1 && seconds >= int64_t{m_iMaximumDuration} * 60)
    return false;
  return true;
}

bool EpgSearchFilter::TestTimes(const BroadcastRef& tag) const
{
  // A bound never set (no guide had data at the last reset) bounds nothing:
  // otherwise a filter reset before the first guide fetch finds nothing.
  if (m_startDateTime.IsValid() && tag->StartAsLocalTime() < m_startDateTime)
    return false;
  if (m_endDateTime.IsValid() && tag->EndAsLocalTime() > m_endDateTime)
    return false;
  return true;
}

bool EpgSearchFilter::TestSearchText(const BroadcastRef& tag) const
{
  if (m_strSearchTerm.empty())
    return true;
  if (m_search == nullptr || m_searchCase != m_bIsCaseSensitive || m_searchKey != m_strSearchTerm)
  {
    // A new object replaces the old one instead of changing it, because copies of a filter share
    // the pointer and may still search with the former text.
    m_search = std::make_shared<CTextSearch>(m_strSearchTerm, m_bIsCaseSensitive);
    m_searchKey = m_strSearchTerm;
    m_searchCase = m_bIsCaseSensitive;
  }
  // The texts as Title and PlotOutline give them, without copies where they
  // are the stored ones (an unlocked channel and a title to show).
  if (tag->IsParentalLocked())
    return m_search->Search(tag->Title()) || m_search->Search(tag->PlotOutline());
  if (tag->m_title.empty() ? m_search->Search(tag->Title()) : m_search->Search(tag->m_title))
    return true;
  return m_search->Search(tag->m_plotOutline);
}

bool EpgSearchFilter::TestChannelKind(const BroadcastRef& tag) const
{
  const auto channel = tag->ChannelTag();
  return ManagerStarted() && channel != nullptr && channel->IsRadio() == m_bIsRadio;
}

bool EpgSearchFilter::TestChannelNumber(const BroadcastRef& tag) const
{
  if (m_iChannelNumber == -1 || !ManagerStarted())
    return true;
  const auto channel = tag->ChannelTag();
  // The number is the one the channel has in the chosen group; with no group chosen, or an id no
  // group has, the TV all-channels group supplies it.
  const auto group = GroupById(m_iChannelGroup, true);
  return channel != nullptr && group != nullptr &&
         static_cast<int>(group->GetChannelNumber(*channel)) == m_iChannelNumber;
}

bool EpgSearchFilter::TestChannelGroup(const BroadcastRef& tag) const
{
  if (m_iChannelGroup == -1 || !ManagerStarted())
    return true;
  const auto channel = tag->ChannelTag();
  // No fallback here: an id that no group has must reject the broadcast instead of testing it
  // against the TV all-channels group.
  const auto group = GroupById(m_iChannelGroup, false);
  return channel != nullptr && group != nullptr && group->HasMember(*channel);
}

int EpgSearchFilter::DropDuplicates(CFileItemList& items)
{
  for (int i = 0; i < items.Size(); ++i)
  {
    const auto first = items.Get(i);
    if (!first->HasEPGInfoTag())
      continue;
    const auto& kept = first->GetEPGInfoTag();
    const std::string title = kept->Title();
    const std::string plot = kept->Plot();
    const std::string outline = kept->PlotOutline();
    // The index advances only when nothing was removed, since a removal moves the next item into
    // place j. For A, B, A, C with i at 0, the item at 2 is removed, C moves to 2 and is compared
    // next.
    for (int j = 0; j < items.Size();)
    {
      const auto other = items.Get(j);
      if (j != i && other->HasEPGInfoTag())
      {
        const auto& tag = other->GetEPGInfoTag();
        if (tag->Title() == title && tag->Plot() == plot && tag->PlotOutline() == outline)
        {
          items.Remove(j);
          if (j < i)
            --i;
          continue;
        }
      }
      ++j;
    }
  }
  return items.Size();
}

} // namespace EPG
