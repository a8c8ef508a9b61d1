// Feeds lines at levels taken from the input through the log, so repeat
// folding, trimming, continuation lines and the threshold meet odd text.
//
// Input: the first byte, when its high bit is set, picks the threshold
// (-2 to 2, so an invalid one too). The rest is split at '\n'; of each line
// the first byte is the level (low six bits, so component lines too) and the
// way in (0x40: with a function name, 0x80: straight to LogString, which also
// lets NUL bytes through), the remaining bytes the text, in which 0x1F stands
// for an embedded line break.

#include "core/Log.h"
#include "testsupport/TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

// The framing every file must keep: the mark, and CR LF for every line break.
void CheckFraming(const std::filesystem::path& path)
{
  const std::string content = testsupport::ReadFile(path);
  if (content.compare(0, 3, "\xEF\xBB\xBF") != 0)
    abort();
  for (size_t i = 3; i < content.size(); ++i)
  {
    if (content[i] == '\n' && content[i - 1] != '\r')
      abort();
  }
  if (content.size() > 3 && content.compare(content.size() - 2, 2, "\r\n") != 0)
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const testsupport::CTempFolder scratch("pemtar-logfuzz");
  static unsigned runs = 0;

  // A fresh file now and then keeps the scratch file small and rotates it.
  if (runs++ % 256 == 0)
  {
    if (runs > 1)
      CheckFraming(scratch / "pemtar.log");
    CLog::Close();
    if (!scratch.IsValid() || !CLog::Init(scratch.Folder()))
      abort();
  }
  if (size == 0)
    return 0;

  size_t pos = 0;
  if (data[0] & 0x80)
  {
    CLog::SetLogLevel(static_cast<int>(data[0] % 5) - 2);
    pos = 1;
  }

  while (pos < size)
  {
    size_t end = pos;
    while (end < size && data[end] != '\n')
      ++end;
    if (end > pos)
    {
      const uint8_t control = data[pos];
      const int level = control & 0x3F;
      std::string text(reinterpret_cast<const char*>(data + pos + 1), end - pos - 1);
      for (char& c : text)
      {
        if (c == '\x1F')
          c = '\n';
      }
      if (control & 0x80)
        CLog::LogString(level, text);
      else if (control & 0x40)
        CLog::LogFunction(level, "Fuzz", "%s", text.c_str());
      else
        CLog::Log(level, "%s", text.c_str());
    }
    pos = end + 1;
  }
  return 0;
}
