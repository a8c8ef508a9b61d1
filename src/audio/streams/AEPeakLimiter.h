#pragma once

#include <cstdint>

// Keeps an amplified stream from clipping: a new peak lowers the gain at
// once, holds it for the hold time and then lets it rise back over the
// release time (the advanced settings "limiterhold" and "limiterrelease").
class CAEPeakLimiter
{
public:
  void SetAmplification(float amplify) { m_amplify = amplify; }
  float GetAmplification() const { return m_amplify; }
  void SetSamplerate(int rate) { m_sampleRate = static_cast<float>(rate); }

  // The gain for one frame: planar data has a plane a channel and the frame
  // at offset in each; interleaved data has channels samples from offset.
  float Run(const float* const* frames, int channels, int offset, bool planar);

private:
  float m_amplify = 1.0f;
  float m_attenuation = 1.0f;
  float m_sampleRate = 48000.0f;
  int32_t m_holdCounter = 0;
  float m_releaseFactor = 0.0f;
};
