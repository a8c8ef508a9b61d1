#pragma once

#include "scripting/lib/AddonClass.h"

#include <memory>
#include <string>

namespace MUSIC_INFO
{
class CMusicInfoTag;
}

namespace VRINAddon::vrin
{

// A script's read-only copy of a music tag, taken when it was made.
class InfoTagMusic : public AddonClass
{
public:
  InfoTagMusic();
  explicit InfoTagMusic(const MUSIC_INFO::CMusicInfoTag& tag);
  ~InfoTagMusic() override;

  std::string getURL();
  std::string getTitle();
  std::string getArtist();
  std::string getAlbum();
  std::string getAlbumArtist();
  std::string getGenre();
  int getDuration();
  int getTrack();
  int getDisc();
  std::string getReleaseDate();
  int getListeners();
  int getPlayCount();
  std::string getLastPlayed();
  std::string getComment();
  std::string getLyrics();

private:
  std::unique_ptr<MUSIC_INFO::CMusicInfoTag> m_tag;
};

} // namespace VRINAddon::vrin
