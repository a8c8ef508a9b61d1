#include "rendering/ImageLib.h"

#include "core/TextUtils.h"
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
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{

// The decoded picture before it is laid out for the caller.
struct Picture
{
  unsigned int width = 0;
  unsigned int height = 0;
  bool hasAlpha = false;
  int orientation = 0;
  std::vector<uint8_t> bgra;
};

// Pictures beyond this many pixels are not decoded.
constexpr uint64_t kMaxPixels = uint64_t{1} << 28;

bool DecodePng(const uint8_t* buffer, unsigned int size, Picture& picture)
{
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, buffer, size))
    return false;
  if (image.width == 0 || image.height == 0 || uint64_t{image.width} * image.height > kMaxPixels)
  {
    png_image_free(&image);
    return false;
  }
  picture.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;
  picture.width = image.width;
  picture.height = image.height;
  picture.bgra.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.bgra.data(), 0, nullptr))
  {
    png_image_free(&image);
    return false;
  }
  return true;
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

// The first picture of the packet; parameters, when known, from the demuxer.
bool DecodeFrame(AVCodecID id, const AVCodecParameters* parameters, AVPacket* packet,
                 AVFrame* frame)
{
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
    context->max_pixels = static_cast<int64_t>(kMaxPixels);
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
bool DemuxAndDecode(const uint8_t* buffer, unsigned int size, AVFrame* frame)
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
                  DecodeFrame(stream->codecpar->codec_id, stream->codecpar, packet, frame);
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

bool DecodeAsType(const uint8_t* buffer, unsigned int size, const char* type, AVFrame* frame)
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
    decoded = DecodeFrame(id, nullptr, packet, frame);
  }
  av_packet_free(&packet);
  return decoded;
}

// The EXIF orientation of a TIFF picture, its first directory's tag 0x0112;
// 0 when it has none.
int TiffOrientation(const uint8_t* buffer, unsigned int size)
{
  if (size < 8)
    return 0;
  const bool little = buffer[0] == 'I' && buffer[1] == 'I';
  if (!little && !(buffer[0] == 'M' && buffer[1] == 'M'))
    return 0;
  const auto read16 = [&](size_t at) {
    return little ? buffer[at] | (buffer[at + 1] << 8) : (buffer[at] << 8) | buffer[at + 1];
  };
  const auto read32 = [&](size_t at) {
    return static_cast<uint32_t>(little ? read16(at) | (read16(at + 2) << 16)
                                        : (read16(at) << 16) | read16(at + 2));
  };
  if (read16(2) != 42)
    return 0;
  const size_t directory = read32(4);
  if (directory > size - 2)
    return 0;
  const size_t entries = static_cast<size_t>(read16(directory));
  for (size_t i = 0; i < entries; ++i)
  {
    const size_t entry = directory + 2 + i * 12;
    if (entry + 12 > size)
      break;
    // A SHORT value sits in the first two bytes of the value field.
    if (read16(entry) == 0x0112 && read16(entry + 2) == 3)
    {
      const int value = read16(entry + 8);
      return value >= 1 && value <= 8 ? value : 0;
    }
  }
  return 0;
}

bool DecodeWithFFmpeg(const uint8_t* buffer, unsigned int size, const char* type, Picture& picture)
{
  AVFrame* frame = av_frame_alloc();
  if (frame == nullptr)
    return false;
  bool decoded = (DecodeAsType(buffer, size, type, frame) || DemuxAndDecode(buffer, size, frame)) &&
                 frame->width > 0 && frame->height > 0 &&
                 uint64_t{static_cast<unsigned int>(frame->width)} *
                         static_cast<unsigned int>(frame->height) <=
                     kMaxPixels;
  if (decoded)
  {
    picture.width = static_cast<unsigned int>(frame->width);
    picture.height = static_cast<unsigned int>(frame->height);
    picture.bgra.resize(size_t{picture.width} * picture.height * 4);
    SwsContext* convert = sws_getContext(
        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
        frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    uint8_t* planes[4] = {picture.bgra.data(), nullptr, nullptr, nullptr};
    int pitches[4] = {frame->width * 4, 0, 0, 0};
    decoded = convert != nullptr && sws_scale(convert, frame->data, frame->linesize, 0,
                                              frame->height, planes, pitches) == frame->height;
    sws_freeContext(convert);
  }
  if (decoded)
  {
    // A format that could carry alpha often carries none: only a picture
    // that uses it is drawn blended.
    for (size_t i = 3; i < picture.bgra.size() && !picture.hasAlpha; i += 4)
      picture.hasAlpha = picture.bgra[i] != 255;
    const AVDictionaryEntry* orientation = av_dict_get(frame->metadata, "Orientation", nullptr, 0);
    const int value = orientation != nullptr ? std::atoi(orientation->value) : 0;
    picture.orientation = value >= 1 && value <= 8 ? value : TiffOrientation(buffer, size);
  }
  av_frame_free(&frame);
  return decoded;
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

// Area-averaging reduction; pictures are only ever made smaller.
void Reduce(Picture& picture, unsigned int maxWidth, unsigned int maxHeight)
{
  if (maxWidth == 0 && maxHeight == 0)
    return;
  const double sx = maxWidth != 0 ? double(maxWidth) / picture.width : 1.0;
  const double sy = maxHeight != 0 ? double(maxHeight) / picture.height : 1.0;
  const double scale = std::min(sx, sy);
  if (scale >= 1.0)
    return;
  const unsigned int width = std::max(1u, static_cast<unsigned int>(picture.width * scale + 0.5));
  const unsigned int height = std::max(1u, static_cast<unsigned int>(picture.height * scale + 0.5));
  std::vector<uint8_t> out(size_t{width} * height * 4);
  for (unsigned int y = 0; y < height; ++y)
  {
    const unsigned int y0 = static_cast<unsigned int>(uint64_t{y} * picture.height / height);
    const unsigned int y1 = std::max(
        y0 + 1, static_cast<unsigned int>(uint64_t{y + 1} * picture.height / height));
    for (unsigned int x = 0; x < width; ++x)
    {
      const unsigned int x0 = static_cast<unsigned int>(uint64_t{x} * picture.width / width);
      const unsigned int x1 = std::max(
          x0 + 1, static_cast<unsigned int>(uint64_t{x + 1} * picture.width / width));
      uint64_t sum[4] = {0, 0, 0, 0};
      for (unsigned int v = y0; v < y1; ++v)
      {
        const uint8_t* p = &picture.bgra[(size_t{v} * picture.width + x0) * 4];
        for (unsigned int u = x0; u < x1; ++u, p += 4)
          for (int c = 0; c < 4; ++c)
            sum[c] += p[c];
      }
      const uint64_t count = uint64_t{y1 - y0} * (x1 - x0);
      uint8_t* q = &out[(size_t{y} * width + x) * 4];
      for (int c = 0; c < 4; ++c)
        q[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
    }
  }
  picture.width = width;
  picture.height = height;
  picture.bgra.swap(out);
}

struct Owned
{
  std::vector<uint8_t> texture;
  std::vector<uint8_t> alpha;
};

} // namespace

bool DllImageLib::LoadImageFromMemory(const uint8_t* buffer, unsigned int size, const char* type,
                                      unsigned int maxWidth, unsigned int maxHeight,
                                      ImageInfo* info)
{
  if (buffer == nullptr || size == 0 || info == nullptr)
    return false;
  Picture picture;
  try
  {
    if (size >= 8 && png_sig_cmp(buffer, 0, 8) == 0)
    {
      if (!DecodePng(buffer, size, picture))
        return false;
    }
    else if (size >= 3 && buffer[0] == 0xFF && buffer[1] == 0xD8 && buffer[2] == 0xFF)
    {
      // Without a limit the picture is wanted whole, not at the GUI's default size.
      CJpegIO jpeg;
      if (!DecodeWith(jpeg, buffer, size, maxWidth != 0 ? maxWidth : UINT_MAX,
                      maxHeight != 0 ? maxHeight : UINT_MAX, picture))
        return false;
      picture.orientation = ExifOrientation(buffer, size);
    }
    else if (size >= 6 && memcmp(buffer, "GIF8", 4) == 0)
    {
      Gif gif;
      if (!DecodeWith(gif, buffer, size, std::max(maxWidth, 1u), std::max(maxHeight, 1u), picture))
        return false;
    }
    else if (!DecodeWithFFmpeg(buffer, size, type, picture))
      return false;

    info->originalwidth = picture.width;
    info->originalheight = picture.height;
    Reduce(picture, maxWidth, maxHeight);

    auto* owned = new Owned;
    const size_t pitch = (size_t{picture.width} * 3 + 3) & ~size_t{3};
    owned->texture.resize(pitch * picture.height);
    if (picture.hasAlpha)
      owned->alpha.resize(size_t{picture.width} * picture.height);
    for (unsigned int y = 0; y < picture.height; ++y)
    {
      const unsigned int flipped = picture.height - 1 - y;
      const uint8_t* in = &picture.bgra[size_t{y} * picture.width * 4];
      uint8_t* out = &owned->texture[flipped * pitch];
      for (unsigned int x = 0; x < picture.width; ++x, in += 4, out += 3)
      {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        if (picture.hasAlpha)
          owned->alpha[size_t{flipped} * picture.width + x] = in[3];
      }
    }
    info->width = picture.width;
    info->height = picture.height;
    info->exifInfo.Orientation = picture.orientation;
    info->hBitmap = owned;
    info->texture = owned->texture.data();
    info->alpha = picture.hasAlpha ? owned->alpha.data() : nullptr;
    return true;
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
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
