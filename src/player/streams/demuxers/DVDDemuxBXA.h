#pragma once

#include "player/streams/demuxers/DVDDemuxRawPCM.h"

#include <cstdint>
#include <memory>

class CDVDDemuxBXA;

// The 28-byte little-endian header ahead of network PCM.
struct BXA_FmtHeader
{
  char fourcc[4];
  uint32_t type;
  uint32_t channels;
  uint32_t sampleRate;
  uint32_t bitsPerSample;
  uint64_t durationMs;
} __attribute__((packed));

static_assert(sizeof(BXA_FmtHeader) == 28);

class CDemuxStreamAudioBXA : public CDemuxStreamAudio
{
public:
  explicit CDemuxStreamAudioBXA(CDVDDemuxBXA* parent) : m_parent(parent) {}
  std::string m_codec = "BXA";
  CDVDDemuxBXA* m_parent;
};

// Network PCM ("audio/x-vrin-pcm"): a header, then 16-bit little-endian
// samples cut into fixed packets.
class CDVDDemuxBXA : public CDVDDemuxRawPCM
{
public:
  CDVDDemuxBXA();
  ~CDVDDemuxBXA() override;

  bool Open(CDVDInputStream* input) override;
  void Dispose();
  bool SeekTime(int time, bool backwords = false, double* startpts = nullptr) override;
  int GetStreamLength() override;
  void GetStreamCodecName(int streamId, std::string& name) override;

private:
  double BytesPerSecond() const override;

  BXA_FmtHeader m_header{};
};
