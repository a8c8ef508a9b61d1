#pragma once

#include "player/streams/demuxers/DVDDemux.h"

#include <cstdint>
#include <memory>

// What the raw PCM demuxers share: one audio stream read from the input in
// fixed packets, stamped by the bytes read so far.
class CDVDDemuxRawPCM : public CDVDDemux
{
public:
  ~CDVDDemuxRawPCM() override = default;

  void Reset() override;
  void Abort() override;
  void Flush() override {}
  DemuxPacket* Read() override;
  void SetSpeed(int speed) override { (void)speed; }
  CDemuxStream* GetStream(int streamId) override;
  int GetNrOfStreams() override;
  std::string GetFileName() override;

  virtual bool Open(CDVDInputStream* input) = 0;

protected:
  static constexpr int PacketBytes = 4096;

  // 0 or less: the packets carry no times.
  virtual double BytesPerSecond() const = 0;
  double TimeOfBytes(int64_t bytes) const;

  CDVDInputStream* m_pInput = nullptr;
  int64_t m_bytes = 0;
  std::unique_ptr<CDemuxStreamAudio> m_stream;
};
