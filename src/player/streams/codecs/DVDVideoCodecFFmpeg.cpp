/*
 * Decodes video through FFmpeg, with DXVA2 hardware when it can be had and frame threads or plain
 * software otherwise. Decode sends one packet and ReceivePictures takes a frame back, passing it
 * through the hardware decoder or a filter graph; GetPicture then describes what is in m_pFrame.
 * Filters chosen by SetFilters wait in m_filters_next until the next software frame arrives. When
 * hardware setup fails during format negotiation, m_decoderState records it, Decode answers
 * DECODE_REOPEN, and Reopen opens the codec again with frame threads.
 */
#include "player/streams/codecs/DVDVideoCodecFFmpeg.h"

#include "core/Log.h"
#include "jobs/services/CPUInfo.h"
#include "player/streams/codecs/CodecServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

struct FormatRow
{
  AVPixelFormat pixel;
  int render;
};

// One table both ways; a render format takes the first row naming it.
constexpr FormatRow FormatTable[] = {
    {AV_PIX_FMT_YUV420P, RENDER_FMT_YUV420P},       {AV_PIX_FMT_YUVJ420P, RENDER_FMT_YUV420P},
    {AV_PIX_FMT_YUV420P10LE, RENDER_FMT_YUV420P10}, {AV_PIX_FMT_YUV420P16LE, RENDER_FMT_YUV420P16},
    {AV_PIX_FMT_UYVY422, RENDER_FMT_UYVY422},       {AV_PIX_FMT_YUYV422, RENDER_FMT_YUYV422},
    {AV_PIX_FMT_DXVA2_VLD, RENDER_FMT_DXVA},
};

// A pixel format outside the table gives RENDER_FMT_NONE.
int RenderFormatOf(int pixel)
{
  for (const auto& row : FormatTable)
  {
    if (row.pixel == pixel)
      return row.render;
  }
  return RENDER_FMT_NONE;
}

// RENDER_FMT_YUV420P yields AV_PIX_FMT_YUV420P, since that row comes before the YUVJ420P one.
int PixelFormatOf(int render)
{
  for (const auto& row : FormatTable)
  {
    if (row.render == render)
      return row.pixel;
  }
  return AV_PIX_FMT_NONE;
}

// The player and FFmpeg mark a missing time differently, so the marker is translated rather than
// cast. Fractions of a microsecond are cut off.
int64_t ToAvTime(double time)
{
  if (time == NOPTS_VALUE)
    return AV_NOPTS_VALUE;
  return static_cast<int64_t>(time);
}

// Halves away from zero.
int Rint(double value)
{
  return static_cast<int>(std::round(value));
}

bool UseDxva2()
{
  return CSettings::Get().GetBool(CSettings::SETTING_VIDEOPLAYER_USEDXVA2);
}

AVPixelFormat GetFormatCallback(AVCodecContext* avctx, const AVPixelFormat* formats)
{
  // The list is passed on as int pointers, which needs the enum to have the size of an int.
  static_assert(sizeof(AVPixelFormat) == sizeof(int));
  return static_cast<AVPixelFormat>(
      CDVDVideoCodecFFmpeg::GetFormat(avctx, reinterpret_cast<const int*>(formats)));
}

} // namespace

// Also frees what an Open that failed halfway has left behind.
CDVDVideoCodecFFmpeg::~CDVDVideoCodecFFmpeg()
{
  Dispose();
}

// Returns false at the first failure without cleaning up; whatever was allocated by then stays in
// the members until Dispose. Context fields and options have to be set before avcodec_open2, which
// acts on them.
bool CDVDVideoCodecFFmpeg::Open(const CDVDStreamHints& hints, CDVDDecoderOptions& options)
{
  // Reopen passes the members themselves, so they must not be assigned to themselves.
  if (&hints != &m_hints)
    m_hints = hints;
  if (&options != &m_options)
    m_options = options;

  // The pixel formats the renderer takes without conversion, closed by AV_PIX_FMT_NONE. YUVJ420P
  // is the same layout as YUV420P with full range, so it is accepted along with it; otherwise such
  // frames would go through a needless filter graph.
  m_formats.clear();
  for (int render : m_options.formats)
  {
    m_formats.push_back(PixelFormatOf(render));
    if (render == RENDER_FMT_YUV420P)
      m_formats.push_back(AV_PIX_FMT_YUVJ420P);
  }
  m_formats.push_back(AV_PIX_FMT_NONE);
  m_iOrientation = m_hints.orientation;

  const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(m_hints.codec));
  if (!codec)
  {
    CLog::Log(LOGDEBUG, "CDVDVideoCodecFFmpeg::Open() Unable to find codec %d", m_hints.codec);
    return false;
  }
  CLog::Log(LOGNOTICE, "CDVDVideoCodecFFmpeg::Open() Using codec: %s",
            codec->long_name ? codec->long_name : codec->name);

  m_pCodecContext = avcodec_alloc_context3(codec);
  if (!m_pCodecContext)
    return false;
  // Kept so that NegotiateFormat can put it back once a hardware decoder has been released.
  m_defaultGetBuffer = m_pCodecContext->get_buffer2;
  // FFmpeg calls get_format as a plain function; this pointer leads GetFormat back to the object.
  m_pCodecContext->opaque = this;
  m_pCodecContext->debug = 0;
  m_pCodecContext->workaround_bugs = FF_BUG_AUTODETECT;
  m_pCodecContext->get_format = GetFormatCallback;
  m_pCodecContext->codec_tag = m_hints.codecTag;
  // Packet times are player times, so best-effort times come out in µs.
  m_pCodecContext->pkt_timebase = AVRational{1, static_cast<int>(TIME_BASE)};

  // Hardware is tried only from DECODER_STATE_NONE, and Dispose does not reset the state. After
  // DECODER_STATE_HARDWARE_FAILED a reopen therefore takes the last branch and cannot loop back
  // into hardware.
  if (m_hints.software)
  {
    m_decoderState = DECODER_STATE_SOFTWARE;
  }
  else if (UseDxva2() && m_decoderState == DECODER_STATE_NONE)
  {
    m_decoderState = DECODER_STATE_HARDWARE;
  }
  else
  {
    // Twelve processors give 8 threads. With one processor thread_count keeps FFmpeg's default.
    const int threads = std::min(g_cpuInfo.GetCPUCount(), 8);
    if (threads > 1)
      m_pCodecContext->thread_count = threads;
    m_pCodecContext->thread_type = FF_THREAD_FRAME;
    m_decoderState = DECODER_STATE_FRAME_THREADS;
    CLog::Log(LOGDEBUG, "CDVDVideoCodecFFmpeg - open frame threaded with %d threads", threads);
  }

  m_pCodecContext->coded_height = m_hints.height;
  m_pCodecContext->coded_width = m_hints.width;
  m_pCodecContext->bits_per_coded_sample = m_hints.bitsPerPixel;

  if (m_hints.extraData && m_hints.extraSize > 0)
  {
    // FFmpeg's bit readers may read past the end, so the copy carries zeroed padding. It has to
    // come from FFmpeg's allocator because the context frees it.
    m_pCodecContext->extradata = static_cast<uint8_t*>(
        av_mallocz(m_hints.extraSize + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!m_pCodecContext->extradata)
      return false;
    m_pCodecContext->extradata_size = static_cast<int>(m_hints.extraSize);
    std::memcpy(m_pCodecContext->extradata, m_hints.extraData, m_hints.extraSize);
  }

  if (const int skip = CAdvancedSettings::GetInstance().skipLoopFilter; skip != 0)
    m_pCodecContext->skip_loop_filter = static_cast<AVDiscard>(skip);

  for (const auto& option : m_options.keys)
  {
    // "surfaces" is not an FFmpeg option: it is kept for the hardware decoder's Open. The other
    // options go to the codec context, and one that it rejects is ignored.
    if (option.name == "surfaces")
      m_uSurfacesCount = static_cast<unsigned>(std::atoi(option.value.c_str()));
    else
      av_opt_set(m_pCodecContext, option.name.c_str(), option.value.c_str(), 0);
  }

  if (avcodec_open2(m_pCodecContext, codec, nullptr) < 0)
  {
    CLog::Log(LOGDEBUG, "CDVDVideoCodecFFmpeg::Open() Unable to open codec");
    return false;
  }

  m_pFrame = av_frame_alloc();
  m_pFilterFrame = av_frame_alloc();
  m_pPacket = av_packet_alloc();
  if (!m_pFrame || !m_pFilterFrame || !m_pPacket)
    return false;
  m_started = false;
  m_decoderPts = NOPTS_VALUE;
  m_dts = NOPTS_VALUE;
  m_lastWantedData = false;
  m_draining = false;
  UpdateName();
  return true;
}

// May be called repeatedly or after a failed Open: the free functions accept null and reset the
// pointers. The context goes before the hardware decoder, as it may still refer to what that
// decoder set up.
void CDVDVideoCodecFFmpeg::Dispose()
{
  av_frame_free(&m_pFrame);
  av_frame_free(&m_pFilterFrame);
  av_packet_free(&m_pPacket);
  if (m_pCodecContext)
  {
    // avcodec_free_context closes the codec and frees the extra data.
    avcodec_free_context(&m_pCodecContext);
  }
  if (m_pHardware)
  {
    m_pHardware->Release();
    m_pHardware = nullptr;
  }
  FilterClose();
}

// After a failed open nothing stays allocated, and Decode then answers DECODE_ERROR because there
// is no context.
void CDVDVideoCodecFFmpeg::Reopen()
{
  Dispose();
  if (!Open(m_hints, m_options))
    Dispose();
}

void CDVDVideoCodecFFmpeg::UpdateName()
{
  if (m_pCodecContext && m_pCodecContext->codec)
    m_name = std::string("ff-") + m_pCodecContext->codec->name;
  else
    m_name = "ffmpeg";
  if (m_pHardware)
    m_name += std::string("-") + m_pHardware->Name();
}

int CDVDVideoCodecFFmpeg::GetFormat(AVCodecContext* avctx, const int* formats)
{
  auto* self = static_cast<CDVDVideoCodecFFmpeg*>(avctx->opaque);
  return self->NegotiateFormat(avctx, formats);
}

// Called by FFmpeg from inside decoding when it needs an output format, and again when the
// stream's parameters change. Outside DECODER_STATE_HARDWARE, FFmpeg's own choice stands.
int CDVDVideoCodecFFmpeg::NegotiateFormat(AVCodecContext* avctx, const int* formats)
{
  const auto* offered = reinterpret_cast<const AVPixelFormat*>(formats);
  if (m_decoderState != DECODER_STATE_HARDWARE)
    return avcodec_default_get_format(avctx, offered);
  // VC-1 without a known profile is left to software. The state remains DECODER_STATE_HARDWARE, so
  // this does not cause a reopen.
  if (avctx->codec_id == AV_CODEC_ID_VC1 && avctx->profile == FF_PROFILE_UNKNOWN)
    return avcodec_default_get_format(avctx, offered);

  // A decoder from an earlier negotiation was opened for the old parameters. It is released and
  // its hooks on the context are cleared before a new one is opened.
  if (m_pHardware)
  {
    m_pHardware->Release();
    m_pHardware = nullptr;
    UpdateName();
    avctx->get_buffer2 = m_defaultGetBuffer;
    avctx->slice_flags = 0;
    avctx->hwaccel_context = nullptr;
  }

  for (const int* format = formats; *format != AV_PIX_FMT_NONE; ++format)
  {
    if (*format != AV_PIX_FMT_DXVA2_VLD || !UseDxva2())
      continue;
    CLog::Log(LOGNOTICE, "CDVDVideoCodecFFmpeg::GetFormat - Creating DXVA(%ix%i)", avctx->width,
              avctx->height);
    IHardwareDecoder* decoder = GetServices<CodecServices>()->createHardwareDecoder();
    if (!decoder)
      continue;
    if (decoder->Open(avctx, m_pCodecContext, *format, m_uSurfacesCount))
    {
      m_pHardware = decoder;
      UpdateName();
      return *format;
    }
    // A decoder that did not open is dropped here and never reaches m_pHardware; the search goes
    // on with the next offered format.
    decoder->Release();
  }

  // One line per open: the reopen that follows chooses frame threads.
  CLog::Log(LOGNOTICE, "CDVDVideoCodecFFmpeg::GetFormat - no hardware decoder, decoding in "
                       "software");
  // This runs inside an FFmpeg call, where the context cannot be closed. The state only records
  // the failure, and Decode or ReceivePictures turns it into DECODE_REOPEN once FFmpeg has
  // returned.
  m_decoderState = DECODER_STATE_HARDWARE_FAILED;
  return avcodec_default_get_format(avctx, offered);
}

// Remembers that the decoder ran dry, which is what allows the next call without data to start a
// drain.
int CDVDVideoCodecFFmpeg::WantsData()
{
  m_lastWantedData = true;
  return DECODE_WANTS_DATA;
}

// With data, sends one packet and tries to take a picture. Without data, fetches pictures still
// held, first from the hardware decoder or the filter graph, then from the codec.
int CDVDVideoCodecFFmpeg::Decode(uint8_t* data, int size, double dts, double pts)
{
  if (!m_pCodecContext)
    return DECODE_ERROR;
  if (data)
    m_iLastKeyframe++;

  if (m_pHardware)
  {
    const int result = data ? m_pHardware->Check(m_pCodecContext)
                            : m_pHardware->Decode(m_pCodecContext, nullptr);
    // Any nonzero result goes back before the packet is sent, so the caller's data is still unused
    // at this point.
    if (result)
      return result;
  }

  if (m_pFilterGraph && !data)
  {
    // A graph can give more pictures than it got, as yadif does with one per field. The extra ones
    // are collected here before the codec is asked again.
    const int result = FilterProcess(nullptr);
    if (result != DECODE_WANTS_DATA)
      return result;
  }

  if (data)
  {
    m_dts = dts;
    m_lastWantedData = false;
    // After the end-of-stream packet FFmpeg refuses further data until it is flushed.
    if (m_draining)
    {
      // Data after a drain: the decoder starts over.
      avcodec_flush_buffers(m_pCodecContext);
      m_draining = false;
    }
    av_packet_unref(m_pPacket);
    m_pPacket->data = data;
    m_pPacket->size = size;
    m_pPacket->pts = ToAvTime(pts);
    m_pPacket->dts = ToAvTime(dts);
    m_pPacket->flags = AV_PKT_FLAG_KEY;
    const int sent = avcodec_send_packet(m_pCodecContext, m_pPacket);
    // The memory belongs to the caller, so the packet must not keep pointing at it after the call.
    m_pPacket->data = nullptr;
    m_pPacket->size = 0;
    if (m_decoderState == DECODER_STATE_HARDWARE_FAILED && !m_pHardware)
      return DECODE_REOPEN;
    // EAGAIN is not an error here: the codec has pictures waiting, and ReceivePictures below takes
    // one.
    if (sent < 0 && sent != AVERROR(EAGAIN))
    {
      if (m_pHardware && (m_pHardware->Check(m_pCodecContext) & DECODE_NO_BUFFER))
        return m_pHardware->Decode(m_pCodecContext, nullptr);
      CLog::Log(LOGERROR, "%s - avcodec_decode_video returned failure",
                "CDVDVideoCodecFFmpeg::Decode");
      return DECODE_ERROR;
    }
  }
  else if (m_lastWantedData && !m_draining)
  {
    // Asked for pictures after the decoder wanted data: the end of the
    // stream, so it gives up the ones it holds back.
    avcodec_send_packet(m_pCodecContext, nullptr);
    m_draining = true;
  }

  return ReceivePictures();
}

// Loops until there is a picture to hand out, the codec needs data, or an error occurs. With frame
// threads an error or a format change can surface here rather than when the packet was sent, so
// the checks of Decode are repeated.
int CDVDVideoCodecFFmpeg::ReceivePictures()
{
  for (;;)
  {
    const int received = avcodec_receive_frame(m_pCodecContext, m_pFrame);
    if (m_decoderState == DECODER_STATE_HARDWARE_FAILED && !m_pHardware)
      return DECODE_REOPEN;
    m_iLastKeyframe = std::max(m_iLastKeyframe, m_pCodecContext->has_b_frames + 2);

    if (received == AVERROR(EAGAIN))
      return WantsData();
    if (received == AVERROR_EOF)
    {
      // The codec is empty but the graph may still hold pictures. They go out one per call; only
      // when none is left is the codec flushed, which makes it accept packets again.
      const int result = DrainFilters();
      if (result != DECODE_WANTS_DATA)
        return result;
      avcodec_flush_buffers(m_pCodecContext);
      m_draining = false;
      return WantsData();
    }
    if (received < 0)
    {
      if (m_pHardware && (m_pHardware->Check(m_pCodecContext) & DECODE_NO_BUFFER))
        return m_pHardware->Decode(m_pCodecContext, nullptr);
      CLog::Log(LOGERROR, "%s - avcodec_decode_video returned failure",
                "CDVDVideoCodecFFmpeg::Decode");
      return DECODE_ERROR;
    }

    // Until m_started is set, FillPictureCommon marks pictures as dropped, since they may refer to
    // pictures that were never decoded.
    if (m_pFrame->key_frame)
    {
      m_started = true;
      m_iLastKeyframe = m_pCodecContext->has_b_frames + 2;
    }
    m_iLastKeyframe = std::min(m_iLastKeyframe, 300);
    // These two codecs count as started with their first picture, whether or not it is a key
    // frame.
    if (m_pCodecContext->codec_id == AV_CODEC_ID_H264 ||
        m_pCodecContext->codec_id == AV_CODEC_ID_SVQ3)
      m_started = true;

    if (!m_pHardware)
    {
      const int pixFmt = m_pFrame->format;
      // A frame in a format the renderer does not take needs a graph even when no filter was asked
      // for.
      const bool convert = std::find(m_formats.begin(), m_formats.end(), pixFmt) == m_formats.end();
      // A graph is built for one format and size, so a change of either needs a new one, as does a
      // new filter string.
      const bool rebuild = m_filters != m_filters_next ||
                           (m_pFilterGraph &&
                            (m_filterFormat != pixFmt || m_filterWidth != m_pFrame->width ||
                             m_filterHeight != m_pFrame->height));
      if (rebuild || (convert && !m_pFilterGraph))
      {
        m_filters = m_filters_next;
        // If the graph cannot be built, the picture goes on unfiltered. m_filters already equals
        // m_filters_next, so a failed filter is not tried again for each frame, except where
        // conversion is needed.
        if (FilterOpen(m_filters, convert) < 0)
          FilterClose();
      }
    }

    int result = DECODE_PICTURE;
    if (m_pHardware)
      result = m_pHardware->Decode(m_pCodecContext, m_pFrame);
    else if (m_pFilterGraph)
      result = FilterProcess(m_pFrame);
    // The hardware decoder lost its state, so the codec is flushed too. The flag still reaches the
    // caller, which has to feed its kept packets again.
    if (result & DECODE_FLUSHED)
      Reset();
    // A filter that waits for more frames: take the decoder's next one.
    if (result == DECODE_WANTS_DATA && !m_pHardware)
      continue;
    if (result & DECODE_WANTS_DATA)
      m_lastWantedData = true;
    return result;
  }
}

// Empties the graph at the end of the stream, one picture per call; DECODE_WANTS_DATA means
// nothing is left.
int CDVDVideoCodecFFmpeg::DrainFilters()
{
  if (!m_pFilterGraph)
    return DECODE_WANTS_DATA;
  // A null frame tells the graph that its input has ended. m_filterEof makes sure this happens
  // once, though the function runs again for each remaining picture.
  if (!m_filterEof)
  {
    m_filterEof = true;
    if (av_buffersrc_add_frame(m_pFilterIn, nullptr) < 0)
    {
      FilterClose();
      return DECODE_WANTS_DATA;
    }
  }
  const int result = FilterProcess(nullptr);
  if (result == DECODE_PICTURE)
    return result;
  // The graph is spent; the next picture builds a new one.
  FilterClose();
  // With m_filters empty, a wanted filter string differs from it again, and the next frame
  // rebuilds the graph.
  m_filters.clear();
  return DECODE_WANTS_DATA;
}

// Drops what codec, hardware decoder and graph hold, for instance after a seek. m_filters_next is
// kept, so the chosen filters return with the next frame.
void CDVDVideoCodecFFmpeg::Reset()
{
  m_started = false;
  m_decoderPts = NOPTS_VALUE;
  m_lastWantedData = false;
  m_draining = false;
  if (m_pCodecContext)
  {
    m_iLastKeyframe = m_pCodecContext->has_b_frames;
    avcodec_flush_buffers(m_pCodecContext);
  }
  if (m_pHardware)
    m_pHardware->Reset();
  m_filters.clear();
  FilterClose();
}

// Takes the coded size when it is 1 to 9 smaller than the frame: 1088 with coded 1080 gives 1080.
// With a difference of 10 or more, or a coded size of 0, the frame size stays.
unsigned CDVDVideoCodecFFmpeg::CroppedSize(int frameSize, int codedSize)
{
  if (codedSize != 0 && codedSize < frameSize && codedSize > frameSize - 10)
    return static_cast<unsigned>(codedSize);
  return static_cast<unsigned>(frameSize);
}

// Applies the sample aspect by shrinking one side, so the result never exceeds the picture's
// width. 720x480 at 8:9 has aspect 1.333 and becomes 640x480. 720x576 at 16:15 would need a width
// of 768, so the width stays 720 and the height becomes 540.
void CDVDVideoCodecFFmpeg::DisplaySize(unsigned width, unsigned height, int sarNum, int sarDen,
                                       unsigned& displayWidth, unsigned& displayHeight)
{
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  float aspect = 0.0f;
  if (sarNum != 0 && sarDen != 0)
    aspect = static_cast<float>(static_cast<double>(sarNum) / sarDen) * w / h;
  // An unknown sample aspect is treated as square pixels.
  if (aspect <= 0.0f)
    aspect = w / h;
  displayHeight = height;
  displayWidth = static_cast<unsigned>(Rint(h * aspect)) & ~2u;
  if (displayWidth > width)
  {
    displayWidth = width;
    displayHeight = static_cast<unsigned>(Rint(w / aspect)) & ~2u;
  }
}

bool CDVDVideoCodecFFmpeg::FillPictureCommon(DecodedPicture* picture)
{
  // A frame without content has format -1.
  if (!m_pFrame || m_pFrame->format < 0)
    return false;
  const AVFrame* frame = m_pFrame;

  picture->width = CroppedSize(frame->width, m_pCodecContext->coded_width);
  picture->height = CroppedSize(frame->height, m_pCodecContext->coded_height);
  DisplaySize(picture->width, picture->height, frame->sample_aspect_ratio.num,
              frame->sample_aspect_ratio.den, picture->displayWidth, picture->displayHeight);

  picture->pts = NOPTS_VALUE;
  picture->stereoMode[0] = '\0';
  if (const AVDictionaryEntry* entry = av_dict_get(frame->metadata, "stereo_mode", nullptr, 0))
  {
    std::strncpy(picture->stereoMode, entry->value, sizeof(picture->stereoMode));
    // strncpy writes no terminator when the value fills the array, so at most 31 characters are
    // kept.
    picture->stereoMode[sizeof(picture->stereoMode) - 1] = '\0';
  }

  // FFmpeg counts extra fields, the player whole pictures: a repeat_pict of 1 becomes 0.5.
  picture->repeatPicture = 0.5 * frame->repeat_pict;
  picture->flags = PICTURE_ALLOCATED;
  if (frame->interlaced_frame)
    picture->flags |= PICTURE_INTERLACED;
  if (frame->top_field_first)
    picture->flags |= PICTURE_TOP_FIELD_FIRST;

  picture->chromaPosition = static_cast<unsigned>(m_pCodecContext->chroma_sample_location);
  picture->colorPrimaries = static_cast<unsigned>(m_pCodecContext->color_primaries);
  picture->colorTransfer = static_cast<unsigned>(m_pCodecContext->color_trc);
  // The field has four bits, so the value is masked to fit.
  picture->colorMatrix = static_cast<unsigned>(m_pCodecContext->colorspace) & 0xf;
  picture->colorRange = (m_pCodecContext->color_range == AVCOL_RANGE_JPEG ||
                         m_pCodecContext->pix_fmt == AV_PIX_FMT_YUVJ420P)
                            ? 1
                            : 0;

  // This FFmpeg hands out no quantiser tables.
  picture->qpTable = nullptr;
  picture->qStride = 0;
  picture->qScaleType = 0;

  // The packet's dts is given to one picture only and then cleared, so a second picture from the
  // same packet does not repeat it. A picture with repeated fields gets none.
  picture->dts = picture->repeatPicture == 0.0 ? m_dts : NOPTS_VALUE;
  m_dts = NOPTS_VALUE;

  const int64_t bestEffort = frame->best_effort_timestamp;
  picture->pts = bestEffort == AV_NOPTS_VALUE ? NOPTS_VALUE : static_cast<double>(bestEffort);
  // A picture with the same time as the one before passes without times, so that the same time is
  // not handed out twice in a row.
  if (picture->pts != NOPTS_VALUE && picture->pts == m_decoderPts)
  {
    picture->repeatPicture = -0.5;
    picture->pts = NOPTS_VALUE;
    picture->dts = NOPTS_VALUE;
  }
  m_decoderPts = picture->pts;

  if (m_requestSkipDeint)
  {
    picture->flags |= PICTURE_SKIP_DEINTERLACE;
    m_skippedDeint = 1;
  }
  else
  {
    m_skippedDeint = 0;
  }
  // A skip request covers a single picture; SetDropState has to ask again for the next.
  m_requestSkipDeint = false;

  picture->flags |= static_cast<unsigned>(m_codecControlFlags);
  if (!m_started)
    picture->flags |= PICTURE_DROPPED;
  return true;
}

// Describes the frame the last Decode left in m_pFrame. The planes are not copied, so they are
// valid only until that frame is replaced or released.
bool CDVDVideoCodecFFmpeg::GetPicture(DecodedPicture* picture)
{
  if (m_pHardware)
    return m_pHardware->GetPicture(m_pCodecContext, m_pFrame, picture);
  if (!FillPictureCommon(picture))
    return false;
  for (int i = 0; i < 4; ++i)
  {
    picture->data[i] = m_pFrame->data[i];
    picture->lineSize[i] = m_pFrame->linesize[i];
  }
  picture->extendedFormat = 0;
  // A frame without pixels is still returned, for its times, but marked as dropped.
  if (!picture->data[0])
    picture->flags |= PICTURE_DROPPED;
  picture->format = RenderFormatOf(m_pFrame->format);
  return true;
}

void CDVDVideoCodecFFmpeg::SetDropState(bool drop)
{
  if (!m_pCodecContext)
    return;
  AVDiscard skip = AVDISCARD_DEFAULT;
  // Where the hardware can skip deinterlacing, time is saved there and every picture is still
  // decoded. Otherwise the codec leaves out pictures that no other refers to, which does not harm
  // the rest.
  if (drop && m_pHardware && m_pHardware->AllowsDeinterlaceSkip())
  {
    m_requestSkipDeint = true;
  }
  else
  {
    m_requestSkipDeint = false;
    skip = drop ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
  }
  m_pCodecContext->skip_frame = skip;
  m_pCodecContext->skip_idct = skip;
  m_pCodecContext->skip_loop_filter = skip;
}

// Stores the filter string for ReceivePictures to apply and returns the flags that were accepted;
// 0 under hardware decoding, where no graph is used.
unsigned CDVDVideoCodecFFmpeg::SetFilters(unsigned flags)
{
  m_filters_next.clear();
  if (m_pHardware)
    return 0;
  if (flags & FILTER_ROTATE)
  {
    switch (m_iOrientation)
    {
      case 90:
        m_filters_next = "transpose=1";
        break;
      case 180:
        m_filters_next = "vflip,hflip";
        break;
      case 270:
        m_filters_next = "transpose=2";
        break;
      default:
        break;
    }
  }
  if (!(flags & FILTER_YADIF))
    return flags;
  // Mode 0 gives one picture per frame, mode 1 one per field, and -1 detects the field order.
  // FILTER_YADIF with FILTER_FLAGGED_ONLY gives "yadif=1:-1:1", which leaves frames not flagged as
  // interlaced alone.
  m_filters_next = (flags & FILTER_HALF_RATE) ? "yadif=0:-1" : "yadif=1:-1";
  if (flags & FILTER_FLAGGED_ONLY)
    m_filters_next += ":1";
  // Of the deinterlacer bits only FILTER_YADIF is confirmed: 0x1f comes back as 0x11.
  return flags & ~(0x02u | 0x04u | 0x08u);
}

unsigned CDVDVideoCodecFFmpeg::GetHeldPictureLimit()
{
  return m_pHardware ? m_pHardware->GetHeldPictureLimit() : 0;
}

bool CDVDVideoCodecFFmpeg::GetCodecStats(double& pts, int& droppedPictures)
{
  // Falls back to the last packet's dts when the last picture had no time. A droppedPictures of -1
  // means that no deinterlacing was skipped.
  pts = m_decoderPts == NOPTS_VALUE ? m_dts : m_decoderPts;
  droppedPictures = m_skippedDeint ? m_skippedDeint : -1;
  return true;
}

// Builds source, filters and sink for the frame now in m_pFrame, which must be set. On a negative
// result a half-built graph may remain, and the caller must call FilterClose.
int CDVDVideoCodecFFmpeg::FilterOpen(const std::string& filters, bool scale)
{
  FilterClose();
  if (filters.empty() && !scale)
    return 0;
  if (m_pHardware)
  {
    CLog::Log(LOGWARNING,
              "CDVDVideoCodecFFmpeg::FilterOpen - skipped opening filters on hardware decode");
    return 0;
  }

  m_pFilterGraph = avfilter_graph_alloc();
  if (!m_pFilterGraph)
  {
    CLog::Log(LOGERROR, "CDVDVideoCodecFFmpeg::FilterOpen - unable to alloc filter graph");
    return -1;
  }

  // A numerator of 0 means not set; 1/1 then takes its place, so that the source gets usable
  // values.
  const AVRational timeBase = m_pCodecContext->time_base.num ? m_pCodecContext->time_base
                                                             : AVRational{1, 1};
  const AVRational aspect = m_pCodecContext->sample_aspect_ratio.num
                                ? m_pCodecContext->sample_aspect_ratio
                                : AVRational{1, 1};
  // The frame's own format and size: the context may already describe the
  // next one under frame threads.
  m_filterFormat = m_pFrame->format;
  m_filterWidth = m_pFrame->width;
  m_filterHeight = m_pFrame->height;
  char args[256];
  std::snprintf(args, sizeof(args),
                "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", m_filterWidth,
                m_filterHeight, m_filterFormat, timeBase.num, timeBase.den, aspect.num, aspect.den);
  m_filterEof = false;

  int result = avfilter_graph_create_filter(&m_pFilterIn, avfilter_get_by_name("buffer"), "src",
                                            args, nullptr, m_pFilterGraph);
  if (result < 0)
  {
    CLog::Log(LOGERROR, "CDVDVideoCodecFFmpeg::FilterOpen - avfilter_graph_create_filter: src");
    return result;
  }
  result = avfilter_graph_create_filter(&m_pFilterOut, avfilter_get_by_name("buffersink"), "out",
                                        nullptr, nullptr, m_pFilterGraph);
  if (result < 0)
  {
    CLog::Log(LOGERROR, "CDVDVideoCodecFFmpeg::FilterOpen - avfilter_graph_create_filter: out");
    return result;
  }

  const auto end = std::find(m_formats.begin(), m_formats.end(), AV_PIX_FMT_NONE);
  const size_t count = static_cast<size_t>(end - m_formats.begin());
  // The size is passed in bytes as an int: 0x1FFFFFFF entries of 4 bytes make 0x7FFFFFFC, which
  // just fits.
  if (count > 0x1FFFFFFF)
    result = AVERROR(EINVAL);
  else
    result = av_opt_set_bin(m_pFilterOut, "pix_fmts",
                            reinterpret_cast<const uint8_t*>(m_formats.data()),
                            static_cast<int>(count * sizeof(int)), AV_OPT_SEARCH_CHILDREN);
  if (result < 0)
  {
    CLog::Log(LOGERROR, "CDVDVideoCodecFFmpeg::FilterOpen - failed settings pix formats");
    return result;
  }

  if (!filters.empty())
  {
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (!outputs || !inputs)
    {
      avfilter_inout_free(&outputs);
      avfilter_inout_free(&inputs);
      CLog::Log(LOGERROR, "CDVDVideoCodecFFmpeg::FilterOpen - avfilter_graph_parse");
      return AVERROR(ENOMEM);
    }
    // The names are seen from the filter string: its input "in" is fed by the source's output, and
    // its output "out" goes to the sink. They are duplicated because avfilter_inout_free frees
    // them.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = m_pFilterIn;
    outputs->pad_idx = 0;
    outputs->next = nullptr;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = m_pFilterOut;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    result = avfilter_graph_parse_ptr(m_pFilterGraph, filters.c_str(), &inputs, &outputs, nullptr);
    // The parser leaves in the lists what it did not link, so they are freed on success as well as
    // on failure.
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&inputs);
    if (result < 0)
    {
      CLog::Log(LOGERROR, "CDVDVideoCodecFFmpeg::FilterOpen - avfilter_graph_parse");
      return result;
    }
  }
  else
  {
    // With no filter string, source and sink are joined directly and only the format conversion
    // remains.
    result = avfilter_link(m_pFilterIn, 0, m_pFilterOut, 0);
    if (result < 0)
    {
      CLog::Log(LOGERROR, "CDVDVideoCodecFFmpeg::FilterOpen - avfilter_link");
      return result;
    }
  }

  result = avfilter_graph_config(m_pFilterGraph, nullptr);
  if (result < 0)
  {
    CLog::Log(LOGERROR, "CDVDVideoCodecFFmpeg::FilterOpen - avfilter_graph_config");
    return result;
  }
  return result;
}

void CDVDVideoCodecFFmpeg::FilterClose()
{
  if (m_pFilterGraph)
    avfilter_graph_free(&m_pFilterGraph);
  // Freeing the graph frees its filters, so these pointers would dangle.
  m_pFilterIn = nullptr;
  m_pFilterOut = nullptr;
  m_filterEof = false;
}

// Feeds a frame, if given, and tries to take one out; null only takes. The result replaces
// m_pFrame, so GetPicture need not know whether a graph was used.
int CDVDVideoCodecFFmpeg::FilterProcess(AVFrame* frame)
{
  // On success the graph takes over the frame's references and leaves it empty.
  if (frame && av_buffersrc_add_frame(m_pFilterIn, frame) < 0)
  {
    CLog::Log(LOGERROR, "CDVDVideoCodecFFmpeg::FilterProcess - av_buffersrc_add_frame");
    return DECODE_ERROR;
  }
  const int result = av_buffersink_get_frame(m_pFilterOut, m_pFilterFrame);
  if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
    return DECODE_WANTS_DATA;
  if (result < 0)
  {
    CLog::Log(LOGERROR, "CDVDVideoCodecFFmpeg::FilterProcess - av_buffersink_get_frame");
    return DECODE_ERROR;
  }
  // av_frame_move_ref overwrites its target without releasing it, so m_pFrame has to be emptied
  // first or its buffers would leak.
  av_frame_unref(m_pFrame);
  av_frame_move_ref(m_pFrame, m_pFilterFrame);
  return DECODE_PICTURE;
}
