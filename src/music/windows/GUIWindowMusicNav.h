#pragma once

#include "core/ElapsedTimer.h"
#include "music/windows/GUIWindowMusicBase.h"

#include <string>

// Window 10502: the music library. Browses the musicdb:// tree, the
// library node files, the music sources and playlists; searches the library
// as the user types, toggles party mode, remembers a default library view
// and labels each listing with its folder name and item count. GUI thread.
class CGUIWindowMusicNav : public CGUIWindowMusicBase
{
public:
  CGUIWindowMusicNav();
  ~CGUIWindowMusicNav() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  void FrameMove() override;
  void OnWindowLoaded() override;

  // The start-folder word of a library path ("Albums" for
  // "musicdb://albums/"); any other path unchanged.
  static std::string GetQuickpathName(const std::string& path);

protected:
  bool OnClick(int item) override;
  bool Update(const std::string& path, bool updateFilterPath = true) override;
  void SetupShares() override;
  bool GetDirectory(const std::string& path, CFileItemList& items) override;
  void UpdateButtons() override;
  void GetContextButtons(int item, CContextMenuButtons& buttons) override;
  bool OnContextButton(int item, int button) override;
  std::string GetStartFolder(const std::string& dir) override;
  std::string SourcesListPath() const override { return "sources://music/"; }
  void PlayItem(int item) override;

  void OnSearchUpdate();

private:
  // Asks for the search text on the keyboard; true when it was given.
  bool AskSearchText();
  // Information for every album or artist below the item's path (else the
  // listing's) on the scanner's thread; nothing while a scan runs.
  void OnInfoAll(int index, bool itemPath, bool refresh);
  // Which scraper reads the album or artist node of the item.
  void SetContent(int index);
  // To the music videos of the song's artist, or plays the song's own;
  // false when the video library has none.
  bool OnMusicVideoLink(const CFileItem& item, bool play);

  CElapsedTimer m_searchTimer;
  bool m_searchWithEdit = false;
};
