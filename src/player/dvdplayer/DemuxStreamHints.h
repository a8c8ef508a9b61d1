#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDemuxStream;
class CDVDStreamHints;

// Attached picture (cover art), the demuxer's disposition bit.
constexpr int StreamFlagAttachedPicture = 0x400;

// What a stream player needs to know to decode a stream; equal hints mean
// the open decoder can go on.
struct DemuxStreamHints
{
  DemuxStreamHints() = default;
  DemuxStreamHints(const CDemuxStream& stream, bool withExtraData);

  bool operator==(const DemuxStreamHints& other) const;
  bool operator!=(const DemuxStreamHints& other) const { return !(*this == other); }
  void Clear() { *this = DemuxStreamHints(); }
  // A picture without its size or a sound without its layout: a stream
  // listed from a program table before its first packet was parsed.
  bool AwaitsParameters() const;
  // Into fresh decoder hints, what every stream player hands on: codec,
  // type, flags, file name and extra data. Each copies the rest of its kind.
  void FillCommon(CDVDStreamHints& hints) const;

  int codec = 0;
  int type = 0;
  int flags = 0;
  std::string fileName;
  int fpsScale = 0;
  int fpsRate = 0;
  int width = 0;
  int height = 0;
  float aspect = 0.0f;
  bool forcedAspect = false;
  bool software = false;
  bool stillFrames = false;
  std::string stereoMode;
  int orientation = 0;
  int channels = 0;
  int sampleRate = 0;
  // Block-coded audio (ADPCM, WMA, PCM in blocks) cannot be decoded without.
  int blockAlign = 0;
  int bitRate = 0;
  int bitsPerSample = 0;
  std::vector<uint8_t> extraData;
};
