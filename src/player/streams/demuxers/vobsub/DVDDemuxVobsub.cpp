/*
 * Reads subtitles stored as a pair of files, a text index and a data file with the pictures. Open
 * parses the whole index into streams and a list of timestamps with byte positions, sorts that
 * list by time and opens the data file through an inner FFmpeg demuxer. Read walks the list from
 * m_position, sends the inner demuxer to the stored position and puts the index's time and stream
 * id on the packet. SeekTime only moves m_position, so the data file is not touched until the next
 * Read.
 */
#include "player/streams/demuxers/vobsub/DVDDemuxVobsub.h"

#include "core/TextUtils.h"
#include "player/PlayerTime.h"
#include "player/streams/demuxers/DVDDemuxFFmpeg.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "player/subtitles/DVDSubtitleStream.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace
{

constexpr int CodecDvdSubtitle = 0x17000;
constexpr int DiscardAll = 48;
constexpr int IndexLineSize = 2048;
// Index lines that start with one of these keys are passed on as text in the extra data of the
// streams.
constexpr const char* ExtraKeys[] = {"palette:", "size:",  "org:",        "custom colors:",
                                     "scale:",   "alpha:", "fadein/out:", "forced subs:"};

size_t SkipBlanks(const std::string& text, size_t at)
{
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
    ++at;
  return at;
}

} // namespace

CDVDDemuxVobsub::CDVDDemuxVobsub() = default;

// The inner demuxer holds a plain pointer to m_input, so it must go first.
CDVDDemuxVobsub::~CDVDDemuxVobsub()
{
  m_streams.clear();
  m_demuxer.reset();
  m_input.reset();
}

bool CDVDDemuxVobsub::Open(const std::string& indexFile, int source, const std::string& subFile)
{
  m_filename = indexFile;
  m_source = source;

  CDVDSubtitleStream index;
  if (!index.Open(indexFile))
    return false;

  std::string sub = subFile;
  if (sub.empty())
  {
    const size_t dot = indexFile.rfind('.');
    // For example, "movie.idx" becomes "movie.sub"; a name without a dot just gets the ending
    // added.
    sub = (dot == std::string::npos ? indexFile : indexFile.substr(0, dot)) + ".sub";
  }

  m_input.reset(CDVDInputStreamFactory::CreateInputStream(nullptr, sub, ""));
  if (!m_input || !m_input->Open(sub.c_str(), "video/x-vobsub", true))
    return false;
  m_demuxer = std::make_unique<CDVDDemuxFFmpeg>();
  if (!m_demuxer->Open(m_input.get(), true))
    return false;

  // Both values are carried from line to line: a delay applies to the timestamps after it until
  // another delay line replaces it.
  double delay = 0.0;
  std::string extra;
  char line[IndexLineSize];
  while (index.ReadLine(line, sizeof(line)))
    ParseLine(line, delay, extra);

  // The index may list one language after the other, while Read must deliver by time. SeekTime's
  // binary search needs this order too.
  std::stable_sort(m_timestamps.begin(), m_timestamps.end(),
                   [](const STimestamp& a, const STimestamp& b) {
                     return a.pts != b.pts ? a.pts < b.pts : a.id < b.id;
                   });
  m_position = 0;

  for (const std::unique_ptr<CStream>& stream : m_streams)
  {
    // One byte more than the text, for the terminator that c_str() supplies.
    stream->extraSize = static_cast<unsigned int>(extra.size() + 1);
    stream->extraData = new uint8_t[stream->extraSize];
    std::memcpy(stream->extraData, extra.c_str(), stream->extraSize);
  }
  return true;
}

void CDVDDemuxVobsub::ParseLine(const std::string& line, double& delay, std::string& extra)
{
  if (line.empty() || line[0] == '#' || line[0] == '\r' || line[0] == '\n' ||
      TextUtils::StartsWith(line, "langidx:"))
    return;

  if (TextUtils::StartsWith(line, "delay:"))
  {
    size_t at = SkipBlanks(line, 6);
    double sign = 1.0;
    if (at < line.size() && line[at] == '-')
    {
      // The sign is taken off first and applied to the whole time, since it would be lost on an
      // hour of zero: "-00:00:01:500" gives -1.5 s. A line that does not parse leaves the earlier
      // delay in force.
      sign = -1.0;
      ++at;
    }
    int h, m, s, ms;
    if (std::sscanf(line.c_str() + at, "%d:%d:%d:%d", &h, &m, &s, &ms) == 4)
      delay = sign * (h * 3600.0 + m * 60.0 + s + ms * 0.001);
    return;
  }

  if (TextUtils::StartsWith(line, "id:"))
  {
    auto stream = std::make_unique<CStream>(this);
    size_t at = SkipBlanks(line, 3);
    // From "id: de, index: 3" this takes "de"; the code below skips the comma and blank and reads
    // 3 as the physical id. Without a readable index the physical id stays -1.
    for (int i = 0; i < 2 && at < line.size(); ++i)
      stream->language[i] = line[at++];
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == ','))
      ++at;
    stream->physicalId = -1;
    int physical = 0;
    if (TextUtils::StartsWith(line.substr(at), "index:") &&
        std::sscanf(line.c_str() + at + 6, "%d", &physical) == 1)
      stream->physicalId = physical;
    stream->codec = CodecDvdSubtitle;
    stream->id = static_cast<int>(m_streams.size());
    stream->source = m_source;
    m_streams.push_back(std::move(stream));
    return;
  }

  if (TextUtils::StartsWith(line, "timestamp:"))
  {
    // A timestamp belongs to the last "id:" line above it, so one that comes before any stream is
    // dropped.
    if (m_streams.empty())
      return;
    const size_t at = SkipBlanks(line, 10);
    int h, m, s, ms;
    unsigned long long pos;
    // The position is hexadecimal: "00:01:02:500, filepos: 1800" means 62.5 s, before any delay,
    // and byte 6144.
    if (std::sscanf(line.c_str() + at, "%d:%d:%d:%d, filepos:%llx", &h, &m, &s, &ms, &pos) != 5)
      return;
    const double seconds = h * 3600.0 + delay + m * 60.0 + s + ms * 0.001;
    m_timestamps.push_back(
        {static_cast<int64_t>(pos), seconds * TIME_BASE, static_cast<int>(m_streams.size()) - 1});
    return;
  }

  for (const char* key : ExtraKeys)
  {
    if (TextUtils::StartsWith(line, key))
    {
      extra += line + "\n";
      return;
    }
  }
}

void CDVDDemuxVobsub::Flush()
{
  if (m_demuxer)
    m_demuxer->Flush();
}

DemuxPacket* CDVDDemuxVobsub::Read()
{
  while (m_position < m_timestamps.size())
  {
    // The position moves on before anything can fail, so the next call goes on with the following
    // entry and does not repeat this one.
    const STimestamp entry = m_timestamps[m_position++];
    if (m_streams[static_cast<size_t>(entry.id)]->GetDiscard() == DiscardAll)
      continue;
    // Neighbours in time can belong to different languages and lie far apart in the file, so every
    // packet needs its own seek.
    if (!m_demuxer->SeekByte(entry.pos))
      return nullptr;
    DemuxPacket* packet = m_demuxer->Read();
    if (packet == nullptr)
      return nullptr;
    packet->iStreamId = entry.id;
    packet->pts = entry.pts;
    packet->dts = entry.pts;
    return packet;
  }
  return nullptr;
}

bool CDVDDemuxVobsub::SeekTime(int time, bool, double*)
{
  const double pts = time * 1000.0;
  // Finds the first entry later than the wanted time.
  m_position = static_cast<size_t>(
      std::upper_bound(m_timestamps.begin(), m_timestamps.end(), pts,
                       [](double value, const STimestamp& entry) { return value < entry.pts; }) -
      m_timestamps.begin());
  // Goes back one entry per stream, so that subtitles already on screen are read again. With two
  // streams and entries at 1, 1, 5 and 5 s, a seek to 3 s finds index 2 and steps back to 0. The
  // minimum keeps the unsigned position from wrapping below zero.
  m_position -= std::min(m_position, m_streams.size());
  return true;
}
