/*
 * Decodes bitmap subtitles with FFmpeg and hands them out as image overlays. Open sets up the
 * decoder context, Decode turns one packet into an AVSubtitle and works out its player times, and
 * GetOverlay then gives one rectangle per call until it returns null. m_subtitleIndex links the
 * two: Decode sets it to 0, GetOverlay moves it on, and Flush puts it at -1 so that nothing is
 * given. The decoded subtitle is freed before the next decode, so overlays carry copies of the
 * pixels and palette.
 */
#include "player/subtitles/DVDOverlayCodecFFmpeg.h"

#include "core/Log.h"
#include "gui/GraphicContext.h"
#include "player/PlayerTime.h"
#include "player/core/DVDStreamHints.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/subtitles/DVDOverlay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

namespace
{

constexpr int ExtraDataSpare = 32;

} // namespace

// Defined here to keep FFmpeg's types out of the header; zeroed, so FreeSubtitle works before the
// first decode.
struct CDVDOverlayCodecFFmpeg::Subtitle
{
  AVSubtitle sub{};
};

CDVDOverlayCodecFFmpeg::CDVDOverlayCodecFFmpeg()
    : CDVDOverlayCodec("FFmpeg Subtitle Decoder"), m_subtitle(std::make_unique<Subtitle>())
{}

CDVDOverlayCodecFFmpeg::~CDVDOverlayCodecFFmpeg()
{
  Dispose();
}

bool CDVDOverlayCodecFFmpeg::Open(CDVDStreamHints& hints, CDVDDecoderOptions&)
{
  const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(hints.codec));
  if (codec == nullptr)
  {
    CLog::Log(LOGDEBUG, "%s - Unable to find codec %d", "CDVDOverlayCodecFFmpeg::Open",
              hints.codec);
    return false;
  }
  // If a later step fails, the context stays in m_context for Dispose to free.
  m_context = avcodec_alloc_context3(codec);
  if (m_context == nullptr)
    return false;
  m_context->debug = 0;
  m_context->workaround_bugs = FF_BUG_AUTODETECT;
  m_context->codec_tag = hints.codecTag;
  // Packet times go in as microseconds, unscaled, so both time bases are millionths of a second.
  m_context->time_base = AVRational{1, 1000000};
  m_context->pkt_timebase = AVRational{1, 1000000};

  if (hints.extraData != nullptr && hints.extraSize != 0)
  {
    // Comes from FFmpeg's allocator because avcodec_free_context frees it along with the context.
    m_context->extradata = static_cast<uint8_t*>(av_mallocz(hints.extraSize + ExtraDataSpare));
    if (m_context->extradata == nullptr)
      return false;
    m_context->extradata_size = static_cast<int>(hints.extraSize);
    std::memcpy(m_context->extradata, hints.extraData, hints.extraSize);

    // Extradata need not end in a zero, so strnlen bounds the text. A line such as "size: 720x576"
    // sets the frame to 720 by 576 before the decoder opens; lines that do not parse, or give a
    // zero size, are passed over.
    const std::string text(
        reinterpret_cast<const char*>(hints.extraData),
        strnlen(reinterpret_cast<const char*>(hints.extraData), hints.extraSize));
    size_t start = 0;
    while (start < text.size())
    {
      size_t end = text.find('\n', start);
      if (end == std::string::npos)
        end = text.size();
      const std::string line = text.substr(start, end - start);
      int width = 0;
      int height = 0;
      if (line.compare(0, 5, "size:") == 0 &&
          std::sscanf(line.c_str(), "size: %dx%d", &width, &height) == 2 && width > 0 && height > 0)
      {
        m_context->width = width;
        m_context->height = height;
        CLog::Log(LOGDEBUG, "%s - parsed extradata: size: %d x %d", "CDVDOverlayCodecFFmpeg::Open",
                  width, height);
      }
      start = end + 1;
    }
  }

  if (avcodec_open2(m_context, codec, nullptr) < 0)
  {
    CLog::Log(LOGDEBUG, "CDVDVideoCodecFFmpeg::Open() Unable to open codec");
    return false;
  }
  return true;
}

void CDVDOverlayCodecFFmpeg::Dispose()
{
  FreeSubtitle();
  // Also sets m_context to null, so Dispose may run again from the destructor, and Decode returns
  // an error from then on.
  avcodec_free_context(&m_context);
}

void CDVDOverlayCodecFFmpeg::FreeSubtitle()
{
  AVSubtitle& sub = m_subtitle->sub;
  for (unsigned i = 0; sub.rects != nullptr && i < sub.num_rects; ++i)
  {
    // GetOverlay leaves null entries for the rectangles it has given out.
    if (sub.rects[i] == nullptr)
      continue;
    av_freep(&sub.rects[i]->data[0]);
    av_freep(&sub.rects[i]->data[1]);
    av_freep(&sub.rects[i]->text);
    av_freep(&sub.rects[i]->ass);
    av_freep(&sub.rects[i]);
  }
  av_freep(&sub.rects);
  sub.num_rects = 0;
  sub.start_display_time = 0;
  sub.end_display_time = 0;
}

int CDVDOverlayCodecFFmpeg::Decode(DemuxPacket* packet)
{
  if (m_context == nullptr || packet == nullptr)
    return OverlayDecodeError;

  FreeSubtitle();
  // FFmpeg's readers may look further past the payload than a demux packet
  // is padded.
  const int size = packet->pData != nullptr && packet->iSize > 0 ? packet->iSize : 0;
  std::vector<uint8_t> data(static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  if (size > 0)
    std::memcpy(data.data(), packet->pData, static_cast<size_t>(size));

  AVPacket* avpkt = av_packet_alloc();
  if (avpkt == nullptr)
    return OverlayDecodeError;
  // The packet only borrows the vector's bytes; with no buffer reference set, av_packet_free
  // leaves them alone.
  avpkt->data = data.data();
  avpkt->size = size;
  avpkt->pts = packet->pts == NOPTS_VALUE ? AV_NOPTS_VALUE : static_cast<int64_t>(packet->pts);
  avpkt->dts = packet->dts == NOPTS_VALUE ? AV_NOPTS_VALUE : static_cast<int64_t>(packet->dts);

  int gotSubtitle = 0;
  const int used = avcodec_decode_subtitle2(m_context, &m_subtitle->sub, &gotSubtitle, avpkt);
  av_packet_free(&avpkt);
  if (used < 0)
  {
    CLog::Log(LOGERROR, "%s - avcodec_decode_subtitle returned failure",
              "CDVDOverlayCodecFFmpeg::Decode");
    Flush();
    return OverlayDecodeError;
  }
  if (used != size)
    CLog::Log(LOGWARNING, "%s - avcodec_decode_subtitle didn't consume the full packet",
              "CDVDOverlayCodecFFmpeg::Decode");
  if (!gotSubtitle)
    return OverlayDecodeBuffer;

  const AVSubtitle& sub = m_subtitle->sub;
  // A PGS bitmap is placed by the decoder's own time: with the packet at 10,000,000 and sub.pts at
  // 10,200,000 the offset is 200,000, and start comes out at 10,200,000.
  double offset = 0.0;
  if (m_context->codec_id == AV_CODEC_ID_HDMV_PGS_SUBTITLE && sub.format == 0 &&
      sub.pts != AV_NOPTS_VALUE && packet->pts != NOPTS_VALUE)
    offset = static_cast<double>(sub.pts) - packet->pts;

  m_startTime = static_cast<double>(sub.start_display_time) * 1000.0;
  m_stopTime = static_cast<double>(sub.end_display_time) * 1000.0;
  // The result is not needed, as GetOverlay sets replace on its overlays itself.
  bool replace = false;
  CDVDOverlayCodec::MakeTimesAbsolute(m_startTime, m_stopTime, packet, replace, offset);
  m_subtitleIndex = 0;
  return OverlayDecodeOverlay;
}

void CDVDOverlayCodecFFmpeg::Flush()
{
  FreeSubtitle();
  m_subtitleIndex = -1;
  if (m_context != nullptr)
    avcodec_flush_buffers(m_context);
}

CDVDOverlay* CDVDOverlayCodecFFmpeg::GetOverlay()
{
  if (m_subtitleIndex < 0)
    return nullptr;
  AVSubtitle& sub = m_subtitle->sub;

  if (sub.num_rects == 0 && m_subtitleIndex == 0)
  {
    // Nothing to draw: this ends whatever shows.
    auto* overlay = new CDVDOverlay(OverlayType::None);
    overlay->startTime = m_startTime;
    overlay->stopTime = 0.0;
    overlay->replace = true;
    // Moves past 0 so that the next call returns null instead of a second empty overlay.
    m_subtitleIndex = 1;
    return overlay;
  }
  if (sub.format != 0 || m_subtitleIndex >= static_cast<int>(sub.num_rects))
    return nullptr;
  AVSubtitleRect* rect = sub.rects[m_subtitleIndex];
  if (rect == nullptr || rect->data[0] == nullptr)
    return nullptr;

  // Read again for each rectangle, because the halving below changes these members.
  m_width = m_context->width;
  m_height = m_context->height;
  // DVB's standard-definition frame stands in when the stream gives no size.
  if (m_context->codec_id == AV_CODEC_ID_DVB_SUBTITLE && m_width == 0 && m_height == 0)
  {
    m_width = 720;
    m_height = 576;
  }

  int w = rect->w;
  int h = rect->h;
  const CGraphicContext* graphics = CGraphicContext::Created();
  if (graphics != nullptr && graphics->GetStereoMode() != RenderStereoModeOff)
  {
    // A rectangle over half the frame's height is treated as two stacked views, else one over half
    // its width as two side by side, and only the first view is kept. In a 1920x1080 frame, a
    // rectangle 800 rows high becomes 400 rows in a 1920x540 frame.
    if (h > m_height / 2)
    {
      m_height /= 2;
      h /= 2;
    }
    else if (w > m_width / 2)
    {
      m_width /= 2;
      w /= 2;
    }
  }

  auto* overlay = new CDVDOverlayImage();
  overlay->startTime = m_startTime;
  overlay->stopTime = m_stopTime;
  overlay->replace = true;
  overlay->forced = rect->flags != 0;
  overlay->linesize = w;
  if (w > 0 && h > 0)
  {
    overlay->data = static_cast<uint8_t*>(malloc(static_cast<size_t>(w) * h));
    // FFmpeg's rows may be wider than w; the copy packs them.
    for (int row = 0; overlay->data != nullptr && row < h; ++row)
      std::memcpy(overlay->data + static_cast<size_t>(row) * w,
                  rect->data[0] + static_cast<size_t>(row) * rect->linesize[0],
                  static_cast<size_t>(w));
  }
  if (rect->data[1] != nullptr && rect->nb_colors > 0)
  {
    overlay->palette = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * rect->nb_colors));
    if (overlay->palette != nullptr)
    {
      // Both sides hold 32-bit ARGB words in native order, so no conversion is needed.
      std::memcpy(overlay->palette, rect->data[1], sizeof(uint32_t) * rect->nb_colors);
      overlay->paletteColors = rect->nb_colors;
    }
  }
  overlay->x = rect->x;
  overlay->y = rect->y;
  overlay->width = w;
  overlay->height = h;
  overlay->sourceWidth = m_width;
  overlay->sourceHeight = m_height;

  av_freep(&rect->data[0]);
  av_freep(&rect->data[1]);
  av_freep(&rect->text);
  av_freep(&rect->ass);
  av_freep(&sub.rects[m_subtitleIndex]);
  ++m_subtitleIndex;
  return overlay;
}
