#include "music/MusicWiring.h"

#include "core/TextUtils.h"
#include "items/FileItem.h"
#include "items/MusicTagServices.h"
#include "music/CueItems.h"
#include "music/MusicInfoTag.h"
#include "player/audioonly/AudioOnlyServices.h"
#include "playlists/PlaylistPlayerServices.h"
#include "playlists/PlaylistServices.h"
#include "settings/AdvancedSettings.h"

#include <memory>
#include <string>

using MUSIC_INFO::CMusicInfoTag;

namespace
{

// As "%.2i" of a positive number, without a format call: listings label
// every track with it.
std::string TwoDigits(int number)
{
  if (number <= 0)
    return std::string();
  std::string text = std::to_string(number);
  if (number < 10)
    text.insert(text.begin(), '0');
  return text;
}

std::string LabelContent(const CMusicInfoTag& tag, char code)
{
  switch (code)
  {
    case 'N':
      return TwoDigits(tag.GetTrackNumber());
    case 'S':
      return TwoDigits(tag.GetDiscNumber());
    case 'A':
      return tag.GetArtistString();
    case 'T':
      return tag.GetTitle();
    case 'B':
      return tag.GetAlbum();
    case 'G':
      return TextUtils::Join(tag.GetGenre(), CAdvancedSettings::GetInstance().musicItemSeparator);
    case 'Y':
      return tag.GetYearString();
    case 'D':
      return tag.GetDuration() > 0 ? TextUtils::SecondsToTimeString(tag.GetDuration())
                                   : std::string();
    default:
      return std::string();
  }
}

} // namespace

void WireMusic()
{
  CServiceStore<MusicTagServices>::Update([](MusicTagServices& tags) {
    tags.create = [] { return std::make_shared<CMusicInfoTag>(); };
    tags.copy = [](const CMusicInfoTag& tag) { return std::make_shared<CMusicInfoTag>(tag); };
    tags.archive = [](CMusicInfoTag& tag, CArchive& ar) {
      tag.Archive(ar);
      return true;
    };
    tags.toSortable = [](const CMusicInfoTag& tag, SortItem& sortable, Field field) {
      tag.ToSortable(sortable, field);
    };
    tags.embeddedCue = [](const CFileItem& item) { return CueItems::EmbeddedCue(item); };
    tags.cueTracks = [](const CFileItem& item, const CCueSheet& cue, CFileItemList& tracks) {
      return CueItems::AddTracks(item, cue, tracks);
    };
    tags.applyCueSheets = [](CFileItemList& items) { CueItems::ApplyCueSheets(items); };
    tags.labelContent = [](const CMusicInfoTag& tag, char code) { return LabelContent(tag, code); };
  });

  // Playlist files carry a song's duration and title; library entries
  // stand for the file their tag names.
  CServiceStore<PlaylistServices>::Update([](PlaylistServices& playlists) {
    playlists.setMusicDuration = [](CFileItem& item, int seconds) {
      if (CMusicInfoTag* tag = item.GetMusicInfoTag())
        tag->SetDuration(seconds);
    };
    playlists.getMusicDuration = [](const CFileItem& item) {
      return item.HasMusicInfoTag() ? item.GetMusicInfoTag()->GetDuration() : 0;
    };
    playlists.setMusicTitleLoaded = [](CFileItem& item, const std::string& title) {
      if (CMusicInfoTag* tag = item.GetMusicInfoTag())
      {
        tag->SetTitle(title);
        tag->SetLoaded(true);
      }
    };
    playlists.getMusicFileUrl = [](const CFileItem& item) {
      return item.HasMusicInfoTag() ? item.GetMusicInfoTag()->GetURL() : std::string();
    };
  });

  CServiceStore<PlaylistPlayerServices>::Update([](PlaylistPlayerServices& player) {
    player.getSongDatabaseId = [](const CFileItem& item) {
      return item.HasMusicInfoTag() ? item.GetMusicInfoTag()->GetDatabaseId() : -1;
    };
  });

  CServiceStore<AudioOnlyServices>::Update([](AudioOnlyServices& audio) {
    audio.musicTag = [](const CFileItem& item, PlayerMusicTag& out) {
      if (!item.HasMusicInfoTag())
        return false;
      const CMusicInfoTag& tag = *item.GetMusicInfoTag();
      out.url = tag.GetURL();
      out.album = tag.GetAlbum();
      out.trackNumber = tag.GetTrackAndDiscNumber();
      out.durationSeconds = tag.GetDuration();
      const ReplayGain::Info& album = tag.GetReplayGain().Get(ReplayGain::Album);
      const ReplayGain::Info& track = tag.GetReplayGain().Get(ReplayGain::Track);
      out.hasReplayGain = album.Valid() || track.Valid();
      out.albumGain = album.gain;
      out.albumPeak = album.peak;
      out.trackGain = track.gain;
      out.trackPeak = track.peak;
      return true;
    };
  });
}
