#include "filesystem/Directory.h"

#include "core/CriticalSection.h"
#include "core/Event.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/Variant.h"
#include "filesystem/DirectoryCache.h"
#include "filesystem/DirectoryEntry.h"
#include "filesystem/DirectoryFactory.h"
#include "filesystem/DirectoryServices.h"
#include "filesystem/FileDirectoryFactory.h"
#include "filesystem/IDirectory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/JobManager.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace XFILE
{

namespace
{

// A listing run by a job while the caller watches; shared by both, so that a
// job still running after the caller gave up can finish safely.
class CGetDirectory
{
public:
  class CResult
  {
  public:
    CResult(const CURL& dir, const CURL& listDir) : m_dir(dir), m_listDir(listDir) {}
    // The last holder may be the job's worker. A folder of live objects (a
    // play queue) lists the very items the GUI shows: their layouts are the
    // GUI thread's to free.
    ~CResult() { m_list.ReleaseItems(); }

    CEvent m_event{true, false};
    CFileItemList m_list;
    CURL m_dir;
    CURL m_listDir;
    bool m_result = false;
  };

  class CGetJob : public CJob
  {
  public:
    CGetJob(std::shared_ptr<IDirectory> imp, std::shared_ptr<CResult> result)
        : m_result(std::move(result)), m_imp(std::move(imp))
    {}

    bool DoWork() override
    {
      m_result->m_list.SetPath(m_result->m_listDir.Get());
      m_result->m_result = m_imp->GetDirectory(m_result->m_dir, m_result->m_list);
      m_result->m_event.Set();
      return m_result->m_result;
    }

    const char* GetType() const override { return "GetDirectory"; }

  private:
    std::shared_ptr<CResult> m_result;
    std::shared_ptr<IDirectory> m_imp;
  };

  CGetDirectory(const std::shared_ptr<IDirectory>& imp, const CURL& dir, const CURL& listDir)
      : m_result(std::make_shared<CResult>(dir, listDir))
  {
    auto job = std::make_unique<CGetJob>(imp, m_result);
    m_id = CJobManager::GetInstance().AddJob(job.get(), nullptr, JobPriority::High);
    if (m_id != 0)
    {
      job.release(); // the manager's now
      return;
    }
    // A stopped manager leaves the job to us: list here instead.
    job->DoWork();
  }

  ~CGetDirectory()
  {
    if (m_id != 0)
      CJobManager::GetInstance().CancelJob(m_id);
  }

  CGetDirectory(const CGetDirectory&) = delete;
  CGetDirectory& operator=(const CGetDirectory&) = delete;

  bool Wait(unsigned timeout) { return m_result->m_event.WaitMSec(timeout); }
  bool WaitForever() { return m_result->m_event.Wait(); }

  bool GetDirectory(CFileItemList& list)
  {
    if (!m_result->m_event.WaitMSec(0) || !m_result->m_result)
    {
      list.Clear();
      return false;
    }
    // The job is done with its list. An item only that list holds changes
    // hands: a copy of each would cost as much as the listing made it. An
    // item held elsewhere too (a live object of a play queue) is copied, so
    // that the caller's list never shares it. The fast lookup holds items a
    // second time, so such a list is copied whole.
    CFileItemList& listed = m_result->m_list;
    if (listed.GetFastLookup())
    {
      list.Copy(listed);
      return true;
    }
    list.Copy(listed, false);
    const int size = listed.Size();
    std::vector<CFileItemPtr> items;
    items.reserve(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
    {
      CFileItemPtr item = listed.Get(i);
      // The list's reference and this one.
      if (item.use_count() > 2)
        item = std::make_shared<CFileItem>(*item);
      items.push_back(std::move(item));
    }
    listed.ReleaseItems();
    list.AddItems(items);
    return true;
  }

private:
  std::shared_ptr<CResult> m_result;
  unsigned m_id = 0;
};

// Runs the listing as a job while the GUI thread keeps rendering; the busy
// dialog appears once the listing has taken longer than the delay.
bool ListInBackground(const DirectoryServices& services, const std::shared_ptr<IDirectory>& imp,
                      const CURL& realURL, const CURL& url, CFileItemList& items, bool& cancelled)
{
  CCriticalSection* guiLock = services.getGuiLock();
  std::optional<CScopedExit> released;
  if (guiLock)
    released.emplace(*guiLock);

  CGetDirectory get(imp, realURL, url);
  if (!get.Wait(CDirectory::BusyDialogDelayMs))
  {
    IBusyDialog* dialog = services.getBusyDialog();
    if (!dialog)
    {
      // Without a dialog nobody can cancel: giving up would drop a listing
      // that is merely slow.
      get.WaitForever();
    }
    else
    {
      dialog->Open();
      while (!get.Wait(CDirectory::BusyDialogPollMs))
      {
        {
          std::optional<CScopedLock> lock;
          if (guiLock)
            lock.emplace(*guiLock);
          const float progress = imp->GetProgress();
          if (progress > 0.0f)
            dialog->SetProgress(progress);
          cancelled = dialog->IsCanceled();
        }
        if (cancelled)
        {
          imp->CancelDirectory();
          break;
        }
        services.processRenderLoop();
      }
      dialog->Close();
    }
  }
  return get.GetDirectory(items);
}

bool IsHidden(const CFileItem& item)
{
  // Most items have no properties: no key to build and look up.
  if (item.GetProperties().empty())
    return false;
  return item.HasProperty("file:hidden") && item.GetProperty("file:hidden").asBoolean();
}

bool IsFilteredOut(const CFileItem& item, IDirectory* maskTest, bool hideHidden)
{
  if (maskTest && !item.m_bIsFolder && !maskTest->IsAllowedPath(item.GetPath()))
    return true;
  return hideHidden && IsHidden(item);
}

bool MayBeFileFolder(const CFileItem& item)
{
  return !item.m_bIsFolder && CFileDirectoryFactory::IsFileFolder(item, FileFolderAlways);
}

// The mask and hidden-file steps and the file folder test, decided item by
// item where the items are at hand anyway (while the cache copies them), and
// then applied to the list in one pass over its pointers: a large listing
// does not fit the caches twice.
class CListingFilter
{
public:
  CListingFilter(IDirectory* maskTest, bool hideHidden, bool fileFolders, int expected)
      : m_maskTest(maskTest), m_hideHidden(hideHidden), m_fileFolders(fileFolders)
  {
    if (Needed())
      m_decisions.reserve(static_cast<size_t>(expected));
  }

  bool Needed() const { return m_maskTest || m_hideHidden || m_fileFolders; }

  void Decide(const CFileItem& item)
  {
    Decision decision = Decision::Keep;
    if (IsFilteredOut(item, m_maskTest, m_hideHidden))
    {
      decision = Decision::Drop;
      ++m_drops;
    }
    else if (m_fileFolders && MayBeFileFolder(item))
    {
      decision = Decision::FileFolder;
      ++m_candidates;
    }
    m_decisions.push_back(decision);
  }

  // Drops the items filtered out and returns the positions of the file
  // folders among the rest; items not decided yet are decided here.
  std::vector<int> Apply(CFileItemList& items)
  {
    if (!Needed())
      return {};
    if (m_decisions.size() != static_cast<size_t>(items.Size()))
    {
      m_decisions.clear();
      m_drops = 0;
      m_candidates = 0;
      m_decisions.reserve(static_cast<size_t>(items.Size()));
      items.FindIndices([this](const CFileItem& item) {
        Decide(item);
        return false;
      });
    }
    // Most listings drop nothing and hold no file folder: no pass over
    // the items for them.
    if (m_drops == 0 && m_candidates == 0)
      return {};
    std::vector<int> candidates;
    candidates.reserve(m_candidates);
    if (m_drops == 0)
    {
      for (size_t i = 0; i < m_decisions.size(); ++i)
      {
        if (m_decisions[i] == Decision::FileFolder)
          candidates.push_back(static_cast<int>(i));
      }
      return candidates;
    }
    int kept = 0;
    size_t next = 0;
    const auto take = [&](const CFileItem&) {
      const Decision decision = m_decisions[next++];
      if (decision == Decision::Drop)
        return true;
      if (decision == Decision::FileFolder)
        candidates.push_back(kept);
      ++kept;
      return false;
    };
    items.RemoveIf(take);
    return candidates;
  }

private:
  enum class Decision : unsigned char
  {
    Keep,
    Drop,
    FileFolder,
  };

  IDirectory* m_maskTest;
  bool m_hideHidden;
  bool m_fileFolders;
  std::vector<Decision> m_decisions;
  size_t m_drops = 0;
  size_t m_candidates = 0;
};

CListingFilter MakeFilter(const DirectoryServices& services, IDirectory& directory,
                          const CFileItemList& items, const CDirectory::CListingHints& hints)
{
  // With an empty mask the mask test lets every file pass; skipping it
  // saves parsing a URL per item on large folders.
  IDirectory* maskTest = nullptr;
  if (!directory.AllowAll())
  {
    directory.SetMask(hints.mask);
    if (!hints.mask.empty())
      maskTest = &directory;
  }
  // Library listings are made from the database: no item of theirs is a
  // hidden file, and a pass over thousands of them to ask costs a miss each.
  const bool library = items.IsMusicDb() || items.IsVideoDb();
  const bool hideHidden = !library && !services.showHiddenFiles() &&
                          (hints.flags & LIST_KEEP_HIDDEN) == 0;
  const bool fileFolders = (hints.flags & LIST_NO_FILE_FOLDERS) == 0 && !library &&
                           !items.IsSmartPlayList();
  return CListingFilter(maskTest, hideHidden, fileFolders, items.Size());
}

void ListingFailed(const CURL& url)
{
  CLog::Log(LOGERROR, "%s - Error getting %s", "XFILE::CDirectory::GetDirectory",
            url.GetRedacted().c_str());
}

void UnhandledException(const char* function)
{
  CLog::Log(LOGERROR, "%s - Unhandled exception", function);
}

} // namespace

bool CDirectory::GetDirectory(const std::string& strPath, CFileItemList& items,
                              const std::string& strMask, int flags, bool allowThreads)
{
  CListingHints hints;
  hints.mask = strMask;
  hints.flags = flags;
  return GetDirectory(strPath, items, hints, allowThreads);
}

bool CDirectory::GetDirectory(const CURL& url, CFileItemList& items, const std::string& strMask,
                              int flags)
{
  CListingHints hints;
  hints.mask = strMask;
  hints.flags = flags;
  return GetDirectory(url, items, hints, false);
}

bool CDirectory::GetDirectory(const std::string& strPath, CFileItemList& items,
                              const CListingHints& hints, bool allowThreads)
{
  const CURL url(strPath);
  return GetDirectory(url, items, hints, allowThreads);
}

bool CDirectory::GetDirectory(const CURL& url, CFileItemList& items, const CListingHints& hints,
                              bool allowThreads)
{
  try
  {
    const auto services = ::GetServices<DirectoryServices>();
    const CURL realURL = PathUtils::SubstitutePath(url);
    const std::shared_ptr<IDirectory> pDirectory(CDirectoryFactory::Create(realURL));
    if (!pDirectory)
      return false;

    const std::string realPath = realURL.Get();
    const std::string path = url.Get();
    CDirectoryCache& cache = CDirectoryCache::GetInstance();

    // A folder listed again replaces its stored listing. That leaves the
    // cache before the listing starts, so that a failed listing leaves
    // nothing stale, and then lends its items to the copy of the new one
    // instead of being freed while as many items are allocated again.
    std::unique_ptr<CDirectoryCache::CDir> replaced;
    std::optional<CListingFilter> filter;
    if (cache.GetDirectory(realPath, items, (hints.flags & LIST_READ_CACHE) != 0))
    {
      items.SetPath(path);
    }
    else
    {
      if ((hints.flags & LIST_BYPASS_CACHE) == 0)
        replaced = cache.DetachDirectory(realPath);

      pDirectory->SetFlags(hints.flags);
      // Directories that filter by kind themselves read the mask while
      // they list.
      pDirectory->SetMask(hints.mask);

      const bool onGuiThread = services->isGuiThread();
      bool cancelled = false;
      while (true)
      {
        bool result;
        if (onGuiThread && allowThreads && !PathUtils::IsSpecial(path))
        {
          result = ListInBackground(*services, pDirectory, realURL, url, items, cancelled);
        }
        else
        {
          items.SetPath(path);
          result = pDirectory->GetDirectory(realURL, items);
        }
        if (result)
          break;

        if (!cancelled && onGuiThread && pDirectory->ProcessRequirements())
          continue;

        ListingFailed(url);
        return false;
      }

      filter.emplace(MakeFilter(*services, *pDirectory, items, hints));
      if ((hints.flags & LIST_BYPASS_CACHE) == 0)
      {
        std::function<void(const CFileItem&)> decide;
        if (filter->Needed())
          decide = [&filter](const CFileItem& item) { filter->Decide(item); };
        cache.SetDirectory(realPath, items, pDirectory->GetCacheType(url), std::move(replaced),
                           decide);
      }
    }

    if (!filter)
      filter.emplace(MakeFilter(*services, *pDirectory, items, hints));
    OpenFileFolders(items, filter->Apply(items), hints.mask);

    if (path != realPath)
    {
      CScopedLock lock(items.GetLock());
      for (int i = 0; i < items.Size(); ++i)
      {
        const CFileItemPtr item = items[i];
        item->SetPath(PathUtils::SubstitutePath(item->GetPath(), true));
      }
    }
    return true;
  }
  catch (...)
  {
    UnhandledException("XFILE::CDirectory::GetDirectory");
  }
  ListingFailed(url);
  return false;
}

bool CDirectory::GetEntries(const std::string& strPath, const CListingHints& hints,
                            std::vector<CDirectoryEntry>& entries)
{
  // The implementation refills the caller's entries in place.
  try
  {
    const CURL url(strPath);
    const std::string path = url.Get();
    std::unique_ptr<IDirectory> directory;
    if (PathUtils::SubstitutePath(path) == path)
      directory.reset(CDirectoryFactory::Create(url));
    if (!directory)
    {
      entries.clear();
      return false;
    }
    directory->SetFlags(hints.flags);
    directory->SetMask(hints.mask);
    if (!directory->GetEntries(url, entries))
    {
      entries.clear();
      return false;
    }

    // The listing's filter, as it judges items that carry only these.
    const auto services = ::GetServices<DirectoryServices>();
    const IDirectory* maskTest = !directory->AllowAll() && !hints.mask.empty() ? directory.get()
                                                                               : nullptr;
    const bool hideHidden = !services->showHiddenFiles() && (hints.flags & LIST_KEEP_HIDDEN) == 0;
    const bool fileFolders = (hints.flags & LIST_NO_FILE_FOLDERS) == 0;
    bool fileFolder = false;
    std::erase_if(entries, [&](const CDirectoryEntry& entry) {
      if ((maskTest && !entry.isFolder && !maskTest->IsAllowedPath(entry.path)) ||
          (hideHidden && entry.name[0] == '.'))
        return true;
      if (fileFolders && !entry.isFolder && CFileDirectoryFactory::MayBeFileFolder(entry.path))
        fileFolder = true;
      return false;
    });
    if (!fileFolder)
      return true;
  }
  catch (...)
  {
    UnhandledException("XFILE::CDirectory::GetEntries");
  }
  entries.clear();
  return false;
}

void CDirectory::FilterFileDirectories(CFileItemList& items, const std::string& mask)
{
  // Few items of a listing are file folders: find them under one lock
  // rather than taking it, and a reference, for every item.
  OpenFileFolders(items, items.FindIndices(MayBeFileFolder), mask);
}

void CDirectory::OpenFileFolders(CFileItemList& items, const std::vector<int>& candidates,
                                 const std::string& mask)
{
  int removed = 0;
  for (const int candidate : candidates)
  {
    const int i = candidate - removed;
    const CFileItemPtr pItem = items[i];
    if (!pItem)
      continue;

    const std::unique_ptr<IFileDirectory> pDirectory(
        CFileDirectoryFactory::Create(pItem->GetURL(), pItem.get(), mask));
    if (pDirectory)
    {
      pItem->m_bIsFolder = true;
    }
    else if (pItem->m_bIsFolder)
    {
      // An empty archive or a later volume of one: nothing to show.
      items.Remove(i);
      ++removed;
    }
  }
}

bool CDirectory::Create(const std::string& path)
{
  return Create(CURL(path));
}

bool CDirectory::Create(const CURL& url)
{
  try
  {
    const CURL realURL = PathUtils::SubstitutePath(url);
    const std::unique_ptr<IDirectory> pDirectory(CDirectoryFactory::Create(realURL));
    if (pDirectory && pDirectory->Create(realURL))
    {
      // The holder's stored listing lacks the new folder; Exists would deny it.
      std::string folder = realURL.Get();
      PathUtils::RemoveSlashAtEnd(folder);
      CDirectoryCache::GetInstance().ClearFile(folder);
      return true;
    }
  }
  catch (...)
  {
    UnhandledException("XFILE::CDirectory::Create");
  }
  CLog::Log(LOGERROR, "%s - Error creating %s", "XFILE::CDirectory::Create",
            url.GetRedacted().c_str());
  return false;
}

bool CDirectory::Exists(const std::string& strPath, bool bUseCache)
{
  return Exists(CURL(strPath), bUseCache);
}

bool CDirectory::Exists(const CURL& url, bool bUseCache)
{
  try
  {
    const CURL realURL = PathUtils::SubstitutePath(url);
    if (bUseCache)
    {
      bool bPathInCache = false;
      std::string realPath = realURL.Get();
      PathUtils::AddSlashAtEnd(realPath);
      if (CDirectoryCache::GetInstance().FileExists(realPath, bPathInCache))
        return true;
      if (bPathInCache)
        return false;
    }
    const std::unique_ptr<IDirectory> pDirectory(CDirectoryFactory::Create(realURL));
    if (pDirectory)
      return pDirectory->Exists(realURL);
  }
  catch (...)
  {
    UnhandledException("XFILE::CDirectory::Exists");
  }
  CLog::Log(LOGERROR, "%s - Error checking for %s", "XFILE::CDirectory::Exists",
            url.GetRedacted().c_str());
  return false;
}

bool CDirectory::Remove(const std::string& strDirectory)
{
  return Remove(CURL(strDirectory));
}

bool CDirectory::Remove(const CURL& url)
{
  try
  {
    const CURL realURL = PathUtils::SubstitutePath(url);
    const std::unique_ptr<IDirectory> pDirectory(CDirectoryFactory::Create(realURL));
    if (pDirectory && pDirectory->Remove(realURL))
    {
      // Both the folder's own listing and its holder's are stale now; a
      // trailing separator would make ClearFile drop only the former.
      std::string folder = realURL.Get();
      PathUtils::RemoveSlashAtEnd(folder);
      CDirectoryCache& cache = CDirectoryCache::GetInstance();
      cache.ClearDirectory(folder);
      cache.ClearFile(folder);
      return true;
    }
  }
  catch (...)
  {
    UnhandledException("XFILE::CDirectory::Remove");
  }
  CLog::Log(LOGERROR, "%s - Error removing %s", "XFILE::CDirectory::Remove",
            url.GetRedacted().c_str());
  return false;
}

} // namespace XFILE
