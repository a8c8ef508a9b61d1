// The guide search's criteria over user input: the first bytes set the
// filter's numbers and flags, the rest is the search text, and each is
// tried on broadcasts with and without texts.

#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/epg/EpgSearchFilter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::vector<EPG::BroadcastRef> broadcasts = [] {
    std::vector<EPG::BroadcastRef> made;
    const char* titles[] = {"", "News at Nine", "\"quoted\" and | not !", "Caf\xc3\xa9"};
    for (int i = 0; i < 4; ++i)
    {
      PVR_BROADCAST_INFO record{};
      record.startTime = 1000 * i;
      record.endTime = 1000 * i + 1800 * i;
      record.strTitle = titles[i];
      record.strPlotOutline = titles[3 - i];
      record.iGenreType = 0x10 * i;
      record.iUniqueBroadcastId = static_cast<unsigned int>(i);
      made.push_back(std::make_shared<EPG::CEpgInfoTag>(record));
    }
    return made;
  }();
  if (size < 6)
    return 0;
  EPG::EpgSearchFilter filter;
  filter.m_iGenreType = static_cast<int8_t>(data[0]);
  filter.m_iMinimumDuration = static_cast<int8_t>(data[1]);
  filter.m_iMaximumDuration = static_cast<int8_t>(data[2]);
  filter.m_iChannelNumber = static_cast<int8_t>(data[3]);
  filter.m_iChannelGroup = static_cast<int8_t>(data[4]);
  filter.m_bIsCaseSensitive = (data[5] & 1) != 0;
  filter.m_bIncludeUnknownGenres = (data[5] & 2) != 0;
  filter.m_bFTAOnly = (data[5] & 4) != 0;
  filter.m_iUniqueBroadcastId = (data[5] >> 4) & 3;
  filter.m_strSearchTerm.assign(reinterpret_cast<const char*>(data) + 6, size - 6);
  for (const EPG::BroadcastRef& broadcast : broadcasts)
    filter.Accepts(broadcast);
  return 0;
}
