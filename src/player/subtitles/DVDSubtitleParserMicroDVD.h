#pragma once

#include "player/subtitles/DVDSubtitleParser.h"

// "{start}{stop}text" with frame numbers; the frame rate comes from the hints.
class CDVDSubtitleParserMicroDVD : public CDVDSubtitleParserText
{
public:
  using CDVDSubtitleParserText::CDVDSubtitleParserText;
  bool Open(CDVDStreamHints& hints) override;

private:
  double m_frameDuration = 0.0;
};
