#pragma once

#include "addons/binary/AddonInterface.h"
#include "addons/binary/kinds/IEncoder.h"

#include <cstdint>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVPacket;
struct AVFrame;
struct AVIOContext;
struct SwrContext;

namespace MUSIC_CDRIP
{

// The built-in encoders: the container and its default audio codec guessed
// from the output file's name, muxed by FFmpeg into the front's callbacks.
class CEncoderFFmpeg : public IEncoder
{
public:
  CEncoderFFmpeg() = default;
  ~CEncoderFFmpeg() override;
  CEncoderFFmpeg(const CEncoderFFmpeg&) = delete;
  CEncoderFFmpeg& operator=(const CEncoderFFmpeg&) = delete;

  bool Init(AUDIOENC_CALLBACKS* callbacks) override;
  int Encode(int bytes, uint8_t* data) override;
  bool Close() override;

  // Bits per second; 0 leaves the codec's default. Set before Init.
  void SetBitRate(int64_t bitRate) { m_bitRate = bitRate; }

private:
  static int WriteBridge(void* opaque, uint8_t* data, int length);
  static int64_t SeekBridge(void* opaque, int64_t position, int whence);
  bool EncodeFrame(bool flush);
  void FreeAll();

  AVFormatContext* m_format = nullptr;
  AVCodecContext* m_codec = nullptr;
  SwrContext* m_resampler = nullptr;
  AVStream* m_stream = nullptr;
  AVPacket* m_packet = nullptr;
  int m_inFormat = -1;
  int m_outFormat = -1;
  uint8_t* m_ioBuffer = nullptr;
  AVIOContext* m_io = nullptr;
  int m_frameSamples = 0;
  int m_frameBytes = 0;
  uint8_t* m_frameBuffer = nullptr;
  int m_frameFill = 0;
  AVFrame* m_frame = nullptr;
  AVFrame* m_resampled = nullptr;
  bool m_needConversion = false;
  int64_t m_nextPts = 0;
  int64_t m_bitRate = 0;
  bool m_headerWritten = false;
  AUDIOENC_CALLBACKS m_callbacks{};
};

} // namespace MUSIC_CDRIP
