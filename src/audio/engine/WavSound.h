#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ActiveAE
{

// The samples of an uncompressed RIFF/WAVE file, described as FFmpeg's PCM
// decoders give them, so that an interface sound reads the same without
// loading FFmpeg's demuxers and decoders.
struct WavSamples
{
  int sampleFormat = 0; // FFmpeg's AVSampleFormat, interleaved
  int channels = 0;
  // The file's speaker mask; 0: the default layout for the channel count.
  uint64_t channelMask = 0;
  int sampleRate = 0;
  int bytesPerSample = 0; // as stored: 3 for 24-bit, widened to 4 on copy
  int frames = 0;
  const uint8_t* data = nullptr; // into the file's bytes
};

// Nothing when the file is not integer or float PCM in a form read here:
// the caller hands it to FFmpeg.
std::optional<WavSamples> ReadWav(std::string_view file);

// Copies the frames into interleaved samples of the decoded format
// (24-bit samples become 32-bit, as FFmpeg widens them).
void CopyWavSamples(const WavSamples& wav, uint8_t* out);

} // namespace ActiveAE
