/*
 * Reads bracketed cues, scaling both frame numbers by the fixed m_frameDuration.
 */
#include "player/subtitles/DVDSubtitleParserMPL2.h"

bool CDVDSubtitleParserMPL2::Open(CDVDStreamHints&)
{
  if (!OpenStream())
    return false;
  return ReadFrameCues("\\[([0-9]+)\\]\\[([0-9]+)\\]", m_frameDuration);
}
