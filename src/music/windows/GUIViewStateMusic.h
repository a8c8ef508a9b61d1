#pragma once

#include "windows/GUIViewState.h"

#include <string>

class CFileItemList;

// What every music listing shares: the music playlist, the music file
// extensions, the add-on sources and the rule for playing on.
class CGUIViewStateWindowMusic : public CGUIViewState
{
public:
  explicit CGUIViewStateWindowMusic(const CFileItemList& items) : CGUIViewState(items) {}

  int GetPlaylist() const override;
  bool AutoPlayNextItem() override;
  std::string GetSourceType() override { return "music"; }
  std::string GetExtensions() override;
  MediaSourceList GetSources() override;
};

// musicdb:// listings, sorted and labelled by the kind of their nodes.
class CGUIViewStateMusicDatabase : public CGUIViewStateWindowMusic
{
public:
  explicit CGUIViewStateMusicDatabase(const CFileItemList& items);

protected:
  void SaveViewState() override;
};

// musicsearch:// results.
class CGUIViewStateMusicSearch : public CGUIViewStateWindowMusic
{
public:
  explicit CGUIViewStateMusicSearch(const CFileItemList& items);

protected:
  void SaveViewState() override;
};

// Smart playlists, library folders and UPnP listings of songs or albums.
class CGUIViewStateMusicSmartPlaylist : public CGUIViewStateWindowMusic
{
public:
  explicit CGUIViewStateMusicSmartPlaylist(const CFileItemList& items);

protected:
  void SaveViewState() override;
};

// A playlist file shown as a folder.
class CGUIViewStateMusicPlaylist : public CGUIViewStateWindowMusic
{
public:
  explicit CGUIViewStateMusicPlaylist(const CFileItemList& items);

protected:
  void SaveViewState() override;
};

// The library window's other listings: its root, music videos and files.
class CGUIViewStateWindowMusicNav : public CGUIViewStateWindowMusic
{
public:
  explicit CGUIViewStateWindowMusicNav(const CFileItemList& items);

  MediaSourceList GetSources() override;

protected:
  void SaveViewState() override;
};

// The music files window, the playlist editor and the playlists folder.
class CGUIViewStateWindowMusicSongs : public CGUIViewStateWindowMusic
{
public:
  explicit CGUIViewStateWindowMusicSongs(const CFileItemList& items);

  MediaSourceList GetSources() override;

protected:
  void SaveViewState() override;
};

// The now-playing list, in its own order.
class CGUIViewStateWindowMusicPlaylist : public CGUIViewStateWindowMusic
{
public:
  explicit CGUIViewStateWindowMusicPlaylist(const CFileItemList& items);

  bool HideParentDirItems() override { return true; }
  bool AutoPlayNextItem() override { return false; }
  MediaSourceList GetSources() override;

protected:
  void SaveViewState() override;
};
