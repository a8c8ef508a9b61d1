/*
 * Splits a block of interleaved stereo samples into two channels, transforms each with one shared
 * KissFFT plan and writes the scaled bin magnitudes interleaved again. The constructor prepares
 * the plan, the work buffers and, if asked, a Hann window. The plan doubles as the validity mark:
 * while it is null, Calculate writes zeros. Calculate overwrites the member buffers, so two calls
 * on one object must not overlap.
 */
#include "jobs/services/FrequencyAnalyzer.h"

#include "core/Log.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <kiss_fftr.h>

CFrequencyAnalyzer::CFrequencyAnalyzer(int size, bool windowed) : m_size(size), m_windowed(windowed)
{
  // KissFFT's real transform needs an even length; the window divides by
  // size - 1.
  if (size < 2 || size % 2 != 0)
  {
    CLog::Log(LOGERROR, "CFrequencyAnalyzer: unusable block size %d", size);
    return;
  }
  m_plan = kiss_fftr_alloc(size, 0, nullptr, nullptr);
  m_left.resize(static_cast<size_t>(size));
  m_right.resize(static_cast<size_t>(size));
  if (!windowed)
    return;
  m_window.resize(static_cast<size_t>(size));
  // For size 4 the weights are 0, 0.75, 0.75 and 0.
  for (int i = 0; i < size; ++i)
    m_window[static_cast<size_t>(i)] = static_cast<float>(
        0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * i / (size - 1))));
}

CFrequencyAnalyzer::~CFrequencyAnalyzer()
{
  kiss_fftr_free(m_plan);
}

void CFrequencyAnalyzer::Calculate(const float* input, float* output)
{
  if (m_plan == nullptr)
  {
    // A negative size is clamped to 0, since the end must not lie before the start.
    std::fill(output, output + std::max(m_size, 0), 0.0f);
    return;
  }
  const size_t n = static_cast<size_t>(m_size);
  for (size_t i = 0; i < n; ++i)
  {
    m_left[i] = input[2 * i];
    m_right[i] = input[2 * i + 1];
    if (m_windowed)
    {
      m_left[i] *= m_window[i];
      m_right[i] *= m_window[i];
    }
  }
  // A real transform of n samples yields n / 2 + 1 bins. The buffers need room for all of them,
  // though the last is not written to the output.
  std::vector<kiss_fft_cpx> left(n / 2 + 1);
  std::vector<kiss_fft_cpx> right(n / 2 + 1);
  kiss_fftr(m_plan, m_left.data(), left.data());
  kiss_fftr(m_plan, m_right.data(), right.data());

  // The Hann window's amplitude correction.
  const double correction = m_windowed ? std::sqrt(8.0 / 3.0) : 1.0;
  // Without a window, a sine of amplitude 1 centred on a bin has magnitude n / 2 there; 2 / n
  // brings it back to 1.
  const double scale = 2.0 / static_cast<double>(m_size) * correction;
  for (size_t k = 0; k < n / 2; ++k)
  {
    const float l = std::sqrt(left[k].r * left[k].r + left[k].i * left[k].i);
    const float r = std::sqrt(right[k].r * right[k].r + right[k].i * right[k].i);
    output[2 * k] = static_cast<float>(l * scale);
    output[2 * k + 1] = static_cast<float>(r * scale);
  }
}
