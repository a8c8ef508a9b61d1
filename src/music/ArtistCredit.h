/*
 * Keeps one artist of a song's credit as plain values, and names the list type for the whole
 * credit. The order of the list counts: each artist is followed by its own join phrase, so "A"
 * with " feat. " and then "B" reads "A feat. B".
 */
#pragma once

#include <string>
#include <vector>

// One artist named by a song, with the words that join it to the next.
class CArtistCredit
{
public:
  CArtistCredit() = default;
  CArtistCredit(const std::string& artist, const std::string& joinPhrase)
      : m_strArtist(artist), m_strJoinPhrase(joinPhrase)
  {}
  // The identifier comes second here, where the shorter constructor takes the join phrase.
  CArtistCredit(const std::string& artist, const std::string& musicBrainzArtistId,
                const std::string& joinPhrase)
      : m_strArtist(artist), m_strMusicBrainzArtistID(musicBrainzArtistId),
        m_strJoinPhrase(joinPhrase)
  {}

  const std::string& GetArtist() const { return m_strArtist; }
  const std::string& GetMusicBrainzArtistID() const { return m_strMusicBrainzArtistID; }
  const std::string& GetJoinPhrase() const { return m_strJoinPhrase; }
  int GetArtistId() const { return idArtist; }
  bool GetFeatured() const { return m_bFeatured; }
  void SetArtist(const std::string& artist) { m_strArtist = artist; }
  void SetMusicBrainzArtistID(const std::string& id) { m_strMusicBrainzArtistID = id; }
  void SetJoinPhrase(const std::string& phrase) { m_strJoinPhrase = phrase; }
  void SetArtistId(int id) { idArtist = id; }
  void SetFeatured(bool featured) { m_bFeatured = featured; }

private:
  // Stays -1 until SetArtistId() is called, as no constructor sets it.
  int idArtist = -1;
  std::string m_strArtist;
  std::string m_strMusicBrainzArtistID;
  std::string m_strJoinPhrase;
  bool m_bFeatured = false;
};

using VECARTISTCREDITS = std::vector<CArtistCredit>;
