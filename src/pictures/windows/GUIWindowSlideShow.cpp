/*
 * Runs the picture slideshow: a list of slides is shown through two picture slots, one for the
 * slide on screen and one for the slide to come, and a background thread decodes the files for
 * them. Process() drives it each frame by handling load failures, requesting pictures, advancing
 * the transition and swapping the slots once the shown slide is finished. Input and messages
 * mostly change indexes and flags that the next Process() acts on. The loader delivers through
 * OnLoadPic() on its own thread, so slot changes on both sides go under m_slideLock. A slideshow
 * is filled first, then shuffled, then positioned, and the window is opened last.
 */
#include "pictures/windows/GUIWindowSlideShow.h"

#include "commands/AnnouncementManager.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/MainLoopWake.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "filesystem/Directory.h"
#include "filesystem/IDirectory.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUILabelControl.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/PictureInfoTag.h"
#include "pictures/PictureThumbLoader.h"
#include "pictures/windows/GUIViewStateWindowPictures.h"
#include "pictures/windows/SlideshowInfo.h"
#include "playlists/PlaylistPlayerServices.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/Texture.h"
#include "rendering/gui/GUIFont.h"
#include "rendering/gui/GUITextLayout.h"
#include "settings/Settings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

namespace
{

// A picture whose tag is not read yet: the loader reads it with the picture.
bool ReadsTag(CFileItem& item)
{
  if (item.IsVideo())
    return false;
  // A tag that is already loaded is kept, so a slide shown again costs no second read of its
  // file's tag.
  const CPictureInfoTag* tag = item.GetPictureInfoTag();
  return tag != nullptr && !tag->Loaded();
}

// Sent both as the playlist id and as the player id in the announcements below, so listeners can
// match the two.
constexpr int PlaylistPicture = 2;
// Used when there is no render system or when it reports a size of zero or less.
constexpr int DefaultMaxTextureSize = 4096;
constexpr float MoveStep = 0.02f;

void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const char* message, const CVariant& data)
{
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(flag, "vrin", message, data);
}

// A null item gives an empty object, so callers may pass CurrentSlide() without checking it.
CVariant ItemData(const std::shared_ptr<CFileItem>& item)
{
  CVariant data(CVariant::VariantTypeObject);
  if (item)
  {
    data["type"] = item->IsVideo() ? "movie" : "picture";
    data["file"] = item->GetPath();
  }
  return data;
}

// The folder with its links resolved, for local folders; "" elsewhere.
std::string RealFolder(const std::string& path)
{
  const bool local = path.find("://") == std::string::npos || path.rfind("file://", 0) == 0;
  if (!local)
    return std::string();
  std::error_code error;
  // The overload with an error code does not throw for a folder that is missing or unreadable; the
  // empty result then tells AddFolderItems() that no real path is known.
  const auto real = std::filesystem::canonical(
      path.rfind("file://", 0) == 0 ? path.substr(7) : path, error);
  return error ? std::string() : real.string();
}

} // namespace

// ---- loader ----

CBackgroundPicLoader::CBackgroundPicLoader() : CThread("BgPicLoader") {}

CBackgroundPicLoader::~CBackgroundPicLoader()
{
  StopThread();
}

// The callback is stored before the thread starts, since Process() reads it there. It must outlive
// the thread, which is why the window stops the loader before it goes away.
void CBackgroundPicLoader::Create(CGUIWindowSlideShow* callback)
{
  m_callback = callback;
  m_isLoading = false;
  CThread::Create(false);
}

// Takes one request at a time and has no queue. The fields are written without a lock, so call it
// only while IsLoading() is false, as CGUIWindowSlideShow::Process() does.
void CBackgroundPicLoader::LoadPic(int pic, int slideNumber, const std::string& path, int maxWidth,
                                   int maxHeight, bool readTag)
{
  m_readTag = readTag;
  m_pic = pic;
  m_slideNumber = slideNumber;
  m_path = path;
  m_maxWidth = maxWidth;
  m_maxHeight = maxHeight;
  // Raised before the event is set: the thread could otherwise finish and clear the flag first,
  // and it would then stay raised with no work left.
  m_isLoading = true;
  m_loadPic.Set();
}

void CBackgroundPicLoader::Process()
{
  unsigned int totalTime = 0;
  unsigned int count = 0;
  while (!m_bStop)
  {
    // The short wait lets the loop look at m_bStop about every 10 ms even when no picture is
    // requested.
    if (!m_loadPic.WaitMSec(10))
      continue;
    if (m_bStop)
      break;
    if (m_callback == nullptr)
    {
      // The flag has to drop here too, or StopLoader() would wait forever for a request nobody
      // handles.
      m_isLoading = false;
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    CBaseTexture* texture = CBaseTexture::LoadFromFile(
        m_path, static_cast<unsigned int>(m_maxWidth), static_cast<unsigned int>(m_maxHeight));
    totalTime += static_cast<unsigned int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count());
    count++;
    std::unique_ptr<CPictureInfoTag> tag;
    if (texture != nullptr && m_readTag)
    {
      tag = std::make_unique<CPictureInfoTag>();
      tag->Load(m_path);
    }
    // A null texture is delivered as well, because that is how the window learns of a failure. The
    // window takes over the texture, while the tag stays owned here and must be copied during the
    // call.
    m_callback->OnLoadPic(m_pic, m_slideNumber, m_path, texture, tag.get());
    // Cleared only after the delivery. If it dropped earlier, the window could see an idle loader
    // beside an empty slot and request the same slide again.
    m_isLoading = false;
    // A paused slide shows its picture without waiting for other work.
    VrinThreads::CMainLoopWake::Wake();
  }
  // Also keeps the average from dividing by zero when the thread ends without having loaded a
  // picture.
  if (count > 0)
    CLog::Log(LOGDEBUG, "Time for loading %u images: %u ms, average %u ms", count, totalTime,
              totalTime / count);
}

// ---- window ----

CGUIWindowSlideShow::CGUIWindowSlideShow()
    : CGUIWindow(WindowSlideshow, "SlideShow.xml"), m_slideItems(std::make_unique<CFileItemList>())
{
  m_loadPolicy = KEEP_IN_MEMORY;
  Reset();
}

CGUIWindowSlideShow::CGUIWindowSlideShow(const CSlidePicture::EnvironmentSource& environment)
    : CGUIWindowSlideShow()
{
  m_pictureSlots[0].SetEnvironment(environment);
  m_pictureSlots[1].SetEnvironment(environment);
}

// The loader goes first, since its thread calls back into this object and writes to the slots that
// Reset() empties.
CGUIWindowSlideShow::~CGUIWindowSlideShow()
{
  StopLoader();
  Reset();
}

// Waits for a picture in progress to be delivered before it stops the thread. The caller must not
// hold m_slideLock: OnLoadPic() needs it to finish, so the wait below would never end.
void CGUIWindowSlideShow::StopLoader()
{
  if (!m_picLoader)
    return;
  CLog::Log(LOGDEBUG, "Waiting for BackgroundLoader thread to close");
  while (m_picLoader->IsLoading())
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  CLog::Log(LOGDEBUG, "Stopping BackgroundLoader thread");
  m_picLoader->StopThread();
  m_picLoader.reset();
}

// Returns to an empty show at slide 0, walking forward. The loader is left running; a picture it
// still delivers for the old list is checked against the new one in OnLoadPic().
void CGUIWindowSlideShow::Reset()
{
  if (CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance())
    info->SetShowCodec(false);
  m_listShuffled = false;
  m_autoAdvance = false;
  m_held = false;
  m_videoSlidePlaying = false;
  m_showLoadError = false;
  // Allows one new failure notification for the next set of slides.
  m_failureSaid = false;
  for (CSlidePicture& slot : m_pictureSlots)
  {
    slot.UnLoad();
    slot.Close();
  }
  m_userRotation = 0.0f;
  m_gestureStartRotation = 0.0f;
  m_zoomLevel = 1;
  m_zoomValue = 1.0f;
  m_gestureStartZoom = 0.0f;
  m_shownSlide = 0;
  // May point past the end of a short list; Process() brings it into range. With a single slide, 1
  // is out of range and becomes 0.
  m_upcomingSlide = 1;
  m_shownSlot = 0;
  m_walkDirection = 1;
  // -1 matches no slide, so nothing is held back from preloading.
  m_failedPreloadSlide = -1;
  CScopedLock lock(m_slideLock);
  m_slideItems->Clear();
  CVariant data(CVariant::VariantTypeObject);
  data["playlistid"] = PlaylistPicture;
  Announce(ANNOUNCEMENT::Playlist, "OnClear", data);
}

// Stores a copy, so marks set during the show, such as "unplayable", stay off the caller's item. A
// null item is ignored.
void CGUIWindowSlideShow::Add(const CFileItem* item)
{
  if (item == nullptr)
    return;
  auto copy = std::make_shared<CFileItem>(*item);
  if (!copy->HasVideoInfoTag() && !copy->HasPictureInfoTag())
  {
    copy->FillInMimeType(true);
    if (!copy->IsVideo())
      copy->GetPictureInfoTag();
  }
  CVariant data(CVariant::VariantTypeObject);
  data["playlistid"] = PlaylistPicture;
  // The size before the insertion is the new slide's index: the third slide is announced at
  // position 2.
  data["position"] = m_slideItems->Size();
  data["item"] = ItemData(copy);
  Announce(ANNOUNCEMENT::Playlist, "OnAdd", data);
  m_slideItems->Add(copy);
}

int CGUIWindowSlideShow::NumSlides() const
{
  return m_slideItems->Size();
}

// Null when the list is empty or the index has fallen out of range.
std::shared_ptr<CFileItem> CGUIWindowSlideShow::CurrentSlide() const
{
  if (m_shownSlide >= 0 && m_shownSlide < m_slideItems->Size())
    return m_slideItems->Get(m_shownSlide);
  return nullptr;
}

bool CGUIWindowSlideShow::InSlideShow() const
{
  return m_pictureSlots[m_shownSlot].IsLoaded();
}

// Walks from the shown slide in the current direction, wraps at the ends and passes over slides
// marked unplayable. It returns the shown slide itself when there is no other to go to, which
// Process() reads as having no next slide.
int CGUIWindowSlideShow::NextSlideIndex() const
{
  const int count = m_slideItems->Size();
  if (count < 2)
    return m_shownSlide;
  const int step = m_walkDirection < 0 ? -1 : 1;
  // Adding count keeps the dividend from going negative, as % would then give a negative index.
  // With 5 slides, slide 0 shown and step -1 this is (5 + 0 - 1) % 5 = 4.
  int candidate = (count + m_shownSlide + step) % count;
  while (candidate != m_shownSlide)
  {
    const auto item = m_slideItems->Get(candidate);
    if (item && !item->HasProperty("unplayable"))
      return candidate;
    candidate = (count + candidate + step) % count;
  }
  return candidate;
}

// Goes to the first slide with this path; an unknown path changes nothing.
void CGUIWindowSlideShow::Select(const std::string& path)
{
  for (int i = 0; i < m_slideItems->Size(); ++i)
  {
    if (m_slideItems->Get(i)->GetPath() != path)
      continue;
    m_walkDirection = 1;
    // With a picture on screen or on its way, the slide is reached by a normal advance. Otherwise
    // nothing has to be left, and the index is set directly.
    if (m_pictureSlots[m_shownSlot].IsLoaded() || (m_picLoader && m_picLoader->IsLoading()))
    {
      m_upcomingSlide = i;
      m_advanceRequested = true;
    }
    else
    {
      // Must come before NextSlideIndex(), which counts from m_shownSlide.
      m_shownSlide = i;
      m_upcomingSlide = NextSlideIndex();
    }
    return;
  }
}

void CGUIWindowSlideShow::StartSlideShow()
{
  m_autoAdvance = true;
  m_walkDirection = 1;
  if (m_slideItems->Size() > 0)
    AnnouncePlayerState("OnPlay", CurrentSlide(), true, 1);
}

// Puts the slides in random order and starts again from the first. It discards the current
// position, so a start slide has to be selected afterwards.
void CGUIWindowSlideShow::Shuffle()
{
  {
    // Held across the emptying and refilling, so code that takes the list's lock does not meet a
    // half-filled list.
    CScopedLock lock(m_slideItems->GetLock());
    std::vector<std::shared_ptr<CFileItem>> items = m_slideItems->GetList();
    // Walks from the end and swaps each place with a random one at or before it. With 3 slides, i
    // is 3 and then 2, so index 2 swaps with one of 0 to 2 and index 1 with one of 0 to 1.
    for (std::size_t i = items.size(); i > 1; --i)
      std::swap(items[i - 1], items[static_cast<std::size_t>(std::rand()) % i]);
    m_slideItems->ClearItems();
    for (auto& item : items)
      m_slideItems->Add(item);
  }
  m_shownSlide = 0;
  m_upcomingSlide = NextSlideIndex();
  m_listShuffled = true;
  AnnounceProperty("shuffled", true);
}

// Hands out copies, so the caller can change them without touching the running show.
void CGUIWindowSlideShow::CopySlides(CFileItemList& items) const
{
  for (int i = 0; i < m_slideItems->Size(); ++i)
    items.Add(std::make_shared<CFileItem>(*m_slideItems->Get(i)));
}

// An index outside the list counts as not a video, so callers need no range check.
bool CGUIWindowSlideShow::SlideIsVideo(int slide) const
{
  const auto item = slide >= 0 && slide < m_slideItems->Size() ? m_slideItems->Get(slide) : nullptr;
  return item && item->IsVideo();
}

bool CGUIWindowSlideShow::CurrentIsVideo() const
{
  return SlideIsVideo(m_shownSlide);
}

// Only a picture in a running show gets a timed effect, random or none by the setting. Paused
// shows, single pictures and videos get EffectNoTimeout and stay until something moves them on.
DisplayEffect CGUIWindowSlideShow::EffectForSlide(int slide) const
{
  if (m_autoAdvance && !m_held && !SlideIsVideo(slide))
    return CSettings::Get().GetBool(CSettings::SETTING_SLIDESHOW_DISPLAYEFFECTS) ? EffectRandom
                                                                                 : EffectNone;
  return EffectNoTimeout;
}

// Gives the image file that stands for a slide: the picture itself, or a video's thumbnail. An
// empty result means there is nothing to load. Process() and OnLoadPic() call it from different
// threads, both under m_slideLock.
std::string CGUIWindowSlideShow::SlideImagePath(const std::shared_ptr<CFileItem>& item) const
{
  if (!item)
    return std::string();
  if (!item->IsVideo())
    return item->GetPath();
  std::string thumb = item->GetArt("thumb");
  if (thumb.empty() && !item->HasProperty("nothumb"))
  {
    CPictureThumbLoader loader;
    loader.LoadItem(item.get());
    thumb = item->GetArt("thumb");
    // Remembers the vain search. Process() asks on each pass while the slot is empty and would
    // otherwise run the thumbnail loader every time.
    if (thumb.empty())
      item->SetProperty("nothumb", true);
  }
  return thumb;
}

int CGUIWindowSlideShow::MaxTextureSize() const
{
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  const int size = renderSystem != nullptr ? renderSystem->GetMaxTextureSize() : 0;
  return size > 0 ? size : DefaultMaxTextureSize;
}

int CGUIWindowSlideShow::PictureSize() const
{
  // Twice the screen keeps the first zoom steps sharp; a picture decoded at
  // the device's limit instead costs hundreds of megabytes a slot.
  const CGraphicContext& context = CGraphicContext::GetInstance();
  // The longer side counts, because the result is used as both the width and the height limit.
  const int screen = std::max(context.GetWidth(), context.GetHeight());
  const int limit = MaxTextureSize();
  // A 1920 x 1080 screen with a limit of 4096 gives 3840; a 3840 x 2160 screen gives 4096, as 7680
  // is over the limit. Without a known screen size the device's limit is used.
  return screen > 0 ? std::min(limit, 2 * screen) : limit;
}

// One pass of the slideshow. The order matters: failures are settled before new loads are
// requested, the shown slide is loaded before the next one, and the slots are swapped only after
// both have been processed.
void CGUIWindowSlideShow::Process(unsigned int currentTime, CDirtyRegionList& regions)
{
  const auto player = GetServices<PlaylistPlayerServices>();
  if (m_autoAdvance && !m_held)
    player->wakeScreenSaver();
  if (m_slideItems->Size() == 0)
    return;

  CGraphicContext& context = CGraphicContext::GetInstance();
  const float screenWidth = static_cast<float>(context.GetWidth());
  const float screenHeight = static_cast<float>(context.GetHeight());
  // The first pass marks the whole screen for drawing, as nothing of this window is on it yet.
  if (!HasProcessed())
    regions.emplace_back(0.0f, 0.0f, screenWidth, screenHeight);

  const int count = m_slideItems->Size();
  // The list may have been replaced since the last pass, so both indexes are brought into range
  // before they are used below.
  if (m_shownSlide < 0 || m_shownSlide >= count)
    m_shownSlide = 0;
  if (m_upcomingSlide < 0 || m_upcomingSlide >= count)
    m_upcomingSlide = NextSlideIndex();

  // Created on demand, because OnDeinitWindow() discards the loader when the window is left.
  if (!m_picLoader)
  {
    m_picLoader = std::make_unique<CBackgroundPicLoader>();
    m_picLoader->Create(this);
  }

  // True while slides should move on by themselves. It turns false below once a video slide has
  // started, which pauses the picture underneath.
  bool showing = m_autoAdvance && !m_held && !m_videoSlidePlaying;
  if (showing && m_slideItems->Get(m_shownSlide)->HasProperty("unplayable"))
  {
    const int next = NextSlideIndex();
    // The shown slide is unplayable and no other can be played, so there is nothing to do in this
    // pass.
    if (next == m_shownSlide)
      return;
    m_shownSlide = next;
    m_upcomingSlide = NextSlideIndex();
  }

  // OnLoadPic() only raises the flag on the loader's thread; its consequences are worked out here.
  // This has to precede the LoadPic() calls below, since they overwrite the SlideNumber() that
  // tells which slide failed.
  if (m_showLoadError)
  {
    const int failed = m_picLoader->SlideNumber();
    CLog::Log(LOGDEBUG, "We have an error loading picture %d!", failed);
    if (failed == m_shownSlide)
    {
      // The slot has a picture after all, so the failure is out of date.
      if (m_pictureSlots[m_shownSlot].IsLoaded())
        m_showLoadError = false;
      else
      {
        const auto item = m_slideItems->Get(m_shownSlide);
        CLog::Log(LOGERROR, "Error loading the current image %d: %s", m_shownSlide,
                  item->GetPath().c_str());
        if (!item->IsVideo())
        {
          CLog::Log(LOGINFO, "set image %s unplayable", item->GetPath().c_str());
          item->SetProperty("unplayable", true);
          SayPictureFailed(*item);
        }
        // Moves on if the user asked for it or the show is running. Otherwise the flag stays set,
        // and Render() keeps drawing the error text over the slide.
        if (m_advanceRequested || (showing && !item->IsVideo()))
        {
          m_shownSlide = m_upcomingSlide;
          m_upcomingSlide = NextSlideIndex();
          m_showLoadError = false;
        }
      }
    }
    else if (failed == m_upcomingSlide)
    {
      const auto item = m_slideItems->Get(m_upcomingSlide);
      CLog::Log(LOGERROR, "Error loading the next image %d: %s", m_upcomingSlide,
                item->GetPath().c_str());
      // A picture that fails is passed over from now on. For a video only the thumbnail failed and
      // it can still be played, so just the preload is remembered, to stop it being requested on
      // each pass.
      if (!item->IsVideo())
      {
        CLog::Log(LOGINFO, "set image %s unplayable", item->GetPath().c_str());
        item->SetProperty("unplayable", true);
        SayPictureFailed(*item);
        m_upcomingSlide = NextSlideIndex();
      }
      else
        m_failedPreloadSlide = m_upcomingSlide;
      m_showLoadError = false;
    }
    else
    {
      CLog::Log(LOGERROR, "Error loading the non-current non-next image %d/%d: %s", m_upcomingSlide,
                failed, m_slideItems->Get(m_upcomingSlide)->GetPath().c_str());
      m_showLoadError = false;
    }
    // Leaving here keeps the failed slide from being requested again and again while the error is
    // shown.
    if (m_showLoadError)
    {
      regions.emplace_back(0.0f, 0.0f, screenWidth, screenHeight);
      CGUIWindow::Process(currentTime, regions);
      return;
    }
  }

  // From here on the slots are read and changed, which OnLoadPic() does too from the loader's
  // thread.
  CScopedLock lock(m_slideLock);
  CSlidePicture& current = m_pictureSlots[m_shownSlot];
  CSlidePicture& other = m_pictureSlots[1 - m_shownSlot];
  const int maxSize = PictureSize();

  if (!current.IsLoaded() && !m_picLoader->IsLoading())
  {
    const auto item = m_slideItems->Get(m_shownSlide);
    const std::string path = SlideImagePath(item);
    if (!path.empty())
    {
      if (item->IsVideo())
        CLog::Log(LOGDEBUG, "Loading the thumb %s for current video %d: %s", path.c_str(),
                  m_shownSlide, item->GetPath().c_str());
      else
        CLog::Log(LOGDEBUG, "Loading the current image %d: %s", m_shownSlide, path.c_str());
      m_picLoader->LoadPic(m_shownSlot, m_shownSlide, path, maxSize, maxSize, ReadsTag(*item));
      m_failedPreloadSlide = -1;
      // The switch further down also fires for a slide without a picture. A request left pending
      // would leave this slide before its picture arrives.
      m_advanceRequested = false;
    }
  }

  // Makes room when the next slide has changed. If the slot holds slide 4 and the user turns back,
  // so that slide 2 is next, it is closed here and loaded again below.
  if (other.IsLoaded() && other.SlideNumber() != m_upcomingSlide)
    other.Close();

  // Preloads only once the shown slide has its picture: there is one loader, and the slide on
  // screen comes first.
  if (m_upcomingSlide != m_shownSlide && current.IsLoaded() && !other.IsLoaded() &&
      !m_picLoader->IsLoading() && m_upcomingSlide != m_failedPreloadSlide)
  {
    m_failedPreloadSlide = -1;
    const auto item = m_slideItems->Get(m_upcomingSlide);
    const std::string path = SlideImagePath(item);
    // In a running show a video is played when its turn comes, so its thumbnail is not needed as
    // the next picture.
    if (!path.empty() && !(item->IsVideo() && m_autoAdvance && !m_held))
    {
      if (item->IsVideo())
        CLog::Log(LOGDEBUG, "Loading the thumb %s for next video %d: %s", path.c_str(),
                  m_upcomingSlide, item->GetPath().c_str());
      else
        CLog::Log(LOGDEBUG, "Loading the next image %d: %s", m_upcomingSlide, path.c_str());
      m_picLoader->LoadPic(1 - m_shownSlot, m_upcomingSlide, path, maxSize, maxSize,
                           ReadsTag(*item));
    }
  }

  if (CurrentIsVideo() && showing)
  {
    // False means that the video did not start; the slide has been marked or the show paused, and
    // the next pass carries on from there.
    if (!PlayVideoSlide())
      return;
    showing = false;
  }

  if (current.IsLoaded())
  {
    // The picture was prepared while the show stood still and has no time limit. A running show
    // replaces that effect, or the slide would never give way to the next.
    if (showing && current.DisplayEffectNow() == EffectNoTimeout)
      current.Reset(EffectNone);
    // A transition under way is not paused; it runs to its end, so the switch below can take
    // place.
    if (!current.DrawNextImage())
      current.Pause(!showing);
    if (current.HasTexture())
      current.Process(regions);
  }

  // A request from the user starts the transition early instead of cutting to the next slide. The
  // switch itself happens below, once the slot reports that it is finished.
  if (m_advanceRequested && current.IsLoaded())
  {
    CLog::Log(LOGDEBUG, "Starting immediate transistion due to user wanting slide %s",
              m_slideItems->Get(m_upcomingSlide)->GetPath().c_str());
    if (!current.DrawNextImage())
      current.StartTransition();
    m_advanceRequested = false;
  }

  // During a transition both slots are on screen. The next picture takes its timing from the
  // current one so the two stay in step; if it is still loading, the current one is kept up. A
  // video next in a running show has no picture to blend in.
  if (current.DrawNextImage() && !(m_autoAdvance && !m_held && SlideIsVideo(m_upcomingSlide)))
  {
    if (other.IsLoaded())
    {
      if (!other.IsStarted() && other.DisplayEffectNeedsChange(EffectForSlide(m_upcomingSlide)))
        other.Reset(EffectForSlide(m_upcomingSlide));
      other.SetTransitionTime(current.GetTransitionTime(true));
      if (!other.DrawNextImage())
        other.Pause(!m_autoAdvance || m_held || SlideIsVideo(m_upcomingSlide));
      if (other.HasTexture())
        other.Process(regions);
    }
    else if (m_picLoader->IsLoading())
      current.Keep();
  }

  // The shown slide is done, or the user wants to leave a slide that has no picture yet.
  if (current.IsFinished() || (m_advanceRequested && !current.IsLoaded()))
  {
    m_advanceRequested = false;
    const std::string currentPath = m_slideItems->Get(m_shownSlide)->GetPath();
    const std::string nextPath = m_slideItems->Get(m_upcomingSlide)->GetPath();
    if (current.IsFinished())
      CLog::Log(LOGDEBUG, "Image %s is finished rendering, switching to %s", currentPath.c_str(),
                nextPath.c_str());
    else
      CLog::Log(LOGDEBUG, "Image %s is not loaded, switching to %s", currentPath.c_str(),
                nextPath.c_str());

    // There is no other slide to go to, so the same picture starts over without a swap or an
    // announcement.
    if (current.IsFinished() && m_shownSlide == m_upcomingSlide &&
        current.SlideNumber() == m_shownSlide)
      current.Reset(EffectForSlide(m_shownSlide));
    else
    {
      if (current.IsLoaded())
        current.Reset(EffectForSlide(m_shownSlide));
      else
        current.Close();
      // The other slot is kept if it holds the next slide or the loader is just filling it.
      // Anything else in it would appear as the wrong picture after the swap.
      const bool keepOther = (other.IsLoaded() && other.SlideNumber() == m_upcomingSlide) ||
                             (m_picLoader->IsLoading() &&
                              m_picLoader->SlideNumber() == m_upcomingSlide &&
                              m_picLoader->Pic() == 1 - m_shownSlot);
      if (!keepOther)
        other.Close();
      // current and other still refer to the old roles after this line, so later code has to index
      // the slots anew. The old slot becomes the preload slot: with two slides it already holds
      // the one that is next again, otherwise a later pass closes it.
      m_shownSlot = 1 - m_shownSlot;
      m_shownSlide = m_upcomingSlide;
      m_upcomingSlide = NextSlideIndex();
      AnnouncePlayerState("OnPlay", CurrentSlide(), true, m_autoAdvance && !m_held ? 1 : 0);
      ResetZoomAndRotation();
    }
  }

  // The loader read the slide's tag with its picture.
  if (m_pictureSlots[m_shownSlot].IsLoaded())
    CSlideshowInfo::SetCurrentSlide(*m_slideItems->Get(m_shownSlide), m_shownSlide + 1,
                                    m_slideItems->Size(), false);

  RenderPause();
  CGUIWindow::Process(currentTime, regions);
}

// Resets only the window's own figures; the picture in the slot is not touched.
void CGUIWindowSlideShow::ResetZoomAndRotation()
{
  m_zoomLevel = 1;
  m_zoomValue = 1.0f;
  m_userRotation = 0.0f;
}

void CGUIWindowSlideShow::Render()
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  // Pictures are drawn in real screen pixels. The skin's resolution is set again before the window
  // draws its controls.
  context.SetRenderingResolution(context.GetResInfo(), false);
  CSlidePicture& current = m_pictureSlots[m_shownSlot];
  CSlidePicture& other = m_pictureSlots[1 - m_shownSlot];
  if (current.IsLoaded())
    current.Render();
  // Drawn after the current picture, so the incoming slide blends in on top of it.
  if (current.DrawNextImage() && other.IsLoaded())
    other.Render();
  RenderErrorMessage();
  context.SetRenderingResolution(m_skinResolution, m_scaleToScreen);
  CGUIWindow::Render();
}

void CGUIWindowSlideShow::RenderPause()
{
  CGUIMessage message(m_held ? GuiMsgVisible : GuiMsgHidden, GetID(), ControlPausedIndicator);
  OnMessage(message);
}

// Notifies once per slideshow and not for local files, so a lost network source does not raise a
// message for each of its pictures.
void CGUIWindowSlideShow::SayPictureFailed(const CFileItem& item)
{
  if (m_failureSaid || PathUtils::IsHD(item.GetPath()))
    return;
  m_failureSaid = true;
  // The folder is both logged and shown on screen, so the user details in its address are removed
  // first.
  const std::string folder = CURL(PathUtils::GetDirectory(item.GetPath())).GetWithoutUserDetails();
  CLog::Log(LOGWARNING, "CGUIWindowSlideShow: the pictures of %s cannot be loaded", folder.c_str());
  CGUIDialogKaiToast::QueueNotification(
      CGUIDialogKaiToast::Error, GetServices<LocalizedStringServices>()->getLocalizedString(747),
      folder);
}

void CGUIWindowSlideShow::RenderErrorMessage()
{
  if (!m_showLoadError)
    return;
  const CGUIControl* control = GetControl(ControlErrorLabel);
  // The type is checked before the cast below. The skin's label only lends its font; without the
  // label or a font no text is drawn.
  if (control == nullptr || control->GetControlType() != GuiControlLabel)
    return;
  CGUIFont* font =
      static_cast<const CGUILabelControl*>(control)->GetLabelComponent().GetStyle().font;
  if (font == nullptr)
    return;
  CGraphicContext& context = CGraphicContext::GetInstance();
  CGUITextLayout layout(font, false);
  layout.Update(GetServices<LocalizedStringServices>()->getLocalizedString(747));
  layout.Render(static_cast<float>(context.GetWidth()) * 0.5f,
                static_cast<float>(context.GetHeight()) * 0.5f, 0.0f, 0xFFFFFFFF, 0,
                TEXT_ALIGN_CENTER_X | TEXT_ALIGN_CENTER_Y, 0.0f);
}

// Returns true only when playback has started. m_videoSlidePlaying then stays set until the ended
// or stopped message arrives.
bool CGUIWindowSlideShow::PlayVideoSlide()
{
  const auto item = CurrentSlide();
  if (!item || !item->IsVideo())
    return false;
  CLog::Log(LOGDEBUG, "Playing current video slide %s", item->GetPath().c_str());
  // Set before playFile(), because the playback messages are ignored while this flag is off.
  m_videoSlidePlaying = true;
  const int result = GetServices<PlaylistPlayerServices>()->playFile(*item, false);
  if (result == 1)
    return true;
  // A result of 0 marks the video so the show passes over it. Any other result except 1 leaves the
  // video playable and pauses the show.
  if (result == 0)
  {
    CLog::Log(LOGINFO, "set video %s unplayable", item->GetPath().c_str());
    item->SetProperty("unplayable", true);
  }
  else
    m_held = true;
  m_videoSlidePlaying = false;
  return false;
}

// Only notes the wish; Process() carries it out. The target is counted from the shown slide, so
// two presses before the switch still go one slide ahead. The direction is kept, and later slides
// follow it.
void CGUIWindowSlideShow::ShowNext()
{
  if (m_slideItems->Size() == 1)
    return;
  m_walkDirection = 1;
  m_upcomingSlide = NextSlideIndex();
  ResetZoomAndRotation();
  m_advanceRequested = true;
}

void CGUIWindowSlideShow::ShowPrevious()
{
  if (m_slideItems->Size() == 1)
    return;
  m_walkDirection = -1;
  m_upcomingSlide = NextSlideIndex();
  ResetZoomAndRotation();
  m_advanceRequested = true;
}

// Levels 1 to 10 map to table entries 0 to 9. Others are ignored, so zooming out at level 1 or in
// at level 10 does nothing.
void CGUIWindowSlideShow::Zoom(int level)
{
  if (level < 1 || level > 10)
    return;
  ZoomTo(CSlidePicture::ZoomAmounts[level - 1], false);
}

// Sets a free zoom amount and derives the nearest level from it. A pinch that ends closest to the
// first step therefore counts as level 1, and left and right change slides again. Nothing happens
// during a transition.
void CGUIWindowSlideShow::ZoomTo(float amount, bool immediate)
{
  amount = std::clamp(amount, 1.0f, 20.0f);
  CSlidePicture& current = m_pictureSlots[m_shownSlot];
  if (current.DrawNextImage())
    return;
  m_zoomValue = amount;
  const float* table = CSlidePicture::ZoomAmounts;
  for (int i = 1; i < 10; ++i)
  {
    if (table[i] < amount)
      continue;
    // Entry i is the first one not below the amount, so the nearest is i - 1 or i, and levels are
    // one higher than entries. If these two were 2.0 and 3.0, an amount of 2.4 would take the
    // lower; a tie takes the higher.
    m_zoomLevel = std::fabs(amount - table[i - 1]) < std::fabs(amount - table[i]) ? i : i + 1;
    break;
  }
  if (amount <= table[0])
    m_zoomLevel = 1;
  current.Zoom(amount, immediate);
}

// The angle is added to the present rotation, and the sum is kept so that gestures can aim at an
// absolute angle.
void CGUIWindowSlideShow::Rotate(float angle, bool immediate)
{
  CSlidePicture& current = m_pictureSlots[m_shownSlot];
  if (current.DrawNextImage())
    return;
  m_userRotation += angle;
  current.Rotate(angle, immediate);
}

void CGUIWindowSlideShow::Move(float dx, float dy)
{
  CSlidePicture& current = m_pictureSlots[m_shownSlot];
  // The view moves over the picture, so the picture itself goes the opposite way. At normal size
  // there is nothing to move.
  if (current.IsLoaded() && current.GetZoom() > 1.0f)
    current.Move(-dx, -dy);
}

bool CGUIWindowSlideShow::OnAction(const CAction& action)
{
  CSlidePicture& current = m_pictureSlots[m_shownSlot];
  const bool zoomed = m_zoomLevel != 1;
  switch (action.GetID())
  {
    // Left and right pan a picture that is zoomed in and wider than the view; in other cases they
    // change the slide.
    case ActionMoveLeft:
      if (!zoomed || !current.CanMoveHorizontally())
        ShowPrevious();
      else
        Move(-MoveStep, 0.0f);
      break;
    case ActionMoveRight:
      if (!zoomed || !current.CanMoveHorizontally())
        ShowNext();
      else
        Move(MoveStep, 0.0f);
      break;
    case ActionMoveUp:
      Move(0.0f, -MoveStep);
      break;
    case ActionMoveDown:
      Move(0.0f, MoveStep);
      break;
    case ActionPreviousMenu:
    case ActionStop:
    case ActionNavBack:
      if (m_slideItems->Size() > 0)
      {
        CVariant data(CVariant::VariantTypeObject);
        data["player"]["playerid"] = PlaylistPicture;
        data["end"] = true;
        data["item"] = ItemData(CurrentSlide());
        Announce(ANNOUNCEMENT::Player, "OnStop", data);
      }
      CGUIWindowManager::GetInstance().PreviousWindow();
      break;
    case ActionPause:
    case ActionPlay:
      if (m_slideItems->Size() == 0)
        break;
      if (CurrentIsVideo())
      {
        if (m_videoSlidePlaying)
          break;
        // The show resumes with the video only if it was running. Otherwise just this one video is
        // played.
        if (m_autoAdvance)
        {
          if (m_walkDirection != 1)
          {
            m_walkDirection = 1;
            m_upcomingSlide = NextSlideIndex();
          }
          m_held = false;
        }
        PlayVideoSlide();
      }
      else if (!m_autoAdvance || m_held)
      {
        // Both flags have to be set before EffectForSlide() is asked, or it would still give the
        // effect of a paused slide.
        m_autoAdvance = true;
        m_held = false;
        // Resuming turns a backward walk forward again, and the next slide has to be worked out
        // anew for it.
        if (m_walkDirection != 1)
        {
          m_walkDirection = 1;
          m_upcomingSlide = NextSlideIndex();
        }
        if (current.IsLoaded() && current.DisplayEffectNeedsChange(EffectForSlide(m_shownSlide)))
          current.Reset(EffectForSlide(m_shownSlide));
        AnnouncePlayerState("OnPlay", CurrentSlide(), true, 1);
      }
      else if (action.GetID() == ActionPause)
      {
        m_held = true;
        AnnouncePlayerState("OnPause", CurrentSlide(), true, 0);
      }
      break;
    case ActionShowCodec:
      if (CGUIWindow* dialog = CGUIWindowManager::GetInstance().GetWindow(WindowDialogPictureInfo))
      {
        if (dialog->IsDialog())
          CGUIWindowManager::GetInstance().ActivateWindow(WindowDialogPictureInfo, "");
      }
      break;
    case ActionNextPicture:
      ShowNext();
      break;
    case ActionPrevPicture:
      ShowPrevious();
      break;
    case ActionZoomOut:
      Zoom(m_zoomLevel - 1);
      break;
    case ActionZoomIn:
      Zoom(m_zoomLevel + 1);
      break;
    case ActionZoomNormal:
    case ActionZoomNormal + 1:
    case ActionZoomNormal + 2:
    case ActionZoomNormal + 3:
    case ActionZoomNormal + 4:
    case ActionZoomNormal + 5:
    case ActionZoomNormal + 6:
    case ActionZoomNormal + 7:
    case ActionZoomNormal + 8:
    case ActionZoomLevel9:
      // ActionZoomNormal gives level 1 and ActionZoomNormal + 3 gives level 4.
      Zoom(action.GetID() - ActionZoomNormal + 1);
      break;
    case ActionAnalogMove:
      Move(action.GetAmount(0) * 0.01f, action.GetAmount(1) * -0.01f);
      break;
    case ActionRotate:
      Rotate(90.0f);
      break;
    case ActionRotateCcw:
      Rotate(-90.0f);
      break;
    case ActionGestureSwipeUp:
    case ActionGestureSwipeDown:
      // Up and down swipes rotate unless they are needed to pan a zoomed picture, or a transition
      // is running.
      if (!(zoomed && current.CanMoveVertically()) && !current.DrawNextImage())
      {
        const bool swipeUp = action.GetID() == ActionGestureSwipeUp;
        const bool leftHalf = action.GetAmount(0) <
                              static_cast<float>(CGraphicContext::GetInstance().GetWidth()) / 2.0f;
        // The picture turns as if pushed at its edge: up on the left half or down on the right
        // half gives +90, the other two give -90.
        Rotate(swipeUp == leftHalf ? 90.0f : -90.0f);
      }
      break;
    case ActionAnalogMoveX:
      Move(action.GetAmount(0) * 0.01f, 0.0f);
      break;
    case ActionAnalogMoveY:
      Move(0.0f, action.GetAmount(0) * 0.01f);
      break;
    default:
      return CGUIWindow::OnAction(action);
  }
  return true;
}

EventResult CGUIWindowSlideShow::OnMouseEvent(const CPoint& point, const CPointerEventRecord& event)
{
  (void)point;
  const CSlidePicture& current = m_pictureSlots[m_shownSlot];
  const bool zoomed = m_zoomLevel != 1;
  switch (event.m_id)
  {
    case ActionGestureNotify:
    {
      // The sum is 98 when a zoomed picture can move sideways and 224 otherwise; vertical movement
      // adds 4.
      int bits = zoomed && current.CanMoveHorizontally() ? 2 + 32 + 64 : 32 + 64 + 128;
      if (current.CanMoveVertically())
        bits += 4;
      return static_cast<EventResult>(bits);
    }
    // The later gesture events are measured from these values, so they have to be stored first.
    case ActionGestureBegin:
      m_gestureStartX = event.m_x;
      m_gestureStartY = event.m_y;
      m_gestureStartZoom = m_zoomValue;
      m_gestureStartRotation = m_userRotation;
      return EventResultHandled;
    case ActionGestureZoom:
      // The event carries a factor for the whole gesture, not a step. Starting at 2.0, a factor of
      // 1.5 gives 3.0 however many events came before.
      ZoomTo(m_gestureStartZoom * event.m_offsetX, true);
      return EventResultHandled;
    case ActionGestureRotate:
      // Rotate() takes a difference, so the present angle is subtracted from the target. Events of
      // 30 and then 35 degrees turn the picture by 30 and then by 5.
      Rotate(m_gestureStartRotation + event.m_offsetX - m_userRotation, true);
      return EventResultHandled;
    case ActionGesturePan:
      if (zoomed && (current.CanMoveHorizontally() || current.CanMoveVertically()))
      {
        // Moving on by 50 pixels at zoom level 2 gives 50 * 0.002 / 2 = 0.05; higher levels move
        // more finely.
        Move((m_gestureStartX - event.m_x) * 0.002f / static_cast<float>(m_zoomLevel),
             (m_gestureStartY - event.m_y) * 0.002f / static_cast<float>(m_zoomLevel));
        // The start point follows the finger, so the next event adds only the new distance.
        m_gestureStartX = event.m_x;
        m_gestureStartY = event.m_y;
      }
      return EventResultHandled;
    case ActionGestureSwipeLeft:
    case ActionGestureSwipeRight:
      if (!zoomed || !current.CanMoveHorizontally())
        OnAction(CAction(
            event.m_id == ActionGestureSwipeLeft ? ActionNextPicture : ActionPrevPicture, 1.0f));
      return EventResultUnhandled;
    case ActionGestureEnd:
    {
      if (m_userRotation != 0.0f)
      {
        // Snaps to a quarter turn if it is less than 10 degrees away. 95 leaves 5 and returns to
        // 90, 175 leaves 85 and goes on to 180. fmod keeps the sign, so -85 needs its own branch
        // to reach -90. An angle such as 45 stays as it is.
        const double rest = std::fmod(static_cast<double>(m_userRotation), 90.0);
        if (std::fabs(rest) < 10.0)
          Rotate(static_cast<float>(-rest));
        else if (rest > 80.0)
          Rotate(static_cast<float>(90.0 - rest));
        else if (-rest > 80.0)
          Rotate(static_cast<float>(-90.0 - rest));
      }
      m_gestureStartZoom = 0.0f;
      m_gestureStartRotation = 0.0f;
      return EventResultHandled;
    }
    default:
      return EventResultUnhandled;
  }
}

bool CGUIWindowSlideShow::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
      CGUIWindow::OnMessage(message);
      // One slide has nothing to advance to, so it is shown without a time limit. The list must be
      // filled before the window opens for this test to hold.
      if (m_slideItems->Size() <= 1)
        m_autoAdvance = false;
      return true;
    case GuiMsgStartSlideshow:
    {
      const std::string folder = message.GetNumStringParams() > 0 ? message.GetStringParam(0)
                                                                  : std::string();
      const std::string begin = message.GetNumStringParams() > 1 ? message.GetStringParam(1)
                                                                 : std::string();
      // Bit 1 includes subfolders, 2 asks for random order, 4 forbids it and 8 opens the show
      // without starting it. A value of 9 thus means subfolders included, not started.
      const int bits = message.GetParam1();
      StartFromFolder(folder, (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, begin,
                      (bits & 8) == 0, SortByLabel, SortOrderAscending, SortAttributeNone);
      break;
    }
    case GuiMsgPlaybackStarted:
      // Only a video started as a slide switches to full screen; other playback is left alone.
      if (m_videoSlidePlaying)
        CGUIWindowManager::GetInstance().ActivateWindow(WindowFullScreenVideo);
      break;
    // A video that played to its end lets a running show go on, while one that was stopped pauses
    // it.
    case GuiMsgPlaybackEnded:
      if (m_videoSlidePlaying)
      {
        m_videoSlidePlaying = false;
        if (m_autoAdvance)
        {
          m_held = false;
          // Moves on at once, without a transition. If there is no other slide, the next Process()
          // plays the same video again.
          if (m_shownSlide != m_upcomingSlide)
          {
            CScopedLock lock(m_slideLock);
            m_pictureSlots[m_shownSlot].Close();
            m_shownSlot = 1 - m_shownSlot;
            m_shownSlide = m_upcomingSlide;
            m_upcomingSlide = NextSlideIndex();
            AnnouncePlayerState("OnPlay", CurrentSlide(), true, 1);
            // The new slot has to match the window's zoom figures, which are reset on the next
            // line.
            m_pictureSlots[m_shownSlot].Zoom(1.0f, true);
            ResetZoomAndRotation();
          }
        }
      }
      break;
    case GuiMsgPlaybackStopped:
      if (m_videoSlidePlaying)
      {
        m_videoSlidePlaying = false;
        if (m_autoAdvance)
          m_held = true;
      }
      break;
    case GuiMsgShowPicture:
    {
      const std::string path = message.GetNumStringParams() > 0 ? message.GetStringParam(0)
                                                                : std::string();
      // Cleared here because StartFromFolder() is then called with an empty folder, which leaves
      // the list as it is. The flags passed there keep the shuffle setting out of play and do not
      // start the show.
      Reset();
      CFileItem item(path, false);
      Add(&item);
      StartFromFolder("", false, false, true, "", false, SortByLabel, SortOrderAscending,
                      SortAttributeNone);
      break;
    }
    default:
      break;
  }
  return CGUIWindow::OnMessage(message);
}

void CGUIWindowSlideShow::OnDeinitWindow(int nextWindowID)
{
  // When a video slide goes to full screen, the loader and the pictures are kept, since the show
  // continues afterwards.
  if (nextWindowID != WindowFullScreenVideo)
  {
    // Must come before the lock is taken: a load in progress needs m_slideLock to finish.
    StopLoader();
    CScopedLock lock(m_slideLock);
    m_pictureSlots[0].Close();
    m_pictureSlots[1].Close();
  }
  CSlideshowInfo::ResetCurrentSlide();
  CGUIWindow::OnDeinitWindow(nextWindowID);
}

// Runs on the loader's thread and places a finished picture in its slot, or raises the error flag
// for Process(). It becomes the owner of the texture.
void CGUIWindowSlideShow::OnLoadPic(int pic, int slideNumber, const std::string& path,
                                    CBaseTexture* texture, const CPictureInfoTag* tag)
{
  CScopedLock lock(m_slideLock);
  // The slides may have been replaced while the file was being read, so the number alone is not
  // enough; the path has to match as well.
  const bool matches = slideNumber >= 0 && slideNumber < m_slideItems->Size() &&
                       SlideImagePath(m_slideItems->Get(slideNumber)) == path;
  if (texture != nullptr)
  {
    if (!matches)
    {
      delete texture;
      return;
    }
    CLog::Log(LOGDEBUG, "Finished background loading slot %d, %d: %s", pic, slideNumber,
              path.c_str());
    const int originalWidth = static_cast<int>(texture->GetOriginalWidth());
    const int originalHeight = static_cast<int>(texture->GetOriginalHeight());
    CSlidePicture& slot = m_pictureSlots[pic];
    // A picture without width or height would divide by zero; the slot
    // refuses it and the slide counts as failed.
    if (!slot.SetTexture(slideNumber, texture, EffectForSlide(slideNumber)))
    {
      m_showLoadError = true;
      return;
    }
    slot.SetOriginalSize(originalWidth, originalHeight);
    slot.SetComicMode(false);
    // Copied, because the loader frees its tag after this call.
    if (tag != nullptr)
      *m_slideItems->Get(slideNumber)->GetPictureInfoTag() = *tag;
    const std::string& slidePath = m_slideItems->Get(slideNumber)->GetPath();
    // Pages of a comic archive are shown in comic mode. The archive's own path is the host part of
    // such an address, so the extension is taken from there and not from the page.
    if (PathUtils::IsInRAR(slidePath) || PathUtils::IsInZIP(slidePath))
    {
      const CURL url(slidePath);
      const std::string archive = url.GetHostName();
      const std::string extension = PathUtils::GetExtension(archive);
      if (TextUtils::EqualsNoCase(extension, ".cbr") || TextUtils::EqualsNoCase(extension, ".cbz"))
      {
        slot.SetComicMode(true);
        // Counts quarter turns, and the 0.4 absorbs small inaccuracies: 89 degrees gives 1.39 and
        // so 1. After an odd number of turns the width and height change places.
        const int n = static_cast<int>(slot.GetRotation() / 90.0f + 0.4f);
        if (n % 2 == 0)
          slot.Move(static_cast<float>(originalWidth), static_cast<float>(originalHeight));
        else
          slot.Move(static_cast<float>(originalHeight), static_cast<float>(originalWidth));
      }
    }
    return;
  }
  // A failure for a slide that is no longer in the list is only logged; raising the flag would
  // blame another slide.
  if (!matches)
  {
    const bool inRange = slideNumber >= 0 && slideNumber < m_slideItems->Size();
    CLog::Log(LOGDEBUG,
              "CGUIWindowSlideShow::OnLoadPic(%d, %d, %s) on failure not match current state "
              "(cur %d, next %d, curpic %d, pic[0, 1].slidenumber=%d, %d, %s)",
              pic, slideNumber, path.c_str(), m_shownSlide, m_upcomingSlide, m_shownSlot,
              m_pictureSlots[0].SlideNumber(), m_pictureSlots[1].SlideNumber(),
              inRange ? m_slideItems->Get(slideNumber)->GetPath().c_str() : "");
    return;
  }
  m_showLoadError = true;
}

void CGUIWindowSlideShow::AddFolder(const std::string& path, bool recursive, SortBy method,
                                    SortOrder order, SortAttribute attributes)
{
  // An empty path keeps the slides already added, which GuiMsgShowPicture depends on.
  if (path.empty())
    return;
  Reset();
  std::set<std::string> visited;
  // The set of visited folders doubles as the switch for recursion: null means this folder alone.
  AddFolderItems(path, recursive ? &visited : nullptr, method, order, attributes, 0);
}

void CGUIWindowSlideShow::AddFolderItems(const std::string& path, std::set<std::string>* visited,
                                         SortBy method, SortOrder order, SortAttribute attributes,
                                         int depth)
{
  if (visited != nullptr)
  {
    if (depth > MaxFolderDepth)
    {
      CLog::Log(LOGERROR, "CGUIWindowSlideShow::AddFolderItems: %s is nested too deep",
                path.c_str());
      return;
    }
    std::string key = path;
    // Makes "a/b/" and "a/b" the same entry.
    PathUtils::RemoveSlashAtEnd(key);
    // A link back up the tree reaches the same real folder under a new
    // name; the real path stops it.
    const std::string real = RealFolder(key);
    if (!visited->insert(key).second)
      return;
    // For an ordinary folder the real path equals the key just inserted, so it must not be tried
    // again or the folder would be skipped. With /pics/a/loop linking to /pics, the key is new but
    // /pics is already in the set, and the walk stops.
    if (!real.empty() && real != key && !visited->insert(real).second)
      return;
  }

  CFileItemList items;
  // A folder that cannot be listed is left out; slides added before it stay.
  if (!XFILE::CDirectory::GetDirectory(path, items, CGUIViewStateWindowPictures::Extensions(),
                                       XFILE::LIST_NO_FILE_FOLDERS | XFILE::LIST_ALLOW_PROMPT))
    return;
  // The caller's sort applies to the top folder alone; subfolders are sorted by label. Their
  // slides land where the folder stands in its parent's listing.
  if (method != SortByNone)
    items.Sort(method, order, attributes);
  for (int i = 0; i < items.Size(); ++i)
  {
    const auto item = items.Get(i);
    if (item->m_bIsFolder)
    {
      if (visited != nullptr && !item->IsParentFolder())
        AddFolderItems(item->GetPath(), visited, SortByLabel, SortOrderAscending, SortAttributeNone,
                       depth + 1);
      continue;
    }
    // An archive listed as a file is no picture itself and is not opened here.
    if (PathUtils::IsRAR(item->GetPath()) || PathUtils::IsZIP(item->GetPath()))
      continue;
    Add(item.get());
  }
}

void CGUIWindowSlideShow::StartFromFolder(const std::string& path, bool recursive, bool random,
                                          bool notRandom, const std::string& beginSlidePath,
                                          bool startSlideShow, SortBy method, SortOrder order,
                                          SortAttribute attributes)
{
  const auto player = GetServices<PlaylistPlayerServices>();
  if (player->isPlaying() && player->hasVideo())
    player->stopPlaying();
  AddFolder(path, recursive, method, order, attributes);
  // Without slides the window is not opened.
  if (m_slideItems->Size() == 0)
    return;
  // Opposite wishes cancel each other, and the shuffle setting then decides.
  if (random && notRandom)
  {
    random = false;
    notRandom = false;
  }
  if ((CSettings::Get().GetBool(CSettings::SETTING_SLIDESHOW_SHUFFLE) && !notRandom) || random)
    Shuffle();
  // Has to follow Shuffle(), which changes the indexes and returns to slide 0. The show then
  // starts at the chosen picture within the shuffled order.
  if (!beginSlidePath.empty())
    Select(beginSlidePath);
  if (startSlideShow)
    StartSlideShow();
  else
    AnnouncePlayerState("OnPlay", CurrentSlide(), true, 0);
  // Comes last, because the window's init message looks at the number of slides.
  CGUIWindowManager::GetInstance().ActivateWindow(WindowSlideshow);
}

void CGUIWindowSlideShow::AnnouncePlayerState(const char* message,
                                              const std::shared_ptr<CFileItem>& item,
                                              bool withSpeed, int speed) const
{
  CVariant data(CVariant::VariantTypeObject);
  // Callers pass 1 for a running show and 0 for one that stands still.
  if (withSpeed)
    data["player"]["speed"] = speed;
  data["player"]["playerid"] = PlaylistPicture;
  data["item"] = ItemData(item);
  Announce(ANNOUNCEMENT::Player, message, data);
}

void CGUIWindowSlideShow::AnnounceProperty(const std::string& name, bool value) const
{
  if (name.empty())
    return;
  CVariant data(CVariant::VariantTypeObject);
  data["player"]["playerid"] = PlaylistPicture;
  data["property"][name] = value;
  Announce(ANNOUNCEMENT::Player, "OnPropertyChanged", data);
}
