/*
 * Sorts file-system words into ISO-based and other ones, and guards the track table against
 * numbers outside it.
 */
#include "platform/win32/DiscInfo.h"

namespace MEDIA_DETECT
{

bool CDiscInfo::IsIsoBased(int fileSystemWord)
{
  // The mask drops the analysis flags: JOLIET | FS_ISO_9660 (0x1002) is compared as 2.
  switch (fileSystemWord & FS_MASK)
  {
    case FS_ISO_9660:
    case FS_ISO_HFS:
    case FS_ISO_9660_INTERACTIVE:
    case FS_ISO_UDF:
      return true;
    default:
      return false;
  }
}

DiscTrackInfo CDiscInfo::GetTrackInformation(int track) const
{
  if (track < 1 || track >= MaxTracks)
    return {};
  return m_tracks[track - 1];
}

void CDiscInfo::SetTrackInformation(int track, const DiscTrackInfo& info)
{
  if (track < 1 || track >= MaxTracks)
    return;
  m_tracks[track - 1] = info;
}

} // namespace MEDIA_DETECT
