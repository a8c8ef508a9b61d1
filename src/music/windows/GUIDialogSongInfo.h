#pragma once

#include "gui/engine/GUIDialog.h"

#include <memory>

class CFileItem;

// One song: its tag, thumbnail and artists' thumbnails. The rating changes
// by actions or a chooser and is stored when the dialog closes; a new
// thumbnail is stored at once. Filled by SetSong; the caller reads
// NeedsUpdate after the modal run. GUI thread.
class CGUIDialogSongInfo : public CGUIDialog
{
public:
  CGUIDialogSongInfo();
  ~CGUIDialogSongInfo() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  bool OnBackAction() override;
  std::shared_ptr<CFileItem> GetCurrentListItem(int offset = 0) override;
  bool HasListItems() const override { return true; }

  void SetSong(const CFileItem& item);
  bool NeedsUpdate() const { return m_needsUpdate; }
  // Any character is held to '0'..'5'; an unchanged rating sends nothing.
  void SetRating(int rating);
  int GetAlbumId() const { return m_albumId; }

protected:
  void OnInitWindow() override;
  void OnGetRating();
  void OnGetThumb();
  void OnAlbumInfo();

  std::shared_ptr<CFileItem> m_song;
  char m_startRating = -1;
  bool m_needsUpdate = false;
  int m_albumId = -1;
};
