#include "filesystem/sources/VirtualDirectory.h"

#include "filesystem/Directory.h"
#include "filesystem/sources/SourcesDirectory.h"
#include "filesystem/sources/SourcesDirectoryServices.h"
#include "filesystem/util/Util.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>

namespace XFILE
{

namespace
{

// Trailing separators go; a DOS path takes backslashes throughout.
std::string Comparable(std::string path)
{
  // The root folder "/" keeps its slash: without it, it would be the empty
  // path of the list of sources itself.
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
    path.pop_back();
  if (PathUtils::IsDOSPath(path))
    std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

} // namespace

CVirtualDirectory::CVirtualDirectory()
{
  m_flags = LIST_ALLOW_PROMPT;
}

CVirtualDirectory::~CVirtualDirectory() = default;

bool CVirtualDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  return GetDirectory(url, items, true);
}

bool CVirtualDirectory::GetDirectory(const CURL& url, CFileItemList& items, bool useFileDirectories)
{
  // "files://" names the top level; the URL's own text of it gains a slash.
  const bool filesRoot = url.IsProtocol("files") && url.GetHostName().empty() &&
                         url.GetFileName().empty();
  const std::string path = filesRoot ? "files://" : url.Get();
  int flags = m_flags;
  if (!useFileDirectories)
    flags |= LIST_NO_FILE_FOLDERS;

  if (!path.empty() && path != "files://")
    return CDirectory::GetDirectory(path, items, m_strFileMask, flags, m_allowThreads);

  if (path.empty())
    items.Clear();
  items.SetPath(path);
  std::vector<CMediaSource> shown;
  GetSources(shown);
  return CSourcesDirectory().GetDirectory(shown, items);
}

void CVirtualDirectory::SetSources(const std::vector<CMediaSource>& sources)
{
  m_sources = sources;
}

void CVirtualDirectory::GetSources(std::vector<CMediaSource>& sources) const
{
  const auto services = GetServices<SourcesDirectoryServices>();
  sources = m_sources;
  if (m_addRemovableDrives)
  {
    const std::vector<CMediaSource> removable = services->getRemovableDrives();
    sources.insert(sources.end(), removable.begin(), removable.end());
  }

  for (auto it = sources.begin(); it != sources.end();)
  {
    CMediaSource& source = *it;
    if (source.driveType != CMediaSource::DriveTypeOptical)
    {
      ++it;
      continue;
    }
    if (services->hasOpticalDrive() && services->isAudioDisc(source.path))
    {
      source.mediaLabel = "Audio-CD";
      source.path = "cdda://local/";
      source.discId.clear();
      ++it;
      continue;
    }
    source.mediaLabel = services->getDiskLabel(source.path);
    source.discId = services->getDiskUniqueId(source.path);
    if (source.path.empty())
    {
      // An empty drive shows only while a disc image is mounted in its place.
      if (services->getDiscPath() != "iso9660://")
      {
        it = sources.erase(it);
        continue;
      }
      source.path = "iso9660://";
    }
    ++it;
  }
}

bool CVirtualDirectory::IsSource(const std::string& path, const std::vector<CMediaSource>* sources,
                                 std::string* name) const
{
  const std::string wanted = Comparable(path);
  std::vector<CMediaSource> shown;
  if (sources == nullptr)
  {
    GetSources(shown);
    sources = &shown;
  }
  for (const CMediaSource& source : *sources)
  {
    if (Comparable(source.path) != wanted)
      continue;
    if (name != nullptr)
      *name = source.name;
    return true;
  }
  return false;
}

bool CVirtualDirectory::IsInSource(const std::string& path) const
{
  std::vector<CMediaSource> shown;
  GetSources(shown);
  if (!PathUtils::IsOnDVD(path))
  {
    bool isSourceName = false;
    return CUtil::GetMatchingSource(path, shown, isSourceName) > -1;
  }
  return std::any_of(shown.begin(), shown.end(), [&path](const CMediaSource& source) {
    return PathUtils::IsOnDVD(source.path) && path.compare(0, source.path.size(), source.path) == 0;
  });
}

} // namespace XFILE
