/*
 * Declares an encoder that turns PCM frames into AC-3 bursts. A caller runs Initialize, then
 * either alternates Encode and GetData or uses EncodeInto with its own buffer.
 */
#pragma once

#include "audio/streams/AEBurstPacker.h"
#include "audio/streams/AEChannelInfo.h"
#include "audio/streams/IAEEncoder.h"

#include <string>

struct AVCodecContext;
struct AVPacket;
struct SwrContext;

// AC-3 at 640 kbit/s in IEC 61937 bursts, for receivers that take AC-3 but
// no multichannel PCM.
class CAEEncoderFFmpeg : public IAEEncoder
{
public:
  CAEEncoderFFmpeg() = default;
  ~CAEEncoderFFmpeg() override;
  // The destructor releases raw FFmpeg pointers, so a copy would free them twice.
  CAEEncoderFFmpeg(const CAEEncoderFFmpeg&) = delete;
  CAEEncoderFFmpeg& operator=(const CAEEncoderFFmpeg&) = delete;

  bool IsCompatible(const AEAudioFormat& format) override;
  bool Initialize(AEAudioFormat& format, bool allowPlanar = false) override;
  void Reset() override;
  unsigned GetBitRate() override;
  int GetCodecID() override;
  unsigned GetFrames() override;
  int EncodeInto(uint8_t* in, int inSize, uint8_t* out, int outSize) override;
  int Encode(uint8_t** in, int frames) override;
  int GetData(uint8_t** data) override;
  double GetDelay(unsigned bufferSize) override;

  // Space for the burst preamble and a payload of up to 16384 bytes.
  static constexpr int BurstBufferBytes = BurstPreambleBytes + 16384;

private:
  // Sends one frame of samples and puts the packet at out + 8.
  int EncodeFrame(uint8_t* samples, int size, uint8_t* out, int outSize);

  std::string m_codecName;
  int m_codecID = 0;
  int m_bitRate = 0;
  AEBurstWriter m_burstWriter = nullptr;
  // The format after Initialize adjusted it, which IsCompatible compares against.
  AEAudioFormat m_currentFormat;
  AVCodecContext* m_codecCtx = nullptr;
  SwrContext* m_swrCtx = nullptr;
  CAEChannelInfo m_layout;
  AVPacket* m_packet = nullptr;
  uint8_t m_buffer[BurstBufferBytes] = {};
  // Bytes waiting in m_buffer; 0 means there is nothing to fetch.
  int m_bufferSize = 0;
  int m_outputSize = 0;
  // Input frames per output byte.
  double m_outputRatio = 0.0;
  // Seconds per frame, the inverse of the sample rate.
  double m_sampleRateMul = 0.0;
  unsigned m_neededFrames = 0;
  bool m_needConversion = false;
  uint8_t* m_resampledBuffer = nullptr;
  // Allocated size in bytes, kept so that Encode reallocates only for a larger frame.
  int m_resampledBufferSize = 0;
};
