/*
 * Encodes PCM to AC-3 with FFmpeg and wraps each packet as a burst for a passthrough output.
 * Initialize must succeed first: it opens the codec, rewrites the caller's format to what the
 * encoder will take and sets up a resampler if the sample format has to change. Encode then takes
 * one codec frame at a time and leaves the burst in m_buffer for GetData, while EncodeInto writes
 * straight to the caller's memory. Both go through EncodeFrame, and a null m_codecCtx makes them
 * return 0.
 */
#include "audio/streams/AEEncoderFFmpeg.h"

#include "audio/streams/AEStreamInfo.h"
#include "audio/streams/AEUtil.h"
#include "core/Log.h"
#include "settings/Settings.h"

#include <cstring>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace
{
// Bits per second: a frame of 1536 samples at 48000 Hz lasts 32 ms and so takes 640000 * 0.032 / 8
// = 2560 bytes.
constexpr int Ac3BitRate = 640000;
// FL, FR, FC, LFE, BL, BR.
constexpr uint64_t Ac3ChannelMask = 0x3F;
} // namespace

CAEEncoderFFmpeg::~CAEEncoderFFmpeg()
{
  // The FFmpeg free functions accept null pointers, so an encoder that was never initialised can
  // be destroyed as well.
  Reset();
  av_freep(&m_resampledBuffer);
  av_packet_free(&m_packet);
  swr_free(&m_swrCtx);
  avcodec_free_context(&m_codecCtx);
}

// Compares with the format as Initialize rewrote it, not as the caller first asked for it. Sample
// format and rate decide; the channel layout is not looked at.
bool CAEEncoderFFmpeg::IsCompatible(const AEAudioFormat& format)
{
  return m_codecCtx && format.m_dataFormat == m_currentFormat.m_dataFormat &&
         format.m_sampleRate == m_currentFormat.m_sampleRate;
}

// On success format describes the input Encode expects, which may differ in sample format, layout
// and frame count from what was passed in.
bool CAEEncoderFFmpeg::Initialize(AEAudioFormat& format, bool allowPlanar)
{
  Reset();
  if (!CSettings::Get().GetBool(CSettings::SETTING_AUDIOOUTPUT_AC3PASSTHROUGH))
    return false;

  m_codecName = "AC3";
  m_codecID = AV_CODEC_ID_AC3;
  m_burstWriter = WriteAc3Burst;
  m_bitRate = Ac3BitRate;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AC3);
  if (!codec)
    return false;
  // Frees the context of an earlier Initialize and nulls the pointer, so repeated calls do not
  // leak.
  avcodec_free_context(&m_codecCtx);
  m_codecCtx = avcodec_alloc_context3(codec);
  if (!m_codecCtx)
    return false;
  m_codecCtx->bit_rate = m_bitRate;
  m_codecCtx->sample_rate = static_cast<int>(format.m_sampleRate);
  av_channel_layout_uninit(&m_codecCtx->ch_layout);
  av_channel_layout_from_mask(&m_codecCtx->ch_layout, Ac3ChannelMask);

  m_needConversion = false;
  if (const AVSampleFormat* formats = codec->sample_fmts)
  {
    // The list ends with AV_SAMPLE_FMT_NONE, so finding it in first place means the list is empty.
    if (formats[0] == AV_SAMPLE_FMT_NONE)
    {
      CLog::Log(LOGERROR,
                "CAEEncoderFFmpeg::Initialize - Unable to find a suitable data format for the "
                "codec (%s)",
                m_codecName.c_str());
      avcodec_free_context(&m_codecCtx);
      return false;
    }
    const auto has = [formats](AVSampleFormat wanted) {
      for (const AVSampleFormat* f = formats; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == wanted)
          return true;
      return false;
    };
    struct Choice
    {
      AVSampleFormat ffmpeg;
      AEDataFormat ae;
      bool planar;
    };
    // In order of preference, as the first usable entry wins. If the encoder lists just FLTP and
    // allowPlanar is false, nothing matches and the fallback below takes interleaved float and
    // converts it.
    const Choice choices[] = {
        {AV_SAMPLE_FMT_FLT, AE_FMT_FLOAT, false},  {AV_SAMPLE_FMT_FLTP, AE_FMT_FLOATP, true},
        {AV_SAMPLE_FMT_DBL, AE_FMT_DOUBLE, false}, {AV_SAMPLE_FMT_S32, AE_FMT_S32NE, false},
        {AV_SAMPLE_FMT_S16, AE_FMT_S16NE, false},  {AV_SAMPLE_FMT_U8, AE_FMT_U8, false}};
    bool chosen = false;
    for (const Choice& c : choices)
    {
      if ((c.planar && !allowPlanar) || !has(c.ffmpeg))
        continue;
      m_codecCtx->sample_fmt = c.ffmpeg;
      format.m_dataFormat = c.ae;
      chosen = true;
      break;
    }
    if (!chosen)
    {
      // The codec gets its own first format while the caller is told to deliver float; the
      // resampler set up further down bridges the two.
      m_codecCtx->sample_fmt = formats[0];
      format.m_dataFormat = AE_FMT_FLOAT;
      m_needConversion = true;
      CLog::Log(LOGNOTICE,
                "CAEEncoderFFmpeg::Initialize - Unknown audio format, it will be resampled.");
    }
  }

  m_layout = CAEUtil::FromFFmpegChannelMask(Ac3ChannelMask);
  if (avcodec_open2(m_codecCtx, codec, nullptr) < 0)
  {
    avcodec_free_context(&m_codecCtx);
    return false;
  }

  // Has to follow avcodec_open2, which sets frame_size. With 1536 frames, six channels and 32-bit
  // float, m_frameSamples is 9216 and m_frameSize is 32 / 8 * 6 = 24 bytes.
  const unsigned channels = m_layout.Count();
  format.m_frames = static_cast<unsigned>(m_codecCtx->frame_size);
  format.m_frameSamples = format.m_frames * channels;
  format.m_frameSize = FormatBits(format.m_dataFormat) / 8 * channels;
  format.m_channelLayout = m_layout;
  m_currentFormat = format;
  m_neededFrames = format.m_frames;

  uint8_t empty[Ac3BurstBytes];
  // A call without payload yields the burst size before anything has been encoded, so GetDelay has
  // a ratio from the start. The ratio is input frames per output byte: 1536 frames in a 6144-byte
  // burst give 0.25.
  m_outputSize = m_burstWriter(empty, 0, empty);
  m_outputRatio = static_cast<double>(m_neededFrames) / m_outputSize;
  m_sampleRateMul = 1.0 / format.m_sampleRate;

  if (m_needConversion)
  {
    AVChannelLayout layout{};
    av_channel_layout_from_mask(&layout, Ac3ChannelMask);
    swr_free(&m_swrCtx);
    // Layout and rate are the same on both sides; only the sample format changes, so the frame
    // count stays the same too. swr_init runs only if the options were accepted.
    if (swr_alloc_set_opts2(&m_swrCtx, &layout, m_codecCtx->sample_fmt, m_codecCtx->sample_rate,
                            &layout, AV_SAMPLE_FMT_FLT, m_codecCtx->sample_rate, 0, nullptr) < 0 ||
        swr_init(m_swrCtx) < 0)
    {
      av_channel_layout_uninit(&layout);
      CLog::Log(LOGERROR, "CAEEncoderFFmpeg::Initialize - Failed to initialise resampler.");
      swr_free(&m_swrCtx);
      // Without a codec context Encode and EncodeInto return 0 instead of using a half-built
      // encoder.
      avcodec_free_context(&m_codecCtx);
      return false;
    }
    av_channel_layout_uninit(&layout);
  }

  CLog::Log(LOGNOTICE, "CAEEncoderFFmpeg::Initialize - %s encoder ready", m_codecName.c_str());
  return true;
}

// Discards a burst not yet fetched; the codec context and the resampler stay open.
void CAEEncoderFFmpeg::Reset()
{
  m_bufferSize = 0;
}

unsigned CAEEncoderFFmpeg::GetBitRate()
{
  return static_cast<unsigned>(m_bitRate);
}

int CAEEncoderFFmpeg::GetCodecID()
{
  return m_codecID;
}

unsigned CAEEncoderFFmpeg::GetFrames()
{
  return m_neededFrames;
}

// Returns the packet's size in bytes, or -1 on any failure, including a packet too large for out.
// The first BurstPreambleBytes of out are left for the burst writer to fill.
int CAEEncoderFFmpeg::EncodeFrame(uint8_t* samples, int size, uint8_t* out, int outSize)
{
  AVFrame* frame = av_frame_alloc();
  if (!frame)
    return -1;
  frame->nb_samples = m_codecCtx->frame_size;
  frame->format = m_codecCtx->sample_fmt;
  av_channel_layout_copy(&frame->ch_layout, &m_codecCtx->ch_layout);
  int written = -1;
  // The frame only points into samples, which therefore has to stay valid through the send;
  // av_frame_free below does not release it.
  if (avcodec_fill_audio_frame(frame, m_codecCtx->ch_layout.nb_channels, m_codecCtx->sample_fmt,
                               samples, size, 0) >= 0 &&
      avcodec_send_frame(m_codecCtx, frame) >= 0)
  {
    if (!m_packet)
      m_packet = av_packet_alloc();
    if (m_packet && avcodec_receive_packet(m_codecCtx, m_packet) >= 0)
    {
      // Room for the preamble comes off first: a buffer of BurstBufferBytes takes a packet of up
      // to 16384 bytes.
      if (m_packet->size <= outSize - BurstPreambleBytes)
      {
        std::memcpy(out + BurstPreambleBytes, m_packet->data, m_packet->size);
        written = m_packet->size;
      }
      // Runs for a packet that did not fit as well, so that m_packet can be used again for the
      // next frame.
      av_packet_unref(m_packet);
    }
  }
  av_frame_free(&frame);
  return written;
}

// Takes exactly m_neededFrames frames and returns that number, or 0 if there were too few or a
// step failed. Surplus input is left to the caller, and a burst not yet fetched with GetData is
// overwritten.
int CAEEncoderFFmpeg::Encode(uint8_t** in, int frames)
{
  if (!m_codecCtx || frames < static_cast<int>(m_neededFrames))
    return 0;

  const int channels = m_codecCtx->ch_layout.nb_channels;
  const int size = av_samples_get_buffer_size(nullptr, channels, m_codecCtx->frame_size,
                                              m_codecCtx->sample_fmt, 0);
  uint8_t* samples = in[0];
  if (m_needConversion)
  {
    // The buffer only grows. Its old contents are not needed, so it is freed before the larger one
    // is allocated.
    if (m_resampledBufferSize < size)
    {
      av_freep(&m_resampledBuffer);
      m_resampledBuffer = static_cast<uint8_t*>(av_malloc(size));
      if (!m_resampledBuffer)
      {
        m_resampledBufferSize = 0;
        CLog::Log(LOGERROR,
                  "CAEEncoderFFmpeg::Encode - Failed to allocate %i bytes buffer for resampling",
                  size);
        return 0;
      }
      m_resampledBufferSize = size;
    }
    uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
    int lineSize = 0;
    av_samples_fill_arrays(planes, &lineSize, m_resampledBuffer, channels, m_codecCtx->frame_size,
                           m_codecCtx->sample_fmt, 0);
    if (swr_convert(m_swrCtx, planes, m_codecCtx->frame_size, const_cast<const uint8_t**>(in),
                    m_codecCtx->frame_size) < 0)
    {
      CLog::Log(LOGERROR, "CAEEncoderFFmpeg::Encode - Resampling failed");
      return 0;
    }
    samples = m_resampledBuffer;
  }

  const int encoded = EncodeFrame(samples, size, m_buffer, BurstBufferBytes);
  if (encoded <= 0)
  {
    CLog::Log(LOGERROR, "CAEEncoderFFmpeg::Encode - Encoding failed");
    return 0;
  }
  // The source is null because EncodeFrame has already put the payload in place behind the
  // preamble.
  m_bufferSize = m_burstWriter(nullptr, static_cast<unsigned>(encoded), m_buffer);
  // GetDelay converts bytes to frames with this ratio, so it has to follow a change in burst size.
  if (m_bufferSize != m_outputSize && m_bufferSize > 0)
  {
    m_outputSize = m_bufferSize;
    m_outputRatio = static_cast<double>(m_neededFrames) / m_outputSize;
  }
  return static_cast<int>(m_neededFrames);
}

// Writes to out without touching m_buffer, so GetData does not see this burst. There is no
// resampling here: in must already be in the codec's sample format. The result counts input
// frames, not bytes written.
int CAEEncoderFFmpeg::EncodeInto(uint8_t* in, int inSize, uint8_t* out, int outSize)
{
  if (!m_codecCtx)
    return 0;
  const int size = av_samples_get_buffer_size(nullptr, m_codecCtx->ch_layout.nb_channels,
                                              m_codecCtx->frame_size, m_codecCtx->sample_fmt, 0);
  // A short input would be read past its end.
  const int encoded = inSize >= size && outSize >= Ac3BurstBytes
                          ? EncodeFrame(in, size, out, outSize)
                          : -1;
  if (encoded <= 0)
  {
    CLog::Log(LOGERROR, "CAEEncoderFFmpeg::Encode - Encoding failed");
    return 0;
  }
  m_burstWriter(nullptr, static_cast<unsigned>(encoded), out);
  return static_cast<int>(m_neededFrames);
}

// Hands out the burst once: a second call returns 0 until Encode has run again. The pointer leads
// into this object, and the next Encode overwrites what it points to.
int CAEEncoderFFmpeg::GetData(uint8_t** data)
{
  const int size = m_bufferSize;
  m_bufferSize = 0;
  *data = m_buffer;
  return size;
}

// Adds up what is queued in bytes, the codec's own delay and a burst still waiting in m_buffer.
// With 12288 bytes at a ratio of 0.25, a codec delay of 256 and a waiting burst of 1536 frames,
// that is 4864 frames, or about 0.101 s at 48000 Hz.
double CAEEncoderFFmpeg::GetDelay(unsigned bufferSize)
{
  if (!m_codecCtx)
    return 0;
  double frames = bufferSize * m_outputRatio + m_codecCtx->delay;
  if (m_bufferSize)
    frames += m_neededFrames;
  return frames * m_sampleRateMul;
}
