#include "filesystem/protocols/Win32Directory.h"

#include "core/CharsetConverter.h"
#include "core/CriticalSection.h"
#include "core/DateTime.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "filesystem/DirectoryEntry.h"
#include "filesystem/protocols/Win32File.h"
#include "items/FileItemList.h"
#include "paths/URL.h"

#include <array>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace XFILE
{

namespace
{

// The folder itself, as the local files name it (so that both agree on
// separators, "." and ".."), without a trailing separator.
std::string FolderName(const CURL& url)
{
  return CWin32File::ToLocalPath(url);
}

bool IsFolder(const std::string& name)
{
  struct stat st;
  return !name.empty() && stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry as the search saw it: through a symbolic link when it leads
// somewhere, else the link itself. False when the entry has gone meanwhile.
bool StatEntry(int folder, const char* name, struct stat& st)
{
  if (fstatat(folder, name, &st, 0) == 0)
    return true;
  return fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

CDateTime LocalTime(time_t time)
{
  struct tm local;
  if (localtime_r(&time, &local) == nullptr)
    return CDateTime(1970, 1, 1, 0, 0, 0);
  CDateTime result;
  result = local;
  return result;
}

// Local times of recent modification times. Files copied or unpacked
// together share a few seconds, and each conversion takes the time-zone lock.
class CLocalTimes
{
public:
  const CDateTime& Get(time_t time)
  {
    CSlot& slot = m_slots[static_cast<size_t>(time) % m_slots.size()];
    if (!slot.used || slot.time != time)
    {
      slot.time = time;
      slot.local = LocalTime(time);
      slot.used = true;
    }
    return slot.local;
  }

private:
  struct CSlot
  {
    time_t time = 0;
    CDateTime local;
    bool used = false;
  };
  std::array<CSlot, 8> m_slots;
};

// What the listing keeps of an entry between reading the folder and making
// the items.
struct CEntry
{
  std::string name;
  bool isFolder;
  time_t modified;
  time_t changed;
  off_t size;
  dev_t device;
  ino_t inode;
};

constexpr size_t EntryBatch = 512;

// Up to EntryBatch entries of the folder in place of the previous ones; false
// once the folder has no more.
bool ReadEntries(DIR* dir, int folderFd, std::vector<CEntry>& entries)
{
  entries.clear();
  while (entries.size() < EntryBatch)
  {
    const dirent* entry = readdir(dir);
    if (!entry)
      return false;
    std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    if (name.empty() || CUtf8Utils::CheckUtf8(name) == 0)
    {
      CLog::Log(LOGERROR, "%s: Can't convert wide string name to UTF-8 encoding",
                "XFILE::CWin32Directory::GetDirectory");
      continue;
    }

    struct stat st;
    if (!StatEntry(folderFd, entry->d_name, st))
      continue;
    entries.push_back({std::move(name), S_ISDIR(st.st_mode), st.st_mtime, st.st_ctime, st.st_size,
                       st.st_dev, st.st_ino});
  }
  return true;
}

// base ends in a separator; folders get one too. Into path's own buffer.
void AssignEntryPath(std::string& path, const std::string& base, const CEntry& entry)
{
  path.reserve(base.size() + entry.name.size() + 1);
  path.assign(base).append(entry.name);
  if (entry.isFolder)
    path += '/';
}

std::string EntryPath(const std::string& base, const CEntry& entry)
{
  std::string path;
  AssignEntryPath(path, base, entry);
  return path;
}

// The entry's name moves into the item's label.
CFileItemPtr MakeItem(const std::string& base, CEntry& entry, CLocalTimes& localTimes,
                      bool folderTimes)
{
  std::string path = EntryPath(base, entry);
  const bool hidden = entry.name[0] == '.';
  auto item = std::make_shared<CFileItem>(std::move(entry.name));
  item->m_bIsFolder = entry.isFolder;
  item->SetPath(std::move(path));
  if (hidden)
    item->SetProperty("file:hidden", true);
  item->m_dateTime = localTimes.Get(entry.modified);
  if (!entry.isFolder)
    item->m_dwSize = entry.size;
  else if (folderTimes)
    item->SetProperty(FolderTimeProperty,
                      static_cast<int64_t>(entry.modified != 0 ? entry.modified : entry.changed));
  return item;
}

class CFolderHandle
{
public:
  explicit CFolderHandle(const std::string& path) : m_dir(opendir(path.c_str())) {}
  ~CFolderHandle()
  {
    if (m_dir)
      closedir(m_dir);
  }
  CFolderHandle(const CFolderHandle&) = delete;
  CFolderHandle& operator=(const CFolderHandle&) = delete;

  DIR* Get() const { return m_dir; }

private:
  DIR* m_dir;
};

// Hands the folder's entries to take a batch at a time, with the folder's
// path and its final separator; false when the folder cannot be opened.
template<typename Take>
bool ReadFolder(const CURL& url, Take take)
{
  std::string base = url.Get();
  if (base.empty() || base.back() != '/')
    base += '/';

  const std::string folder = FolderName(url);
  if (folder.empty())
    return false;

  const CFolderHandle handle(folder);
  if (!handle.Get())
    return false;
  const int folderFd = dirfd(handle.Get());

  std::vector<CEntry> entries;
  entries.reserve(EntryBatch);
  bool more = true;
  while (more)
  {
    more = ReadEntries(handle.Get(), folderFd, entries);
    take(base, entries);
  }
  return true;
}

} // namespace

CWin32Directory::~CWin32Directory() = default;

bool CWin32Directory::GetDirectory(const CURL& url, CFileItemList& items)
{
  items.Clear();
  // The entries are read and stated a batch at a time and then made into
  // items: interleaved with the system calls, the item code runs with cold
  // caches.
  std::vector<CFileItemPtr> batch;
  batch.reserve(EntryBatch);
  CLocalTimes localTimes;
  const bool folderTimes = (m_flags & LIST_FOLDER_TIMES) != 0;
  return ReadFolder(url, [&](const std::string& base, std::vector<CEntry>& entries) {
    for (CEntry& entry : entries)
      batch.push_back(MakeItem(base, entry, localTimes, folderTimes));
    items.AddItems(batch);
  });
}

bool CWin32Directory::GetEntries(const CURL& url, std::vector<CDirectoryEntry>& entries)
{
  // Refilled in place: a caller that lists folder after folder into one
  // vector allocates no path again.
  size_t used = 0;
  CLocalTimes localTimes;
  const bool read = ReadFolder(url, [&](const std::string& base, std::vector<CEntry>& batch) {
    entries.reserve(used + batch.size());
    for (CEntry& entry : batch)
    {
      if (used == entries.size())
        entries.emplace_back();
      CDirectoryEntry& listed = entries[used++];
      AssignEntryPath(listed.path, base, entry);
      listed.name = std::move(entry.name);
      listed.isFolder = entry.isFolder;
      listed.size = entry.isFolder ? 0 : entry.size;
      listed.time = localTimes.Get(entry.modified);
      listed.device = entry.device;
      listed.inode = entry.inode;
    }
  });
  entries.resize(read ? used : 0);
  return read;
}

bool CWin32Directory::Create(const CURL& url)
{
  const std::string name = FolderName(url);
  if (name.empty())
    return false;

  // A leading '.' already hides the new folder here; no attribute to add.
  if (mkdir(name.c_str(), 0777) == 0)
    return true;
  if (errno == EEXIST)
    return Exists(url);
  return false;
}

bool CWin32Directory::Exists(const CURL& url)
{
  return IsFolder(FolderName(url));
}

bool CWin32Directory::Remove(const CURL& url)
{
  const std::string name = FolderName(url);
  if (name.empty())
    return false;
  if (rmdir(name.c_str()) == 0)
    return true;
  return !Exists(url);
}

} // namespace XFILE
