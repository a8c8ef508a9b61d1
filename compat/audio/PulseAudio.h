#pragma once

// PulseAudio: the server's sinks and one blocking playback stream of
// interleaved native float samples. Channel positions are speaker bit
// indexes (0 front left, 1 front right, 2 front centre, 3 LFE, 4 back left,
// 5 back right, 6/7 front left/right of centre, 8 back centre, 9/10 side
// left/right, 11 top centre, ...), -1 for a channel without one. The server
// is the one PULSE_SERVER names, else the default; none is ever started.

#include <cstddef>
#include <string>
#include <vector>

struct pa_simple;

namespace compataudio
{

struct PulseSink
{
  std::string name;
  std::string description;
  unsigned rate = 0;
  std::vector<int> positions;
};

// False when no server answers within the time.
bool ListPulseSinks(std::vector<PulseSink>& sinks, unsigned timeoutMs = 2000);

class CPulseOutput
{
public:
  CPulseOutput() = default;
  ~CPulseOutput();
  CPulseOutput(const CPulseOutput&) = delete;
  CPulseOutput& operator=(const CPulseOutput&) = delete;

  // sink empty: the server's default sink. The server keeps about
  // bufferFrames queued and asks for periodFrames at a time. Returns once
  // the server plays the stream, which starts with that much silence.
  bool Open(const std::string& sink, const std::string& streamName, unsigned rate,
            const std::vector<int>& positions, unsigned periodFrames, unsigned bufferFrames);
  // Blocks until the server has taken it all.
  bool Write(const void* data, size_t bytes);
  // Seconds until what is written now is heard; negative when unknown.
  double Latency();
  bool Drain();
  void Close();
  bool IsOpen() const { return m_stream != nullptr; }
  const std::string& LastError() const { return m_error; }

private:
  pa_simple* m_stream = nullptr;
  std::string m_error;
};

} // namespace compataudio
