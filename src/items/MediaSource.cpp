/*
 * Builds source records from a name and its paths, and merges records into a list in which the
 * path is the key. The path is joined first, since the drive type is read from it.
 */
#include "items/MediaSource.h"

#include "core/TextUtils.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

namespace
{

// The first test that holds decides, so a path that passes several takes the earliest kind.
int DriveTypeOf(const std::string& path)
{
  if (PathUtils::IsMultiPath(path))
    return CMediaSource::DriveTypeMultiPath;
  if (PathUtils::IsISO9660(path))
    return CMediaSource::DriveTypeVirtualOptical;
  if (PathUtils::IsDVD(path))
    return CMediaSource::DriveTypeOptical;
  if (PathUtils::IsRemote(path))
    return CMediaSource::DriveTypeRemote;
  if (PathUtils::IsHD(path))
    return CMediaSource::DriveTypeLocal;
  return CMediaSource::DriveTypeUnknown;
}

} // namespace

bool CMediaSource::operator==(const CMediaSource& other) const
{
  return name == other.name && path == other.path;
}

void CMediaSource::FromNameAndPaths(const std::string& sourceName,
                                    const std::vector<std::string>& sourcePaths)
{
  name = sourceName;
  paths = sourcePaths;
  if (paths.size() == 1)
  {
    path = paths.front();
  }
  else if (paths.empty())
  {
    path.clear();
  }
  else
  {
    path = "multipath://";
    for (const std::string& member : paths)
      path += CURL::Encode(member) + "/";
  }
  // Label, disc id, thumbnail and the ignore flag are not touched and keep what they held before.
  lockMode = 0;
  lockCode = "0";
  hasLock = LockStateNone;
  badPasswordCount = 0;
  allowSharing = true;
  driveType = DriveTypeOf(path);
}

void CMediaSource::FromNameAndPaths(const std::string& /*type*/, const std::string& sourceName,
                                    const std::vector<std::string>& sourcePaths)
{
  FromNameAndPaths(sourceName, sourcePaths);
}

void AddOrReplace(MediaSourceList& sources, const CMediaSource& source)
{
  for (CMediaSource& existing : sources)
  {
    if (TextUtils::EqualsNoCase(existing.path, source.path))
    {
      // The entry keeps its place in the list but takes all the fields of the source, its lock
      // state included.
      existing = source;
      return;
    }
  }
  sources.push_back(source);
}

void AddOrReplace(MediaSourceList& target, const MediaSourceList& sources)
{
  for (const CMediaSource& source : sources)
    AddOrReplace(target, source);
}
