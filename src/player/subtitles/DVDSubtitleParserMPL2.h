#pragma once

#include "player/subtitles/DVDSubtitleParser.h"

// "[start][stop]text" in tenths of a second.
class CDVDSubtitleParserMPL2 : public CDVDSubtitleParserText
{
public:
  using CDVDSubtitleParserText::CDVDSubtitleParserText;
  bool Open(CDVDStreamHints& hints) override;

private:
  double m_frameDuration = 100000.0;
};
