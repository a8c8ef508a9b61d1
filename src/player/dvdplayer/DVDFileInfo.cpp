/*
 * Opens media files outside playback to list their streams, measure their length or take one
 * picture from them. Open pairs an input stream with a demuxer; the functions that start from a
 * path work through such a pair and drop it when they return. StreamDetailsFromDemuxer turns a
 * demuxer's stream list into detail entries and, for a stack, opens the further parts through
 * MeasureDuration to add up their lengths. ExtractThumb seeks, decodes in software until the first
 * usable picture, scales it and hands the pixels to the player services for storing.
 */
#include "player/dvdplayer/DVDFileInfo.h"

#include "core/Log.h"
#include "filesystem/protocols/StackDirectory.h"
#include "items/FileItem.h"
#include "items/StreamDetails.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "player/streams/demuxers/DVDDemux.h"
#include "player/streams/demuxers/DVDFactoryDemuxer.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"

#include "core/SystemClock.h"
#include "filesystem/File.h"
#include "player/core/DVDStreamHints.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/streams/codecs/DVDVideoCodecFFmpeg.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "settings/AdvancedSettings.h"

extern "C"
{
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace
{

// Attached pictures (cover art) come as one-picture video streams.
constexpr int FlagAttachedPicture = 0x400;

// The order of the two members matters: they are destroyed in reverse, so the demuxer goes before
// the input it was created on.
struct OpenedFile
{
  std::unique_ptr<CDVDInputStream> input;
  std::unique_ptr<CDVDDemux> demuxer;
};

// No disc or PVR input: their streams are not a file's.
bool Open(const std::string& path, OpenedFile& file, bool refuseDiscs)
{
  // Whatever gets created stays in the caller's struct even when a later step fails, so no return
  // below has to free anything.
  file.input.reset(CDVDInputStreamFactory::CreateInputStream(nullptr, path, "", true));
  if (!file.input)
  {
    CLog::Log(LOGERROR, "InputStream: Error creating stream for %s",
              CURL::GetRedacted(path).c_str());
    return false;
  }
  // The type is known as soon as the input is created, so a refused source is turned away before
  // it is opened.
  if (refuseDiscs &&
      (file.input->IsStreamType(INPUT_TYPE_PVRMANAGER) || file.input->IsStreamType(INPUT_TYPE_DVD)))
    return false;
  if (!file.input->Open(path.c_str(), "", true))
  {
    CLog::Log(LOGERROR, "InputStream: Error opening, %s", CURL::GetRedacted(path).c_str());
    return false;
  }
  // A demuxer that throws while it probes the file counts as a file that cannot be read: the
  // caller sees the same false as for a null demuxer.
  try
  {
    file.demuxer.reset(CDVDFactoryDemuxer::CreateDemuxer(file.input.get(), true));
  }
  catch (const std::exception&)
  {
    CLog::Log(LOGERROR, "%s - Exception thrown when opening demuxer", "CDVDFileInfo");
    return false;
  }
  if (!file.demuxer)
  {
    CLog::Log(LOGERROR, "%s - Error creating demuxer", "CDVDFileInfo");
    return false;
  }
  return true;
}

} // namespace

bool CDVDFileInfo::FillStreamDetails(const CFileItem& item, CStreamDetails& details)
{
  std::string path = item.GetPath();
  if (PathUtils::IsStack(path))
    path = XFILE::CStackDirectory::GetFirstStackedFile(path);
  OpenedFile file;
  if (!Open(path, file, true))
    return false;
  // The stack's duration is that of all its parts.
  return StreamDetailsFromDemuxer(file.input.get(), file.demuxer.get(), details, item.GetPath());
}

// Replaces the details with one entry per video, audio and subtitle stream. The path serves just
// to recognise a stack, whose later parts count into the duration; the streams themselves come
// from the demuxer given. With nothing found the details stay empty and false is returned.
bool CDVDFileInfo::StreamDetailsFromDemuxer(CDVDInputStream* input, CDVDDemux* demuxer,
                                            CStreamDetails& details, const std::string& path)
{
  details.Reset();
  bool added = false;
  for (int id = 0; id < demuxer->GetNrOfStreams(); ++id)
  {
    CDemuxStream* stream = demuxer->GetStream(id);
    if (stream == nullptr)
      continue;
    // Cover art matches none of the other branches either, so it gets no entry at all.
    if (stream->type == STREAMTYPE_VIDEO && !(stream->flags & FlagAttachedPicture))
    {
      const auto* video = static_cast<const CDemuxStreamVideo*>(stream);
      auto detail = std::make_unique<CStreamDetailVideo>();
      detail->m_iWidth = video->width;
      detail->m_iHeight = video->height;
      detail->m_fAspect = video->aspect;
      // A stream without an aspect of its own takes the shape of its pixels: 1920 by 1080 gives
      // 1.78. With a height of 0 the aspect stays 0 instead of dividing by it.
      if (detail->m_fAspect == 0.0f && video->height != 0)
        detail->m_fAspect = static_cast<float>(video->width) / video->height;
      demuxer->GetStreamCodecName(stream->id, detail->m_strCodec);
      int duration = demuxer->GetStreamLength();
      detail->m_strStereoMode = video->stereoMode;
      if (PathUtils::IsStack(path))
      {
        std::vector<std::string> parts;
        XFILE::CStackDirectory::GetPaths(path, parts);
        // Starts at the second part, since the demuxer at hand already gave the first one's
        // length. Parts of 3,000,000 and 2,400,000 ms make 5,400,000 ms; a part that cannot be
        // measured adds nothing.
        for (size_t i = 1; i < parts.size(); ++i)
        {
          int part = 0;
          if (MeasureDuration(parts[i], part))
            duration += part;
        }
      }
      // From milliseconds to whole seconds, cut off: 90,500 becomes 90. A length of 0 or below is
      // passed on as it is.
      if (duration > 0)
        duration /= 1000;
      detail->m_iDuration = duration;
      details.AddStream(std::move(detail));
      added = true;
    }
    else if (stream->type == STREAMTYPE_AUDIO)
    {
      auto detail = std::make_unique<CStreamDetailAudio>();
      detail->m_iChannels = static_cast<const CDemuxStreamAudio*>(stream)->channels;
      detail->m_strLanguage = stream->language;
      demuxer->GetStreamCodecName(stream->id, detail->m_strCodec);
      details.AddStream(std::move(detail));
      added = true;
    }
    else if (stream->type == STREAMTYPE_SUBTITLE)
    {
      auto detail = std::make_unique<CStreamDetailSubtitle>();
      detail->m_strLanguage = stream->language;
      details.AddStream(std::move(detail));
      added = true;
    }
  }
  details.DetermineBest();
  (void)input;
  return added;
}

bool CDVDFileInfo::StreamDetailsFromDemuxer(CDVDInputStream* input, CDVDDemux* demuxer,
                                            const std::vector<CStreamDetailSubtitle>& subtitles,
                                            CStreamDetails& details)
{
  const bool fromDemuxer = StreamDetailsFromDemuxer(input, demuxer, details, "");
  for (const CStreamDetailSubtitle& subtitle : subtitles)
  {
    auto detail = std::make_unique<CStreamDetailSubtitle>();
    detail->m_strLanguage = subtitle.m_strLanguage;
    details.AddStream(std::move(detail));
  }
  // Without extra entries the call above has already determined the best streams, and its answer
  // stands.
  if (subtitles.empty())
    return fromDemuxer;
  details.DetermineBest();
  return true;
}

// Opens the file just to ask its length. When the open fails the output is left untouched; a
// length of 0 or less is written but reported as false, so a caller adding up lengths must look at
// the result first.
bool CDVDFileInfo::MeasureDuration(const std::string& path, int& milliseconds)
{
  OpenedFile file;
  if (!Open(path, file, false))
    return false;
  milliseconds = file.demuxer->GetStreamLength();
  return milliseconds > 0;
}

bool CDVDFileInfo::ExtractThumb(const std::string& path, const std::string& cachedFile,
                                CStreamDetails* details, int positionMs)
{
  const unsigned int started = VrinThreads::SystemClockMillis();
  const auto services = GetServices<DVDPlayerServices>();
  const std::string cachedPath = services->cachedPathOf(cachedFile);
  OpenedFile file;
  // This first input is created to ask its type and is not opened. It is released before Open
  // makes the one that is read from.
  file.input.reset(CDVDInputStreamFactory::CreateInputStream(nullptr, path, "", true));
  if (!file.input)
  {
    CLog::Log(LOGERROR, "InputStream: Error creating stream for %s",
              CURL::GetRedacted(path).c_str());
    return false;
  }
  if (file.input->IsStreamType(INPUT_TYPE_DVD) || file.input->IsStreamType(INPUT_TYPE_BLURAY))
  {
    CLog::Log(LOGDEBUG, "%s: disc streams not supported for thumb extraction, file: %s",
              "CDVDFileInfo::ExtractThumb", CURL::GetRedacted(path).c_str());
    return false;
  }
  if (file.input->IsStreamType(INPUT_TYPE_PVRMANAGER))
    return false;
  file.input.reset();
  if (!Open(path, file, false))
    return false;
  CDVDDemux* demuxer = file.demuxer.get();
  if (details != nullptr)
    StreamDetailsFromDemuxer(file.input.get(), demuxer, *details, path);

  // The loop does not stop at a match, so of several video streams the last one that is not cover
  // art is used. -1 stands for none and skips the decoding below.
  int videoId = -1;
  for (int id = 0; id < demuxer->GetNrOfStreams(); ++id)
  {
    CDemuxStream* stream = demuxer->GetStream(id);
    if (stream == nullptr)
      continue;
    if (stream->type == STREAMTYPE_VIDEO && !(stream->flags & FlagAttachedPicture))
      videoId = stream->id;
  }
  for (int id = 0; id < demuxer->GetNrOfStreams(); ++id)
  {
    // With the other streams discarded the demuxer has less to deliver; packets of theirs that
    // still arrive are passed over in the read loop.
    if (CDemuxStream* stream = demuxer->GetStream(id); stream != nullptr && stream->id != videoId)
      stream->SetDiscard(48);
  }

  bool made = false;
  int packets = 0;
  CDemuxStream* video = videoId >= 0 ? demuxer->GetStream(videoId) : nullptr;
  if (video != nullptr)
  {
    CDVDStreamHints hints(*video);
    hints.software = true;
    auto codec = std::make_unique<CDVDVideoCodecFFmpeg>();
    CDVDDecoderOptions options;
    if (codec->Open(hints, options))
    {
      const int length = demuxer->GetStreamLength();
      // A film of 5,400,000 ms is sampled at 1,800,000 ms when no position is given.
      if (positionMs == -1)
        positionMs = length / 3;
      CLog::Log(LOGDEBUG, "%s - seeking to pos %dms (total: %dms) in %s",
                "CDVDFileInfo::ExtractThumb", positionMs, length, CURL::GetRedacted(path).c_str());
      if (demuxer->SeekTime(positionMs, true))
      {
        DecodedPicture picture{};
        bool got = false;
        // Bounds the work on a file that never yields a picture: with 3 streams at most 481
        // packets are read. Packets of other streams count towards it too.
        const int limit = 160 * demuxer->GetNrOfStreams() + 1;
        while (packets < limit)
        {
          DemuxPacket* packet = demuxer->Read();
          if (packet == nullptr)
            break;
          ++packets;
          if (packet->iStreamId != videoId)
          {
            CDVDDemuxUtils::FreeDemuxPacket(packet);
            continue;
          }
          const int result = codec->Decode(packet->pData, packet->iSize, packet->dts, packet->pts);
          // Freed before the result is looked at, so that none of the ways out of the loop leaves
          // a packet behind.
          CDVDDemuxUtils::FreeDemuxPacket(packet);
          if (result & DECODE_ERROR)
            break;
          if ((result & DECODE_PICTURE) && codec->GetPicture(&picture) &&
              !(picture.flags & PICTURE_DROPPED))
          {
            got = true;
            break;
          }
        }
        if (!got)
        {
          CLog::Log(LOGDEBUG, "%s - decode failed in %s after %d packets.",
                    "CDVDFileInfo::ExtractThumb", CURL::GetRedacted(path).c_str(), packets);
        }
        else
        {
          const int width = static_cast<int>(CAdvancedSettings::GetInstance().imageRes / 2);
          double aspect = picture.displayHeight > 0
                              ? static_cast<double>(picture.displayWidth) / picture.displayHeight
                              : 0.0;
          if (hints.forcedAspect && hints.aspect != 0)
            aspect = hints.aspect;
          // A file's aspect may be 0 or absurd: fall back to the picture's
          // own shape and keep the height within reason.
          if (!(aspect > 0) && picture.height > 0)
            aspect = static_cast<double>(picture.width) / picture.height;
          // A width of 360 at 16:9 gives a height of 202. Without a usable aspect the picture
          // becomes square, and the clamp holds the height between 1 and four times the width,
          // which also bounds the buffer below.
          int height = aspect > 0 ? static_cast<int>(width / aspect) : width;
          height = std::clamp(height, 1, 4 * std::max(width, 1));
          // Four bytes per BGRA pixel, rows without padding: the stride given to the scaler is
          // width times 4 to match.
          std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
          SwsContext* scaler = sws_getContext(
              static_cast<int>(picture.width), static_cast<int>(picture.height), AV_PIX_FMT_YUV420P,
              width, height, AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
          if (scaler != nullptr && width > 0)
          {
            uint8_t* target[] = {pixels.data(), nullptr, nullptr, nullptr};
            int stride[] = {width * 4, 0, 0, 0};
            sws_scale(scaler, picture.data, picture.lineSize, 0, static_cast<int>(picture.height),
                      target, stride);
            int orientation = 0;
            if (hints.orientation == 90)
              orientation = 5;
            else if (hints.orientation == 180)
              orientation = 2;
            else if (hints.orientation == 270)
              orientation = 7;
            made = services->storeCachedImage(pixels, width, height, orientation, cachedPath);
          }
          sws_freeContext(scaler);
        }
      }
    }
  }

  // The demuxer goes first because it reads from the input.
  file.demuxer.reset();
  file.input.reset();
  if (!made && !cachedPath.empty())
  {
    // Not tried again.
    XFILE::CFile empty;
    if (empty.OpenForWrite(cachedPath, false))
      empty.Close();
  }
  CLog::Log(LOGDEBUG, "%s - measured %u ms to extract thumb from file <%s> in %d packets. ",
            "CDVDFileInfo::ExtractThumb", VrinThreads::SystemClockMillis() - started,
            CURL::GetRedacted(path).c_str(), packets);
  return made;
}
