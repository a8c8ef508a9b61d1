#include "scripting/lib/InfoTagMusic.h"

#include "core/TextUtils.h"
#include "music/MusicInfoTag.h"
#include "settings/AdvancedSettings.h"

#include <cstdint>

namespace VRINAddon::vrin
{
namespace
{
// The description when the tag has one, else the names joined.
std::string Described(const std::string& description, const std::vector<std::string>& names)
{
  if (!description.empty())
    return description;
  return TextUtils::Join(names, CAdvancedSettings::GetInstance().musicItemSeparator);
}
} // namespace

InfoTagMusic::InfoTagMusic() : m_tag(std::make_unique<MUSIC_INFO::CMusicInfoTag>()) {}

InfoTagMusic::InfoTagMusic(const MUSIC_INFO::CMusicInfoTag& tag)
    : m_tag(std::make_unique<MUSIC_INFO::CMusicInfoTag>())
{
  *m_tag = tag;
}

InfoTagMusic::~InfoTagMusic() = default;

std::string InfoTagMusic::getURL()
{
  return m_tag->GetURL();
}

std::string InfoTagMusic::getTitle()
{
  return m_tag->GetTitle();
}

std::string InfoTagMusic::getArtist()
{
  return Described(m_tag->GetArtistDesc(), m_tag->GetArtist());
}

std::string InfoTagMusic::getAlbum()
{
  return m_tag->GetAlbum();
}

std::string InfoTagMusic::getAlbumArtist()
{
  return Described(m_tag->GetAlbumArtistDesc(), m_tag->GetAlbumArtist());
}

std::string InfoTagMusic::getGenre()
{
  return TextUtils::Join(m_tag->GetGenre(), CAdvancedSettings::GetInstance().musicItemSeparator);
}

int InfoTagMusic::getDuration()
{
  return m_tag->GetDuration();
}

int InfoTagMusic::getTrack()
{
  return static_cast<int>(static_cast<uint32_t>(m_tag->GetTrackAndDiscNumber()) & 0xFFFFu);
}

int InfoTagMusic::getDisc()
{
  return static_cast<int16_t>(static_cast<uint32_t>(m_tag->GetTrackAndDiscNumber()) >> 16);
}

std::string InfoTagMusic::getReleaseDate()
{
  const int year = m_tag->GetYear();
  return year == 0 ? std::string() : std::to_string(year);
}

int InfoTagMusic::getListeners()
{
  return m_tag->GetListeners();
}

int InfoTagMusic::getPlayCount()
{
  return m_tag->GetPlayCount();
}

std::string InfoTagMusic::getLastPlayed()
{
  const CDateTime& played = m_tag->GetLastPlayed();
  return played.IsValid() ? played.GetAsLocalizedDate(false) : std::string();
}

std::string InfoTagMusic::getComment()
{
  return m_tag->GetComment();
}

std::string InfoTagMusic::getLyrics()
{
  return m_tag->GetLyrics();
}

} // namespace VRINAddon::vrin
