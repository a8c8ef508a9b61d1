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
  // A picture at positionMs (-1: a third of the length), half "imageres"
  // wide in BGRA, stored at the texture cache's path of cachedFile; false
  // leaves an empty file there so it is not tried again.
  static bool ExtractThumb(const std::string& path, const std::string& cachedFile,
                           CStreamDetails* details, int positionMs = -1);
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
