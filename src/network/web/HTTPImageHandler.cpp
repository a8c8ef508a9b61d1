#include "network/web/HTTPImageHandler.h"

#include "core/TextUtils.h"
#include "filesystem/protocols/ImageFile.h"
#include "network/web/HTTPVfsHandler.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/lib/TextureCache.h"

namespace
{
constexpr size_t ImagePrefixLength = 7;
}

CHTTPImageHandler::CHTTPImageHandler(const WebRequest& request) : CHTTPFileHandler(request)
{
  std::string image;
  int status = 400;
  if (request.path.size() > ImagePrefixLength)
  {
    image = request.path.substr(ImagePrefixLength);
    XFILE::CImageFile imageFile;
    status = IsServable(image) && imageFile.Exists(CURL(image)) ? 200 : 404;
  }
  SetFile(image, status);
}

bool CHTTPImageHandler::IsServable(const std::string& address)
{
  if (CTextureCache* cache = CTextureCache::GetIfExists())
  {
    bool needsRecaching = false;
    if (!cache->CheckCachedImage(address, false, needsRecaching).empty())
      return true;
  }
  const std::string inner = CURL(address).GetHostName();
  return !inner.empty() && !PathUtils::IsProtocol(inner, "image") &&
         CHTTPVfsHandler::IsInMediaSource(inner);
}

bool CHTTPImageHandler::Accepts(const WebRequest& request) const
{
  return TextUtils::StartsWith(request.path, "/image/");
}
