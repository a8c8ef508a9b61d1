/*
 * Computes a gain for each frame from its loudest channel. Attenuation, hold counter and release
 * factor carry over between calls, so frames must come in stream order, each once.
 */
#include "audio/streams/AEPeakLimiter.h"

#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float DefaultHold = 0.025f;
constexpr float DefaultRelease = 0.1f;

// The advanced settings' defaults hold until they have been initialised.
void HoldAndRelease(float& hold, float& release)
{
  hold = DefaultHold;
  release = DefaultRelease;
  if (!CAdvancedSettings::HasBeenInitialized())
    return;
  const CAdvancedSettings& settings = CAdvancedSettings::GetInstance();
  hold = settings.limiterHold;
  release = settings.limiterRelease;
}

} // namespace

float CAEPeakLimiter::Run(const float* const* frames, int channels, int offset, bool planar)
{
  float peak = 0.0f;
  for (int c = 0; c < channels; ++c)
  {
    const float sample = planar ? frames[c][offset] : frames[0][offset + c];
    peak = std::max(peak, std::fabs(sample));
  }

  const float level = peak * m_amplify;
  if (level * m_attenuation > 1.0f)
  {
    float hold = 0.0f;
    float release = 0.0f;
    HoldAndRelease(hold, release);
    // Amplification 2 and peak 0.8 give level 1.6 and attenuation 0.625, so the peak leaves at
    // 1.0. At 48000 Hz a hold of 0.025 s is 1200 frames. The release factor 1.6^(1/4800) brings
    // 0.625 back to 1 in 4800 frames.
    m_attenuation = 1.0f / level;
    m_holdCounter = static_cast<int32_t>(std::floor(hold * m_sampleRate + 0.5f));
    m_releaseFactor = std::pow(std::min(level, 10000.0f), 1.0f / (release * m_sampleRate));
  }

  // Taken before the release step, which thus affects the next frame.
  const float gain = m_amplify * m_attenuation;

  if (m_holdCounter > 0)
  {
    --m_holdCounter;
  }
  else if (m_releaseFactor > 0.0f)
  {
    m_attenuation *= m_releaseFactor;
    if (m_attenuation > 1.0f)
    {
      m_releaseFactor = 0.0f;
      m_attenuation = 1.0f;
    }
  }
  return gain;
}
