/*
 * Decodes the first audio stream of a file to PCM by chaining an input stream, a demuxer and an
 * FFmpeg decoder. Init builds the chain, decodes a little to learn the format, rewinds where it
 * can and sets up a conversion to float for formats that cannot be handed out directly. ReadPCM
 * then feeds packets to the decoder, and HandOut copies or converts from m_planes. Those pointers
 * lead into the decoder's current frame, and m_decoded says how many output bytes of it remain, so
 * a frame has to be used up before the next one is received.
 */
#include "player/audioonly/DVDPlayerCodec.h"

#include "audio/streams/AEAudioFormat.h"
#include "audio/streams/AEResampleFactory.h"
#include "audio/streams/AEUtil.h"
#include "audio/streams/IAEResample.h"
#include "core/Log.h"
#include "paths/URL.h"
#include "player/PlayerTime.h"
#include "player/audioonly/AudioOnlyServices.h"
#include "player/streams/demuxers/DVDDemux.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DVDFactoryDemuxer.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"

#include <algorithm>
#include <cstring>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

// The least of an audio decoder the codec needs: the demux player's audio
// decoders are a library of their own that is not here yet.
class DVDPlayerCodec::CAudioDecoderFFmpeg
{
public:
  // Both calls accept null pointers, so this also works after an Open that stopped early. Freeing
  // the context frees its extradata too.
  ~CAudioDecoderFFmpeg()
  {
    av_frame_free(&m_frame);
    avcodec_free_context(&m_context);
  }

  bool Open(const CDemuxStreamAudio& stream)
  {
    const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(stream.codec));
    if (!codec)
      return false;
    m_context = avcodec_alloc_context3(codec);
    m_frame = av_frame_alloc();
    if (!m_context || !m_frame)
      return false;
    m_context->sample_rate = stream.sampleRate;
    av_channel_layout_default(&m_context->ch_layout, stream.channels);
    m_context->block_align = stream.blockAlign;
    m_context->bit_rate = stream.bitRate;
    m_context->bits_per_coded_sample = stream.bitsPerSample;
    m_context->codec_tag = stream.codecTag;
    if (stream.extraData && stream.extraSize)
    {
      // FFmpeg's bit readers may run past the end, so the data needs zeroed padding. It must come
      // from FFmpeg's allocator because the context frees it.
      m_context->extradata = static_cast<uint8_t*>(
          av_mallocz(stream.extraSize + AV_INPUT_BUFFER_PADDING_SIZE));
      std::memcpy(m_context->extradata, stream.extraData, stream.extraSize);
      m_context->extradata_size = static_cast<int>(stream.extraSize);
    }
    m_bitsPerSample = stream.bitsPerSample;
    return avcodec_open2(m_context, codec, nullptr) >= 0;
  }

  // Bytes of the packet consumed, or -1; a frame may be ready after. The
  // trim goes with the packet's first bytes only.
  int Decode(uint8_t* data, int size, double pts, double dts, const DemuxPacketTrim& trim)
  {
    m_ready = false;
    AVPacket* packet = av_packet_alloc();
    // The packet only borrows the bytes: it has no buffer reference, so av_packet_free leaves the
    // demuxer's memory alone.
    packet->data = data;
    packet->size = size;
    packet->pts = pts == NOPTS_VALUE ? AV_NOPTS_VALUE : static_cast<int64_t>(pts);
    packet->dts = dts == NOPTS_VALUE ? AV_NOPTS_VALUE : static_cast<int64_t>(dts);
    CDVDDemuxUtils::AddTrim(packet, trim);
    const int sent = avcodec_send_packet(m_context, packet);
    av_packet_free(&packet);
    // EAGAIN is no failure: the decoder wants its finished frames collected first. Nothing was
    // consumed then, so 0 is returned and the caller sends the same bytes again.
    if (sent < 0 && sent != AVERROR(EAGAIN))
      return -1;
    ReceiveFrame();
    return sent == AVERROR(EAGAIN) ? 0 : size;
  }

  void ReceiveFrame()
  {
    // Releases the previous frame, and with it the memory that plane pointers from an earlier Data
    // call refer to.
    av_frame_unref(m_frame);
    m_ready = avcodec_receive_frame(m_context, m_frame) == 0;
  }

  void Reset()
  {
    // Flushing also takes the decoder out of draining, so it accepts packets again after a seek
    // from the end of the file.
    avcodec_flush_buffers(m_context);
    m_ready = false;
    m_drained = false;
  }

  // At the end of the input: the frames the decoder still holds come out.
  bool Drain()
  {
    // The null packet that starts draining is sent once. Frames after the first come out through
    // ReceiveFrame at the start of later ReadPCM calls.
    if (m_drained)
      return false;
    m_drained = true;
    avcodec_send_packet(m_context, nullptr);
    ReceiveFrame();
    return true;
  }

  // The output bytes of the frame, all planes together.
  int Data(uint8_t** planes)
  {
    // Each frame is given out once, as m_ready is cleared below. A planar float stereo frame of
    // 1024 samples returns 1024 * 2 * 4 = 8192 bytes, 4096 in each of its two planes.
    if (!m_ready)
      return 0;
    const int channels = m_frame->ch_layout.nb_channels;
    const int bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(m_frame->format));
    const int count = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(m_frame->format))
                          ? std::min(channels, 16)
                          : 1;
    for (int i = 0; i < count; ++i)
      planes[i] = m_frame->extended_data[i];
    m_ready = false;
    return m_frame->nb_samples * channels * bytes;
  }

  AEDataFormat Format() const { return CAEUtil::FromFFmpegSampleFormat(m_context->sample_fmt); }

  int SampleRate() const { return m_context->sample_rate; }
  int Channels() const { return m_context->ch_layout.nb_channels; }
  int BitRate() const { return static_cast<int>(m_context->bit_rate); }
  int StreamBitsPerSample() const { return m_bitsPerSample; }
  CAEChannelInfo Layout() const
  {
    // The mask is meaningful only in native channel order; for other orders the layout is guessed
    // from the channel count.
    if (m_context->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
      return CAEUtil::FromFFmpegChannelMask(m_context->ch_layout.u.mask);
    return CAEUtil::GuessChLayout(static_cast<unsigned>(Channels()));
  }

private:
  AVCodecContext* m_context = nullptr;
  AVFrame* m_frame = nullptr;
  bool m_ready = false;
  bool m_drained = false;
  int m_bitsPerSample = 0;
};

namespace
{

constexpr int SeekPossible = 0x10000;

// Formats that ReadPCM can copy out unchanged, raw ones included. Init has the others converted to
// float.
bool IsOutputFormat(AEDataFormat format)
{
  switch (format)
  {
    case AE_FMT_U8:
    case AE_FMT_S16NE:
    case AE_FMT_S32NE:
    case AE_FMT_DOUBLE:
    case AE_FMT_FLOAT:
      return true;
    default:
      return IsRawFormat(format);
  }
}

} // namespace

DVDPlayerCodec::DVDPlayerCodec()
{
  m_CodecName = "DVDPlayer";
}

DVDPlayerCodec::~DVDPlayerCodec()
{
  DeInit();
}

void DVDPlayerCodec::SetContentType(const std::string& content)
{
  m_strContentType = content;
  std::transform(m_strContentType.begin(), m_strContentType.end(), m_strContentType.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
}

// The offset belongs to the packet, so both are reset together.
void DVDPlayerCodec::FreePacket()
{
  if (m_pPacket)
    CDVDDemuxUtils::FreeDemuxPacket(m_pPacket);
  m_pPacket = nullptr;
  m_nPacketOffset = 0;
}

// Opens the chain in stages. When a stage up to the decoder fails, the earlier ones are released
// with the demuxer before the input stream, because the demuxer was created on that stream.
// m_bInited is set at the very end, so the shortcut for an already open file applies only after
// complete success.
bool DVDPlayerCodec::Init(const std::string& strFile, unsigned int /*cacheSize*/)
{
  const char* name = "DVDPlayerCodec::Init";
  if (m_bInited)
  {
    if (strFile == m_strFileName)
      return true;
    DeInit();
  }

  std::string path = strFile;
  if (CURL(path).IsProtocol("shout") && path.size() >= 8)
    path = "http://" + path.substr(8);
  m_openedPath = path;

  m_pInputStream.reset(
      CDVDInputStreamFactory::CreateInputStream(nullptr, path, m_strContentType, true));
  if (!m_pInputStream)
  {
    CLog::Log(LOGERROR, "%s: Error creating input stream for %s", name,
              CURL::GetRedacted(strFile).c_str());
    return false;
  }
  if (!m_pInputStream->Open(path.c_str(), m_strContentType, true))
  {
    CLog::Log(LOGERROR, "%s: Error opening file %s", name, CURL::GetRedacted(strFile).c_str());
    m_pInputStream.reset();
    return false;
  }

  try
  {
    m_pDemuxer.reset(CDVDFactoryDemuxer::CreateDemuxer(m_pInputStream.get()));
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s: Exception thrown when opening demuxer", name);
    m_pDemuxer.reset();
    m_pInputStream.reset();
    return false;
  }
  if (!m_pDemuxer)
  {
    CLog::Log(LOGERROR, "%s: Error creating demuxer", name);
    m_pInputStream.reset();
    return false;
  }

  CDemuxStreamAudio* stream = nullptr;
  // The first audio stream wins; ReadPCM later drops packets whose stream id differs from this
  // index.
  for (int i = 0; i < m_pDemuxer->GetNrOfStreams(); ++i)
  {
    CDemuxStream* s = m_pDemuxer->GetStream(i);
    if (s && s->type == STREAMTYPE_AUDIO)
    {
      stream = static_cast<CDemuxStreamAudio*>(s);
      m_nAudioStream = i;
      break;
    }
  }
  if (!stream)
  {
    CLog::Log(LOGERROR, "%s: Could not find audio stream", name);
    m_pDemuxer.reset();
    m_pInputStream.reset();
    return false;
  }

  m_pAudioCodec = std::make_unique<CAudioDecoderFFmpeg>();
  if (!m_pAudioCodec->Open(*stream))
  {
    CLog::Log(LOGERROR, "%s: Could not create audio codec", name);
    m_pAudioCodec.reset();
    m_pDemuxer.reset();
    m_pInputStream.reset();
    return false;
  }

  std::string hint;
  if (m_strContentType == "audio/aacp" || m_strContentType == "audio/aac")
    hint = "m4a";
  else if (m_strContentType == "audio/x-ms-wma")
    hint = "wma";
  else if (m_strContentType == "audio/x-ape" || m_strContentType == "audio/ape")
    hint = "ape";
  // The tag is read from the name as passed in, not from the rewritten http path.
  GetServices<AudioOnlyServices>()->readTag(strFile, hint, m_replayGain);

  // Formats are only known once the decoder has seen data.
  int errors = 0;
  // At most ten reads are made, and one is enough if the channel count and sample rate are known
  // after it. Init gives up only when all ten reads fail; reads that merely yield no data are not
  // counted as errors.
  for (int i = 0; i < 10 && errors < 10 && (m_Channels == 0 || m_SampleRate == 0); ++i)
  {
    uint8_t scratch[256];
    int got = 0;
    if (ReadPCM(scratch, sizeof(scratch), &got) == 1)
      ++errors;
    m_DataFormat = m_pAudioCodec->Format();
    // A format outside the valid range leaves 0 bits, and CAudioDecoder::Create then refuses the
    // codec because its block size is 0.
    m_BitsPerSample = m_DataFormat > AE_FMT_INVALID && m_DataFormat < AE_FMT_MAX
                          ? static_cast<int>(FormatBits(static_cast<AEDataFormat>(m_DataFormat)))
                          : 0;
    m_SampleRate = m_pAudioCodec->SampleRate();
    m_EncodedSampleRate = m_SampleRate;
    m_Channels = m_pAudioCodec->Channels();
    m_ChannelInfo = m_pAudioCodec->Layout();
    m_BitsPerCodedSample = m_pAudioCodec->StreamBitsPerSample();
  }
  if (errors >= 10)
  {
    CLog::Log(LOGDEBUG, "%s: Could not decode data", name);
    return false;
  }

  // Undoes the reading done by the probe. Seek(1) tests whether the demuxer can seek by time; if
  // so, Seek(0) returns to the start and drops what was decoded. Otherwise the bytes are rewound
  // and the demuxer is reset.
  if (m_pInputStream->Seek(0, SeekPossible) != 0)
  {
    if (Seek(1) != static_cast<int64_t>(NOPTS_VALUE))
    {
      Seek(0);
      m_bCanSeek = true;
    }
    // A stream that cannot go back (a pipe) goes on from where the probe
    // left it: the demuxer would look for its head again in the middle.
    else if (m_pInputStream->Seek(0, SEEK_SET) == 0)
    {
      m_pDemuxer->Reset();
    }
  }

  if (m_Channels == 0)
    m_Channels = 2;
  if (m_SampleRate == 0)
    m_SampleRate = 44100;
  if (m_ChannelInfo.Count() == 0)
    m_ChannelInfo = CAEUtil::GuessChLayout(static_cast<unsigned>(m_Channels));

  m_TotalTime = m_pDemuxer->GetStreamLength();
  m_Bitrate = m_pAudioCodec->BitRate();
  // Estimates the average from the file size: 4000000 bytes over 200000 ms are 20000 bytes per
  // second, or 160000 bits per second.
  if (m_Bitrate == 0 && m_TotalTime > 0)
    m_Bitrate = static_cast<int>(m_pInputStream->GetLength() * 1000 / m_TotalTime * 8);
  m_pDemuxer->GetStreamCodecName(m_nAudioStream, m_CodecName);

  const auto format = static_cast<AEDataFormat>(m_DataFormat);
  m_needConvert = format != AE_FMT_INVALID && !IsOutputFormat(format);
  if (m_needConvert)
  {
    m_srcFormat = m_DataFormat;
    m_srcBytesPerSample = static_cast<int>(FormatBits(format) / 8);
    // The size of a frame over all channels, even when planar: 16-bit planar stereo has 2 * 2 = 4
    // bytes, spread over two planes.
    m_srcFrameSize = m_srcBytesPerSample * m_Channels;
    m_planeCount = IsPlanarFormat(format) ? m_Channels : 1;
    const uint64_t layout = CAEUtil::ToFFmpegChannelMask(m_ChannelInfo);
    m_pResampler.reset(CAEResampleFactory::Create());
    // Rate and layout are the same on both sides, so only the sample format changes.
    if (!m_pResampler->Init(layout, m_Channels, m_SampleRate,
                            CAEUtil::ToFFmpegSampleFormat(AE_FMT_FLOAT), 32, 0, layout, m_Channels,
                            m_SampleRate, CAEUtil::ToFFmpegSampleFormat(format),
                            static_cast<int>(FormatUsedBits(format)), FormatAlignShift(format),
                            false, false, nullptr, AE_QUALITY_MEDIUM, false))
    {
      CLog::Log(LOGERROR, "%s: Could not create the format conversion", name);
      return false;
    }
    // From here on the codec presents itself as 32-bit float, which is what CAudioDecoder sizes
    // its ring by.
    m_DataFormat = AE_FMT_FLOAT;
    m_BitsPerSample = 32;
    // What the probe decoded is counted in the decoder's bytes.
    m_decoded = m_decoded / m_srcBytesPerSample * 4;
  }

  m_strFileName = strFile;
  m_bInited = true;
  return true;
}

// The packet, decoder and demuxer go before the input stream they draw on. The content type is
// kept, so an Init that closes the previous file first still has it. Zeroing the channels and
// sample rate makes the next Init probe again.
void DVDPlayerCodec::DeInit()
{
  FreePacket();
  m_pAudioCodec.reset();
  m_pDemuxer.reset();
  m_pInputStream.reset();
  m_pResampler.reset();
  m_nAudioStream = -1;
  m_TotalTime = 0;
  m_SampleRate = 0;
  m_EncodedSampleRate = 0;
  m_BitsPerSample = 0;
  m_BitsPerCodedSample = 0;
  m_DataFormat = -1;
  m_Channels = 0;
  m_Bitrate = 0;
  m_decoded = 0;
  m_needConvert = false;
  m_strFileName.clear();
  m_bInited = false;
  m_bCanSeek = false;
}

bool DVDPlayerCodec::SourceFailed() const
{
  return m_pInputStream && m_pInputStream->HasReadError();
}

// Takes milliseconds and returns the requested time, or NOPTS_VALUE as an integer when there is no
// demuxer or it cannot seek.
int64_t DVDPlayerCodec::Seek(int64_t timeMs)
{
  if (!m_pDemuxer)
    return static_cast<int64_t>(NOPTS_VALUE);
  // Worked out before FreePacket, as it reads the packet's dts; the factor 1000 turns milliseconds
  // into the microseconds dts uses.
  const bool backwards = !m_pPacket || static_cast<double>(timeMs) * 1000.0 > m_pPacket->dts;
  FreePacket();
  const bool ok = m_pDemuxer->SeekTime(static_cast<int>(timeMs), backwards);
  // Done even if the seek failed: the decoder's state and the rest of the current frame are
  // dropped in both cases.
  m_pAudioCodec->Reset();
  m_decoded = 0;
  return ok ? timeMs : static_cast<int64_t>(NOPTS_VALUE);
}

// Gives out up to size bytes of the current frame and moves m_planes and m_decoded on by the same
// amount, so a frame larger than the buffer is spread over several calls.
int DVDPlayerCodec::HandOut(uint8_t* buffer, int size)
{
  const int bytes = std::min(size, m_decoded);
  if (m_needConvert)
  {
    // Whole float frames only: 8192 bytes in stereo are 1024 frames. With a 16-bit planar source,
    // each plane then moves on by 1024 * 4 / 2 = 2048 bytes.
    const int frames = bytes / 4 / m_Channels;
    uint8_t* out[1] = {buffer};
    m_pResampler->Resample(out, frames, m_planes, frames, 1.0);
    for (int i = 0; i < m_planeCount; ++i)
      m_planes[i] += frames * m_srcFrameSize / m_planeCount;
    m_decoded -= frames * 4 * m_Channels;
    return frames * 4 * m_Channels;
  }
  std::memcpy(buffer, m_planes[0], static_cast<size_t>(bytes));
  m_planes[0] += bytes;
  m_decoded -= bytes;
  return bytes;
}

// Returns 0 on success, possibly with no bytes yet, -1 at the end of the input and 1 on an error.
// A packet stays in m_pPacket between calls until m_nPacketOffset reaches its size.
int DVDPlayerCodec::ReadPCM(uint8_t* buffer, int size, int* actualSize)
{
  *actualSize = 0;
  if (!m_pAudioCodec)
    return 1;
  // The rest of the current frame goes out first, because receiving another would release the
  // memory m_planes points to.
  if (m_decoded > 0)
  {
    *actualSize = HandOut(buffer, size);
    return 0;
  }

  // A decoder may hold more frames of the last packet.
  int bytes = m_pAudioCodec->Data(m_planes);
  if (bytes == 0)
  {
    m_pAudioCodec->ReceiveFrame();
    bytes = m_pAudioCodec->Data(m_planes);
  }
  // One undecodable packet is skipped, and a second failure within the same call ends it with an
  // error.
  int failed = 0;
  while (bytes == 0 && failed < 2)
  {
    if (m_pPacket && m_nPacketOffset >= m_pPacket->iSize)
      FreePacket();
    while (!m_pPacket)
    {
      m_pPacket = m_pDemuxer->Read();
      if (!m_pPacket)
      {
        // No packet means the end of the input. The frames still inside the decoder are played out
        // before -1 is returned.
        m_pAudioCodec->Drain();
        bytes = m_pAudioCodec->Data(m_planes);
        if (bytes == 0)
          return -1;
        break;
      }
      if (m_pPacket->iStreamId != m_nAudioStream || m_pPacket->iSize <= 0)
        FreePacket();
    }
    if (bytes > 0)
      break;
    const int used = m_pAudioCodec->Decode(
        m_pPacket->pData + m_nPacketOffset, m_pPacket->iSize - m_nPacketOffset, m_pPacket->pts,
        m_pPacket->dts, m_nPacketOffset == 0 ? CDVDDemuxUtils::Trim(m_pPacket) : DemuxPacketTrim{});
    if (used < 0)
    {
      // Marks the bad packet as used up, so the next pass frees it and reads another.
      m_nPacketOffset = m_pPacket->iSize;
      ++failed;
      continue;
    }
    m_nPacketOffset += used;
    bytes = m_pAudioCodec->Data(m_planes);
    // The decoder took the data but has no frame ready yet. Returning 0 with an actual size of 0
    // lets the caller come back later; CAudioDecoder::ReadSamples turns this into 1.
    if (bytes == 0 && used > 0)
      return 0;
  }
  if (failed >= 2)
  {
    FreePacket();
    return 1;
  }
  // Counted in output bytes: 4096 bytes of 16-bit samples become 4096 * 4 / 2 = 8192 bytes of
  // float.
  m_decoded = m_needConvert ? bytes * 4 / m_srcBytesPerSample : bytes;
  *actualSize = HandOut(buffer, size);
  return 0;
}
