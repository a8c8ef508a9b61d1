/*
 * Builds the track list of an audio CD from the drive service: it checks for disc information,
 * starts the disc lookup and then adds an item per audio track. The item's path carries the track
 * number, which CFileCDDA parses back when the track is opened.
 */
#include "filesystem/protocols/CDDADirectory.h"

#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "filesystem/protocols/OpticalDriveServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"

#include <memory>
#include <optional>

namespace XFILE
{

CCDDADirectory::~CCDDADirectory() = default;

bool CCDDADirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  const std::string path = url.Get();
  const auto drive = GetServices<OpticalDriveServices>();
  if (!drive->hasCdInfo(path))
    return false;
  const std::optional<OpticalDiscTracks> info = drive->getCdInfo(path);
  if (!info)
    return false;

  // Fetched now, so that the tag readers of the tracks find it.
  drive->lookUpDiscInfo();

  if (info->trackCount <= 0)
    return false;
  for (int track = 1; track <= info->trackCount; ++track)
  {
    // Skipped tracks keep their number: with track 1 as data, the list starts at "Track 02".
    if (info->IsDataTrack(track))
      continue;
    auto item = std::make_shared<CFileItem>(TextUtils::Format("Track %02i", track));
    item->SetPath(TextUtils::Format("cdda://local/%02i.cdda", track));
    struct stat status;
    // When the track cannot be examined it is still listed, just without a size set here.
    if (CFile::Stat(item->GetPath(), &status) == 0)
      item->m_dwSize = status.st_size;
    items.Add(item);
  }
  return true;
}

} // namespace XFILE
