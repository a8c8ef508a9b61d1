#pragma once

#include "player/subtitles/DVDSubtitleParser.h"

// SAMI: cues between SYNC tags; with two or more style classes, the file
// name may choose one language's paragraphs.
class CDVDSubtitleParserSami : public CDVDSubtitleParserText
{
public:
  using CDVDSubtitleParserText::CDVDSubtitleParserText;
  bool Open(CDVDStreamHints& hints) override;
};
