/*
 * Turns the transport stream bytes of a live stream into packets for the player. Open connects
 * libavformat to the stream through ReadBytes and prepares the stream list that Properties
 * reports. Read announces that list first, then hands out one packet per call. When RDS frames are
 * given, it holds the packet just read until the frames due before it have gone out. FactsOf is
 * separate: it opens a file by path, only to learn its service name and kind.
 */
#include "FileTvDemux.h"

#include "player/streams/demuxers/DemuxPacket.h"
#include "player/streams/demuxers/PVRStreamProperties.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>

extern "C"
{
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace filetv
{

namespace
{

constexpr int IoSize = 64 * 1024;

// Not a transport stream PID: the RDS stream has none of its own.
constexpr uint32_t RdsPhysicalId = 0x10000;

// The player's clock: microseconds.
double ToMicroseconds(int64_t value, AVRational base)
{
  // The marker for "no time stamp" must be caught before rescaling, which would turn it into an
  // ordinary number. Otherwise 180000 in a 1/90000 base becomes 2000000.
  if (value == AV_NOPTS_VALUE)
    return NOPTS_VALUE;
  return static_cast<double>(av_rescale_q(value, base, AVRational{1, 1000000}));
}

} // namespace

FileFacts FactsOf(const std::string& file)
{
  FileFacts facts;
  AVFormatContext* format = nullptr;
  AVDictionary* options = nullptr;
  // The service description and the program map come at the start: a few
  // packets do.
  av_dict_set(&options, "probesize", "262144", 0);
  const int opened = avformat_open_input(&format, file.c_str(), av_find_input_format("mpegts"),
                                         &options);
  // Opening takes the options it knows out of the dictionary and leaves the rest, so it is freed
  // on success and on failure alike.
  av_dict_free(&options);
  if (opened < 0)
    return facts;
  // The search ends at the first program with a non-empty service name; programs without one are
  // passed over.
  for (unsigned int i = 0; i < format->nb_programs && facts.service.empty(); ++i)
    if (const AVDictionaryEntry* entry = av_dict_get(format->programs[i]->metadata, "service_name",
                                                     nullptr, 0))
      facts.service = entry->value;
  // Sound without pictures is radio; a file of neither stays a TV channel.
  bool video = false;
  bool audio = false;
  for (unsigned int i = 0; i < format->nb_streams; ++i)
  {
    const AVMediaType type = format->streams[i]->codecpar->codec_type;
    video = video || type == AVMEDIA_TYPE_VIDEO;
    audio = audio || type == AVMEDIA_TYPE_AUDIO;
  }
  facts.video = video || !audio;
  avformat_close_input(&format);
  return facts;
}

void CDemuxer::KeepLibrariesLoaded()
{
  // Libraries behind libavformat make objects as they load; unloaded with
  // the back-end, those would be lost. Loaded once, they stay.
  const std::string name = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
  // RTLD_NOLOAD loads nothing: it only finds a library already loaded under this major version,
  // and RTLD_NODELETE then pins it. The pin does not depend on the returned handle, so that is not
  // kept.
  dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

int CDemuxer::ReadBytes(void* opaque, unsigned char* buffer, int size)
{
  auto* self = static_cast<CDemuxer*>(opaque);
  const int32_t got = self->m_stream->Read(buffer, static_cast<uint32_t>(size));
  // libavformat expects an explicit end code rather than 0, so both an empty and a failed read end
  // the stream here.
  return got > 0 ? got : AVERROR_EOF;
}

bool CDemuxer::Open(CLiveStream& stream, Allocate allocate, std::vector<UecpFrame> rds)
{
  Close();
  // Set before libavformat is started, because opening and probing below already call ReadBytes.
  // The stream is only borrowed and must outlive its use here.
  m_stream = &stream;
  m_allocate = allocate;
  auto* buffer = static_cast<unsigned char*>(av_malloc(IoSize));
  m_io = avio_alloc_context(buffer, IoSize, 0, this, ReadBytes, nullptr, nullptr);
  m_format = avformat_alloc_context();
  m_packet = av_packet_alloc();
  if (m_io == nullptr || m_format == nullptr || m_packet == nullptr)
  {
    // Without an I/O context nothing owns the buffer yet, so it is freed here; otherwise Close
    // frees it through the context.
    if (m_io == nullptr)
      av_free(buffer);
    Close();
    return false;
  }
  m_format->pb = m_io;
  // Marks the I/O context as ours: closing the format leaves it alone, and Close frees it
  // afterwards.
  m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_open_input(&m_format, nullptr, av_find_input_format("mpegts"), nullptr) < 0)
  {
    // A failed open has already freed the format context, so Close must not see it again.
    m_format = nullptr;
    Close();
    return false;
  }
  if (avformat_find_stream_info(m_format, nullptr) < 0)
  {
    Close();
    return false;
  }
  m_announced = false;
  m_held = false;
  m_rds = std::move(rds);
  m_rdsNext = 0;
  m_rdsStream = -1;
  // RDS takes the index after the real streams: with one audio stream at 0 it becomes 1. If the
  // list is full, m_rdsStream stays -1 and no frame is sent.
  if (!m_rds.empty() && m_format->nb_streams < PVR_STREAM_MAX_STREAMS)
    m_rdsStream = static_cast<int>(m_format->nb_streams);
  // The container's start time is already in microseconds. When it is unknown, Read takes the
  // first usable packet stamp while RDS frames are waiting.
  m_haveStart = m_format->start_time != AV_NOPTS_VALUE;
  m_startUs = m_haveStart ? static_cast<double>(m_format->start_time) : 0;
  return true;
}

void CDemuxer::Close()
{
  if (m_format != nullptr)
    avformat_close_input(&m_format);
  if (m_io != nullptr)
  {
    // libavformat may have replaced the buffer allocated in Open, so the context's current one is
    // freed, and before the context that points to it.
    av_freep(&m_io->buffer);
    avio_context_free(&m_io);
  }
  av_packet_free(&m_packet);
  m_format = nullptr;
  m_held = false;
  m_rds.clear();
  m_rdsStream = -1;
}

void CDemuxer::Flush()
{
  if (m_format != nullptr)
    avformat_flush(m_format);
  // The bytes read ahead belong to where the stream was.
  if (m_io != nullptr)
  {
    // An empty buffer makes the next read call ReadBytes again, and clearing the end mark lets
    // reading resume after the end had been reached.
    m_io->buf_ptr = m_io->buf_end = m_io->buffer;
    m_io->eof_reached = 0;
  }
  if (m_held)
    av_packet_unref(m_packet);
  m_held = false;
}

bool CDemuxer::Properties(PVRStreamProperties& properties) const
{
  if (m_format == nullptr)
    return false;
  std::memset(&properties, 0, sizeof(properties));
  for (unsigned int i = 0; i < m_format->nb_streams && i < PVR_STREAM_MAX_STREAMS; ++i)
  {
    const AVStream* st = m_format->streams[i];
    const AVCodecParameters* codec = st->codecpar;
    PVRStreamProperties::Stream& entry = properties.stream[i];
    entry.physicalId = static_cast<uint32_t>(st->id);
    entry.codecId = static_cast<uint32_t>(codec->codec_id);
    entry.identifier = static_cast<int32_t>(i);
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO)
    {
      entry.codecType = PVR_CODEC_TYPE_VIDEO;
      // An average rate with a zero numerator is unknown; the stream's base rate stands in.
      const AVRational rate = st->avg_frame_rate.num != 0 ? st->avg_frame_rate : st->r_frame_rate;
      entry.fpsRate = rate.num;
      entry.fpsScale = rate.den;
      entry.width = codec->width;
      entry.height = codec->height;
      const AVRational sar = codec->sample_aspect_ratio;
      // Picture shape times pixel shape: 720x576 with 64:45 pixels gives 1.25 * 1.422, about 1.78.
      // An unknown pixel shape counts as square, and a height of 0 leaves the aspect 0.
      if (codec->height > 0)
        entry.aspect = static_cast<float>(codec->width) / static_cast<float>(codec->height) *
                       (sar.num > 0 && sar.den > 0 ? static_cast<float>(av_q2d(sar)) : 1.0f);
    }
    else if (codec->codec_type == AVMEDIA_TYPE_AUDIO)
    {
      entry.codecType = PVR_CODEC_TYPE_AUDIO;
      entry.channels = codec->ch_layout.nb_channels;
      entry.sampleRate = codec->sample_rate;
      entry.blockAlign = codec->block_align;
      entry.bitsPerSample = codec->bits_per_coded_sample;
    }
    else if (codec->codec_type == AVMEDIA_TYPE_SUBTITLE)
      entry.codecType = PVR_CODEC_TYPE_SUBTITLE;
    else
      entry.codecType = PVR_CODEC_TYPE_DATA;
    entry.bitRate = static_cast<int32_t>(codec->bit_rate);
    const AVDictionaryEntry* language = av_dict_get(st->metadata, "language", nullptr, 0);
    if (language != nullptr)
      std::memcpy(entry.language, language->value,
                  std::min<size_t>(3, std::strlen(language->value)));
    properties.streamCount = static_cast<int32_t>(i + 1);
  }
  if (m_rdsStream >= 0)
  {
    // Open sets this index only below PVR_STREAM_MAX_STREAMS, so it stays inside the array.
    PVRStreamProperties::Stream& entry = properties.stream[m_rdsStream];
    entry.codecType = PVR_CODEC_TYPE_RDS;
    entry.identifier = m_rdsStream;
    entry.physicalId = RdsPhysicalId;
    properties.streamCount = m_rdsStream + 1;
  }
  return true;
}

DemuxPacket* CDemuxer::Read()
{
  if (m_format == nullptr || m_allocate == nullptr)
    return nullptr;
  if (!m_announced)
  {
    m_announced = true;
    DemuxPacket* change = m_allocate(0);
    if (change != nullptr)
      change->iStreamId = DMX_SPECIALID_STREAMCHANGE;
    return change;
  }
  // A packet still held from the previous call is used before another is read.
  if (!m_held)
  {
    if (av_read_frame(m_format, m_packet) < 0)
      return nullptr;
    m_held = true;
  }
  if (m_rdsStream >= 0 && m_rdsNext < m_rds.size())
  {
    const AVStream* st = m_format->streams[m_packet->stream_index];
    // Decoding time stands in for a missing presentation time. With neither, the packet goes out
    // without a look at the RDS frames.
    const int64_t stamp = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;
    const double pts = ToMicroseconds(stamp, st->time_base);
    if (pts != NOPTS_VALUE)
    {
      if (!m_haveStart)
      {
        m_startUs = pts;
        m_haveStart = true;
      }
      // With a start of 1000000 and a frame due at 500 ms, due is 1500000. A packet at 1600000
      // then waits while this call returns the frame; the next call compares the following frame
      // with the same packet.
      const double due = m_startUs + static_cast<double>(m_rds[m_rdsNext].dueMs) * 1000.0;
      if (due <= pts)
        return RdsPacket(due);
    }
  }
  return TakeHeld();
}

DemuxPacket* CDemuxer::TakeHeld()
{
  // The packet counts as handed out even when allocation fails: it is released below and null is
  // returned.
  m_held = false;
  const AVStream* st = m_format->streams[m_packet->stream_index];
  DemuxPacket* packet = m_allocate(m_packet->size);
  if (packet != nullptr)
  {
    std::memcpy(packet->pData, m_packet->data, static_cast<size_t>(m_packet->size));
    packet->iSize = m_packet->size;
    // Streams beyond the limit are not in the list Properties gives, so their packets carry -1.
    packet->iStreamId = m_packet->stream_index < PVR_STREAM_MAX_STREAMS ? m_packet->stream_index
                                                                        : -1;
    packet->pts = ToMicroseconds(m_packet->pts, st->time_base);
    packet->dts = ToMicroseconds(m_packet->dts, st->time_base);
    packet->duration = ToMicroseconds(m_packet->duration, st->time_base);
  }
  av_packet_unref(m_packet);
  return packet;
}

DemuxPacket* CDemuxer::RdsPacket(double pts)
{
  // Only the RDS position advances; m_held stays set, so the waiting packet follows in a later
  // call.
  const UecpFrame& frame = m_rds[m_rdsNext++];
  DemuxPacket* packet = m_allocate(static_cast<int>(frame.bytes.size()));
  if (packet != nullptr)
  {
    std::memcpy(packet->pData, frame.bytes.data(), frame.bytes.size());
    packet->iSize = static_cast<int>(frame.bytes.size());
    packet->iStreamId = m_rdsStream;
    packet->pts = pts;
    packet->dts = pts;
    packet->duration = 0;
  }
  return packet;
}

} // namespace filetv
