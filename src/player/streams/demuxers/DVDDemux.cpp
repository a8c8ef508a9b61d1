/*
 * Holds the parts shared by demuxers: stream cleanup, audio labels, and counting and lookup of
 * streams by type. The counts and the lookup walk the derived class's GetNrOfStreams and GetStream
 * on every call, so they keep no state that could go stale.
 */
#include "player/streams/demuxers/DVDDemux.h"

#include <cstdio>

namespace
{

// AVCodecID values of the codecs the audio label names.
constexpr int CodecMp2 = 0x15000;
constexpr int CodecAc3 = 0x15003;
constexpr int CodecDts = 0x15004;
constexpr int CodecTrueHd = 0x1502D;
constexpr int DtsProfileHdMa = 60;
constexpr int DtsProfileHdHra = 50;

// Null entries are skipped, so gaps in the stream list do no harm.
int CountOfType(CDVDDemux& demux, int type)
{
  int count = 0;
  for (int i = 0; i < demux.GetNrOfStreams(); ++i)
  {
    const CDemuxStream* stream = demux.GetStream(i);
    if (stream && stream->type == type)
      ++count;
  }
  return count;
}

} // namespace

CDemuxStream::~CDemuxStream()
{
  // The stream owns extraData, which must come from new[] or be null.
  delete[] extraData;
}

// Joins codec and channel layout: DTS with profile 60 and 8 channels gives "DTS-HD MA 7.1". An
// unlisted codec leaves only the channel part.
void CDemuxStreamAudio::GetStreamType(std::string& text) const
{
  std::string word;
  if (codec == CodecAc3)
    word = "AC3 ";
  else if (codec == CodecDts)
    word = profile == DtsProfileHdMa    ? "DTS-HD MA "
           : profile == DtsProfileHdHra ? "DTS-HD HRA "
                                        : "DTS ";
  else if (codec == CodecMp2)
    word = "MP2 ";
  else if (codec == CodecTrueHd)
    word = "Dolby TrueHD ";

  switch (channels)
  {
    case 0:
      break;
    case 1:
      word += "Mono";
      break;
    case 2:
      word += "Stereo";
      break;
    case 6:
      word += "5.1";
      break;
    case 8:
      word += "7.1";
      break;
    default:
    {
      char count[32];
      std::snprintf(count, sizeof(count), " %d%s", channels, "-chs");
      word += count;
    }
  }
  text = word;
}

int CDVDDemux::GetNrOfAudioStreams()
{
  return CountOfType(*this, STREAMTYPE_AUDIO);
}

int CDVDDemux::GetNrOfVideoStreams()
{
  return CountOfType(*this, STREAMTYPE_VIDEO);
}

// The index counts audio streams only: with video, audio, audio, index 1 returns GetStream(2). A
// negative or too large index gives null.
CDemuxStreamAudio* CDVDDemux::GetStreamFromAudioId(int audioIndex)
{
  int seen = 0;
  for (int i = 0; i < GetNrOfStreams(); ++i)
  {
    CDemuxStream* stream = GetStream(i);
    if (!stream || stream->type != STREAMTYPE_AUDIO)
      continue;
    if (seen++ == audioIndex)
      return static_cast<CDemuxStreamAudio*>(stream);
  }
  return nullptr;
}
