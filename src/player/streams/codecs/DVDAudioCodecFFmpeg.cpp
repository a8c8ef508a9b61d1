/*
 * Decodes audio packets through FFmpeg. Open sets up the context, frame and packet; each Decode
 * call sends at most one packet and fetches at most one frame, which GetData then hands out as
 * pointers into m_frame without copying. m_gotFrame links the two: it is set when a frame arrives
 * and cleared once that frame is taken. Format, rate and layout are read from the codec context,
 * so they can change as the stream is decoded.
 */
#include "player/streams/codecs/DVDAudioCodecFFmpeg.h"

#include "audio/streams/AEUtil.h"
#include "core/Log.h"
#include "player/core/DVDStreamHints.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <bit>
#include <cstring>

namespace
{

// Pairs a bit of FFmpeg's channel mask with an engine channel. FFmpeg orders native channels by
// rising bit, so the table must stay in that order for the layout to line up with the decoded
// data.
struct MaskChannel
{
  uint64_t bit;
  AEChannel channel;
};

// The top back speakers have no place of their own in the engine: they fold
// onto the back ones.
constexpr MaskChannel MaskChannels[] = {
    {0x1, AE_CH_FL},     {0x2, AE_CH_FR},     {0x4, AE_CH_FC},     {0x8, AE_CH_LFE},
    {0x10, AE_CH_BL},    {0x20, AE_CH_BR},    {0x40, AE_CH_FLOC},  {0x80, AE_CH_FROC},
    {0x100, AE_CH_BC},   {0x200, AE_CH_SL},   {0x400, AE_CH_SR},   {0x800, AE_CH_TC},
    {0x1000, AE_CH_TFL}, {0x2000, AE_CH_TFC}, {0x4000, AE_CH_TFR}, {0x8000, AE_CH_BL},
    {0x10000, AE_CH_BC}, {0x20000, AE_CH_BR},
};

// Only a native layout holds a mask; 0 for the other kinds makes LayoutFromMask fall back to a
// default.
uint64_t NativeMask(const AVChannelLayout& layout)
{
  return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

} // namespace

CDVDAudioCodecFFmpeg::CDVDAudioCodecFFmpeg() = default;

CDVDAudioCodecFFmpeg::~CDVDAudioCodecFFmpeg()
{
  Dispose();
}

bool CDVDAudioCodecFFmpeg::Open(CDVDStreamHints& hints, CDVDDecoderOptions& /*options*/)
{
  m_opened = false;

  const AVCodec* codec = nullptr;
  // The named decoder is null when FFmpeg was built without it, and the lookup by codec id below
  // then takes over.
  if (hints.codec == AV_CODEC_ID_DTS &&
      CSettings::Get().GetBool(CSettings::SETTING_AUDIOOUTPUT_SUPPORTDTSHDCPUDECODING))
    codec = avcodec_find_decoder_by_name("libdcadec");
  if (codec == nullptr)
    codec = avcodec_find_decoder(static_cast<AVCodecID>(hints.codec));
  if (codec == nullptr)
  {
    CLog::Log(LOGDEBUG, "CDVDAudioCodecFFmpeg::Open() Unable to find codec %d", hints.codec);
    return false;
  }

  m_context = avcodec_alloc_context3(codec);
  if (m_context == nullptr)
    return false;
  m_context->debug = 0;
  m_context->workaround_bugs = 1;
  m_matrixEncoding = 0;
  m_channels = 0;
  m_layout = 0;
  m_channelLayout.Clear();

  // Only a channel count is known here, so the order is left unspecified instead of claiming
  // speaker positions.
  if (hints.channels > 0)
  {
    av_channel_layout_uninit(&m_context->ch_layout);
    m_context->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    m_context->ch_layout.nb_channels = hints.channels;
  }
  m_context->sample_rate = hints.sampleRate;
  m_context->block_align = hints.blockAlign;
  m_context->bit_rate = hints.bitRate;
  m_context->bits_per_coded_sample = hints.bitsPerSample != 0 ? hints.bitsPerSample : 16;

  if (hints.extraData != nullptr && hints.extraSize > 0)
  {
    // FFmpeg reads past the end of extra data by up to its padding size.
    auto* extra = static_cast<uint8_t*>(av_mallocz(hints.extraSize + AV_INPUT_BUFFER_PADDING_SIZE));
    if (extra != nullptr)
    {
      std::memcpy(extra, hints.extraData, hints.extraSize);
      // The context owns this buffer from here on and frees it with itself, which is why it comes
      // from FFmpeg's allocator and not from the hints.
      m_context->extradata = extra;
      m_context->extradata_size = static_cast<int>(hints.extraSize);
    }
  }

  // A negative value keeps the decoder's own default. The option belongs to particular decoders,
  // hence the search in child objects, and for the others the failed call is ignored.
  const float drc = CAdvancedSettings::GetInstance().audioApplyDrc;
  if (drc >= 0.0f)
    av_opt_set_double(m_context, "drc_scale", drc, AV_OPT_SEARCH_CHILDREN);

  if (avcodec_open2(m_context, codec, nullptr) < 0)
  {
    CLog::Log(LOGDEBUG, "CDVDAudioCodecFFmpeg::Open() Unable to open codec");
    Dispose();
    return false;
  }

  // A decoded frame record holds MaxPlanes plane pointers; more planes
  // would be written past it.
  if (av_sample_fmt_is_planar(m_context->sample_fmt) &&
      m_context->ch_layout.nb_channels > MaxPlanes)
  {
    CLog::Log(LOGERROR, "CDVDAudioCodecFFmpeg::Open() %d planar channels, at most %d supported",
              m_context->ch_layout.nb_channels, MaxPlanes);
    Dispose();
    return false;
  }

  m_frame = av_frame_alloc();
  m_packet = av_packet_alloc();
  if (m_frame == nullptr || m_packet == nullptr)
  {
    Dispose();
    return false;
  }
  // Set only once the context, frame and packet all exist; Decode refuses to run before that.
  m_opened = true;
  m_matrixEncoding = 0;
  return true;
}

// Also cleans up after an Open that stopped halfway, and may be called repeatedly: the FFmpeg free
// functions accept null and reset the pointers they are given.
void CDVDAudioCodecFFmpeg::Dispose()
{
  av_frame_free(&m_frame);
  av_packet_free(&m_packet);
  if (m_context != nullptr)
  {
    m_opened = false;
    avcodec_free_context(&m_context);
  }
  m_gotFrame = false;
}

// Needing more input, the end of the stream and real errors all count as no frame. Receiving
// releases the previous frame first, so planes handed out earlier become invalid here. The matrix
// encoding keeps its last value until a frame carries a new one.
void CDVDAudioCodecFFmpeg::ReceiveFrame()
{
  m_gotFrame = avcodec_receive_frame(m_context, m_frame) == 0;
  if (!m_gotFrame)
    return;
  for (int i = 0; i < m_frame->nb_side_data; ++i)
  {
    const AVFrameSideData* side = m_frame->side_data[i];
    if (side->type == AV_FRAME_DATA_MATRIXENCODING && side->data != nullptr &&
        side->size >= sizeof(int32_t))
    {
      int32_t value = 0;
      // Copied bytewise, since side data is a plain byte buffer with no promise of int32_t
      // alignment.
      std::memcpy(&value, side->data, sizeof(value));
      m_matrixEncoding = value;
    }
  }
}

// Takes a packet whole or not at all. A packet may hold several frames but only one is fetched per
// call; calling again with no data fetches the next and returns 0.
int CDVDAudioCodecFFmpeg::Decode(uint8_t* data, int size)
{
  if (m_context == nullptr || !m_opened)
    return -1;
  m_gotFrame = false;
  // An empty packet would put FFmpeg into draining for good.
  if (data == nullptr || size <= 0)
  {
    ReceiveFrame();
    return 0;
  }

  m_packet->data = data;
  m_packet->size = size;
  CDVDDemuxUtils::AddTrim(m_packet, {m_skipStart, m_skipEnd});
  const int sent = avcodec_send_packet(m_context, m_packet);
  // Drops the trim; the payload is the caller's.
  av_packet_unref(m_packet);
  if (sent == AVERROR(EAGAIN))
  {
    // Frames of the packets before wait first; this one comes again.
    ReceiveFrame();
    // 0 tells the caller that nothing was consumed, so it takes the frame and offers the same
    // packet again. Without a frame there is no progress to report, and the error is returned.
    return m_gotFrame ? 0 : sent;
  }
  if (sent < 0)
    return sent;
  // Cleared only after the packet was accepted; a packet that has to be sent again still gets its
  // trim.
  m_skipStart = m_skipEnd = 0;
  ReceiveFrame();
  return size;
}

void CDVDAudioCodecFFmpeg::TrimNextPacket(uint32_t skipStart, uint32_t skipEnd)
{
  m_skipStart = skipStart;
  m_skipEnd = skipEnd;
}

// Interleaved audio fills only planes[0], planar audio one entry per channel. The size covers them
// all: 6 planar float channels of 1024 samples give 4 * 6 * 1024 = 24576 bytes.
int CDVDAudioCodecFFmpeg::GetData(uint8_t** planes)
{
  if (!m_gotFrame)
    return 0;
  // Cleared before the plane check, so a frame with too many planes is dropped and not offered
  // again.
  m_gotFrame = false;
  const auto format = static_cast<AVSampleFormat>(m_frame->format);
  const int channels = m_frame->ch_layout.nb_channels;
  const bool planar = av_sample_fmt_is_planar(format) != 0;
  // Open checked the context, but a stream can change its channel count later, so each frame is
  // checked before the caller's array is written.
  if (planar && channels > MaxPlanes)
  {
    CLog::Log(LOGERROR, "CDVDAudioCodecFFmpeg::GetData - %d planar channels, at most %d supported",
              channels, MaxPlanes);
    return 0;
  }
  const int count = planar ? channels : 1;
  for (int i = 0; i < count; ++i)
    planes[i] = m_frame->extended_data[i];
  return av_get_bytes_per_sample(format) * channels * m_frame->nb_samples;
}

// Drops what FFmpeg still holds from before a jump in the stream, along with the trim meant for a
// packet that was never accepted.
void CDVDAudioCodecFFmpeg::Reset()
{
  if (m_context != nullptr && m_opened)
    avcodec_flush_buffers(m_context);
  m_gotFrame = false;
  m_skipStart = m_skipEnd = 0;
}

int CDVDAudioCodecFFmpeg::GetChannels()
{
  return m_context != nullptr ? m_context->ch_layout.nb_channels : 0;
}

int CDVDAudioCodecFFmpeg::GetSampleRate()
{
  return m_context != nullptr ? m_context->sample_rate : 0;
}

int CDVDAudioCodecFFmpeg::GetBitRate()
{
  return m_context != nullptr ? static_cast<int>(m_context->bit_rate) : 0;
}

int CDVDAudioCodecFFmpeg::GetAudioServiceType()
{
  return m_context != nullptr ? static_cast<int>(m_context->audio_service_type) : 0;
}

int CDVDAudioCodecFFmpeg::GetProfile()
{
  // FFmpeg marks an unknown profile with a negative number; callers get 0, as from codecs that
  // report none.
  if (m_context == nullptr || m_context->profile == FF_PROFILE_UNKNOWN)
    return 0;
  return m_context->profile;
}

AEDataFormat CDVDAudioCodecFFmpeg::GetDataFormat()
{
  if (m_context == nullptr)
    return AE_FMT_INVALID;
  const AEDataFormat format = CAEUtil::FromFFmpegSampleFormat(m_context->sample_fmt);
  if (format == AE_FMT_INVALID)
    CLog::Log(LOGERROR, "CDVDAudioCodecFFmpeg::GetDataFormat - invalid data format");
  return format;
}

CAEChannelInfo CDVDAudioCodecFFmpeg::GetChannelMap()
{
  if (m_context == nullptr)
    return CAEChannelInfo();
  const int channels = m_context->ch_layout.nb_channels;
  const uint64_t mask = NativeMask(m_context->ch_layout);
  // The layout is rebuilt only when the count or mask changes, which also keeps the mismatch
  // message below from repeating on each call. An empty layout is never reused.
  if (channels == m_channels && mask == m_layout && m_channelLayout.Count() > 0)
    return m_channelLayout;
  m_channels = channels;
  m_layout = mask;
  m_channelLayout = LayoutFromMask(mask, channels);
  return m_channelLayout;
}

// The mask is trusted only if it has one bit per channel. With mask 0 and 2 channels, 0 differs
// from 2, so the default stereo mask 0x3 is used and gives FL, FR. A count without a native
// default leaves the mask 0 and the layout empty.
CAEChannelInfo CDVDAudioCodecFFmpeg::LayoutFromMask(uint64_t mask, int channels)
{
  const int bits = std::popcount(mask);
  if (bits != channels)
  {
    CLog::Log(LOGINFO,
              "CDVDAudioCodecFFmpeg::GetChannelMap - FFmpeg reported %d channels, but the layout "
              "contains %d ignoring",
              channels, bits);
    AVChannelLayout fallback{};
    av_channel_layout_default(&fallback, channels);
    mask = NativeMask(fallback);
    av_channel_layout_uninit(&fallback);
  }
  CAEChannelInfo layout;
  for (const MaskChannel& entry : MaskChannels)
    if (mask & entry.bit)
      layout.Append(entry.channel);
  return layout;
}
