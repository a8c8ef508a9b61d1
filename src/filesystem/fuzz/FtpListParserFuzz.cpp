// Puts arbitrary server lines through the FTP listing parser, as a LIST
// answer is read: line by line, one parser for the whole listing. A line it
// refuses must leave no field of the line before; a line it takes names an
// entry whose size and flags come from that line alone.
//
// Input: the listing text; lines end in "\n", a "\r" before it is cut.

#include "filesystem/FtpListParser.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Dates without a year are read against a fixed moment.
  static CFtpListParser parser(static_cast<std::time_t>(1781092800));
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size())
  {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
      line.pop_back();
    if (!parser.Parse(line))
    {
      if (!parser.GetName().empty() || parser.GetSize() != 0 || parser.GetTime() != -1 ||
          parser.MayChangeInto() || parser.MayRetrieve())
        abort();
    }
    else if (parser.GetName().size() > line.size())
    {
      abort();
    }
    parser.ParseTime(line);
    start = end + 1;
  }
  return 0;
}
