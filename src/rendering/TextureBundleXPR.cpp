/*
 * Opening the bundle reads its index into a map from normalized name to offset and sizes, and
 * keeps the file handle for later reads. A load looks the name up, unpacks the whole resource into
 * memory, checks its records against the buffer size, then hands each record and the shared data
 * area to a decoder chosen by format code. The load methods do not open the file themselves:
 * OpenBundle, HasFile or GetTexturesFromPath has to succeed first. Textures and arrays returned by
 * a load belong to the caller.
 */
#include "rendering/TextureBundleXPR.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "rendering/TextureBundleCommon.h"
#include "rendering/TextureDX.h"
#include "rendering/lib/TextureFormat.h"

#include <lzo/lzo1x.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The index and the packed resources are read in whole units of this size.
constexpr size_t kSector = 512;
constexpr uint32_t kResourceTexture = 4;
// Bits of a resource's first word; its upper 16 bits hold the frame count.
constexpr uint32_t kFlagPalette = 1;
constexpr uint32_t kFlagAnimation = 2;

// Assembles the value byte by byte, so p needs no alignment and the result does not depend on the
// host's byte order. Four bytes must be readable.
uint32_t U32(const uint8_t* p)
{
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint16_t U16(const uint8_t* p)
{
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Takes 20 bytes in the order of the struct's fields; the record's last four bytes are read by the
// callers, as they differ between still pictures and animations.
XPRTextureHeader ReadHeader(const uint8_t* p)
{
  return {U32(p), U32(p + 4), U32(p + 8), U32(p + 12), U32(p + 16)};
}

// The resource type sits in bits 16 to 18: a common word of 0x00040001 gives 4 and passes.
bool IsTexture(const XPRTextureHeader& header)
{
  return ((header.common >> 16) & 7) == kResourceTexture;
}

// Rounds up to a multiple: with an alignment of 512, 513 becomes 1024, while 512 and 0 stay as
// they are.
size_t AlignUp(size_t value, size_t alignment)
{
  return (value + alignment - 1) / alignment * alignment;
}

// Moves bit i of the low 16 bits to bit 2i, leaving gaps for the other coordinate: 5 (binary 101)
// becomes 17 (binary 10001). Higher bits of v are dropped.
uint32_t Spread(uint32_t v)
{
  uint32_t result = 0;
  for (int i = 0; i < 16; ++i)
    result |= ((v >> i) & 1) << (2 * i);
  return result;
}

// The freed low bits stay zero, so full red or blue becomes 248 and full green 252, not 255.
void Widen565(uint16_t c, int& r, int& g, int& b)
{
  r = ((c >> 11) & 31) << 3;
  g = ((c >> 5) & 63) << 2;
  b = (c & 31) << 3;
}

// Nothing is masked here: each part must lie in 0 to 255 or it spills into its neighbour.
uint32_t Argb(int a, int r, int g, int b)
{
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
         static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// Writes blue, green, red, alpha in rising addresses, the memory order of A8R8G8B8. The caller
// must keep x and y inside the picture.
void Store(uint8_t* destination, unsigned int width, unsigned int x, unsigned int y, uint32_t pixel)
{
  uint8_t* p = destination + (static_cast<size_t>(y) * width + x) * 4;
  p[0] = static_cast<uint8_t>(pixel);
  p[1] = static_cast<uint8_t>(pixel >> 8);
  p[2] = static_cast<uint8_t>(pixel >> 16);
  p[3] = static_cast<uint8_t>(pixel >> 24);
}

// The four colours of a DXT colour block.
void ColourTable(const uint8_t* block, bool allowTransparent, uint32_t colours[4])
{
  int r0, g0, b0, r1, g1, b1;
  Widen565(U16(block), r0, g0, b0);
  Widen565(U16(block + 2), r1, g1, b1);
  // With alpha left at 0 and red above green above blue, comparing c0 and c1 gives the same order
  // as comparing the raw 16-bit values, which selects the block's mode below.
  const uint32_t c0 = Argb(0, r0, g0, b0);
  const uint32_t c1 = Argb(0, r1, g1, b1);
  colours[0] = c0 | 0xFF000000u;
  colours[1] = c1 | 0xFF000000u;
  if (!allowTransparent || c0 > c1)
  {
    // Adding 1 before dividing by 3 rounds to nearest: reds of 248 and 0 give 165 and 83.
    colours[2] = Argb(255, (2 * r0 + r1 + 1) / 3, (2 * g0 + g1 + 1) / 3, (2 * b0 + b1 + 1) / 3);
    colours[3] = Argb(255, (r0 + 2 * r1 + 1) / 3, (g0 + 2 * g1 + 1) / 3, (b0 + 2 * b1 + 1) / 3);
  }
  else
  {
    // In this mode the third colour is the midpoint and the fourth is fully transparent black,
    // which is why only a block that may be transparent gets here.
    colours[2] = Argb(255, (r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2);
    colours[3] = 0;
  }
}

// Bytes a block decoder reads for a picture: rows of blocks strideFactor ×
// width bytes apart.
uint64_t RequiredBlockBytes(unsigned int width, unsigned int height, unsigned int blockSize,
                            unsigned int strideFactor)
{
  if (width == 0 || height == 0)
    return 0;
  // The last row of blocks counts only for the bytes it really reads, the rows before it by their
  // stride. A 64 x 64 picture with 8-byte blocks and factor 2 needs 15 * 128 + 128 = 2048 bytes.
  const uint64_t blockRows = (uint64_t{height} + 3) / 4;
  const uint64_t rowBytes = (uint64_t{width} + 3) / 4 * blockSize;
  return (blockRows - 1) * strideFactor * uint64_t{width} + rowBytes;
}

CBaseTexture* MakeTexture(unsigned int width, unsigned int height, unsigned int pitch,
                          const uint8_t* pixels)
{
  // The unique_ptr frees the texture if loading fails; on success ownership moves to the caller.
  auto texture = std::make_unique<CDXTexture>();
  if (!texture->LoadFromMemory(width, height, pitch, FMT_A8R8G8B8, true, pixels))
    return nullptr;
  return texture.release();
}

// Checked before any buffer is sized from an index entry, so a damaged entry cannot ask for more
// packed data than the file holds.
bool PlausiblePackedSizes(uint32_t packed, uint32_t unpacked, uint64_t fileSize)
{
  return packed <= fileSize && TextureBundleCommon::UnpackedSizePlausible(packed, unpacked);
}
} // namespace

CTextureBundleXPR::~CTextureBundleXPR()
{
  Cleanup();
}

// Index keys and lookups both pass through here; changing one side alone would make names stop
// matching.
std::string CTextureBundleXPR::Normalize(const std::string& name)
{
  return TextureBundleCommon::Normalize(name, '\\');
}

time_t CTextureBundleXPR::FileTime() const
{
  return TextureBundleCommon::FileTime(m_path);
}

// Starts from a clean state so that a reopen neither leaks the old handle nor mixes two indexes.
// Failures after the file is opened run Cleanup, so a null m_file tells the other methods that no
// bundle is open.
bool CTextureBundleXPR::OpenBundle()
{
  Cleanup();
  if (!TextureBundleCommon::FindBundlePath(m_themeBundle, ".xpr", "CTextureBundleXPR::OpenBundle",
                                           m_path))
    return false;
  m_file = fopen(m_path.c_str(), "rb");
  if (m_file == nullptr)
    return false;
  struct stat info
  {};
  // Asking the open handle rather than the path ties the time and size to the very file being
  // read, even if the path is replaced meanwhile.
  if (fstat(fileno(m_file), &info) != 0)
  {
    Cleanup();
    return false;
  }
  m_timeStamp = info.st_mtime;
  m_fileSize = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;

  // Logs the current errno, so format errors set it before calling this. The message is built
  // before Cleanup, whose fclose could change errno.
  auto fail = [this]() {
    CLog::Log(LOGERROR, "Unable to load file: %s: %s", m_path.c_str(), strerror(errno));
    Cleanup();
    return false;
  };

  std::vector<uint8_t> header(kSector);
  if (fread(header.data(), 1, kSector, m_file) != kSector)
    return fail();
  // Only the low four bits of the fourth character count: '0' and '1' give 0 and 1 and are
  // refused, '2' gives 2 and passes.
  if (header[0] != 'X' || header[1] != 'P' || header[2] != 'R' || ((header[3] - 0x30) & 15) < 2)
  {
    errno = EINVAL;
    return fail();
  }
  const uint32_t headerSize = U32(&header[8]);
  // The size includes the 12 bytes before the first entry, so the lower bound keeps the
  // subtraction in the entry count from wrapping; the upper bound limits the allocation to the
  // file's size.
  if (headerSize < 12 || headerSize > m_fileSize)
  {
    errno = EINVAL;
    return fail();
  }
  // Bytes still to read after the first sector: a header size of 512 gives 0, 513 gives 512. The
  // file must hold that last sector in full, or the read below fails.
  const size_t more = (headerSize - 1) / kSector * kSector;
  if (more > 0)
  {
    try
    {
      header.resize(kSector + more);
    }
    catch (const std::bad_alloc&)
    {
      errno = ENOMEM;
      return fail();
    }
    if (fseek(m_file, kSector, SEEK_SET) != 0 || fread(&header[kSector], 1, more, m_file) < more)
      return fail();
  }

  // An entry takes 128 bytes: 116 for the name, then offset, unpacked size and packed size. A
  // trailing partial entry is ignored.
  const size_t count = (headerSize - 12) / 128;
  for (size_t i = 0; i < count; ++i)
  {
    const uint8_t* entry = &header[12 + i * 128];
    // A name may fill all 116 bytes without a terminator, hence the bounded length.
    const std::string name(reinterpret_cast<const char*>(entry),
                           strnlen(reinterpret_cast<const char*>(entry), 116));
    // emplace keeps the first entry when two names normalize to the same key.
    m_index.emplace(Normalize(name), Entry{U32(entry + 116), U32(entry + 120), U32(entry + 124)});
  }

  // LZO has to be initialized before LoadFile can decompress.
  if (lzo_init() != LZO_E_OK)
    return fail();
  return true;
}

// Can be called repeatedly, since the handle is nulled after closing. The path, time and size keep
// their old values until the next open.
void CTextureBundleXPR::Cleanup()
{
  if (m_file != nullptr)
    fclose(m_file);
  m_file = nullptr;
  m_index.clear();
}

// Opens the bundle on first use and compares the file's time on each call, so a newer file on disk
// is picked up here. LoadFile makes no such check and works with whatever index is loaded.
bool CTextureBundleXPR::HasFile(const std::string& name)
{
  if (m_file == nullptr && !OpenBundle())
    return false;
  const time_t now = FileTime();
  // A time of 0 means the file's time could not be had; the name is reported absent.
  if (now == 0)
    return false;
  if (now > m_timeStamp)
  {
    CLog::Log(LOGINFO, "Texture bundle has changed, reloading");
    Cleanup();
    if (!OpenBundle())
      return false;
  }
  return m_index.find(Normalize(name)) != m_index.end();
}

void CTextureBundleXPR::GetTexturesFromPath(const std::string& path,
                                            std::vector<std::string>& items)
{
  // A second character of ':' marks a path with a drive letter, which has no entries in the
  // bundle.
  if (path.size() > 1 && path[1] == ':')
    return;
  if (m_file == nullptr && !OpenBundle())
    return;
  std::string folder = Normalize(path);
  // The closing separator keeps folder "ab" from also matching entries under "abc".
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
    folder += '\\';
  for (const auto& entry : m_index)
  {
    // Matches are appended to what items already holds, in their normalized form.
    if (TextUtils::StartsWithNoCase(entry.first, folder.c_str()))
      items.push_back(entry.first);
  }
}

// Leaves the unpacked resource in buffer. On false the buffer may already be resized or partly
// written, so its contents mean nothing.
bool CTextureBundleXPR::LoadFile(const std::string& name, std::vector<uint8_t>& buffer)
{
  const std::string normalized = Normalize(name);
  const auto it = m_index.find(normalized);
  if (it == m_index.end() || m_file == nullptr)
    return false;
  const Entry& entry = it->second;

  std::vector<uint8_t> packed;
  // Implausible sizes take the same path as a failed allocation, including its log message.
  bool allocated = PlausiblePackedSizes(entry.packedSize, entry.unpackedSize, m_fileSize);
  if (allocated)
  {
    try
    {
      // The read covers whole sectors, so 700 packed bytes need a 1024-byte buffer.
      packed.resize(AlignUp(entry.packedSize, kSector));
      buffer.resize(entry.unpackedSize);
    }
    catch (const std::bad_alloc&)
    {
      allocated = false;
    }
  }
  if (!allocated)
  {
    // These figures serve the log message only; sysconf can return -1, which is then shown as 0.
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    CLog::Log(LOGERROR, "Out of memory loading texture: %s (need %lu bytes, have %llu bytes)",
              normalized.c_str(),
              static_cast<unsigned long>(uint64_t{entry.packedSize} + entry.unpackedSize),
              static_cast<unsigned long long>(pages > 0 && pageSize > 0 ? pages * pageSize : 0));
    return false;
  }

  if (fseek(m_file, entry.offset, SEEK_SET) != 0)
  {
    CLog::Log(LOGERROR, "Error loading texture: %s: %s: Seek error", normalized.c_str(),
              strerror(ferror(m_file) ? errno : EINVAL));
    return false;
  }
  const size_t got = fread(packed.data(), 1, packed.size(), m_file);
  // A short read is accepted at the end of the file, where the last resource need not fill its
  // sector.
  if (got < packed.size() && !feof(m_file))
  {
    CLog::Log(LOGERROR, "Error loading texture: %s: %s: Read error", normalized.c_str(),
              strerror(errno));
    return false;
  }

  // Holds the buffer's capacity going in and the number of bytes written coming out.
  lzo_uint length = entry.unpackedSize;
  // The input length leaves out the sector padding, which the decoder would report as unconsumed
  // input, and bytes that were never read.
  const int result = lzo1x_decompress_safe(packed.data(), std::min<size_t>(entry.packedSize, got),
                                           buffer.data(), &length, nullptr);
  if (result != LZO_E_OK || length != entry.unpackedSize)
  {
    CLog::Log(LOGERROR, "Error loading texture: %s: Decompression error", normalized.c_str());
    return false;
  }
  return true;
}

// The resource is a flags word, 12 more bytes if it has a palette, a 20-byte texture header, the
// picture's width and height as 16-bit values, then the data area at the next multiple of 128.
// Width and height are set only on success.
bool CTextureBundleXPR::LoadTexture(const std::string& name, CBaseTexture*& texture, int& width,
                                    int& height)
{
  texture = nullptr;
  std::vector<uint8_t> data;
  if (!LoadFile(name, data))
    return false;

  auto invalid = [&name]() {
    CLog::Log(LOGERROR, "Error loading texture: %s: Invalid data", name.c_str());
    return false;
  };
  if (data.size() < 4)
    return invalid();
  const uint32_t flags = U32(data.data());
  size_t position = 4;
  // Animations belong to LoadAnim; a frame count of 0 or 1 is accepted for a still picture.
  if ((flags & kFlagAnimation) != 0 || (flags >> 16) > 1)
    return invalid();
  if ((flags & kFlagPalette) != 0)
    position += 12;
  if (data.size() < position + 24)
    return invalid();
  const XPRTextureHeader header = ReadHeader(&data[position]);
  if (!IsTexture(header))
    return invalid();
  const uint16_t realWidth = U16(&data[position + 20]);
  const uint16_t realHeight = U16(&data[position + 22]);
  const size_t dataStart = AlignUp(position + 24, 128);
  if (dataStart > data.size())
    return invalid();

  texture = GetTextureFromData(header, data.data() + dataStart, data.size() - dataStart);
  if (texture == nullptr)
    return invalid();
  // These are the picture's own dimensions, which the resource stores apart from the texture's
  // sides in the header.
  width = realWidth;
  height = realHeight;
  return true;
}

// Returns 0 with both pointers null on failure. The resource starts with flags, loop count and
// picture size in 12 bytes, then the optional 12 palette bytes and one 24-byte record per frame:
// the header and a delay.
int CTextureBundleXPR::LoadAnim(const std::string& name, CBaseTexture**& textures, int& width,
                                int& height, int& loops, int*& delays)
{
  textures = nullptr;
  delays = nullptr;
  std::vector<uint8_t> data;
  if (!LoadFile(name, data))
    return 0;

  auto invalid = [&]() {
    CLog::Log(LOGERROR, "Error loading texture: %s: Invalid data", name.c_str());
    return 0;
  };
  if (data.size() < 12)
    return invalid();
  const uint32_t flags = U32(data.data());
  if ((flags & kFlagAnimation) == 0)
    return invalid();
  const uint32_t count = flags >> 16;
  const uint32_t loopCount = U32(&data[4]);
  const uint16_t realWidth = U16(&data[8]);
  const uint16_t realHeight = U16(&data[10]);
  size_t position = 12;
  if ((flags & kFlagPalette) != 0)
    position += 12;
  // Checked before any record is read. Three frames without a palette need 12 + 72 = 84 bytes, and
  // their data area then starts at 128.
  if (count == 0 || data.size() < position + size_t{count} * 24)
    return invalid();

  std::vector<XPRTextureHeader> headers;
  std::vector<int> frameDelays;
  for (uint32_t i = 0; i < count; ++i, position += 24)
  {
    headers.push_back(ReadHeader(&data[position]));
    frameDelays.push_back(static_cast<int>(U32(&data[position + 20])));
    if (!IsTexture(headers.back()))
      return invalid();
  }
  const size_t dataStart = AlignUp(position, 128);
  if (dataStart > data.size())
    return invalid();

  // Finished frames are collected here first, so that a bad later frame can delete them and
  // nothing half-made reaches the caller.
  std::vector<CBaseTexture*> made;
  for (const XPRTextureHeader& header : headers)
  {
    // All frames get the same data area; the offset in each header picks its pixels, and paletted
    // frames share the palette at the start.
    CBaseTexture* texture = GetTextureFromData(header, data.data() + dataStart,
                                               data.size() - dataStart);
    if (texture == nullptr)
    {
      for (CBaseTexture* done : made)
        delete done;
      return invalid();
    }
    made.push_back(texture);
  }

  textures = new CBaseTexture*[count];
  delays = new int[count];
  for (uint32_t i = 0; i < count; ++i)
  {
    textures[i] = made[i];
    delays[i] = frameDelays[i];
  }
  width = realWidth;
  height = realHeight;
  loops = static_cast<int>(loopCount);
  return static_cast<int>(count);
}

uint32_t CTextureBundleXPR::BytesPerPixelFromFormat(unsigned int format)
{
  switch (format)
  {
    case 6:
    case 15:
    case 18:
      return 4;
    case 11:
    case 12:
    case 14:
      return 1;
    default:
      // Gives ParseTextureHeader a pitch of 0, which GetTextureFromData treats as width * 4 for
      // formats without their own case.
      return 0;
  }
}

CTextureBundleXPR::ParsedHeader
CTextureBundleXPR::ParseTextureHeader(const XPRTextureHeader& header)
{
  ParsedHeader parsed;
  parsed.format = (header.format >> 8) & 0xFF;
  parsed.offset = header.data;
  if (header.size != 0)
  {
    // The size word stores each value less one, the pitch in units of 64 bytes: 0x0307F03F means
    // 64 x 128 with a pitch of 256.
    parsed.width = (header.size & 0xFFF) + 1;
    parsed.height = ((header.size >> 12) & 0xFFF) + 1;
    parsed.pitch = ((header.size >> 24) + 1) * 64;
  }
  else
  {
    // Without a size word the sides are powers of two given by their exponents: a format word of
    // 0x07600600 is format 6, 64 x 128, with a pitch of 64 * 4 = 256.
    parsed.width = 1u << ((header.format >> 20) & 15);
    parsed.height = 1u << ((header.format >> 24) & 15);
    parsed.pitch = parsed.width * BytesPerPixelFromFormat(parsed.format);
  }
  return parsed;
}

// Source elements lie in Morton order, x bits in even and y bits in odd positions: x = 3, y = 1
// gives 5 + 2 = element 7. The destination gets tightly packed rows of width * depth bytes.
void CTextureBundleXPR::Unswizzle(const uint8_t* source, size_t sourceSize, unsigned int depth,
                                  unsigned int width, unsigned int height, uint8_t* destination)
{
  if (width == 0 || height == 0)
    return;
  for (unsigned int y = 0; y < height; ++y)
  {
    // A tall texture is a stack of width x width squares: with width 4, row 5 is row 1 of the
    // second square and starts at 16 + 2 = 18.
    const uint64_t sy = y < width
                            ? uint64_t{Spread(y)} * 2
                            : uint64_t{Spread(y % width)} * 2 + uint64_t{y / width} * width * width;
    uint8_t* row = destination + static_cast<size_t>(y) * width * depth;
    for (unsigned int x = 0; x < width; ++x)
    {
      const uint64_t h2 = uint64_t{height} * 2;
      // A wide texture is a run of tiles twice as wide as high: with height 2, column 5 is column
      // 1 of the second tile, 1 + 8 = 9.
      const uint64_t sx = x < h2 ? Spread(x)
                                 : Spread(static_cast<uint32_t>(x % h2)) + (x / h2) * h2 * height;
      const uint64_t element = (sx + sy) * depth;
      if (element + depth <= sourceSize)
        memcpy(row + static_cast<size_t>(x) * depth, source + element, depth);
    }
  }
}

void CTextureBundleXPR::DXT1toARGB(const uint8_t* blocks, uint8_t* destination, unsigned int width,
                                   unsigned int height)
{
  for (unsigned int by = 0; by < height; by += 4)
  {
    // A block row is width / 4 blocks of 8 bytes. This stride must agree with the factor passed to
    // RequiredBlockBytes.
    const uint8_t* block = blocks + static_cast<size_t>(by / 4) * width * 2;
    for (unsigned int bx = 0; bx < width; bx += 4, block += 8)
    {
      uint32_t colours[4];
      ColourTable(block, true, colours);
      // Blocks always cover 4 x 4 pixels, so those past the right or bottom edge are skipped.
      for (unsigned int y = 0; y < 4 && by + y < height; ++y)
      {
        // Two bits per pixel, the leftmost pixel lowest: 0xE4 picks colours 0, 1, 2, 3 from left
        // to right.
        const uint8_t indices = block[4 + y];
        for (unsigned int x = 0; x < 4 && bx + x < width; ++x)
          Store(destination, width, bx + x, by + y, colours[(indices >> (2 * x)) & 3]);
      }
    }
  }
}

void CTextureBundleXPR::DXT4toARGB(const uint8_t* blocks, uint8_t* destination, unsigned int width,
                                   unsigned int height)
{
  for (unsigned int by = 0; by < height; by += 4)
  {
    const uint8_t* block = blocks + static_cast<size_t>(by / 4) * width * 4;
    for (unsigned int bx = 0; bx < width; bx += 4, block += 16)
    {
      const int a0 = block[0];
      const int a1 = block[1];
      int alphas[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
      // The order of the end values selects the mode. With 255 and 0 there are six steps between
      // them, from 219 down to 36.
      if (a0 > a1)
      {
        for (int k = 6, i = 2; k >= 1; --k, ++i)
          alphas[i] = (k * a0 + (7 - k) * a1 + 3) / 7;
      }
      else
      {
        // Only four steps here, as the last two slots are fixed at 0 and 255: ends of 0 and 255
        // give 51, 102, 153 and 204.
        for (int k = 4, i = 2; k >= 1; --k, ++i)
          alphas[i] = (k * a0 + (5 - k) * a1 + 2) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
      }
      uint64_t bits = 0;
      for (int i = 0; i < 6; ++i)
        bits = bits << 8 | block[2 + i];
      uint32_t colours[4];
      // Alpha comes from the first half of the block, so the colours always use the four-colour
      // mode and their own alpha is masked off below.
      ColourTable(block + 8, false, colours);
      for (unsigned int y = 0; y < 4; ++y)
      {
        const uint8_t indices = block[12 + y];
        for (unsigned int x = 0; x < 4; ++x)
        {
          const unsigned int pixel = y * 4 + x;
          const int alpha = alphas[(bits >> (45 - 3 * pixel)) & 7];
          if (by + y < height && bx + x < width)
            Store(destination, width, bx + x, by + y,
                  (colours[(indices >> (2 * x)) & 3] & 0x00FFFFFFu) | static_cast<uint32_t>(alpha)
                                                                          << 24);
        }
      }
    }
  }
}

// The product checks use 64-bit values so that large sides cannot wrap past them, and an
// allocation that fails gives null just like bad data.
CBaseTexture* CTextureBundleXPR::GetTextureFromData(const XPRTextureHeader& header,
                                                    const uint8_t* dataArea, size_t dataSize)
{
  const ParsedHeader parsed = ParseTextureHeader(header);
  if (parsed.offset > dataSize || parsed.width == 0 || parsed.height == 0)
    return nullptr;
  const uint8_t* pixels = dataArea + parsed.offset;
  const size_t available = dataSize - parsed.offset;
  const uint64_t width = parsed.width;
  const uint64_t height = parsed.height;

  try
  {
    switch (parsed.format)
    {
      case 6:
      case 11:
      {
        const unsigned int depth = parsed.format == 6 ? 4 : 1;
        if (width * height * depth > available)
          return nullptr;
        const uint64_t rowBytes = std::max<uint64_t>(parsed.pitch, width * depth);
        std::vector<uint8_t> linear(rowBytes * height);
        Unswizzle(pixels, available, depth, parsed.width, parsed.height, linear.data());
        if (parsed.format == 6)
          return MakeTexture(parsed.width, parsed.height, parsed.pitch, linear.data());

        // 8-bit indices through the 256-entry palette at the start of the data area.
        if (dataSize < 256 * 4 || parsed.pitch == 0)
          return nullptr;
        std::vector<uint8_t> argb(width * height * 4);
        for (uint64_t y = 0; y < height; ++y)
        {
          for (uint64_t x = 0; x < width; ++x)
          {
            // The palette is counted from the start of the data area, not from the texture's
            // offset: index 255 reads bytes 1020 to 1023.
            const uint8_t index = linear[y * parsed.pitch + x];
            memcpy(&argb[(y * width + x) * 4], dataArea + index * 4, 4);
          }
        }
        return MakeTexture(parsed.width, parsed.height, 0, argb.data());
      }
      case 12:
      case 14:
      case 15:
      {
        const bool dxt1 = parsed.format == 12;
        // The decoders do not check their source, so this must cover the furthest byte they read:
        // 128 x 64 with 16-byte blocks needs 15 * 512 + 512 = 8192.
        if (RequiredBlockBytes(parsed.width, parsed.height, dxt1 ? 8 : 16, dxt1 ? 2 : 4) >
            available)
          return nullptr;
        std::vector<uint8_t> argb(width * height * 4);
        if (dxt1)
          DXT1toARGB(pixels, argb.data(), parsed.width, parsed.height);
        else
          DXT4toARGB(pixels, argb.data(), parsed.width, parsed.height);
        return MakeTexture(parsed.width, parsed.height, parsed.width * 4, argb.data());
      }
      default:
      {
        // Other formats are passed on as linear 32-bit pixels without unswizzling; a pitch of 0 is
        // checked as tightly packed rows.
        const uint64_t pitch = parsed.pitch != 0 ? parsed.pitch : width * 4;
        if (pitch * height > available)
          return nullptr;
        return MakeTexture(parsed.width, parsed.height, parsed.pitch, pixels);
      }
    }
  }
  catch (const std::bad_alloc&)
  {
    return nullptr;
  }
}
