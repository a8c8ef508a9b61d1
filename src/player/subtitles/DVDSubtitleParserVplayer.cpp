/*
 * Reads cues that state only a start time, one per line. The stop of each is worked out from its
 * successor, so the loop keeps the previous overlay at hand and sets its end once the next start
 * is known.
 */
#include "player/subtitles/DVDSubtitleParserVplayer.h"

#include "core/RegExp.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDSubtitleStream.h"

#include <cstdlib>
#include <string>

namespace
{

constexpr double DefaultCueLength = 4 * 1000000.0;

} // namespace

bool CDVDSubtitleParserVplayer::Open(CDVDStreamHints&)
{
  if (!OpenStream())
    return false;
  CRegExp cue;
  if (!cue.RegComp("([0-9]+):([0-9]+):([0-9]+):([^|]*?)(\\|([^|]*?))?$"))
    return false;

  CDVDOverlayText* previous = nullptr;
  char line[1024];
  while (m_stream->ReadLine(line, sizeof(line)))
  {
    if (cue.RegFind(line) >= 0)
    {
      auto* overlay = new CDVDOverlayText();
      // 0:01:05 is 65 seconds, which gives 65000000.
      overlay->startTime = m_frameDuration * (3600.0 * std::atoi(cue.GetMatch(1).c_str()) +
                                              60.0 * std::atoi(cue.GetMatch(2).c_str()) +
                                              std::atoi(cue.GetMatch(3).c_str()));
      if (previous != nullptr)
      {
        // Cues at 10 and 12 seconds: the first stops at 12. At 10 and 20 it stops at 14.
        if (overlay->startTime - previous->startTime < DefaultCueLength)
          previous->stopTime = overlay->startTime;
        else
          previous->stopTime = previous->startTime + DefaultCueLength;
      }
      // Group 5 would include the bar; group 6 is the second line without it.
      for (const int group : {4, 6})
      {
        const std::string text = cue.GetMatch(group);
        if (text.empty())
          break;
        overlay->AddElement(new CDVDOverlayText::CElementText(text));
      }
      m_collection.Add(overlay);
      previous = overlay;
    }
    // A provisional end for the newest cue, which the next cue may shorten; the last cue keeps it.
    if (previous != nullptr)
      previous->stopTime = previous->startTime + DefaultCueLength;
  }
  return true;
}
