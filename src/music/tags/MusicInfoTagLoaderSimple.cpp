#include "music/tags/MusicInfoTagLoaderSimple.h"

#include "music/MusicInfoTag.h"

namespace MUSIC_INFO
{

bool CMusicInfoTagLoaderSHN::Load(const std::string& fileName, CMusicInfoTag& tag, EmbeddedArt*)
{
  tag.SetURL(fileName);
  tag.SetDuration(0);
  tag.SetLoaded(false);
  return true;
}

bool CMusicInfoTagLoaderDatabase::Load(const std::string&, CMusicInfoTag& tag, EmbeddedArt*)
{
  // The music database is not part of the program yet: no song is found.
  tag.SetLoaded(false);
  return tag.Loaded();
}

} // namespace MUSIC_INFO
