#pragma once

#include "core/Thread.h"
#include "music/database/MusicAlbumInfo.h"
#include "music/database/MusicArtistInfo.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace ADDON
{
class CScraper;
using ScraperPtr = std::shared_ptr<CScraper>;
} // namespace ADDON

namespace XFILE
{
class CCurlFile;
}

namespace MUSIC_GRABBER
{

// Runs one album or artist search, or one detail load, on a thread of its
// own ("MusicInfoScraper") so that the caller can poll, show progress and
// cancel. Each request restarts the thread. The lists are written by the
// thread and read by the caller only once Completed says so.
class CMusicInfoScraper : public CThread
{
public:
  explicit CMusicInfoScraper(const ADDON::ScraperPtr& scraper);
  ~CMusicInfoScraper() override;

  void FindAlbumInfo(const std::string& album, const std::string& artist = "");
  void FindArtistInfo(const std::string& artist);
  void LoadAlbumInfo(int index);
  void LoadArtistInfo(int index, const std::string& search);

  // Waits up to 10 ms for the thread to end.
  bool Completed();
  bool Succeeded() const { return m_succeeded && !m_cancelled; }
  // From the caller's thread: ends the running transfer at once; the
  // thread ends soon after, and the next request may use the client again.
  void Cancel();
  bool IsCanceled() const { return m_cancelled; }

  int GetAlbumCount() const { return static_cast<int>(m_albums.size()); }
  int GetArtistCount() const { return static_cast<int>(m_artists.size()); }
  CMusicAlbumInfo& GetAlbum(int index) { return m_albums[index]; }
  CMusicArtistInfo& GetArtist(int index) { return m_artists[index]; }
  std::vector<CMusicAlbumInfo>& GetAlbums() { return m_albums; }
  std::vector<CMusicArtistInfo>& GetArtists() { return m_artists; }

protected:
  void OnStartup() override;
  void Process() override;

private:
  // Stops the thread (waiting), makes the client usable, starts it again.
  void Restart();
  void FindAlbum();
  void FindArtist();
  void LoadAlbum();
  void LoadArtist();

  std::vector<CMusicAlbumInfo> m_albums;
  std::vector<CMusicArtistInfo> m_artists;
  std::string m_album;
  std::string m_artist;
  std::string m_artistSearch;
  int m_albumIndex = -1;
  int m_artistIndex = -1;
  std::atomic<bool> m_succeeded{false};
  std::atomic<bool> m_cancelled{false};
  std::unique_ptr<XFILE::CCurlFile> m_http;
  ADDON::ScraperPtr m_scraper;
};

} // namespace MUSIC_GRABBER
