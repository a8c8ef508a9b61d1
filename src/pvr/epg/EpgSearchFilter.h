#pragma once

#include "core/DateTime.h"
#include "pvr/epg/EpgInfoTag.h"

#include <memory>
#include <string>

class CFileItemList;
class CTextSearch;

namespace EPG
{

// The criteria of a programme-guide search, filled by the search dialog and
// window and by the JSON-RPC guide queries and handed to
// CEpgContainer::GuideSearch. Start and end are local times; -1 (0 for the
// broadcast id) means "any". One filter is used by one thread at a time.
struct EpgSearchFilter
{
  EpgSearchFilter();
  EpgSearchFilter(const EpgSearchFilter&) = default;
  EpgSearchFilter& operator=(const EpgSearchFilter&) = default;
  virtual ~EpgSearchFilter() = default;

  // The defaults; the time window becomes the container's first and last
  // guide dates. The radio flag is kept.
  virtual void Reset();
  void ResetToDefaults() { Reset(); }
  virtual bool Accepts(const BroadcastRef& tag) const;

  virtual bool TestGenre(const BroadcastRef& tag) const;
  virtual bool TestDuration(const BroadcastRef& tag) const;
  virtual bool TestTimes(const BroadcastRef& tag) const;
  virtual bool TestSearchText(const BroadcastRef& tag) const;
  virtual bool TestChannelNumber(const BroadcastRef& tag) const;
  virtual bool TestChannelGroup(const BroadcastRef& tag) const;
  virtual bool TestBroadcastId(const BroadcastRef& tag) const;
  virtual bool TestChannelKind(const BroadcastRef& tag) const;

  // Removes every item whose broadcast's title, plot and plot outline equal
  // an earlier item's; the number of items left.
  static int DropDuplicates(CFileItemList& items);

  std::string m_strSearchTerm;
  bool m_bIsCaseSensitive = false;
  // Kept for the search dialog; the text search reads title and outline.
  bool m_bSearchInDescription = false;
  int m_iGenreType = -1;
  int m_iGenreSubType = -1;
  int m_iMinimumDuration = -1;
  int m_iMaximumDuration = -1;
  CDateTime m_startDateTime;
  CDateTime m_endDateTime;
  bool m_bIncludeUnknownGenres = false;
  bool m_bRemoveDuplicates = false;
  bool m_bIsRadio = false;
  int m_iChannelNumber = -1;
  bool m_bFTAOnly = false;
  int m_iChannelGroup = -1;
  // Kept for the search dialog.
  bool m_bIgnorePresentTimers = true;
  bool m_bIgnorePresentRecordings = true;
  unsigned int m_iUniqueBroadcastId = 0;

private:
  // The parsed search text, made again when the text or case flag change.
  mutable std::shared_ptr<CTextSearch> m_search;
  mutable std::string m_searchKey;
  mutable bool m_searchCase = false;
};

} // namespace EPG
