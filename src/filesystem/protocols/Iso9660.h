#pragma once

#include "core/CriticalSection.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One file or folder of the disc's tree. Lists start with an empty head
// entry; a folder's list holds its files first, then its sub-folders, each
// in the order of the disc.
struct IsoDirEntry
{
  std::string name; // UTF-8
  uint8_t type = 0; // 1 file, 2 folder
  uint32_t extent = 0; // logical block
  uint32_t length = 0; // bytes
  uint64_t time = 0; // 100 ns ticks since 1601-01-01 UTC
  IsoDirEntry* sublist = nullptr;
  IsoDirEntry* next = nullptr;
};

// One folder read, under its disc path ("\", "\VIDEO_TS", ...).
struct IsoPathNode
{
  std::string path;
  IsoDirEntry* list = nullptr;
};

// One step of a listing.
struct IsoFindRecord
{
  uint32_t attributes = 0; // 0x10 for a folder
  uint64_t creationTime = 0;
  uint64_t lastAccessTime = 0;
  uint64_t lastWriteTime = 0;
  uint32_t sizeHigh = 0;
  uint32_t sizeLow = 0;
  std::string name;
};

// The state of one open file: its extent, position and a ring of ten sector
// slots, of which at most nine hold sectors (start == end is empty).
struct IsoFileContext
{
  static constexpr int CacheSlots = 10;
  static constexpr int Mode2SectorSize = 2324;

  bool mode2 = false;
  uint32_t cacheStart = 0;
  uint32_t cacheEnd = 0;
  uint32_t firstCachedSector = 0;
  uint32_t startSector = 0;
  uint32_t currentSector = 0;
  int64_t position = 0;
  std::vector<uint8_t> cache; // CacheSlots x Mode2SectorSize
  int64_t length = 0;
  // The tree it was opened in; reads of an older tree fail.
  uint64_t generation = 0;
};

// The disc reader of the iso9660:// protocol: reads the volume descriptors
// and the whole folder tree of the disc in the default optical drive into
// memory, lists folders from it and reads files by handle. The drive is
// reached through OpticalDriveServices.
//
// Every member runs under g_iso9660DriveLock (recursive), which also keeps
// the drive reads from interleaving; a listing (FirstEntry, NextEntry,
// EndSearch) must hold it from the first step to the last, since the search
// cursor is the reader's.
class iso9660
{
public:
  static constexpr int MaxFiles = 30; // slot 0 is never used

  iso9660();
  virtual ~iso9660();
  iso9660(const iso9660&) = delete;
  iso9660& operator=(const iso9660&) = delete;

  // Loads the tree unless the loaded one is still the disc in the drive (the
  // same device and the same first volume descriptor); a disc that changed is
  // read again, and the files open on the old one stop reading.
  void ReadVolume();
  bool IsLoaded() const { return m_loaded; }
  // Frees the tree and every file context and closes the drive.
  void Clear();

  IsoDirEntry* ReadRecursiveDirFromSector(uint32_t extent, const std::string& path);
  // Disc paths use '\' and start with "\".
  IsoDirEntry* LookupDirectory(const std::string& path);
  // 1 found, 0 not.
  int FirstEntry(const std::string& path, IsoFindRecord& record);
  int NextEntry(IsoFindRecord& record);
  void EndSearch() { m_searchCursor = nullptr; }

  // A handle 1-29, or -1.
  int OpenEntry(const std::string& path);
  void CloseEntry(int handle);
  // Bytes read; 0 at the end of the file or for a size of 0; -1 for a bad
  // handle, a negative size, a file of an older tree, or a read error before
  // any byte.
  int ReadFile(int handle, uint8_t* buffer, int size);
  // whence 0 set, 1 current, 2 end; a position outside 0..length keeps the
  // old one, which is returned. -1 for a bad handle or whence.
  int64_t SeekEntry(int handle, int64_t offset, int whence);
  int64_t EntryLength(int handle);
  int64_t EntryPosition(int handle);

private:
  bool Load();
  bool DescriptorUnchanged();
  bool ReadAt(int64_t offset, uint8_t* buffer, size_t size);
  bool HasRockRidge(uint32_t rootExtent, uint32_t blockSize);
  IsoDirEntry* ReadFolder(uint32_t extent, const std::string& path, int depth,
                          std::vector<uint32_t>& ancestors);
  std::string EntryName(const uint8_t* record, size_t recordLength) const;
  IsoDirEntry* NewEntry();
  IsoFileContext* Context(int handle);
  const uint8_t* FetchSector(IsoFileContext& context, uint32_t sector);
  void CloseDrive();

  bool m_joliet = false;
  uint32_t m_descriptorPosition = 0;
  int m_drive = -1;
  std::array<uint8_t, 2048> m_descriptor{};
  // The descriptor at 0x8000 as loaded: a different one is another disc.
  std::array<uint8_t, 2048> m_firstDescriptor{};
  std::string m_devicePath;
  uint32_t m_blockSize = 2048;
  IsoDirEntry* m_searchCursor = nullptr;
  std::vector<IsoPathNode> m_paths; // [0] is the empty head
  std::vector<std::unique_ptr<IsoDirEntry>> m_entries;
  bool m_loaded = false;
  uint64_t m_generation = 0;
  std::array<std::unique_ptr<IsoFileContext>, MaxFiles> m_files;
};

// Guards the reader and every read of the drive that it makes.
extern CCriticalSection g_iso9660DriveLock;
// The process-wide reader.
extern iso9660 g_iso9660Reader;

// Both-endian fields: the little-endian half, with a warning through
// libcdio's log when the halves differ.
uint16_t from_723(const uint8_t* field);
uint32_t from_733(const uint8_t* field);
// A directory record's 7-byte recording time as a file time.
uint64_t RecordTimeToFileTime(const uint8_t* time);
