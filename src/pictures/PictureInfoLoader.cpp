/*
 * Fills in the picture tags of a file list in the background. A pass starts by reading the list's
 * cache file into m_mapFileItems, copies tags from there for pictures whose time is unchanged, and
 * reads the picture file for those still without a tag. The end of the pass drops the cached copy
 * and rewrites the cache file if m_tagReads shows that files were read.
 */
#include "pictures/PictureInfoLoader.h"

#include "core/Archive.h"
#include "core/Log.h"
#include "filesystem/AtomicFileWriter.h"
#include "gui/windows/lib/IProgressCallback.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/PictureInfoTag.h"

namespace
{

bool HandlesItem(const CFileItem& item)
{
  if (!item.IsPicture())
    return false;
  const std::string& path = item.GetPath();
  return !PathUtils::IsZIP(path) && !PathUtils::IsRAR(path) && !item.IsCBR() && !item.IsCBZ() &&
         !item.IsInternetStream() && !item.IsVideo();
}

// Write-only adapter between CArchive and the atomic writer, which it borrows and which must
// outlive it.
class CAtomicArchiveFile : public IArchiveFile
{
public:
  explicit CAtomicArchiveFile(XFILE::CAtomicFileWriter& writer) : m_writer(writer) {}
  ssize_t Read(void*, size_t) override { return -1; }
  ssize_t Write(const void* buffer, size_t size) override
  {
    return m_writer.Write(buffer, size) ? static_cast<ssize_t>(size) : -1;
  }

private:
  XFILE::CAtomicFileWriter& m_writer;
};

// The list's cache file is replaced only by a whole new one, so a failed
// write keeps the old file rather than leaving a damaged one.
bool SaveAtomically(CFileItemList& items)
{
  // The lock is held until the file is committed, so the size check and the archived items belong
  // to one state of the list.
  CScopedLock lock(items.GetLock());
  if (items.Size() == 0)
    return false;
  const std::string cacheFile = items.GetDiscFileCache(0);
  XFILE::CAtomicFileWriter writer(cacheFile);
  if (!writer.Open())
    return false;
  CAtomicArchiveFile file(writer);
  bool failed = false;
  {
    CArchive ar(&file, CArchive::store);
    items.Archive(ar);
    // Flush before asking HasFailed, or an error in the last buffered bytes would go unseen and be
    // committed.
    ar.FlushBuffer();
    failed = ar.HasFailed();
  }
  if (failed)
  {
    CLog::Log(LOGDEBUG, "CPictureInfoLoader::OnLoaderFinish - unable to write %s",
              cacheFile.c_str());
    writer.Abandon();
    return false;
  }
  return writer.Commit();
}

} // namespace

CPictureInfoLoader::CPictureInfoLoader() : m_mapFileItems(std::make_unique<CFileItemList>()) {}

CPictureInfoLoader::~CPictureInfoLoader()
{
  // The thread uses m_mapFileItems, so it must end before the members are destroyed.
  StopThread();
}

bool CPictureInfoLoader::LoadItem(CFileItem* item)
{
  // Both steps run: LoadItemCached returns true for a handled picture even on a cache miss, so a
  // short-circuit would skip the lookup.
  const bool cached = LoadItemCached(item);
  const bool lookedUp = LoadItemLookup(item);
  return cached || lookedUp;
}

void CPictureInfoLoader::OnLoaderStart()
{
  m_mapFileItems->SetPath(m_pVecItems->GetPath());
  m_mapFileItems->Load(0);
  m_mapFileItems->SetFastLookup(true);
  m_tagReads = 0;
  if (m_pProgressCallback != nullptr)
    m_pProgressCallback->SetProgressMaximum(m_pVecItems->GetFileCount());
}

bool CPictureInfoLoader::LoadItemCached(CFileItem* item)
{
  if (!HandlesItem(*item))
    return false;
  if (item->HasPictureInfoTag())
    return true;
  const CFileItemPtr cached = m_mapFileItems->Get(item->GetPath());
  if (cached != nullptr && cached->m_dateTime == item->m_dateTime && cached->HasPictureInfoTag())
  {
    if (CPictureInfoTag* tag = item->GetPictureInfoTag())
      *tag = *cached->GetPictureInfoTag();
    item->SetArt("thumb", cached->GetArt("thumb"));
  }
  return true;
}

bool CPictureInfoLoader::LoadItemLookup(CFileItem* item)
{
  if (m_pProgressCallback != nullptr && !item->m_bIsFolder)
    m_pProgressCallback->AdvanceProgress(1);
  if (!HandlesItem(*item) || item->HasPictureInfoTag())
    return false;
  CPictureInfoTag* tag = item->GetPictureInfoTag();
  if (tag == nullptr)
    return false;
  tag->Load(item->GetPath());
  // Counts attempts, including those where Load found no EXIF data.
  ++m_tagReads;
  return true;
}

void CPictureInfoLoader::OnLoaderFinish()
{
  m_mapFileItems->Clear();
  // A cancelled progress dialog stops the pass as a stop request does.
  const bool stopped = m_bStop || (m_pProgressCallback != nullptr && m_pProgressCallback->Abort());
  if (!stopped && m_tagReads > 0 && m_pVecItems != nullptr)
    SaveAtomically(*m_pVecItems);
}
