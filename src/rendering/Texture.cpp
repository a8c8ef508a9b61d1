/*
 * Fills textures with pixels in main memory, from raw rows, palettes, block-compressed data, image
 * files or bundle entries. The load functions end in Update or in Allocate plus a decoder; both go
 * through Shape, which picks the texture's size from the device's limits, and ClampToEdge then
 * fills the padding around the picture. One picture can be decoded ahead on another thread:
 * Prefetch puts it in a slot shared by the process, and a later load of the same path takes it
 * out. Shape resets orientation, original size and device-order copy, so the loaders store those
 * after it.
 */
#include "rendering/Texture.h"

#include "core/AutoBuffer.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "filesystem/protocols/ResourceFile.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/TpkFile.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "rendering/D3DResource.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/DDSImage.h"
#include "rendering/IImage.h"
#include "rendering/ImageFactory.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/TextureBundleTPK.h"
#include "rendering/TextureDX.h"
#include "rendering/lib/TPKFReader.h"
#include "rendering/lib/TextureFormat.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <mutex>
#include <new>
#include <vector>

namespace
{
// What Allocate needs of the device; the render system's own defaults when
// there is none yet.
struct DeviceLimits
{
  uint64_t maxTextureSize = 2048;
  uint64_t minDXTPitch = 0;
  // Zero means that neither odd sizes nor block formats are supported: sides are then padded to
  // powers of two and block formats are decoded in software.
  unsigned int caps = 0;
};

DeviceLimits GetDeviceLimits()
{
  DeviceLimits limits;
  const CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  if (renderSystem == nullptr)
    return limits;
  // A limit of zero or less from the render system is ignored and 2048 stays, since Shape clamps
  // both sides to this value and a zero would empty every texture.
  if (renderSystem->GetMaxTextureSize() > 0)
    limits.maxTextureSize = static_cast<uint64_t>(renderSystem->GetMaxTextureSize());
  limits.minDXTPitch = static_cast<uint64_t>(std::max(renderSystem->GetMinDXTPitch(), 0));
  limits.caps = renderSystem->GetRenderCaps();
  return limits;
}

// Smallest power of two not below the value: 100 gives 128, 128 stays 128. Zero stays zero, so
// that an empty picture does not grow to one texel.
uint64_t PadPow2(uint64_t value)
{
  uint64_t result = 1;
  while (result < value)
    result <<= 1;
  return value == 0 ? 0 : result;
}

// Rounds up by integer division: 100 to a multiple of 16 is 115 / 16 = 7, times 16 = 112. The
// multiple must not be zero.
uint64_t RoundUp(uint64_t value, uint64_t multiple)
{
  return (value + multiple - 1) / multiple * multiple;
}

// The limit handed to the decoders for one side: zero asks for the device's maximum, and a larger
// wish is cut to it, so 4000 on a 2048 device becomes 2048.
unsigned int MaxSide(unsigned int wanted)
{
  const unsigned int maxSize = static_cast<unsigned int>(GetDeviceLimits().maxTextureSize);
  return wanted == 0 ? maxSize : std::min(wanted, maxSize);
}

// A picture decoded ahead of its load, tightly packed A8R8G8B8 rows.
struct PrefetchedPicture
{
  // Stays false on each early return of DecodeAhead; the other members count only when it is true.
  // Even then deviceOrder may be null, as it is an optional extra copy.
  bool decoded = false;
  unsigned int width = 0;
  unsigned int height = 0;
  unsigned int originalWidth = 0;
  unsigned int originalHeight = 0;
  unsigned int orientation = 0;
  bool hasAlpha = false;
  std::unique_ptr<unsigned char[]> pixels;
  // The same rows red first, as the device takes them.
  std::unique_ptr<unsigned char[]> deviceOrder;
};

// Larger than any device samples: a picture this decode had to reduce is
// left to the load, which reduces it to the device's own limit.
constexpr unsigned int PrefetchMaxSide = 16384;

// Runs on the thread that Prefetch starts, so it works on its own locals and touches neither a
// texture nor the slot. A failure is reported through the decoded flag, after which the load reads
// the file itself.
PrefetchedPicture DecodeAhead(const std::string& path)
{
  PrefetchedPicture picture;
  const CURL url(path);
  XFILE::CFile file;
  CAutoBuffer buffer;
  if (file.LoadFile(url, buffer) <= 0)
    return picture;
  std::unique_ptr<IImage> loader(ImageFactory::CreateLoader(url));
  const unsigned int size = static_cast<unsigned int>(std::min<size_t>(buffer.size(), UINT32_MAX));
  if (!loader ||
      !loader->LoadImageFromMemory(reinterpret_cast<unsigned char*>(buffer.get()), size,
                                   PrefetchMaxSide, PrefetchMaxSide) ||
      loader->Width() == 0 || loader->Height() == 0)
    return picture;
  picture.width = loader->Width();
  picture.height = loader->Height();
  picture.pixels.reset(
      new (std::nothrow) unsigned char[size_t{picture.width} * picture.height * 4]);
  if (!picture.pixels || !loader->Decode(picture.pixels.get(), picture.width, picture.height,
                                         picture.width * 4, FMT_A8R8G8B8))
    return picture;
  // Here rather than at the upload, which runs on the thread that draws.
  const size_t texels = size_t{picture.width} * picture.height;
  picture.deviceOrder.reset(new (std::nothrow) unsigned char[texels * 4]);
  if (picture.deviceOrder)
  {
    const unsigned char* in = picture.pixels.get();
    unsigned char* out = picture.deviceOrder.get();
    for (size_t i = 0; i < texels; ++i)
    {
      std::uint32_t value = 0;
      std::memcpy(&value, in + 4 * i, 4);
      // Swaps red and blue and leaves alpha and green in place: 0xFF112233 keeps 0xFF002200, 0x11
      // moves down and 0x33 moves up, giving 0xFF332211. The memcpy calls around it read and write
      // the 32-bit value without relying on the alignment of the byte buffers.
      value = (value & 0xFF00FF00u) | ((value >> 16) & 0xFFu) | ((value & 0xFFu) << 16);
      std::memcpy(out + 4 * i, &value, 4);
    }
  }
  picture.originalWidth = loader->originalWidth();
  picture.originalHeight = loader->originalHeight();
  picture.orientation = loader->Orientation();
  picture.hasAlpha = loader->hasAlpha();
  picture.decoded = true;
  return picture;
}

// Holds at most one picture. The lock guards path and future together; a valid future means that a
// decode is running or waiting to be taken, and path is its translated key.
struct PrefetchSlot
{
  std::mutex lock;
  std::string path;
  std::future<PrefetchedPicture> picture;
};

PrefetchSlot& Prefetched()
{
  static PrefetchSlot slot;
  return slot;
}

// Translated so that a special path and the real path it stands for match in the slot. Prefetch
// and LoadPrefetched must both build their keys here.
std::string PrefetchKey(const std::string& path)
{
  return CSpecialPaths::TranslatePath(path);
}
} // namespace

CBaseTexture::CBaseTexture(unsigned int width, unsigned int height, unsigned int format)
{
  Allocate(width, height, format);
}

CBaseTexture::~CBaseTexture() = default;

unsigned int CBaseTexture::GetPitch(unsigned int width) const
{
  return static_cast<unsigned int>(TextureFormat::Pitch(m_format, width));
}

// For block formats this counts rows of blocks, not of texels, so loops over memory must use it
// instead of the height.
unsigned int CBaseTexture::GetRows(unsigned int height) const
{
  return static_cast<unsigned int>(TextureFormat::Rows(m_format, height));
}

unsigned int CBaseTexture::GetBlockSize() const
{
  return TextureFormat::BlockSize(m_format);
}

// Shape must come first, as pitch and rows depend on the texture size and format it sets. m_pixels
// is left null for an empty texture or when memory runs out, so callers test it before writing;
// new memory is not initialised.
void CBaseTexture::Allocate(unsigned int width, unsigned int height, unsigned int format)
{
  Shape(width, height, format);
  m_pixels.reset();
  const uint64_t size = uint64_t{GetPitch()} * GetRows();
  if (size != 0)
    m_pixels.reset(new (std::nothrow) unsigned char[size]);
}

// Sets sizes and format without touching m_pixels, which lets LoadPrefetched adopt a finished
// buffer. The image size is the part that holds the picture, the texture size includes padding. A
// 100x50 A8R8G8B8 picture becomes a 112x50 texture where odd sizes are supported, and 128x64 where
// they are not.
void CBaseTexture::Shape(unsigned int width, unsigned int height, unsigned int format)
{
  const DeviceLimits limits = GetDeviceLimits();
  m_imageWidth = m_originalWidth = width;
  m_imageHeight = m_originalHeight = height;
  m_format = format;
  m_orientation = 0;
  m_deviceOrder.reset();

  // 64-bit until the clamp, so that rounding a huge side cannot wrap to 0.
  const bool compressed = TextureFormat::IsBlockCompressed(format);
  uint64_t textureWidth = width;
  uint64_t textureHeight = height;
  if (compressed)
  {
    // Widens the texture until one row of blocks reaches the device's minimum pitch. GetBlockSize
    // reads m_format, which therefore has to be assigned above.
    while (TextureFormat::Pitch(format, textureWidth) < limits.minDXTPitch)
      textureWidth += GetBlockSize();
  }
  const unsigned int npotCap = compressed ? RENDER_CAPS_DXT_NPOT : RENDER_CAPS_NPOT;
  if ((limits.caps & npotCap) == 0)
  {
    textureWidth = PadPow2(textureWidth);
    textureHeight = PadPow2(textureHeight);
  }
  if (compressed)
  {
    textureWidth = RoundUp(textureWidth, 4);
    textureHeight = RoundUp(textureHeight, 4);
  }
  else
    textureWidth = RoundUp(textureWidth, 16);

  // The clamp comes last, so it overrides the padding. With a limit of 2048, a side of 3000 padded
  // to 4096 ends at 2048, and the image side follows it to 2048 while the original size stays
  // 3000. Update then keeps the top-left part; nothing is scaled here.
  m_textureWidth = static_cast<unsigned int>(std::min(textureWidth, limits.maxTextureSize));
  m_textureHeight = static_cast<unsigned int>(std::min(textureHeight, limits.maxTextureSize));
  m_imageWidth = std::min(m_imageWidth, m_textureWidth);
  m_imageHeight = std::min(m_imageHeight, m_textureHeight);
}

// Expands block-compressed data into an A8R8G8B8 texture, for devices that cannot sample the
// blocks. A picture that fits is decoded straight into the texture, using the texture's pitch to
// step over the padding.
void CBaseTexture::DecodeBlocks(unsigned int width, unsigned int height, unsigned int format,
                                const unsigned char* blocks)
{
  Allocate(width, height, FMT_A8R8G8B8);
  if (!m_pixels)
    return;
  if (width <= m_textureWidth && height <= m_textureHeight)
  {
    CDDSImage::Decompress(m_pixels.get(), width, height, GetPitch(), blocks, format);
    return;
  }
  // The block rows are laid out for the whole picture: decode it whole, then
  // keep the part that fits.
  const uint64_t pitch = uint64_t{width} * 4;
  std::unique_ptr<unsigned char[]> whole(new (std::nothrow) unsigned char[pitch * height]);
  if (!whole)
    return;
  if (!CDDSImage::Decompress(whole.get(), width, height, static_cast<unsigned int>(pitch), blocks,
                             format))
    return;
  const unsigned int rows = std::min(height, m_textureHeight);
  const size_t copy = size_t{std::min(width, m_textureWidth)} * 4;
  for (unsigned int row = 0; row < rows; ++row)
    std::memcpy(m_pixels.get() + size_t{row} * GetPitch(), whole.get() + row * pitch, copy);
}

// Replaces the contents with a copy of the caller's rows, so the source may be freed afterwards. A
// pitch of zero means tightly packed rows; null pixels leave the texture as it is.
void CBaseTexture::Update(unsigned int width, unsigned int height, unsigned int pitch,
                          unsigned int format, const unsigned char* pixels, bool /*loadToGPU*/)
{
  if (pixels == nullptr)
    return;

  if (TextureFormat::IsBlockCompressed(format) && (GetDeviceLimits().caps & RENDER_CAPS_DXT) == 0)
  {
    DecodeBlocks(width, height, format, pixels);
    ClampToEdge();
    return;
  }

  Allocate(width, height, format);
  if (!m_pixels)
    return;
  const size_t srcPitch = pitch != 0 ? pitch : GetPitch(width);
  const size_t srcRows = GetRows(height);
  const size_t dstPitch = GetPitch();
  // Sizes may differ both ways: the texture has more rows when padded and fewer when clamped. The
  // smaller count, and below the smaller pitch, keeps the copy inside both buffers.
  const size_t rows = std::min<size_t>(srcRows, GetRows());
  if (srcPitch == dstPitch)
    std::memcpy(m_pixels.get(), pixels, srcPitch * rows);
  else
  {
    const size_t copy = std::min(srcPitch, dstPitch);
    for (size_t row = 0; row < rows; ++row)
      std::memcpy(m_pixels.get() + row * dstPitch, pixels + row * srcPitch, copy);
  }
  ClampToEdge();
}

// Repeats the picture's last column and row into the padding, so that filtering at the picture's
// edge meets its own colours and not uninitialised bytes. It works in blocks: one texel for plain
// formats, a whole block for compressed ones.
void CBaseTexture::ClampToEdge()
{
  if (!m_pixels)
    return;
  const size_t imagePitch = GetPitch(m_imageWidth);
  const size_t imageRows = GetRows(m_imageHeight);
  const size_t texturePitch = GetPitch();
  const size_t textureRows = GetRows();
  const size_t block = GetBlockSize();
  // Without a full block or a row there is nothing to repeat: the pointer to the last block would
  // lie before the line, and row - 1 below would wrap.
  if (imagePitch < block || imageRows == 0)
    return;
  unsigned char* pixels = m_pixels.get();
  // For an image 100 texels wide in a 112 texel A8R8G8B8 texture the pitches are 400 and 448: the
  // texel at byte 396 is copied to bytes 400 to 447. This has to precede the loop over rows, which
  // copies whole lines and so fills the corner as well.
  if (imagePitch < texturePitch)
  {
    for (size_t row = 0; row < imageRows; ++row)
    {
      unsigned char* line = pixels + row * texturePitch;
      const unsigned char* last = line + imagePitch - block;
      for (size_t x = imagePitch; x < texturePitch; x += block)
        std::memcpy(line + x, last, std::min(block, texturePitch - x));
    }
  }
  for (size_t row = imageRows; row < textureRows; ++row)
    std::memcpy(pixels + row * texturePitch, pixels + (row - 1) * texturePitch, texturePitch);
}

bool CBaseTexture::LoadFromMemory(unsigned int width, unsigned int height, unsigned int pitch,
                                  unsigned int format, bool hasAlpha, const unsigned char* pixels)
{
  // Set here too because Update returns at once for null pixels. LoadFromBundle relies on that to
  // describe an empty 0x0 texture.
  m_imageWidth = m_originalWidth = width;
  m_imageHeight = m_originalHeight = height;
  m_format = format;
  m_hasAlpha = hasAlpha;
  Update(width, height, pitch, format, pixels, false);
  return true;
}

// Expands 8-bit indices to 32-bit texels. Pitch is the distance in bytes between index rows and is
// used as given; zero does not stand for tightly packed here. The palette must cover each index
// that occurs.
bool CBaseTexture::LoadPaletted(unsigned int width, unsigned int height, unsigned int pitch,
                                unsigned int /*format*/, const unsigned char* indices,
                                const uint32_t* palette)
{
  if (indices == nullptr || palette == nullptr)
    return false;
  Allocate(width, height, FMT_A8R8G8B8);
  if (!m_pixels)
    return true;
  for (unsigned int y = 0; y < m_imageHeight; ++y)
  {
    unsigned char* line = m_pixels.get() + size_t{y} * GetPitch();
    const unsigned char* source = indices + size_t{y} * pitch;
    for (unsigned int x = 0; x < m_imageWidth; ++x)
    {
      const uint32_t colour = palette[source[x]];
      // Writes the lowest byte first whatever the host's byte order: 0xFF112233 is stored as 33 22
      // 11 FF, the layout of A8R8G8B8 in memory.
      for (int byte = 0; byte < 4; ++byte)
        line[x * 4 + byte] = static_cast<unsigned char>(colour >> (8 * byte));
    }
  }
  ClampToEdge();
  return true;
}

// Width and height are the largest sides the decoder may produce. A null loader simply fails, so
// callers can pass on a factory's result unchecked and then try the fallback, which starts again
// from Allocate.
bool CBaseTexture::LoadIImage(IImage* loader, unsigned char* buffer, unsigned int size,
                              unsigned int width, unsigned int height)
{
  if (loader == nullptr || !loader->LoadImageFromMemory(buffer, size, width, height))
    return false;
  if (loader->Width() == 0 || loader->Height() == 0)
    return false;
  Allocate(loader->Width(), loader->Height(), FMT_A8R8G8B8);
  if (!m_pixels ||
      !loader->Decode(m_pixels.get(), m_textureWidth, GetRows(), GetPitch(), FMT_A8R8G8B8))
    return false;
  // The loader counts orientations from 1 and uses 0 for none, while the texture counts from 0: 6
  // is stored as 5. For none, the 0 set by Shape stays.
  if (loader->Orientation() != 0)
    m_orientation = static_cast<int>(loader->Orientation()) - 1;
  m_hasAlpha = loader->hasAlpha();
  // Allocate recorded the decoded size as the original one; this puts back the size of the picture
  // before the decoder reduced it.
  m_originalWidth = loader->originalWidth();
  m_originalHeight = loader->originalHeight();
  ClampToEdge();
  return true;
}

bool CBaseTexture::LoadFromBundle(const CURL& url)
{
  // The host is the bundle's path, the file name the entry inside it, named
  // as the skin names textures.
  CURL member(url);
  member.SetFileName(CTextureBundleTPK::Normalize(url.GetFileName()));
  XFILE::CTpkFile file;
  if (!file.Open(member))
    return false;
  CTPKFFrame frame;
  if (!file.GetFirstFrameRecord(frame))
    return LoadFromMemory(0, 0, 0, FMT_A8R8G8B8, true, nullptr);
  // Update derives the number of bytes it reads from format and size alone, so a record whose
  // stored size disagrees is refused before anything is copied.
  if (frame.unpackedSize != TextureFormat::ImageSize(frame.GetFormat(), frame.width, frame.height))
    return false;

  const size_t size = static_cast<size_t>(frame.unpackedSize);
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
  if (!pixels)
    return false;
  size_t done = 0;
  // One read may deliver less than was asked for, so reading goes on until the frame is complete.
  // An end or an error before that fails the load.
  while (done < size)
  {
    const ssize_t read = file.Read(pixels.get() + done, size - done);
    if (read <= 0)
      return false;
    done += static_cast<size_t>(read);
  }
  return LoadFromMemory(frame.width, frame.height, 0, frame.GetFormat(), frame.HasAlpha(),
                        pixels.get());
}

// The order of attempts matters: DDS files bring their own format and skip the decoders, then a
// picture decoded ahead is taken, then bundle entries, and only then is the file read and decoded.
bool CBaseTexture::LoadFromFileInternal(const std::string& path, unsigned int maxWidth,
                                        unsigned int maxHeight, bool /*requirePixels*/,
                                        const std::string& mimeType)
{
  if (TextUtils::EqualsNoCase(PathUtils::GetExtension(path), ".dds"))
  {
    CDDSImage dds;
    if (!dds.ReadFile(path))
      return false;
    Update(dds.GetWidth(), dds.GetHeight(), 0, dds.GetFormat(), dds.GetData(), false);
    return true;
  }

  const unsigned int width = MaxSide(maxWidth);
  const unsigned int height = MaxSide(maxHeight);
  // The decode ahead chose its decoder from the path, so its result is not used when the caller
  // names a MIME type.
  if (mimeType.empty() && LoadPrefetched(path, width, height))
    return true;

  CURL url(path);
  if (url.GetProtocol() == "resource")
  {
    std::string realPath;
    // On success the URL is replaced by the real location, which may itself be a bundle entry;
    // hence the bundle test comes after this.
    if (XFILE::CResourceFile::TranslatePath(url, realPath))
      url.Parse(realPath);
  }

  // A bundle entry is stored ready for the texture: no decoder is involved.
  if (url.GetProtocol() == "tpk")
    return LoadFromBundle(url);

  XFILE::CFile file;
  CAutoBuffer buffer;
  if (file.LoadFile(url, buffer) <= 0)
    return false;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(buffer.get());
  const unsigned int size = static_cast<unsigned int>(std::min<size_t>(buffer.size(), UINT32_MAX));

  std::unique_ptr<IImage> loader(mimeType.empty()
                                     ? ImageFactory::CreateLoader(url)
                                     : ImageFactory::CreateLoaderFromMimeType(mimeType));
  if (LoadIImage(loader.get(), bytes, size, width, height))
    return true;
  // The second try reuses the bytes already read, with a decoder picked by the fallback factory.
  loader.reset(ImageFactory::CreateFallbackLoader(path));
  if (LoadIImage(loader.get(), bytes, size, width, height))
    return true;
  CLog::Log(LOGDEBUG, "%s - Load of %s failed.", "CBaseTexture::LoadFromFileInternal",
            CURL::GetRedacted(path).c_str());
  return false;
}

// Decodes from the caller's buffer, which is not freed here. The MIME type selects both the first
// decoder and the fallback, as there is no path to go by.
bool CBaseTexture::LoadFromFileInMem(unsigned char* buffer, size_t size,
                                     const std::string& mimeType, unsigned int maxWidth,
                                     unsigned int maxHeight)
{
  if (buffer == nullptr || size == 0)
    return false;
  const unsigned int width = MaxSide(maxWidth);
  const unsigned int height = MaxSide(maxHeight);
  const unsigned int bytes = static_cast<unsigned int>(std::min<size_t>(size, UINT32_MAX));
  std::unique_ptr<IImage> loader(ImageFactory::CreateLoaderFromMimeType(mimeType));
  if (LoadIImage(loader.get(), buffer, bytes, width, height))
    return true;
  loader.reset(ImageFactory::CreateFallbackLoader(mimeType));
  return LoadIImage(loader.get(), buffer, bytes, width, height);
}

// Starts decoding at once on another thread and replaces whatever the slot held. The call can
// block until a replaced decode has finished.
void CBaseTexture::Prefetch(const std::string& path)
{
  std::future<PrefetchedPicture> previous;
  {
    PrefetchSlot& slot = Prefetched();
    const std::lock_guard<std::mutex> lock(slot.lock);
    // Moved out before the new future is assigned: overwriting a future from std::async waits for
    // its task, which would happen with the lock held.
    previous = std::move(slot.picture);
    slot.path = PrefetchKey(path);
    slot.picture = std::async(std::launch::async, DecodeAhead, path);
  }
  // A replaced decode ends here, outside the lock.
  if (previous.valid())
    previous.wait();
}

void CBaseTexture::DropPrefetched()
{
  // Declared before the lock so that it is destroyed after it. Its destructor waits for a decode
  // still running, and by then the slot is free for other threads.
  std::future<PrefetchedPicture> dropped;
  PrefetchSlot& slot = Prefetched();
  const std::lock_guard<std::mutex> lock(slot.lock);
  dropped = std::move(slot.picture);
  slot.path.clear();
}

bool CBaseTexture::LoadPrefetched(const std::string& path, unsigned int maxWidth,
                                  unsigned int maxHeight)
{
  std::future<PrefetchedPicture> pending;
  {
    PrefetchSlot& slot = Prefetched();
    const std::lock_guard<std::mutex> lock(slot.lock);
    // A picture meant for another path stays in the slot for its own load. A match is taken out
    // for good, even if it is turned down below.
    if (!slot.picture.valid() || slot.path != PrefetchKey(path))
      return false;
    pending = std::move(slot.picture);
    slot.path.clear();
  }
  // Waits for a decode that is still running; the lock is already released, so other threads can
  // use the slot meanwhile.
  PrefetchedPicture picture = pending.get();
  // Only what LoadIImage would have made of the file: a picture it would
  // reduce to this device's limit is decoded again.
  if (!picture.decoded || picture.width != picture.originalWidth ||
      picture.height != picture.originalHeight || picture.width > maxWidth ||
      picture.height > maxHeight)
    return false;
  // Rows laid out as the device samples them are taken as they are.
  Shape(picture.width, picture.height, FMT_A8R8G8B8);
  // Holds when Shape added no padding: a width of 64 has a pitch of 256 on both sides and the
  // buffer is adopted without a copy. A width of 100 gives 448 against 400, so Update copies row
  // by row and no device-order copy is kept.
  if (GetPitch() == picture.width * 4 && GetRows() == picture.height)
  {
    m_pixels = std::move(picture.pixels);
    ClampToEdge();
    // Without padding the edge adds nothing: the copy stays the same texels.
    m_deviceOrder = std::move(picture.deviceOrder);
  }
  else
    Update(picture.width, picture.height, picture.width * 4, FMT_A8R8G8B8, picture.pixels.get(),
           false);
  if (!m_pixels)
    return false;
  // These follow Shape and Update, which reset orientation and original size.
  if (picture.orientation != 0)
    m_orientation = static_cast<int>(picture.orientation) - 1;
  m_hasAlpha = picture.hasAlpha;
  m_originalWidth = picture.originalWidth;
  m_originalHeight = picture.originalHeight;
  return true;
}

// The caller owns the returned texture and must delete it; null means the load failed, and the
// partly filled texture is then freed here. The ideal sizes act as upper limits for decoded
// pictures, zero meaning the device's own.
CBaseTexture* CBaseTexture::LoadFromFile(const std::string& path, unsigned int idealWidth,
                                         unsigned int idealHeight, bool requirePixels,
                                         const std::string& mimeType)
{
  auto texture = std::make_unique<CDXTexture>();
  if (!texture->LoadFromFileInternal(path, idealWidth, idealHeight, requirePixels, mimeType))
    return nullptr;
  return texture.release();
}

CBaseTexture* CBaseTexture::LoadFromFileInMemory(unsigned char* buffer, size_t size,
                                                 const std::string& mimeType,
                                                 unsigned int idealWidth, unsigned int idealHeight)
{
  auto texture = std::make_unique<CDXTexture>();
  if (!texture->LoadFromFileInMem(buffer, size, mimeType, idealWidth, idealHeight))
    return nullptr;
  return texture.release();
}
