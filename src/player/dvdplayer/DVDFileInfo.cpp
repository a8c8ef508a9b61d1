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

#include <exception>
#include <memory>

namespace
{

// Attached pictures (cover art) come as one-picture video streams.
constexpr int FlagAttachedPicture = 0x400;

struct OpenedFile
{
  std::unique_ptr<CDVDInputStream> input;
  std::unique_ptr<CDVDDemux> demuxer;
};

// No disc or PVR input: their streams are not a file's.
bool Open(const std::string& path, OpenedFile& file, bool refuseDiscs)
{
  file.input.reset(CDVDInputStreamFactory::CreateInputStream(nullptr, path, "", true));
  if (!file.input)
  {
    CLog::Log(LOGERROR, "InputStream: Error creating stream for %s",
              CURL::GetRedacted(path).c_str());
    return false;
  }
  if (refuseDiscs &&
      (file.input->IsStreamType(INPUT_TYPE_PVRMANAGER) || file.input->IsStreamType(INPUT_TYPE_DVD)))
    return false;
  if (!file.input->Open(path.c_str(), "", true))
  {
    CLog::Log(LOGERROR, "InputStream: Error opening, %s", CURL::GetRedacted(path).c_str());
    return false;
  }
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
    if (stream->type == STREAMTYPE_VIDEO && !(stream->flags & FlagAttachedPicture))
    {
      const auto* video = static_cast<const CDemuxStreamVideo*>(stream);
      auto detail = std::make_unique<CStreamDetailVideo>();
      detail->m_iWidth = video->width;
      detail->m_iHeight = video->height;
      detail->m_fAspect = video->aspect;
      if (detail->m_fAspect == 0.0f && video->height != 0)
        detail->m_fAspect = static_cast<float>(video->width) / video->height;
      demuxer->GetStreamCodecName(stream->id, detail->m_strCodec);
      int duration = demuxer->GetStreamLength();
      detail->m_strStereoMode = video->stereoMode;
      if (PathUtils::IsStack(path))
      {
        std::vector<std::string> parts;
        XFILE::CStackDirectory::GetPaths(path, parts);
        for (size_t i = 1; i < parts.size(); ++i)
        {
          int part = 0;
          if (MeasureDuration(parts[i], part))
            duration += part;
        }
      }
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
  if (subtitles.empty())
    return fromDemuxer;
  details.DetermineBest();
  return true;
}

bool CDVDFileInfo::MeasureDuration(const std::string& path, int& milliseconds)
{
  OpenedFile file;
  if (!Open(path, file, false))
    return false;
  milliseconds = file.demuxer->GetStreamLength();
  return milliseconds > 0;
}
