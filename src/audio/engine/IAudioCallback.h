#pragma once

// The visualisation's view of what is heard: told the format once, then
// handed the float stereo samples at the time they are played.
class IAudioCallback
{
public:
  virtual ~IAudioCallback() = default;
  virtual void OnInitialize(int channels, int samplesPerSec, int bitsPerSample) = 0;
  virtual void OnAudioData(const float* data, unsigned int length) = 0;
};
