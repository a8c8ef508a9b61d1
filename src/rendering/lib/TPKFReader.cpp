/*
 * Parses the table of a texture bundle into a map keyed by stored path and then fetches single
 * frames from the same open file. Callers copy an entry out with Get and hand one of its frames to
 * Load for the stored bytes or to LoadUnpacked for the unpacked ones. One mutex guards the map,
 * the file handle and its read position, so code already holding it must not call the locking
 * methods.
 */
#include "rendering/lib/TPKFReader.h"

#include "rendering/lib/TextureFormat.h"

#include <lzo/lzo1x.h>

#include <cstring>
#include <new>
#include <sys/stat.h>

namespace
{
constexpr char kMagic[4] = {'T', 'P', 'K', 'F'};
constexpr char kVersion = '2';
constexpr size_t kPathSize = 256;
constexpr uint64_t kFrameRecordSize = 40;

// An LZO1X stream yields at most 255 bytes per input byte (plus its tail), so
// a larger unpacked size cannot be genuine and is not worth allocating.
bool UnpackedSizePlausible(uint64_t packedSize, uint64_t unpackedSize)
{
  // Dividing avoids a multiplication that could overflow. With 4 packed bytes the limit is 20, so
  // 5375 unpacked bytes pass and 5376 do not.
  return unpackedSize / 256 <= packedSize + 16;
}

// Null means failure only, which is why an empty request still gets one byte.
std::unique_ptr<uint8_t[]> Allocate(uint64_t size)
{
  if (size > SIZE_MAX)
    return nullptr;
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
}

bool LzoReady()
{
  // The static runs lzo_init once, even when threads arrive together, and keeps the answer.
  static const bool ready = lzo_init() == LZO_E_OK;
  return ready;
}
} // namespace

bool CTPKFFrame::HasAlpha() const
{
  return (format & FMT_OPAQUE) == 0;
}

// Drops the opaque bit, since the TextureFormat helpers compare the bare code: 0x10001 becomes 1,
// FMT_DXT1.
unsigned int CTPKFFrame::GetFormat() const
{
  return format & FMT_MASK;
}

uint64_t CTPKFFile::GetUnpackedSize() const
{
  uint64_t size = 0;
  for (const CTPKFFrame& frame : frames)
    size += frame.unpackedSize;
  return size;
}

bool CTPKFBase::Exists(const std::string& path) const
{
  std::lock_guard lock(m_lock);
  return m_files.find(path) != m_files.end();
}

// On a miss file keeps its old content; on a hit it is a full copy that outlives Close.
bool CTPKFBase::Get(const std::string& path, CTPKFFile& file) const
{
  std::lock_guard lock(m_lock);
  const auto it = m_files.find(path);
  if (it == m_files.end())
    return false;
  file = it->second;
  return true;
}

std::vector<CTPKFFile> CTPKFBase::GetFiles() const
{
  std::lock_guard lock(m_lock);
  std::vector<CTPKFFile> files;
  files.reserve(m_files.size());
  for (const auto& entry : m_files)
    files.push_back(entry.second);
  return files;
}

void CTPKFBase::AddFile(const CTPKFFile& file)
{
  std::lock_guard lock(m_lock);
  m_files.emplace(file.path, file);
}

// Derived from the map: one path with two frames gives 9 + 264 + 80 = 353. A dropped duplicate
// adds nothing here, though ReadTable counts it.
uint64_t CTPKFBase::GetHeaderSize() const
{
  std::lock_guard lock(m_lock);
  uint64_t size = 4 + 1 + 4;
  for (const auto& entry : m_files)
    size += kPathSize + 4 + 4 + kFrameRecordSize * entry.second.frames.size();
  return size;
}

CTPKFReader::~CTPKFReader()
{
  Close();
}

bool CTPKFReader::ReadBytes(void* buffer, size_t size)
{
  return fread(buffer, 1, size, m_file) == size;
}

bool CTPKFReader::ReadU32(uint32_t& value)
{
  uint8_t bytes[4];
  if (!ReadBytes(bytes, sizeof(bytes)))
    return false;
  // Shifting makes the result independent of the host's byte order: 01 02 00 00 gives 513.
  value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
          uint32_t{bytes[3]} << 24;
  return true;
}

bool CTPKFReader::ReadU64(uint64_t& value)
{
  uint32_t low = 0;
  uint32_t high = 0;
  if (!ReadU32(low) || !ReadU32(high))
    return false;
  value = uint64_t{high} << 32 | low;
  return true;
}

bool CTPKFReader::Open(const std::string& path)
{
  std::lock_guard lock(m_lock);
  // The old bundle goes first, so a failed Open leaves nothing of it. Close would lock m_lock
  // again, and std::mutex is not recursive.
  CloseLocked();
  if (path.empty())
    return false;
  m_file = fopen(path.c_str(), "rb");
  if (m_file == nullptr)
    return false;
  m_path = path;
  // A file that is no bundle leaves the reader closed.
  if (ReadTable())
    return true;
  CloseLocked();
  return false;
}

bool CTPKFReader::ReadTable()
{
  struct stat info
  {};
  // Without a size m_fileSize stays 0, and LoadUnpacked then refuses every frame that has bytes.
  if (fstat(fileno(m_file), &info) == 0 && info.st_size > 0)
    m_fileSize = static_cast<uint64_t>(info.st_size);

  char magic[4];
  char version = 0;
  uint32_t count = 0;
  if (!ReadBytes(magic, sizeof(magic)) || memcmp(magic, kMagic, sizeof(kMagic)) != 0)
    return false;
  if (!ReadBytes(&version, 1) || version != kVersion)
    return false;
  if (!ReadU32(count))
    return false;

  // Records are read one at a time, so a count larger than the file ends in
  // a short read instead of a huge reservation.
  uint64_t recordsSize = 9;
  for (uint32_t i = 0; i < count; ++i)
  {
    char name[kPathSize];
    CTPKFFile file;
    uint32_t frameCount = 0;
    if (!ReadBytes(name, sizeof(name)) || !ReadU32(file.loop) || !ReadU32(frameCount))
      return false;
    // A name may fill all 256 bytes with no NUL behind it, so the length is bounded.
    file.path.assign(name, strnlen(name, sizeof(name)));
    for (uint32_t f = 0; f < frameCount; ++f)
    {
      CTPKFFrame frame;
      if (!ReadU32(frame.width) || !ReadU32(frame.height) || !ReadU32(frame.format) ||
          !ReadU64(frame.packedSize) || !ReadU64(frame.unpackedSize) || !ReadU32(frame.duration) ||
          !ReadU64(frame.offset))
        return false;
      file.frames.push_back(frame);
    }
    recordsSize += kPathSize + 8 + kFrameRecordSize * frameCount;
    m_files.emplace(file.path, std::move(file));
  }

  // A duplicate path is dropped from the table but its record still takes
  // room in the file, so the check counts every record that was read.
  const off_t position = ftello(m_file);
  return position >= 0 && static_cast<uint64_t>(position) == recordsSize;
}

bool CTPKFReader::IsOpen() const
{
  std::lock_guard lock(m_lock);
  return m_file != nullptr;
}

// Needs m_lock held throughout, because seek and read share the file position. Seeking past the
// end can succeed; the short read then reports it, and buffer may be partly written.
bool CTPKFReader::LoadLocked(const CTPKFFrame& frame, void* buffer)
{
  if (m_file == nullptr)
    return false;
  if (frame.packedSize > UINT32_MAX || frame.offset > static_cast<uint64_t>(INT64_MAX))
    return false;
  if (fseeko(m_file, static_cast<off_t>(frame.offset), SEEK_SET) != 0)
    return false;
  return fread(buffer, 1, frame.packedSize, m_file) == frame.packedSize;
}

bool CTPKFReader::Load(const CTPKFFrame& frame, void* buffer)
{
  std::lock_guard lock(m_lock);
  return LoadLocked(frame, buffer);
}

TPKFLoadResult CTPKFReader::LoadUnpacked(const CTPKFFrame& frame,
                                         std::unique_ptr<uint8_t[]>& pixels)
{
  std::unique_ptr<uint8_t[]> packed;
  {
    std::lock_guard lock(m_lock);
    // Testing the offset first keeps the subtraction from wrapping. In a 100-byte file, offset 90
    // with 20 packed bytes fails, as 20 > 10.
    if (frame.offset > m_fileSize || frame.packedSize > m_fileSize - frame.offset)
      return TPKFLoadResult::Invalid;
    if (frame.IsPacked() && !UnpackedSizePlausible(frame.packedSize, frame.unpackedSize))
      return TPKFLoadResult::Invalid;
    packed = Allocate(frame.packedSize);
    if (!packed)
      return TPKFLoadResult::NoMemory;
    if (!LoadLocked(frame, packed.get()))
      return TPKFLoadResult::ReadFailed;
  }
  // The lock is released by now, so other threads can read while this one unpacks. pixels changes
  // only on Ok.
  if (!frame.IsPacked())
  {
    pixels = std::move(packed);
    return TPKFLoadResult::Ok;
  }

  std::unique_ptr<uint8_t[]> unpacked = Allocate(frame.unpackedSize);
  if (!unpacked)
    return TPKFLoadResult::NoMemory;
  // Goes in as the buffer's capacity and comes out as the bytes produced, so a stream that ends
  // short is caught below.
  lzo_uint length = frame.unpackedSize;
  if (!LzoReady() ||
      lzo1x_decompress_safe(packed.get(), frame.packedSize, unpacked.get(), &length, nullptr) !=
          LZO_E_OK ||
      length != frame.unpackedSize)
    return TPKFLoadResult::Corrupt;
  pixels = std::move(unpacked);
  return TPKFLoadResult::Ok;
}

std::string CTPKFReader::GetPath() const
{
  std::lock_guard lock(m_lock);
  return m_path;
}

uint64_t CTPKFReader::GetFileSize() const
{
  std::lock_guard lock(m_lock);
  return m_fileSize;
}

// Expects m_lock to be held; closing twice does no harm.
void CTPKFReader::CloseLocked()
{
  if (m_file != nullptr)
    fclose(m_file);
  m_file = nullptr;
  m_fileSize = 0;
  m_path.clear();
  m_files.clear();
}

void CTPKFReader::Close()
{
  std::lock_guard lock(m_lock);
  CloseLocked();
}
