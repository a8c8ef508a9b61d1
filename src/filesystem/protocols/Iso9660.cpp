/*
 * Reads an ISO 9660 disc into an in-memory tree and serves listings and file reads from it.
 * ReadVolume opens the drive and calls Load, which picks the volume descriptor to use and has
 * ReadFolder build the lists recursively. FirstEntry and NextEntry walk those lists with one
 * shared cursor, and OpenEntry uses the same walk to turn a path into a handle. ReadFile then maps
 * the handle's position to disc sectors, through a small ring of cached sectors or straight from
 * the drive. The lock, the drive handle and the generation number tie these together: a reload
 * raises the generation, which makes older handles fail to read.
 */
#include "filesystem/protocols/Iso9660.h"

#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/OpticalDriveServices.h"

#include <algorithm>
#include <cstring>

// Must stay defined before the reader: the reader's constructor and destructor both take this lock
// through Clear, and globals of one source file are built in order and destroyed in reverse.
CCriticalSection g_iso9660DriveLock;
iso9660 g_iso9660Reader;

namespace
{

// Sector 16 of 2048 bytes: 16 * 2048 = 32768 = 0x8000.
constexpr int64_t kFirstDescriptor = 0x8000;
constexpr size_t kDescriptorSize = 2048;
constexpr int kSectorSize = 2048;
constexpr uint8_t kDescriptorSetEnd = 255;
// A disc holds at most a few hundred descriptors; a disc without the end
// marker stops here.
constexpr int kMaxDescriptors = 512;
// Folders nested deeper than this, or folder extents larger, are taken as a
// broken disc (ISO 9660 itself allows 8 levels).
constexpr int kMaxDepth = 64;
constexpr uint32_t kMaxFolderBytes = 16u << 20;
// Folders may share extents, so a broken disc could name the same folders
// over and over: the tree as a whole is bounded too.
constexpr size_t kMaxFolders = 65536;
// Counts every entry in m_entries, the empty list heads included.
constexpr size_t kMaxEntries = 1u << 21;
// Fixed bytes of a directory record before its identifier; the last of them, byte 32, is the
// identifier's length. A usable record therefore has at least 34 bytes.
constexpr size_t kRecordHeader = 33;
constexpr uint8_t kFlagHidden = 0x01;
constexpr uint8_t kFlagDirectory = 0x02;
constexpr uint64_t kFileTimeEpochOffset = 11644473600ull; // 1601 -> 1970, seconds

void Warn(const char* text)
{
  GetServices<OpticalDriveServices>()->cdioWarn(text);
}

bool IsValidBlockSize(uint32_t size)
{
  // Refusing 0 also matters for ReadFolder, which takes offsets modulo the block size.
  return size == 512 || size == 1024 || size == 2048;
}

// Days from 1970-01-01 of a proleptic Gregorian date; months outside 1-12
// carry into the years.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
  year += (month - 1) / 12;
  month = (month - 1) % 12 + 1;
  // Division truncates toward zero, so month 0 gives remainder -1 and arrives here as 0; it
  // becomes month 12 of the year before.
  if (month <= 0)
  {
    month += 12;
    --year;
  }
  // Years are counted from March, which puts the leap day at the end of the year. 1970-01-01 thus
  // belongs to year 1969: era 4, year of era 369, day of year 306, day of era 135080, and 4 *
  // 146097 + 135080 - 719468 = 0.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// "." and ".." are the one-byte identifiers 0x00 and 0x01; any other
// one-letter name is a file or folder like the rest.
bool IsDotRecord(const uint8_t* record)
{
  return record[32] == 0 || (record[32] == 1 && record[33] <= 1);
}

// The system-use area of a record: after the identifier and its padding
// byte.
size_t SystemUseStart(const uint8_t* record, size_t recordLength)
{
  // With a 12-byte identifier the area would start at 33 + 12 = 45; a zero byte there is padding,
  // so it starts at 46. The result can equal recordLength, so callers check the bounds before
  // reading.
  size_t p = kRecordHeader + record[32];
  if (p < recordLength && record[p] == 0)
    ++p;
  return p;
}

bool CaseInsensitiveEqual(const std::string& a, const std::string& b)
{
  return TextUtils::EqualsNoCase(a, b);
}

} // namespace

uint16_t from_723(const uint8_t* field)
{
  // The big-endian half mirrors the little-endian one: 2048 is stored as 00 08 08 00, so the outer
  // and the inner bytes must match. A mismatch only warns, and the little-endian half is still
  // used.
  if (field[0] != field[3] || field[1] != field[2])
    Warn("from_723: broken byte order");
  return static_cast<uint16_t>(field[0] | (field[1] << 8));
}

uint32_t from_733(const uint8_t* field)
{
  if (field[0] != field[7] || field[1] != field[6] || field[2] != field[5] || field[3] != field[4])
    Warn("from_733: broken byte order");
  return static_cast<uint32_t>(field[0]) | (static_cast<uint32_t>(field[1]) << 8) |
         (static_cast<uint32_t>(field[2]) << 16) | (static_cast<uint32_t>(field[3]) << 24);
}

uint64_t RecordTimeToFileTime(const uint8_t* time)
{
  const int64_t days = DaysFromCivil(1900 + time[0], time[1], time[2]);
  // The offset is a signed count of quarter hours, hence the cast. A value of 4 is 4 * 15 * 60 =
  // 3600 seconds, subtracted below to get from local time to UTC.
  const int64_t gmtOffset = static_cast<int8_t>(time[6]);
  const int64_t seconds = days * 86400 + time[3] * 3600 + time[4] * 60 + time[5] -
                          gmtOffset * 15 * 60;
  const int64_t sinceFileEpoch = seconds + static_cast<int64_t>(kFileTimeEpochOffset);
  return sinceFileEpoch > 0 ? static_cast<uint64_t>(sinceFileEpoch) * 10000000ull : 0;
}

iso9660::iso9660()
{
  // The reader closes the drive through the table at exit, so the table's
  // store must be made first and so destroyed after it.
  (void)GetServices<OpticalDriveServices>();
  Clear();
}

iso9660::~iso9660()
{
  Clear();
}

void iso9660::Clear()
{
  // m_entries owns the tree, while m_paths, the cursor and the links between entries are plain
  // pointers into it, so all of them are dropped together under the lock.
  CScopedLock lock(g_iso9660DriveLock);
  m_paths.clear();
  m_entries.clear();
  m_searchCursor = nullptr;
  for (auto& file : m_files)
    file.reset();
  CloseDrive();
  m_loaded = false;
  m_devicePath.clear();
}

void iso9660::CloseDrive()
{
  // Makes closing repeatable: the handle is set to -1 below, so a second call does nothing.
  if (m_drive < 0)
    return;
  GetServices<OpticalDriveServices>()->closeOpticalDrive(m_drive);
  m_drive = -1;
}

bool iso9660::ReadAt(int64_t offset, uint8_t* buffer, size_t size)
{
  const int64_t read = GetServices<OpticalDriveServices>()->readBytes(
      m_drive, offset, reinterpret_cast<char*>(buffer), size);
  // A short read counts as a failure, though part of the buffer may already be overwritten.
  return read == static_cast<int64_t>(size);
}

bool iso9660::DescriptorUnchanged()
{
  std::array<uint8_t, kDescriptorSize> now{};
  // A failed read counts as a change, so a drive that no longer answers makes ReadVolume drop the
  // old tree.
  return ReadAt(kFirstDescriptor, now.data(), now.size()) && now == m_firstDescriptor;
}

void iso9660::ReadVolume()
{
  // Reports nothing itself: when the drive can't be opened or the disc can't be read, m_loaded
  // stays false, and the next call tries again from the start.
  CScopedLock lock(g_iso9660DriveLock);
  const std::string device = GetServices<OpticalDriveServices>()->translateDevicePath("");
  if (m_loaded)
  {
    // The device path stays the same when a disc is swapped in one drive, so the descriptor is
    // compared as well.
    if (device == m_devicePath && DescriptorUnchanged())
      return;
    CLog::Log(LOGDEBUG, "%s: the disc changed, reading it again", "iso9660::ReadVolume");
  }

  // Open files of the old disc stop reading rather than read the new one's
  // sectors at their old extents.
  ++m_generation;
  m_paths.clear();
  m_entries.clear();
  m_searchCursor = nullptr;
  m_loaded = false;
  CloseDrive();

  m_devicePath = device;
  m_drive = GetServices<OpticalDriveServices>()->openOpticalDrive();
  if (m_drive < 0)
    return;
  // Load only ever sets m_joliet to true, so a value left from the previous disc would make
  // EntryName decode plain names as UTF-16.
  m_joliet = false;
  m_descriptorPosition = 0;
  if (!Load())
  {
    // Load may fail after some entries were made, so the partial tree is thrown away.
    m_paths.clear();
    m_entries.clear();
    CloseDrive();
    return;
  }
  m_loaded = true;
}

bool iso9660::Load()
{
  if (!ReadAt(kFirstDescriptor, m_descriptor.data(), m_descriptor.size()) ||
      memcmp(m_descriptor.data() + 1, "CD001", 5) != 0)
    return false;
  // Kept apart from m_descriptor, which may be overwritten below by the Joliet descriptor;
  // DescriptorUnchanged compares with the one at the fixed position.
  m_firstDescriptor = m_descriptor;

  m_descriptorPosition = static_cast<uint32_t>(kFirstDescriptor);
  uint32_t blockSize = from_723(m_descriptor.data() + 128);
  // The root folder's record starts at byte 156 of the descriptor, and a record holds its extent
  // at byte 2: 156 + 2 = 158.
  uint32_t rootExtent = from_733(m_descriptor.data() + 158);
  if (!IsValidBlockSize(blockSize))
    return false;
  // Rock Ridge names hang on the primary tree, so when they are present the scan below ignores
  // Joliet descriptors and m_joliet stays false.
  const bool rockRidge = HasRockRidge(rootExtent, blockSize);

  std::array<uint8_t, kDescriptorSize> descriptor = m_descriptor;
  for (int i = 0; i < kMaxDescriptors; ++i)
  {
    const int64_t offset = kFirstDescriptor + static_cast<int64_t>(i) * kDescriptorSize;
    // The first round uses the descriptor already in memory. A read error later only ends the
    // scan, and what was found up to then is used.
    if (i > 0 && !ReadAt(offset, descriptor.data(), descriptor.size()))
      break;
    if (descriptor[0] == kDescriptorSetEnd)
      break;
    // Escape sequences that mark a Joliet descriptor, whose names are in big-endian two-byte
    // units. The loop goes on after a match, so the last one wins.
    if (!rockRidge && descriptor[88] == '%' && descriptor[89] == '/' &&
        (descriptor[90] == '@' || descriptor[90] == 'C' || descriptor[90] == 'E'))
    {
      m_joliet = true;
      m_descriptorPosition = static_cast<uint32_t>(offset);
    }
  }

  // Block size and root extent are taken again from the chosen descriptor, since a Joliet tree has
  // its own root folder.
  if (!ReadAt(m_descriptorPosition, m_descriptor.data(), m_descriptor.size()))
    return false;
  blockSize = from_723(m_descriptor.data() + 128);
  rootExtent = from_733(m_descriptor.data() + 158);
  if (!IsValidBlockSize(blockSize))
    return false;
  // Set before the tree is read, because ReadFolder turns extents into byte offsets with it.
  m_blockSize = blockSize;
  return ReadRecursiveDirFromSector(rootExtent, "\\") != nullptr;
}

bool iso9660::HasRockRidge(uint32_t rootExtent, uint32_t blockSize)
{
  std::vector<uint8_t> block(blockSize);
  if (!ReadAt(static_cast<int64_t>(rootExtent) * blockSize, block.data(), block.size()))
    return false;
  // Skips the first record, the root's ".", and looks at the second one only. A first length of 0
  // becomes the block size, which fails the bounds check below and gives false.
  size_t offset = block[0];
  if (offset == 0)
    offset = blockSize;
  if (offset + kRecordHeader >= block.size())
    return false;
  const uint8_t* record = block.data() + offset;
  const size_t length = record[0];
  if (length < kRecordHeader + 1 || offset + length > block.size())
    return false;
  if (kRecordHeader + record[32] > length)
    return false;
  const size_t p = SystemUseStart(record, length);
  return p + 2 <= length && record[p] == 'R' && record[p + 1] == 'R';
}

IsoDirEntry* iso9660::NewEntry()
{
  // Each entry is allocated on its own, so the pointers in next, sublist and m_paths stay valid
  // while the vector grows. They last until m_entries is cleared.
  m_entries.push_back(std::make_unique<IsoDirEntry>());
  return m_entries.back().get();
}

std::string iso9660::EntryName(const uint8_t* record, size_t recordLength) const
{
  // Relies on the caller having checked that the record has at least 34 bytes and that the
  // identifier lies inside it. An empty result makes ReadFolder leave the record out.
  const size_t idLength = record[32];
  const char* id = reinterpret_cast<const char*>(record + kRecordHeader);
  std::string name;
  if (m_joliet)
  {
    // Drops a stray last byte so that only whole two-byte units are converted: an identifier of 13
    // bytes gives 12.
    const std::string units(id, idLength - idLength % 2);
    CCharsetConverter::ConvertByType(StandardConversion::Utf16BeToUtf8, units, name);
    return name;
  }

  if (record[kRecordHeader] < 0x20)
    return "";
  name.assign(id, strnlen(id, idLength));

  // Rock Ridge: the alternate name of the NM entries, joined when one is
  // continued in the next.
  size_t p = SystemUseStart(record, recordLength);
  // NM entries are looked for only when the system-use area begins with an RR entry; otherwise the
  // plain identifier is the name.
  if (p + 2 > recordLength || record[p] != 'R' || record[p + 1] != 'R')
    return name;
  std::string alternate;
  bool haveAlternate = false;
  bool continued = false;
  while (p + 4 <= recordLength)
  {
    const uint8_t* entry = record + p;
    const size_t length = entry[2];
    // A length below 4 can't cover the entry's own header, and a length of 0 would keep the loop
    // on the same entry for good.
    if (length < 4 || p + length > recordLength)
      break;
    const bool isName = entry[0] == 'N' && entry[1] == 'M';
    if (!isName && (entry[0] >= 0x80 || entry[1] >= 0x80))
      break;
    if (isName && length >= 5)
    {
      const uint8_t flags = entry[4];
      // The name starts at byte 5, so an NM entry of length 12 adds 7 bytes. Once a part without
      // the continue bit (0x01) has been seen, the text of the next NM entry is ignored.
      if (!haveAlternate || continued)
        alternate.append(reinterpret_cast<const char*>(entry + 5), length - 5);
      haveAlternate = true;
      continued = (flags & 0x01) != 0;
    }
    p += length;
  }
  return haveAlternate ? alternate : name;
}

IsoDirEntry* iso9660::ReadRecursiveDirFromSector(uint32_t extent, const std::string& path)
{
  // Holds the extents from the root down to the folder being read; it starts empty for each tree.
  std::vector<uint32_t> ancestors;
  return ReadFolder(extent, path, 0, ancestors);
}

IsoDirEntry* iso9660::ReadFolder(uint32_t extent, const std::string& path, int depth,
                                 std::vector<uint32_t>& ancestors)
{
  // Makes the folder's list and then, recursively, those of its sub-folders. Null means the folder
  // itself couldn't be read; for a sub-folder that ends up as a null sublist, and the rest of the
  // tree is still built.
  IsoDirEntry* head = NewEntry();
  // 64-bit: folders of DVD images lie beyond 2 GiB.
  const int64_t offset = static_cast<int64_t>(extent) * m_blockSize;
  std::vector<uint8_t> data(m_blockSize);
  if (!ReadAt(offset, data.data(), data.size()))
  {
    CLog::Log(LOGERROR, "%s: unable to read", "iso9660::ReadRecursiveDirFromSector");
    return nullptr;
  }
  // A folder's first record is its own "." entry, whose length field gives the size of the whole
  // folder. One block is therefore read first, and the complete extent only when it is larger.
  uint32_t dataLength = from_733(data.data() + 10);
  if (dataLength > kMaxFolderBytes)
  {
    CLog::Log(LOGERROR, "%s: unable to read", "iso9660::ReadRecursiveDirFromSector");
    return nullptr;
  }
  if (dataLength > m_blockSize)
  {
    data.resize(dataLength);
    if (!ReadAt(offset, data.data(), data.size()))
    {
      CLog::Log(LOGERROR, "%s: unable to read", "iso9660::ReadRecursiveDirFromSector");
      return nullptr;
    }
  }
  dataLength = std::min<uint32_t>(dataLength, static_cast<uint32_t>(data.size()));
  // Keeps index 0 as the empty head, so the first folder lands at index 1, where LookupDirectory
  // starts.
  m_paths.resize(std::max<size_t>(m_paths.size(), 1));
  m_paths.push_back({path, head});

  // Valid records of the folder, the "." and ".." records left out.
  std::vector<size_t> records;
  size_t at = 0;
  while (true)
  {
    const size_t length = data[at];
    // Steps over the record at hand, which in the first round is ".". A length of 0 means the rest
    // of the block is padding: at 1990 with blocks of 2048, 58 is added to reach the next block at
    // 2048.
    at += length != 0 ? length : m_blockSize - at % m_blockSize;
    if (at >= dataLength)
      break;
    const uint8_t* record = data.data() + at;
    const size_t recordLength = record[0];
    if (recordLength == 0)
      continue;
    // The order of the tests matters: byte 32 is read only once the record is known to lie inside
    // the folder's data. A rejected record is skipped by its own length at the top of the loop.
    if (recordLength < kRecordHeader + 1 || at + recordLength > dataLength ||
        kRecordHeader + record[32] > recordLength || IsDotRecord(record))
      continue;
    records.push_back(at);
  }

  IsoDirEntry* last = head;
  std::vector<IsoDirEntry*> folders;
  // The first pass takes the files and the second the folders, which gives the list its
  // files-first order while each group keeps the order of the disc.
  for (const bool folderPass : {false, true})
  {
    for (const size_t recordAt : records)
    {
      const uint8_t* record = data.data() + recordAt;
      const uint8_t flags = record[25];
      if ((flags & kFlagHidden) != 0 || ((flags & kFlagDirectory) != 0) != folderPass)
        continue;
      std::string name = EntryName(record, record[0]);
      if (name.empty() || m_entries.size() >= kMaxEntries)
        continue;
      // Cuts the version suffix: "README.TXT;1" becomes "README.TXT".
      const size_t version = name.find(';');
      if (version != std::string::npos)
        name.erase(version);

      IsoDirEntry* entry = NewEntry();
      entry->name = std::move(name);
      entry->type = folderPass ? 2 : 1;
      entry->extent = from_733(record + 2);
      entry->length = from_733(record + 10);
      entry->time = RecordTimeToFileTime(record + 18);
      last->next = entry;
      last = entry;
      if (folderPass)
        folders.push_back(entry);
    }
  }
  // The folder's own extent is not needed while its sub-folders are read.
  data = std::vector<uint8_t>();

  // Pushed only after the early returns above, so each push has its pop at the end. Only extents
  // on the current path count as a loop; two sibling folders sharing one extent are both read.
  ancestors.push_back(extent);
  for (IsoDirEntry* folder : folders)
  {
    // A folder that leads back to an ancestor, or too deep or too large a
    // tree, ends here: its entry stays, without contents.
    if (depth + 1 >= kMaxDepth || m_paths.size() > kMaxFolders ||
        std::find(ancestors.begin(), ancestors.end(), folder->extent) != ancestors.end())
      continue;
    std::string childPath = path;
    // The root path "\" already ends in a separator: the root gives "\VIDEO_TS", and a folder
    // below that gives "\VIDEO_TS\SUB".
    if (childPath.size() > 1)
      childPath += '\\';
    childPath += folder->name;
    folder->sublist = ReadFolder(folder->extent, childPath, depth + 1, ancestors);
  }
  ancestors.pop_back();
  return head;
}

IsoDirEntry* iso9660::LookupDirectory(const std::string& path)
{
  // Reduces a search pattern to the form stored in m_paths: "D:\VIDEO_TS\*" loses its drive, then
  // the star, then the last separator, leaving "\VIDEO_TS". "\*" becomes "\", which the length
  // tests keep whole.
  std::string text = path;
  const size_t colon = text.find(':');
  if (colon != std::string::npos)
    text.erase(0, colon + 1);
  if (text.size() > 1 && text.back() == '*')
    text.pop_back();
  if (text.size() > 2 && text.back() == '\\')
    text.pop_back();
  for (size_t i = 1; i < m_paths.size(); ++i)
  {
    if (CaseInsensitiveEqual(m_paths[i].path, text))
      return m_paths[i].list;
  }
  return nullptr;
}

namespace
{
void Fill(const IsoDirEntry& entry, IsoFindRecord& record)
{
  record.attributes = entry.type == 2 ? 0x10 : 0;
  // The disc's record gives one time, so it stands for all three.
  record.creationTime = record.lastAccessTime = record.lastWriteTime = entry.time;
  record.sizeHigh = 0;
  record.sizeLow = entry.length;
  record.name = entry.name;
}
} // namespace

int iso9660::FirstEntry(const std::string& path, IsoFindRecord& record)
{
  CScopedLock lock(g_iso9660DriveLock);
  record = IsoFindRecord();
  if (m_drive < 0 || !m_loaded)
    return 0;
  IsoDirEntry* list = LookupDirectory(path);
  // The list's first element is the empty head, so an empty folder has no next and counts as not
  // found.
  if (list == nullptr || list->next == nullptr)
    return 0;
  m_searchCursor = list->next;
  Fill(*m_searchCursor, record);
  return 1;
}

int iso9660::NextEntry(IsoFindRecord& record)
{
  CScopedLock lock(g_iso9660DriveLock);
  record = IsoFindRecord();
  // At the last entry the cursor stays where it is, so further calls keep answering 0.
  if (m_searchCursor == nullptr || m_searchCursor->next == nullptr)
    return 0;
  m_searchCursor = m_searchCursor->next;
  Fill(*m_searchCursor, record);
  return 1;
}

IsoFileContext* iso9660::Context(int handle)
{
  // Gives null for a handle out of range and, through the empty slot, for one that isn't open. The
  // pointer holds only while the caller keeps the lock.
  if (handle < 1 || handle >= MaxFiles)
    return nullptr;
  return m_files[static_cast<size_t>(handle)].get();
}

int iso9660::OpenEntry(const std::string& path)
{
  CScopedLock lock(g_iso9660DriveLock);
  if (m_drive < 0 || !m_loaded)
    return -1;
  int handle = -1;
  // Takes the lowest free slot, so a handle number is used again after CloseEntry.
  for (int i = 1; i < MaxFiles; ++i)
  {
    if (!m_files[static_cast<size_t>(i)])
    {
      handle = i;
      break;
    }
  }
  if (handle < 0)
    return -1;

  // "\VIDEO_TS\A.IFO" splits into the folder "\VIDEO_TS" and the name "A.IFO". For "\A.IFO" the
  // separator is at 0, so the folder is the first character, the root "\".
  const size_t nameStart = path.find_last_of("\\/");
  const std::string fileName = nameStart == std::string::npos ? path : path.substr(nameStart + 1);
  const size_t folderEnd = path.rfind('\\');
  const std::string folder = folderEnd != std::string::npos && folderEnd > 0
                                 ? path.substr(0, folderEnd)
                                 : path.substr(0, std::min<size_t>(path.size(), 1));

  IsoFindRecord record;
  const IsoDirEntry* found = nullptr;
  for (int more = FirstEntry(folder, record); more != 0; more = NextEntry(record))
  {
    if (CaseInsensitiveEqual(record.name, fileName))
    {
      // The find record carries no extent, so the tree entry under the cursor is kept instead.
      // This search moves the reader's only cursor, so a listing under way ends here.
      found = m_searchCursor;
      break;
    }
  }
  EndSearch();
  if (found == nullptr)
    return -1;

  auto context = std::make_unique<IsoFileContext>();
  context->startSector = context->currentSector = found->extent;
  context->length = found->length;
  context->cache.assign(
      static_cast<size_t>(IsoFileContext::CacheSlots) * IsoFileContext::Mode2SectorSize, 0);
  context->generation = m_generation;

  const auto drive = GetServices<OpticalDriveServices>();
  char* probe = reinterpret_cast<char*>(context->cache.data());
  // Tries the first sector to learn the file's kind: only when the plain read fails and the XA
  // form 2 read works is it taken as mode 2. The probe's bytes land in slot 0 of a ring still
  // marked empty, so they are never served as cached data.
  if (drive->readSector(m_drive, context->startSector, probe) < 0 &&
      drive->readXaForm2Sector(m_drive, context->startSector, probe) >= 0)
  {
    context->mode2 = true;
    // The disc gives the length in units of 2048, but each such sector delivers 2324 bytes:
    // 4096000 / 2048 = 2000 sectors become 2000 * 2324 = 4648000 bytes.
    context->length = (context->length / kSectorSize) * IsoFileContext::Mode2SectorSize;
  }
  m_files[static_cast<size_t>(handle)] = std::move(context);
  return handle;
}

void iso9660::CloseEntry(int handle)
{
  CScopedLock lock(g_iso9660DriveLock);
  if (handle < 1 || handle >= MaxFiles)
    return;
  m_files[static_cast<size_t>(handle)].reset();
}

const uint8_t* iso9660::FetchSector(IsoFileContext& context, uint32_t sector)
{
  constexpr uint32_t slots = IsoFileContext::CacheSlots;
  // Adding the slot count first keeps the difference from going below zero when the ring has
  // wrapped: start 8 and end 2 give (2 + 10 - 8) % 10 = 4. The ring holds one run of consecutive
  // sectors beginning at firstCachedSector.
  const uint32_t count = (context.cacheEnd + slots - context.cacheStart) % slots;
  auto slotData = [&context](uint32_t slot) {
    return context.cache.data() + static_cast<size_t>(slot) * IsoFileContext::Mode2SectorSize;
  };

  if (count > 0 && sector >= context.firstCachedSector &&
      sector < context.firstCachedSector + count)
    return slotData((context.cacheStart + sector - context.firstCachedSector) % slots);

  const bool follows = sector == context.firstCachedSector + count;
  // A full ring gives up its oldest sector when the next one in order is wanted. A sector that
  // doesn't continue the run empties the ring, since only consecutive sectors can be found by
  // their distance from the first.
  if (count == slots - 1 && follows)
  {
    context.cacheStart = (context.cacheStart + 1) % slots;
    ++context.firstCachedSector;
  }
  else if (!follows || count == slots - 1)
  {
    context.cacheStart = context.cacheEnd = context.firstCachedSector = 0;
  }

  uint8_t* slot = slotData(context.cacheEnd);
  const auto drive = GetServices<OpticalDriveServices>();
  const int read = context.mode2
                       ? drive->readXaForm2Sector(m_drive, sector, reinterpret_cast<char*>(slot))
                       : drive->readSector(m_drive, sector, reinterpret_cast<char*>(slot));
  // The end moves on only after a good read, so a failed sector is never taken as cached.
  if (read < 0)
    return nullptr;
  if (context.cacheEnd == context.cacheStart)
    context.firstCachedSector = sector;
  context.cacheEnd = (context.cacheEnd + 1) % slots;
  return slot;
}

int iso9660::ReadFile(int handle, uint8_t* buffer, int size)
{
  CScopedLock lock(g_iso9660DriveLock);
  IsoFileContext* context = Context(handle);
  if (context == nullptr || size < 0 || context->generation != m_generation || m_drive < 0)
    return -1;
  const int64_t sectorSize = context->mode2 ? IsoFileContext::Mode2SectorSize : kSectorSize;
  constexpr uint32_t slots = IsoFileContext::CacheSlots;

  int total = 0;
  bool failed = false;
  while (size > 0 && context->position < context->length)
  {
    const int64_t index = context->position / sectorSize;
    // With sectors of 2048, position 5000 lies in the file's sector 2 at offset 904.
    const int64_t offset = context->position % sectorSize;
    context->currentSector = context->startSector + static_cast<uint32_t>(index);

    // Whole sectors go from the drive straight into the caller's buffer in
    // one read; a short or failed run falls back to the sector reads, which
    // retry.
    if (!context->mode2 && offset == 0)
    {
      // Of 10000 bytes wanted, 4 whole sectors (8192 bytes) go this way and the last 1808 through
      // the ring. A single sector isn't worth a direct read and uses the ring too.
      const int64_t run = std::min<int64_t>(size, context->length - context->position) /
                          kSectorSize;
      if (run >= 2)
      {
        const int64_t bytes = run * kSectorSize;
        const int64_t got = GetServices<OpticalDriveServices>()->readBytes(
            m_drive, static_cast<int64_t>(context->currentSector) * kSectorSize,
            reinterpret_cast<char*>(buffer), static_cast<size_t>(bytes));
        // Position and buffer move only on a complete read, so the fallback below starts again at
        // the same byte.
        if (got == bytes)
        {
          context->position += bytes;
          buffer += bytes;
          total += static_cast<int>(bytes);
          size -= static_cast<int>(bytes);
          context->currentSector += static_cast<uint32_t>(run);
          continue;
        }
      }
    }

    const uint8_t* data = FetchSector(*context, context->currentSector);
    if (data == nullptr)
    {
      CLog::Log(LOGDEBUG, "iso9660::ReadFile() hit EOF");
      failed = true;
      break;
    }
    // Stops at whichever comes first: the end of the request, of the sector or of the file.
    const int64_t n = std::min<int64_t>(
        {static_cast<int64_t>(size), sectorSize - offset, context->length - context->position});
    memcpy(buffer, data + offset, static_cast<size_t>(n));
    context->position += n;
    buffer += n;
    total += static_cast<int>(n);
    size -= static_cast<int>(n);

    // A sector read to its end is not needed again.
    const uint32_t count = (context->cacheEnd + slots - context->cacheStart) % slots;
    if (offset + n == sectorSize && count > 0 &&
        context->currentSector >= context->firstCachedSector &&
        context->currentSector < context->firstCachedSector + count)
    {
      // Drops this sector and those before it: with start 3, first sector 100 and current sector
      // 101, the start becomes 5 and the first sector 102. The sector after the run still counts
      // as following it, even when the ring is now empty.
      context->cacheStart =
          (context->cacheStart + context->currentSector - context->firstCachedSector + 1) % slots;
      context->firstCachedSector = context->currentSector + 1;
    }
    ++context->currentSector;
  }
  // An error after some bytes returns those bytes; the position stands at the failed sector, so
  // the next call meets it again.
  if (total == 0 && failed)
    return -1;
  return total;
}

int64_t iso9660::SeekEntry(int handle, int64_t offset, int whence)
{
  CScopedLock lock(g_iso9660DriveLock);
  IsoFileContext* context = Context(handle);
  if (context == nullptr)
    return -1;
  int64_t target = 0;
  switch (whence)
  {
    case 0:
      target = offset;
      break;
    case 1:
      target = context->position + offset;
      break;
    case 2:
      target = context->length + offset;
      break;
    default:
      return -1;
  }
  // Seeking exactly to the length is allowed, and the next read then returns 0. The ring needs no
  // change, since ReadFile works out the sector from the position each time.
  if (target >= 0 && target <= context->length)
    context->position = target;
  return context->position;
}

int64_t iso9660::EntryLength(int handle)
{
  CScopedLock lock(g_iso9660DriveLock);
  const IsoFileContext* context = Context(handle);
  // For a mode 2 file this is the length rescaled in OpenEntry, not the one in the folder listing.
  return context != nullptr ? context->length : -1;
}

int64_t iso9660::EntryPosition(int handle)
{
  CScopedLock lock(g_iso9660DriveLock);
  const IsoFileContext* context = Context(handle);
  return context != nullptr ? context->position : -1;
}
