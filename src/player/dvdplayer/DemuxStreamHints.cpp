/*
 * Collects the decoding parameters of a demuxed stream into a plain value that can be compared and
 * copied. The constructor reads them from the demuxer's stream object, the equality test tells
 * whether two streams can share a decoder, and FillCommon writes the shared part into the
 * decoder's own hints structure. The extra data is held as a copy, so the hints do not depend on
 * the stream's buffer.
 */
#include "player/dvdplayer/DemuxStreamHints.h"

#include "player/core/DVDStreamHints.h"
#include "player/streams/demuxers/DVDDemux.h"

#include <algorithm>

DemuxStreamHints::DemuxStreamHints(const CDemuxStream& stream, bool withExtraData)
    : codec(stream.codec), type(stream.type), flags(stream.flags)
{
  // Hints built without extra data compare unequal to hints built with it whenever the stream has
  // some, so both sides of a comparison need the same choice.
  if (withExtraData && stream.extraData != nullptr && stream.extraSize > 0)
    extraData.assign(stream.extraData, stream.extraData + stream.extraSize);
  if (const auto* video = dynamic_cast<const CDemuxStreamVideo*>(&stream))
  {
    fpsScale = video->fpsScale;
    fpsRate = video->fpsRate;
    width = video->width;
    height = video->height;
    aspect = video->aspect;
    forcedAspect = video->forcedAspect;
    stereoMode = video->stereoMode;
    orientation = video->orientation;
  }
  else if (const auto* audio = dynamic_cast<const CDemuxStreamAudio*>(&stream))
  {
    channels = audio->channels;
    sampleRate = audio->sampleRate;
    blockAlign = audio->blockAlign;
    bitRate = audio->bitRate;
    bitsPerSample = audio->bitsPerSample;
  }
}

// Compares every field of the struct; a field added there must be added here too, or a change in
// it would go unnoticed.
bool DemuxStreamHints::operator==(const DemuxStreamHints& other) const
{
  return codec == other.codec && type == other.type && flags == other.flags &&
         fileName == other.fileName && fpsScale == other.fpsScale && fpsRate == other.fpsRate &&
         width == other.width && height == other.height && aspect == other.aspect &&
         forcedAspect == other.forcedAspect && software == other.software &&
         stillFrames == other.stillFrames && stereoMode == other.stereoMode &&
         orientation == other.orientation && channels == other.channels &&
         sampleRate == other.sampleRate && blockAlign == other.blockAlign &&
         bitRate == other.bitRate && bitsPerSample == other.bitsPerSample &&
         extraData == other.extraData;
}

bool DemuxStreamHints::AwaitsParameters() const
{
  if (type == STREAMTYPE_VIDEO)
    return width <= 0 || height <= 0;
  if (type == STREAMTYPE_AUDIO)
    return channels <= 0 || sampleRate <= 0;
  return false;
}

void DemuxStreamHints::FillCommon(CDVDStreamHints& hints) const
{
  hints.codec = codec;
  hints.type = type;
  hints.flags = flags;
  hints.filename = fileName;
  // The array is newly allocated and replaces whatever pointer hints held. Without extra data,
  // both members stay as they were.
  if (!extraData.empty())
  {
    hints.extraSize = static_cast<unsigned int>(extraData.size());
    hints.extraData = new unsigned char[hints.extraSize];
    std::copy(extraData.begin(), extraData.end(), hints.extraData);
  }
}
