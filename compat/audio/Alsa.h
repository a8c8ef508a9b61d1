#pragma once

// ALSA playback: the PCMs the configuration's name hints list, hardware
// parameter tests, and one blocking interleaved stream. Names may carry
// plugin arguments; callers open only names the hints gave, or "default".
// From the first listing or open on, ALSA's own messages go to the log as
// debug lines instead of stderr.

#include <string>
#include <vector>

struct _snd_pcm;

namespace compataudio
{

enum class AlsaFormat
{
  S16LE,
  S24LE3,
  // 24 bits in the low bytes of 32.
  S24LE,
  S32LE,
  FloatLE,
};

struct AlsaDevice
{
  std::string name;
  std::string description;
};

// Playback PCMs of the name hints, in their order, without the JACK and OSS
// plugins' PCMs.
std::vector<AlsaDevice> ListAlsaDevices();

// Frees the parsed configuration and unloads the plugin libraries no open
// PCM holds; the next open reads the configuration again. Opening every
// listed PCM loads every plugin it names (the jack one brings 1.5 MB of
// libraries), and ALSA keeps them all for the life of the process.
void ReleaseAlsaConfiguration();

class CAlsaPcm
{
public:
  CAlsaPcm() = default;
  ~CAlsaPcm();
  CAlsaPcm(const CAlsaPcm&) = delete;
  CAlsaPcm& operator=(const CAlsaPcm&) = delete;

  bool Open(const std::string& name);
  // Whether the PCM takes exactly this format, rate and channel count.
  bool Supports(AlsaFormat format, unsigned rate, unsigned channels);
  // Sets the parameters; periodFrames and bufferFrames come back as set.
  bool Configure(AlsaFormat format, unsigned rate, unsigned channels, unsigned& periodFrames,
                 unsigned& bufferFrames);
  // Frames written (blocking for room), -1 on an error it cannot recover.
  long Write(const void* data, unsigned frames);
  // Frames queued ahead of the listener.
  bool Delay(long& frames);
  void Drain();
  void Close();
  bool IsOpen() const { return m_pcm != nullptr; }
  const std::string& LastError() const { return m_error; }

private:
  _snd_pcm* m_pcm = nullptr;
  std::string m_error;
};

} // namespace compataudio
