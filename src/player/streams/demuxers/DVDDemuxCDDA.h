/*
 * Declares the demuxer for CD audio and its stream record; the demuxer builds on the raw PCM base
 * and supplies opening, seeking, length and byte rate.
 */
#pragma once

#include "player/streams/demuxers/DVDDemuxRawPCM.h"

#include <cstdint>
#include <memory>

class CDVDDemuxCDDA;

// The parent pointer is a plain back reference that does not own the demuxer.
class CDemuxStreamAudioCDDA : public CDemuxStreamAudio
{
public:
  explicit CDemuxStreamAudioCDDA(CDVDDemuxCDDA* parent) : m_parent(parent) {}
  std::string m_codec = "pcm";
  CDVDDemuxCDDA* m_parent;
};

// An audio-CD track read as raw 44.1 kHz stereo PCM, cut into fixed packets.
class CDVDDemuxCDDA : public CDVDDemuxRawPCM
{
public:
  CDVDDemuxCDDA();
  ~CDVDDemuxCDDA() override;

  bool Open(CDVDInputStream* input) override;
  void Dispose();
  bool SeekTime(int time, bool backwords = false, double* startpts = nullptr) override;
  int GetStreamLength() override;
  void GetStreamCodecName(int streamId, std::string& name) override;

private:
  double BytesPerSecond() const override;
};
