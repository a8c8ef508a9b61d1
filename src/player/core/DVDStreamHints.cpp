/*
 * Copies a stream's properties, from other hints or from a demuxer stream, and owns a heap copy of
 * its extra data. Constructors and assignment go through the two Assign overloads, which leave the
 * buffer to CopyExtraData. Equal compares two sets of hints, the extra data by content.
 */
#include "player/core/DVDStreamHints.h"

#include "player/streams/demuxers/DVDDemux.h"

#include <cstring>
#include <new>

CDVDStreamHints::CDVDStreamHints(const CDVDStreamHints& other)
{
  // Assign frees the old buffer first, so extraData must already be null from its initialiser when
  // the body runs.
  Assign(other);
}

CDVDStreamHints::CDVDStreamHints(const CDemuxStream& stream)
{
  Assign(stream, true);
}

CDVDStreamHints& CDVDStreamHints::operator=(const CDVDStreamHints& other)
{
  if (this != &other)
    Assign(other);
  return *this;
}

CDVDStreamHints::~CDVDStreamHints()
{
  ReleaseExtraData();
}

// Leaves pointer and size at null and 0, so a second call does no harm.
void CDVDStreamHints::ReleaseExtraData()
{
  delete[] extraData;
  extraData = nullptr;
  extraSize = 0;
}

// Frees the old buffer before reading the source, so data must not point into it. Empty input
// counts as success; false means the allocation failed, and the hints then hold no extra data.
bool CDVDStreamHints::CopyExtraData(const unsigned char* data, unsigned int size)
{
  ReleaseExtraData();
  if (!data || size == 0)
    return true;
  extraData = new (std::nothrow) unsigned char[size];
  if (!extraData)
    return false;
  std::memcpy(extraData, data, size);
  // Set only once the bytes are in place, so the size never describes a buffer that is not there.
  extraSize = size;
  return true;
}

void CDVDStreamHints::Clear()
{
  // The assignment ends up in Assign for hints, which for that reason must not call Clear itself.
  ReleaseExtraData();
  *this = CDVDStreamHints();
}

void CDVDStreamHints::Assign(const CDVDStreamHints& other)
{
  // Copying from itself would free the extra data before it is read.
  if (this == &other)
    return;
  codec = other.codec;
  type = other.type;
  codecTag = other.codecTag;
  flags = other.flags;
  filename = other.filename;
  // A failed allocation ends the copy here: the fields above are already new, those below keep
  // their former values.
  if (!CopyExtraData(other.extraData, other.extraSize))
    return;
  fpsScale = other.fpsScale;
  fpsRate = other.fpsRate;
  baseFpsScale = other.baseFpsScale;
  baseFpsRate = other.baseFpsRate;
  height = other.height;
  width = other.width;
  aspect = other.aspect;
  stills = other.stills;
  level = other.level;
  profile = other.profile;
  ptsInvalid = other.ptsInvalid;
  forcedAspect = other.forcedAspect;
  orientation = other.orientation;
  bitsPerPixel = other.bitsPerPixel;
  physicalId = other.physicalId;
  variableFrameRate = other.variableFrameRate;
  software = other.software;
  stereoMode = other.stereoMode;
  channels = other.channels;
  sampleRate = other.sampleRate;
  blockAlign = other.blockAlign;
  bitRate = other.bitRate;
  bitsPerSample = other.bitsPerSample;
}

void CDVDStreamHints::Assign(const CDemuxStream& stream, bool withExtraData)
{
  // What a stream does not supply, such as filename, stills and software, is back at its default,
  // and so are the audio fields of a video stream.
  Clear();
  codec = stream.codec;
  type = stream.type;
  codecTag = stream.codecTag;
  profile = stream.profile;
  level = stream.level;
  flags = stream.flags;

  if (withExtraData && stream.extraSize > 0 && !CopyExtraData(stream.extraData, stream.extraSize))
    return;

  // The type alone decides the cast, so it must match the stream's real class. Other types get the
  // common fields only.
  if (type == STREAMTYPE_AUDIO)
  {
    const auto& audio = static_cast<const CDemuxStreamAudio&>(stream);
    channels = audio.channels;
    sampleRate = audio.sampleRate;
    blockAlign = audio.blockAlign;
    bitRate = audio.bitRate;
    bitsPerSample = audio.bitsPerSample;
  }
  else if (type == STREAMTYPE_VIDEO)
  {
    const auto& video = static_cast<const CDemuxStreamVideo&>(stream);
    fpsScale = video.fpsScale;
    fpsRate = video.fpsRate;
    baseFpsScale = video.baseFpsScale;
    baseFpsRate = video.baseFpsRate;
    height = video.height;
    width = video.width;
    aspect = video.aspect;
    variableFrameRate = video.variableFrameRate;
    ptsInvalid = video.ptsInvalid;
    forcedAspect = video.forcedAspect;
    orientation = video.orientation;
    bitsPerPixel = video.bitsPerPixel;
    physicalId = video.physicalId;
    stereoMode = video.stereoMode;
  }
}

bool CDVDStreamHints::Equal(const CDVDStreamHints& other) const
{
  if (codec != other.codec || type != other.type || codecTag != other.codecTag ||
      flags != other.flags || filename != other.filename)
    return false;
  // Sizes first, so that memcmp reads within both buffers; with size 0 it is not called, as the
  // pointers may be null.
  if (extraSize != other.extraSize)
    return false;
  if (extraSize > 0 && std::memcmp(extraData, other.extraData, extraSize) != 0)
    return false;
  // aspect, orientation and software are not compared: hints that differ only in these are equal
  // here, though Assign copies all three.
  return fpsScale == other.fpsScale && fpsRate == other.fpsRate &&
         baseFpsScale == other.baseFpsScale && baseFpsRate == other.baseFpsRate &&
         height == other.height && width == other.width && stills == other.stills &&
         level == other.level && profile == other.profile && ptsInvalid == other.ptsInvalid &&
         forcedAspect == other.forcedAspect && bitsPerPixel == other.bitsPerPixel &&
         physicalId == other.physicalId && variableFrameRate == other.variableFrameRate &&
         stereoMode == other.stereoMode && channels == other.channels &&
         sampleRate == other.sampleRate && blockAlign == other.blockAlign &&
         bitRate == other.bitRate && bitsPerSample == other.bitsPerSample;
}
