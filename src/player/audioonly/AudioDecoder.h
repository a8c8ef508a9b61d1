/*
 * Declares the buffer between an ICodec and the audio-only player: ReadSamples is the filling
 * side, GetDataSize and GetData are the draining side, and both go by m_status. The ring keeps the
 * codec's own sample format, which GetDataFormat reports.
 */
#pragma once

#include "core/CriticalSection.h"
#include "core/RingBuffer.h"
#include "player/audioonly/ICodec.h"

#include <memory>
#include <vector>

class CFileItem;

// The order matters: ReadSamples tests for a status below STATUS_ENDING, so a new state has to be
// placed on the right side of it.
enum AudioDecoderStatus
{
  STATUS_NO_FILE = 0,
  STATUS_QUEUING,
  STATUS_QUEUED,
  STATUS_PLAYING,
  STATUS_ENDING,
  STATUS_ENDED
};

// The ReplayGain settings the factor is computed from.
struct ReplayGainSettings
{
  int iType = 0; // 0 none, 1 album, 2 track
  int iPreAmp = 89; // dB
  int iNoGainPreAmp = 89; // dB
  bool bAvoidClipping = false;

  static ReplayGainSettings FromSettings();
};

// Decodes one file ahead of the player into a two-second ring.
class CAudioDecoder
{
public:
  // Counted over all channels, so a block is 1920 stereo frames or 640 frames of six channels.
  static constexpr unsigned int OutputSamples = 3840;

  CAudioDecoder();
  ~CAudioDecoder();

  bool Create(const CFileItem& file, int64_t seekOffset);
  void Destroy();

  int ReadSamples();
  unsigned int GetDataSize();
  void* GetData(unsigned int samples);
  int64_t Seek(int64_t time);

  float GetReplayGain() const;
  static float ReplayGainFactor(const ReplayGainInfo& info, const ReplayGainSettings& settings);

  void GetDataFormat(CAEChannelInfo* layout, unsigned int* sampleRate,
                     unsigned int* encodedSampleRate, int* dataFormat);
  ICodec* GetCodec() { return m_codec.get(); }
  bool SourceFailed() const { return m_codec && m_codec->SourceFailed(); }
  int GetStatus() const { return m_status; }
  void SetStatus(int status) { m_status = status; }
  void SetCanPlay(bool canPlay) { m_canPlay = canPlay; }
  unsigned int RingSize() { return m_pcmBuffer.GetSize(); }

private:
  unsigned int BytesPerSample() const;

  CRingBuffer m_pcmBuffer;
  // Holds raw bytes in the codec's format; the float type only sets its size and alignment.
  std::vector<float> m_outputBuffer;
  std::vector<uint8_t> m_inputBuffer;
  bool m_eof = false;
  volatile int m_status = STATUS_NO_FILE;
  volatile bool m_canPlay = false;
  std::unique_ptr<ICodec> m_codec;
  CCriticalSection m_critSection;
};
