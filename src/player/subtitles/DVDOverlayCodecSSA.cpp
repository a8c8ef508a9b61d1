/*
 * Feeds SSA and ASS events to a libass object and hands out overlays that refer to it and carry
 * the time span to show. Open loads the header, Decode adds a packet's events and makes or extends
 * m_overlay, and GetOverlay gives out a new overlay once. The codec and its overlays hold separate
 * references to the libass object, so overlays keep theirs after Dispose or Reset has dropped the
 * codec's own.
 */
#include "player/subtitles/DVDOverlayCodecSSA.h"

#include "core/TextUtils.h"
#include "player/PlayerTime.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDSubtitlesLibass.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <libavcodec/codec_id.h>
#include <string>
#include <vector>

namespace
{

// FFmpeg names the demuxed streams' codecs.
constexpr int CodecSsa = AV_CODEC_ID_SSA;
constexpr int CodecAss = AV_CODEC_ID_ASS;

// Hours, minutes, seconds and hundredths in player time; 64 bits, since
// int microseconds end after about 35 minutes.
double Centiseconds(int h, int m, int s, int cs)
{
  // 0:01:02.50 is 6250 hundredths, giving 62,500,000.
  return 10000.0 * (static_cast<int64_t>(h) * 360000 + static_cast<int64_t>(m) * 6000 +
                    static_cast<int64_t>(s) * 100 + cs);
}

} // namespace

CDVDOverlayCodecSSA::~CDVDOverlayCodecSSA()
{
  Dispose();
}

bool CDVDOverlayCodecSSA::Open(CDVDStreamHints& hints, CDVDDecoderOptions&)
{
  if (hints.codec != CodecSsa && hints.codec != CodecAss)
    return false;
  Dispose();
  // Kept because Reset loads the header from it again.
  m_hints = hints;
  m_libass = new CDVDSubtitlesLibass();
  return m_libass->LoadHeader(m_hints.extraData, static_cast<int>(m_hints.extraSize));
}

void CDVDOverlayCodecSSA::Dispose()
{
  if (m_libass != nullptr)
    m_libass->Release();
  m_libass = nullptr;
  if (m_overlay != nullptr)
    m_overlay->Release();
  m_overlay = nullptr;
}

int CDVDOverlayCodecSSA::Decode(DemuxPacket* packet)
{
  if (packet == nullptr || m_libass == nullptr)
    return OverlayDecodeError;

  double pts = packet->dts != NOPTS_VALUE ? packet->dts : packet->pts;
  if (pts == NOPTS_VALUE)
    pts = 0.0;
  double duration = packet->duration == NOPTS_VALUE ? 0.0 : packet->duration;

  const char* data = reinterpret_cast<const char*>(packet->pData);
  const int size = data != nullptr && packet->iSize > 0 ? packet->iSize : 0;
  // Whole script lines carry their own times; other packets are added unchanged, with the packet's
  // time.
  if (size >= 9 && std::strncmp(data, "Dialogue:", 9) == 0)
  {
    const std::string text(data, static_cast<size_t>(size));
    for (std::string line : TextUtils::Tokenize(text, "\r\n"))
    {
      TextUtils::Trim(line);
      // The layer cannot be longer than its line.
      std::vector<char> layer(line.size() + 1, '\0');
      int sh, sm, ss, sc, eh, em, es, ec;
      // Nine fields must match: the layer and two four-part times. The %*c takes whatever
      // character stands before the hundredths.
      if (std::sscanf(line.c_str(), "%*[^:]:%[^,],%d:%d:%d%*c%d,%d:%d:%d%*c%d", layer.data(), &sh,
                      &sm, &ss, &sc, &eh, &em, &es, &ec) != 9)
        continue;
      const double begin = Centiseconds(sh, sm, ss, sc);
      const double end = Centiseconds(eh, em, es, ec);

      size_t comma = std::string::npos;
      size_t from = 0;
      for (int i = 0; i < 3; ++i)
      {
        comma = line.find(',', from);
        if (comma == std::string::npos)
          break;
        from = comma + 1;
      }
      if (comma == std::string::npos)
        continue;

      // The times are cut out and a running number goes in front. As the first line, "Dialogue:
      // 0,0:00:01.50,0:00:04.00,Default,,0,0,0,,Hi" becomes "0, 0,Default,,0,0,0,,Hi", with begin
      // 1,500,000 and a duration of 2,500,000.
      const std::string chunk = std::to_string(m_readOrder++) + "," + layer.data() + "," +
                                line.substr(comma + 1);
      m_libass->AddChunk(reinterpret_cast<const uint8_t*>(chunk.data()),
                         static_cast<int>(chunk.size()), begin, end - begin);
      if (pts > begin)
        pts = begin;
      if (duration < end - pts)
        duration = end - pts;
    }
  }
  else
    m_libass->AddChunk(packet->pData, size, pts, duration);

  // A packet with the same start needs no second overlay: its events are already added, so the
  // stop only moves later if need be.
  if (m_overlay != nullptr && m_overlay->startTime == pts)
  {
    m_overlay->stopTime = std::max(m_overlay->stopTime, pts + duration);
    return 0;
  }
  if (m_overlay != nullptr)
  {
    // The new overlay has replace set, so it takes on a later stop from the one before. If that
    // stops at 9,000,000 and the new one runs from 5,000,000 for 2,000,000, duration becomes
    // 4,000,000.
    if (m_overlay->stopTime > pts + duration)
      duration = m_overlay->stopTime - pts;
    m_overlay->Release();
  }
  m_overlay = new CDVDOverlaySSA(m_libass);
  m_overlay->startTime = pts;
  m_overlay->stopTime = pts + duration;
  m_output = true;
  return OverlayDecodeOverlay;
}

void CDVDOverlayCodecSSA::Reset()
{
  Dispose();
  m_readOrder = 0;
  m_output = false;
  // A new object leaves the old events behind, so the numbering can start again at 0.
  m_libass = new CDVDSubtitlesLibass();
  m_libass->LoadHeader(m_hints.extraData, static_cast<int>(m_hints.extraSize));
}

CDVDOverlay* CDVDOverlayCodecSSA::GetOverlay()
{
  if (!m_output || m_overlay == nullptr)
    return nullptr;
  m_output = false;
  // The codec keeps its own reference, since a later Decode may still extend this overlay.
  return m_overlay->Acquire();
}
