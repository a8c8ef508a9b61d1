/*
 * Encodes PCM into a container file with FFmpeg, the muxer being guessed from the output file's
 * name. Init builds the whole chain and writes the header, Encode gathers input of any length into
 * frames of the codec's size, and EncodeFrame converts, stamps and encodes a frame and writes the
 * resulting packets. The muxer's bytes leave through an AVIO context whose bridges call the
 * callbacks given to Init. Close drains the codec and writes the trailer; FreeAll tears the chain
 * down after that, after a failed Init and on destruction.
 */
#include "music/cdrip/EncoderFFmpeg.h"

#include "core/Log.h"
#include "jobs/services/SysInfo.h"

#include <algorithm>
#include <cstring>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace MUSIC_CDRIP
{
namespace
{
// The front gathers these blocks again: 32 of them fill its buffer of 131072 bytes.
constexpr int IoBufferSize = 4096;

// Falls back to the short name and then to an empty string, so the log's %s does not receive a
// null pointer.
const char* Name(const char* longName, const char* name)
{
  return longName != nullptr && longName[0] != '\0' ? longName : (name ? name : "");
}
} // namespace

CEncoderFFmpeg::~CEncoderFFmpeg()
{
  FreeAll();
}

// Works on a chain built only in part, because the FFmpeg free functions accept null and reset the
// pointers they are given. Afterwards the object is ready for another Init.
void CEncoderFFmpeg::FreeAll()
{
  // These samples come from av_samples_alloc and are not reference counted; av_frame_free would
  // leave them allocated.
  if (m_resampled != nullptr)
    av_freep(&m_resampled->data[0]);
  av_frame_free(&m_resampled);
  av_frame_free(&m_frame);
  av_freep(&m_frameBuffer);
  swr_free(&m_resampler);
  av_packet_free(&m_packet);
  avcodec_free_context(&m_codec);
  if (m_io != nullptr)
  {
    // The context may have swapped its buffer for one of its own.
    av_freep(&m_io->buffer);
    avio_context_free(&m_io);
    // The context's buffer has just been freed, so the old pointer is dropped to keep the av_freep
    // below from freeing it twice. That call only finds something when a buffer exists without a
    // context.
    m_ioBuffer = nullptr;
  }
  av_freep(&m_ioBuffer);
  if (m_format != nullptr)
  {
    // pb still points to the context freed above.
    m_format->pb = nullptr;
    avformat_free_context(m_format);
    m_format = nullptr;
  }
  // The stream belongs to the format context and went with it.
  m_stream = nullptr;
  m_needConversion = false;
  m_frameFill = 0;
}

// The caller must have set the file name, the input format and the tags before this call, since
// all of them are used here. Failures after the callback check leave through the lambda below,
// which frees whatever had been built.
bool CEncoderFFmpeg::Init(AUDIOENC_CALLBACKS* callbacks)
{
  if (callbacks == nullptr || callbacks->opaque == nullptr || callbacks->write == nullptr ||
      callbacks->seek == nullptr)
    return false;
  // Copied because the caller's record need not outlive this call.
  m_callbacks = *callbacks;
  FreeAll();
  m_nextPts = 0;
  m_headerWritten = false;

  const auto fail = [this](const char* message) {
    if (message != nullptr)
      CLog::Log(LOGERROR, "CEncoderFFmpeg::Init - %s", message);
    FreeAll();
    return false;
  };

  // Only the name is examined here; the file itself was opened by the front.
  if (avformat_alloc_output_context2(&m_format, nullptr, nullptr, m_strFile.c_str()) < 0 ||
      m_format == nullptr)
  {
    CLog::Log(LOGERROR, "CEncoderFFmpeg::Init - Unable to guess the output format for the file %s",
              m_strFile.c_str());
    return fail(nullptr);
  }
  const AVOutputFormat* container = m_format->oformat;
  // The codec is the container's default one for audio.
  const AVCodec* codec = avcodec_find_encoder(container->audio_codec);
  if (codec == nullptr)
    return fail("Unable to find a suitable FFmpeg encoder");

  // FFmpeg may free or replace this buffer, so it has to come from av_malloc.
  m_ioBuffer = static_cast<uint8_t*>(av_malloc(IoBufferSize));
  if (m_ioBuffer != nullptr)
    m_io = avio_alloc_context(m_ioBuffer, IoBufferSize, 1, this, nullptr, &WriteBridge,
                              &SeekBridge);
  if (m_io == nullptr)
    return fail("Failed to allocate ByteIOContext");
  m_format->pb = m_io;
  m_format->bit_rate = m_bitRate;

  m_stream = avformat_new_stream(m_format, nullptr);
  m_codec = avcodec_alloc_context3(codec);
  m_packet = av_packet_alloc();
  if (m_stream == nullptr || m_codec == nullptr || m_packet == nullptr)
    return fail("Failed to allocate AVStream context");
  m_codec->codec_id = codec->id;
  m_codec->codec_type = AVMEDIA_TYPE_AUDIO;
  m_codec->bit_rate = m_format->bit_rate;
  m_codec->sample_rate = m_iInSampleRate;
  av_channel_layout_default(&m_codec->ch_layout, m_iInChannels);
  // One tick is one sample, so timestamps are plain sample counts: at 44100 Hz a frame of 1024
  // samples advances them by 1024, about 23 ms.
  m_codec->time_base = AVRational{1, m_iInSampleRate};
  // Lets FFmpeg open encoders that it marks as experimental.
  m_codec->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
  // Containers such as MP4 keep the codec's setup data in their own header. The codec must know
  // this before it is opened, or it would put that data into the stream.
  if ((container->flags & AVFMT_GLOBALHEADER) != 0)
  {
    m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    m_format->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }

  // The input is interleaved, hence the packed formats. Other depths, 24 bits for example, make
  // Init fail.
  switch (m_iInBitsPerSample)
  {
    case 8:
      m_inFormat = AV_SAMPLE_FMT_U8;
      break;
    case 16:
      m_inFormat = AV_SAMPLE_FMT_S16;
      break;
    case 32:
      m_inFormat = AV_SAMPLE_FMT_S32;
      break;
    default:
      return fail(nullptr);
  }
  // The codec's first listed format is taken without looking for one that equals the input.
  // FFmpeg's own AAC encoder lists planar float, so 16-bit input has to be converted for it.
  const AVSampleFormat* formats = codec->sample_fmts;
  if (formats == nullptr || formats[0] == AV_SAMPLE_FMT_NONE ||
      (m_codec->sample_fmt = formats[0], m_outFormat = formats[0],
       avcodec_open2(m_codec, codec, nullptr) < 0))
  {
    CLog::Log(LOGERROR, "CEncoderFFmpeg::Init - Failed to open the codec %s",
              Name(codec->long_name, codec->name));
    return fail(nullptr);
  }
  m_needConversion = m_outFormat != m_inFormat;
  // Comes after avcodec_open2, which fills in the setup data and frame size that the muxer needs.
  if (avcodec_parameters_from_context(m_stream->codecpar, m_codec) < 0)
    return fail("Failed to allocate AVStream context");
  m_stream->time_base = m_codec->time_base;

  // A codec without a fixed frame size (PCM) takes blocks of any length.
  m_frameSamples = m_codec->frame_size > 0 ? m_codec->frame_size : 1024;
  const AVSampleFormat in = static_cast<AVSampleFormat>(m_inFormat);
  // For 16-bit stereo and 1024 samples this is 1024 * 2 * 2 = 4096 bytes, which four chunks of
  // 1024 bytes fill. Alignment 1 means no padding, so input can be copied in without gaps.
  m_frameBytes = av_samples_get_buffer_size(nullptr, m_iInChannels, m_frameSamples, in, 1);
  m_frameBuffer = m_frameBytes > 0 ? static_cast<uint8_t*>(av_malloc(m_frameBytes)) : nullptr;
  m_frame = av_frame_alloc();
  if (m_frameBuffer == nullptr || m_frame == nullptr)
    return fail("Failed to allocate necessary buffers");
  m_frame->nb_samples = m_frameSamples;
  m_frame->format = m_inFormat;
  av_channel_layout_default(&m_frame->ch_layout, m_iInChannels);
  m_frame->sample_rate = m_iInSampleRate;
  // The frame only points into m_frameBuffer: filling the buffer fills the frame, and FreeAll has
  // to release both.
  if (avcodec_fill_audio_frame(m_frame, m_iInChannels, in, m_frameBuffer, m_frameBytes, 1) < 0)
    return fail("Failed to allocate necessary buffers");

  // Rate and channel layout are the same on both sides; only the sample format changes, so a frame
  // yields as many samples as it holds.
  if (m_needConversion)
  {
    if (swr_alloc_set_opts2(&m_resampler, &m_codec->ch_layout,
                            static_cast<AVSampleFormat>(m_outFormat), m_iInSampleRate,
                            &m_codec->ch_layout, in, m_iInSampleRate, 0, nullptr) < 0 ||
        swr_init(m_resampler) < 0)
      return fail("Failed to initialize the resampler");
    m_resampled = av_frame_alloc();
    if (m_resampled == nullptr)
      return fail("Failed to allocate a frame for resampling");
    m_resampled->nb_samples = m_frameSamples;
    m_resampled->format = m_outFormat;
    av_channel_layout_default(&m_resampled->ch_layout, m_iInChannels);
    m_resampled->sample_rate = m_iInSampleRate;
    if (av_samples_alloc(m_resampled->data, &m_resampled->linesize[0], m_iInChannels,
                         m_frameSamples, static_cast<AVSampleFormat>(m_outFormat), 0) < 0)
      return fail("Failed to allocate a frame for resampling");
    m_resampled->extended_data = m_resampled->data;
  }

  // The muxer's initialisation sets its own "encoder" tag; ours goes in
  // after it and before the header. FFmpeg 5.1's MP4 muxer writes its own
  // name as the tool tag whatever the metadata says.
  if (avformat_init_output(m_format, nullptr) < 0)
    return fail("Failed to write the header");
  av_dict_set(&m_format->metadata, "album", m_strAlbum.c_str(), 0);
  av_dict_set(&m_format->metadata, "artist", m_strArtist.c_str(), 0);
  av_dict_set(&m_format->metadata, "album_artist", m_strAlbumArtist.c_str(), 0);
  av_dict_set(&m_format->metadata, "genre", m_strGenre.c_str(), 0);
  av_dict_set(&m_format->metadata, "title", m_strTitle.c_str(), 0);
  av_dict_set(&m_format->metadata, "track", m_strTrack.c_str(), 0);
  av_dict_set(&m_format->metadata, "encoder", (CSysInfo::GetAppName() + " FFmpeg Encoder").c_str(),
              0);
  // The header already travels through the write callback, so the front's file must be open by
  // now.
  if (avformat_write_header(m_format, nullptr) < 0)
    return fail("Failed to write the header");
  // Close checks this, as a trailer is only valid after a header.
  m_headerWritten = true;

  CLog::Log(LOGDEBUG, "CEncoderFFmpeg::Init - Successfully initialized with muxer %s and codec %s",
            Name(container->long_name, container->name), Name(codec->long_name, codec->name));
  return true;
}

int CEncoderFFmpeg::Encode(int bytes, uint8_t* data)
{
  if (m_format == nullptr || m_frameBuffer == nullptr || bytes < 0)
    return 0;
  while (bytes > 0)
  {
    // With 3584 of 4096 bytes filled, a chunk of 1024 is split: 512 complete the frame, which is
    // encoded, and 512 start the next. An incomplete frame waits for the next call or for Close.
    const int take = std::min(bytes, m_frameBytes - m_frameFill);
    std::memcpy(m_frameBuffer + m_frameFill, data, static_cast<size_t>(take));
    m_frameFill += take;
    data += take;
    bytes -= take;
    if (m_frameFill == m_frameBytes && !EncodeFrame(false))
      return 0;
  }
  return 1;
}

bool CEncoderFFmpeg::EncodeFrame(bool flush)
{
  // A null frame tells the codec that the input has ended; it then hands out the packets it was
  // holding back and accepts no more frames.
  AVFrame* frame = nullptr;
  if (!flush)
  {
    frame = m_frame;
    if (m_needConversion)
    {
      if (swr_convert(m_resampler, m_resampled->data, m_frameSamples,
                      const_cast<const uint8_t**>(m_frame->data), m_frameSamples) < 0)
      {
        CLog::Log(LOGERROR, "CEncoderFFmpeg::WriteFrame - Error resampling audio");
        m_frameFill = 0;
        return false;
      }
      frame = m_resampled;
    }
    // The first frame starts at 0 and each later one m_frameSamples further on; at 1024 samples
    // that is 1024, 2048 and so on.
    frame->pts = m_nextPts;
    m_nextPts += m_frameSamples;
  }
  // FFmpeg 5.1 has no avcodec_encode_audio2: a frame goes in, packets come
  // out until the encoder asks for more.
  const int sent = avcodec_send_frame(m_codec, frame);
  // The frame is not reference counted, so the codec has made its own copy and the buffer can be
  // filled again.
  m_frameFill = 0;
  if (sent < 0)
  {
    CLog::Log(LOGERROR, "CEncoderFFmpeg::WriteFrame - Error encoding audio: %i", sent);
    return false;
  }
  while (true)
  {
    const int received = avcodec_receive_packet(m_codec, m_packet);
    // EAGAIN ends an ordinary frame and EOF ends the flush; both are success.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
      return true;
    if (received < 0)
    {
      CLog::Log(LOGERROR, "CEncoderFFmpeg::WriteFrame - Error encoding audio: %i", received);
      return false;
    }
    m_packet->stream_index = m_stream->index;
    // The encoder stamps in its own time base; the muxer wants the stream's.
    av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
    const int written = av_write_frame(m_format, m_packet);
    // av_write_frame leaves the packet with its caller, so it is released before the result is
    // checked, on both paths.
    av_packet_unref(m_packet);
    if (written < 0)
    {
      CLog::Log(LOGERROR, "CEncoderFFmpeg::WriteFrame - Failed to write the frame data");
      return false;
    }
  }
}

bool CEncoderFFmpeg::Close()
{
  // Nothing is open, for instance on a second Close.
  if (m_format == nullptr)
    return true;
  bool complete = true;
  if (m_frameFill > 0)
  {
    // The last partial frame, padded with silence.
    std::memset(m_frameBuffer + m_frameFill, 0, static_cast<size_t>(m_frameBytes - m_frameFill));
    m_frameFill = m_frameBytes;
    complete = EncodeFrame(false) && complete;
  }
  // The call stands before "&& complete" so that the codec is drained even if the last frame
  // failed.
  complete = EncodeFrame(true) && complete;
  if (m_headerWritten && av_write_trailer(m_format) < 0)
    complete = false;
  // FreeAll discards the AVIO buffer unwritten, so its remaining bytes must reach the front before
  // that.
  if (m_io != nullptr)
    avio_flush(m_io);
  FreeAll();
  return complete;
}

int CEncoderFFmpeg::WriteBridge(void* opaque, uint8_t* data, int length)
{
  auto* self = static_cast<CEncoderFFmpeg*>(opaque);
  // A short write counts as a failure too, since the missing bytes would leave a gap in the file.
  if (self->m_callbacks.write(self->m_callbacks.opaque, data, length) != length)
  {
    CLog::Log(LOGERROR, "Error writing FFmpeg buffer to file");
    return -1;
  }
  return length;
}

int64_t CEncoderFFmpeg::SeekBridge(void* opaque, int64_t position, int whence)
{
  auto* self = static_cast<CEncoderFFmpeg*>(opaque);
  // The front cannot tell the file's size.
  if ((whence & AVSEEK_SIZE) != 0)
    return -1;
  // AVSEEK_FORCE is an extra bit in whence; without it the front gets a plain SEEK_SET, SEEK_CUR
  // or SEEK_END.
  return self->m_callbacks.seek(self->m_callbacks.opaque, position, whence & ~AVSEEK_FORCE);
}

} // namespace MUSIC_CDRIP
