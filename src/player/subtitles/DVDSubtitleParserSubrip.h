/*
 * Declares the parser for cues timed by a "start --> stop" line.
 */
#pragma once

#include "player/subtitles/DVDSubtitleParser.h"

class CDVDSubtitleParserSubrip : public CDVDSubtitleParserText
{
public:
  using CDVDSubtitleParserText::CDVDSubtitleParserText;
  bool Open(CDVDStreamHints& hints) override;
};
