#pragma once

#include <string>
#include <vector>

class CDVDDemux;
class CDVDInputStream;
class CFileItem;
class CStreamDetails;
class CStreamDetailSubtitle;

// What a media file holds, read with the player's own inputs and demuxers
// without playing it. Stateless; every call works on streams of its own.
class CDVDFileInfo
{
public:
  // The details of the item's file (the first part of a stack), replaced.
  static bool FillStreamDetails(const CFileItem& item, CStreamDetails& details);
  // True when at least one stream was added.
  static bool StreamDetailsFromDemuxer(CDVDInputStream* input, CDVDDemux* demuxer,
                                       CStreamDetails& details, const std::string& path = "");
  // As above, then one subtitle entry per given entry.
  static bool StreamDetailsFromDemuxer(CDVDInputStream* input, CDVDDemux* demuxer,
                                       const std::vector<CStreamDetailSubtitle>& subtitles,
                                       CStreamDetails& details);
  static bool MeasureDuration(const std::string& path, int& milliseconds);
};
