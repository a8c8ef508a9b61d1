#pragma once

#include "music/ReplayGain.h"

#include <set>
#include <string>
#include <vector>

class CSong;

// A cue sheet: the tracks one or more audio files hold, with their times in
// 1/75 s.
class CCueSheet
{
public:
  // False when the text names no track.
  bool ParseTag(const std::string& text);
  void GetMediaFiles(std::vector<std::string>& files) const;
  void UpdateMediaFile(const std::string& oldName, const std::string& newName);
  // The track at that position (from 0) as a song, with the sheet's text
  // as its cue sheet; false outside the list.
  bool GetSong(int position, CSong& song) const;
  size_t TrackCount() const { return m_tracks.size(); }

private:
  struct Track
  {
    std::string artist;
    std::string title;
    std::string file;
    int number = 0;
    int startTime = 0; // 1/75 s
    int endTime = 0; // 0: to the end of the file
    ReplayGain::Info gain;
  };

  void Clear();

  std::string m_text;
  std::string m_artist;
  std::string m_album;
  std::string m_genre;
  int m_year = 0;
  int m_disc = 0;
  ReplayGain::Info m_albumGain;
  std::vector<Track> m_tracks;
};
