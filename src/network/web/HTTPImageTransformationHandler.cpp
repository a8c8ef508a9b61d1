#include "network/web/HTTPImageTransformationHandler.h"

#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "network/web/HTTPImageHandler.h"
#include "network/web/WebServer.h"
#include "paths/MimeTypes.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureCacheJob.h"

#include <map>
#include <sys/stat.h>

namespace
{
constexpr const char* ImagePrefix = "/image/";
constexpr size_t ImagePrefixLength = 7;
} // namespace

bool CHTTPImageTransformationHandler::ParseSide(const std::string& text, unsigned& side)
{
  // Five digits cover the largest side; more is refused before it is read.
  if (text.empty() || text.size() > 5)
    return false;
  unsigned value = 0;
  for (const char c : text)
  {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < MinSide || value > MaxSide)
    return false;
  side = value;
  return true;
}

CHTTPImageTransformationHandler::CHTTPImageTransformationHandler(const WebRequest& request)
    : IHTTPRequestHandler(request)
{
  m_response.type = ResponseError;
  m_response.status = 400;
  if (request.path.size() <= ImagePrefixLength)
    return;
  m_imagePath = request.path.substr(ImagePrefixLength);

  std::map<std::string, std::string> arguments;
  CWebServer::QueryArguments(request.connection, arguments);
  std::vector<std::string> options;
  for (const char* name : {"width", "height"})
  {
    const auto found = arguments.find(name);
    if (found == arguments.end())
      continue;
    unsigned side = 0;
    if (!ParseSide(found->second, side))
      return;
    options.push_back(std::string(name) + "=" + std::to_string(side));
  }
  const auto algorithm = arguments.find("scaling_algorithm");
  if (algorithm != arguments.end())
    options.push_back("scaling_algorithm=" + CURL::Encode(algorithm->second));
  m_options = TextUtils::Join(options, "&");

  const std::string copy = CHTTPImageHandler::ServableCopy(m_imagePath);
  if (copy.empty())
  {
    m_response.status = 404;
    return;
  }
  // A plain picture is scaled from itself; a film's frame, a song's cover
  // and the like from the copy, as the cache never reads their originals as
  // pictures.
  const CURL url(m_imagePath);
  const bool fromCopy = !PathUtils::IsProtocol(m_imagePath, "image") || !url.GetUserName().empty();
  m_picture = fromCopy ? copy : url.GetHostName();
  m_response.type = ResponseBufferCopied;
  m_response.status = 200;
  std::string extension = PathUtils::GetExtension(m_picture);
  TextUtils::ToLower(extension);
  if (!extension.empty())
    m_response.contentType = CMimeTypes::GetMimeType(extension);
  struct stat info = {};
  if (XFILE::CFile::Stat(copy, &info) == 0 && info.st_mtime > 0)
    m_lastModified.SetFromUTCDateTime(info.st_mtime);
}

bool CHTTPImageTransformationHandler::Accepts(const WebRequest& request) const
{
  if (request.method != WebMethod::Get && request.method != WebMethod::Head)
    return false;
  if (!TextUtils::StartsWith(request.path, ImagePrefix) || request.path.size() <= ImagePrefixLength)
    return false;
  std::map<std::string, std::string> arguments;
  CWebServer::QueryArguments(request.connection, arguments);
  return arguments.count("width") != 0 || arguments.count("height") != 0;
}

bool CHTTPImageTransformationHandler::LastModified(CDateTime& lastModified) const
{
  // A refused request answers its error, never a 304.
  if (m_response.type == ResponseError || !m_lastModified.IsValid())
    return false;
  lastModified = m_lastModified;
  return true;
}

bool CHTTPImageTransformationHandler::Serve()
{
  if (m_response.type == ResponseError)
    return true;
  if (m_request.method == WebMethod::Head)
  {
    m_response.status = 200;
    m_response.type = ResponseBufferShared;
    return true;
  }
  const std::string picture = CImageUrlUtils::GetWrappedImageURL(m_picture, "", m_options);
  if (!CTextureCacheJob::ResizeTexture(picture, m_result) || m_result.empty())
  {
    m_response.type = ResponseError;
    m_response.status = 500;
    return true;
  }
  const uint64_t size = m_result.size();
  m_response.totalLength = size;
  if (RequestedRanges(size) && !m_request.ranges.IsEmpty())
  {
    for (const CHttpRange& range : m_request.ranges.Get())
      m_ranges.emplace_back(m_result.data() + range.GetFirst(), range.GetFirst(), range.GetLast());
    // The server makes the parts of several ranges; one is a plain partial
    // answer, told as such here.
    if (m_ranges.size() == 1)
    {
      m_response.status = 206;
      AddResponseHeader("Content-Range",
                        HttpRangeText::GenerateContentRangeValue(m_ranges.front().GetFirst(),
                                                                 m_ranges.front().GetLast(), size));
    }
  }
  else
    m_ranges.emplace_back(m_result.data(), 0, size - 1);
  return true;
}
