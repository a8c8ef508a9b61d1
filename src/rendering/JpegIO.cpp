/*
 * Reads JPEG pictures from memory and writes JPEG thumbnails through libjpeg, turning the
 * library's fatal errors into a false return by a long jump. LoadImageFromMemory parses just the
 * header, picks a scale in eighths and keeps size, scale and the caller's buffer pointer. Decode
 * then parses the same bytes afresh at that scale, so the load has to come first and the buffer
 * has to outlive the decode. Both run inside Decompress, which owns the decompressor. Thumbnails
 * take the other way, through EncodeJpeg into a malloc buffer that belongs to the object.
 */
#include "rendering/JpegIO.h"

#include "core/Log.h"
#include "rendering/D3DResource.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/DecodeBudget.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/lib/TextureFormat.h"
#include "settings/AdvancedSettings.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>
#include <vector>

namespace
{

// pub has to stay the first member: the library knows just a jpeg_error_mgr pointer, and ErrorExit
// casts it back to the whole struct.
struct ErrorManager
{
  jpeg_error_mgr pub;
  // Armed with setjmp by Decompress and EncodeJpeg before the first library call that can fail.
  jmp_buf setjmpBuffer;
};

// The library's default handler ends the process. This one logs and jumps back to the armed
// setjmp; it must not return, since the library does not go on after a fatal error.
[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
  ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  // The library fills its message's parameters in.
  char text[JMSG_LENGTH_MAX] = {};
  err->pub.format_message(cinfo, text);
  CLog::Log(LOGWARNING, "JpegIO: Error %i: %s", err->pub.msg_code, text);
  longjmp(err->setjmpBuffer, 1);
}

// Corrupt-data warnings stay quiet; an error ends the operation anyway.
void OutputMessage(j_common_ptr) {}

// jpeg_std_error fills in the whole table, so the two replacements have to follow it. The caller
// sets cinfo.err itself.
void InstallErrorHandler(ErrorManager& err)
{
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = OutputMessage;
}

// The render system's own default stands when there is none yet.
unsigned int MaxTextureSize()
{
  const CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  // Zero or less is refused before the cast: -1 would turn into 4294967295 and lift the limit.
  if (renderSystem == nullptr || renderSystem->GetMaxTextureSize() <= 0)
    return 2048;
  return static_cast<unsigned int>(renderSystem->GetMaxTextureSize());
}

// ---- memory source: a missing end is supplied as an end-of-image marker ----

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// Nothing to prepare: AttachSource has already pointed the source at the whole input.
void InitSource(j_decompress_ptr) {}

// The whole input is handed over at once, so a call here means the data ended early. TRUE claims
// new bytes, and the marker makes the decoder finish with what it has instead of suspending.
// Repeated calls supply the same two bytes again.
boolean FillInputBuffer(j_decompress_ptr cinfo)
{
  cinfo->src->next_input_byte = kEndOfImage;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}

// A skip may run past the end of the data. With 10 bytes left and 13 to skip, the first round
// leaves 3, the second uses up the 2 marker bytes and leaves 1, and after another refill that one
// byte is skipped.
void SkipInputData(j_decompress_ptr cinfo, long count)
{
  if (count <= 0)
    return;
  jpeg_source_mgr* src = cinfo->src;
  while (count > static_cast<long>(src->bytes_in_buffer))
  {
    count -= static_cast<long>(src->bytes_in_buffer);
    src->fill_input_buffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// Neither src nor the bytes are copied, so both must live as long as the decompressor. Empty input
// leaves through the library's error exit, which needs the setjmp armed beforehand.
void AttachSource(j_decompress_ptr cinfo, jpeg_source_mgr& src, const unsigned char* buffer,
                  unsigned int size)
{
  if (buffer == nullptr || size == 0)
    ERREXIT(cinfo, JERR_INPUT_EMPTY);
  src.init_source = InitSource;
  src.fill_input_buffer = FillInputBuffer;
  src.skip_input_data = SkipInputData;
  src.resync_to_restart = jpeg_resync_to_restart;
  src.term_source = TermSource;
  src.next_input_byte = buffer;
  src.bytes_in_buffer = size;
  cinfo->src = &src;
}

// ---- memory destination: a buffer that doubles when full ----

struct Destination
{
  // First member, because the callbacks cast cinfo->dest back to Destination.
  jpeg_destination_mgr pub;
  unsigned char** buffer; // the loader's thumbnail buffer, replaced as it grows
  size_t size;
  // Valid after jpeg_finish_compress, which calls TermDestination.
  size_t written;
};

void InitDestination(j_compress_ptr cinfo)
{
  Destination* dest = reinterpret_cast<Destination*>(cinfo->dest);
  dest->pub.next_output_byte = *dest->buffer;
  dest->pub.free_in_buffer = dest->size;
}

// The library calls this when the buffer is entirely full, so all of its size bytes are kept. A
// full buffer of 1000 becomes 2000, with writing going on at 1000 and 1000 bytes free. Doubling
// needs a starting size of at least 1.
boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
  Destination* dest = reinterpret_cast<Destination*>(cinfo->dest);
  const size_t newSize = dest->size * 2;
  // The old block stays in place until the new one exists, so after a failed allocation the owner
  // still holds a pointer it can free.
  unsigned char* grown = static_cast<unsigned char*>(malloc(newSize));
  if (grown == nullptr)
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
  memcpy(grown, *dest->buffer, dest->size);
  free(*dest->buffer);
  *dest->buffer = grown;
  dest->pub.next_output_byte = grown + dest->size;
  dest->pub.free_in_buffer = newSize - dest->size;
  dest->size = newSize;
  return TRUE;
}

// With a size of 2000 and 600 bytes still free, 1400 were written.
void TermDestination(j_compress_ptr cinfo)
{
  Destination* dest = reinterpret_cast<Destination*>(cinfo->dest);
  dest->written = dest->size - dest->pub.free_in_buffer;
}

// The bytes 01 12 read as 0x0112 with the high byte first (motorola) and as 0x1201 otherwise.
uint16_t Read16(const unsigned char* p, bool motorola)
{
  return motorola ? static_cast<uint16_t>(p[0] << 8 | p[1])
                  : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

// Bytes are widened before the shift; as a plain int, a top byte of 0x80 or more would be shifted
// into the sign bit.
uint32_t Read32(const unsigned char* p, bool motorola)
{
  return motorola ? uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]
                  : uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// What the library holds while it decodes a picture: every coefficient of
// the whole picture (a block of 64 two-byte values per 8 × 8 pixels of each
// component) when it comes in several scans, a few rows of blocks otherwise.
uint64_t LibraryBytes(const jpeg_decompress_struct& cinfo)
{
  // Needs the header to have been read, which fills in the component sizes. The cast is there
  // because the library's function takes a pointer to non-const.
  const bool whole = jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&cinfo));
  uint64_t blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c)
  {
    const jpeg_component_info& component = cinfo.comp_info[c];
    // The sampling factors are added as a margin for padding to whole coding units. A 1920 × 1080
    // picture with halved chroma in several scans counts 242 × 137 + 2 × 121 × 69 = 49852 blocks,
    // about 6.4 MB at 128 bytes each.
    const uint64_t wide = component.width_in_blocks + component.h_samp_factor;
    const uint64_t rows = whole ? component.height_in_blocks + component.v_samp_factor
                                : uint64_t{4} * component.v_samp_factor;
    blocks += wide * rows;
  }
  // The rows of samples it works on, and its tables.
  const uint64_t rest = uint64_t{cinfo.image_width} * cinfo.num_components * 64 + (4 << 20);
  return blocks * sizeof(JBLOCK) + rest;
}

// Runs work on a decompressor reading the bytes, the library's errors
// caught: false when it failed or work said so. Nothing in work that needs
// destroying may live across a library call (the long jump skips it).
template<class Work>
bool Decompress(const unsigned char* buffer, unsigned int size, Work work)
{
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_source_mgr src;
  cinfo.err = &err.pub;
  InstallErrorHandler(err);
  // Returns 0 when armed and 1 after ErrorExit's jump. The handler is installed before
  // jpeg_create_decompress because that call can fail too.
  if (setjmp(err.setjmpBuffer))
  {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  AttachSource(&cinfo, src, buffer, size);
  const bool done = work(cinfo);
  // Destroying is allowed at any stage, so work may return false halfway through a picture.
  jpeg_destroy_decompress(&cinfo);
  return done;
}

// Kept apart from its caller so that nothing the caller holds lives across the
// library's long jump.
bool EncodeJpeg(const unsigned char* rgb, unsigned int width, unsigned int height, size_t rgbPitch,
                unsigned char** buffer, size_t initialSize, size_t& written)
{
  jpeg_compress_struct cinfo;
  ErrorManager err;
  Destination dest;
  // A pointer to the owner's pointer, so that a buffer replaced while growing is known to the
  // owner even when encoding fails.
  dest.buffer = buffer;
  dest.size = initialSize;
  dest.written = 0;
  cinfo.err = &err.pub;
  InstallErrorHandler(err);
  if (setjmp(err.setjmpBuffer))
  {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  dest.pub.init_destination = InitDestination;
  dest.pub.empty_output_buffer = EmptyOutputBuffer;
  dest.pub.term_destination = TermDestination;
  cinfo.dest = &dest.pub;
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so it is set first, and the quality replaces their
  // tables afterwards.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, which drives both the loop and the row address.
  while (cinfo.next_scanline < cinfo.image_height)
  {
    JSAMPROW line = const_cast<JSAMPROW>(rgb + cinfo.next_scanline * rgbPitch);
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  // Writes out the remaining data and calls TermDestination; the byte count is not known earlier.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  written = dest.written;
  return true;
}

} // namespace

CJpegIO::~CJpegIO()
{
  ReleaseThumbnailBuffer();
}

// May be repeated, as freeing null does nothing. A thumbnail pointer handed out before is invalid
// afterwards.
void CJpegIO::ReleaseThumbnailBuffer()
{
  free(m_thumbnailbuffer);
  m_thumbnailbuffer = nullptr;
}

bool CJpegIO::LoadImageFromMemory(unsigned char* buffer, unsigned int bufSize, unsigned int width,
                                  unsigned int height)
{
  return Read(buffer, bufSize, width, height);
}

// Leaves m_width and m_height at the reduced size, which is what Decode will produce. A zero in
// either wished dimension selects the configured resolution for both.
bool CJpegIO::Read(unsigned char* buffer, unsigned int bufSize, unsigned int minx,
                   unsigned int miny)
{
  if (buffer == nullptr || bufSize == 0)
    return false;
  m_inputBuff = buffer;
  m_inputBuffSize = bufSize;
  return Decompress(buffer, bufSize, [&](jpeg_decompress_struct& cinfo) {
    // Must precede jpeg_read_header, which drops application markers nobody asked for. The limit
    // covers the longest possible segment.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);

    unsigned int minWidth = minx;
    unsigned int minHeight = miny;
    if (minx == 0 || miny == 0)
    {
      const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
      minHeight = advanced.imageRes;
      // The larger fanart resolution applies just to pictures of exactly that 16:9 size: with
      // imageRes 720 and fanartRes 1080, a 1920 × 1080 picture keeps a minimum of 1080 and others
      // get 1280 × 720.
      if (advanced.fanartRes > advanced.imageRes &&
          cinfo.image_width == advanced.fanartRes * 16 / 9 &&
          cinfo.image_height == advanced.fanartRes)
        minHeight = advanced.fanartRes;
      minWidth = minHeight * 16 / 9;
    }

    const unsigned int maxSize = MaxTextureSize();
    cinfo.out_color_space = JCS_RGB;
    cinfo.scale_denom = 8;
    unsigned int scale = 8;
    // Goes up from 1/8 until both dimensions cover the wish. For 4000 × 3000 and a wish of 1280 ×
    // 720, 500 × 375 and 1000 × 750 fall short and 1500 × 1125 gives scale 3. If no step covers
    // it, the scale stays 8: full size, without enlarging.
    for (unsigned int k = 1; k <= 8; ++k)
    {
      cinfo.scale_num = k;
      jpeg_calc_output_dimensions(&cinfo);
      // The texture limit wins over the wish and takes the step before. With a limit of 8192, a
      // 20000 pixel wide picture is 10000 wide at k = 4, so 3 is used.
      if (cinfo.output_width > maxSize || cinfo.output_height > maxSize)
      {
        scale = k > 1 ? k - 1 : 1;
        break;
      }
      if (cinfo.output_width >= minWidth && cinfo.output_height >= minHeight)
      {
        scale = k;
        break;
      }
    }
    cinfo.scale_num = scale;
    // The loop may have ended on a step that was rejected, so the size is worked out again for the
    // chosen one.
    jpeg_calc_output_dimensions(&cinfo);
    m_scaleNum = scale;
    m_width = cinfo.output_width;
    m_height = cinfo.output_height;

    if (cinfo.marker_list != nullptr && cinfo.marker_list->marker == JPEG_APP0 + 1)
      m_orientation = GetExifOrientation(cinfo.marker_list->data, cinfo.marker_list->data_length);
    return true;
  });
}

bool CJpegIO::Decode(unsigned char* pixels, unsigned int width, unsigned int height,
                     unsigned int pitch, unsigned int format)
{
  if (pixels == nullptr || m_inputBuff == nullptr || m_width == 0 || m_height == 0)
    return false;
  if (format != FMT_A8R8G8B8 && format != FMT_RGB8)
  {
    CLog::Log(LOGWARNING, "JpegIO: Incorrect output format specified");
    return false;
  }
  const unsigned int columns = std::min(width, m_width);
  const unsigned int rows = std::min(height, m_height);
  // The row buffer and the budget share live out here because a long jump would skip their
  // destructors inside the lambda.
  std::vector<unsigned char> row(static_cast<size_t>(m_width) * 3);
  CDecodeBudget::CShare share;

  return Decompress(m_inputBuff, m_inputBuffSize, [&](jpeg_decompress_struct& cinfo) {
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    cinfo.scale_num = m_scaleNum;
    cinfo.scale_denom = 8;
    const uint64_t bytes = LibraryBytes(cinfo);
    share = CDecodeBudget::Take(bytes, cinfo.image_width, cinfo.image_height);
    if (!share)
      return false;
    // The library fails rather than pass its share.
    cinfo.mem->max_memory_to_use = static_cast<long>(bytes);
    jpeg_start_decompress(&cinfo);
    // The output must match what Read announced; row holds m_width * 3 bytes, and a wider line
    // would overrun it.
    if (cinfo.output_width != m_width || cinfo.output_height != m_height ||
        cinfo.output_components != 3)
      return false;

    // Rows go through the row buffer so that a destination narrower than the
    // decoded picture only ever receives its own columns.
    const size_t rgbBytes = std::min<size_t>(size_t{columns} * 3, pitch);
    for (unsigned int y = 0; y < rows; ++y)
    {
      JSAMPROW line = row.data();
      jpeg_read_scanlines(&cinfo, &line, 1);
      unsigned char* dst = pixels + static_cast<size_t>(y) * pitch;
      if (format == FMT_RGB8)
      {
        memcpy(dst, row.data(), rgbBytes);
        continue;
      }
      const unsigned char* in = row.data();
      for (unsigned int x = 0; x < columns; ++x, in += 3, dst += 4)
      {
        // FMT_A8R8G8B8 lies in memory as blue, green, red, alpha, the reverse of the library's
        // order. JPEG has no alpha, so it is opaque.
        dst[0] = in[2];
        dst[1] = in[1];
        dst[2] = in[0];
        dst[3] = 0xFF;
      }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
  });
}

// After the six signature bytes comes a TIFF header of eight: byte order, the number 42 and the
// offset of the first directory, counted from the header. That directory is searched for the
// orientation tag.
unsigned int CJpegIO::GetExifOrientation(const unsigned char* data, unsigned int length)
{
  static const unsigned char kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (data == nullptr || length < 6 + 8 || memcmp(data, kExif, 6) != 0)
    return 0;
  const unsigned char* tiff = data + 6;
  const size_t size = length - 6;
  bool motorola = false;
  if (tiff[0] == 'I' && tiff[1] == 'I' && tiff[2] == 42 && tiff[3] == 0)
    motorola = false;
  else if (tiff[0] == 'M' && tiff[1] == 'M' && tiff[2] == 0 && tiff[3] == 42)
    motorola = true;
  else
    return 0;
  const uint32_t offset = Read32(tiff + 4, motorola);
  // The two-byte entry count must fit at the offset. The length check above leaves size at 8 or
  // more, so size - 2 cannot wrap.
  if ((offset >> 16) != 0 || size < 2 || offset > size - 2)
    return 0;
  const unsigned int entries = Read16(tiff + offset, motorola);
  size_t position = offset + 2;
  // Entries are 12 bytes. The size check stops a directory that claims more than there is: with
  // size 40 and offset 8, entries at 10 and 22 are read, and the one at 34 would end at 46.
  for (unsigned int i = 0; i < entries && position + 12 <= size; ++i, position += 12)
  {
    const unsigned char* entry = tiff + position;
    if (Read16(entry, motorola) != 0x0112)
      continue;
    // A 16-bit value sits in the first two bytes of the four-byte value field in either byte
    // order.
    const uint16_t value = Read16(entry + 8, motorola);
    if ((value >> 8) != 0 || value > 8)
      return 0;
    return value;
  }
  return 0;
}

// On success bufferout points into this object's own buffer, valid until the next thumbnail,
// ReleaseThumbnailBuffer or destruction. The caller must not free it.
bool CJpegIO::CreateThumbnailFromSurface(unsigned char* bufferin, unsigned int width,
                                         unsigned int height, unsigned int format,
                                         unsigned int pitch, const std::string&,
                                         unsigned char*& bufferout, unsigned int& bufferoutSize)
{
  if (bufferin == nullptr)
  {
    CLog::Log(LOGERROR, "JpegIO::CreateThumbnailFromSurface no buffer");
    return false;
  }
  ReleaseThumbnailBuffer();
  // One byte per pixel as a first guess, 57600 for 320 × 180; EmptyOutputBuffer grows it when
  // needed. At least 1, because doubling 0 gives 0.
  const size_t initialSize = std::max<size_t>(size_t{width} * height, 1);
  m_thumbnailbuffer = static_cast<unsigned char*>(malloc(initialSize));
  if (m_thumbnailbuffer == nullptr)
  {
    CLog::Log(LOGERROR,
              "JpegIO::CreateThumbnailFromSurface error allocating memory for image buffer");
    return false;
  }

  std::vector<unsigned char> converted;
  const unsigned char* rgb = bufferin;
  const size_t rgbPitch = size_t{width} * 3;
  if (format == FMT_A8R8G8B8)
  {
    // Reorders blue, green, red to the encoder's order, drops alpha and closes the gaps that pitch
    // leaves between rows.
    converted.resize(size_t{width} * height * 3);
    for (unsigned int y = 0; y < height; ++y)
    {
      const unsigned char* in = bufferin + static_cast<size_t>(y) * pitch;
      unsigned char* out = &converted[static_cast<size_t>(y) * width * 3];
      for (unsigned int x = 0; x < width; ++x, in += 4, out += 3)
      {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
    }
    rgb = converted.data();
  }
  else if (format != FMT_RGB8)
  {
    CLog::Log(LOGWARNING, "JpegIO::CreateThumbnailFromSurface Unsupported format");
    ReleaseThumbnailBuffer();
    return false;
  }

  size_t written = 0;
  if (!EncodeJpeg(rgb, width, height, rgbPitch, &m_thumbnailbuffer, initialSize, written))
  {
    ReleaseThumbnailBuffer();
    return false;
  }
  // Read after encoding, as the buffer may have moved while it grew.
  bufferout = m_thumbnailbuffer;
  bufferoutSize = static_cast<unsigned int>(written);
  return true;
}
