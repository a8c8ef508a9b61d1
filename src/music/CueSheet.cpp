/*
 * Reads the text of a cue sheet line by line into a list of tracks and sheet-wide values, then
 * hands the tracks out as songs. ParseTag has to run first, as the other methods work on what it
 * stored. While it reads, the current FILE name and the in-track flag decide where a line's value
 * goes, so the order of the lines matters. A caller can list the audio files the tracks name and
 * replace those names; a song carries the name its track has when GetSong is called.
 */
#include "music/CueSheet.h"

#include "core/TextUtils.h"
#include "music/Song.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace
{

// A sheet is a few lines per track; more than this is not one.
constexpr size_t MaxTracks = 999;

bool StartsWith(const std::string& line, const char* word)
{
  return TextUtils::StartsWithNoCase(line, word);
}

// The rest of the line after the keyword, without its quotes.
std::string Value(const std::string& line, size_t keywordLength)
{
  std::string value = line.substr(std::min(keywordLength, line.size()));
  TextUtils::Trim(value);
  if (value.size() >= 2 && value.front() == '"')
  {
    const size_t close = value.find('"', 1);
    // With a missing closing quote the rest of the line is the value; text after a closing quote
    // is dropped.
    return value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return value;
}

// "mm:ss:ff" in 1/75 s; -1 when it is not one.
int TimeOf(const std::string& text)
{
  int minutes = 0;
  int seconds = 0;
  int frames = 0;
  char colon1 = 0;
  char colon2 = 0;
  std::istringstream in(text);
  if (!(in >> minutes >> colon1 >> seconds >> colon2 >> frames) || colon1 != ':' || colon2 != ':' ||
      minutes < 0 || minutes > 9999 || seconds < 0 || seconds > 59 || frames < 0 || frames > 74)
    return -1;
  // "03:25:30" gives (3 * 60 + 25) * 75 + 30 = 15405. The limit of 9999 minutes keeps the result
  // below 45 million, well inside an int.
  return (minutes * 60 + seconds) * 75 + frames;
}

// The file name of a FILE line: quoted, or up to its type word.
std::string FileOf(const std::string& line)
{
  std::string rest = line.substr(4);
  TextUtils::Trim(rest);
  if (!rest.empty() && rest.front() == '"')
  {
    const size_t close = rest.find('"', 1);
    return rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  // Without quotes the last word is taken as the type: "FILE my song.flac WAVE" gives "my
  // song.flac".
  const size_t space = rest.find_last_of(' ');
  return space == std::string::npos ? rest : rest.substr(0, space);
}

} // namespace

void CCueSheet::Clear()
{
  *this = CCueSheet();
}

bool CCueSheet::ParseTag(const std::string& text)
{
  Clear();
  m_text = text;
  std::string file;
  bool inTrack = false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
  {
    TextUtils::Trim(line);
    if (line.empty())
      continue;
    // The keywords end in a blank, so a trimmed line holding just "TITLE" matches nothing and
    // leaves the value as it was.
    if (StartsWith(line, "FILE "))
    {
      file = FileOf(line);
      // Until the next TRACK line, TITLE and PERFORMER set the album's values again, not those of
      // the last track.
      inTrack = false;
    }
    else if (StartsWith(line, "TRACK "))
    {
      if (m_tracks.size() >= MaxTracks)
        break;
      Track track;
      track.number = std::atoi(line.c_str() + 6);
      track.file = file;
      m_tracks.push_back(track);
      inTrack = true;
    }
    else if (StartsWith(line, "INDEX 01 ") && inTrack)
    {
      const int time = TimeOf(line.substr(9));
      // A malformed time leaves this track at start 0 and the previous track's end untouched.
      if (time < 0)
        continue;
      m_tracks.back().startTime = time;
      // The previous track of the same file ends where this one starts.
      if (m_tracks.size() > 1 && m_tracks[m_tracks.size() - 2].file == file)
        m_tracks[m_tracks.size() - 2].endTime = time;
    }
    else if (StartsWith(line, "TITLE "))
    {
      if (inTrack)
        m_tracks.back().title = Value(line, 6);
      else
        m_album = Value(line, 6);
    }
    else if (StartsWith(line, "PERFORMER "))
    {
      if (inTrack)
        m_tracks.back().artist = Value(line, 10);
      else
        m_artist = Value(line, 10);
    }
    else if (StartsWith(line, "REM GENRE "))
      m_genre = Value(line, 10);
    else if (StartsWith(line, "REM DATE "))
      m_year = std::atoi(Value(line, 9).c_str());
    else if (StartsWith(line, "REM DISCNUMBER "))
      m_disc = std::atoi(Value(line, 15).c_str());
    else if (StartsWith(line, "REM REPLAYGAIN_ALBUM_GAIN "))
      m_albumGain.SetGain(Value(line, 26));
    else if (StartsWith(line, "REM REPLAYGAIN_ALBUM_PEAK "))
      m_albumGain.SetPeak(Value(line, 26));
    else if (StartsWith(line, "REM REPLAYGAIN_TRACK_GAIN ") && inTrack)
      m_tracks.back().gain.SetGain(Value(line, 26));
    else if (StartsWith(line, "REM REPLAYGAIN_TRACK_PEAK ") && inTrack)
      m_tracks.back().gain.SetPeak(Value(line, 26));
  }
  return !m_tracks.empty();
}

// Appends each name once, in the order of the tracks, and keeps what the vector already holds.
void CCueSheet::GetMediaFiles(std::vector<std::string>& files) const
{
  std::set<std::string> seen;
  for (const Track& track : m_tracks)
  {
    if (seen.insert(track.file).second)
      files.push_back(track.file);
  }
}

// Changes the tracks alone: the stored text, which GetSong passes on, keeps the old name.
void CCueSheet::UpdateMediaFile(const std::string& oldName, const std::string& newName)
{
  for (Track& track : m_tracks)
  {
    if (track.file == oldName)
      track.file = newName;
  }
}

bool CCueSheet::GetSong(int position, CSong& song) const
{
  if (position < 0 || static_cast<size_t>(position) >= m_tracks.size())
    return false;
  const Track& track = m_tracks[static_cast<size_t>(position)];
  const std::string& artist = !track.artist.empty() ? track.artist : m_artist;
  song.strArtistDesc = artist;
  song.artistCredits.clear();
  if (!artist.empty())
    song.artistCredits.emplace_back(artist, std::string());
  song.SetAlbumArtist(m_artist.empty() ? std::vector<std::string>()
                                       : std::vector<std::string>{m_artist});
  song.strAlbum = m_album;
  song.genre = m_genre.empty() ? std::vector<std::string>() : std::vector<std::string>{m_genre};
  song.iYear = m_year;
  song.iTrack = track.number;
  // The disc goes in the high 16 bits: disc 2, track 5 gives 131077. Without a disc number the
  // value is the plain track number.
  if (m_disc > 0)
    song.iTrack |= m_disc << 16;
  song.strTitle = !track.title.empty() ? track.title : TextUtils::Format("Track %2d", track.number);
  song.strFileName = track.file;
  song.iStartOffset = track.startTime;
  song.iEndOffset = track.endTime;
  // Offsets stay in 1/75 s while the duration is in whole seconds: 15405 to 30000 gives 194. A
  // track running to the end of its file has end 0, so its duration is 0, meaning not known here.
  song.iDuration = track.endTime > track.startTime ? (track.endTime - track.startTime) / 75 : 0;
  // The library keeps the sheet with the file, for the replay gain of its
  // tracks.
  song.strCueSheet = m_text;
  if (m_albumGain.Valid())
    song.replayGain.Set(ReplayGain::Album, m_albumGain);
  if (track.gain.Valid())
    song.replayGain.Set(ReplayGain::Track, track.gain);
  return true;
}
