/*
 * Reads SubRip cues in two nested loops: the outer one looks for a timing line, the inner one
 * takes the text up to the next blank line. Cue numbers and other lines outside a cue fail the
 * timing pattern and are passed over.
 */
#include "player/subtitles/DVDSubtitleParserSubrip.h"

#include "core/TextUtils.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDSubtitleStream.h"
#include "player/subtitles/DVDSubtitleTagSami.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{

// Player time in 64 bits: int microseconds overflow after about 35 minutes.
double ToPlayerTime(int h, int m, int s, int ms)
{
  // 1:02:03,450 becomes 3723450 milliseconds and then 3723450000 microseconds.
  const int64_t milliseconds =
      (static_cast<int64_t>(h) * 3600 + static_cast<int64_t>(m) * 60 + s) * 1000 + ms;
  return static_cast<double>(milliseconds * 1000);
}

} // namespace

bool CDVDSubtitleParserSubrip::Open(CDVDStreamHints&)
{
  if (!OpenStream())
    return false;
  CDVDSubtitleTagSami converter;
  if (!converter.CompilePatterns())
    return false;

  char buffer[1024];
  while (m_stream->ReadLine(buffer, sizeof(buffer)))
  {
    std::string line(buffer);
    TextUtils::Trim(line);
    if (line.empty())
      continue;
    char c;
    int h1, m1, s1, ms1, h2, m2, s2, ms2;
    // Eight numbers and six separators make 14. The separators all land in c and are not checked,
    // so both "," and "." pass before the milliseconds.
    if (std::sscanf(line.c_str(), "%d%c%d%c%d%c%d --> %d%c%d%c%d%c%d\n", &h1, &c, &m1, &c, &s1, &c,
                    &ms1, &h2, &c, &m2, &c, &s2, &c, &ms2) != 14)
      continue;

    auto* overlay = new CDVDOverlayText();
    overlay->startTime = ToPlayerTime(h1, m1, s1, ms1);
    overlay->stopTime = ToPlayerTime(h2, m2, s2, ms2);
    while (m_stream->ReadLine(buffer, sizeof(buffer)))
    {
      std::string text(buffer);
      TextUtils::Trim(text);
      if (text.empty())
        break;
      converter.AppendLine(overlay, text.c_str(), static_cast<int>(text.size()), nullptr);
    }
    // Also resets the converter, so markup left open here does not run on into the next cue.
    converter.CloseOpenTags(overlay);
    m_collection.Add(overlay);
  }
  m_collection.Sort();
  return true;
}
