#include "pictures/lib/ImageUrlUtils.h"

#include "core/TextUtils.h"
#include "paths/URL.h"

std::string CImageUrlUtils::GetWrappedImageURL(const std::string& image, const std::string& type,
                                               const std::string& options)
{
  if (TextUtils::StartsWith(image, "image://"))
    return image;

  CURL url;
  url.SetProtocol("image");
  url.SetUserName(type);
  url.SetHostName(image);
  if (!options.empty())
  {
    url.SetFileName("transform");
    url.SetOptions("?" + options);
  }
  return url.Get();
}

std::string CImageUrlUtils::GetWrappedThumbURL(const std::string& image)
{
  // An image already wrapped comes back without size=thumb.
  return GetWrappedImageURL(image, "", "size=thumb");
}

std::string CImageUrlUtils::UnwrapImageURL(const std::string& image)
{
  if (!TextUtils::StartsWith(image, "image://"))
    return image;
  const CURL url(image);
  // A type or options would be lost with the wrapping, so such a URL stays whole.
  if (url.GetUserName().empty() && url.GetOptions().empty())
    return url.GetHostName();
  return image;
}
