/*
 * Finds and parses the RDS file that belongs to a transport stream file. The frames are returned
 * in file order, without sorting by due time.
 */
#include "FileTvRds.h"

#include <fstream>
#include <iterator>

namespace filetv
{

std::string UecpFileOf(const std::string& tsFile)
{
  const size_t dot = tsFile.rfind('.');
  const size_t slash = tsFile.rfind('/');
  // A dot counts only after the last slash: "a.b/radio" becomes "a.b/radio.uecp", not "a.uecp".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? tsFile.substr(0, dot) : tsFile) + ".uecp";
}

std::vector<UecpFrame> ReadUecpFile(const std::string& path,
                                    const std::function<void(const std::string&)>& warn)
{
  std::vector<UecpFrame> frames;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return frames;
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  size_t at = 0;
  while (data.size() - at >= 6)
  {
    // Widening the first byte before the shift keeps a due time with its top bit set positive.
    // Bytes 0, 0, 3, 232 give 1000 ms.
    const int64_t due = static_cast<int64_t>(data[at]) << 24 | data[at + 1] << 16 |
                        data[at + 2] << 8 | data[at + 3];
    const size_t length = static_cast<size_t>(data[at + 4]) << 8 | data[at + 5];
    at += 6;
    if (length > data.size() - at)
    {
      if (warn)
        warn("UECP file " + path + " ends inside a frame");
      break;
    }
    if (length > MaxUecpFrameSize || length == 0)
    {
      if (warn)
        warn("UECP frame of " + std::to_string(length) + " bytes skipped");
    }
    else
      frames.push_back({due, std::vector<uint8_t>(data.begin() + static_cast<long>(at),
                                                  data.begin() + static_cast<long>(at + length))});
    // Skipped frames are stepped over too, so the next header is read from the right place.
    at += length;
  }
  return frames;
}

} // namespace filetv
