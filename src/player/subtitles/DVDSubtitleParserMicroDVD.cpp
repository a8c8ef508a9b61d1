/*
 * Turns the hinted frame rate into microseconds per frame and reads the cues with it.
 */
#include "player/subtitles/DVDSubtitleParserMicroDVD.h"

#include "core/Log.h"
#include "player/core/DVDStreamHints.h"

bool CDVDSubtitleParserMicroDVD::Open(CDVDStreamHints& hints)
{
  if (!OpenStream())
    return false;
  CLog::Log(LOGDEBUG, "%s - framerate %d:%d", "CDVDSubtitleParserMicroDVD::Open", hints.fpsRate,
            hints.fpsScale);
  // Also keeps the division from a zero rate; 24000:1001 gives about 41708.3, the fallback is 25
  // frames a second.
  if (hints.fpsRate < 1 || hints.fpsScale < 1)
    m_frameDuration = 40000.0;
  else
    m_frameDuration = 1000000.0 * hints.fpsScale / hints.fpsRate;

  return ReadFrameCues("\\{([0-9]+)\\}\\{([0-9]+)\\}", m_frameDuration);
}
