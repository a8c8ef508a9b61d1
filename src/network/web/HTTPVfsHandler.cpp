#include "network/web/HTTPVfsHandler.h"

#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "items/MediaSource.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/lib/TextureCache.h"
#include "settings/MediaSourceSettings.h"

namespace
{
constexpr size_t VfsPrefixLength = 5;

// An image:// address is served when the texture cache already holds it or
// its inner path passes the source rule; otherwise it would read any file.
bool IsServableImage(const std::string& path)
{
  if (CTextureCache* cache = CTextureCache::GetIfExists())
  {
    bool needsRecaching = false;
    if (!cache->CheckCachedImage(path, false, needsRecaching).empty())
      return true;
  }
  const CURL url(path);
  const std::string inner = url.GetHostName();
  return !inner.empty() && !PathUtils::IsProtocol(inner, "image") &&
         CHTTPVfsHandler::IsInMediaSource(inner);
}
} // namespace

CHTTPVfsHandler::CHTTPVfsHandler(const WebRequest& request) : CHTTPFileHandler(request)
{
  std::string file;
  int status = 404;
  if (request.path.size() < VfsPrefixLength + 1)
  {
    status = 400;
  }
  else
  {
    file = request.path.substr(VfsPrefixLength);
    if (HasUnsafePieces(file, request.fullUrl))
      status = 400;
    else if (PathUtils::IsProtocol(file, "image"))
      status = IsServableImage(file) && XFILE::CFile::Exists(file, true) ? 200 : 404;
    else if (!XFILE::CFile::Exists(file, true))
      status = 404;
    else
      status = IsInMediaSource(file) ? 200 : 401;
  }
  SetFile(file, status);
}

bool CHTTPVfsHandler::Accepts(const WebRequest& request) const
{
  return TextUtils::StartsWith(request.path, "/vfs");
}

bool CHTTPVfsHandler::IsInMediaSource(const std::string& path)
{
  std::string real = PathUtils::GetRealPath(path);
  // An archive member is judged by the archive it is in; nested ones too.
  for (int depth = 0; depth < 8 && PathUtils::IsInArchive(real); ++depth)
    real = CURL(real).GetHostName();
  if (PathUtils::IsInArchive(real))
    return false;

  for (const char* type : {"video", "music", "pictures"})
  {
    const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources(type);
    if (sources == nullptr)
      continue;
    for (const CMediaSource& source : *sources)
    {
      if (source.hasLock == CMediaSource::LockStateLocked || !source.allowSharing)
        continue;
      std::vector<std::string> paths = source.paths;
      if (paths.empty())
        paths.push_back(source.path);
      for (const std::string& sourcePath : paths)
      {
        if (IsPathInside(real, sourcePath))
          return true;
      }
    }
  }
  return false;
}
