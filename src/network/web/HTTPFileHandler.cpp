#include "network/web/HTTPFileHandler.h"

#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "paths/MimeTypes.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
constexpr unsigned int ReadNoCache = 8;

// Local paths with their symbolic links resolved; a path that does not
// exist as its deepest existing folder resolved and the rest lexical (a
// root behind a link holds its missing files too); every URL as the
// lexical real path.
std::string ResolvedPath(const std::string& path)
{
  std::string real = PathUtils::GetRealPath(path);
  if (PathUtils::IsSpecial(real))
    real = CSpecialPaths::TranslatePath(real);
  if (real.find("://") != std::string::npos)
    return real;
  std::string head = real;
  std::string rest;
  char buffer[PATH_MAX];
  while (!head.empty() && realpath(head.c_str(), buffer) == nullptr)
  {
    std::string folder = head;
    PathUtils::RemoveSlashAtEnd(folder);
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0)
      return real;
    rest = folder.substr(slash) + (PathUtils::HasSlashAtEnd(head) ? "/" : "") + rest;
    head = folder.substr(0, slash);
  }
  if (head.empty())
    return real;
  std::string resolved = buffer;
  struct stat info;
  if (rest.empty() && stat(buffer, &info) == 0 && S_ISDIR(info.st_mode))
    PathUtils::AddSlashAtEnd(resolved);
  if (!rest.empty())
  {
    PathUtils::RemoveSlashAtEnd(resolved);
    resolved += rest;
  }
  return resolved;
}
} // namespace

bool CHTTPFileHandler::LastModified(CDateTime& lastModified) const
{
  if (!m_lastModified.IsValid())
    return false;
  lastModified = m_lastModified;
  return true;
}

bool CHTTPFileHandler::IsPathInside(const std::string& path, const std::string& root)
{
  if (path.empty() || root.empty())
    return false;
  std::string base = ResolvedPath(root);
  PathUtils::AddSlashAtEnd(base);
  std::string file = ResolvedPath(path);
  // The root itself counts as inside it.
  if (file.size() + 1 == base.size() && base.compare(0, file.size(), file) == 0)
    return true;
  return PathUtils::IsInPath(file, base);
}

bool CHTTPFileHandler::HasUnsafePieces(const std::string& path, const std::string& fullUrl)
{
  std::string rawPath = fullUrl.substr(0, fullUrl.find('?'));
  TextUtils::ToLower(rawPath);
  if (rawPath.find("%00") != std::string::npos || path.find('\0') != std::string::npos)
    return true;
  // Pieces are looked at after any protocol's "://".
  std::string rest = path;
  const size_t protocol = rest.find("://");
  if (protocol != std::string::npos)
    rest = rest.substr(protocol + 3);
  const std::vector<std::string> pieces = TextUtils::Split(rest, '/');
  for (size_t i = 0; i < pieces.size(); ++i)
  {
    const std::string& piece = pieces[i];
    if (piece == "." || piece == "..")
      return true;
    // An empty piece is "//", except before the first and after the last slash.
    if (piece.empty() && i != 0 && i + 1 != pieces.size())
      return true;
  }
  return false;
}

void CHTTPFileHandler::SetFile(const std::string& path, int status)
{
  m_filePath = path;
  m_response.status = status;
  if (m_filePath.empty())
    return;

  if (status == 200)
    m_response.type = ResponseFile;
  else if (status == 302)
    m_response.type = ResponseRedirect;
  else
    m_response.type = ResponseError;

  if (m_response.type == ResponseFile)
  {
    std::string extension = PathUtils::GetExtension(m_filePath);
    TextUtils::ToLower(extension);
    if (extension == ".kar")
      m_response.contentType = "audio/midi";
    else if (extension == ".tbn")
      m_response.contentType = "image/jpeg";
    else
      m_response.contentType = CMimeTypes::GetMimeType(extension);

    XFILE::CFile file;
    if (file.Open(m_filePath, ReadNoCache))
    {
      struct stat info;
      if (file.Stat(&info) == 0 && info.st_mtime > 0)
        m_lastModified.SetFromUTCDateTime(info.st_mtime);
      m_response.totalLength = static_cast<uint64_t>(std::max<int64_t>(0, file.GetLength()));
    }
    else
    {
      m_response.type = ResponseError;
      m_response.status = 500;
    }
  }

  if (m_response.type != ResponseFile)
  {
    m_rangesSupported = false;
    m_cacheable = false;
  }
  if (!m_lastModified.IsValid())
    m_cacheable = false;
}
