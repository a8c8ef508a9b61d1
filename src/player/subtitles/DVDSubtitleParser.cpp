#include "player/subtitles/DVDSubtitleParser.h"

#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDSubtitleStream.h"

CDVDOverlay* CDVDSubtitleParserCollection::Parse(double pts)
{
  CDVDOverlay* overlay = m_collection.Get(pts);
  return overlay != nullptr ? overlay->Clone() : nullptr;
}

CDVDSubtitleParserText::CDVDSubtitleParserText(std::unique_ptr<CDVDSubtitleStream> stream,
                                               const std::string& filename)
    : CDVDSubtitleParserCollection(filename), m_stream(std::move(stream))
{}

CDVDSubtitleParserText::~CDVDSubtitleParserText() = default;

bool CDVDSubtitleParserText::OpenStream()
{
  if (m_stream && m_stream->Rewind())
    return true;
  if (!m_stream)
    m_stream = std::make_unique<CDVDSubtitleStream>();
  return m_stream->Open(m_filename);
}
