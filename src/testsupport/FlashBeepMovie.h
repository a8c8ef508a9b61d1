#pragma once

// A film for A/V sync checks: black with a white frame at each whole
// second, and a 1 kHz beep starting at the same instants (FLAC sound, so
// that no codec delay shifts the onset). The beeps' onsets are found in the
// sound as played, and each flash flipped on screen is paired with the
// nearest beep.

#include "player/PlayerTime.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{

// The ffmpeg command that makes the film at `path`.
inline std::vector<std::string> FlashBeepMovieCommand(const std::string& path, int seconds = 10,
                                                      const std::string& size = "320x180")
{
  const std::string d = std::to_string(seconds);
  return {"ffmpeg",
          "-nostdin",
          "-loglevel",
          "error",
          "-y",
          "-f",
          "lavfi",
          "-i",
          "color=c=black:s=" + size + ":r=25:d=" + d +
              ",drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='lt(mod(t,1),0.04)'",
          "-f",
          "lavfi",
          "-i",
          "aevalsrc=exprs='0.5*sin(2*PI*1000*t)*lt(mod(t,1),0.1)':s=48000:d=" + d,
          "-c:v",
          "libx264",
          "-pix_fmt",
          "yuv420p",
          "-g",
          "25",
          "-c:a",
          "flac",
          path};
}

// Where each beep starts: the first loud sample after half a second of quiet.
inline std::vector<uint64_t> BeepOnsets(const std::vector<float>& samples, unsigned rate)
{
  std::vector<uint64_t> onsets;
  uint64_t lastLoud = 0;
  for (uint64_t i = 0; i < samples.size(); ++i)
  {
    if (std::fabs(samples[i]) < 0.05f)
      continue;
    if (onsets.empty() || i - lastLoud > rate / 2)
      onsets.push_back(i);
    lastLoud = i;
  }
  return onsets;
}

// For each flash flipped at or after `settledAt` (µs), the output time of
// its beep less its flip, in ms. `shown` holds (pts, flipped at) pairs in
// µs; `heard` gives the output time of a sample, NOPTS_VALUE when unknown.
// The film starts at pts 0, so its flashes are the pictures at whole
// seconds of pts. The first picture shown need not be the film's first: a
// picture that comes late gives way to the next one due.
inline std::vector<double> FlashOffsets(const std::vector<std::pair<double, double>>& shown,
                                        const std::vector<uint64_t>& onsets,
                                        const std::function<double(uint64_t)>& heard,
                                        double settledAt)
{
  std::vector<double> errors;
  if (shown.empty())
    return errors;
  const double firstPts = shown.front().first;
  for (const auto& [pts, flipped] : shown)
  {
    // The first picture goes up at once, before the clock runs: it shows
    // the start, not the sync.
    if (pts == firstPts || flipped < settledAt)
      continue;
    const double media = pts / TIME_BASE;
    const double nearest = std::round(media);
    if (std::fabs(media - nearest) > 0.01)
      continue;
    double best = NOPTS_VALUE;
    for (uint64_t onset : onsets)
    {
      const double leaves = heard(onset);
      if (leaves == NOPTS_VALUE)
        continue;
      if (best == NOPTS_VALUE || std::fabs(leaves - flipped) < std::fabs(best))
        best = leaves - flipped;
    }
    if (best != NOPTS_VALUE && std::fabs(best) < 500000)
      errors.push_back(best / 1000.0);
  }
  return errors;
}

// The writes of a file sink, noted as the sink reports each one: when
// (absolute clock, µs), the file's frames after it and the delay the sink
// gave for its last frame (s).
class CSinkWrites
{
public:
  void Add(double at, uint64_t frames, double delay)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writes.push_back({at, frames, delay});
  }

  // The sink's frame `index` leaves at the write that held it plus the
  // delay of that write's last frame, less the frames after it.
  double LeaveTime(uint64_t index, unsigned rate) const
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const SWrite& write : m_writes)
      if (write.frames > index)
        return write.at +
               (write.delay - static_cast<double>(write.frames - 1 - index) / rate) * TIME_BASE;
    return NOPTS_VALUE;
  }

private:
  struct SWrite
  {
    double at;
    uint64_t frames;
    double delay;
  };
  mutable std::mutex m_mutex;
  std::vector<SWrite> m_writes;
};

} // namespace testsupport
