/*
 * Prepares a file as an HTTP response and supplies the path checks that go with it. SetFile picks
 * the response type from the status, takes over a descriptor and fills in size, date and content
 * type; Serve must come after it, because it works from those values. Serve either reads a small
 * file into m_body, which ResponseBody then exposes, or leaves the response as a plain file. The
 * descriptor in m_fd belongs to the object and is closed by Serve, by the next SetFile or by the
 * destructor. The static checks keep no state.
 */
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
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr unsigned int ReadNoCache = 8;
} // namespace

// Resolves links even when the end of the path does not exist, by shortening it until realpath
// succeeds and putting the cut part back. If /srv/www links to /data/www and "new" is missing,
// /srv/www/new/a.txt becomes /data/www/new/a.txt. "whole" is set to true only when nothing had to
// be cut.
std::string CHTTPFileHandler::ResolvedPath(const std::string& path, bool* whole)
{
  if (whole != nullptr)
    *whole = false;
  std::string real = PathUtils::GetRealPath(path);
  if (PathUtils::IsSpecial(real))
    real = CSpecialPaths::TranslatePath(real);
  // What is still a URL after translation has no local links to resolve.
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
    // No folder below "/" is left to try, so the path goes back unresolved and "whole" stays
    // false.
    if (slash == std::string::npos || slash == 0)
      return real;
    // Pieces are cut from the end, so each goes in front of "rest"; a trailing slash is kept.
    rest = folder.substr(slash) + (PathUtils::HasSlashAtEnd(head) ? "/" : "") + rest;
    head = folder.substr(0, slash);
  }
  if (head.empty())
    return real;
  if (whole != nullptr)
    *whole = rest.empty();
  std::string resolved = buffer;
  if (!rest.empty())
  {
    PathUtils::RemoveSlashAtEnd(resolved);
    resolved += rest;
  }
  return resolved;
}

// Returns a descriptor the caller must close, or -1 for anything but an absolute local path to a
// regular file.
int CHTTPFileHandler::OpenPlainFile(const std::string& path, struct stat& info, std::string* real)
{
  const std::string local = PathUtils::IsSpecial(path) ? CSpecialPaths::TranslatePath(path) : path;
  if (local.empty() || local[0] != '/')
    return -1;
  // A client names the path: a FIFO or a device is never opened (opening one
  // can block or act), and one put in the file's place meanwhile is not
  // waited on.
  if (stat(local.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return -1;
  const int fd = open(local.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0)
    return -1;
  // Checked again on the descriptor, since the name may have changed hands after stat; "info" now
  // describes the file that is really open.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
  {
    close(fd);
    return -1;
  }
  if (real == nullptr)
    return fd;
  // The kernel's name of what it opened: every link on the way resolved.
  char buffer[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(self.c_str(), buffer, sizeof(buffer));
  // readlink adds no terminator and cuts silently, so a result filling the buffer counts as a
  // failure.
  if (length > 0 && static_cast<size_t>(length) < sizeof(buffer) && buffer[0] == '/')
    real->assign(buffer, static_cast<size_t>(length));
  else if (realpath(local.c_str(), buffer) != nullptr)
    *real = buffer;
  else
  {
    close(fd);
    return -1;
  }
  return fd;
}

CHTTPFileHandler::~CHTTPFileHandler()
{
  CloseFile();
}

void CHTTPFileHandler::CloseFile()
{
  if (m_fd >= 0)
    close(m_fd);
  m_fd = -1;
}

// Returns false only when no path was set. A full, unranged GET of 1 to InMemoryLimit bytes is
// answered from memory.
bool CHTTPFileHandler::Serve()
{
  if (m_filePath.empty())
    return false;
  const uint64_t size = m_response.totalLength;
  if (m_fd >= 0 && m_response.type == ResponseFile && m_request.method == WebMethod::Get &&
      !IsRanged() && size > 0 && size <= InMemoryLimit)
  {
    m_body.resize(static_cast<size_t>(size));
    // A short read, as when the file shrank since its size was taken, drops the buffer and keeps
    // the file response.
    if (pread(m_fd, m_body.data(), m_body.size(), 0) == static_cast<ssize_t>(size))
      m_response.type = ResponseBufferCopied;
    else
      m_body.clear();
  }
  CloseFile();
  return true;
}

std::vector<CHttpResponseRange> CHTTPFileHandler::ResponseBody() const
{
  if (m_body.empty())
    return {};
  // The end position is inclusive: 5 bytes give 0 to 4. The empty check above keeps the
  // subtraction from wrapping.
  return {CHttpResponseRange(m_body.data(), 0, m_body.size() - 1)};
}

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
  // The slash stops /srv/www from also matching /srv/www2.
  PathUtils::AddSlashAtEnd(base);
  return IsResolvedInside(ResolvedPath(path), base);
}

// Compares text only, so both paths must be resolved already; a root without its final slash is
// refused.
bool CHTTPFileHandler::IsResolvedInside(const std::string& file, const std::string& root)
{
  if (file.empty() || root.empty() || !PathUtils::HasSlashAtEnd(root))
    return false;
  // The root itself counts as inside it.
  if (file.size() + 1 == root.size())
    return root.compare(0, file.size(), file) == 0;
  return file.compare(0, root.size(), root) == 0;
}

bool CHTTPFileHandler::HasUnsafePieces(const std::string& path, const std::string& fullUrl)
{
  std::string rawPath = fullUrl.substr(0, fullUrl.find('?'));
  TextUtils::ToLower(rawPath);
  if (rawPath.find("%00") != std::string::npos || path.find('\0') != std::string::npos)
    return true;
  // Pieces are looked at after any protocol's "://".
  const size_t protocol = path.find("://");
  const std::string_view rest = std::string_view(path).substr(
      protocol == std::string::npos ? 0 : protocol + 3);
  size_t start = 0;
  while (true)
  {
    // "start" never exceeds the length of "rest", so substr cannot throw: for "a/" the last round
    // starts at 2 and gets an empty piece, which is allowed.
    const size_t slash = rest.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string_view piece = rest.substr(start,
                                               last ? std::string_view::npos : slash - start);
    if (piece == "." || piece == "..")
      return true;
    // An empty piece is "//", except before the first and after the last slash.
    if (piece.empty() && start != 0 && !last)
      return true;
    if (last)
      return false;
    start = slash + 1;
  }
}

void CHTTPFileHandler::SetFile(const std::string& path, int status)
{
  struct stat info = {};
  const int fd = status == 200 ? OpenPlainFile(path, info) : -1;
  SetFile(path, status, fd, info);
}

// Takes ownership of "fd"; "info" is read only when "fd" is not negative.
void CHTTPFileHandler::SetFile(const std::string& path, int status, int fd, const struct stat& info)
{
  CloseFile();
  m_fd = fd;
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

    struct stat opened;
    XFILE::CFile file;
    if (m_fd >= 0)
    {
      if (info.st_mtime > 0)
        m_lastModified.SetFromUTCDateTime(info.st_mtime);
      // Size and date come from the open descriptor, so they belong to the same file that Serve
      // reads.
      m_response.totalLength = static_cast<uint64_t>(info.st_size);
    }
    else if (file.Open(m_filePath, ReadNoCache))
    {
      // Paths without a descriptor go through CFile. A missing date only prevents caching, while a
      // failed open turns the response into a 500.
      if (file.Stat(&opened) == 0 && opened.st_mtime > 0)
        m_lastModified.SetFromUTCDateTime(opened.st_mtime);
      m_response.totalLength = static_cast<uint64_t>(std::max<int64_t>(0, file.GetLength()));
    }
    else
    {
      m_response.type = ResponseError;
      m_response.status = 500;
    }
  }

  // Also reached after the failed open above. Redirects and errors hold no descriptor, offer no
  // ranges and are not cached.
  if (m_response.type != ResponseFile)
  {
    CloseFile();
    m_rangesSupported = false;
    m_cacheable = false;
  }
  if (!m_lastModified.IsValid())
    m_cacheable = false;
}
