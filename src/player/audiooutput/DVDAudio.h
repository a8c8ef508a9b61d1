#pragma once

#include "audio/streams/AEChannelInfo.h"
#include "core/CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <string>

class IAE;
class IAEStream;
struct DecodedAudioFrame;

// The player's record of one audio stream, for the info labels, the remote
// interface and the dialogs.
struct PlayerAudioInfo
{
  int32_t bitrate = 0;
  int32_t channels = 0;
  int32_t sampleRate = 0;
  int32_t bitsPerSample = 0;
  std::string language;
  std::string name;
  std::string codecName;
};

// The audio stream player's way into the engine: it owns the one engine
// stream of the playing file, hands it frames without losing any when the
// engine's buffer is full, and knows which pts is audible now. The audio
// stream player's thread makes every call; the section makes them safe
// against other threads asking for cache time or attenuation.
class CDVDAudio
{
public:
  // The stop flag is the audio stream player thread's.
  explicit CDVDAudio(const std::atomic<bool>& stop);
  // Over another engine than the process's; it may answer none, as the
  // process's does when it is not running.
  CDVDAudio(const std::atomic<bool>& stop, IAE* (*engine)());
  CDVDAudio(const CDVDAudio&) = delete;
  CDVDAudio& operator=(const CDVDAudio&) = delete;
  ~CDVDAudio();

  bool Create(const DecodedAudioFrame& frame, int codecId, bool needResampling);
  void Destroy();
  // Frames accepted.
  int32_t AddPacketsRenderer(const DecodedAudioFrame& frame);
  // From any thread: an add waiting for room in the engine returns now with
  // what it took (a flush should not wait behind the old sound).
  void AbortAdd();
  // Lets the stream play out.
  void Finish();
  // The same, but the stop flag ends the wait (false then): the sound a
  // stalled source left need not play out before a close or a seek goes
  // on, which then drains or flushes it.
  bool FinishUnlessStopped();
  void Pause();
  void Resume();
  void Flush();
  bool MatchesFormat(const DecodedAudioFrame& frame);
  void SetGainMillibels(int32_t millibels);
  // 0.0 to 1.0; nothing without a stream.
  void SetVolume(float volume);
  float VolumeFactor();
  void SetPlaybackRatio(double ratio);
  double BufferedSeconds();
  void SetAudiblePts(double pts);
  double AudiblePts();
  // False after a pause, a flush or a new stream: AudiblePts answers 0.
  bool HasAudiblePts();

  CCriticalSection& Section() { return m_section; }

private:
  void FreeStream();

  IAEStream* m_stream = nullptr;
  double m_playingPts;
  double m_timeOfPts = 0.0;
  CCriticalSection m_section;
  // The stream's life alone: an abort comes while an add holds the section.
  CCriticalSection m_streamLife;
  int32_t m_sampleRate = 0;
  int32_t m_bitsPerSample = 0;
  double m_secondsPerByte = 0.0;
  bool m_passthrough = false;
  CAEChannelInfo m_channelLayout;
  // A new or resumed stream whose engine has taken nothing of it since: the
  // engine may first have to open its output for it.
  bool m_awaitingOutput = false;
  const std::atomic<bool>& m_stop;
  IAE* (*m_engine)();
};
