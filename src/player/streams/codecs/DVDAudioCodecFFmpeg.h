#pragma once

#include "player/streams/codecs/DVDAudioCodec.h"

#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// Decodes any audio codec FFmpeg knows into PCM in FFmpeg's own sample
// format, one frame at a time.
class CDVDAudioCodecFFmpeg : public CDVDAudioCodec
{
public:
  CDVDAudioCodecFFmpeg();
  ~CDVDAudioCodecFFmpeg() override;

  bool Open(CDVDStreamHints& hints, CDVDDecoderOptions& options) override;
  void Dispose() override;
  // A packet is taken whole, or not at all while a frame of it waits: the
  // caller takes that frame and hands the packet again.
  int Decode(uint8_t* data, int size) override;
  int GetData(uint8_t** planes) override;
  using CDVDAudioCodec::GetData;
  void Reset() override;
  void TrimNextPacket(uint32_t skipStart, uint32_t skipEnd) override;
  int GetChannels() override;
  CAEChannelInfo GetChannelMap() override;
  int GetSampleRate() override;
  AEDataFormat GetDataFormat() override;
  int GetBitRate() override;
  const char* GetName() override { return "FFmpeg"; }
  int GetMatrixEncoding() override { return m_matrixEncoding; }
  int GetAudioServiceType() override;
  int GetProfile() override;

  // The engine's layout for an FFmpeg channel mask; a mask whose bits do not
  // match the channel count is replaced by FFmpeg's default for the count.
  static CAEChannelInfo LayoutFromMask(uint64_t mask, int channels);

private:
  void ReceiveFrame();

  AVCodecContext* m_context = nullptr;
  CAEChannelInfo m_channelLayout;
  int m_matrixEncoding = 0;
  AVFrame* m_frame = nullptr;
  AVPacket* m_packet = nullptr;
  bool m_gotFrame = false;
  bool m_opened = false;
  uint32_t m_skipStart = 0;
  uint32_t m_skipEnd = 0;
  int m_channels = 0;
  uint64_t m_layout = 0;
};
