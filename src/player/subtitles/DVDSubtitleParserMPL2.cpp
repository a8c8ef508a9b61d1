#include "player/subtitles/DVDSubtitleParserMPL2.h"

#include "core/RegExp.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDSubtitleStream.h"
#include "player/subtitles/DVDSubtitleTagBraces.h"

#include <cstdlib>
#include <cstring>

bool CDVDSubtitleParserMPL2::Open(CDVDStreamHints&)
{
  if (!OpenStream())
    return false;
  CRegExp frames;
  if (!frames.RegComp("\\[([0-9]+)\\]\\[([0-9]+)\\]"))
    return false;
  CDVDSubtitleTagBraces converter;

  char line[1024];
  while (m_stream->ReadLine(line, sizeof(line)))
  {
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\r')
      line[--length] = '\0';
    const int pos = frames.RegFind(line);
    if (pos < 0)
      continue;
    auto* overlay = new CDVDOverlayText();
    overlay->startTime = m_frameDuration * std::atoi(frames.GetMatch(1).c_str());
    overlay->stopTime = m_frameDuration * std::atoi(frames.GetMatch(2).c_str());
    const size_t textStart = static_cast<size_t>(pos) + frames.GetMatch(0).size();
    converter.AppendLine(overlay, line + textStart, static_cast<int>(length - textStart));
    m_collection.Add(overlay);
  }
  return true;
}
