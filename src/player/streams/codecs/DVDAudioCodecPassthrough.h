#pragma once

#include "audio/streams/AEBurstPacker.h"
#include "audio/streams/AEStreamInfo.h"
#include "player/streams/codecs/DVDAudioCodec.h"

#include <vector>

// Decodes nothing: packs AC-3, E-AC-3, DTS and TrueHD frames into IEC 61937
// bursts for a device that decodes them itself. Opens only for a stream the
// engine's output takes raw.
class CDVDAudioCodecPassthrough : public CDVDAudioCodec
{
public:
  ~CDVDAudioCodecPassthrough() override;

  bool Open(CDVDStreamHints& hints, CDVDDecoderOptions& options) override;
  void Dispose() override;
  int Decode(uint8_t* data, int size) override;
  int GetData(uint8_t** planes) override;
  using CDVDAudioCodec::GetData;
  void Reset() override {}
  int GetChannels() override { return static_cast<int>(m_info.GetOutputChannels()); }
  int GetEncodedChannels() override { return static_cast<int>(m_info.GetChannels()); }
  CAEChannelInfo GetChannelMap() override { return m_info.GetChannelMap(); }
  int GetSampleRate() override { return static_cast<int>(m_info.GetOutputRate()); }
  int GetEncodedSampleRate() override { return static_cast<int>(m_info.GetSampleRate()); }
  AEDataFormat GetDataFormat() override;
  bool NeedPassthrough() override { return true; }
  const char* GetName() override { return "passthrough"; }
  int GetBufferSize() override { return static_cast<int>(m_info.GetBufferedBytes()); }

private:
  CAEStreamInfo m_info;
  CAEBurstPacker m_packer;
  std::vector<uint8_t> m_frame;
};
