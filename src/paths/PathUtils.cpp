#include "paths/PathUtils.h"

#include "core/TextUtils.h"
#include "paths/PathServices.h"
#include "paths/URL.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

#include <pthread.h>

namespace
{
char LowerAscii(char c)
{
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LocalFileName(const std::string& path)
{
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LocalExtension(const std::string& path)
{
  const size_t pos = path.find_last_of("./\\");
  if (pos == std::string::npos || path[pos] != '.')
    return "";
  return path.substr(pos);
}

// The endings of the last few long extension lists one thread searched.
struct ListEndings
{
  struct Entry
  {
    std::string list;
    std::unordered_set<std::string> endings;
  };
  std::array<Entry, 8> entries;
  size_t next = 0;
};

// Freed by a key's destructor when the thread ends, not as a thread_local
// object: registering one of those takes the loader's lock, which a library
// opening on another thread may hold for long.
ListEndings& ThreadListEndings()
{
  static const pthread_key_t key = [] {
    pthread_key_t created{};
    pthread_key_create(&created, [](void* cache) { delete static_cast<ListEndings*>(cache); });
    return created;
  }();
  auto* cache = static_cast<ListEndings*>(pthread_getspecific(key));
  if (cache == nullptr)
  {
    cache = new ListEndings;
    pthread_setspecific(key, cache);
  }
  return *cache;
}

// Whether an entry of the '|'-separated list ends with the extension (which
// starts at its only dot). The long lists come from the settings as new text
// on every call: each thread keeps the endings of the last few of them, so
// that a path costs one look-up instead of a search of some hundred names.
// Short lists are searched as they stand.
bool ListHasEnding(const std::string& list, const std::string& extension)
{
  constexpr size_t ShortList = 64;
  if (list.size() < ShortList)
  {
    for (size_t at = list.find(extension); at != std::string::npos;
         at = list.find(extension, at + 1))
    {
      const size_t after = at + extension.size();
      if (after == list.size() || list[after] == '|')
        return true;
    }
    return false;
  }

  ListEndings& cache = ThreadListEndings();
  for (const ListEndings::Entry& entry : cache.entries)
    if (entry.list == list)
      return entry.endings.contains(extension);

  ListEndings::Entry& slot = cache.entries[cache.next];
  cache.next = (cache.next + 1) % cache.entries.size();
  slot.list = list;
  slot.endings.clear();
  for (size_t start = 0; start <= list.size();)
  {
    size_t end = list.find('|', start);
    if (end == std::string::npos)
      end = list.size();
    for (size_t dot = list.find('.', start); dot < end; dot = list.find('.', dot + 1))
      slot.endings.emplace(list, dot, end - dot);
    start = end + 1;
  }
  return slot.endings.contains(extension);
}

// The path matches an entry whose text from its last dot on equals the
// path's own extension; only the path side is lower-cased, so the list must
// be lower-case already.
bool EndsInListedExtension(const std::string& path, const std::string& extensions)
{
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos)
    return false;
  std::string extension;
  extension.reserve(path.size() - dot + 1);
  for (size_t i = dot; i < path.size(); ++i)
  {
    if (path[i] == '|')
      return false;
    extension += LowerAscii(path[i]);
  }
  return ListHasEnding(extensions, extension);
}

// A URL left without host and file name is the root of its protocol ("smb://").
std::string ProtocolRoot(const CURL& url)
{
  std::string root = url.GetWithoutFilename();
  root += url.GetOptions();
  if (!url.GetProtocolOptionsString().empty())
    root += "|" + url.GetProtocolOptionsString();
  return root;
}

// The folder a stack member lies in; for a member inside an archive, the
// archive's own folder.
std::string StackMemberFolder(const std::string& member)
{
  const std::string folder = PathUtils::GetDirectory(member);
  if (TextUtils::StartsWithNoCase(folder, "rar://") ||
      TextUtils::StartsWithNoCase(folder, "zip://"))
    return PathUtils::GetParentPath(folder);
  return folder;
}

// The folder all members of a stack share; false when the stack holds none.
bool StackParent(const std::string& path, std::string& parent)
{
  std::vector<std::string> files;
  if (!GetServices<PathServices>()->getStackedFiles(path, files) || files.empty())
    return false;
  parent = StackMemberFolder(files.front());
  for (size_t i = 1; i < files.size(); ++i)
    PathUtils::GetCommonPath(parent, StackMemberFolder(files[i]));
  return true;
}

// A multi-path's parent is that of its first member; one that names itself
// has none.
bool MultiPathParent(const std::string& path, std::string& parent)
{
  const std::string member = GetServices<PathServices>()->getFirstMultiPath(path);
  if (member == path)
    return false;
  return PathUtils::GetParentPath(member, parent);
}

// A plugin path loses its options first, then its file name, then its host.
std::string PluginParent(CURL url)
{
  if (!url.GetOptions().empty())
  {
    url.SetOptions("");
    return url.Get();
  }
  if (!url.GetFileName().empty())
  {
    url.SetFileName("");
    return url.Get();
  }
  if (!url.GetHostName().empty())
  {
    url.SetHostName("");
    return ProtocolRoot(url);
  }
  return "";
}

void RemoveFinalSeparator(std::string& file)
{
  if (PathUtils::HasSlashAtEnd(file))
    file.pop_back();
}

// The root name of a special path may be parsed as the host or kept as the
// first piece of the file name; either way a path one level below the root
// has no parent.
bool IsOneLevelBelowSpecialRoot(const std::string& host, const std::string& file)
{
  if (!host.empty())
    return file.find('/') == std::string::npos;
  const size_t rootEnd = file.find('/');
  if (rootEnd == std::string::npos)
    return true;
  return file.find('/', rootEnd + 1) == std::string::npos;
}

// A URL without a file name: its host's parent is the protocol's root; a
// bare protocol has no parent.
bool HostParent(CURL url, std::string& parent)
{
  if (url.GetHostName().empty())
    return false;
  url.SetHostName("");
  parent = ProtocolRoot(url);
  return true;
}

// The URL with the file name cut after its last separator ('/', else '\\');
// a name without one leaves the URL without a file name.
std::string EnclosingFolder(CURL url, std::string file)
{
  RemoveFinalSeparator(file);
  size_t slash = file.rfind('/');
  if (slash == std::string::npos)
    slash = file.rfind('\\');
  if (slash == std::string::npos)
  {
    url.SetFileName("");
    return url.Get();
  }
  file.erase(slash);
  PathUtils::AddSlashAtEnd(file);
  url.SetFileName(file);
  return url.Get();
}
} // namespace

bool PathUtils::IsURL(const std::string& path)
{
  return path.find("://") != std::string::npos;
}

std::string PathUtils::GetFileName(const std::string& path)
{
  if (!IsURL(path))
    return LocalFileName(path);
  const CURL url(path);
  // A text the URL parser keeps whole would recurse forever.
  if (url.GetFileName() == path)
    return LocalFileName(path);
  return GetFileName(url.GetFileName());
}

std::string PathUtils::GetFileName(const CURL& url)
{
  return GetFileName(url.GetFileName());
}

std::string PathUtils::GetExtension(const std::string& path)
{
  if (!IsURL(path))
    return LocalExtension(path);
  const CURL url(path);
  if (url.GetFileName() == path)
    return LocalExtension(path);
  return GetExtension(url.GetFileName());
}

std::string PathUtils::GetExtension(const CURL& url)
{
  return GetExtension(url.GetFileName());
}

bool PathUtils::HasExtension(const std::string& path)
{
  return !GetExtension(path).empty();
}

bool PathUtils::HasExtension(const std::string& path, const std::string& extensions)
{
  if (!IsURL(path))
    return EndsInListedExtension(path, extensions);
  const CURL url(path);
  return EndsInListedExtension(url.GetFileName(), extensions);
}

void PathUtils::RemoveExtension(std::string& path)
{
  if (IsURL(path))
  {
    CURL url(path);
    std::string file = url.GetFileName();
    if (file != path)
    {
      RemoveExtension(file);
      if (file == url.GetFileName())
        return;
      url.SetFileName(file);
      path = url.Get();
      return;
    }
  }

  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos)
    return;

  std::string extension = path.substr(dot);
  TextUtils::ToLower(extension);

  const auto services = GetServices<PathServices>();
  static const std::string programFiles = ".py|.xml|.milk|.xpr|.tpk|.cdg";
  if (extension.find('|') != std::string::npos)
  {
    // A name with a '|' after its dot reaches across entries of the joined
    // lists, as it always has.
    std::string known = services->getPictureExtensions();
    known += '|';
    known += services->getMusicExtensions();
    known += '|';
    known += services->getVideoExtensions();
    known += '|';
    known += services->getSubtitleExtensions();
    known += '|' + programFiles + '|';
    extension += '|';
    if (memmem(known.data(), known.size(), extension.data(), extension.size()) != nullptr)
      path.erase(dot);
    return;
  }

  // The music list last: it alone asks the add-ons whether it changed.
  if (ListHasEnding(services->getVideoExtensions(), extension) ||
      ListHasEnding(services->getPictureExtensions(), extension) ||
      ListHasEnding(services->getSubtitleExtensions(), extension) ||
      ListHasEnding(programFiles, extension) ||
      ListHasEnding(services->getMusicExtensions(), extension))
    path.erase(dot);
}

std::string PathUtils::ReplaceExtension(const std::string& path, const std::string& newExtension)
{
  if (IsURL(path))
  {
    CURL url(path);
    if (url.GetFileName() != path)
    {
      url.SetFileName(ReplaceExtension(url.GetFileName(), newExtension));
      return url.Get();
    }
  }
  const std::string extension = LocalExtension(path);
  return path.substr(0, path.size() - extension.size()) + newExtension;
}

std::string PathUtils::GetDirectory(const std::string& path)
{
  const size_t bar = path.rfind('|');
  if (bar == std::string::npos)
  {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
  }
  // Protocol options may hold slashes of their own ("User-Agent=App/1.0"):
  // the folder ends at the last separator before them.
  const size_t slash = bar == 0 ? std::string::npos : path.find_last_of("/\\", bar - 1);
  if (slash == std::string::npos)
    return "";
  return path.substr(0, slash + 1) + path.substr(bar);
}

void PathUtils::Split(const std::string& fullPath, std::string& path, std::string& fileName)
{
  path.clear();
  fileName.clear();
  for (size_t i = fullPath.size(); i-- > 1;)
  {
    const char c = fullPath[i];
    if (IsSeparator(c) || (c == ':' && i == 1))
    {
      path = fullPath.substr(0, i + 1);
      fileName = fullPath.substr(i + 1);
      return;
    }
  }
  fileName = fullPath;
}

std::vector<std::string> PathUtils::SplitPath(const std::string& path)
{
  const CURL url(path);
  // Local paths on this system use '/'; only DOS paths split at '\\'.
  const char separator = (url.GetProtocol().empty() && IsDOSPath(path)) ? '\\' : '/';
  std::vector<std::string> parts = TextUtils::Split(url.GetFileName(), separator);

  const std::string root = url.GetWithoutFilename();
  if (!root.empty())
    parts.insert(parts.begin(), root);

  if (parts.size() > 1 && parts.back().empty())
    parts.pop_back();
  return parts;
}

std::string PathUtils::GetBasePath(const std::string& path)
{
  const bool stack = IsStack(path);
  std::string checked = path;
  if (stack)
  {
    checked = GetServices<PathServices>()->getFirstStackedFile(path);
  }

  std::string base = GetDirectory(checked);
  if (IsInRAR(checked))
    base = GetParentPath(base);

  if (stack)
  {
    std::string folder = base;
    RemoveSlashAtEnd(folder);
    const std::string last = GetFileName(folder);
    if (last.size() == 3 && TextUtils::StartsWithNoCase(last, "cd"))
      base = GetDirectory(folder);
  }
  return base;
}

bool PathUtils::GetParentPath(const std::string& path, std::string& parent)
{
  parent.clear();
  CURL url(path);

  if (url.HasArchiveHost() && url.GetFileName().empty())
    return url.GetHostName() != path && GetParentPath(url.GetHostName(), parent);
  if (url.IsProtocol("stack"))
    return StackParent(path, parent);
  if (url.IsProtocol("multipath"))
    return MultiPathParent(path, parent);
  if (url.IsProtocol("plugin"))
  {
    parent = PluginParent(url);
    return true;
  }

  std::string file = url.GetFileName();
  if (url.IsProtocol("special"))
  {
    // A special path loses one final separator here and one more below.
    RemoveFinalSeparator(file);
    if (IsOneLevelBelowSpecialRoot(url.GetHostName(), file))
      return false;
  }
  else if (file.empty())
  {
    return HostParent(url, parent);
  }
  parent = EnclosingFolder(url, file);
  return true;
}

std::string PathUtils::GetParentPath(const std::string& path)
{
  std::string parent;
  GetParentPath(path, parent);
  return parent;
}

void PathUtils::GetCommonPath(std::string& parent, const std::string& path)
{
  const size_t shorter = std::min(parent.size(), path.size());
  size_t common = 0;
  while (common < shorter && LowerAscii(parent[common]) == LowerAscii(path[common]))
    ++common;
  parent.erase(common);

  if (!HasSlashAtEnd(parent))
  {
    parent = GetDirectory(parent);
    AddSlashAtEnd(parent);
  }
}

bool PathUtils::HasSlashAtEnd(const std::string& path, bool checkURL)
{
  if (path.empty())
    return false;
  if (checkURL && IsURL(path))
  {
    const CURL url(path);
    const std::string& file = url.GetFileName();
    if (file.empty())
      return true;
    if (file != path)
      return HasSlashAtEnd(file, false);
  }
  return IsSeparator(path.back());
}

void PathUtils::AddSlashAtEnd(std::string& path)
{
  if (IsURL(path))
  {
    CURL url(path);
    std::string file = url.GetFileName();
    if (!file.empty() && file != path)
    {
      AddSlashAtEnd(file);
      if (file != url.GetFileName())
      {
        url.SetFileName(file);
        path = url.Get();
      }
    }
    return;
  }

  if (!HasSlashAtEnd(path))
    path += IsDOSPath(path) ? '\\' : '/';
}

void PathUtils::RemoveSlashAtEnd(std::string& path)
{
  if (IsURL(path))
  {
    CURL url(path);
    std::string file = url.GetFileName();
    if (!file.empty() && file != path)
    {
      RemoveSlashAtEnd(file);
      if (file != url.GetFileName())
      {
        url.SetFileName(file);
        path = url.Get();
      }
      return;
    }
    if (url.GetHostName().empty())
      return;
  }

  while (!path.empty() && IsSeparator(path.back()))
    path.pop_back();
}

bool PathUtils::CompareWithoutSlashAtEnd(const std::string& path1, const std::string& path2)
{
  std::string a = path1;
  std::string b = path2;
  RemoveSlashAtEnd(a);
  RemoveSlashAtEnd(b);
  return TextUtils::EqualsNoCase(a, b);
}

bool PathUtils::PathEquals(std::string path1, std::string path2, bool ignoreTrailingSlash,
                           bool ignoreURLOptions)
{
  if (ignoreURLOptions)
  {
    path1 = CURL(path1).GetWithoutOptions();
    path2 = CURL(path2).GetWithoutOptions();
  }
  if (ignoreTrailingSlash)
  {
    RemoveSlashAtEnd(path1);
    RemoveSlashAtEnd(path2);
  }
  return path1 == path2;
}

bool PathUtils::IsInPath(const std::string& path, const std::string& basePath)
{
  const auto services = GetServices<PathServices>();
  const std::string realPath = services->translatePath(path);
  const std::string realBase = services->translatePath(basePath);
  if (realBase.empty() || realPath.compare(0, realBase.size(), realBase) != 0)
    return false;
  // "/srv/music" holds "/srv/music/x", not "/srv/music-private/x".
  return realPath.size() == realBase.size() || IsSeparator(realBase.back()) ||
         IsSeparator(realPath[realBase.size()]);
}
