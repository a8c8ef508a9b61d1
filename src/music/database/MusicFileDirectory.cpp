/*
 * Presents a file with several tracks as a folder, making one item per track from the count that
 * the format's subclass reports.
 */
#include "music/database/MusicFileDirectory.h"

#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <memory>

namespace XFILE
{

bool CMusicFileDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  std::string path = url.Get();
  std::string name = PathUtils::GetFileName(path);
  PathUtils::RemoveExtension(name);
  // Counted before the slash is added, so the subclass gets the file's own path. A count of 0
  // gives an empty but successful listing.
  const int count = GetTrackCount(path);
  PathUtils::AddSlashAtEnd(path);
  const std::string track = GetServices<LocalizedStringServices>()->getLocalizedString(554);
  for (int i = 1; i <= count; ++i)
  {
    auto item = std::make_shared<CFileItem>(
        TextUtils::Format("%s - %s %02i", name.c_str(), track.c_str(), i));
    item->SetPath(TextUtils::Format("%s%s-%i.%s", path.c_str(), name.c_str(), i, m_strExt.c_str()));
    // The shared tag goes first, as copying it later would overwrite the track number.
    if (m_tag.Loaded())
      *item->GetMusicInfoTag() = m_tag;
    item->GetMusicInfoTag()->SetTrackNumber(i);
    items.Add(item);
  }
  return true;
}

bool CMusicFileDirectory::ContainsFiles(const CURL& url)
{
  return GetTrackCount(url.Get()) > 1;
}

} // namespace XFILE
