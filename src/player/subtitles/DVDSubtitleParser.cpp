/*
 * Shared parts of the subtitle file parsers: opening the file, reading cues timed in frames, and
 * handing cues out. OpenStream must succeed before ReadFrameCues, which reads m_stream unchecked
 * and fills the collection that Parse later walks.
 */
#include "player/subtitles/DVDSubtitleParser.h"

#include "core/RegExp.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDSubtitleStream.h"
#include "player/subtitles/DVDSubtitleTagBraces.h"

#include <cstdlib>
#include <cstring>

CDVDOverlay* CDVDSubtitleParserCollection::Parse(double pts)
{
  CDVDOverlay* overlay = m_collection.Get(pts);
  // The collection keeps its own cue for another pass after a reset; the caller gets a clone.
  return overlay != nullptr ? overlay->Clone() : nullptr;
}

CDVDSubtitleParserText::CDVDSubtitleParserText(std::unique_ptr<CDVDSubtitleStream> stream,
                                               const std::string& filename)
    : CDVDSubtitleParserCollection(filename), m_stream(std::move(stream))
{}

CDVDSubtitleParserText::~CDVDSubtitleParserText() = default;

bool CDVDSubtitleParserText::OpenStream()
{
  // A stream given to the constructor is reused from its start; if it cannot rewind, the file is
  // opened by name.
  if (m_stream && m_stream->Rewind())
    return true;
  if (!m_stream)
    m_stream = std::make_unique<CDVDSubtitleStream>();
  return m_stream->Open(m_filename);
}

bool CDVDSubtitleParserText::ReadFrameCues(const char* pattern, double frameDuration)
{
  CRegExp frames;
  if (!frames.RegComp(pattern))
    return false;
  CDVDSubtitleTagBraces converter;

  char line[1024];
  while (m_stream->ReadLine(line, sizeof(line)))
  {
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\r')
      line[--length] = '\0';
    const int pos = frames.RegFind(line);
    if (pos < 0)
      continue;
    auto* overlay = new CDVDOverlayText();
    // The pattern must capture the start frame in group 1 and the end frame in group 2. With a
    // frame duration of 40000, frames 25 and 50 become 1000000 and 2000000.
    overlay->startTime = frameDuration * std::atoi(frames.GetMatch(1).c_str());
    overlay->stopTime = frameDuration * std::atoi(frames.GetMatch(2).c_str());
    // The text is whatever follows the whole match.
    const size_t textStart = static_cast<size_t>(pos) + frames.GetMatch(0).size();
    converter.AppendLine(overlay, line + textStart, static_cast<int>(length - textStart));
    m_collection.Add(overlay);
  }
  return true;
}
