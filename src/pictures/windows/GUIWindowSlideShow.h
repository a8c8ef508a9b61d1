#pragma once

#include "core/CriticalSection.h"
#include "core/Event.h"
#include "core/Thread.h"
#include "gui/engine/GUIWindow.h"
#include "items/SortUtils.h"
#include "pictures/windows/SlidePicture.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>

class CBaseTexture;
class CFileItem;
class CPictureInfoTag;
class CFileItemList;
class CGUIWindowSlideShow;

// The slideshow's one decoding thread ("BgPicLoader"): one picture at a
// time, handed to the window's OnLoadPic on this thread.
class CBackgroundPicLoader : public CThread
{
public:
  CBackgroundPicLoader();
  ~CBackgroundPicLoader() override;

  void Create(CGUIWindowSlideShow* callback);
  // GUI thread, only while not loading. With readTag the picture's tag is
  // read there too, from the loaded file: the GUI thread never waits on
  // the picture's server for it.
  void LoadPic(int pic, int slideNumber, const std::string& path, int maxWidth, int maxHeight,
               bool readTag = false);
  bool IsLoading() const { return m_isLoading; }
  int SlideNumber() const { return m_slideNumber; }
  int Pic() const { return m_pic; }

protected:
  void Process() override;

private:
  int m_pic = 0;
  int m_slideNumber = 0;
  std::string m_path;
  int m_maxWidth = 0;
  int m_maxHeight = 0;
  bool m_readTag = false;
  CEvent m_loadPic;
  std::atomic<bool> m_isLoading{false};
  CGUIWindowSlideShow* m_callback = nullptr;
};

// Window 12007: the full-screen picture viewer. Shows one slide at a time
// in one of two picture slots, prepares the next in the other, fades
// between them, and takes the user's paging, zoom, pan and rotation. GUI
// thread, except OnLoadPic (the loader's thread, under m_slideLock).
class CGUIWindowSlideShow : public CGUIWindow
{
public:
  static constexpr int ControlErrorLabel = 10;
  static constexpr int ControlPausedIndicator = 13;
  // Folder links that lead back up would recurse for ever; so would very
  // deep trees.
  static constexpr int MaxFolderDepth = 32;

  CGUIWindowSlideShow();
  // The slots read their display and timing through this (tests).
  explicit CGUIWindowSlideShow(const CSlidePicture::EnvironmentSource& environment);
  ~CGUIWindowSlideShow() override;

  void Process(unsigned int currentTime, CDirtyRegionList& regions) override;
  void Render() override;
  bool OnAction(const CAction& action) override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  bool OnMessage(CGUIMessage& message) override;
  void OnDeinitWindow(int nextWindowID) override;

  void Reset();
  void Add(const CFileItem* item);
  void Select(const std::string& path);
  int NumSlides() const;
  std::shared_ptr<CFileItem> CurrentSlide() const;
  void StartSlideShow();
  void Shuffle();
  void CopySlides(CFileItemList& items) const;
  void AddFolder(const std::string& path, bool recursive, SortBy method = SortByLabel,
                 SortOrder order = SortOrderAscending,
                 SortAttribute attributes = SortAttributeNone);
  void StartFromFolder(const std::string& path, bool recursive, bool random, bool notRandom,
                       const std::string& beginSlidePath, bool startSlideShow,
                       SortBy method = SortByLabel, SortOrder order = SortOrderAscending,
                       SortAttribute attributes = SortAttributeNone);
  // Loader thread: takes the texture over.
  // tag, when the loader read one, becomes the slide's.
  void OnLoadPic(int pic, int slideNumber, const std::string& path, CBaseTexture* texture,
                 const CPictureInfoTag* tag = nullptr);

  void ShowNext();
  void ShowPrevious();
  void Zoom(int level);
  void ZoomTo(float amount, bool immediate = false);
  void Rotate(float angle, bool immediate = false);
  void Move(float dx, float dy);

  bool IsPlaying() const { return m_autoAdvance; }
  bool IsPaused() const { return m_held; }
  bool IsShuffled() const { return m_listShuffled; }
  bool IsVideoSlidePlaying() const { return m_videoSlidePlaying; }
  int CurrentSlideIndex() const { return m_shownSlide; }
  int UpcomingSlideIndex() const { return m_upcomingSlide; }
  int GetDirection() const { return m_walkDirection; }
  bool InSlideShow() const;
  int ZoomLevel() const { return m_zoomLevel; }
  float ZoomValue() const { return m_zoomValue; }
  float UserRotation() const { return m_userRotation; }
  bool ShowsLoadError() const { return m_showLoadError; }
  bool HasLoader() const { return m_picLoader != nullptr; }
  const CSlidePicture& Slot(int index) const { return m_pictureSlots[index]; }
  int ShownSlot() const { return m_shownSlot; }

private:
  int NextSlideIndex() const;
  DisplayEffect EffectForSlide(int slide) const;
  std::string SlideImagePath(const std::shared_ptr<CFileItem>& item) const;
  bool PlayVideoSlide();
  void AddFolderItems(const std::string& path, std::set<std::string>* visited, SortBy method,
                      SortOrder order, SortAttribute attributes, int depth);
  void AnnouncePlayerState(const char* message, const std::shared_ptr<CFileItem>& item,
                           bool withSpeed, int speed) const;
  void AnnounceProperty(const std::string& name, bool value) const;
  void RenderPause();
  // Names the share of a picture that failed to load, once a slideshow:
  // a share that stops answering fails every picture of it.
  void SayPictureFailed(const CFileItem& item);
  void RenderErrorMessage();
  void StopLoader();
  void ResetZoomAndRotation();
  int MaxTextureSize() const;
  // The largest side a slide's picture is decoded at.
  int PictureSize() const;
  bool CurrentIsVideo() const;
  bool SlideIsVideo(int slide) const;

  std::unique_ptr<CFileItemList> m_slideItems;
  int m_shownSlide = 0;
  int m_upcomingSlide = 1;
  int m_walkDirection = 1;
  float m_userRotation = 0.0f;
  float m_gestureStartRotation = 0.0f;
  int m_zoomLevel = 1;
  float m_zoomValue = 1.0f;
  float m_gestureStartZoom = 0.0f;
  bool m_listShuffled = false;
  bool m_autoAdvance = false;
  bool m_held = false;
  bool m_videoSlidePlaying = false;
  std::atomic<bool> m_showLoadError{false};
  CSlidePicture m_pictureSlots[2];
  int m_shownSlot = 0;
  std::unique_ptr<CBackgroundPicLoader> m_picLoader;
  int m_failedPreloadSlide = -1;
  // A picture of a share failed to load in this slideshow, and was said so.
  bool m_failureSaid = false;
  bool m_advanceRequested = false;
  mutable CCriticalSection m_slideLock;
  float m_gestureStartX = 0.0f;
  float m_gestureStartY = 0.0f;
};
