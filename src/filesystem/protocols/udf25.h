#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace XFILE
{
class CFile;
}

// One extent of a file: its block relative to the partition start, its byte
// length (30 bits) and its type (3: it holds further descriptors).
struct UDFAllocDesc
{
  uint32_t location = 0;
  uint32_t length = 0;
  uint8_t type = 0;
  uint16_t partition = 0;
};

// A parsed file entry.
struct UDFEntryInfo
{
  uint64_t infoLength = 0;
  uint16_t partitionNumber = 0;
  uint32_t partitionStart = 0;
  // In blocks; 0 without a metadata partition.
  uint32_t metadataOffset = 0;
  // 4 a directory, 250 the metadata file.
  uint8_t fileType = 0;
  uint16_t icbFlags = 0;
  // At most MaxExtents.
  std::vector<UDFAllocDesc> extents;
};

struct UDFPartitionInfo
{
  bool valid = false;
  std::string volumeIdentifier;
  uint16_t flags = 0;
  uint16_t number = 0;
  uint8_t contents[32] = {};
  uint32_t accessType = 0;
  uint32_t start = 0;
  uint32_t length = 0;
  uint32_t metadataOffset = 0;
};

// An open file inside the image, owned by its caller.
struct UDFOpenFile
{
  UDFEntryInfo entry;
  uint64_t position = 0;
  uint64_t size = 0;
};

// The state of one directory listing, owned by its caller. The directory is
// read a window of blocks at a time, so that listing a huge file reads no
// more than its first blocks.
struct UDFListingState
{
  uint32_t startBlock = 0;
  // The directory's size in bytes, and the offset of the next identifier.
  uint64_t length = 0;
  uint64_t offset = 0;
  // The blocks read last, and the directory offset of their first byte.
  std::vector<uint8_t> window;
  uint64_t windowStart = 0;
  std::string name;
  // 3 a directory, 5 a file.
  int kind = 0;
  uint64_t size = 0;
};

// Reads files and directories inside a disc image with a UDF file system
// (also UDF 2.50 images whose metadata lies in a metadata partition) through
// the file front object, so the image may lie on any protocol. Every number
// taken from the image is checked against the image and the block it lies
// in: a crafted image reads nothing outside its buffers and every walk ends.
// One thread at a time; call file_open first.
class udf25
{
public:
  static constexpr size_t BlockSize = 2048;
  static constexpr size_t MaxExtents = 2000;

  udf25();
  virtual ~udf25();
  udf25(const udf25&) = delete;
  udf25& operator=(const udf25&) = delete;

  // False (logged) when the image cannot be opened.
  bool file_open(const std::string& path);
  // count blocks from lb into buffer; the block count, or negative on a failed
  // read. Blocks past the end of the image read as zeros.
  int DVDReadLBUDF(uint32_t lb, size_t count, uint8_t* buffer);
  // The entry of a slash-separated path ("" and "/" are the root), with its
  // size; null when it is missing or empty.
  std::unique_ptr<UDFEntryInfo> LookupPath(const std::string& path, uint64_t& size);
  // Null when no image is open or the path is not found.
  std::unique_ptr<UDFOpenFile> OpenEntry(const std::string& path);
  // Bytes read (0 at the end of the file), negative on a read error.
  ssize_t ReadFile(UDFOpenFile& file, uint8_t* buffer, size_t count);
  // whence 0 from the start, 1 from the position, 2 from the end. A target
  // beyond the size leaves the position; the position after the call.
  int64_t SeekEntry(UDFOpenFile& file, int64_t offset, int whence);
  std::unique_ptr<UDFListingState> BeginListing(const std::string& path);
  // The next entry into state ("." for the parent entry); false at the end or
  // on any failure.
  bool NextListingEntry(UDFListingState& state);

private:
  struct Anchor
  {
    uint32_t mainLength = 0;
    uint32_t mainLocation = 0;
    uint32_t reserveLength = 0;
    uint32_t reserveLocation = 0;
  };
  struct Icb
  {
    uint32_t length = 0;
    uint32_t location = 0;
    uint16_t partition = 0;
  };

  bool ReadAnchor();
  bool FindPartition();
  void ScanVolumeDescriptors(uint32_t location, uint32_t length, bool& volumeValid);
  void FindMetadataPartition();
  bool FindRoot(Icb& root);
  bool LoadFileEntry(const Icb& icb, UDFEntryInfo& entry);
  void ParseAllocationDescriptors(const uint8_t* area, size_t length, UDFEntryInfo& entry);
  const std::vector<uint8_t>* DirectoryData(const UDFEntryInfo& directory, bool& fresh);
  bool FindInDirectory(const UDFEntryInfo& directory, const std::string& name, bool preload,
                       Icb& found);
  // Reads the blocks that hold need bytes from the state's offset on.
  bool FillWindow(UDFListingState& state, uint64_t need);
  bool InImage(uint64_t lb) const { return lb < m_imageBlocks; }

  std::unique_ptr<XFILE::CFile> m_file;
  uint64_t m_imageBlocks = 0;

  bool m_anchorValid = false;
  Anchor m_anchor;
  UDFPartitionInfo m_partition;
  bool m_partitionCached = false;
  bool m_rootValid = false;
  Icb m_root;
  std::map<uint64_t, std::vector<uint8_t>> m_directories;
  std::map<uint64_t, UDFEntryInfo> m_entries;
};
