#include "player/streams/demuxers/DVDFactoryDemuxer.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "paths/PathUtils.h"
#include "player/streams/demuxers/DVDDemuxBXA.h"
#include "player/streams/demuxers/DVDDemuxCDDA.h"
#include "player/streams/demuxers/DVDDemuxFFmpeg.h"
#include "player/streams/demuxers/DVDDemuxPVRClient.h"
#include "player/streams/demuxers/PVRDemuxServices.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamPVRManager.h"

#include <memory>

CDVDDemux* CDVDFactoryDemuxer::CreateDemuxer(CDVDInputStream* pInputStream, bool fileinfo)
{
  if (!pInputStream)
    return nullptr;

  if (pInputStream->IsStreamType(INPUT_TYPE_FILE))
  {
    const std::string content = pInputStream->GetContent();
    if (content == "audio/x-vrin-pcm")
    {
      auto demuxer = std::make_unique<CDVDDemuxBXA>();
      return demuxer->Open(pInputStream) ? demuxer.release() : nullptr;
    }
    if (content == "application/octet-stream" &&
        TextUtils::StartsWith(pInputStream->GetFileName(), "cdda://"))
    {
      CLog::Log(LOGDEBUG, "DVDFactoryDemuxer: Stream is probably CD audio. Creating CDDA demuxer.");
      auto demuxer = std::make_unique<CDVDDemuxCDDA>();
      if (demuxer->Open(pInputStream))
        return demuxer.release();
    }
  }

  bool streaminfo = true;
  if (pInputStream->IsStreamType(INPUT_TYPE_PVRMANAGER))
  {
    // An add-on that demuxes itself hands out packets; other channels go to
    // FFmpeg like any other stream.
    if (GetServices<PVRDemuxServices>()->clientHandlesDemuxing())
    {
      auto demuxer = std::make_unique<CDVDDemuxPVRClient>();
      if (demuxer->Open(pInputStream))
        return demuxer.release();
      return nullptr;
    }
    const std::string& file = pInputStream->GetFileName();
    if (PathUtils::IsUDP(file) || PathUtils::IsTCP(file) || PathUtils::IsPVRChannel(file))
      streaminfo = false;
    // A channel's own stream URL: FFmpeg opens that stream, not the bytes of
    // the pvr:// file.
    if (auto* pvr = dynamic_cast<CDVDInputStreamPVRManager*>(pInputStream))
      if (CDVDInputStream* other = pvr->GetOtherStream())
        pInputStream = other;
  }
  // Streams FFmpeg opens itself: no stream analysis for the live kinds.
  if (pInputStream->IsStreamType(INPUT_TYPE_FFMPEG))
  {
    const std::string& file = pInputStream->GetFileName();
    if (PathUtils::IsUDP(file) || PathUtils::IsTCP(file) || PathUtils::IsPVRChannel(file))
      streaminfo = false;
  }

  auto demuxer = std::make_unique<CDVDDemuxFFmpeg>();
  return demuxer->Open(pInputStream, streaminfo, fileinfo) ? demuxer.release() : nullptr;
}
