#pragma once

// The ffmpeg command of a small film: a test picture, two tones and the
// subtitle file twice, as inputs 0 to 3 all mapped; the caller adds the
// encoders, the stream metadata and the output file.

#include <string>
#include <vector>

namespace testsupport
{

inline std::vector<std::string> TwoToneFilmCommand(const std::string& subtitles,
                                                   const std::string& seconds)
{
  return {"ffmpeg", "-v",      "error", "-y",
          "-f",     "lavfi",   "-i",    "testsrc=size=64x48:rate=25",
          "-f",     "lavfi",   "-i",    "sine=frequency=440:sample_rate=48000",
          "-f",     "lavfi",   "-i",    "sine=frequency=220:sample_rate=48000",
          "-i",     subtitles, "-t",    seconds,
          "-map",   "0",       "-map",  "1",
          "-map",   "2",       "-map",  "3",
          "-map",   "3"};
}

} // namespace testsupport
