#pragma once

#include "player/streams/demuxers/DVDDemux.h"

#include <cstdint>
#include <memory>

class CDVDDemuxCDDA;

class CDemuxStreamAudioCDDA : public CDemuxStreamAudio
{
public:
  explicit CDemuxStreamAudioCDDA(CDVDDemuxCDDA* parent) : m_parent(parent) {}
  std::string m_codec = "pcm";
  CDVDDemuxCDDA* m_parent;
};

// An audio-CD track read as raw 44.1 kHz stereo PCM, cut into fixed packets.
class CDVDDemuxCDDA : public CDVDDemux
{
public:
  CDVDDemuxCDDA();
  ~CDVDDemuxCDDA() override;

  bool Open(CDVDInputStream* input);
  void Dispose();
  void Reset() override;
  void Abort() override;
  void Flush() override {}
  DemuxPacket* Read() override;
  bool SeekTime(int time, bool backwords = false, double* startpts = nullptr) override;
  void SetSpeed(int speed) override { (void)speed; }
  int GetStreamLength() override;
  CDemuxStream* GetStream(int streamId) override;
  int GetNrOfStreams() override;
  std::string GetFileName() override;
  void GetStreamCodecName(int streamId, std::string& name) override;

private:
  CDVDInputStream* m_pInput = nullptr;
  int64_t m_bytes = 0;
  std::unique_ptr<CDemuxStreamAudioCDDA> m_stream;
};
