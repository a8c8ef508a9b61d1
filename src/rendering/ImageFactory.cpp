/*
 * Reduces a file name or URL to a MIME type and creates the loader for it: CJpegIO for JPEG, Gif
 * for GIF and CXImage for the rest.
 */
#include "rendering/ImageFactory.h"

#include "paths/MimeTypes.h"
#include "paths/URL.h"
#include "rendering/Gif.h"
#include "rendering/JpegIO.h"
#include "rendering/XImage.h"

IImage* ImageFactory::CreateLoader(const std::string& strFileName)
{
  return CreateLoader(CURL(strFileName));
}

IImage* ImageFactory::CreateLoader(const CURL& url)
{
  // A file type carried by the URL goes before the MIME lookup: "gif" becomes "image/gif".
  if (!url.GetFileType().empty())
    return CreateLoaderFromMimeType("image/" + url.GetFileType());
  return CreateLoaderFromMimeType(CMimeTypes::GetMimeType(url));
}

IImage* ImageFactory::CreateLoaderFromMimeType(const std::string& strMimeType)
{
  if (strMimeType == "image/jpeg" || strMimeType == "image/tbn" || strMimeType == "image/jpg")
    return new CJpegIO();
  if (strMimeType == "image/gif")
    return new Gif();
  return new CXImage(strMimeType);
}

IImage* ImageFactory::CreateFallbackLoader(const std::string& strMimeType)
{
  return new CXImage(strMimeType);
}
