#include "network/web/HTTPVfsHandler.h"

#include "commands/CallerRule.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "filesystem/ServedFile.h"
#include "items/MediaSource.h"
#include "network/web/HTTPImageHandler.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/MediaSourceSettings.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr size_t VfsPrefixLength = 5;

struct CSharedRoot
{
  std::string path;
  // With a separator at its end.
  std::string resolved;
  // A local root resolved to its end, or a URL. A local root that does not
  // exist yet is resolved again each time, as it may appear behind a link.
  bool kept = false;
  // A kept local folder, open: files are opened beneath it.
  int fd = -1;
};

struct CSharedRootList : std::vector<CSharedRoot>
{
  CSharedRootList() = default;
  CSharedRootList(const CSharedRootList&) = delete;
  CSharedRootList& operator=(const CSharedRootList&) = delete;
  ~CSharedRootList()
  {
    for (const CSharedRoot& root : *this)
      if (root.fd >= 0)
        close(root.fd);
  }
};
using SharedRootList = CSharedRootList;

std::mutex g_rootsLock;
std::shared_ptr<const SharedRootList> g_roots;

std::string Resolved(const std::string& path, bool* whole)
{
  std::string resolved = CHTTPFileHandler::ResolvedPath(path, whole);
  PathUtils::AddSlashAtEnd(resolved);
  return resolved;
}

// Each path of the sources the caller rule lets a client reach.
template<class Visit>
void ForEachSharedPath(const Visit& visit)
{
  for (const char* type : CCallerRule::ClientSourceTypes)
  {
    const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources(type);
    if (sources == nullptr)
      continue;
    for (const CMediaSource& source : *sources)
    {
      if (!CCallerRule::ClientReachesSource(source.allowSharing,
                                            source.hasLock == CMediaSource::LockStateLocked))
        continue;
      if (source.paths.empty())
        visit(source.path);
      for (const std::string& path : source.paths)
        visit(path);
    }
  }
}

// The shared paths with their real paths, worked out once and kept while
// the shared paths stay the same.
std::shared_ptr<const SharedRootList> SharedRoots()
{
  std::shared_ptr<const SharedRootList> kept;
  {
    std::lock_guard<std::mutex> lock(g_rootsLock);
    kept = g_roots;
  }
  if (kept != nullptr)
  {
    size_t index = 0;
    bool same = true;
    ForEachSharedPath([&](const std::string& path) {
      same = same && index < kept->size() && (*kept)[index].path == path;
      ++index;
    });
    if (same && index == kept->size())
      return kept;
  }
  auto fresh = std::make_shared<SharedRootList>();
  ForEachSharedPath([&fresh](const std::string& path) {
    bool whole = false;
    CSharedRoot root{path, Resolved(path, &whole), false, -1};
    root.kept = whole || root.resolved.find("://") != std::string::npos;
    if (whole)
      root.fd = open(root.resolved.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    fresh->push_back(std::move(root));
  });
  std::lock_guard<std::mutex> lock(g_rootsLock);
  g_roots = fresh;
  return fresh;
}

bool IsInSharedRoot(const std::string& resolvedFile)
{
  // Held for the whole loop: another request may replace the kept list.
  const auto roots = SharedRoots();
  for (const CSharedRoot& root : *roots)
  {
    if (root.path.empty())
      continue;
    if (root.kept ? CHTTPFileHandler::IsResolvedInside(resolvedFile, root.resolved)
                  : CHTTPFileHandler::IsResolvedInside(resolvedFile, Resolved(root.path, nullptr)))
      return true;
  }
  return false;
}

// The plain file a path names below a root it is written under, opened by
// the kernel only if every link on the way stays beneath the root; -1
// otherwise (missing, leading elsewhere, or no such root).
int OpenBeneathRoot(const SharedRootList& roots, const std::string& file, struct stat& info)
{
  for (const CSharedRoot& root : roots)
  {
    if (root.fd < 0)
      continue;
    size_t below = 0;
    for (const std::string* prefix : {&root.resolved, &root.path})
    {
      if (PathUtils::HasSlashAtEnd(*prefix) && file.size() > prefix->size() &&
          file.compare(0, prefix->size(), *prefix) == 0)
        below = prefix->size();
    }
    if (below == 0)
      continue;
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const int fd = static_cast<int>(
        syscall(SYS_openat2, root.fd, file.c_str() + below, &how, sizeof(how)));
    if (fd < 0)
      continue;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
      return fd;
    close(fd);
  }
  return -1;
}

// A local path as HasUnsafePieces lets it through is already canonical.
// One that opens is judged by where it lies, and stays open for the
// answer: beneath the root it is written under, else by the real path of
// what opened. Outside the sources the answer is the same whether a file
// is there or not: forbidden, as no password would open it.
int StatusOfLocalFile(const std::string& file, int& fd, struct stat& info)
{
  fd = OpenBeneathRoot(*SharedRoots(), file, info);
  if (fd >= 0)
    return 200;
  std::string real;
  fd = CHTTPFileHandler::OpenPlainFile(file, info, &real);
  if (fd >= 0)
    return IsInSharedRoot(real) ? 200 : 403;
  bool exists = false;
  const std::string resolved = CHTTPFileHandler::ResolvedPath(file, &exists);
  if (!IsInSharedRoot(resolved))
    return 403;
  return exists ? 200 : 404;
}

// A file of a source that is not there is 404; one whose source did not
// answer is 504, which a client may ask again for.
int StatusOfSourceFile(const std::string& file)
{
  if (XFILE::CFile::Exists(file, true))
    return 200;
  return XFILE::CServedFile::SourceDidNotAnswer("CHTTPVfsHandler", file) ? 504 : 404;
}
} // namespace

CHTTPVfsHandler::CHTTPVfsHandler(const WebRequest& request) : CHTTPFileHandler(request)
{
  std::string file;
  int status = 404;
  struct stat info = {};
  int fd = -1;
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
    {
      // The texture cache's copy, by the rules of "/image/".
      const std::string copy = CHTTPImageHandler::ServableCopy(file);
      status = copy.empty() ? 404 : 200;
      if (!copy.empty())
        file = copy;
    }
    else if (file[0] == '/')
      status = StatusOfLocalFile(file, fd, info);
    else if (!IsInMediaSource(file))
      status = 403;
    else
      status = StatusOfSourceFile(file);
  }
  if (fd >= 0)
    SetFile(file, status, fd, info);
  else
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
  return IsInSharedRoot(ResolvedPath(real));
}
