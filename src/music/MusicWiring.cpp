/*
 * Connects the music code to parts of the program that reach it through tables of callbacks.
 * WireMusic assigns lambdas to four such tables, so data moves only when a slot is called later:
 * an item or tag comes in and a value, a new tag or a filled record goes back. The playlist and
 * player slots look up the item's tag first and answer a neutral value when there is none. The
 * helpers before it build label text one code letter at a time, appending to a string the caller
 * owns.
 */
#include "music/MusicWiring.h"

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

// Writes the number as "%.2i" does into the characters before `end` and
// returns where it starts: listings label every track with it, without a
// format call.
char* TwoDigitsBefore(unsigned int number, char* end)
{
  // Digits come out last to first, so the text grows backwards from `end` and needs no reversal. 7
  // gives "07" through the padding below, while 123 keeps its three digits.
  char* begin = end;
  // The body runs before the test so that 0 still yields a digit, which is then padded to "00".
  do
  {
    *--begin = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  if (end - begin < 2)
    *--begin = '0';
  return begin;
}

void AppendTwoDigits(unsigned int number, std::string& text)
{
  char digits[16];
  char* end = digits + sizeof(digits);
  text.append(TwoDigitsBefore(number, end), end);
}

// A positive duration as the automatic time format writes it ("MM:SS", or
// "HH:MM:SS" from an hour on), in one append.
void AppendDuration(int seconds, std::string& text)
{
  // The caller passes only values above zero; a negative one would wrap to a huge number here.
  const auto value = static_cast<unsigned int>(seconds);
  char digits[32];
  char* end = digits + sizeof(digits);
  // The parts are laid down right to left. For 3725 they are 05, then 02, then 01, which reads
  // "01:02:05".
  char* begin = TwoDigitsBefore(value % 60, end);
  *--begin = ':';
  begin = TwoDigitsBefore(value % 3600 / 60, begin);
  // 3599 still gives "59:59"; 3600 is the first value with hours, "01:00:00".
  if (value >= 3600)
  {
    *--begin = ':';
    begin = TwoDigitsBefore(value / 3600, begin);
  }
  text.append(begin, end);
}

// Appends nothing for an unknown letter or a number that is not positive, so a missing track shows
// no "00".
void AppendLabelContent(const CMusicInfoTag& tag, char code, std::string& text)
{
  switch (code)
  {
    case 'N':
      if (tag.GetTrackNumber() > 0)
        AppendTwoDigits(static_cast<unsigned int>(tag.GetTrackNumber()), text);
      break;
    case 'S':
      if (tag.GetDiscNumber() > 0)
        AppendTwoDigits(static_cast<unsigned int>(tag.GetDiscNumber()), text);
      break;
    case 'A':
      text += tag.GetArtistString();
      break;
    case 'T':
      text += tag.GetTitle();
      break;
    case 'B':
      text += tag.GetAlbum();
      break;
    case 'G':
    {
      // Joined in place: no list is copied for the label.
      const std::string& separator = CAdvancedSettings::GetInstance().musicItemSeparator;
      // The separator goes before each genre but the first, so none trails at the end.
      for (size_t i = 0; i < tag.GetGenre().size(); ++i)
      {
        if (i > 0)
          text += separator;
        text += tag.GetGenre()[i];
      }
      break;
    }
    case 'Y':
      text += tag.GetYearString();
      break;
    case 'D':
      if (tag.GetDuration() > 0)
        AppendDuration(tag.GetDuration(), text);
      break;
    default:
      break;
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
    tags.labelContent = [](const CMusicInfoTag& tag, char code, std::string& text) {
      AppendLabelContent(tag, code, text);
    };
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
        // A title alone is enough to mark the tag loaded, even if its other fields are still
        // blank.
        tag->SetTitle(title);
        tag->SetLoaded(true);
      }
    };
    playlists.getMusicFileUrl = [](const CFileItem& item) {
      return item.HasMusicInfoTag() ? item.GetMusicInfoTag()->GetURL() : std::string();
    };
  });

  CServiceStore<PlaylistPlayerServices>::Update([](PlaylistPlayerServices& player) {
    // -1 is also what CSong uses for an unset idSong.
    player.getSongDatabaseId = [](const CFileItem& item) {
      return item.HasMusicInfoTag() ? item.GetMusicInfoTag()->GetDatabaseId() : -1;
    };
  });

  CServiceStore<AudioOnlyServices>::Update([](AudioOnlyServices& audio) {
    audio.musicTag = [](const CFileItem& item, PlayerMusicTag& out) {
      // On false, `out` is left exactly as the caller passed it.
      if (!item.HasMusicInfoTag())
        return false;
      const CMusicInfoTag& tag = *item.GetMusicInfoTag();
      out.url = tag.GetURL();
      out.album = tag.GetAlbum();
      out.trackNumber = tag.GetTrackAndDiscNumber();
      out.durationSeconds = tag.GetDuration();
      const ReplayGain::Info& album = tag.GetReplayGain().Get(ReplayGain::Album);
      const ReplayGain::Info& track = tag.GetReplayGain().Get(ReplayGain::Track);
      // One complete pair is enough, yet all four values are copied. A song with only track values
      // sets the flag while albumGain stays at -1000 and albumPeak at -1.
      out.hasReplayGain = album.Valid() || track.Valid();
      out.albumGain = album.gain;
      out.albumPeak = album.peak;
      out.trackGain = track.gain;
      out.trackPeak = track.peak;
      return true;
    };
  });
}
