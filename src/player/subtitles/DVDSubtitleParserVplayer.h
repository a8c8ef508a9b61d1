#pragma once

#include "player/subtitles/DVDSubtitleParser.h"

// "h:m:s:text|text": a cue lasts to the next one, at most four seconds.
class CDVDSubtitleParserVplayer : public CDVDSubtitleParserText
{
public:
  using CDVDSubtitleParserText::CDVDSubtitleParserText;
  bool Open(CDVDStreamHints& hints) override;

private:
  double m_frameDuration = 1000000.0;
};
