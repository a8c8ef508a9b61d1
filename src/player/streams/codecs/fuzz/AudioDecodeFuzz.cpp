// Arbitrary bytes as packets for the FFmpeg audio decoder: decoding and
// resetting must run clean, and every frame handed out must lie within what
// the decoder says it holds. Byte 0 picks the codec, byte 1 the channel
// count, byte 2 the packet size; the rest is the stream.

#include "player/audiooutput/DecodedAudioFrame.h"
#include "player/core/DVDStreamHints.h"
#include "player/streams/codecs/DVDAudioCodecFFmpeg.h"
#include "player/streams/codecs/DVDVideoCodec.h"

extern "C"
{
#include <libavcodec/codec_id.h>
#include <libavutil/log.h>
}

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 3)
    return 0;
  av_log_set_level(AV_LOG_QUIET);
  static const int Codecs[] = {AV_CODEC_ID_AAC, AV_CODEC_ID_AC3,    AV_CODEC_ID_EAC3,
                               AV_CODEC_ID_MP3, AV_CODEC_ID_FLAC,   AV_CODEC_ID_OPUS,
                               AV_CODEC_ID_DTS, AV_CODEC_ID_VORBIS, AV_CODEC_ID_PCM_S16LE_PLANAR};
  CDVDStreamHints hints;
  hints.codec = Codecs[data[0] % std::size(Codecs)];
  hints.channels = 1 + data[1] % 24;
  hints.sampleRate = 48000;
  const size_t chunk = 16 + static_cast<size_t>(data[2]) * 8;
  data += 3;
  size -= 3;

  CDVDAudioCodecFFmpeg codec;
  CDVDDecoderOptions options;
  if (!codec.Open(hints, options))
    return 0;
  std::vector<uint8_t> packet;
  DecodedAudioFrame frame;
  for (size_t at = 0; at < size; at += chunk)
  {
    const size_t n = std::min(chunk, size - at);
    packet.assign(data + at, data + at + n);
    int left = static_cast<int>(n);
    uint8_t* read = packet.data();
    while (left > 0)
    {
      const int used = codec.Decode(read, left);
      if (used < 0 || used > left)
      {
        codec.Reset();
        break;
      }
      read += used;
      left -= used;
      codec.GetData(frame);
      // Touch the last byte of every plane so a short plane shows.
      for (uint32_t p = 0; p < frame.planes && frame.frameCount > 0; ++p)
      {
        volatile uint8_t sink =
            frame.data[p][frame.frameCount * frame.frameSize / frame.planes - 1];
        (void)sink;
      }
      if (used == 0 && frame.frameCount == 0)
        break;
    }
  }
  codec.Dispose();
  return 0;
}
