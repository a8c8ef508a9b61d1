/*
 * Lets a player push audio into the engine and follow its playback without knowing the class
 * behind it. The feeder hands frames to AddData, which reports how many it took, so the remainder
 * has to be offered again. The other calls steer or query that same stream. The fade pair has
 * default bodies, while the remaining controls must be implemented.
 */
#pragma once

#include "audio/streams/AEAudioFormat.h"

#include <cstdint>

// What a player or add-on sees of one stream it feeds into the engine.
class IAEStream
{
public:
  virtual ~IAEStream() = default;

  virtual unsigned int GetSpace() = 0;
  // data points to the sample planes, a single one for interleaved audio. offset and frames both
  // count frames: after 50 were taken, the next call passes the same planes with offset 50.
  virtual unsigned int AddData(const uint8_t* const* data, unsigned int offset, unsigned int frames,
                               double pts = 0.0) = 0;
  // From another thread: an AddData that waits for room returns now with
  // what it took.
  virtual void AbortAddData() = 0;
  virtual double GetDelay() = 0;
  virtual int64_t GetPlayingMs() = 0;
  virtual bool IsBuffering() = 0;
  virtual double GetCacheTime() = 0;
  virtual double GetCacheTotal() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void Drain(bool wait) = 0;
  virtual bool IsDraining() = 0;
  virtual bool IsDrained() = 0;
  virtual void Flush() = 0;
  virtual float GetVolume() = 0;
  virtual void SetVolume(float volume) = 0;
  virtual float GetReplayGainFactor() = 0;
  virtual void SetReplayGainFactor(float factor) = 0;
  virtual float GetAmplification() = 0;
  virtual void SetAmplification(float amplify) = 0;
  virtual void SetCodecInfo(int profile, int matrixEncoding, int audioServiceType) = 0;
  virtual unsigned int GetFrameSize() const = 0;
  virtual unsigned int GetChannelCount() const = 0;
  virtual unsigned int GetSampleRate() const = 0;
  virtual unsigned int GetEncodedSampleRate() const = 0;
  virtual AEDataFormat GetDataFormat() const = 0;
  virtual double GetResampleRatio() = 0;
  virtual bool SetResampleRatio(double ratio) = 0;
  virtual void RegisterAudioCallback(unsigned int reserved) = 0;
  virtual void UnRegisterAudioCallback() = 0;
  // An implementation without fades keeps this default: the request is ignored and IsFadeRunning
  // answers false, so a caller waiting for the fade to end goes on at once.
  virtual void StartFade(float, float, unsigned int) {}
  virtual bool IsFadeRunning() { return false; }
  virtual void SetFollowStream(IAEStream* stream) = 0;
  virtual void Discontinuity() = 0;
  virtual bool IsDspActive() = 0;
};
