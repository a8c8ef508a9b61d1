#pragma once

#include "gui/windows/lib/BackgroundInfoLoader.h"
#include "music/database/MusicDatabase.h"
#include "music/thumbs/MusicThumbLoader.h"
#include "music/windows/MusicInfoLoader.h"
#include "windows/GUIMediaWindow.h"

#include <memory>
#include <set>
#include <string>

class CFileItemList;
class CGUIDialogProgress;

// The base of the music windows: the library/files switch, the playlists,
// scan and record buttons, the music context menu, playing and queueing
// through the music playlist or party mode, scans of folders into the
// library and the removal of a source's songs; and the preparation of each
// listing (tags, cue tracks, library art, the playlists folder's entries).
// GUI thread.
class CGUIWindowMusicBase : public CGUIMediaWindow, public IBackgroundLoaderObserver
{
public:
  CGUIWindowMusicBase(int id, const char* xmlFile);
  ~CGUIWindowMusicBase() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  bool OnBackAction() override;
  void OnItemLoaded(CFileItem*) override {}

  // After a music source was added: asks, then scans it.
  static void OnAssignContent(const std::string& path);

  // The song, album or artist information of the item, from the
  // information dialogs; a refresh asked there downloads anew.
  void OnItemInfo(const CFileItem& item);

protected:
  static std::string PartyModeFile();
  void OnInitWindow() override;
  void GetContextButtons(int item, CContextMenuButtons& buttons) override;
  bool OnContextButton(int item, int button) override;
  void UpdateButtons() override;
  bool GetDirectory(const std::string& path, CFileItemList& items) override;
  void OnPrepareFileItems(CFileItemList& items) override;
  bool CheckFilterAdvanced(CFileItemList& items) override;
  bool CanContainFilter(const std::string& path) const override;
  void LoadPlayList(const std::string& path) override;
  bool OnPlayMedia(int item) override;
  std::string GetStartFolder(const std::string& dir) override;

  virtual void OnRetrieveMusicInfo(CFileItemList& items);
  // The information request on the listing's item at index.
  void OnInfo(int index);
  void ShowArtistInfo(const CFileItem& item);
  // True when the album dialog was shown.
  bool ShowAlbumInfo(const CFileItem& item);
  void ShowSongInfo(const CFileItem& item);
  // Spreads the album's new thumbnail to the library, the playing song and
  // the folder's cached art.
  void UpdateThumb(const CAlbum& album, const std::string& albumPath);
  virtual void OnScan(int item);
  virtual void PlayItem(int item);
  virtual void OnQueueItem(int item);
  virtual bool OnRemoveSource(int item);

  // The buttons offered without an item.
  void GetNonContextButtons(CContextMenuButtons& buttons);
  // The window switch's entry: files, library or music videos.
  void OnSwitchWindows(int entry);
  void RetrieveMusicInfo();
  void DoScan(const std::string& path);
  // Appends the playable items below item to queued, once per file and
  // start offset, going into folders and playlists a bounded depth and
  // never twice into the same one.
  void AddItemToPlayList(const std::shared_ptr<CFileItem>& item, CFileItemList& queued);
  // Hands items to the music playlist (or party mode) and plays them.
  void PlayList(CFileItemList& items);

  CMusicDatabase m_musicdatabase;
  CGUIDialogProgress* m_dlgProgress = nullptr;
  MUSIC_INFO::CMusicInfoLoader m_musicInfoLoader;
  CMusicThumbLoader m_thumbLoader;

private:
  void AddItemToPlayList(const std::shared_ptr<CFileItem>& item, CFileItemList& queued, int depth,
                         std::set<std::string>& visited, bool& truncated);
};
