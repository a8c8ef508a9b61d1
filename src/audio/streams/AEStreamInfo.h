#pragma once

#include "audio/streams/AEBurstPacker.h"
#include "audio/streams/AEChannelInfo.h"

#include <cstdint>
#include <vector>

enum AEStreamType : int32_t
{
  AE_STREAM_NONE = 0,
  AE_STREAM_AC3 = 1,
  AE_STREAM_DTS_512 = 2,
  AE_STREAM_DTS_1024 = 3,
  AE_STREAM_DTS_2048 = 4,
  AE_STREAM_DTSHD = 5,
  AE_STREAM_DTSHD_CORE = 6,
  AE_STREAM_EAC3 = 7,
  AE_STREAM_TRUEHD = 9
};

// Finds the frames of an AC-3, E-AC-3, DTS, DTS-HD or TrueHD stream in the
// bytes a demuxer hands over and learns what the IEC 61937 output needs.
class CAEStreamInfo
{
public:
  static constexpr unsigned BufferBytes = 61440;

  CAEStreamInfo();

  // Takes in up to size bytes and returns how many it took; frame holds the
  // next whole frame, or is empty while none is ready.
  unsigned AddData(const uint8_t* data, unsigned size, std::vector<uint8_t>& frame);

  void SetCoreOnly(bool coreOnly) { m_coreOnly = coreOnly; }
  bool IsCoreOnly() const { return m_coreOnly; }
  bool IsSynced() const { return m_synced; }
  AEStreamType GetDataType() const { return m_dataType; }
  bool IsLittleEndian() const { return m_dataIsLE; }
  unsigned GetSampleRate() const { return m_sampleRate; }
  unsigned GetOutputRate() const { return m_iecRate; }
  unsigned GetOutputChannels() const { return m_iecChannels; }
  const CAEChannelInfo& GetChannelMap() const { return m_iecLayout; }
  unsigned GetChannels() const { return m_channels; }
  unsigned GetDTSBlocks() const { return m_dtsBlocks; }
  unsigned GetDTSPeriodFrames() const { return m_dtsPeriodFrames; }
  unsigned GetFramesPerBurst() const { return m_framesPerBurst; }
  unsigned GetTrueHdSubstreams() const { return m_trueHdSubstreams; }
  AEBurstWriter GetBurstWriter() const { return m_burstWriter; }
  // Bytes taken in and not yet handed out as a frame.
  unsigned GetBufferedBytes() const { return m_bufferBytes; }

private:
  using SyncStep = unsigned (CAEStreamInfo::*)(const uint8_t* data, unsigned size);

  void GetPacket(std::vector<uint8_t>& frame);
  void Drop(unsigned bytes);
  void LoseSync();
  unsigned DetectType(const uint8_t* data, unsigned size);
  unsigned SyncAC3(const uint8_t* data, unsigned size);
  unsigned SyncDTS(const uint8_t* data, unsigned size);
  unsigned SyncTrueHD(const uint8_t* data, unsigned size);

  std::vector<uint8_t> m_buffer;
  unsigned m_bufferBytes = 0;
  unsigned m_skipBytes = 0;
  bool m_coreOnly = false;
  unsigned m_needBytes = 0;
  SyncStep m_syncStep;
  bool m_synced = false;
  unsigned m_sampleRate = 0;
  unsigned m_iecRate = 0;
  unsigned m_iecChannels = 0;
  CAEChannelInfo m_iecLayout;
  unsigned m_channels = 0;
  unsigned m_dtsCoreBytes = 0;
  unsigned m_dtsBlocks = 0;
  unsigned m_dtsPeriodFrames = 0;
  unsigned m_frameBytes = 0;
  unsigned m_pendingCoreBytes = 0;
  unsigned m_framesPerBurst = 0;
  unsigned m_trueHdSubstreams = 0;
  uint32_t m_crcTrueHd[1024] = {};
  AEStreamType m_dataType = AE_STREAM_NONE;
  bool m_dataIsLE = false;
  AEBurstWriter m_burstWriter = nullptr;
  bool m_loggedUserAmode = false;
};
