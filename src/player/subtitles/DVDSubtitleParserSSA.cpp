/*
 * Lets libass parse the complete file and turns each event of the track into an overlay that
 * refers to the shared libass object. The overlays carry only times; what they show stays in the
 * track. Dispose gives up the parser's reference, and a later Open starts with a new object.
 */
#include "player/subtitles/DVDSubtitleParserSSA.h"

#include "core/Log.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDSubtitleStream.h"
#include "player/subtitles/DVDSubtitlesLibass.h"

#include <ass/ass.h>
#include <string>

CDVDSubtitleParserSSA::CDVDSubtitleParserSSA(std::unique_ptr<CDVDSubtitleStream> stream,
                                             const std::string& filename)
    : CDVDSubtitleParserText(std::move(stream), filename), m_libass(new CDVDSubtitlesLibass())
{}

CDVDSubtitleParserSSA::~CDVDSubtitleParserSSA()
{
  // In a destructor the call resolves to this class's own Dispose.
  Dispose();
}

bool CDVDSubtitleParserSSA::Open(CDVDStreamHints&)
{
  if (!OpenStream())
    return false;
  if (m_libass == nullptr)
    m_libass = new CDVDSubtitlesLibass();
  const std::string text = m_stream->ReadAll();
  if (!m_libass->CreateTrack(text.c_str(), static_cast<int>(text.size())))
    return false;

  const ass_event* events = m_libass->GetEvents();
  const int count = m_libass->GetEventCount();
  for (int i = 0; events != nullptr && i < count; ++i)
  {
    auto* overlay = new CDVDOverlaySSA(m_libass);
    // Milliseconds to microseconds: Start 1500 with Duration 2000 runs from 1500000 to 3500000.
    overlay->startTime = static_cast<double>(events[i].Start) * 1000.0;
    overlay->stopTime = static_cast<double>(events[i].Start + events[i].Duration) * 1000.0;
    overlay->replace = true;
    m_collection.Add(overlay);
  }
  m_collection.Sort();
  return true;
}

void CDVDSubtitleParserSSA::Dispose()
{
  if (m_libass != nullptr)
  {
    m_libass->Release();
    // Keeps a second Dispose, such as the destructor's, from releasing twice.
    m_libass = nullptr;
    CLog::Log(LOGINFO, "SSA Parser: Releasing reference to ASS Library");
  }
  CDVDSubtitleParserText::Dispose();
}
