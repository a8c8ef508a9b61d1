// A radio channel's RDS data beside its .ts file: UECP frames, each with the
// stream time it is due at, which the demuxer interleaves with the audio.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace filetv
{

struct UecpFrame
{
  int64_t dueMs = 0;
  std::vector<uint8_t> bytes;
};

// The longest frame the player's UECP parser takes, start and stop bytes
// and stuffing included.
constexpr size_t MaxUecpFrameSize = 263;

// "<name>.uecp" beside "<name>.ts".
std::string UecpFileOf(const std::string& tsFile);

// Records of a 4-byte big-endian due time in milliseconds, a 2-byte
// big-endian length and the frame. A frame longer than the parser takes is
// skipped; a truncated record ends the list. Empty without the file.
std::vector<UecpFrame> ReadUecpFile(const std::string& path,
                                    const std::function<void(const std::string&)>& warn);

} // namespace filetv
