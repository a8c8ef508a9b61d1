/*
 * Chooses a subtitle parser by a file's content, not its extension. The stream is opened once and
 * its first lines go through the format tests in a fixed order; the first match decides. The new
 * parser takes over the stream, whose read position is then just behind the matching line.
 */
#include "player/subtitles/DVDSubtitleParserFactory.h"

#include "player/subtitles/DVDSubtitleParserMPL2.h"
#include "player/subtitles/DVDSubtitleParserMicroDVD.h"
#include "player/subtitles/DVDSubtitleParserSSA.h"
#include "player/subtitles/DVDSubtitleParserSami.h"
#include "player/subtitles/DVDSubtitleParserSubrip.h"
#include "player/subtitles/DVDSubtitleParserVplayer.h"
#include "player/subtitles/DVDSubtitleStream.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

constexpr int DetectionLines = 256;

} // namespace

CDVDSubtitleParser* CDVDSubtitleParserFactory::CreateParser(const std::string& path)
{
  auto stream = std::make_unique<CDVDSubtitleStream>();
  if (!stream->Open(path))
    return nullptr;

  char line[1024];
  // ReadLine also returns false for a line of 1024 characters or more, which ends the search
  // early.
  for (int i = 0; i < DetectionLines && stream->ReadLine(line, sizeof(line)); ++i)
  {
    int n[8];
    if (std::sscanf(line, "{%d}{}", &n[0]) == 1 || std::sscanf(line, "{%d}{%d}", &n[0], &n[1]) == 2)
      return new CDVDSubtitleParserMicroDVD(std::move(stream), path);
    if (std::sscanf(line, "[%d][%d]", &n[0], &n[1]) == 2)
      return new CDVDSubtitleParserMPL2(std::move(stream), path);
    // Must come before the Vplayer test, as sscanf counts only conversions: "00:01:02,500 -->
    // 00:01:04,000" gives 8 here but would also give 3 there.
    if (std::sscanf(line, "%d:%d:%d%*c%d --> %d:%d:%d%*c%d", &n[0], &n[1], &n[2], &n[3], &n[4],
                    &n[5], &n[6], &n[7]) == 8)
      return new CDVDSubtitleParserSubrip(std::move(stream), path);
    if (std::sscanf(line, "%d:%d:%d:", &n[0], &n[1], &n[2]) == 3)
      return new CDVDSubtitleParserVplayer(std::move(stream), path);
    if (std::strncmp(line, "Dialogue: ", 10) == 0)
      return new CDVDSubtitleParserSSA(std::move(stream), path);
    if (std::strstr(line, "<SAMI>") != nullptr)
      return new CDVDSubtitleParserSami(std::move(stream), path);
  }
  return nullptr;
}
