#include "rendering/ImageLib.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "rendering/DecodeBudget.h"
#include "rendering/Gif.h"
#include "rendering/JpegIO.h"
#include "rendering/lib/TextureFormat.h"

#include <libexif/exif-data.h>
#include <png.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{

// Pictures beyond this many pixels are not decoded.
constexpr uint64_t kMaxPixels = uint64_t{1} << 28;

// A whole picture of B, G, R, A rows, top row first, as the JPEG and GIF
// loaders hand it over.
struct Picture
{
  unsigned int width = 0;
  unsigned int height = 0;
  bool hasAlpha = false;
  std::vector<uint8_t> bgra;
};

// The picture as the caller takes it (ImageInfo).
struct Owned
{
  std::vector<uint8_t> texture;
  std::vector<uint8_t> alpha;
};

struct Decoded
{
  unsigned int originalWidth = 0;
  unsigned int originalHeight = 0;
  unsigned int width = 0;
  unsigned int height = 0;
  int orientation = 0;
  std::unique_ptr<Owned> owned;
};

size_t TexturePitch(unsigned int width)
{
  return (size_t{width} * 3 + 3) & ~size_t{3};
}

// The size that fits the wish (0 for none): pictures are only ever made
// smaller.
void FitInto(unsigned int width, unsigned int height, unsigned int maxWidth, unsigned int maxHeight,
             unsigned int& fitWidth, unsigned int& fitHeight)
{
  fitWidth = width;
  fitHeight = height;
  if (maxWidth == 0 && maxHeight == 0)
    return;
  const double sx = maxWidth != 0 ? double(maxWidth) / width : 1.0;
  const double sy = maxHeight != 0 ? double(maxHeight) / height : 1.0;
  const double scale = std::min(sx, sy);
  if (scale >= 1.0)
    return;
  fitWidth = std::max(1u, std::min(width, static_cast<unsigned int>(width * scale + 0.5)));
  fitHeight = std::max(1u, std::min(height, static_cast<unsigned int>(height * scale + 0.5)));
}

// Rows laid out as the caller takes them as they come, top row first.
class CLayout
{
public:
  CLayout(unsigned int width, unsigned int height, bool alpha, Decoded& decoded)
      : m_width(width), m_height(height), m_pitch(TexturePitch(width))
  {
    decoded.owned = std::make_unique<Owned>();
    m_owned = decoded.owned.get();
    m_owned->texture.resize(m_pitch * height);
    if (alpha)
      m_owned->alpha.resize(size_t{width} * height);
    decoded.width = width;
    decoded.height = height;
  }

  unsigned int Width() const { return m_width; }
  unsigned int Height() const { return m_height; }

  void Store(unsigned int y, const uint8_t* bgra)
  {
    const size_t flipped = m_height - 1 - y;
    uint8_t* out = &m_owned->texture[flipped * m_pitch];
    const uint8_t* in = bgra;
    for (unsigned int x = 0; x < m_width; ++x, in += 4, out += 3)
    {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
    if (m_owned->alpha.empty())
      return;
    uint8_t* alpha = &m_owned->alpha[flipped * m_width];
    for (unsigned int x = 0; x < m_width; ++x)
      alpha[x] = bgra[size_t{x} * 4 + 3];
  }

private:
  unsigned int m_width;
  unsigned int m_height;
  size_t m_pitch;
  Owned* m_owned = nullptr;
};

// Area averaging of B, G, R, A rows as they come, top row first, into the
// layout's size: a reduced picture never needs the whole one at once.
class CReducer
{
public:
  CReducer(unsigned int width, unsigned int height, CLayout& out)
      : m_out(out), m_width(width), m_columns(Boxes(width, out.Width())),
        m_rows(Boxes(height, out.Height())),
        m_sameSize(width == out.Width() && height == out.Height())
  {
    if (m_sameSize)
      return;
    m_sums.resize(size_t{out.Width()} * 4);
    m_row.resize(size_t{out.Width()} * 4);
    m_columnOf.resize(width);
    for (unsigned int x = 0; x < out.Width(); ++x)
      for (unsigned int u = m_columns[x]; u < m_columns[x + 1]; ++u)
        m_columnOf[u] = x;
  }

  void Add(const uint8_t* bgra)
  {
    if (m_outRow >= m_out.Height())
      return;
    // A picture kept at its own size has nothing to average.
    if (m_sameSize)
    {
      m_out.Store(m_outRow++, bgra);
      return;
    }
    for (unsigned int u = 0; u < m_width; ++u, bgra += 4)
    {
      uint64_t* sum = &m_sums[size_t{m_columnOf[u]} * 4];
      sum[0] += bgra[0];
      sum[1] += bgra[1];
      sum[2] += bgra[2];
      sum[3] += bgra[3];
    }
    if (++m_inRow < m_rows[m_outRow + 1])
      return;
    const uint64_t rows = m_rows[m_outRow + 1] - m_rows[m_outRow];
    for (unsigned int x = 0; x < m_out.Width(); ++x)
    {
      const uint64_t count = rows * (m_columns[x + 1] - m_columns[x]);
      for (int c = 0; c < 4; ++c)
        m_row[size_t{x} * 4 + c] = static_cast<uint8_t>((m_sums[size_t{x} * 4 + c] + count / 2) /
                                                        count);
    }
    m_out.Store(m_outRow++, m_row.data());
    std::fill(m_sums.begin(), m_sums.end(), 0);
  }

private:
  // Where each of `out` boxes over `in` starts, and `in` at the end.
  static std::vector<unsigned int> Boxes(unsigned int in, unsigned int out)
  {
    std::vector<unsigned int> starts(out + 1);
    for (unsigned int i = 0; i <= out; ++i)
      starts[i] = static_cast<unsigned int>(uint64_t{i} * in / out);
    return starts;
  }

  CLayout& m_out;
  unsigned int m_width;
  std::vector<unsigned int> m_columns;
  std::vector<unsigned int> m_rows;
  bool m_sameSize;
  std::vector<unsigned int> m_columnOf;
  std::vector<uint64_t> m_sums;
  std::vector<uint8_t> m_row;
  unsigned int m_inRow = 0;
  unsigned int m_outRow = 0;
};

// A whole picture reduced to the wish and laid out.
void Lay(const Picture& picture, unsigned int maxWidth, unsigned int maxHeight, Decoded& decoded)
{
  unsigned int width = 0;
  unsigned int height = 0;
  FitInto(picture.width, picture.height, maxWidth, maxHeight, width, height);
  CLayout layout(width, height, picture.hasAlpha, decoded);
  CReducer reducer(picture.width, picture.height, layout);
  for (unsigned int y = 0; y < picture.height; ++y)
    reducer.Add(&picture.bgra[size_t{y} * picture.width * 4]);
  decoded.originalWidth = picture.width;
  decoded.originalHeight = picture.height;
}

// ---- PNG through libpng, row by row ----

struct PngSource
{
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;
};

void ReadPng(png_structp png, png_bytep out, png_size_t count)
{
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->size - source->position)
    png_error(png, "the file ends early");
  memcpy(out, source->data + source->position, count);
  source->position += count;
}

[[noreturn]] void PngError(png_structp png, png_const_charp message)
{
  CLog::Log(LOGDEBUG, "ImageLib: libpng: %s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

struct PngHeader
{
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool alpha = false;
  bool interlaced = false;
};

// The header, and the rows set to come as B, G, R, A bytes. The library
// leaves here and in ReadPngRows by a long jump: nothing with a destructor
// may live in them.
bool StartPng(png_structp png, png_infop info, PngHeader& header)
{
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_read_info(png, info);
  int depth = 0;
  int colour = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &header.width, &header.height, &depth, &colour, &interlace, nullptr,
               nullptr);
  header.alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 ||
                 png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_gamma(png, PNG_DEFAULT_sRGB, PNG_DEFAULT_sRGB);
  header.interlaced = png_set_interlace_handling(png) > 1;
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == size_t{header.width} * 4;
}

// An interlaced picture comes whole (rows holds every row); any other one
// row by row through the reducer.
bool ReadPngRows(png_structp png, const PngHeader& header, png_bytepp rows, CReducer& reducer)
{
  if (setjmp(png_jmpbuf(png)))
    return false;
  if (header.interlaced)
    png_read_image(png, rows);
  else
  {
    for (png_uint_32 y = 0; y < header.height; ++y)
    {
      png_read_row(png, rows[0], nullptr);
      reducer.Add(rows[0]);
    }
  }
  return true;
}

bool DecodePng(const uint8_t* buffer, unsigned int size, unsigned int maxWidth,
               unsigned int maxHeight, Decoded& decoded)
{
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
  if (png == nullptr)
    return false;
  png_infop info = png_create_info_struct(png);
  PngSource source{buffer, size, 0};
  png_set_read_fn(png, &source, &ReadPng);
  PngHeader header;
  bool done = info != nullptr && StartPng(png, info, header) && header.width != 0 &&
              header.height != 0 && uint64_t{header.width} * header.height <= kMaxPixels;
  if (done)
  {
    // Only an interlaced picture needs all its rows at once.
    const uint64_t rowBytes = uint64_t{header.width} * 4;
    CDecodeBudget::CShare share = CDecodeBudget::Take(
        header.interlaced ? rowBytes * header.height : 0, header.width, header.height);
    done = static_cast<bool>(share);
    if (done)
    {
      std::vector<uint8_t> whole(rowBytes * (header.interlaced ? header.height : 1));
      std::vector<png_bytep> rows(header.interlaced ? header.height : 1);
      for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = &whole[y * rowBytes];
      unsigned int width = 0;
      unsigned int height = 0;
      FitInto(header.width, header.height, maxWidth, maxHeight, width, height);
      CLayout layout(width, height, header.alpha, decoded);
      CReducer reducer(header.width, header.height, layout);
      done = ReadPngRows(png, header, rows.data(), reducer);
      for (size_t y = 0; done && header.interlaced && y < rows.size(); ++y)
        reducer.Add(rows[y]);
      decoded.originalWidth = header.width;
      decoded.originalHeight = header.height;
    }
  }
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  return done;
}

bool DecodeWith(IImage& loader, const uint8_t* buffer, unsigned int size, unsigned int maxWidth,
                unsigned int maxHeight, Picture& picture)
{
  if (!loader.LoadImageFromMemory(const_cast<uint8_t*>(buffer), size, maxWidth, maxHeight))
    return false;
  picture.width = loader.Width();
  picture.height = loader.Height();
  if (picture.width == 0 || picture.height == 0 ||
      uint64_t{picture.width} * picture.height > kMaxPixels)
    return false;
  picture.hasAlpha = loader.hasAlpha();
  picture.bgra.resize(size_t{picture.width} * picture.height * 4);
  return loader.Decode(picture.bgra.data(), picture.width, picture.height, picture.width * 4,
                       FMT_A8R8G8B8);
}

// ---- every other picture type: FFmpeg's image decoders ----

struct MemoryReader
{
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;
};

int ReadMemory(void* opaque, uint8_t* out, int wanted)
{
  auto* reader = static_cast<MemoryReader*>(opaque);
  const size_t left = reader->size - reader->position;
  if (left == 0 || wanted <= 0)
    return AVERROR_EOF;
  const size_t count = std::min(left, static_cast<size_t>(wanted));
  memcpy(out, reader->data + reader->position, count);
  reader->position += count;
  return static_cast<int>(count);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence)
{
  auto* reader = static_cast<MemoryReader*>(opaque);
  if (whence == AVSEEK_SIZE)
    return static_cast<int64_t>(reader->size);
  int64_t target = -1;
  switch (whence & ~AVSEEK_FORCE)
  {
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = static_cast<int64_t>(reader->position) + offset;
      break;
    case SEEK_END:
      target = static_cast<int64_t>(reader->size) + offset;
      break;
    default:
      return -1;
  }
  if (target < 0 || target > static_cast<int64_t>(reader->size))
    return -1;
  reader->position = static_cast<size_t>(target);
  return target;
}

// The image demuxers (each "<format>_pipe") and the icon one; nothing that
// reads sound or moving pictures is let near a picture's bytes.
bool IsPictureFormat(const AVInputFormat* format)
{
  if (format == nullptr || format->name == nullptr)
    return false;
  const std::string name = format->name;
  return TextUtils::EndsWith(name, "_pipe") || name == "ico";
}

// A type without a signature to probe goes by the name it came with (the
// MIME subtype, or a path's extension), and before any probe, which might
// take its bytes for another format.
AVCodecID CodecOfType(const char* type)
{
  if (type == nullptr)
    return AV_CODEC_ID_NONE;
  std::string name = type;
  TextUtils::ToLower(name);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos)
    name.erase(0, dot + 1);
  if (name == "tga" || name == "x-tga" || name == "targa" || name == "x-targa")
    return AV_CODEC_ID_TARGA;
  return AV_CODEC_ID_NONE;
}

// The value of a SHORT tag in a TIFF picture's first directory; -1 when it
// has none.
int TiffShortTag(const uint8_t* buffer, size_t size, int tag)
{
  if (size < 8)
    return -1;
  const bool little = buffer[0] == 'I' && buffer[1] == 'I';
  if (!little && !(buffer[0] == 'M' && buffer[1] == 'M'))
    return -1;
  const auto read16 = [&](size_t at) {
    return little ? buffer[at] | (buffer[at + 1] << 8) : (buffer[at] << 8) | buffer[at + 1];
  };
  const auto read32 = [&](size_t at) {
    return static_cast<uint32_t>(little ? read16(at) | (read16(at + 2) << 16)
                                        : (read16(at) << 16) | read16(at + 2));
  };
  if (read16(2) != 42)
    return -1;
  const size_t directory = read32(4);
  if (directory > size - 2)
    return -1;
  const size_t entries = static_cast<size_t>(read16(directory));
  for (size_t i = 0; i < entries; ++i)
  {
    const size_t entry = directory + 2 + i * 12;
    if (entry + 12 > size)
      break;
    // A SHORT value sits in the first two bytes of the value field.
    if (read16(entry) == tag && read16(entry + 2) == 3)
      return read16(entry + 8);
  }
  return -1;
}

// The EXIF orientation of a TIFF picture; 0 when it has none.
int TiffOrientation(const uint8_t* buffer, unsigned int size)
{
  const int value = TiffShortTag(buffer, size, 0x0112);
  return value >= 1 && value <= 8 ? value : 0;
}

// Whether a TIFF's strips are unpacked straight into its picture: without
// compression, LZW or PackBits. Any other one inflates a strip, which may
// hold every row, beside it.
bool TiffUnpacksInPlace(const uint8_t* buffer, size_t size)
{
  const int compression = TiffShortTag(buffer, size, 259);
  return compression == 1 || compression == 5 || compression == 32773;
}

// The decoders whose memory follows from the size of their picture (a decode
// takes its share of the budget as it asks for the picture, when its header
// is read and nothing large is allocated yet), and how many pictures' worth
// each holds. Decoders that allocate by what the file says before or beside
// their picture are not used.
struct DecoderMemory
{
  AVCodecID codec;
  unsigned int pictures;
};

constexpr DecoderMemory kDecoders[] = {
    {AV_CODEC_ID_BMP, 1},
    {AV_CODEC_ID_PCX, 1},
    {AV_CODEC_ID_TARGA, 1},
    {AV_CODEC_ID_PNG, 1},
    {AV_CODEC_ID_PPM, 1},
    {AV_CODEC_ID_PGM, 1},
    {AV_CODEC_ID_PGMYUV, 1},
    {AV_CODEC_ID_PBM, 1},
    {AV_CODEC_ID_PAM, 1},
    {AV_CODEC_ID_WEBP, 1},
    // Unless it unpacks in place (TiffUnpacksInPlace).
    {AV_CODEC_ID_TIFF, 2},
};

const DecoderMemory* MemoryOf(AVCodecID codec)
{
  for (const DecoderMemory& decoder : kDecoders)
    if (decoder.codec == codec)
      return &decoder;
  return nullptr;
}

// One decode's share of the budget.
struct Budgeted
{
  const DecoderMemory* decoder = nullptr;
  unsigned int pictures = 1;
  // The copy of the file the decoder reads.
  uint64_t packetBytes = 0;
  int (*allocate)(AVCodecContext*, AVFrame*, int) = nullptr;
  bool asked = false;
  CDecodeBudget::CShare share;
};

uint64_t RoundUp(int value, int multiple)
{
  return (static_cast<uint64_t>(std::max(value, 0)) + multiple - 1) / multiple * multiple;
}

// The decoder's call for its picture: the share first, then the allocation.
int AllocateWithinBudget(AVCodecContext* context, AVFrame* frame, int flags)
{
  auto* budgeted = static_cast<Budgeted*>(context->opaque);
  // One picture a decode.
  if (budgeted->asked)
    return AVERROR(ENOMEM);
  budgeted->asked = true;
  const auto format = static_cast<AVPixelFormat>(frame->format);
  const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(format);
  if (description == nullptr || frame->width <= 0 || frame->height <= 0)
    return AVERROR(EINVAL);
  const uint64_t pixels = uint64_t{static_cast<unsigned int>(frame->width)} *
                          static_cast<unsigned int>(frame->height);
  // The decoder's pool rounds the sides up.
  const int pictureBytes = av_image_get_buffer_size(
      format, static_cast<int>(RoundUp(frame->width, 64)),
      static_cast<int>(RoundUp(frame->height, 32)), 64);
  uint64_t bytes = budgeted->packetBytes +
                   (pictureBytes >= 0 ? static_cast<uint64_t>(pictureBytes) : pixels * 8) *
                       budgeted->pictures;
  // Lossy WebP decodes its alpha plane as a picture of four bytes a pixel of
  // its own.
  if (budgeted->decoder->codec == AV_CODEC_ID_WEBP &&
      (description->flags & AV_PIX_FMT_FLAG_ALPHA) != 0 &&
      (description->flags & AV_PIX_FMT_FLAG_RGB) == 0)
    bytes += pixels * 4;
  budgeted->share = CDecodeBudget::Take(bytes, static_cast<unsigned int>(frame->width),
                                        static_cast<unsigned int>(frame->height));
  if (!budgeted->share)
  {
    // The refusal is logged; what the decoder says of it adds nothing.
    context->log_level_offset = AV_LOG_DEBUG - AV_LOG_ERROR;
    return AVERROR(ENOMEM);
  }
  return budgeted->allocate(context, frame, flags);
}

// The first picture of the packet; parameters, when known, from the demuxer.
bool DecodeFrame(AVCodecID id, const AVCodecParameters* parameters, AVPacket* packet,
                 AVFrame* frame, Budgeted& budgeted)
{
  budgeted.decoder = MemoryOf(id);
  if (budgeted.decoder == nullptr)
  {
    CLog::Log(LOGDEBUG, "ImageLib: no picture decoder of a known size for codec %d", id);
    return false;
  }
  const AVCodec* codec = avcodec_find_decoder(id);
  if (codec == nullptr || codec->type != AVMEDIA_TYPE_VIDEO)
    return false;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (context == nullptr)
    return false;
  bool decoded = false;
  if (parameters == nullptr || avcodec_parameters_to_context(context, parameters) >= 0)
  {
    context->thread_count = 1;
    context->thread_type = 0;
    context->max_pixels = static_cast<int64_t>(kMaxPixels);
    budgeted.packetBytes = static_cast<uint64_t>(std::max(packet->size, 0));
    budgeted.pictures = id == AV_CODEC_ID_TIFF &&
                                TiffUnpacksInPlace(packet->data, budgeted.packetBytes)
                            ? 1
                            : budgeted.decoder->pictures;
    budgeted.allocate = context->get_buffer2;
    context->opaque = &budgeted;
    context->get_buffer2 = &AllocateWithinBudget;
    if (avcodec_open2(context, codec, nullptr) >= 0 && avcodec_send_packet(context, packet) >= 0)
    {
      int result = avcodec_receive_frame(context, frame);
      if (result == AVERROR(EAGAIN) && avcodec_send_packet(context, nullptr) >= 0)
        result = avcodec_receive_frame(context, frame);
      decoded = result >= 0;
    }
  }
  avcodec_free_context(&context);
  return decoded;
}

// The content names the format when it can be probed; the picture is then
// read as its demuxer hands it over.
bool DemuxAndDecode(const uint8_t* buffer, unsigned int size, AVFrame* frame, Budgeted& budgeted)
{
  std::vector<uint8_t> probed(std::min<size_t>(size, 1 << 20) + AVPROBE_PADDING_SIZE, 0);
  memcpy(probed.data(), buffer, probed.size() - AVPROBE_PADDING_SIZE);
  AVProbeData probe{};
  probe.filename = "";
  probe.buf = probed.data();
  probe.buf_size = static_cast<int>(probed.size() - AVPROBE_PADDING_SIZE);
  int score = 0;
  const AVInputFormat* format = av_probe_input_format3(&probe, 1, &score);
  if (!IsPictureFormat(format))
    return false;

  MemoryReader reader{buffer, size, 0};
  constexpr int chunk = 1 << 16;
  auto* chunkBuffer = static_cast<uint8_t*>(av_malloc(chunk));
  if (chunkBuffer == nullptr)
    return false;
  AVIOContext* io = avio_alloc_context(chunkBuffer, chunk, 0, &reader, &ReadMemory, nullptr,
                                       &SeekMemory);
  if (io == nullptr)
  {
    av_free(chunkBuffer);
    return false;
  }
  AVFormatContext* demuxer = avformat_alloc_context();
  bool decoded = false;
  if (demuxer != nullptr)
  {
    demuxer->pb = io;
    if (avformat_open_input(&demuxer, "", format, nullptr) >= 0)
    {
      AVPacket* packet = av_packet_alloc();
      if (packet != nullptr && demuxer->nb_streams > 0 && av_read_frame(demuxer, packet) >= 0)
      {
        const AVStream* stream = demuxer->streams[packet->stream_index];
        decoded = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                  DecodeFrame(stream->codecpar->codec_id, stream->codecpar, packet, frame,
                              budgeted);
      }
      av_packet_free(&packet);
      avformat_close_input(&demuxer);
    }
    else
      demuxer = nullptr;
  }
  avformat_free_context(demuxer);
  av_freep(&io->buffer);
  avio_context_free(&io);
  return decoded;
}

bool DecodeAsType(const uint8_t* buffer, unsigned int size, const char* type, AVFrame* frame,
                  Budgeted& budgeted)
{
  const AVCodecID id = CodecOfType(type);
  if (id == AV_CODEC_ID_NONE)
    return false;
  AVPacket* packet = av_packet_alloc();
  if (packet == nullptr)
    return false;
  bool decoded = false;
  if (av_new_packet(packet, static_cast<int>(size)) >= 0)
  {
    memcpy(packet->data, buffer, size);
    decoded = DecodeFrame(id, nullptr, packet, frame, budgeted);
  }
  av_packet_free(&packet);
  return decoded;
}

void FlipRows(uint8_t* rows, size_t pitch, unsigned int height)
{
  std::vector<uint8_t> spare(pitch);
  for (unsigned int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
  {
    memcpy(spare.data(), rows + top * pitch, pitch);
    memcpy(rows + top * pitch, rows + bottom * pitch, pitch);
    memcpy(rows + bottom * pitch, spare.data(), pitch);
  }
}

// The decoded picture reduced to the wish while it is converted, straight
// into the caller's layout: never whole at four bytes a pixel.
bool Convert(const AVFrame& frame, unsigned int maxWidth, unsigned int maxHeight, Decoded& decoded)
{
  const auto format = static_cast<AVPixelFormat>(frame.format);
  const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(format);
  if (description == nullptr)
    return false;
  bool alpha = (description->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
  // A palette of opaque colours has no alpha to keep (its entries are
  // B, G, R, A in memory).
  if (alpha && (description->flags & AV_PIX_FMT_FLAG_PAL) != 0 && frame.data[1] != nullptr)
  {
    alpha = false;
    for (int i = 0; i < 256 && !alpha; ++i)
      alpha = frame.data[1][i * 4 + 3] != 0xFF;
  }
  const auto sourceWidth = static_cast<unsigned int>(frame.width);
  const auto sourceHeight = static_cast<unsigned int>(frame.height);
  unsigned int width = 0;
  unsigned int height = 0;
  FitInto(sourceWidth, sourceHeight, maxWidth, maxHeight, width, height);
  const bool reduced = width != sourceWidth || height != sourceHeight;
  SwsContext* convert = sws_getContext(frame.width, frame.height, format, static_cast<int>(width),
                                       static_cast<int>(height),
                                       alpha ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24,
                                       reduced ? SWS_AREA : SWS_POINT, nullptr, nullptr, nullptr);
  if (convert == nullptr)
    return false;
  auto owned = std::make_unique<Owned>();
  const size_t pitch = TexturePitch(width);
  const size_t stride = alpha ? size_t{width} * 4 : pitch;
  owned->texture.resize(stride * height);
  uint8_t* planes[4] = {owned->texture.data(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(stride), 0, 0, 0};
  const bool scaled = sws_scale(convert, frame.data, frame.linesize, 0, frame.height, planes,
                                strides) == static_cast<int>(height);
  sws_freeContext(convert);
  if (!scaled)
    return false;
  if (alpha)
  {
    // A format that could carry alpha often carries none: only a picture
    // that uses it is drawn blended.
    owned->alpha.resize(size_t{width} * height);
    bool used = false;
    uint8_t* texture = owned->texture.data();
    for (size_t i = 0; i < owned->alpha.size(); ++i)
    {
      owned->alpha[i] = texture[i * 4 + 3];
      used = used || texture[i * 4 + 3] != 0xFF;
    }
    // B, G, R kept in place: every byte moves towards the start.
    for (unsigned int y = 0; y < height; ++y)
      for (unsigned int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c)
          texture[y * pitch + x * 3 + c] = texture[(size_t{y} * width + x) * 4 + c];
    owned->texture.resize(pitch * height);
    if (!used)
      std::vector<uint8_t>().swap(owned->alpha);
  }
  // The caller's rows run bottom row first.
  FlipRows(owned->texture.data(), pitch, height);
  if (!owned->alpha.empty())
    FlipRows(owned->alpha.data(), width, height);
  decoded.originalWidth = sourceWidth;
  decoded.originalHeight = sourceHeight;
  decoded.width = width;
  decoded.height = height;
  decoded.owned = std::move(owned);
  return true;
}

bool DecodeWithFFmpeg(const uint8_t* buffer, unsigned int size, const char* type,
                      unsigned int maxWidth, unsigned int maxHeight, Decoded& decoded)
{
  // The decoder reads a copy of the file, which counts with its picture.
  if (size > CDecodeBudget::TotalBytes)
  {
    CLog::Log(LOGWARNING, "ImageLib: a picture file of %u MB is more than may be decoded",
              size >> 20);
    return false;
  }
  // Declared before the frame: a share ends after the picture it holds.
  Budgeted typed;
  Budgeted probed;
  AVFrame* frame = av_frame_alloc();
  if (frame == nullptr)
    return false;
  bool done = DecodeAsType(buffer, size, type, frame, typed);
  if (!done)
  {
    // A thread holds no share while it asks for another.
    av_frame_unref(frame);
    typed.share.Release();
    done = DemuxAndDecode(buffer, size, frame, probed);
  }
  done = done && frame->width > 0 && frame->height > 0 &&
         uint64_t{static_cast<unsigned int>(frame->width)} *
                 static_cast<unsigned int>(frame->height) <=
             kMaxPixels &&
         Convert(*frame, maxWidth, maxHeight, decoded);
  if (done)
  {
    const AVDictionaryEntry* orientation = av_dict_get(frame->metadata, "Orientation", nullptr, 0);
    const int value = orientation != nullptr ? std::atoi(orientation->value) : 0;
    decoded.orientation = value >= 1 && value <= 8 ? value : TiffOrientation(buffer, size);
  }
  av_frame_free(&frame);
  return done;
}

int ExifOrientation(const uint8_t* buffer, unsigned int size)
{
  ExifData* data = exif_data_new_from_data(buffer, size);
  if (data == nullptr)
    return 0;
  int orientation = 0;
  ExifEntry* entry = exif_data_get_entry(data, EXIF_TAG_ORIENTATION);
  if (entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 &&
      entry->data != nullptr && entry->size >= 2)
  {
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(data));
    orientation = value >= 1 && value <= 8 ? value : 0;
  }
  exif_data_unref(data);
  return orientation;
}

} // namespace

bool DllImageLib::LoadImageFromMemory(const uint8_t* buffer, unsigned int size, const char* type,
                                      unsigned int maxWidth, unsigned int maxHeight,
                                      ImageInfo* info)
{
  if (buffer == nullptr || size == 0 || info == nullptr)
    return false;
  Decoded decoded;
  try
  {
    if (size >= 8 && png_sig_cmp(buffer, 0, 8) == 0)
    {
      if (!DecodePng(buffer, size, maxWidth, maxHeight, decoded))
        return false;
    }
    else if (size >= 3 && buffer[0] == 0xFF && buffer[1] == 0xD8 && buffer[2] == 0xFF)
    {
      // Without a limit the picture is wanted whole, not at the GUI's default size.
      CJpegIO jpeg;
      Picture picture;
      if (!DecodeWith(jpeg, buffer, size, maxWidth != 0 ? maxWidth : UINT_MAX,
                      maxHeight != 0 ? maxHeight : UINT_MAX, picture))
        return false;
      Lay(picture, maxWidth, maxHeight, decoded);
      decoded.orientation = ExifOrientation(buffer, size);
    }
    else if (size >= 6 && memcmp(buffer, "GIF8", 4) == 0)
    {
      Gif gif;
      Picture picture;
      if (!DecodeWith(gif, buffer, size, std::max(maxWidth, 1u), std::max(maxHeight, 1u), picture))
        return false;
      Lay(picture, maxWidth, maxHeight, decoded);
    }
    else if (!DecodeWithFFmpeg(buffer, size, type, maxWidth, maxHeight, decoded))
      return false;
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
  Owned* owned = decoded.owned.release();
  info->originalwidth = decoded.originalWidth;
  info->originalheight = decoded.originalHeight;
  info->width = decoded.width;
  info->height = decoded.height;
  info->exifInfo.Orientation = decoded.orientation;
  info->hBitmap = owned;
  info->texture = owned->texture.data();
  info->alpha = owned->alpha.empty() ? nullptr : owned->alpha.data();
  return true;
}

void DllImageLib::ReleaseImage(ImageInfo* info)
{
  if (info == nullptr)
    return;
  delete static_cast<Owned*>(info->hBitmap);
  info->hBitmap = nullptr;
  info->texture = nullptr;
  info->alpha = nullptr;
}

bool DllImageLib::CreateThumbnailFromSurface2(const uint8_t* pixels, unsigned int width,
                                              unsigned int height, unsigned int pitch,
                                              const char* file, uint8_t*& output,
                                              unsigned int& outputSize)
{
  output = nullptr;
  outputSize = 0;
  if (pixels == nullptr || width == 0 || height == 0 || pitch < width * 4)
    return false;

  if (file != nullptr && TextUtils::EndsWithNoCase(std::string(file), ".png"))
  {
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels,
                                   static_cast<png_int_32>(pitch), nullptr))
      return false;
    uint8_t* memory = static_cast<uint8_t*>(malloc(size));
    if (memory == nullptr)
      return false;
    if (!png_image_write_to_memory(&image, memory, &size, 0, pixels, static_cast<png_int_32>(pitch),
                                   nullptr))
    {
      free(memory);
      return false;
    }
    output = memory;
    outputSize = static_cast<unsigned int>(size);
    return true;
  }

  CJpegIO jpeg;
  unsigned char* encoded = nullptr;
  unsigned int encodedSize = 0;
  if (!jpeg.CreateThumbnailFromSurface(const_cast<uint8_t*>(pixels), width, height, FMT_A8R8G8B8,
                                       pitch, file != nullptr ? file : "", encoded, encodedSize))
    return false;
  uint8_t* memory = static_cast<uint8_t*>(malloc(std::max(encodedSize, 1u)));
  if (memory == nullptr)
    return false;
  memcpy(memory, encoded, encodedSize);
  output = memory;
  outputSize = encodedSize;
  return true;
}

void DllImageLib::FreeMemory(void* memory)
{
  free(memory);
}
