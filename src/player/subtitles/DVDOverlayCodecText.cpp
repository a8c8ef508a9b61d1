/*
 * Turns a text packet into a text overlay, leaving out everything between braces. Open accepts the
 * stream and notes whether it is SSA, which Decode needs to know before it can find where the text
 * starts. Decode then cuts the text at the brace blocks and passes the runs between them to one
 * SAMI tag converter, or adds them as plain elements if its patterns do not compile. GetOverlay
 * passes the overlay and its reference on.
 */
#include "player/subtitles/DVDOverlayCodecText.h"

#include "core/Log.h"
#include "player/core/DVDStreamHints.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDSubtitleTagSami.h"

#include <libavcodec/codec_id.h>
#include <string>

namespace
{

// FFmpeg names the demuxed streams' codecs.
constexpr int CodecText = AV_CODEC_ID_TEXT;
constexpr int CodecSsa = AV_CODEC_ID_SSA;
constexpr int CodecSubrip = AV_CODEC_ID_SUBRIP;
constexpr int CodecSrt = AV_CODEC_ID_SRT;
// ReadOrder, Layer, Style, Name, MarginL, MarginR, MarginV, Effect.
constexpr int SsaFieldsBeforeText = 8;

} // namespace

CDVDOverlayCodecText::~CDVDOverlayCodecText()
{
  Dispose();
}

bool CDVDOverlayCodecText::Open(CDVDStreamHints& hints, CDVDDecoderOptions&)
{
  m_isSsa = hints.codec == CodecSsa;
  return hints.codec == CodecText || hints.codec == CodecSsa || hints.codec == CodecSubrip ||
         hints.codec == CodecSrt;
}

void CDVDOverlayCodecText::Dispose()
{
  if (m_overlay != nullptr)
    m_overlay->Release();
  m_overlay = nullptr;
}

int CDVDOverlayCodecText::Decode(DemuxPacket* packet)
{
  Dispose();
  if (packet == nullptr)
    return OverlayDecodeError;

  m_overlay = new CDVDOverlayText();
  CDVDOverlayCodec::MakeTimesAbsolute(m_overlay->startTime, m_overlay->stopTime, packet,
                                      m_overlay->replace);

  const char* text = reinterpret_cast<const char*>(packet->pData);
  const char* end = text + (packet->pData != nullptr && packet->iSize > 0 ? packet->iSize : 0);
  if (m_isSsa)
  {
    // Stops just behind the eighth comma, so later commas stay in the text:
    // 0,0,Default,,0,0,0,,Hi, you leaves Hi, you. With fewer commas text reaches end and the
    // overlay stays without text.
    for (int commas = 0; text < end && commas < SsaFieldsBeforeText; ++text)
      if (*text == ',')
        ++commas;
  }

  CDVDSubtitleTagSami converter;
  const bool compiled = converter.CompilePatterns();
  auto append = [&](const char* from, const char* to) {
    if (to <= from)
      return;
    if (compiled)
      converter.AppendLine(m_overlay, from, static_cast<int>(to - from), nullptr);
    else
      m_overlay->AddElement(new CDVDOverlayText::CElementText(from, static_cast<int>(to - from)));
  };

  const char* run = text;
  for (const char* at = text; at < end; ++at)
  {
    if (*at != '{')
      continue;
    append(run, at);
    const char* close = at + 1;
    while (close < end && *close != '}')
      ++close;
    const std::string tag(at + 1, close);
    CLog::Log(LOGINFO, "%s - Skipped formatting tag %s", "CDVDOverlayCodecText::Decode",
              tag.c_str());
    // A block without a closing brace swallows the rest of the packet. Stopping at end - 1 lets
    // the loop's increment land exactly on end, and run at end makes the last append do nothing.
    at = close < end ? close : end - 1;
    run = close < end ? close + 1 : end;
  }
  append(run, end);
  // Only after the last run, since a tag opened before a brace block may be closed behind it.
  converter.CloseOpenTags(m_overlay);
  return OverlayDecodeOverlay;
}

CDVDOverlay* CDVDOverlayCodecText::GetOverlay()
{
  CDVDOverlay* overlay = m_overlay;
  m_overlay = nullptr;
  return overlay;
}
