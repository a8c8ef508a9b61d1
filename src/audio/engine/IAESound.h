#pragma once

// A short interface sound the engine holds decoded in memory.
class IAESound
{
public:
  virtual ~IAESound() = default;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual bool IsPlaying() = 0;
  // -1 plays on every channel, otherwise the AEChannel to sound on alone.
  virtual void SetChannel(int channel) = 0;
  virtual int GetChannel() = 0;
  virtual void SetVolume(float volume) = 0;
  virtual float GetVolume() = 0;
};
