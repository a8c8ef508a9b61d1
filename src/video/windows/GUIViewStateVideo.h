#pragma once

#include "windows/GUIViewState.h"

#include <string>

class CFileItemList;
class CItemLabelMasks;

// What every video listing shares: the video playlist, the video file
// extensions and sources with the live-TV ones added.
class CGUIViewStateWindowVideo : public CGUIViewState
{
public:
  explicit CGUIViewStateWindowVideo(const CFileItemList& items) : CGUIViewState(items) {}

  int GetPlaylist() const override;
  bool AutoPlayNextItem() override { return false; }
  std::string GetSourceType() override { return "video"; }
  std::string GetExtensions() override;
  MediaSourceList GetSources() override;

protected:
  void SaveViewState() override {}
  // A content listing's sorting: the playlist order of a smart playlist or
  // library folder, or else the named state's; the view from the named one.
  void AddContentOrder(const char* name, const CItemLabelMasks& playlistMasks);
};

// Window 10024: the video sources and their folders.
class CGUIViewStateWindowVideoFiles : public CGUIViewStateWindowVideo
{
public:
  explicit CGUIViewStateWindowVideoFiles(const CFileItemList& items);

  MediaSourceList GetSources() override;

protected:
  void SaveViewState() override;
};

// Window 10025: the library tree, sorted by the kind of its nodes.
class CGUIViewStateWindowVideoNav : public CGUIViewStateWindowVideo
{
public:
  explicit CGUIViewStateWindowVideoNav(const CFileItemList& items);

  bool AutoPlayNextItem() override;
  MediaSourceList GetSources() override;

protected:
  void SaveViewState() override;
};

// Window 10028: the video play queue, in its own order.
class CGUIViewStateWindowVideoPlaylist : public CGUIViewStateWindowVideo
{
public:
  explicit CGUIViewStateWindowVideoPlaylist(const CFileItemList& items);

  bool HideExtensions() override { return true; }
  bool HideParentDirItems() override { return true; }
  MediaSourceList GetSources() override;

protected:
  void SaveViewState() override;
};

// Listings chosen by their content (smart playlists, library folders, UPnP).
class CGUIViewStateVideoMovies : public CGUIViewStateWindowVideo
{
public:
  explicit CGUIViewStateVideoMovies(const CFileItemList& items);

protected:
  void SaveViewState() override;
};

class CGUIViewStateVideoMusicVideos : public CGUIViewStateWindowVideo
{
public:
  explicit CGUIViewStateVideoMusicVideos(const CFileItemList& items);

protected:
  void SaveViewState() override;
};

class CGUIViewStateVideoTVShows : public CGUIViewStateWindowVideo
{
public:
  explicit CGUIViewStateVideoTVShows(const CFileItemList& items);

protected:
  void SaveViewState() override;
};

class CGUIViewStateVideoEpisodes : public CGUIViewStateWindowVideo
{
public:
  explicit CGUIViewStateVideoEpisodes(const CFileItemList& items);

protected:
  void SaveViewState() override;
};
