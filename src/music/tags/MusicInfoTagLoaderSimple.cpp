#include "music/tags/MusicInfoTagLoaderSimple.h"

#include "items/MusicDbUrlServices.h"
#include "music/MusicInfoTag.h"
#include "music/Song.h"
#include "music/tags/LibrarySongServices.h"
#include "paths/URL.h"

namespace MUSIC_INFO
{

bool CMusicInfoTagLoaderSHN::Load(const std::string& fileName, CMusicInfoTag& tag, EmbeddedArt*)
{
  tag.SetURL(fileName);
  tag.SetDuration(0);
  tag.SetLoaded(false);
  return true;
}

bool CMusicInfoTagLoaderDatabase::Load(const std::string& fileName, CMusicInfoTag& tag,
                                       EmbeddedArt*)
{
  tag.SetLoaded(false);
  // A song's path is its id with the file's extension below a folder node:
  // the node chain reads the id without it.
  CURL url(fileName);
  std::string name = url.GetFileName();
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && name.find('/', dot) == std::string::npos)
  {
    name.erase(dot);
    url.SetFileName(name);
  }
  MusicDbPathInfo path;
  if (!GetServices<MusicDbUrlServices>()->parsePath(url.Get(), path) || path.songId < 0)
    return false;
  CSong song;
  if (GetServices<LibrarySongServices>()->getSong(path.songId, song))
    tag.SetSong(song);
  return tag.Loaded();
}

} // namespace MUSIC_INFO
