/*
 * Turns one item, or a folder and the files below it, into a list of items whose watched state has
 * to change, then writes that list to the library in one transaction. Items already in the wanted
 * state drop out first, and so do those a UPnP server has changed itself. The comparison at the
 * top lets the queue recognise a request for the same media even when the two items reach it by
 * different paths.
 */
#include "video/jobs/VideoLibraryMarkWatchedJob.h"

#include "core/DateTime.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "profiles/ProfilesManager.h"
#include "video/Bookmark.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/jobs/VideoLibraryJobsServices.h"

#include <cstring>
#include <vector>

namespace
{
// The listing hint that asks for no per-file size or date: only paths count.
constexpr int listNoFileDetails = 0x08;

// Whether two items stand for the same media: the same path, the same library
// item, the same file behind library items, or the list item a copy came from.
bool IsSameMedia(const CFileItem& a, const CFileItem& b)
{
  if (a.GetPath() == b.GetPath())
    return true;
  const CVideoInfoTag* tagA = a.GetVideoInfoTag();
  const CVideoInfoTag* tagB = b.GetVideoInfoTag();
  // Ids count only within one media type: movie 7 and episode 7 are different items. An id of 0 or
  // less means the item is not in the library, so two such items never match here.
  if (tagA != nullptr && tagB != nullptr && tagA->m_iDbId > 0 && tagA->m_iDbId == tagB->m_iDbId &&
      tagA->m_type == tagB->m_type)
    return true;
  // Empty for anything but a library item, and the test below skips empty strings, so two plain
  // files are never matched through this route.
  const auto fileOfLibraryItem = [](const CFileItem& item, const CVideoInfoTag* tag) {
    return item.IsVideoDb() && tag != nullptr ? tag->m_strFileNameAndPath : std::string();
  };
  const std::string fileA = fileOfLibraryItem(a, tagA);
  const std::string fileB = fileOfLibraryItem(b, tagB);
  if ((!fileA.empty() && fileA == b.GetPath()) || (!fileB.empty() && fileB == a.GetPath()))
    return true;
  const std::string originalA = a.GetProperty("original_listitem_url").asString();
  const std::string originalB = b.GetProperty("original_listitem_url").asString();
  return (!originalA.empty() && originalA == b.GetPath()) ||
         (!originalB.empty() && originalB == a.GetPath());
}

bool AlreadyMarked(const CFileItem& item, bool mark)
{
  const CVideoInfoTag* tag = item.GetVideoInfoTag();
  if (tag == nullptr)
    return false;
  // A negative count is treated like 0, as unwatched. An item without a tag has no known state and
  // is therefore processed for either mark.
  return mark ? tag->m_playCount > 0 : tag->m_playCount <= 0;
}

// The file a watched mark belongs to.
std::string MarkedFile(const CFileItem& item)
{
  const CVideoInfoTag* tag = item.GetVideoInfoTag();
  if (tag == nullptr)
    return item.GetPath();
  return tag->GetEffectivePath();
}
} // namespace

CVideoLibraryMarkWatchedJob::CVideoLibraryMarkWatchedJob(const std::shared_ptr<CFileItem>& item,
                                                         bool mark)
    : m_item(item), m_mark(mark)
{}

CVideoLibraryMarkWatchedJob::~CVideoLibraryMarkWatchedJob() = default;

bool CVideoLibraryMarkWatchedJob::operator==(const CJob* job) const
{
  if (job == nullptr || std::strcmp(job->GetType(), GetType()) != 0)
    return false;
  const auto* other = dynamic_cast<const CVideoLibraryMarkWatchedJob*>(job);
  // Marking and unmarking the same item are different jobs, so one does not count as a duplicate
  // of the other.
  if (other == nullptr || m_mark != other->m_mark)
    return false;
  if (m_item == nullptr || other->m_item == nullptr)
    return m_item == other->m_item;
  return IsSameMedia(*m_item, *other->m_item);
}

bool CVideoLibraryMarkWatchedJob::RunOnDatabase(CVideoDatabase& db)
{
  if (!CProfilesManager::GetInstance().GetCurrentProfile().canWriteDatabases() || m_item == nullptr)
    return false;

  CFileItemList items;
  // A copy goes into the list, with the folder item itself as the first entry before its files.
  items.Add(std::make_shared<CFileItem>(*m_item));
  if (m_item->m_bIsFolder)
    CUtil::ListFilesRecursively(m_item->GetPath(), items, "", listNoFileDetails);

  std::vector<CFileItemPtr> marked;
  const auto upnp = GetServices<VideoLibraryJobsServices>();
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items.Get(i);
    if (AlreadyMarked(*item, m_mark))
      continue;
    // The server is asked only for UPnP paths, and in this loop, so the transaction below is not
    // held open during those calls. When it answers false, the item is marked in the library like
    // any other.
    if (PathUtils::IsUPnP(item->GetPath()) && upnp->setUpnpWatchedState(*item, m_mark))
      continue;
    marked.push_back(item);
  }
  if (marked.empty())
    return true;

  db.BeginTransaction();
  for (const CFileItemPtr& item : marked)
  {
    if (m_mark)
    {
      // A watched item has nothing to resume, so its resume point goes. A negative id means the
      // file is not known yet; there is then nothing to clear, but the play count is still raised.
      const int fileId = db.GetFileId(MarkedFile(*item));
      if (fileId >= 0)
        db.ClearBookMarksOfFile(fileId, CBookmark::RESUME);
      db.IncreasePlayCount(*item);
    }
    else
    {
      db.SetPlayCount(*item, 0, CDateTime());
    }
  }
  db.CommitTransaction();
  db.Close();
  return true;
}
