#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class CFileItemList;

// Open flags of a rar:// URL: the low byte of its "flags" option.
// Extract again even when a copy exists.
constexpr uint8_t RARFILE_OVERWRITE = 1;
// The copy may be deleted by a purge.
constexpr uint8_t RARFILE_AUTODELETE = 2;
// Never extract for reading: only a copy made before is read.
constexpr uint8_t RARFILE_NOCACHE = 8;

// One member of an archive as the RAR library lists it.
struct RarMemberInfo
{
  // UTF-8, '/' separators.
  std::string name;
  int64_t size = 0;
  int hostSystem = 0;
  // 0x30 stored .. 0x35.
  int method = 0;
  uint32_t attributes = 0;
  // The position of the member's header in the volume that holds it.
  int64_t headerOffset = -1;

  bool IsFolder() const;
};

// A member extracted to disk.
class CRarCachedMember
{
public:
  explicit CRarCachedMember(std::string member = {}) : memberPath(std::move(member)) {}

  // Declined less than 3 s before now (ms); an older decline is forgotten.
  bool IsRecentlyDeclined(unsigned now);
  void StartDeclineWatch(unsigned now);

  // Empty while there is no copy.
  std::string cachedPath;
  std::string memberPath;
  bool autoDelete = true;
  // Open files reading the copy.
  int useCount = 0;
  int64_t headerOffset = -1;
  // -1 unknown, 0 not seekable.
  int seekable = -1;
  // Of the copy, so that a lack of space frees the largest first.
  int64_t size = 0;

private:
  bool m_declineWatchRunning = false;
  unsigned m_declinedAt = 0;
};

// The process-wide memory of RAR archives: the member list of each archive
// read so far and the members extracted to disk, keyed by the archive's path
// with the password it was read with, and valid while the archive keeps its
// size and modification time. It extracts members to disk (asking before a
// large one, with progress for a long one) and removes only its own copies.
// Safe on every thread: one lock guards the tables and is never held while
// an archive is read, a file is touched or a dialog is shown.
class CRarManager
{
public:
  static constexpr int64_t ConfirmAboveBytes = 52428800;
  static constexpr int64_t ProgressAboveBytes = 1048576;
  // A size for CacheMember that shows progress whatever the member's size.
  static constexpr int64_t AlwaysShowProgress = -2;
  static constexpr unsigned DeclineMemoryMs = 3000;

  // The process's manager, made on first use and never destroyed.
  static CRarManager& GetInstance();
  // The process's manager when something has made it, else null.
  static CRarManager* Created();

  // Tests make managers of their own.
  CRarManager();
  // Deletes the copies that may be deleted.
  ~CRarManager();
  CRarManager(const CRarManager&) = delete;
  CRarManager& operator=(const CRarManager&) = delete;

  // Appends the members below subPath: masked, one folder level (a folder
  // once, whether recorded or only implied by deeper members) with paths
  // relative to subPath; unmasked, every file member with its whole path.
  // True when at least one item was added, or subPath is an empty folder
  // the archive records.
  bool ListMembers(CFileItemList& items, const std::string& archive, bool masked,
                   const std::string& subPath, const std::string& password = "");
  // The archive's members; null when it cannot be listed.
  std::shared_ptr<const std::vector<RarMemberInfo>> GetMembers(const std::string& archive,
                                                               const std::string& password = "");
  // False when the archive cannot be listed; found: a file member of that
  // path exists.
  bool HasMember(bool& found, const std::string& archive, const std::string& member,
                 const std::string& password = "");
  // A copy of the record of the member's extraction, if there is one.
  std::optional<CRarCachedMember> FindCachedMember(const std::string& archive,
                                                   const std::string& member,
                                                   const std::string& password = "");
  void MarkNotSeekable(const std::string& archive, const std::string& member,
                       const std::string& password = "");
  // Extracts the member into a fresh "rarfolder%04d" below targetFolder, or
  // reuses the copy made before; counts one more reader of it. size: the
  // member's, or AlwaysShowProgress. False when the user declined (and then
  // again for 3 s without asking), space ran short, or extraction failed.
  bool CacheMember(std::string& cachedPath, const std::string& archive, const std::string& member,
                   uint8_t flags, const std::string& targetFolder, int64_t size,
                   const std::string& password = "");
  // One reader less of the member's copy; never below 0.
  void ReleaseMember(const std::string& archive, const std::string& member,
                     const std::string& password = "");
  // Deletes the copies that may be deleted and nobody reads (with force, also
  // those being read) and forgets the archives. Without force, the records of
  // copies being read stay, so that their last reader is still counted.
  void PurgeCache(bool force);
  // Every member of the archive with its folders below targetFolder.
  void ExtractArchive(const std::string& archive, const std::string& targetFolder);
  // The free bytes of the folder's volume (special:// paths translated); 0
  // when they cannot be learnt.
  static uint64_t FreeSpace(const std::string& folder);

  // The member's name in UTF-8: the Unicode name when it has one, else the
  // narrow name.
  static std::string MemberName(const std::string& narrowName, const std::wstring& wideName);

  // Milliseconds of the decline memory and of the progress display; tests
  // set a clock of their own before other threads use the manager, null
  // puts back the system clock.
  void SetClock(std::function<unsigned()> clock);
  // The free bytes a folder's volume is said to have; null puts back
  // FreeSpace.
  void SetFreeSpaceQuery(std::function<uint64_t(const std::string&)> query);

private:
  struct ArchiveKey
  {
    std::string path;
    std::string password;
    bool operator<(const ArchiveKey& other) const
    {
      return std::tie(path, password) < std::tie(other.path, other.password);
    }
  };
  // Size and modification time of the archive file; unknown when it cannot
  // be asked.
  struct Identity
  {
    bool known = false;
    int64_t size = 0;
    int64_t modified = 0;
    bool operator==(const Identity& other) const
    {
      return known == other.known && size == other.size && modified == other.modified;
    }
  };
  struct ArchiveEntry
  {
    Identity identity;
    std::shared_ptr<const std::vector<RarMemberInfo>> members;
    std::vector<CRarCachedMember> cached;
  };
  struct RetiredCopy
  {
    ArchiveKey key;
    CRarCachedMember record;
  };

  static Identity StatArchive(const std::string& archive);
  std::shared_ptr<const std::vector<RarMemberInfo>> Members(const ArchiveKey& key);
  // Forgets an entry whose archive changed; returns the copies to delete.
  std::vector<std::string> RetireEntry(std::map<ArchiveKey, ArchiveEntry>::iterator entry);
  CRarCachedMember* FindRecord(const ArchiveKey& key, const std::string& member);
  // Deletes unread copies of this manager, largest first, until size bytes
  // fit into the folder.
  bool MakeRoom(int64_t size, const std::string& folder);
  // A path "<folder>rarfolder%04d/<name>" that nothing uses, reserved; "" when
  // all are taken.
  std::string ReserveCachePath(const std::string& folder, const std::string& name);
  int Extract(const ArchiveKey& key, const std::string& member, const std::string& cachedPath,
              int64_t& offset, bool showProgress);
  unsigned Now() const;
  uint64_t Free(const std::string& folder) const;

  std::mutex m_lock;
  std::condition_variable m_turnEnded;
  std::map<ArchiveKey, ArchiveEntry> m_archives;
  // Copies of archives that changed on disk, still being read.
  std::vector<RetiredCopy> m_retired;
  std::set<std::string> m_reservedPaths;
  // Members being extracted: a second extraction of one waits for the first.
  std::set<std::pair<ArchiveKey, std::string>> m_extracting;
  std::function<unsigned()> m_clock;
  std::function<uint64_t(const std::string&)> m_freeSpace;
};
