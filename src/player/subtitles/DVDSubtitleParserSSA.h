#pragma once

#include "player/subtitles/DVDSubtitleParser.h"

class CDVDSubtitlesLibass;

// A whole SSA/ASS file as one libass track, one overlay per event.
class CDVDSubtitleParserSSA : public CDVDSubtitleParserText
{
public:
  CDVDSubtitleParserSSA(std::unique_ptr<CDVDSubtitleStream> stream, const std::string& filename);
  ~CDVDSubtitleParserSSA() override;
  bool Open(CDVDStreamHints& hints) override;
  void Dispose() override;

private:
  CDVDSubtitlesLibass* m_libass;
};
