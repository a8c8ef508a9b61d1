#pragma once

#include "database/Database.h"
#include "music/database/Album.h"
#include "music/database/Artist.h"

#include <map>
#include <string>
#include <vector>

class CDateTime;
class CSong;

// The music library: songs, albums, artists, genres, their folders, the
// links between them, album track lists, discographies, cue sheets and art
// ("ZeZovod", schema 56, upgradable from 32). Each caller makes, opens and
// closes its own object; nothing here takes a lock, and the caches belong to
// this object alone.
class CMusicDatabase : public CDatabase
{
public:
  CMusicDatabase() = default;
  ~CMusicDatabase() override;

  // With the "musicdatabase" connection record of the advanced settings.
  bool Open() override;

  int GetMinSchemaVersion() const override { return 32; }
  int GetSchemaVersion() const override { return 56; }
  const char* GetBaseDBName() const override { return "ZeZovod"; }

  // "OnUpdate" / "OnRemove" on the audio library bus.
  void AnnounceUpdate(const std::string& type, int id);
  void AnnounceRemove(const std::string& type, int id);

  // Forgets the genre and folder ids looked up so far.
  void ClearIdCaches();

  // Row writers: the id of the found or new row, or -1.
  int AddPath(const std::string& path);
  int AddGenre(const std::string& name);
  int AddArtist(const std::string& name, const std::string& musicBrainzArtistId);
  int AddAlbum(const std::string& title, const std::string& musicBrainzAlbumId,
               const std::string& artist, const std::string& genre, int year, bool compilation,
               CAlbum::ReleaseType releaseType);
  int AddSong(int idAlbum, const std::string& title, const std::string& musicBrainzTrackId,
              const std::string& fullPath, const std::string& comment, const std::string& mood,
              const std::string& thumb, const std::string& artist,
              const std::vector<std::string>& genres, int track, int duration, int year,
              int timesPlayed, int startOffset, int endOffset, const CDateTime& lastPlayed,
              char rating);
  int UpdateSong(int idSong, const std::string& title, const std::string& musicBrainzTrackId,
                 const std::string& fullPath, const std::string& comment, const std::string& mood,
                 const std::string& artist, const std::vector<std::string>& genres, int track,
                 int duration, int year, int timesPlayed, int startOffset, int endOffset,
                 const CDateTime& lastPlayed, char rating);
  int UpdateAlbum(int idAlbum, const std::string& title, const std::string& musicBrainzAlbumId,
                  const std::string& artist, const std::string& genre, const std::string& moods,
                  const std::string& styles, const std::string& themes, const std::string& review,
                  const std::string& image, const std::string& label, const std::string& type,
                  int rating, int year, bool compilation, CAlbum::ReleaseType releaseType);
  int UpdateArtist(int idArtist, const std::string& name, const std::string& musicBrainzArtistId,
                   const std::string& born, const std::string& formed, const std::string& genres,
                   const std::string& moods, const std::string& styles,
                   const std::string& instruments, const std::string& biography,
                   const std::string& died, const std::string& disbanded,
                   const std::string& yearsActive, const std::string& image,
                   const std::string& fanart);

  bool AddSongArtist(int idArtist, int idSong, bool featured, int order, const std::string& name,
                     const std::string& joinPhrase);
  bool AddAlbumArtist(int idArtist, int idAlbum, bool featured, int order, const std::string& name,
                      const std::string& joinPhrase);
  bool AddSongGenre(int idGenre, int idSong, int order);
  bool AddAlbumGenre(int idGenre, int idAlbum, int order);
  bool DeleteSongArtists(int idSong);
  bool DeleteAlbumArtists(int idAlbum);
  bool DeleteAlbumGenres(int idAlbum);
  bool AddAlbumInfoSong(int idAlbum, const CSong& song);
  void AddCuesheet(const std::string& fullPath, const std::string& cueSheet);
  bool AddDiscographyEntry(int idArtist, const std::string& album, const std::string& year);
  bool DeleteDiscography(int idArtist);
  bool ResetAlbumLastScraped(int idAlbum);
  bool ResetArtistLastScraped(int idArtist);
  // True when the row has a last-scraped date, or does not exist.
  bool IsAlbumScraped(int idAlbum);
  bool IsArtistScraped(int idArtist);

  // Record writers: every step runs, and what succeeded is kept; the ids
  // found are written back into the record.
  bool AddAlbum(CAlbum& album);
  bool UpdateAlbum(CAlbum& album, bool override);
  int UpdateSong(int idSong, const CSong& song);
  bool UpdateArtist(const CArtist& artist);

  // Dates the song by the "dateadded" rule of the music library settings.
  void UpdateFileDateAdded(int idSong, const std::string& fullPath);

  // Art URLs of songs, albums and artists; art types with a '.' are refused.
  void SetArtForItem(int mediaId, const std::string& mediaType, const std::string& artType,
                     const std::string& url);
  void SetArtForItem(int mediaId, const std::string& mediaType,
                     const std::map<std::string, std::string>& art);
  bool GetArtForItem(int mediaId, const std::string& mediaType,
                     std::map<std::string, std::string>& art);
  std::string GetArtForItem(int mediaId, const std::string& mediaType, const std::string& artType);
  // The art of the first credited artist of a song or an album.
  bool GetArtistArtForItem(int mediaId, const std::string& mediaType,
                           std::map<std::string, std::string>& art);
  std::string GetArtistArtForItem(int mediaId, const std::string& mediaType,
                                  const std::string& artType);

protected:
  void CreateTables() override;
  void CreateAnalytics() override;
  void UpdateTables(int fromVersion) override;
  virtual void CreateViews();

private:
  bool IsOpen() const;
  void Announce(const char* message, const std::string& type, int id);
  bool ReadArt(const std::string& sql, std::map<std::string, std::string>& art,
               const char* operation, int mediaId);
  std::string ReadSingle(const std::string& sql);

  // Name or folder to id; cleared by ClearIdCaches.
  std::map<std::string, int> m_genreCache;
  std::map<std::string, int> m_pathCache;
  // Song file to the cue-sheet text last stored for it.
  std::map<std::string, std::string> m_cueSheetCache;
};
