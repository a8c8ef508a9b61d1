/*
 * Turns the stream list and packets of a PVR add-on, reached through PVRDemuxServices, into the
 * player's streams. Read passes packets on and answers two special ids by calling RequestStreams,
 * which fills m_streams by index and creates a parser with each new audio or video stream.
 * ParsePacket runs that parser on the stream's packets to learn extra data, profile, level, size
 * or audio format, and stops once extra data is set. Values learnt there raise the stream's
 * changes count. Abort, Flush, SeekTime and SetSpeed reach the service only between Open, which
 * sets m_input, and Dispose, which clears it.
 */
#include "player/streams/demuxers/DVDDemuxPVRClient.h"

#include "core/Log.h"
#include "filesystem/protocols/PVRServices.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/PVRDemuxServices.h"
#include "player/streams/demuxers/PVRStreamProperties.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "settings/Settings.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavutil/opt.h>
}

#include <cstring>

namespace
{

bool ManagerStarted()
{
  return GetServices<PVRServices>()->isStarted();
}

// CDemuxStream and CDemuxStreamPVRInternal are unrelated bases of the stream classes, so only a
// dynamic_cast can cross from one to the other. The result is null for streams without parser
// state, such as teletext.
CDemuxStreamPVRInternal* Internal(CDemuxStream* stream)
{
  return dynamic_cast<CDemuxStreamPVRInternal*>(stream);
}

// Finds the extra data at the start of a packet; 0 when there is none.
// FFmpeg's parsers no longer split, its bitstream filter does the same.
int MeasureExtraData(CDemuxStreamPVRInternal& internal, int codec, const DemuxPacket& packet,
                     std::unique_ptr<uint8_t[]>& out)
{
  // The filter is created on the first packet and kept with the stream, so later packets reuse it
  // until DisposeParser frees it.
  if (internal.m_extraData == nullptr)
  {
    const AVBitStreamFilter* filter = av_bsf_get_by_name("extract_extradata");
    if (filter == nullptr)
      return 0;
    bool supported = false;
    // A codec missing from the filter's list, or a filter with no list at all, counts as
    // unsupported and yields 0.
    for (const AVCodecID* id = filter->codec_ids; id && *id != AV_CODEC_ID_NONE; ++id)
      supported = supported || *id == codec;
    if (!supported || av_bsf_alloc(filter, &internal.m_extraData) < 0)
      return 0;
    // The input parameters must be in place before av_bsf_init, which reads them to pick the
    // codec's extraction routine.
    internal.m_extraData->par_in->codec_id = static_cast<AVCodecID>(codec);
    internal.m_extraData->par_in->codec_type = AVMEDIA_TYPE_VIDEO;
    av_opt_set_int(internal.m_extraData->priv_data, "remove", 0, 0);
    if (av_bsf_init(internal.m_extraData) < 0)
    {
      // Freeing also nulls m_extraData; a half-initialised filter would otherwise be taken for a
      // ready one on the next packet.
      av_bsf_free(&internal.m_extraData);
      return 0;
    }
  }
  // The filter works on a copy with FFmpeg's own padding and reference count, so the caller's
  // packet stays untouched.
  AVPacket* avpkt = av_packet_alloc();
  if (avpkt == nullptr || av_new_packet(avpkt, packet.iSize) < 0)
  {
    av_packet_free(&avpkt);
    return 0;
  }
  std::memcpy(avpkt->data, packet.pData, static_cast<size_t>(packet.iSize));
  int length = 0;
  // A successful send moves the data out of avpkt and leaves it blank, which is why the same
  // packet can receive the result.
  if (av_bsf_send_packet(internal.m_extraData, avpkt) >= 0 &&
      av_bsf_receive_packet(internal.m_extraData, avpkt) >= 0)
  {
    size_t size = 0;
    const uint8_t* data = av_packet_get_side_data(avpkt, AV_PKT_DATA_NEW_EXTRADATA, &size);
    // The upper bound keeps the size within an int and leaves room for the padding that
    // ParsePacket adds.
    if (data != nullptr && size > 0 && size < (1u << 28) - 32)
    {
      length = static_cast<int>(size);
      out = std::make_unique<uint8_t[]>(size);
      std::memcpy(out.get(), data, size);
    }
  }
  // Reached on success and failure alike. The side data belongs to avpkt, so it has to be copied
  // out before this.
  av_packet_free(&avpkt);
  return length;
}

} // namespace

CDemuxStreamPVRInternal::CDemuxStreamPVRInternal(CDVDDemuxPVRClient* parent) : m_parent(parent) {}

CDemuxStreamPVRInternal::~CDemuxStreamPVRInternal()
{
  DisposeParser();
}

// Can be called repeatedly, as each pointer is null afterwards. ParsePacket also uses it to give
// up on a stream: with m_parser null, later packets return at its first check.
void CDemuxStreamPVRInternal::DisposeParser()
{
  if (m_parser != nullptr)
    av_parser_close(m_parser);
  m_parser = nullptr;
  avcodec_free_context(&m_context);
  av_bsf_free(&m_extraData);
}

// Leaves info unchanged for other codecs, so the caller's initial text remains.
void CDemuxStreamVideoPVRClient::GetStreamInfo(std::string& info)
{
  if (codec == AV_CODEC_ID_MPEG2VIDEO)
    info = "mpeg2video";
  else if (codec == AV_CODEC_ID_H264)
    info = "h264";
}

void CDemuxStreamAudioPVRClient::GetStreamInfo(std::string& info)
{
  switch (codec)
  {
    case AV_CODEC_ID_MP2:
      info = "mpeg2audio";
      break;
    case AV_CODEC_ID_AAC:
      info = "aac";
      break;
    case AV_CODEC_ID_AC3:
      info = "ac3";
      break;
    case AV_CODEC_ID_DTS:
      info = "dts";
      break;
    case AV_CODEC_ID_EAC3:
      info = "eac3";
      break;
    default:
      break;
  }
}

CDVDDemuxPVRClient::CDVDDemuxPVRClient() = default;

CDVDDemuxPVRClient::~CDVDDemuxPVRClient()
{
  Dispose();
}

bool CDVDDemuxPVRClient::Open(CDVDInputStream* input)
{
  // Aborts on behalf of a previously opened input; on a first Open, or after Dispose, m_input is
  // null and this does nothing.
  Abort();
  m_input = input;
  return GetServices<PVRDemuxServices>()->playingClientReady();
}

// Destroys the streams, so pointers obtained from GetStream are invalid afterwards. The input is
// only forgotten, neither closed nor deleted.
void CDVDDemuxPVRClient::Dispose()
{
  for (auto& stream : m_streams)
    stream.reset();
  m_input = nullptr;
}

void CDVDDemuxPVRClient::Reset()
{
  // Dispose clears m_input, so the pointer is kept here for the Open that follows.
  CDVDInputStream* input = m_input;
  if (input != nullptr && ManagerStarted())
    GetServices<PVRDemuxServices>()->demuxReset();
  Dispose();
  Open(input);
}

void CDVDDemuxPVRClient::Abort()
{
  if (m_input != nullptr)
    GetServices<PVRDemuxServices>()->demuxAbort();
}

void CDVDDemuxPVRClient::Flush()
{
  if (m_input != nullptr && ManagerStarted())
    GetServices<PVRDemuxServices>()->demuxFlush();
}

DemuxPacket* CDVDDemuxPVRClient::Read()
{
  // An empty packet rather than null, because null means the end of the stream to the caller.
  if (!ManagerStarted())
    return CDVDDemuxUtils::AllocateDemuxPacket(0);
  DemuxPacket* packet = GetServices<PVRDemuxServices>()->demuxRead();
  if (packet == nullptr)
  {
    // The end of the stream reaches the player as a closed input.
    if (m_input != nullptr)
      m_input->Close();
    return nullptr;
  }
  // This notice is consumed here: the streams are refreshed and the caller gets an empty packet in
  // its place. A stream change, below, is passed on so that the player sees it too.
  if (packet->iStreamId == DMX_SPECIALID_STREAMINFO)
  {
    RequestStreams();
    CDVDDemuxUtils::FreeDemuxPacket(packet);
    return CDVDDemuxUtils::AllocateDemuxPacket(0);
  }
  if (packet->iStreamId == DMX_SPECIALID_STREAMCHANGE)
  {
    RequestStreams();
    return packet;
  }
  // The id comes from the add-on, so the range and the slot are checked before ParsePacket, which
  // dereferences the slot unchecked. Packets that fail the test are still returned, just not
  // parsed.
  if (packet->iStreamId >= 0 && packet->iStreamId < MaxStreams && m_streams[packet->iStreamId])
    ParsePacket(packet);
  return packet;
}

// Brings m_streams in line with the add-on's list. Entry i always lands in slot i, and an object
// that still fits is updated in place, so that its parser and learnt extra data survive.
void CDVDDemuxPVRClient::RequestStreams()
{
  if (!ManagerStarted())
    return;
  PVRStreamProperties props;
  // Zeroed first, so a call that fills in nothing gives a count of 0, which disposes every stream.
  std::memset(&props, 0, sizeof(props));
  GetServices<PVRDemuxServices>()->getStreamProperties(props);

  // The count is the add-on's: never walk past the record's entries.
  int count = props.streamCount;
  if (count < 0 || count > PVR_STREAM_MAX_STREAMS)
  {
    CLog::Log(LOGERROR,
              "CDVDDemuxPVRClient::RequestStreams(): the client reports %d streams, "
              "using %d",
              count, count < 0 ? 0 : PVR_STREAM_MAX_STREAMS);
    count = count < 0 ? 0 : PVR_STREAM_MAX_STREAMS;
  }

  for (int i = 0; i < count; ++i)
  {
    const PVRStreamProperties::Stream& entry = props.stream[i];
    const int codec = static_cast<int>(entry.codecId);
    std::unique_ptr<CDemuxStream>& slot = m_streams[static_cast<size_t>(i)];
    // av_parser_init returns null for a codec without a parser, and ParsePacket then skips the
    // stream. The flag tells the parser that each packet holds complete frames, so it need not
    // gather data across packets.
    auto makeParser = [codec](CDemuxStreamPVRInternal& internal) {
      internal.m_parser = av_parser_init(codec);
      if (internal.m_parser != nullptr)
        internal.m_parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    };

    if (entry.codecType == PVR_CODEC_TYPE_AUDIO)
    {
      auto* audio = dynamic_cast<CDemuxStreamAudioPVRClient*>(slot.get());
      // A null cast covers both an empty slot and one that held another kind of stream.
      if (audio == nullptr || audio->codec != codec)
      {
        auto fresh = std::make_unique<CDemuxStreamAudioPVRClient>(this);
        makeParser(*fresh);
        audio = fresh.get();
        slot = std::move(fresh);
      }
      audio->channels = entry.channels;
      audio->sampleRate = entry.sampleRate;
      audio->blockAlign = entry.blockAlign;
      audio->bitRate = entry.bitRate;
      audio->bitsPerSample = entry.bitsPerSample;
      audio->changes++;
      audio->m_parserSplit = true;
    }
    else if (entry.codecType == PVR_CODEC_TYPE_VIDEO)
    {
      auto* video = dynamic_cast<CDemuxStreamVideoPVRClient*>(slot.get());
      // A new size, not just a new codec, replaces the object: going from 1280x720 to 1920x1080
      // starts with a fresh parser and no extra data.
      if (video == nullptr || video->codec != codec || video->width != entry.width ||
          video->height != entry.height)
      {
        auto fresh = std::make_unique<CDemuxStreamVideoPVRClient>(this);
        makeParser(*fresh);
        video = fresh.get();
        slot = std::move(fresh);
      }
      video->fpsScale = entry.fpsScale;
      video->fpsRate = entry.fpsRate;
      video->height = entry.height;
      video->width = entry.width;
      video->aspect = entry.aspect;
      video->stereoMode = "mono";
      video->m_parserSplit = true;
    }
    else if (codec == AV_CODEC_ID_DVB_TELETEXT)
    {
      if (dynamic_cast<CDemuxStreamTeletext*>(slot.get()) == nullptr || slot->codec != codec)
        slot = std::make_unique<CDemuxStreamTeletext>();
    }
    else if (entry.codecType == PVR_CODEC_TYPE_RDS &&
             CSettings::Get().GetBool("pvrplayback.enableradiords"))
    {
      if (dynamic_cast<CDemuxStreamRadioRDS*>(slot.get()) == nullptr || slot->codec != codec)
        slot = std::make_unique<CDemuxStreamRadioRDS>();
    }
    else if (entry.codecType == PVR_CODEC_TYPE_SUBTITLE)
    {
      auto* subtitle = dynamic_cast<CDemuxStreamSubtitlePVRClient*>(slot.get());
      if (subtitle == nullptr || subtitle->codec != codec)
      {
        slot = std::make_unique<CDemuxStreamSubtitlePVRClient>(this);
        subtitle = static_cast<CDemuxStreamSubtitlePVRClient*>(slot.get());
      }
      if (entry.identifier != 0)
      {
        // Stores the low 16 bits first, then the high 16 bits, each with its high byte first:
        // 0x11223344 becomes 33 44 11 22. With extraSize at 4, ParsePacket leaves the stream
        // alone.
        const auto id = static_cast<uint32_t>(entry.identifier);
        delete[] subtitle->extraData;
        subtitle->extraData = new uint8_t[4];
        subtitle->extraSize = 4;
        subtitle->extraData[0] = static_cast<uint8_t>((id >> 8) & 0xff);
        subtitle->extraData[1] = static_cast<uint8_t>(id & 0xff);
        subtitle->extraData[2] = static_cast<uint8_t>((id >> 24) & 0xff);
        subtitle->extraData[3] = static_cast<uint8_t>((id >> 16) & 0xff);
      }
    }
    else
      slot = std::make_unique<CDemuxStream>();

    // Set after the branches because they compare the slot's old codec with the new one.
    slot->codec = codec;
    slot->id = i;
    slot->physicalId = static_cast<int>(entry.physicalId);
    std::memcpy(slot->language, entry.language, sizeof(slot->language));
    CLog::Log(LOGDEBUG,
              "CDVDDemuxPVRClient::RequestStreams(): added/updated stream %d:%d with codec_id %d",
              slot->id, slot->physicalId, slot->codec);
  }

  // Slots beyond the new count are dropped: when a list of four shrinks to two, slots 2 and 3 are
  // reset.
  for (int i = count; i < MaxStreams; ++i)
  {
    std::unique_ptr<CDemuxStream>& slot = m_streams[static_cast<size_t>(i)];
    if (!slot)
      continue;
    CLog::Log(LOGDEBUG,
              "CDVDDemuxPVRClient::RequestStreams(): disposed stream %d:%d with codec_id %d",
              slot->id, slot->physicalId, slot->codec);
    slot.reset();
  }
}

// Expects a packet whose id names a filled slot. Once extraSize is non-zero the stream is no
// longer parsed, so the packet that supplies the extra data is also the last one examined for
// profile, level and size.
void CDVDDemuxPVRClient::ParsePacket(DemuxPacket* packet)
{
  CDemuxStream* stream = m_streams[static_cast<size_t>(packet->iStreamId)].get();
  CDemuxStreamPVRInternal* internal = Internal(stream);
  if (stream->extraSize != 0 || internal == nullptr || internal->m_parser == nullptr)
    return;
  const char* where = "CDVDDemuxPVRClient::ParsePacket";

  if (internal->m_context == nullptr)
  {
    const AVCodec* decoder = avcodec_find_decoder(static_cast<AVCodecID>(stream->codec));
    if (decoder == nullptr)
    {
      CLog::Log(LOGERROR, "%s - can't find decoder", where);
      // Dropping the parser keeps the search and its log line from being repeated for each packet.
      internal->DisposeParser();
      return;
    }
    internal->m_context = avcodec_alloc_context3(decoder);
    if (internal->m_context == nullptr)
    {
      CLog::Log(LOGERROR, "%s - can't allocate context", where);
      internal->DisposeParser();
      return;
    }
    internal->m_context->time_base = AVRational{1, 1000000};
  }

  // m_parserSplit stays set until extra data is found, so a packet without any simply leaves the
  // search to the next one.
  if (internal->m_parserSplit && packet->iSize > 0)
  {
    std::unique_ptr<uint8_t[]> extra;
    const int length = MeasureExtraData(*internal, stream->codec, *packet, extra);
    if (length > 0)
    {
      delete[] stream->extraData;
      stream->changes++;
      stream->disabled = false;
      // The trailing parentheses zero the buffer, including the padding FFmpeg expects after extra
      // data. extraSize counts only the real bytes.
      stream->extraData = new uint8_t[static_cast<size_t>(length) + AV_INPUT_BUFFER_PADDING_SIZE]();
      std::memcpy(stream->extraData, extra.get(), static_cast<size_t>(length));
      stream->extraSize = static_cast<unsigned int>(length);
      internal->m_parserSplit = false;
    }
  }

  uint8_t* out = nullptr;
  int outSize = 0;
  // Run for what it records in the parser and context; the output pointers are ignored and the
  // packet is passed on unchanged.
  const int result = av_parser_parse2(internal->m_parser, internal->m_context, &out, &outSize,
                                      packet->pData, packet->iSize, AV_NOPTS_VALUE, AV_NOPTS_VALUE,
                                      0);
  if (result < 0)
  {
    CLog::Log(LOGDEBUG, "%s - parser returned error %d", where, result);
    return;
  }

  AVCodecContext* context = internal->m_context;
  // Counts a change only when the value differs, so repeated identical headers do not disturb the
  // player. A change also enables a disabled stream again.
  auto update = [&](const char* what, int& field, int value) {
    if (field == value)
      return;
    CLog::Log(LOGDEBUG, "%s - {%d} %s changed from %d to %d", where, stream->id, what, field,
              value);
    field = value;
    stream->changes++;
    stream->disabled = false;
  };
  if (context->profile != FF_PROFILE_UNKNOWN)
    update("profile", stream->profile, context->profile);
  if (context->level != FF_LEVEL_UNKNOWN)
    update("level", stream->level, context->level);
  if (auto* audio = dynamic_cast<CDemuxStreamAudioPVRClient*>(stream))
  {
    // Zero means the parser found no value, and must not overwrite what the add-on reported.
    if (context->ch_layout.nb_channels != 0)
      update("iChannels", audio->channels, context->ch_layout.nb_channels);
    if (context->sample_rate != 0)
      update("iSampleRate", audio->sampleRate, context->sample_rate);
  }
  else if (auto* video = dynamic_cast<CDemuxStreamVideoPVRClient*>(stream))
  {
    // FFmpeg's video parsers keep the size on the parser, not the context.
    const int width = context->width != 0 ? context->width : internal->m_parser->width;
    const int height = context->height != 0 ? context->height : internal->m_parser->height;
    if (width > 0)
      update("iWidth", video->width, width);
    if (height > 0)
      update("iHeight", video->height, height);
  }
}

bool CDVDDemuxPVRClient::SeekTime(int time, bool backwords, double* startpts)
{
  return m_input != nullptr && GetServices<PVRDemuxServices>()->seekTime(time, backwords, startpts);
}

void CDVDDemuxPVRClient::SetSpeed(int speed)
{
  if (m_input != nullptr)
    GetServices<PVRDemuxServices>()->setSpeed(speed);
}

CDemuxStream* CDVDDemuxPVRClient::GetStream(int streamId)
{
  if (streamId < 0 || streamId >= MaxStreams)
    return nullptr;
  return m_streams[static_cast<size_t>(streamId)].get();
}

// Counts up to the first empty slot. RequestStreams fills slots from 0 without gaps, so this
// equals the number of streams.
int CDVDDemuxPVRClient::GetNrOfStreams()
{
  int count = 0;
  while (count < MaxStreams && m_streams[static_cast<size_t>(count)])
    ++count;
  return count;
}

std::string CDVDDemuxPVRClient::GetFileName()
{
  return m_input != nullptr ? m_input->GetFileName() : std::string();
}

// Some names differ from those of GetStreamInfo: DTS is "dca" here and "dts" there, MP2 is "mp2"
// against "mpeg2audio". An unknown stream or codec leaves name unchanged.
void CDVDDemuxPVRClient::GetStreamCodecName(int streamId, std::string& name)
{
  CDemuxStream* stream = GetStream(streamId);
  if (stream == nullptr)
    return;
  switch (stream->codec)
  {
    case AV_CODEC_ID_MPEG2VIDEO:
      name = "mpeg2video";
      break;
    case AV_CODEC_ID_H264:
      name = "h264";
      break;
    case AV_CODEC_ID_MP2:
      name = "mp2";
      break;
    case AV_CODEC_ID_AAC:
      name = "aac";
      break;
    case AV_CODEC_ID_AC3:
      name = "ac3";
      break;
    case AV_CODEC_ID_DTS:
      name = "dca";
      break;
    case AV_CODEC_ID_EAC3:
      name = "eac3";
      break;
    default:
      break;
  }
}
