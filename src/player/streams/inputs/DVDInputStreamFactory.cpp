/*
 * Maps a path and MIME type to a newly allocated input stream for the player. Choose runs its
 * tests in order and the first match wins: disc images and the optical drive, then DVD, PVR and
 * Blu-ray paths, then streaming schemes, then HLS over the internet, with the plain file stream as
 * the fallback. The result is null when a queried server does not answer or memory runs out, so
 * callers must check it.
 */
#include "player/streams/inputs/DVDInputStreamFactory.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "items/FileItem.h"
#include "paths/MimeTypes.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "player/streams/inputs/DVDInputStreamBluray.h"
#include "player/streams/inputs/DVDInputStreamFFmpeg.h"
#include "player/streams/inputs/DVDInputStreamFile.h"
#include "player/streams/inputs/DVDInputStreamNavigator.h"
#include "player/streams/inputs/DVDInputStreamPVRManager.h"
#include "player/streams/inputs/DVDInputStreamRTMP.h"
#include "player/streams/inputs/InputStreamServices.h"

#include <new>

namespace
{

bool StartsWithAny(const std::string& path, std::initializer_list<const char*> prefixes)
{
  for (const char* prefix : prefixes)
  {
    if (TextUtils::StartsWith(path, prefix))
      return true;
  }
  return false;
}

CDVDInputStream* Choose(IDVDPlayer* player, const std::string& file, const std::string& content,
                        bool contentLookup)
{
  CFileItem item(file, false);
  item.SetMimeType(content);

  if (item.IsDiscImage())
  {
    // The image's whole path becomes the host part of a udf URL, so the lookup happens inside the
    // image. Finding BDMV/index.bdmv there selects Blu-ray; otherwise the image is played as a
    // DVD.
    CURL url("udf://");
    url.SetHostName(file);
    url.SetFileName("BDMV/index.bdmv");
    if (XFILE::CFile::Exists(url))
      return new CDVDInputStreamBluray(player);
    return new CDVDInputStreamNavigator(player);
  }

  const std::string driveRoot = GetServices<InputStreamServices>()->getOpticalDriveRoot();
  // Without the empty check, an empty path would match an unset drive root.
  if (!driveRoot.empty() && file == driveRoot)
  {
    if (XFILE::CFile::Exists(PathUtils::AddFileToFolder(file, "BDMV/index.bdmv")))
      return new CDVDInputStreamBluray(player);
    return new CDVDInputStreamNavigator(player);
  }

  if (item.IsDVDFile(false, true))
    return new CDVDInputStreamNavigator(player);
  if (TextUtils::StartsWith(file, "pvr://"))
    return new CDVDInputStreamPVRManager(player);
  if (item.IsType(".bdmv|.mpls") || TextUtils::StartsWith(file, "bluray:"))
    return new CDVDInputStreamBluray(player);
  if (StartsWithAny(file, {"rtp://", "rtsp://", "sdp://", "udp://", "tcp://", "mms://", "mmst://",
                           "mmsh://"}))
    return new CDVDInputStreamFFmpeg();
  if (StartsWithAny(file, {"rtmp://", "rtmpt://", "rtmpe://", "rtmpte://", "rtmps://"}))
    return new CDVDInputStreamRTMP();

  if (item.IsInternetStream(false))
  {
    // The extension alone settles it, which spares a query to the server.
    if (item.IsType(".m3u8"))
      return new CDVDInputStreamFFmpeg();
    if (contentLookup)
    {
      // The caller's type is dropped first so that the lookup starts without it.
      item.SetMimeType("");
      item.FillInMimeType(true);
      // A server that took the question and sent nothing would only keep
      // the open waiting as long again for its first byte.
      if (item.HasProperty(CMimeTypes::UnansweredProperty))
      {
        CLog::Log(LOGERROR, "CDVDInputStreamFactory - the server of [%s] does not answer",
                  CURL::GetRedacted(file).c_str());
        return nullptr;
      }
    }
    // This stands outside the lookup, so with contentLookup false the caller's own MIME type can
    // still select FFmpeg.
    if (item.GetMimeType() == "application/vnd.apple.mpegurl")
      return new CDVDInputStreamFFmpeg();
  }
  // Internet streams that are not HLS end here too, along with local files.
  return new CDVDInputStreamFile();
}

} // namespace

CDVDInputStream* CDVDInputStreamFactory::CreateInputStream(IDVDPlayer* player,
                                                           const std::string& file,
                                                           const std::string& content,
                                                           bool contentLookup)
{
  // Only a failed allocation is turned into null; other exceptions pass through to the caller.
  try
  {
    return Choose(player, file, content, contentLookup);
  }
  catch (const std::bad_alloc&)
  {
    return nullptr;
  }
}
