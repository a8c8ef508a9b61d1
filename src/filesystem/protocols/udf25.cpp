/*
 * Finds, lists and reads files inside a UDF image that is itself read through one CFile. A look-up
 * goes from the anchor to the volume descriptors, the partition and the root, then alternates
 * between searching a directory and loading the file entry it names. The anchor, partition, root,
 * file entries and directory data are cached in the object and shared by later look-ups. Opened
 * files and listings keep their own position, and both depend on file_open having succeeded first.
 */
#include "filesystem/protocols/udf25.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr size_t Block = udf25::BlockSize;

constexpr uint16_t TagAnchor = 2;
constexpr uint16_t TagPartition = 5;
constexpr uint16_t TagLogicalVolume = 6;
constexpr uint16_t TagTerminating = 8;
constexpr uint16_t TagFileSet = 256;
constexpr uint16_t TagFileIdentifier = 257;
constexpr uint16_t TagAllocationExtent = 258;
constexpr uint16_t TagFileEntry = 261;
constexpr uint16_t TagExtendedFileEntry = 266;

constexpr uint32_t AnchorBlock = 256;
constexpr uint8_t FileTypeDirectory = 4;
constexpr uint8_t FileTypeMetadata = 250;
constexpr uint8_t ExtentOfDescriptors = 3;
// The fixed part of a file identifier descriptor.
constexpr size_t IdentifierHead = 38;
// Listing windows start at two blocks.
constexpr size_t WindowBlocks = 2;

uint16_t Read16(const uint8_t* p)
{
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Read32(const uint8_t* p)
{
  // The widening to uint32_t comes before the shifts, since a byte of 0x80 or more shifted by 24
  // would overflow an int.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint64_t Read64(const uint8_t* p)
{
  return uint64_t{Read32(p)} | uint64_t{Read32(p + 4)} << 32;
}

// Expects a code point that DecodeName has cleared of lone surrogates. U+20AC falls in the third
// range and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t c)
{
  if (c < 0x80)
  {
    out += static_cast<char>(c);
  }
  else if (c < 0x800)
  {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  else if (c < 0x10000)
  {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  else
  {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A compressed identifier, as UTF-8: 8 one byte per character (U+0000 to
// U+00FF), 16 big-endian UTF-16 units; the length counts the selector byte.
// A unit that pairs with nothing stands as U+FFFD.
std::string DecodeName(const uint8_t* p, size_t length)
{
  std::string name;
  if (length == 0)
    return name;
  if (p[0] == 8)
  {
    for (size_t i = 1; i < length; ++i)
      AppendUtf8(name, p[i]);
  }
  else if (p[0] == 16)
  {
    for (size_t i = 1; i + 1 < length; i += 2)
    {
      uint32_t unit = uint32_t{p[i]} << 8 | p[i + 1];
      if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < length)
      {
        const uint32_t low = uint32_t{p[i + 2]} << 8 | p[i + 3];
        if (low >= 0xDC00 && low < 0xE000)
        {
          // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra step of i passes
          // over the low unit.
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      if (unit >= 0xD800 && unit < 0xE000)
        unit = 0xFFFD;
      AppendUtf8(name, unit);
    }
  }
  return name;
}

// Repeats short reads until size bytes are in or the file ends. True with got below size means the
// end was reached; false means an error, with its negative code in got.
bool ReadFully(XFILE::CFile& file, uint8_t* buffer, size_t size, ssize_t& got)
{
  got = 0;
  while (static_cast<size_t>(got) < size)
  {
    const ssize_t read = file.Read(buffer + got, size - static_cast<size_t>(got));
    if (read < 0)
    {
      got = read;
      return false;
    }
    if (read == 0)
      break;
    got += read;
  }
  return true;
}

} // namespace

udf25::udf25() = default;

udf25::~udf25()
{
  if (m_file)
    m_file->Close();
}

bool udf25::file_open(const std::string& path)
{
  if (m_file)
    m_file->Close();
  m_file = std::make_unique<XFILE::CFile>();
  if (!m_file->Open(path, 0))
  {
    CLog::Log(LOGERROR, "file_open - Could not open input");
    m_file.reset();
    return false;
  }
  const int64_t length = m_file->GetLength();
  m_imageBlocks = length > 0 ? (static_cast<uint64_t>(length) + Block - 1) / Block : 0;
  return true;
}

// Returns count, or a negative value when no file is open or the seek or read fails. What lies
// past the image's end is filled with zeros and still counts as success, so a descriptor's tag
// must be checked as well: a zeroed block has tag 0, which matches none of the constants.
int udf25::DVDReadLBUDF(uint32_t lb, size_t count, uint8_t* buffer)
{
  if (!m_file)
    return -1;
  const int64_t position = static_cast<int64_t>(lb) * static_cast<int64_t>(Block);
  if (m_file->Seek(position, SEEK_SET) != position)
    return -1;
  const size_t wanted = count * Block;
  ssize_t got = 0;
  if (!ReadFully(*m_file, buffer, wanted, got))
    return static_cast<int>(got);
  if (got > 0 && static_cast<size_t>(got) < wanted)
    CLog::Log(LOGERROR, "udf25::ReadFile - less data than requested available!");
  if (static_cast<size_t>(got) < wanted)
  {
    CLog::Log(LOGERROR,
              "udf25::DVDReadLBUDF -  Block was not complete, setting to wanted %u (got %u)",
              static_cast<unsigned int>(wanted), static_cast<unsigned int>(got));
    std::memset(buffer + got, 0, wanted - static_cast<size_t>(got));
  }
  return static_cast<int>(count);
}

// Keeps where the main and the reserve descriptor sequences lie, with lengths in bytes and
// locations in blocks. A failure is not remembered, so the next call reads again.
bool udf25::ReadAnchor()
{
  if (m_anchorValid)
    return true;
  uint8_t block[Block];
  if (DVDReadLBUDF(AnchorBlock, 1, block) < 0 || Read16(block) != TagAnchor)
    return false;
  m_anchor.mainLength = Read32(block + 16);
  m_anchor.mainLocation = Read32(block + 20);
  m_anchor.reserveLength = Read32(block + 24);
  m_anchor.reserveLocation = Read32(block + 28);
  m_anchorValid = true;
  return true;
}

// Fills in just what is still missing, so FindPartition can run it on the main sequence and then
// on the reserve one without losing what the first gave.
void udf25::ScanVolumeDescriptors(uint32_t location, uint32_t length, bool& volumeValid)
{
  if (length == 0)
    return;
  // The last block is included: a length of Block gives one block, Block + 1 gives two. 64 bits
  // keep the loop from wrapping at the top of the 32-bit range.
  const uint64_t last = uint64_t{location} + (length - 1) / Block;
  uint8_t block[Block];
  for (uint64_t lb = location; lb <= last && InImage(lb); ++lb)
  {
    if (DVDReadLBUDF(static_cast<uint32_t>(lb), 1, block) < 0)
      return;
    const uint16_t tag = Read16(block);
    if (tag == TagPartition && !m_partition.valid)
    {
      m_partition.flags = Read16(block + 20);
      m_partition.number = Read16(block + 22);
      std::memcpy(m_partition.contents, block + 24, sizeof(m_partition.contents));
      m_partition.start = Read32(block + 188);
      m_partition.length = Read32(block + 192);
      m_partition.valid = m_partition.number == 0;
    }
    else if (tag == TagLogicalVolume && !volumeValid)
    {
      // The last byte of the 128-byte field holds the used length; the cap of 127 keeps that byte
      // out of the name.
      const size_t idLength = std::min<size_t>(block[84 + 127], 127);
      m_partition.volumeIdentifier = DecodeName(block + 84, idLength);
      volumeValid = Read32(block + 212) == Block;
    }
    if (tag == TagTerminating || (m_partition.valid && volumeValid))
      return;
  }
}

// With a metadata partition, file entries and directories are addressed from the metadata file's
// first extent. This moves m_partition.start there and keeps the distance in metadataOffset, so
// that ReadFile can undo the shift for file data. Without such a file the partition stays as it
// was.
void udf25::FindMetadataPartition()
{
  uint8_t block[Block];
  const uint64_t end = uint64_t{m_partition.start} + m_partition.length;
  for (uint64_t lb = m_partition.start; lb < end && InImage(lb); ++lb)
  {
    if (DVDReadLBUDF(static_cast<uint32_t>(lb), 1, block) < 0)
      return;
    const uint16_t tag = Read16(block);
    if (tag == TagExtendedFileEntry && block[27] == FileTypeMetadata)
    {
      UDFEntryInfo metadata;
      metadata.partitionNumber = m_partition.number;
      metadata.icbFlags = Read16(block + 34);
      const uint64_t start = 216 + uint64_t{Read32(block + 208)};
      const uint64_t length = Read32(block + 212);
      // The sum is 64-bit, so huge lengths fail this test instead of wrapping back into the block.
      if (start + length <= Block)
        ParseAllocationDescriptors(block + start, static_cast<size_t>(length), metadata);
      if (!metadata.extents.empty())
      {
        const UDFAllocDesc& first = metadata.extents.front();
        // With start 1000 and a first location of 32, start becomes 1032 and metadataOffset 32.
        m_partition.start += first.location;
        m_partition.metadataOffset = first.location;
        m_partition.length = first.length;
      }
      return;
    }
    // A file set descriptor met here means that the metadata lies directly in this partition.
    if (tag == TagTerminating || tag == TagFileSet)
      return;
  }
}

// The order matters: the anchor gives the descriptor sequences, they give the partition, and the
// metadata search starts from that partition. Keeping a valid result also stops
// FindMetadataPartition from shifting the start twice.
bool udf25::FindPartition()
{
  if (m_partitionCached)
    return true;
  if (!ReadAnchor())
    return false;
  m_partition = UDFPartitionInfo();
  bool volumeValid = false;
  ScanVolumeDescriptors(m_anchor.mainLocation, m_anchor.mainLength, volumeValid);
  if (!m_partition.valid || !volumeValid)
    ScanVolumeDescriptors(m_anchor.reserveLocation, m_anchor.reserveLength, volumeValid);
  FindMetadataPartition();
  m_partitionCached = m_partition.valid;
  return m_partition.valid;
}

// Needs FindPartition to have succeeded. The root directory's ICB lies at byte 400 of the file set
// descriptor.
bool udf25::FindRoot(Icb& root)
{
  if (m_rootValid)
  {
    root = m_root;
    return true;
  }
  uint8_t block[Block];
  const uint64_t end = uint64_t{m_partition.start} + m_partition.length;
  for (uint64_t lb = m_partition.start; lb < end && InImage(lb); ++lb)
  {
    if (DVDReadLBUDF(static_cast<uint32_t>(lb), 1, block) < 0)
      return false;
    const uint16_t tag = Read16(block);
    if (tag == TagFileSet)
    {
      m_root.length = Read32(block + 400);
      m_root.location = Read32(block + 404);
      m_root.partition = Read16(block + 408);
      m_rootValid = true;
      root = m_root;
      return true;
    }
    if (tag == TagTerminating)
      return false;
  }
  return false;
}

// Appends to entry, so LoadFileEntry can call it again for continued descriptors. The low three
// bits of icbFlags choose the form: 0 is short with 8 bytes, 1 long with 16, 2 extended with 20
// and 3 embedded. A partial descriptor at the end is ignored.
void udf25::ParseAllocationDescriptors(const uint8_t* area, size_t length, UDFEntryInfo& entry)
{
  const unsigned int form = entry.icbFlags & 7;
  size_t offset = 0;
  while (offset < length && entry.extents.size() < MaxExtents)
  {
    UDFAllocDesc descriptor;
    descriptor.partition = entry.partitionNumber;
    // Forms 4 to 7 get a single descriptor in which just the partition number is set.
    if (entry.icbFlags & 4)
    {
      entry.extents.push_back(descriptor);
      return;
    }

    unsigned int layout = form;
    if (form == 3)
    {
      // Embedded: the area's own length says which form it holds.
      if (length == 8)
        layout = 0;
      else if (length == 16)
        layout = 1;
      else if (length == 20)
        layout = 2;
      else
        return;
    }
    static constexpr size_t sizes[] = {8, 16, 20};
    const size_t size = sizes[layout];
    if (length - offset < size)
      return;
    const uint8_t* p = area + offset;
    const uint32_t lengthWord = Read32(p);
    // The low 30 bits are the length and the top two the type: 0xC0000800 is type 3 with 2048
    // bytes.
    descriptor.length = lengthWord & 0x3FFFFFFF;
    descriptor.type = static_cast<uint8_t>(lengthWord >> 30);
    if (layout == 0)
      descriptor.location = Read32(p + 4);
    else if (layout == 1)
    {
      descriptor.location = Read32(p + 4);
      descriptor.partition = Read16(p + 8);
    }
    else
    {
      descriptor.location = Read32(p + 12);
      descriptor.partition = Read16(p + 16);
    }
    entry.extents.push_back(descriptor);
    offset += size;
  }
}

// Resolves an ICB through m_entries, which is keyed by absolute block. The work is done in loaded,
// so a failure leaves both entry and the cache untouched.
bool udf25::LoadFileEntry(const Icb& icb, UDFEntryInfo& entry)
{
  const uint64_t first = uint64_t{m_partition.start} + icb.location;
  const auto cached = m_entries.find(first);
  if (cached != m_entries.end())
  {
    entry = cached->second;
    return true;
  }

  UDFEntryInfo loaded;
  loaded.partitionNumber = m_partition.number;
  loaded.partitionStart = m_partition.start;
  loaded.metadataOffset = m_partition.metadataOffset;
  const uint64_t last = first + (icb.length > 0 ? (icb.length - 1) / Block : 0);
  uint8_t block[Block];
  for (uint64_t lb = first; lb <= last && InImage(lb); ++lb)
  {
    if (DVDReadLBUDF(static_cast<uint32_t>(lb), 1, block) < 0)
      return false;
    const uint16_t tag = Read16(block);
    if (tag != TagFileEntry && tag != TagExtendedFileEntry)
      continue;
    const bool extended = tag == TagExtendedFileEntry;
    loaded.fileType = block[27];
    loaded.icbFlags = Read16(block + 34);
    loaded.infoLength = Read64(block + 56);
    const uint64_t start = (extended ? 216 : 176) +
                           uint64_t{Read32(block + (extended ? 208 : 168))};
    const uint64_t length = Read32(block + (extended ? 212 : 172));
    if (start + length <= Block)
      ParseAllocationDescriptors(block + start, static_cast<size_t>(length), loaded);
    break;
  }
  if (loaded.fileType == 0)
    return false;

  // Descriptors continued in allocation extents; each hop reads one block,
  // and a chain that returns to itself ends after as many hops as extents fit.
  for (size_t hops = 0; !loaded.extents.empty() &&
                        loaded.extents.back().type == ExtentOfDescriptors && hops < MaxExtents;
       ++hops)
  {
    const uint64_t lb = uint64_t{loaded.extents.back().location} + m_partition.start;
    // The pointer is removed first, so the descriptors it leads to take its place and the extents
    // stay in file order.
    loaded.extents.pop_back();
    if (!InImage(lb) || DVDReadLBUDF(static_cast<uint32_t>(lb), 1, block) < 0 ||
        Read16(block) != TagAllocationExtent)
      return false;
    // Descriptors follow a 24-byte head; the cap keeps the parse inside block whatever length is
    // stored.
    const size_t length = std::min<size_t>(Read32(block + 20), Block - 24);
    ParseAllocationDescriptors(block + 24, length, loaded);
  }
  // A pointer still left after the last hop must not be taken for file data.
  if (!loaded.extents.empty() && loaded.extents.back().type == ExtentOfDescriptors)
    loaded.extents.pop_back();

  m_entries[first] = loaded;
  entry = std::move(loaded);
  return true;
}

// Returns the cached bytes of the first extent, or null when there are no extents. A failed read
// leaves an empty vector in the cache, which later calls return without reading again. fresh tells
// that this call made the cache entry.
const std::vector<uint8_t>* udf25::DirectoryData(const UDFEntryInfo& directory, bool& fresh)
{
  fresh = false;
  if (directory.extents.empty())
    return nullptr;
  const UDFAllocDesc& extent = directory.extents.front();
  const uint64_t lb = uint64_t{directory.partitionStart} + extent.location;
  const auto cached = m_directories.find(lb);
  if (cached != m_directories.end())
    return &cached->second;

  fresh = true;
  std::vector<uint8_t>& data = m_directories[lb];
  // One more than the number of full blocks: a length of Block gives 2, Block - 1 gives 1. The
  // next line cuts this at the image's end.
  uint64_t blocks = (uint64_t{extent.length} + Block) / Block;
  blocks = InImage(lb) ? std::min(blocks, m_imageBlocks - lb) : 0;
  if (blocks == 0)
    return &data;
  data.resize(static_cast<size_t>(blocks) * Block);
  if (DVDReadLBUDF(static_cast<uint32_t>(lb), static_cast<size_t>(blocks), data.data()) < 0)
    data.clear();
  return &data;
}

// Walks the file identifiers and puts the matching ICB in found. With preload, the first walk over
// a directory also loads the entries it passes into m_entries, so it goes on after an exact match.
bool udf25::FindInDirectory(const UDFEntryInfo& directory, const std::string& name, bool preload,
                            Icb& found)
{
  bool fresh = false;
  const std::vector<uint8_t>* data = DirectoryData(directory, fresh);
  if (data == nullptr)
    return false;
  const bool walkAll = preload && fresh;
  const uint64_t end = std::min<uint64_t>(directory.extents.front().length, data->size());

  // An entry of exactly that name wins over one that differs in letter case
  // only, which UDF allows beside it.
  bool haveExact = false;
  bool haveCaseless = false;
  Icb caseless;
  uint64_t offset = 0;
  while (offset + IdentifierHead <= end)
  {
    const uint8_t* p = data->data() + offset;
    if (Read16(p) != TagFileIdentifier)
      break;
    const size_t identifierLength = p[19];
    const size_t useLength = Read16(p + 36);
    const uint64_t total = IdentifierHead + useLength + identifierLength;
    if (offset + total > data->size())
      break;
    Icb icb{Read32(p + 20), Read32(p + 24), Read16(p + 28)};
    const std::string entryName = DecodeName(p + IdentifierHead + useLength, identifierLength);
    if (walkAll)
    {
      UDFEntryInfo ignored;
      LoadFileEntry(icb, ignored);
    }
    if (!haveExact && entryName == name)
    {
      haveExact = true;
      found = icb;
      if (!walkAll)
        return true;
    }
    if (!haveCaseless && TextUtils::EqualsNoCase(entryName, name))
    {
      haveCaseless = true;
      caseless = icb;
    }
    // Identifiers are padded to four bytes: 38 + 0 + 5 = 43 moves on by 44. The step is at least
    // 40, so the walk ends.
    offset += (total + 3) & ~uint64_t{3};
  }
  if (haveExact)
    return true;
  if (haveCaseless)
    found = caseless;
  return haveCaseless;
}

// Goes down from the root, turning each component into an ICB and that into the next entry. A path
// without components gives the root itself.
std::unique_ptr<UDFEntryInfo> udf25::LookupPath(const std::string& path, uint64_t& size)
{
  if (!m_file)
    return nullptr;
  const std::string wanted = path.substr(0, 2047);
  if (!FindPartition())
    return nullptr;
  Icb rootIcb;
  if (!FindRoot(rootIcb))
    return nullptr;
  UDFEntryInfo entry;
  if (!LoadFileEntry(rootIcb, entry) || entry.fileType != FileTypeDirectory)
    return nullptr;

  bool preload = false;
  for (const std::string& component : TextUtils::Tokenize(wanted, "/"))
  {
    Icb icb;
    if (!FindInDirectory(entry, component, preload, icb))
      return nullptr;
    UDFEntryInfo next;
    if (!LoadFileEntry(icb, next))
      return nullptr;
    entry = std::move(next);
    if (component == "index.bdmv")
      preload = true;
  }

  size = entry.infoLength;
  // An empty file needs no data; any other must have it where it can be.
  if (entry.infoLength != 0 && (entry.extents.empty() || entry.extents.front().partition != 0 ||
                                entry.extents.front().location == 0))
    return nullptr;
  return std::make_unique<UDFEntryInfo>(std::move(entry));
}

std::unique_ptr<UDFOpenFile> udf25::OpenEntry(const std::string& path)
{
  if (!m_file)
    return nullptr;
  uint64_t size = 0;
  std::unique_ptr<UDFEntryInfo> entry = LookupPath(path, size);
  if (!entry)
    return nullptr;
  auto file = std::make_unique<UDFOpenFile>();
  file->entry = std::move(*entry);
  file->size = size;
  return file;
}

// Reads across extents and moves position by what was read. The result is short when the extents
// or the image end early, 0 at the file's end and negative on error.
ssize_t udf25::ReadFile(UDFOpenFile& file, uint8_t* buffer, size_t count)
{
  if (!m_file)
    return -1;
  if (file.position >= file.size)
    return 0;
  count = static_cast<size_t>(std::min<uint64_t>(count, file.size - file.position));

  size_t total = 0;
  while (total < count)
  {
    // Finds the extent holding position by taking off the lengths before it: with extents of 4096
    // and 2048 bytes, position 5000 is byte 904 of the second.
    uint64_t offset = file.position;
    const UDFAllocDesc* extent = nullptr;
    for (const UDFAllocDesc& candidate : file.entry.extents)
    {
      if (offset < candidate.length)
      {
        extent = &candidate;
        break;
      }
      offset -= candidate.length;
    }
    if (extent == nullptr)
      return static_cast<ssize_t>(total);

    // File data lies in the physical partition, also when the entry was found
    // through the metadata partition.
    const int64_t block = int64_t{extent->location} + file.entry.partitionStart -
                          int64_t{file.entry.metadataOffset};
    if (block < 0)
    {
      CLog::Log(LOGERROR, "udf25::ReadFile - error during read");
      return -1;
    }
    const int64_t position = block * static_cast<int64_t>(Block) + static_cast<int64_t>(offset);
    if (m_file->Seek(position, SEEK_SET) != position)
    {
      CLog::Log(LOGERROR, "udf25::ReadFile - error during read");
      return -1;
    }
    const size_t wanted = static_cast<size_t>(
        std::min<uint64_t>(count - total, extent->length - offset));
    const ssize_t got = m_file->Read(buffer + total, wanted);
    if (got < 0)
    {
      CLog::Log(LOGERROR, "udf25::ReadFile - error during read");
      return got;
    }
    if (got == 0)
      return static_cast<ssize_t>(total);
    if (static_cast<size_t>(got) < wanted)
      CLog::Log(LOGERROR, "udf25::ReadFile - less data than requested available!");
    file.position += static_cast<uint64_t>(got);
    total += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(total);
}

// Negative offsets rely on unsigned wrap-around: position 10 with -4 gives 6, while position 2
// with -4 gives a huge target that fails the size check. A refused target leaves the position as
// it was. The end itself is allowed, and ReadFile then returns 0.
int64_t udf25::SeekEntry(UDFOpenFile& file, int64_t offset, int whence)
{
  uint64_t target = 0;
  switch (whence)
  {
    case SEEK_SET:
      target = static_cast<uint64_t>(offset);
      break;
    case SEEK_CUR:
      target = file.position + static_cast<uint64_t>(offset);
      break;
    case SEEK_END:
      target = file.size + static_cast<uint64_t>(offset);
      break;
    default:
      return static_cast<int64_t>(file.position);
  }
  if (target <= file.size)
    file.position = target;
  return static_cast<int64_t>(file.position);
}

std::unique_ptr<UDFListingState> udf25::BeginListing(const std::string& path)
{
  uint64_t size = 0;
  std::unique_ptr<UDFEntryInfo> entry = LookupPath(path, size);
  if (!entry)
    return nullptr;
  auto state = std::make_unique<UDFListingState>();
  if (!entry->extents.empty())
    state->startBlock = entry->extents.front().location + entry->partitionStart;
  state->length = size;
  return state;
}

// Makes need bytes from state.offset available in the window, reading from the image when they are
// not there yet. A reload rewrites the buffer and may move it, so pointers into it must be taken
// again.
bool udf25::FillWindow(UDFListingState& state, uint64_t need)
{
  const uint64_t begin = state.offset;
  const uint64_t end = begin + need;
  if (end > state.length)
    return false;
  if (begin >= state.windowStart && end <= state.windowStart + state.window.size())
    return true;

  const uint64_t firstBlock = begin / Block;
  // Two blocks at least, so an identifier that crosses a block border fits: a 38-byte head
  // starting 10 bytes before the border needs both.
  const uint64_t blocks = std::max<uint64_t>((end + Block - 1) / Block - firstBlock, WindowBlocks);
  const uint64_t lb = uint64_t{state.startBlock} + firstBlock;
  if (!InImage(lb) || lb > UINT32_MAX)
    return false;
  state.window.resize(static_cast<size_t>(blocks) * Block);
  state.windowStart = firstBlock * Block;
  if (DVDReadLBUDF(static_cast<uint32_t>(lb), static_cast<size_t>(blocks), state.window.data()) < 0)
  {
    // An empty window cannot satisfy the check above, so the next call reads again.
    state.window.clear();
    return false;
  }
  return true;
}

bool udf25::NextListingEntry(UDFListingState& state)
{
  if (!FindPartition())
    return false;
  // The fixed head comes first, since the full size is worked out from the lengths in it.
  if (!FillWindow(state, IdentifierHead))
    return false;
  const uint8_t* p = state.window.data() + (state.offset - state.windowStart);
  if (Read16(p) != TagFileIdentifier)
    return false;
  const size_t identifierLength = p[19];
  const size_t useLength = Read16(p + 36);
  const uint64_t total = IdentifierHead + useLength + identifierLength;
  if (!FillWindow(state, total))
    return false;
  p = state.window.data() + (state.offset - state.windowStart);

  state.name = DecodeName(p + IdentifierHead + useLength, identifierLength);
  // An entry without an identifier, such as the one for the parent directory, is listed as a dot.
  if (state.name.empty())
    state.name = ".";
  const Icb icb{Read32(p + 20), Read32(p + 24), Read16(p + 28)};
  // Advanced before the entry is loaded, so a call after a failed load goes on with the next
  // identifier.
  state.offset += (total + 3) & ~uint64_t{3};

  UDFEntryInfo entry;
  if (!LoadFileEntry(icb, entry))
    return false;
  state.kind = entry.fileType == FileTypeDirectory ? 3 : 5;
  state.size = entry.infoLength;
  return true;
}
