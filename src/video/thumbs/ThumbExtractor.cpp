/*
 * Opens a video file to take a frame as its thumbnail or to read its stream details, then stores
 * the outcome in the video database. A CThumbExtractor works on its own copy of the item, which
 * the constructor reduces to a single file path, while m_listPath and m_stack keep the forms that
 * were replaced. DoWork runs the full sequence of refusing, extracting and saving; ExtractFrame
 * and ReadStreamDetails do the extraction alone and can be called directly. What they read reaches
 * the saving step through the video tag of m_item.
 */
#include "core/Log.h"
#include "filesystem/protocols/StackDirectory.h"
#include "items/StreamDetails.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/lib/TextureCache.h"
#include "pictures/lib/TextureDetails.h"
#include "player/dvdplayer/DVDFileInfo.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "settings/AdvancedSettings.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/thumbs/VideoThumbLoader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{

bool IsDiscStub(const CFileItem& item)
{
  const std::string& stubs = CAdvancedSettings::GetInstance().discStubExtensions;
  return !stubs.empty() && item.IsType(stubs.c_str());
}

// Files a thumbnail or details cannot be read from here, or only at a cost
// no list should pay (remote FTP and HTTP).
bool IsRefused(const CFileItem& item)
{
  const std::string& path = item.GetPath();
  if (PathUtils::IsLiveTV(path) || PathUtils::IsUPnP(path) || PathUtils::IsBluray(path) ||
      item.IsBDFile() || item.IsDVD() || item.IsDiscImage() || item.IsDVDFile(false, true) ||
      item.IsInternetStream() || IsDiscStub(item) ||
      PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(item))
    return true;
  // Only paths outside the LAN are refused here: an HTTP server on the local network passes this
  // test, and so does a remote path that is neither FTP nor HTTP.
  return PathUtils::IsRemote(path) && !PathUtils::IsOnLAN(path) &&
         (PathUtils::IsFTP(path) || PathUtils::IsHTTP(path));
}

} // namespace

CThumbExtractor::CThumbExtractor(const CFileItem& item, const std::string& listPath, bool thumb,
                                 const std::string& target, int64_t positionMs,
                                 bool fillStreamDetails)
    : m_target(target), m_listPath(listPath), m_item(item), m_thumb(thumb), m_pos(positionMs),
      m_fillStreamDetails(fillStreamDetails)
{
  // The path of a library item names a database entry, so the file is taken from its tag. This
  // must come before the stack test, because that file may itself be a stack.
  if (item.IsVideoDb() && item.HasVideoInfoTag())
    m_item.SetPath(item.GetVideoInfoTag()->m_strFileNameAndPath);
  if (PathUtils::IsStack(m_item.GetPath()))
  {
    m_stack = m_item.GetPath();
    m_item.SetPath(XFILE::CStackDirectory::GetFirstStackedFile(m_stack));
  }
}

CThumbExtractor::~CThumbExtractor() = default;

bool CThumbExtractor::operator==(const CJob* job) const
{
  if (job == nullptr || std::string(job->GetType()) != GetType())
    return false;
  const auto* other = dynamic_cast<const CThumbExtractor*>(job);
  // The target tells the two kinds of job apart: a details job with an empty target does not equal
  // a thumbnail job for the same list path.
  return other != nullptr && other->m_listPath == m_listPath && other->m_target == m_target;
}

// Replaces the duration read from the first part, the only one opened, with the length of the
// whole stack. Callers check that m_stack is not empty.
void CThumbExtractor::SetStackLength()
{
  auto* video = const_cast<CStreamDetail*>(
      m_item.GetVideoInfoTag()->GetStreamDetails().GetNthStream(CStreamDetail::VIDEO, 0));
  if (video == nullptr)
    return;
  std::vector<std::string> parts;
  XFILE::CStackDirectory::GetPaths(m_stack, parts);
  int64_t total = 0;
  for (const std::string& part : parts)
  {
    int milliseconds = 0;
    if (!CDVDFileInfo::MeasureDuration(part, milliseconds))
    {
      // One part that cannot be measured voids the sum, so a partial total is not stored as the
      // full length.
      total = 0;
      break;
    }
    total += milliseconds;
  }
  // Milliseconds are summed before the division, so fractions of a second add up: parts of 3600500
  // and 1800700 ms give 5401 s, where rounding each part down first would give 5400.
  static_cast<CStreamDetailVideo*>(video)->m_iDuration = static_cast<int>(total / 1000);
}

bool CThumbExtractor::ExtractFrame()
{
  // DoWork makes the same test, but CVideoThumbLoader calls this method without DoWork.
  if (IsRefused(m_item))
    return false;
  CLog::Log(LOGDEBUG, "%s - trying to extract thumb from video file %s", "CThumbExtractor::DoWork",
            CURL::GetRedacted(m_item.GetPath()).c_str());
  // The cache's own name for the target: a hash, never text of the item.
  CTextureDetails details;
  details.file = CTextureCache::GetCacheFile(m_target) + ".jpg";
  details.width = details.height = CAdvancedSettings::GetInstance().imageRes / 2;
  CStreamDetails* streams = m_fillStreamDetails ? &m_item.GetVideoInfoTag()->EditStreamDetails()
                                                : nullptr;
  if (!CDVDFileInfo::ExtractThumb(m_item.GetPath(), details.file, streams, static_cast<int>(m_pos)))
    return false;
  if (streams != nullptr && !m_stack.empty())
    SetStackLength();
  if (CTextureCache* cache = CTextureCache::GetIfExists())
    cache->AddCachedTexture(m_target, details);
  m_item.SetProperty("HasAutoThumb", true);
  m_item.SetProperty("AutoThumbImage", m_target);
  m_item.SetArt("thumb", m_target);
  return true;
}

bool CThumbExtractor::ReadStreamDetails()
{
  if (IsRefused(m_item))
    return false;
  CLog::Log(LOGDEBUG, "%s - trying to extract filestream details from video file %s",
            "CThumbExtractor::DoWork", CURL::GetRedacted(m_item.GetPath()).c_str());
  if (!CDVDFileInfo::FillStreamDetails(m_item, m_item.GetVideoInfoTag()->EditStreamDetails()))
    return false;
  if (!m_stack.empty())
    SetStackLength();
  return true;
}

bool CThumbExtractor::DoWork()
{
  if (IsRefused(m_item))
    return false;

  bool result = false;
  if (m_thumb)
  {
    result = ExtractFrame();
    if (result)
    {
      const CVideoInfoTag* tag = m_item.GetVideoInfoTag();
      if (m_item.HasVideoInfoTag() && tag->m_iDbId > 0 && !tag->m_type.empty())
      {
        CVideoDatabase db;
        if (db.Open())
        {
          db.SetArtForItem(tag->m_iDbId, tag->m_type, "thumb", m_target);
          db.Close();
        }
      }
    }
  }
  else
  {
    // Details already in the tag leave nothing to read, and returning false also skips the
    // database writes below.
    if (m_item.HasVideoInfoTag() && m_item.GetVideoInfoTag()->HasStreamDetails())
      return false;
    result = ReadStreamDetails();
  }
  if (!result)
    return false;

  CVideoDatabase db;
  // The extraction itself has succeeded, so the job still counts as done when its result cannot be
  // saved.
  if (!db.Open())
    return true;
  CVideoInfoTag* tag = m_item.GetVideoInfoTag();
  // The constructor left only the first part in m_item. The stack path is put back so that AddFile
  // below, when the tag names no file, registers the whole stack.
  if (PathUtils::IsStack(m_listPath))
    m_item.SetPath(m_listPath);
  if (tag->m_iFileId >= 0)
    db.SetStreamDetailsForFileId(tag->GetStreamDetails(), tag->m_iFileId);
  else
  {
    const int fileId = db.AddFile(tag->m_strFileNameAndPath.empty() ? m_item.GetPath()
                                                                    : tag->m_strFileNameAndPath);
    if (fileId >= 0)
      db.SetStreamDetailsForFileId(tag->GetStreamDetails(), fileId);
  }
  const int duration = tag->GetDuration();
  // Only a library item that already has a duration is corrected: 5400 in the tag against 5387
  // from GetDuration() rewrites the item, while a stored 0 is left as it is.
  if (tag->m_iDbId > 0 && tag->m_duration > 0 && tag->m_duration != duration)
  {
    tag->m_duration = duration;
    db.SetDetailsForItem(tag->m_iDbId, tag->m_type, *tag, m_item.GetArt());
  }
  db.Close();
  return true;
}
