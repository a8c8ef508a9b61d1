#include "network/web/HTTPImageHandler.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "network/web/HTTPVfsHandler.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureCache.h"
#include "pictures/lib/TextureDetails.h"
#include "player/dvdplayer/DVDFileInfo.h"
#include "settings/AdvancedSettings.h"

#include <mutex>

namespace
{
constexpr size_t ImagePrefixLength = 7;
// A logged address is cut here.
constexpr size_t LoggedLength = 512;

std::mutex g_framesLock;

std::string Loggable(const std::string& address)
{
  std::string text = CURL::GetRedacted(address);
  if (text.size() > LoggedLength)
    text = text.substr(0, LoggedLength) + "...";
  return text;
}

// The file an address stands for: the wrapped path of an image:// address
// (the picture, or the film or song it is taken from), else the address.
std::string OriginalOf(const std::string& address)
{
  if (!PathUtils::IsProtocol(address, "image"))
    return address;
  return CURL(address).GetHostName();
}

bool IsFrameOfFilm(const std::string& address)
{
  return PathUtils::IsProtocol(address, "image") && CURL(address).GetUserName() == "video";
}

// A picture on the network: the program fetched it for the screen, and
// serves the copy it keeps, never fetching one for a client.
bool IsNetworkAddress(const std::string& original)
{
  return PathUtils::IsInternetStream(original);
}

bool IsCopy(const std::string& path)
{
  return !path.empty() && XFILE::CFile::Exists(path, false);
}

// A film's frame, cut once into the texture cache under the address its
// library art and thumbnail loader use.
std::string CacheFrame(CTextureCache& cache, const std::string& address)
{
  const std::string film = CURL(address).GetHostName();
  const std::string target = CImageUrlUtils::GetWrappedImageURL(film, "video");
  // One at a time: a page asks for its films' frames all at once, and two
  // requests for one film cut one frame.
  std::lock_guard<std::mutex> lock(g_framesLock);
  bool needsRecaching = false;
  const std::string cached = cache.CheckCachedImage(target, false, needsRecaching);
  if (IsCopy(cached))
    return cached;
  if (PathUtils::IsInternetStream(film))
    return {};
  CTextureDetails details;
  details.file = CTextureCache::GetCacheFile(target) + ".jpg";
  details.width = details.height = CAdvancedSettings::GetInstance().imageRes / 2;
  if (!CDVDFileInfo::ExtractThumb(film, details.file, nullptr) ||
      !cache.AddCachedTexture(target, details))
    return {};
  return CTextureCache::GetCachedPath(details.file);
}
} // namespace

CHTTPImageHandler::CHTTPImageHandler(const WebRequest& request) : CHTTPFileHandler(request)
{
  if (request.path.size() <= ImagePrefixLength)
  {
    SetFile("", 400);
    return;
  }
  const std::string address = request.path.substr(ImagePrefixLength);
  const std::string copy = ServableCopy(address);
  // The copy is what goes out, so its own name gives the type.
  if (copy.empty())
    SetFile(address, 404);
  else
    SetFile(copy, 200);
}

bool CHTTPImageHandler::IsServable(const std::string& address)
{
  const std::string original = OriginalOf(address);
  const char* reason = nullptr;
  if (original.empty())
    reason = "it names no file";
  else if (PathUtils::IsProtocol(original, "image"))
    reason = "an image inside an image";
  else if (!CURL::IsFullPath(original))
    reason = "a relative path";
  else if (CHTTPVfsHandler::IsInMediaSource(original) || IsNetworkAddress(original))
    return true;
  else
    reason = "outside every shared source";
  CLog::Log(LOGDEBUG, "CHTTPImageHandler: not serving %s: %s", Loggable(address).c_str(), reason);
  return false;
}

std::string CHTTPImageHandler::ServableCopy(const std::string& address)
{
  CTextureCache* cache = CTextureCache::GetIfExists();
  if (cache == nullptr || !IsServable(address))
    return {};
  bool needsRecaching = false;
  std::string copy = cache->CheckCachedImage(address, false, needsRecaching);
  if (!IsCopy(copy) && !IsNetworkAddress(OriginalOf(address)))
    copy = IsFrameOfFilm(address) ? CacheFrame(*cache, address) : cache->CacheImage(address);
  if (IsCopy(copy))
    return copy;
  CLog::Log(LOGDEBUG, "CHTTPImageHandler: no picture could be made of %s",
            Loggable(address).c_str());
  return {};
}

bool CHTTPImageHandler::Accepts(const WebRequest& request) const
{
  return TextUtils::StartsWith(request.path, "/image/");
}
