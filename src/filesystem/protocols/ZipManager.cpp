/*
 * Finds the members of ZIP archives and keeps each archive's list in memory, so that later lookups
 * need not parse the file again. A read goes from the end of the file to the front: the end record
 * gives the place of the central directory, the directory gives one record per member, and each
 * member's local header gives the last number needed to locate its data. Lists and modification
 * times sit in two maps under one lock, which is released while an archive is parsed. GetZipList
 * compares the modification time on each call, whereas FindMember uses a list already held as it
 * is. Extraction runs over the same list and copies members out through zip URLs.
 */
#include "filesystem/protocols/ZipManager.h"

#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "filesystem/protocols/ZipFormat.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <ctime>
#include <sys/stat.h>

using namespace ZipFormat;

namespace
{

// The end record starts within this many bytes before the last 21 of the
// file: a comment of up to 65,535 bytes plus the record itself.
constexpr int64_t EndRecordSearchSize = 65535 + EndOfCentralDirSize;
constexpr int64_t EndRecordBlockSize = 1024;
constexpr size_t MaxNameBytes = 254;

// Reads until size bytes arrived or the file ends.
bool ReadExact(XFILE::CFile& file, void* buffer, size_t size)
{
  // Read may deliver fewer bytes than asked for, so the loop goes on from where the last call
  // stopped. An error and the end of the file both give false, and the buffer may then be partly
  // written.
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < size)
  {
    const ssize_t read = file.Read(bytes + done, size - done);
    if (read <= 0)
      return false;
    done += static_cast<size_t>(read);
  }
  return true;
}

// Tests the first four bytes of the file. A file that begins with anything else is refused before
// its end is searched, even if a ZIP archive follows later in it.
bool IsZipSignature(uint32_t signature)
{
  return signature == LocalHeaderSignature || signature == SpanningSignature ||
         signature == SplitArchiveSignature;
}

// Tests offsets count - 1 down to 0 of buffer for the end-record signature.
int64_t FindEndSignature(const uint8_t* buffer, int64_t count)
{
  // Each test reads four bytes, so buffer must hold count + 3 bytes. Going downwards makes the hit
  // nearest to the end of the file win.
  for (int64_t j = count - 1; j >= 0; --j)
  {
    if (Read32(buffer + j) == EndOfCentralDirSignature)
      return j;
  }
  return -1;
}

// The position of the end-of-central-directory record nearest to the end of
// the file, -1 when the searched range holds none, -2 on a short read.
int64_t FindEndRecord(XFILE::CFile& file, int64_t length)
{
  // The last place a 22-byte record can start is length - 22, hence the 21. A file of 5000 bytes
  // has 4979 candidate offsets, 0 to 4978: four blocks of 1024 and a rest of 883.
  const int64_t searched = std::min(length - 21, EndRecordSearchSize);
  if (searched <= 0)
    return -1;
  const int64_t block = std::min(searched, EndRecordBlockSize);
  const int64_t blocks = searched / block;
  const int64_t rest = searched % block;
  // The three extra bytes let a signature that starts on the last offsets of a block be read
  // whole, although it runs into the block searched before.
  std::vector<uint8_t> buffer(static_cast<size_t>(block + 3));

  for (int64_t k = 1; k <= blocks; ++k)
  {
    // With 5000 bytes the first block starts at 3955 and tests offsets 3955 to 4978; the fourth
    // starts at 883.
    const int64_t start = length - 21 - k * block;
    if (file.Seek(start, SEEK_SET) != start || !ReadExact(file, buffer.data(), buffer.size()))
      return -2;
    const int64_t hit = FindEndSignature(buffer.data(), block);
    if (hit >= 0)
      return start + hit;
  }
  // The rest lies before the blocks, at the low end of the range. In the example it covers offsets
  // 0 to 882.
  if (rest > 0)
  {
    const int64_t start = length - 21 - searched;
    if (file.Seek(start, SEEK_SET) != start ||
        !ReadExact(file, buffer.data(), static_cast<size_t>(rest + 3)))
      return -2;
    const int64_t hit = FindEndSignature(buffer.data(), rest);
    if (hit >= 0)
      return start + hit;
  }
  return -1;
}

// A ZIP64 archive keeps its real sizes and offsets in records this index does
// not read; the 32-bit fields then hold the escape value.
bool HasZip64Locator(XFILE::CFile& file, int64_t endRecord)
{
  // With fewer than 20 bytes before the end record there is no room for a locator, and the seek
  // position would be negative.
  if (endRecord < static_cast<int64_t>(Zip64LocatorSize))
    return false;
  uint8_t signature[4];
  const int64_t locator = endRecord - static_cast<int64_t>(Zip64LocatorSize);
  return file.Seek(locator, SEEK_SET) == locator && ReadExact(file, signature, 4) &&
         Read32(signature) == Zip64LocatorSignature;
}

bool UsesZip64Fields(const ZipMemberInfo& member)
{
  return member.compressedSize == Zip64Escape || member.uncompressedSize == Zip64Escape ||
         member.localHeaderOffset == Zip64Escape;
}

// Decodes the fixed 46 bytes of a directory record, which the caller must have read in full. The
// signature is stored unchecked, and name, localExtraLength and dataOffset are left for
// ReadArchive to fill in.
ZipMemberInfo ParseCentralRecord(const uint8_t* record)
{
  ZipMemberInfo member;
  member.signature = Read32(record);
  member.versionMadeBy = Read16(record + 4);
  member.versionNeeded = Read16(record + 6);
  member.flags = Read16(record + 8);
  member.method = Read16(record + 10);
  member.modTime = Read16(record + 12);
  member.modDate = Read16(record + 14);
  member.crc32 = Read32(record + 16);
  member.compressedSize = Read32(record + 20);
  member.uncompressedSize = Read32(record + 24);
  member.nameLength = Read16(record + 28);
  member.centralExtraLength = Read16(record + 30);
  member.commentLength = Read16(record + 32);
  member.externalAttributes = Read32(record + 38);
  member.localHeaderOffset = Read32(record + 42);
  return member;
}

std::string WithSlashes(std::string name)
{
  TextUtils::Replace(name, '\\', '/');
  return name;
}

} // namespace

CZipManager& CZipManager::GetInstance()
{
  // Never destroyed: a job worker (a thumb cached from an archive) may still
  // read an archive while the process's statics go.
  static CZipManager* const manager = new CZipManager();
  return *manager;
}

// Seconds are stored halved, and years count from 1980 where tm_year counts from 1900. Date 0x586F
// with time 0x6DAF gives year 44, month 3, day 15 and 13:45:30, so 15 March 2024. mktime
// normalises fields out of range: a date of 0 has month -1 and day 0 and becomes 30 November 1979.
int64_t CZipManager::DosTimeToSeconds(uint16_t date, uint16_t time)
{
  struct tm local
  {};
  local.tm_sec = 2 * (time & 0x1F);
  local.tm_min = (time >> 5) & 0x3F;
  local.tm_hour = time >> 11;
  local.tm_mday = date & 0x1F;
  local.tm_mon = ((date >> 5) & 0x0F) - 1;
  local.tm_year = 80 + (date >> 9);
  local.tm_isdst = 0;
  return static_cast<int64_t>(mktime(&local));
}

// The archive's status is asked on each call, before the index is looked at, so a deleted archive
// fails even while its list is still held. Members are added to what items already contains.
bool CZipManager::GetZipList(const CURL& url, std::vector<ZipMemberInfo>& items)
{
  const std::string archivePath = url.GetHostName();
  struct stat info
  {};
  if (XFILE::CFile::Stat(CURL(archivePath), &info) != 0)
  {
    CLog::Log(LOGDEBUG, "CZipManager::GetZipList: failed to stat file %s",
              url.GetRedacted().c_str());
    return false;
  }
  const int64_t modificationTime = info.st_mtime;

  {
    std::lock_guard lock(m_lock);
    const auto entry = m_entries.find(archivePath);
    if (entry != m_entries.end())
    {
      const auto time = m_times.find(archivePath);
      if (time != m_times.end() && time->second == modificationTime)
      {
        items.insert(items.end(), entry->second.begin(), entry->second.end());
        return true;
      }
      // Both maps must lose the archive here. ReadArchive stores the new time with emplace, which
      // would leave an old value in place, and the fresh list would then look outdated on the next
      // call.
      m_entries.erase(entry);
      m_times.erase(archivePath);
    }
  }

  // Read without the lock: another thread may read the same archive meanwhile,
  // and the later of two equal lists wins.
  std::vector<ZipMemberInfo> members;
  if (!ReadArchive(archivePath, modificationTime, members))
    return false;

  std::lock_guard lock(m_lock);
  m_entries[archivePath] = members;
  items.insert(items.end(), members.begin(), members.end());
  return true;
}

// Collects into a local list and hands it over at the very end, so a failure at any step leaves
// items untouched. It takes the lock itself to store the time, so the caller must not hold it.
bool CZipManager::ReadArchive(const std::string& archivePath, int64_t modificationTime,
                              std::vector<ZipMemberInfo>& items)
{
  const std::string redactedPath = CURL::GetRedacted(archivePath);
  XFILE::CFile file;
  if (!file.Open(CURL(archivePath), 0))
  {
    CLog::Log(LOGDEBUG, "ZipManager: unable to open file %s!", redactedPath.c_str());
    return false;
  }

  uint8_t head[4];
  if (!ReadExact(file, head, sizeof(head)) || !IsZipSignature(Read32(head)))
  {
    CLog::Log(LOGDEBUG, "ZipManager: not a zip file!");
    return false;
  }
  if (Read32(head) == SplitArchiveSignature)
    CLog::LogFunction(LOGWARNING, "CZipManager::GetZipList",
                      "ZIP split archive header found. Trying to process as a single archive..");

  {
    std::lock_guard lock(m_lock);
    m_times.emplace(archivePath, modificationTime);
  }

  const int64_t length = file.GetLength();
  if (length <= 20)
  {
    CLog::Log(LOGERROR, "ZipManager: Invalid zip file length: %lld",
              static_cast<long long>(length));
    return false;
  }

  // -2 means that reading failed and -1 that no record was found; only the latter is logged as a
  // broken file.
  const int64_t endRecord = FindEndRecord(file, length);
  if (endRecord == -2)
    return false;
  if (endRecord < 0)
  {
    CLog::Log(LOGDEBUG, "ZipManager: broken file %s!", redactedPath.c_str());
    return false;
  }

  // Bytes 12 to 15 of the end record hold the directory's size and bytes 16 to 19 its offset from
  // the start of the file.
  uint8_t directory[8];
  if (file.Seek(endRecord + 12, SEEK_SET) != endRecord + 12 ||
      !ReadExact(file, directory, sizeof(directory)))
    return false;
  const uint32_t directorySize = Read32(directory);
  const uint32_t directoryOffset = Read32(directory + 4);
  if (directorySize == Zip64Escape || directoryOffset == Zip64Escape ||
      HasZip64Locator(file, endRecord))
  {
    CLog::Log(LOGDEBUG, "ZipManager: ZIP64 archive %s is not supported", redactedPath.c_str());
    return false;
  }

  if (file.Seek(directoryOffset, SEEK_SET) != directoryOffset)
    return false;
  const uint32_t directoryEnd = directoryOffset + directorySize;
  std::vector<ZipMemberInfo> members;
  uint8_t record[CentralHeaderSize];
  std::string name;
  // The file position drives this loop: each pass must leave it exactly at the next record, after
  // the name, extra field and comment.
  while (file.GetPosition() < static_cast<int64_t>(directoryEnd))
  {
    if (!ReadExact(file, record, sizeof(record)))
      return false;
    ZipMemberInfo member = ParseCentralRecord(record);
    if (member.signature != CentralHeaderSignature)
    {
      CLog::Log(LOGDEBUG, "ZipManager: broken file %s!", redactedPath.c_str());
      return false;
    }
    // A single member with an escape value makes the whole archive unsupported, rather than being
    // left out of the list.
    if (UsesZip64Fields(member))
    {
      CLog::Log(LOGDEBUG, "ZipManager: ZIP64 archive %s is not supported", redactedPath.c_str());
      return false;
    }
    name.resize(member.nameLength);
    if (!name.empty() && !ReadExact(file, name.data(), name.size()))
      return false;
    // Conversion comes before the cut, so the limit of 254 counts UTF-8 bytes. nameLength keeps
    // the length stored in the archive, which the data offset below depends on.
    CCharsetConverter::UnknownToUtf8(name);
    member.name = name.substr(0, MaxNameBytes);
    const int64_t skip = int64_t{member.centralExtraLength} + member.commentLength;
    if (skip > 0 && file.Seek(skip, SEEK_CUR) < 0)
      return false;
    members.push_back(std::move(member));
  }

  // A second pass, because seeking to the local headers would move the position that the directory
  // loop relies on.
  for (ZipMemberInfo& member : members)
  {
    // The local header's extra-field length is at byte 28 and can differ from the one in the
    // directory. For a header at 1000, a name of 8 bytes and a local extra field of 28, the data
    // begins at 1000 + 30 + 8 + 28 = 1066.
    const int64_t field = int64_t{member.localHeaderOffset} + 28;
    uint8_t extra[2];
    if (file.Seek(field, SEEK_SET) != field || !ReadExact(file, extra, sizeof(extra)))
      return false;
    member.localExtraLength = Read16(extra);
    member.dataOffset = int64_t{member.localHeaderOffset} + int64_t{LocalHeaderSize} +
                        member.nameLength + member.localExtraLength;
  }

  items = std::move(members);
  return true;
}

namespace
{

// The member of that name; a name stored with backslashes is listed under
// slashes and must open by the path it is listed under.
const ZipMemberInfo* Named(const std::vector<ZipMemberInfo>& members, const std::string& wanted)
{
  // The exact name is tried over the whole list first, so a member stored with slashes wins over
  // one that matches only after conversion. Among equal names the first in directory order is
  // taken.
  auto found = std::find_if(members.begin(), members.end(),
                            [&wanted](const ZipMemberInfo& m) { return m.name == wanted; });
  if (found == members.end())
    found = std::find_if(members.begin(), members.end(), [&wanted](const ZipMemberInfo& m) {
      return m.name.find('\\') != std::string::npos && WithSlashes(m.name) == wanted;
    });
  return found != members.end() ? &*found : nullptr;
}

} // namespace

bool CZipManager::FindMember(const CURL& url, ZipMemberInfo& member)
{
  const std::string& wanted = url.GetFileName();
  {
    // Searched in place: a copy of the whole list for each member made
    // reading every member of a large archive quadratic.
    std::lock_guard lock(m_lock);
    const auto entry = m_entries.find(url.GetHostName());
    if (entry != m_entries.end())
    {
      const ZipMemberInfo* found = Named(entry->second, wanted);
      if (found == nullptr)
        return false;
      // Copied while the lock is held, since found points into a list that another thread may
      // erase or replace once it is released.
      member = *found;
      return true;
    }
  }
  std::vector<ZipMemberInfo> members;
  // The lock must be free by now, because GetZipList takes the same non-recursive mutex. Its
  // result needs no test: after a failure members is empty and the search finds nothing.
  GetZipList(url, members);
  const ZipMemberInfo* found = Named(members, wanted);
  if (found == nullptr)
    return false;
  member = *found;
  return true;
}

// The key is the host part of the URL, so path has to be a zip URL and not the archive's plain
// path. Without a list for that archive nothing changes.
void CZipManager::DropArchive(const std::string& path)
{
  const CURL url(path);
  std::lock_guard lock(m_lock);
  const auto entry = m_entries.find(url.GetHostName());
  if (entry == m_entries.end())
    return;
  m_entries.erase(entry);
  m_times.erase(url.GetHostName());
}

bool CZipManager::ExtractAllMembers(const CURL& archive, const std::string& destination)
{
  std::vector<ZipMemberInfo> members;
  GetZipList(PathUtils::CreateArchivePath("zip", archive, "", ""), members);

  for (const ZipMemberInfo& member : members)
  {
    const std::string& name = member.name;
    // A name ending in a separator stands for a folder and has no contents to copy.
    if (name.empty() || IsSeparator(name.back()))
      continue;
    const std::string target = destination + WithSlashes(name);
    // Both the stored name and the joined target are tested, and a refused member is skipped while
    // the others are still extracted.
    if (!PathUtils::IsContainedRelativePath(name) ||
        !PathUtils::IsInsideFolder(target, destination))
    {
      CLog::Log(LOGWARNING, "CZipManager::ExtractAllMembers: refusing member %s outside %s",
                name.c_str(), CURL::GetRedacted(destination).c_str());
      continue;
    }
    // The source keeps the name as stored, backslashes included, while the target uses slashes.
    // Files copied before a failure stay in the destination.
    const CURL source = PathUtils::CreateArchivePath("zip", archive, name, "");
    if (!XFILE::CFile::Copy(source, CURL(target)))
      return false;
  }
  return true;
}
