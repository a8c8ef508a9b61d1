// Arbitrary elementary-stream bytes as packets for a video decoder: decoding,
// draining and resetting must run clean whatever the bytes say.
// Byte 0 picks the decoder, byte 1 the packet size; the rest is the stream.

#include "player/core/DVDStreamHints.h"
#include "player/streams/codecs/DVDVideoCodecFFmpeg.h"
#include "player/streams/codecs/DVDVideoCodecLibMpeg2.h"

extern "C"
{
#include <libavcodec/codec_id.h>
#include <libavutil/log.h>
}

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

int Run(CDVDVideoCodec& codec, int result)
{
  for (int guard = 0; guard < 64; ++guard)
  {
    if (result & (DECODE_ERROR | DECODE_REOPEN | DECODE_FLUSHED))
      return result;
    if (result & DECODE_PICTURE)
    {
      DecodedPicture picture;
      codec.ClearPicture(&picture);
      if (codec.GetPicture(&picture) && picture.data[0] && picture.width && picture.height)
      {
        // Touch the first and the last row so a bad plane shows.
        volatile uint8_t sink = picture.data[0][0];
        sink = picture.data[0][static_cast<size_t>(picture.lineSize[0]) * (picture.height - 1) +
                               picture.width - 1];
        (void)sink;
      }
    }
    if (result & DECODE_USERDATA)
    {
      uint8_t* data = nullptr;
      int size = 0;
      codec.GetUserData(&data, &size);
    }
    if (result & DECODE_WANTS_DATA)
      return result;
    result = codec.Decode(nullptr, 0, NOPTS_VALUE, NOPTS_VALUE);
  }
  return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2)
    return 0;
  av_log_set_level(AV_LOG_QUIET);
  static const int Codecs[] = {AV_CODEC_ID_H264,  AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_HEVC,
                               AV_CODEC_ID_MPEG4, AV_CODEC_ID_VP9,        0};
  const int codecId = Codecs[data[0] % std::size(Codecs)];
  const size_t chunk = 64 + static_cast<size_t>(data[1]) * 16;
  data += 2;
  size -= 2;

  std::unique_ptr<CDVDVideoCodec> codec;
  if (codecId == 0)
    codec = std::make_unique<CDVDVideoCodecLibMpeg2>();
  else
    codec = std::make_unique<CDVDVideoCodecFFmpeg>();
  CDVDStreamHints hints;
  hints.codec = codecId;
  hints.type = 2;
  hints.software = true;
  CDVDDecoderOptions options;
  options.formats = {RENDER_FMT_YUV420P, RENDER_FMT_YUV420P10};
  if (!codec->Open(hints, options))
    return 0;
  codec->SetFilters(FILTER_YADIF);

  std::vector<uint8_t> packet;
  for (size_t at = 0; at < size; at += chunk)
  {
    const size_t n = std::min(chunk, size - at);
    // Decoders read up to 64 bytes past a packet; demuxers pad with zeros.
    packet.assign(n + 64, 0);
    std::memcpy(packet.data(), data + at, n);
    Run(*codec, codec->Decode(packet.data(), static_cast<int>(n), static_cast<double>(at),
                              static_cast<double>(at)));
    if (at == chunk * 4)
      codec->Reset();
  }
  Run(*codec, codec->Decode(nullptr, 0, NOPTS_VALUE, NOPTS_VALUE));
  codec->Dispose();
  return 0;
}
