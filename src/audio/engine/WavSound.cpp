/*
 * Walks the chunks of a RIFF/WAVE file held in memory and describes its samples in FFmpeg's terms.
 * ReadWav takes the layout from the format chunk and returns at the data chunk with a view into
 * the caller's bytes, which therefore have to outlive it. CopyWavSamples turns that view into
 * decoded samples, and its output needs 4 bytes for a sample stored in 3.
 */
#include "audio/engine/WavSound.h"

#include <algorithm>
#include <bit>
#include <cstring>

extern "C"
{
#include <libavutil/samplefmt.h>
}

namespace ActiveAE
{

namespace
{

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatFloat = 3;
constexpr uint16_t FormatExtensible = 0xFFFE;
// The tail every extensible sub-format shares after its two-byte tag.
constexpr uint8_t SubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t Le16(const uint8_t* p)
{
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p)
{
  // Each byte is widened to unsigned first; shifted by 24 as a plain int, a top byte of 0x80 or
  // more would reach the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int SampleFormat(uint16_t tag, int bits)
{
  if (tag == FormatPcm)
  {
    switch (bits)
    {
      case 8:
        return AV_SAMPLE_FMT_U8;
      case 16:
        return AV_SAMPLE_FMT_S16;
      // FFmpeg has no packed 24-bit sample format, so these count as 32-bit here, while
      // bytesPerSample stays 3 and tells CopyWavSamples to widen them.
      case 24:
      case 32:
        return AV_SAMPLE_FMT_S32;
      default:
        return AV_SAMPLE_FMT_NONE;
    }
  }
  if (tag == FormatFloat)
    return bits == 32 ? AV_SAMPLE_FMT_FLT : bits == 64 ? AV_SAMPLE_FMT_DBL : AV_SAMPLE_FMT_NONE;
  return AV_SAMPLE_FMT_NONE;
}

} // namespace

std::optional<WavSamples> ReadWav(std::string_view file)
{
  // The samples are copied as they are stored, little-endian.
  if constexpr (std::endian::native != std::endian::little)
    return std::nullopt;
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  const size_t size = file.size();
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return std::nullopt;

  WavSamples wav;
  bool haveFormat = false;
  size_t at = 12;
  // A chunk starts with a four-byte name and a four-byte length, so fewer than 8 bytes left cannot
  // hold another one.
  while (at + 8 <= size)
  {
    const uint8_t* chunk = bytes + at;
    const uint32_t length = Le32(chunk + 4);
    const size_t body = at + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0)
    {
      if (length < 16 || body + length > size)
        return std::nullopt;
      const uint8_t* fmt = bytes + body;
      uint16_t tag = Le16(fmt);
      wav.channels = Le16(fmt + 2);
      wav.sampleRate = static_cast<int>(Le32(fmt + 4));
      const int blockAlign = Le16(fmt + 12);
      const int bits = Le16(fmt + 14);
      if (tag == FormatExtensible)
      {
        // The extension needs 22 bytes after its size field: valid bits at 18, the speaker mask at
        // 20 and the sub-format at 24, whose first two bytes are the real tag. That makes 40 in
        // total.
        if (length < 40 || Le16(fmt + 16) < 22 ||
            std::memcmp(fmt + 26, SubFormatTail, sizeof(SubFormatTail)) != 0)
          return std::nullopt;
        tag = Le16(fmt + 24);
        const uint32_t mask = Le32(fmt + 20);
        // A mask that names other than every channel says nothing of them.
        if (mask != 0 && std::popcount(mask) == wav.channels)
          wav.channelMask = mask;
      }
      wav.sampleFormat = SampleFormat(tag, bits);
      wav.bytesPerSample = bits / 8;
      // The block size must match tightly packed samples: 24-bit stereo gives 2 * 3 = 6, so 24-bit
      // samples kept in 4-byte slots, with a block of 8, are refused.
      if (wav.sampleFormat == AV_SAMPLE_FMT_NONE || wav.channels < 1 || wav.channels > 8 ||
          wav.sampleRate <= 0 || blockAlign != wav.channels * wav.bytesPerSample)
        return std::nullopt;
      haveFormat = true;
    }
    else if (std::memcmp(chunk, "data", 4) == 0)
    {
      // Without the format the frame size is unknown, and dividing by it below would be a division
      // by zero.
      if (!haveFormat)
        return std::nullopt;
      // A file cut short, or written while streaming with no length, plays
      // the whole frames it holds.
      const size_t available = std::min<size_t>(length, size - body);
      const size_t frameBytes = static_cast<size_t>(wav.channels) * wav.bytesPerSample;
      const size_t frames = available / frameBytes;
      if (frames == 0 || frames > (1u << 28))
        return std::nullopt;
      wav.frames = static_cast<int>(frames);
      wav.data = bytes + body;
      return wav;
    }
    // Chunks are padded to an even length.
    at = body + length + (length & 1);
  }
  return std::nullopt;
}

void CopyWavSamples(const WavSamples& wav, uint8_t* out)
{
  const size_t samples = static_cast<size_t>(wav.frames) * wav.channels;
  if (wav.bytesPerSample != 3)
  {
    std::memcpy(out, wav.data, samples * wav.bytesPerSample);
    return;
  }
  const uint8_t* in = wav.data;
  for (size_t i = 0; i < samples; ++i, in += 3, out += 4)
  {
    // The three bytes fill the upper part and the lowest stays zero, which keeps sign and scale:
    // 01 02 03 becomes 0x03020100.
    const uint32_t value = (static_cast<uint32_t>(in[0]) << 8) |
                           (static_cast<uint32_t>(in[1]) << 16) |
                           (static_cast<uint32_t>(in[2]) << 24);
    std::memcpy(out, &value, 4);
  }
}

} // namespace ActiveAE
