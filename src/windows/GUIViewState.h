#pragma once

#include "items/MediaSource.h"
#include "items/SortUtils.h"

#include <functional>
#include <string>
#include <vector>

class CFileItemList;
class CItemLabelMasks;
class CViewState;
struct ViewSortEntry;

// The view states the factory hands out whose classes live in the libraries
// of their windows; each library registers a creator for its class.
enum class ViewStateClass : int
{
  AddonBrowser,
  MusicDatabase,
  MusicSearch,
  MusicSmartPlaylist,
  VideoMusicVideos,
  VideoTVShows,
  VideoEpisodes,
  VideoMovies,
  MusicPlaylist,
  WindowMusicSongs,
  WindowPrograms,
  EventLog,
  WindowVideoFiles,
  WindowVideoNav,
  WindowVideoPlaylist,
  WindowMusicPlaylist,
  WindowMusicNav,
  PVRChannels,
  PVRRecordings,
  PVRGuide,
  PVRTimers,
  PVRSearch,
  WindowPictures,
};

// How one listing in one window is sorted, labelled and shown, and where
// that choice is remembered. A window asks the factory for a new one after
// every load and owns it until the next. GUI thread.
class CGUIViewState
{
public:
  // The PVR classes take the window id; the others ignore it.
  using Creator = std::function<CGUIViewState*(int windowId, const CFileItemList& items)>;

  virtual ~CGUIViewState();

  // Never null; window 0 is the active window. Empties the shared sources.
  static CGUIViewState* GetViewState(int windowId, const CFileItemList& items);
  // At start-up, by the library of the class; an empty creator removes it.
  static void RegisterCreator(ViewStateClass viewState, Creator creator);
  // A creator that makes the class from the listing alone.
  template<class ViewState>
  static void RegisterClass(ViewStateClass viewState)
  {
    RegisterCreator(viewState, [](int, const CFileItemList& items) -> CGUIViewState* {
      return new ViewState(items);
    });
  }

  virtual bool HideExtensions();
  virtual bool HideParentDirItems();
  virtual bool DisableAddSourceButtons();
  virtual int GetPlaylist() const { return m_playlist; }
  virtual bool AutoPlayNextItem() { return false; }
  virtual std::string GetSourceType() { return std::string(); }
  virtual std::string GetExtensions() { return std::string(); }
  // A copy: the shared list is emptied by the next factory call.
  virtual MediaSourceList GetSources();

  void SetViewAsControl(int viewAsControl);
  void SaveViewAsControl(int viewAsControl);
  int GetViewAsControl() const;

  SortDescription SetNextSortMethod(int direction = 1);
  SortDescription GetSortMethod() const;
  int GetSortMethodLabel() const;
  int GetSortMethodCount() const;
  int GetSortOrderLabel() const;
  void GetSortMethodLabelMasks(CItemLabelMasks& masks) const;

  SortOrder SetNextSortOrder();
  SortOrder GetSortOrder() const;
  void SetSortOrder(SortOrder sortOrder);

  bool IsCurrentPlaylistDirectory(const std::string& directory);
  static void SetPlaylistDirectory(const std::string& directory);

  void AddSortMethod(SortBy sortBy, int buttonLabel, const CItemLabelMasks& labelMasks,
                     SortAttribute sortAttributes = SortAttributeNone,
                     SortOrder sortOrder = SortOrderNone);
  void AddSortMethod(SortBy sortBy, SortAttribute sortAttributes, int buttonLabel,
                     const CItemLabelMasks& labelMasks, SortOrder sortOrder = SortOrderNone);
  void SetSortMethod(SortBy sortBy, SortOrder sortOrder = SortOrderNone);

protected:
  explicit CGUIViewState(const CFileItemList& items);

  virtual void SaveViewState() = 0;
  virtual void SaveViewToDb(const std::string& path, int windowID, CViewState* viewState = nullptr);
  void LoadViewState(const std::string& path, int windowID);

  void AddAddonsSource(const std::string& content, const std::string& label,
                       const std::string& thumb);
  void AddLiveTVSources();
  void AddPlaylistOrder(const CFileItemList& items, const CItemLabelMasks& labelMasks);

  const CFileItemList& m_items;
  int m_currentViewAsControl = 0;
  int m_playlist = -1;
  std::vector<ViewSortEntry> m_sortMethods;
  int m_currentSortMethod = 0;

  // Per thread: the media server asks for view states on its own threads
  // while the GUI thread reads the sources of its window's.
  static thread_local MediaSourceList m_sources;
  static std::string m_strPlaylistDirectory;
};

// The fallback: sorted by label in the list view, remembered nowhere.
class CGUIViewStateGeneral : public CGUIViewState
{
public:
  explicit CGUIViewStateGeneral(const CFileItemList& items);

protected:
  void SaveViewState() override {}
};

// Library folders: unsorted, remembered per folder and window.
class CGUIViewStateLibrary : public CGUIViewState
{
public:
  explicit CGUIViewStateLibrary(const CFileItemList& items);

protected:
  void SaveViewState() override;
};

// A listing that brings its own sort methods (plug-ins, library nodes).
class CGUIViewStateFromItems : public CGUIViewState
{
public:
  explicit CGUIViewStateFromItems(const CFileItemList& items);

protected:
  void SaveViewState() override;
};
