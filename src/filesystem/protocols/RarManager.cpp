/*
 * Lists RAR archives and extracts single members to disk, keeping one entry per pair of archive
 * path and password with the member list and a record of each extracted copy. Lookups go through
 * Members(), which lists an archive again once its size or modification time has changed.
 * CacheMember() extracts a member or reuses its copy and counts the caller as a user, and
 * ReleaseMember() gives that use back. Copies still in use when their entry is dropped for a
 * changed archive wait in m_retired for their last reader. m_lock guards these tables, while
 * listing, extracting and deleting run without it.
 */
#include "filesystem/protocols/RarManager.h"

#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/RarExtractProgress.h"
#include "filesystem/protocols/RarManagerServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/lib/RarPort.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <atomic>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace
{

constexpr int HostUnix = 3;
constexpr uint32_t UnixFolderBit = 0x4000;
constexpr uint32_t DosFolderBit = 0x10;
// Numbers run from 0 to 9999, which is what the four digits in ReserveCachePath() can show.
constexpr int MaxCacheFolders = 10000;
// Localized strings of the question before a large extraction.
constexpr int StringHeading = 120;
constexpr int StringLargeMember = 645;

// Set once the instance is fully constructed, so Created() answers null or a finished manager and
// does not create one itself.
std::atomic<CRarManager*> g_created{nullptr};

// Copies the library's linked list, so that the caller can free it straight afterwards. A null
// list gives an empty vector.
std::vector<RarMemberInfo> ToMembers(const RarListEntry* list)
{
  std::vector<RarMemberInfo> members;
  for (const RarListEntry* entry = list; entry != nullptr; entry = entry->next)
  {
    RarMemberInfo member;
    member.name = CRarManager::MemberName(entry->name != nullptr ? entry->name : "",
                                          entry->wideName != nullptr ? entry->wideName : L"");
    // Prefix matching, splitting into path parts and name comparison below all work with forward
    // slashes.
    TextUtils::Replace(member.name, '\\', '/');
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. A high half of 1
    // and a low half of 0x80000000 give 6442450944 bytes.
    member.size = static_cast<int64_t>((static_cast<uint64_t>(entry->highUnpackedSize) << 32) |
                                       entry->unpackedSize);
    member.hostSystem = entry->hostSystem;
    member.method = entry->method;
    member.attributes = entry->attributes;
    member.headerOffset = entry->headerOffset;
    members.push_back(std::move(member));
  }
  return members;
}

// Touches the disk, so callers collect the paths under m_lock and call this after letting go of
// it.
void DeleteCopies(const std::vector<std::string>& paths)
{
  for (const std::string& path : paths)
    XFILE::CFile::Delete(path);
}

// The item's depth and drive type fields carry the packing method and host system. For a folder
// known only from a deeper member's path, both come from that member.
std::shared_ptr<CFileItem> NewItem(const std::string& label, const std::string& path,
                                   const RarMemberInfo& member, bool folder)
{
  auto item = std::make_shared<CFileItem>(label);
  item->SetPath(path);
  item->m_bIsFolder = folder;
  item->m_dwSize = folder ? 0 : member.size;
  item->m_idepth = member.method;
  item->m_iDriveType = member.hostSystem;
  return item;
}

} // namespace

// The host system decides how the attributes are read. A group-writable Unix file with mode 0x81B4
// has the DOS bit 0x10 set and would pass for a folder if that bit were tested; against 0x4000 it
// gives 0, while a Unix folder with 0x41ED does not.
bool RarMemberInfo::IsFolder() const
{
  return (attributes & (hostSystem == HostUnix ? UnixFolderBit : DosFolderBit)) != 0;
}

// True while a refusal is recent enough that the user should not be asked again. The first call
// after that time clears the watch, so the question can come up once more.
bool CRarCachedMember::IsRecentlyDeclined(unsigned now)
{
  if (!m_declineWatchRunning)
    return false;
  if (now - m_declinedAt < CRarManager::DeclineMemoryMs)
    return true;
  m_declineWatchRunning = false;
  return false;
}

void CRarCachedMember::StartDeclineWatch(unsigned now)
{
  m_declineWatchRunning = true;
  m_declinedAt = now;
}

CRarManager& CRarManager::GetInstance()
{
  // Never destroyed: the orderly shutdown purges the copies, and files are
  // not deleted while the program's static objects go away.
  static CRarManager* instance = [] {
    auto* manager = new CRarManager();
    g_created = manager;
    return manager;
  }();
  return *instance;
}

CRarManager* CRarManager::Created()
{
  return g_created.load();
}

CRarManager::CRarManager() = default;

CRarManager::~CRarManager()
{
  PurgeCache(true);
}

// An empty function falls back to the system clock. Now() reads m_clock without a lock, so set it
// before other threads use the manager.
void CRarManager::SetClock(std::function<unsigned()> clock)
{
  m_clock = std::move(clock);
}

unsigned CRarManager::Now() const
{
  return m_clock ? m_clock() : VrinThreads::SystemClockMillis();
}

void CRarManager::SetFreeSpaceQuery(std::function<uint64_t(const std::string&)> query)
{
  m_freeSpace = std::move(query);
}

uint64_t CRarManager::Free(const std::string& folder) const
{
  return m_freeSpace ? m_freeSpace(folder) : FreeSpace(folder);
}

// Prefers the wide name, and falls back to the narrow one when the wide name is empty, fails to
// convert or converts to nothing. The narrow name's character set is not known, so it is converted
// by detection.
std::string CRarManager::MemberName(const std::string& narrowName, const std::wstring& wideName)
{
  std::string name;
  if (!wideName.empty() && CCharsetConverter::WideToUtf8(wideName, name) && !name.empty())
    return name;
  name = narrowName;
  CCharsetConverter::UnknownToUtf8(name);
  return name;
}

// When the archive cannot be asked, the identity stays unknown, which Members() treats as no
// evidence of a change.
CRarManager::Identity CRarManager::StatArchive(const std::string& archive)
{
  struct stat info
  {};
  Identity identity;
  if (XFILE::CFile::Stat(archive, &info) != 0)
    return identity;
  identity.known = true;
  identity.size = static_cast<int64_t>(info.st_size);
  // Nanoseconds tell apart two writes within one second. The cast comes first so the product is
  // computed in 64 bits: 1700000000 seconds become 1.7e18, well within range.
  identity.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return identity;
}

// Drops an archive's entry; the caller must hold m_lock. Records in use move to m_retired so that
// ReleaseMember() can still count them down, and the paths of unused auto-delete copies are
// returned for deletion once the lock is released. Other copies stay on disk.
std::vector<std::string>
CRarManager::RetireEntry(std::map<ArchiveKey, ArchiveEntry>::iterator entry)
{
  std::vector<std::string> copies;
  for (CRarCachedMember& record : entry->second.cached)
  {
    if (record.useCount > 0)
      m_retired.push_back({entry->first, std::move(record)});
    else if (record.autoDelete && !record.cachedPath.empty())
      copies.push_back(record.cachedPath);
  }
  m_archives.erase(entry);
  return copies;
}

std::shared_ptr<const std::vector<RarMemberInfo>> CRarManager::Members(const ArchiveKey& key)
{
  // Taken before the listing: if the archive changes while it is being read, the list is stored
  // under the older identity and the next call lists again.
  const Identity identity = StatArchive(key.path);
  std::vector<std::string> stale;
  {
    std::lock_guard lock(m_lock);
    const auto entry = m_archives.find(key);
    if (entry != m_archives.end())
    {
      // An archive that cannot be asked (a share gone for a while) keeps
      // what was read of it.
      if (!identity.known || entry->second.identity == identity)
        return entry->second.members;
      stale = RetireEntry(entry);
    }
  }
  DeleteCopies(stale);

  // Listed without the lock: a large set of volumes takes a while.
  RarListEntry* list = nullptr;
  bool whole = false;
  const int count = RarPortList(key.path.c_str(), &list,
                                key.password.empty() ? nullptr : key.password.c_str(), &whole);
  // Shared and constant, so a caller can go on reading its list without the lock, even after the
  // entry has been replaced or purged.
  auto members = std::make_shared<const std::vector<RarMemberInfo>>(ToMembers(list));
  RarPortFreeList(list);
  // An archive without members is an empty folder, not a failure. One that
  // breaks off after some members is damaged: listing what was read would
  // offer it as whole, and keep that list for the archive.
  if (!whole)
  {
    if (count > 0)
      CLog::Log(LOGERROR, "CRarManager: %s is damaged after %d members, not listed",
                CURL::GetRedacted(key.path).c_str(), count);
    return nullptr;
  }

  std::shared_ptr<const std::vector<RarMemberInfo>> current = members;
  {
    std::lock_guard lock(m_lock);
    const auto entry = m_archives.find(key);
    if (entry != m_archives.end() && entry->second.identity == identity)
    {
      // Another thread listed it meanwhile.
      current = entry->second.members;
    }
    else
    {
      // The entry found here belongs to another state of the archive. The paths gathered in stale
      // earlier are already deleted, so it can be filled again.
      if (entry != m_archives.end())
        stale = RetireEntry(entry);
      ArchiveEntry& added = m_archives[key];
      added.identity = identity;
      added.members = members;
    }
  }
  DeleteCopies(stale);
  return current;
}

std::shared_ptr<const std::vector<RarMemberInfo>>
CRarManager::GetMembers(const std::string& archive, const std::string& password)
{
  return Members({archive, password});
}

// Unmasked, every file is listed flat under its full name and subPath plays no part. Masked, one
// folder level is listed: for subPath "a", the member "a/x.txt" gives the file "x.txt", and
// "a/b/c.txt" gives the folder "b" with the path "b/".
bool CRarManager::ListMembers(CFileItemList& items, const std::string& archive, bool masked,
                              const std::string& subPath, const std::string& password)
{
  const auto members = Members({archive, password});
  if (!members)
    return false;

  const size_t depth = TextUtils::Tokenize(subPath, "/").size();
  // The closing slash keeps "a" from matching "ab/x.txt".
  std::string prefix = subPath;
  if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\')
    prefix += '/';

  std::set<std::string> folders;
  int added = 0;
  // An empty folder of the archive lists as empty, not as a failure.
  bool folderItself = false;
  for (const RarMemberInfo& member : *members)
  {
    const std::string& name = member.name;
    const bool folder = member.IsFolder();
    if (masked && folder && !prefix.empty() && name + "/" == prefix)
      folderItself = true;
    if (!masked)
    {
      if (folder)
        continue;
      items.Add(NewItem(name, name, member, false));
      ++added;
      continue;
    }
    if (!TextUtils::StartsWith(name, prefix))
      continue;
    const std::vector<std::string> parts = TextUtils::Tokenize(name, "/");
    if (parts.size() <= depth)
      continue;
    if (!folder && parts.size() == depth + 1)
    {
      items.Add(NewItem(parts.back(), name.substr(prefix.size()), member, false));
      ++added;
      continue;
    }
    const std::string& child = parts[depth];
    // A folder can turn up through its own entry and again through each member below it; only the
    // first adds an item.
    if (!folders.insert(child).second)
      continue;
    items.Add(NewItem(child, child + "/", member, true));
    ++added;
  }
  // False tells the caller that nothing was found at subPath, so the cases that are merely empty
  // have to be let through here.
  return added > 0 || folderItself || (members->empty() && depth == 0);
}

// The return value says whether the archive could be listed, and found holds the answer. Names
// must match exactly, and a folder does not count as a member.
bool CRarManager::HasMember(bool& found, const std::string& archive, const std::string& member,
                            const std::string& password)
{
  found = false;
  const auto members = Members({archive, password});
  if (!members)
    return false;
  for (const RarMemberInfo& info : *members)
  {
    if (!info.IsFolder() && info.name == member)
    {
      found = true;
      break;
    }
  }
  return true;
}

// The caller must hold m_lock. The pointer goes stale once the entry's records are added to or
// erased, so look the record up again after the lock has been released.
CRarCachedMember* CRarManager::FindRecord(const ArchiveKey& key, const std::string& member)
{
  const auto entry = m_archives.find(key);
  if (entry == m_archives.end())
    return nullptr;
  for (CRarCachedMember& record : entry->second.cached)
  {
    if (record.memberPath == member)
      return &record;
  }
  return nullptr;
}

// Returns a copy of the record, which stays usable after the lock is gone but does not count as a
// use of the file.
std::optional<CRarCachedMember> CRarManager::FindCachedMember(const std::string& archive,
                                                              const std::string& member,
                                                              const std::string& password)
{
  std::lock_guard lock(m_lock);
  const CRarCachedMember* record = FindRecord({archive, password}, member);
  if (record == nullptr)
    return std::nullopt;
  return *record;
}

void CRarManager::MarkNotSeekable(const std::string& archive, const std::string& member,
                                  const std::string& password)
{
  std::lock_guard lock(m_lock);
  if (CRarCachedMember* record = FindRecord({archive, password}, member))
    record->seekable = 0;
}

// On true the caller holds one use of the copy and must give it back through ReleaseMember().
// False covers an archive that cannot be listed, a refusal now or a short while ago, too little
// space, no free path and a failed extraction.
bool CRarManager::CacheMember(std::string& cachedPath, const std::string& archive,
                              const std::string& member, uint8_t flags,
                              const std::string& targetFolder, int64_t size,
                              const std::string& password)
{
  const ArchiveKey key{archive, password};
  const auto members = Members(key);
  if (!members)
    return false;

  // One extraction of a member at a time; a second caller then finds the
  // first one's copy.
  const auto turn = std::make_pair(key, member);
  {
    std::unique_lock lock(m_lock);
    m_turnEnded.wait(lock, [&] { return m_extracting.count(turn) == 0; });
    m_extracting.insert(turn);
  }
  // Declared ahead of turnEnd, which refers to it and on every way out gives up whatever path it
  // holds by then.
  std::string reserved;
  struct CTurnEnd
  {
    CRarManager& manager;
    const std::pair<ArchiveKey, std::string>& turn;
    std::string& reserved;
    ~CTurnEnd()
    {
      {
        std::lock_guard lock(manager.m_lock);
        manager.m_extracting.erase(turn);
        manager.m_reservedPaths.erase(reserved);
      }
      // Waiters may be waiting for different members, so all are woken and each checks its own
      // turn.
      manager.m_turnEnded.notify_all();
    }
  } turnEnd{*this, turn, reserved};

  std::string copy;
  int64_t offset = -1;
  {
    std::lock_guard lock(m_lock);
    if (CRarCachedMember* record = FindRecord(key, member))
    {
      if (record->IsRecentlyDeclined(Now()))
        return false;
      copy = record->cachedPath;
      offset = record->headerOffset;
    }
  }
  if (!copy.empty() && XFILE::CFile::Exists(copy, true))
  {
    if ((flags & RARFILE_OVERWRITE) == 0)
    {
      std::lock_guard lock(m_lock);
      // The file was checked without the lock, so the record may have been purged or replaced
      // since. In that case the member is extracted anew.
      CRarCachedMember* record = FindRecord(key, member);
      if (record != nullptr && record->cachedPath == copy)
      {
        ++record->useCount;
        cachedPath = copy;
        return true;
      }
    }
    else
    {
      XFILE::CFile::Delete(copy);
    }
  }

  bool declined = false;
  if (size > ConfirmAboveBytes)
  {
    const RarQuestionAnswer answer = GetServices<RarManagerServices>()->askYesNo(
        StringHeading, StringLargeMember, PathUtils::GetFileName(member), "");
    declined = answer == RarQuestionAnswer::No;
  }

  // 0 is a failure, 1 a written copy and 2 a refusal. Starting at 2 lets a "no" to the question
  // take the same path as an extraction that ends with 2.
  int result = 2;
  std::string path;
  if (!declined)
  {
    // A size of zero or less skips the check; cast to unsigned, -1 would ask for
    // 18446744073709551615 bytes.
    if (size > 0 && static_cast<uint64_t>(size) > Free(targetFolder) &&
        !MakeRoom(size, targetFolder))
      return false;

    path = ReserveCachePath(targetFolder, PathUtils::GetFileName(member));
    if (path.empty())
    {
      CLog::Log(LOGWARNING, "Could not cache file %s",
                (CURL::GetRedacted(archive) + member).c_str());
      return false;
    }
    reserved = path;

    // -1 means that no earlier extraction left a header position, so the listed one is used.
    if (offset == -1)
    {
      for (const RarMemberInfo& info : *members)
      {
        if (info.name == member)
        {
          offset = info.headerOffset;
          break;
        }
      }
    }
    result = Extract(key, member, path, offset,
                     size > ProgressAboveBytes || size == AlwaysShowProgress);
    if (result == 0)
    {
      CLog::Log(LOGERROR, "failed to extract file: %s", member.c_str());
      return false;
    }
  }

  struct stat info
  {};
  // The size found on disk, not the one the caller passed, is what MakeRoom() later compares.
  const int64_t copySize = result == 1 && XFILE::CFile::Stat(path, &info) == 0
                               ? static_cast<int64_t>(info.st_size)
                               : 0;
  // An extraction ending with 2 may leave part of the file behind. After a "no" to the question,
  // path is still empty.
  if (result == 2 && !path.empty())
    XFILE::CFile::Delete(path);

  // Declared after turnEnd, so it is released first: the destructor of turnEnd takes m_lock
  // itself.
  std::lock_guard lock(m_lock);
  ArchiveEntry& entry = m_archives[key];
  if (!entry.members)
  {
    // Purged while the member was extracted.
    entry.identity = StatArchive(archive);
    entry.members = members;
  }
  CRarCachedMember* record = FindRecord(key, member);
  if (record == nullptr)
  {
    entry.cached.emplace_back(member);
    record = &entry.cached.back();
  }
  if (result == 2)
  {
    // A new record made for a refusal has no path, which is why the code that collects copies for
    // deletion tests for an empty one.
    record->StartDeclineWatch(Now());
    return false;
  }
  record->cachedPath = path;
  record->headerOffset = offset;
  record->autoDelete = (flags & RARFILE_AUTODELETE) != 0;
  record->size = copySize;
  ++record->useCount;
  cachedPath = path;
  return true;
}

// Extracts one member into the folder of cachedPath and answers 0, 1 or 2 as CacheMember()
// expects. offset changes only on success, to the value the routine left in jump.
int CRarManager::Extract(const ArchiveKey& key, const std::string& member,
                         const std::string& cachedPath, int64_t& offset, bool showProgress)
{
  std::string folder = PathUtils::GetDirectory(cachedPath);
  PathUtils::RemoveSlashAtEnd(folder);
  if (!XFILE::CDirectory::Exists(folder, true))
    XFILE::CDirectory::Create(folder);

  const char* password = key.password.empty() ? nullptr : key.password.c_str();
  const auto run = [&](int64_t& jump) {
    CRarExtractProgress progress(member, [this] { return Now(); });
    return RarPortExtract(key.path.c_str(), folder.c_str(), member.c_str(), nullptr, &jump,
                          showProgress ? &CRarExtractProgress::Callback : nullptr, &progress,
                          password);
  };
  int64_t jump = offset;
  int result = run(jump);
  // The routine answers 1 also when it met no member of that name. A listed
  // offset is a position in the volume that holds the member's header,
  // which for a later volume is no position in the first: then the scan
  // starts over from the first header.
  if (result == 1 && offset >= 0 && !XFILE::CFile::Exists(cachedPath, false))
  {
    jump = -1;
    result = run(jump);
  }
  // Still no file after the second scan: the member was not found, which counts as a failure.
  if (result == 1 && !XFILE::CFile::Exists(cachedPath, false))
    result = 0;
  if (result == 1)
    offset = jump;
  return result;
}

// Deletes the largest unused auto-delete copy and measures again until size fits. With 5 GB
// needed, 2 GB free and unused copies of 1 and 4 GB on that volume, only the 4 GB one goes. Each
// pass removes a record, so the loop ends; on false, the copies already deleted stay deleted.
bool CRarManager::MakeRoom(int64_t size, const std::string& folder)
{
  while (static_cast<uint64_t>(size) > Free(folder))
  {
    std::string victim;
    {
      std::lock_guard lock(m_lock);
      CRarCachedMember* largest = nullptr;
      std::vector<CRarCachedMember>* owner = nullptr;
      for (auto& [key, entry] : m_archives)
      {
        for (CRarCachedMember& record : entry.cached)
        {
          if (record.useCount > 0 || !record.autoDelete || record.cachedPath.empty())
            continue;
          if (largest == nullptr || record.size > largest->size)
          {
            largest = &record;
            owner = &entry.cached;
          }
        }
      }
      if (largest == nullptr)
        return false;
      // Copied out before the erase destroys the record; the file itself is deleted after the lock
      // is released.
      victim = largest->cachedPath;
      owner->erase(owner->begin() + (largest - owner->data()));
    }
    XFILE::CFile::Delete(victim);
  }
  return true;
}

// Finds the first numbered folder where name is still free, so members with the same file name do
// not collide: "/tmp/" and "a.avi" give "/tmp/rarfolder0000/a.avi", then
// "/tmp/rarfolder0001/a.avi". The number is appended directly, so folder must end in a slash to
// contain the new ones. Empty when all numbers are taken.
std::string CRarManager::ReserveCachePath(const std::string& folder, const std::string& name)
{
  for (int number = 0; number < MaxCacheFolders; ++number)
  {
    const std::string path = PathUtils::AddFileToFolder(
        folder + TextUtils::Format("rarfolder%04d", number), name);
    {
      std::lock_guard lock(m_lock);
      if (m_reservedPaths.count(path) != 0)
        continue;
    }
    if (XFILE::CFile::Exists(path, false) || XFILE::CDirectory::Exists(path, false))
      continue;
    std::lock_guard lock(m_lock);
    // Another thread may have reserved the path during the disk check; the insert settles who gets
    // it, and the loser tries the next number.
    if (m_reservedPaths.insert(path).second)
      return path;
  }
  return {};
}

void CRarManager::ReleaseMember(const std::string& archive, const std::string& member,
                                const std::string& password)
{
  const ArchiveKey key{archive, password};
  std::string unused;
  {
    std::lock_guard lock(m_lock);
    const auto entry = m_archives.find(key);
    if (entry != m_archives.end())
    {
      for (CRarCachedMember& record : entry->second.cached)
      {
        if (record.memberPath == member && record.useCount > 0)
        {
          // A current copy stays on disk at a count of zero, ready for the next CacheMember(),
          // until MakeRoom() or PurgeCache() takes it.
          --record.useCount;
          return;
        }
      }
    }
    for (auto retired = m_retired.begin(); retired != m_retired.end(); ++retired)
    {
      if (retired->key.path != archive || retired->key.password != password ||
          retired->record.memberPath != member)
        continue;
      // A retired copy belongs to an archive state that is no longer listed, so nobody can reuse
      // it and it goes with its last reader.
      if (--retired->record.useCount > 0)
        return;
      if (retired->record.autoDelete)
        unused = retired->record.cachedPath;
      m_retired.erase(retired);
      break;
    }
  }
  if (!unused.empty())
    XFILE::CFile::Delete(unused);
}

// Without force, records still in use are kept. With force they go as well, retired ones included,
// so no reader should need its copy any more.
void CRarManager::PurgeCache(bool force)
{
  std::vector<std::string> copies;
  {
    std::lock_guard lock(m_lock);
    // Answers whether to drop the record and, on the way, collects the path of a copy to delete.
    // Copies not marked for auto-delete lose their record but stay on disk.
    const auto purge = [&](CRarCachedMember& record) {
      const bool unread = record.useCount <= 0 || force;
      if (unread && record.autoDelete && !record.cachedPath.empty())
        copies.push_back(record.cachedPath);
      return unread;
    };
    for (auto entry = m_archives.begin(); entry != m_archives.end();)
    {
      std::erase_if(entry->second.cached, purge);
      // The member list goes with the entry, so the next request lists the archive again.
      if (entry->second.cached.empty())
        entry = m_archives.erase(entry);
      else
        ++entry;
    }
    if (force)
    {
      for (RetiredCopy& retired : m_retired)
        purge(retired.record);
      m_retired.clear();
    }
  }
  DeleteCopies(copies);
}

// A null member name extracts the whole archive. No password is passed, and a failure shows only
// in the log.
void CRarManager::ExtractArchive(const std::string& archive, const std::string& targetFolder)
{
  std::string folder = targetFolder;
  PathUtils::RemoveSlashAtEnd(folder);
  if (RarPortExtract(archive.c_str(), folder.c_str(), nullptr, nullptr, nullptr, nullptr,
                     nullptr) != 1)
    CLog::Log(LOGERROR, "rarmanager::extractarchive error while extracting %s",
              CURL::GetRedacted(archive).c_str());
}

uint64_t CRarManager::FreeSpace(const std::string& folder)
{
  // A folder still to be made has the space of the volume it will be made on.
  std::filesystem::path path(CSpecialPaths::TranslatePath(folder));
  std::error_code error;
  // Climbs to the nearest existing parent: if only "/a" exists, "/a/b/c" is measured at "/a". A
  // relative path may run out and become empty, while the root is its own parent and would loop
  // for ever without the check below.
  while (!path.empty() && !std::filesystem::exists(path, error))
  {
    const std::filesystem::path parent = path.parent_path();
    if (parent == path)
      break;
    path = parent;
  }
  struct statvfs info
  {};
  // A volume that cannot be measured counts as full.
  if (path.empty() || statvfs(path.c_str(), &info) != 0)
    return 0;
  // The space this process may fill, not the blocks kept for the superuser.
  return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}
