#include "network/web/HTTPImageHandler.h"

#include "core/TextUtils.h"
#include "filesystem/protocols/ImageFile.h"
#include "paths/URL.h"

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
    status = imageFile.Exists(CURL(image)) ? 200 : 404;
  }
  SetFile(image, status);
}

bool CHTTPImageHandler::Accepts(const WebRequest& request) const
{
  return TextUtils::StartsWith(request.path, "/image/");
}
