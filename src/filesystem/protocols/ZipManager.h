#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CURL;

// One member of a ZIP archive, from its central-directory record and the
// extra-field length of its local header. A plain value, copied whole.
struct ZipMemberInfo
{
  uint32_t signature = 0;
  // The high byte names the system that wrote the member (3 Unix).
  uint16_t versionMadeBy = 0;
  uint16_t versionNeeded = 0;
  // General-purpose bits: 0 encrypted, 3 sizes in a data descriptor, 6 strong encryption.
  uint16_t flags = 0;
  // 0 stored, 8 deflated.
  uint16_t method = 0;
  // MS-DOS time and date.
  uint16_t modTime = 0;
  uint16_t modDate = 0;
  uint32_t crc32 = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  uint16_t nameLength = 0;
  uint16_t localExtraLength = 0;
  uint16_t centralExtraLength = 0;
  uint16_t commentLength = 0;
  // Of a Unix writer: the file mode in the high 16 bits.
  uint32_t externalAttributes = 0;
  uint32_t localHeaderOffset = 0;
  // Where the member's data begins in the archive.
  int64_t dataOffset = 0;
  // UTF-8, at most 254 bytes.
  std::string name;
};

// The process-wide index of ZIP archives (32-bit format, single part): the
// member list of each archive read so far, keyed by the archive's own path
// (the host part of a zip:// URL), with the archive's modification time when
// it was read. It only reads archives. Safe on every thread: one lock guards
// the index, and is not held while an archive is read.
class CZipManager
{
public:
  static CZipManager& GetInstance();

  // The members of the archive in url's host part, appended to items, in
  // central-directory order. Reads the archive again when its modification
  // time changed. False on any failure; items may then be partly filled.
  bool GetZipList(const CURL& url, std::vector<ZipMemberInfo>& items);
  // The member named by url's file name (exact bytes; a name stored with
  // backslashes also by its slashed form). Trusts a list already read without
  // asking the archive's status.
  bool FindMember(const CURL& url, ZipMemberInfo& member);
  // Forgets the archive in the host part of path, so that it is read again.
  void DropArchive(const std::string& path);
  // Copies every member to destination (a folder ending in a separator),
  // creating folders on the way. Names that would land outside it are
  // skipped. False at the first failed copy.
  bool ExtractAllMembers(const CURL& archive, const std::string& destination);

  // The modification time of an MS-DOS date and time, as local time without
  // daylight saving; -1 when it cannot be converted.
  static int64_t DosTimeToSeconds(uint16_t date, uint16_t time);

private:
  CZipManager() = default;

  bool ReadArchive(const std::string& archivePath, int64_t modificationTime,
                   std::vector<ZipMemberInfo>& items);

  std::mutex m_lock;
  std::map<std::string, std::vector<ZipMemberInfo>> m_entries;
  std::map<std::string, int64_t> m_times;
};
