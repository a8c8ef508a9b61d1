#pragma once

#include "gui/engine/GUIDialog.h"
#include "music/database/Album.h"
#include "music/database/Artist.h"

#include <memory>
#include <string>
#include <vector>

class CFileItem;
class CFileItemList;
class CMediaSource;

// One album or one artist of the library: cover or portrait, review or
// biography, the album's songs or the artist's discography, and the
// buttons that ask the caller for a refresh or store new art at once.
// Filled by SetAlbum or SetArtist before it opens; the caller reads
// NeedsRefresh and HasUpdatedThumb after the modal run. GUI thread.
class CGUIDialogMusicInfo : public CGUIDialog
{
public:
  CGUIDialogMusicInfo();
  ~CGUIDialogMusicInfo() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  std::shared_ptr<CFileItem> GetCurrentListItem(int offset = 0) override;
  bool HasListItems() const override { return true; }

  void SetAlbum(const CAlbum& album, const std::string& path);
  void SetArtist(const CArtist& artist, const std::string& path);
  // Without an information provider for the record the refresh button is
  // disabled; set after SetAlbum or SetArtist.
  void SetRefreshable(bool refreshable) { m_refreshable = refreshable; }
  bool NeedsRefresh() const { return m_refreshRequested; }
  bool HasUpdatedThumb() const { return m_thumbChanged; }
  bool IsArtistMode() const { return m_artistMode; }
  const CAlbum& GetAlbum() const { return m_album; }

  // The folder of the item (of its file for a song) as a source named by
  // string 36041, when it exists.
  static void AddItemPathToSources(std::vector<CMediaSource>& sources, const CFileItem& item);
  // A picture file the user picked is taken only when the texture cache can
  // load it as an image; otherwise the user is told and nothing is stored.
  static bool AcceptLocalImage(const std::string& file);

protected:
  void Update();
  void OnGetThumb();
  void OnGetFanart();
  void OnDiscographyEntry(int index);
  void BuildDiscography();
  // Stores the art for albumItem and tells every window.
  void StoreArt(const std::string& type, const std::string& value);

  CAlbum m_album;
  CArtist m_artist;
  std::shared_ptr<CFileItem> m_albumItem;
  std::unique_ptr<CFileItemList> m_albumSongs;
  bool m_viewReview = true;
  bool m_refreshRequested = false;
  bool m_refreshable = true;
  bool m_thumbChanged = false;
  bool m_artistMode = false;
};
