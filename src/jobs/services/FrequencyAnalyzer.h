#pragma once

#include <vector>

struct kiss_fftr_state;

// The frequency magnitudes of the left and right channel of a block of interleaved
// stereo frames, interleaved again, for visualisations that want frequency
// data. One analyser per caller: it keeps its FFT plan and work buffers.
class CFrequencyAnalyzer
{
public:
  // size: frames per block, even and at least 2; any other size gives an
  // analyser whose output is silence.
  CFrequencyAnalyzer(int size, bool windowed);
  ~CFrequencyAnalyzer();
  CFrequencyAnalyzer(const CFrequencyAnalyzer&) = delete;
  CFrequencyAnalyzer& operator=(const CFrequencyAnalyzer&) = delete;

  // input: size frames of two floats (left, right); output: size floats,
  // left bin k at 2k, right bin k at 2k + 1, for k below size / 2.
  void Calculate(const float* input, float* output);

private:
  int m_size;
  bool m_windowed;
  kiss_fftr_state* m_plan = nullptr;
  std::vector<float> m_left;
  std::vector<float> m_right;
  std::vector<float> m_window;
};
