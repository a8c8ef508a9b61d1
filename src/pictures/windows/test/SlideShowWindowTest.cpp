// The slideshow window over pictures made at test time: paging, the loader
// thread and its hand-over, transitions, zoom, rotation and gestures, load
// errors and video slides, and the messages that open it.
#include "pictures/windows/test/PicturesWindowsFixture.h"

#include "core/Thread.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pictures/windows/PictureCommands.h"
#include "rendering/TextureDX.h"
#include "rendering/lib/TextureFormat.h"
#include "settings/Settings.h"
#include "windows/FileManagerServices.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace
{

using picturewindowstest::PicturesWindowsTest;

// Drives the slideshow mostly by direct calls and stepped frames, while its loader works on a
// thread of its own. Tests therefore wait with FramesUntil for anything that depends on a load,
// and use fixed frame counts only for what follows.
class SlideShowWindowTest : public PicturesWindowsTest
{
protected:
  // The files are named "0.png", "1.png" and so on, and colours repeat after six. They lie
  // straight in the pictures folder, so tests that open this folder count them as slides.
  std::vector<std::string> Pictures(int count)
  {
    static const char* colours[] = {"red", "green", "blue", "yellow", "white", "black"};
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
      paths.push_back(Picture(std::to_string(i) + ".png", colours[i % 6]));
    return paths;
  }

  // Goes straight to the window and not through the manager. False means only that the event was
  // not reported as handled; the window may still have acted on it. For a rotation, offset carries
  // the angle.
  bool Gesture(int id, float x = 0.0f, float y = 0.0f, float offset = 0.0f)
  {
    return slideshow->OnMouseEvent(CPoint(x, y), CPointerEventRecord(id, x, y, offset, 0.0f)) ==
           EventResultHandled;
  }
};

TEST_F(SlideShowWindowTest, OneSlideStaysStoppedAndDoesNotPage)
{
  AddPictures(Pictures(1));
  slideshow->StartSlideShow();
  // The opening message is sent by hand, so the window sees it with its one slide already in the
  // list and the show already started.
  CGUIMessage init(GuiMsgWindowInit, 0, 0);
  slideshow->OnMessage(init);
  EXPECT_FALSE(slideshow->IsPlaying());

  ASSERT_TRUE(FramesUntil([this] { return CurrentLoaded(); }));
  slideshow->ShowNext();
  slideshow->ShowPrevious();
  Frames(5);
  EXPECT_EQ(0, slideshow->CurrentSlideIndex());
  EXPECT_EQ(0, slideshow->UpcomingSlideIndex());
  // With one slide the next is the current one again, so paging must not even begin a transition.
  EXPECT_FALSE(slideshow->Slot(slideshow->ShownSlot()).DrawNextImage());
}

TEST_F(SlideShowWindowTest, WithEveryOtherSlideUnplayableTheCurrentOneStays)
{
  const std::string good = Picture("good.png");
  // The two missing files are never made, so their loads are bound to fail.
  AddPictures({good, Path("pictures/missing-1.png"), Path("pictures/missing-2.png")});
  slideshow->StartSlideShow();
  ASSERT_TRUE(FramesUntil([this] { return CurrentLoaded(); }));
  // The preloads of the missing slides fail and mark them one after another.
  ASSERT_TRUE(FramesUntil([this] { return slideshow->UpcomingSlideIndex() == 0; }));
  // The upcoming index is back at 0 once slides 1 and 2 are marked. These further frames show that
  // it stays so and that the current slide isn't marked or replaced by itself.
  Frames(20);
  CFileItemList slides;
  slideshow->CopySlides(slides);
  EXPECT_FALSE(slides.Get(0)->HasProperty("unplayable"));
  EXPECT_TRUE(slides.Get(1)->HasProperty("unplayable"));
  EXPECT_TRUE(slides.Get(2)->HasProperty("unplayable"));
  EXPECT_EQ(0, slideshow->CurrentSlideIndex());
  EXPECT_EQ(0, slideshow->UpcomingSlideIndex());
}

TEST_F(SlideShowWindowTest, SelectOutsideTheListChangesNothingAndInsideTransitionsAtOnce)
{
  const auto paths = Pictures(3);
  AddPictures(paths);
  // A path that is not in the list leaves both the current slide and the upcoming one where they
  // were.
  slideshow->Select(Path("pictures/elsewhere.png"));
  EXPECT_EQ(0, slideshow->CurrentSlideIndex());
  EXPECT_EQ(1, slideshow->UpcomingSlideIndex());

  // Before anything is shown, Select moves the current slide itself.
  slideshow->Select(paths[2]);
  EXPECT_EQ(2, slideshow->CurrentSlideIndex());

  ASSERT_TRUE(FramesUntil([this] { return CurrentLoaded(); }));
  // Kept from before the transition, since the shown slot is another one once the new picture has
  // taken over.
  const int shownSlot = slideshow->ShownSlot();
  slideshow->Select(paths[0]);
  EXPECT_EQ(0, slideshow->UpcomingSlideIndex());
  // The request starts the 20-frame end at once; it shows from the next frame.
  Frames(1);
  const CSlidePicture& current = slideshow->Slot(shownSlot);
  EXPECT_EQ(CSlidePicture::AnimationFrames, current.GetTransitionTime(true));
  Frames(1);
  EXPECT_TRUE(current.DrawNextImage());
  // The new picture loads into the other slot, so index and shown slot change together at the end
  // of the transition.
  ASSERT_TRUE(FramesUntil([this] { return slideshow->CurrentSlideIndex() == 0; }));
  EXPECT_NE(shownSlot, slideshow->ShownSlot());
}

TEST_F(SlideShowWindowTest, StartMessageBitsDecideRecursionShuffleAndStart)
{
  const auto paths = Pictures(6);
  // Lies in a subfolder, so it is the seventh slide when the recursive bit is set and is left out
  // otherwise.
  Picture("sub/deeper.png");
  struct Case
  {
    int bits;
    bool shuffleSetting;
    bool shuffled;
    bool playing;
    int slides;
  };
  // As the cases show, 1 takes in subfolders, 2 asks for shuffle, 4 asks for none and 8 starts
  // paused. With only one of 2 and 4 set, the setting is the opposite of what the bit asks, which
  // proves that the bit wins.
  const Case cases[] = {
      {2 | 4, true, true, true, 6}, // both set: the setting decides
      {2 | 4, false, false, true, 6}, {2, false, true, true, 6},
      {4, true, false, true, 6},      {1 | 4 | 8, false, false, false, 7}, // recursive, paused
  };
  for (const Case& c : cases)
  {
    CSettings::Get().SetBool(CSettings::SETTING_SLIDESHOW_SHUFFLE, c.shuffleSetting);
    CGUIMessage start(GuiMsgStartSlideshow, 0, 0, c.bits);
    start.SetStringParam(Path("pictures"));
    slideshow->OnMessage(start);
    EXPECT_EQ(c.shuffled, slideshow->IsShuffled()) << c.bits;
    EXPECT_EQ(c.playing, slideshow->IsPlaying()) << c.bits;
    // All cases use the same window, so each start must replace the slides of the one before: 6
    // again and not 12.
    EXPECT_EQ(c.slides, slideshow->NumSlides()) << c.bits;
    EXPECT_EQ(WindowSlideshow, CGUIWindowManager::GetInstance().GetActiveWindow());
  }
}

TEST_F(SlideShowWindowTest, ZoomToClampsAndPicksTheNearestLevel)
{
  AddPictures(Pictures(1));
  ASSERT_TRUE(FramesUntil([this] { return CurrentLoaded(); }));
  struct Case
  {
    float amount;
    float value;
    int level;
  };
  // The value is held between 1 and 20 but otherwise kept exact, while the level is the nearest
  // step: 1.3 gives level 2, and 1.35 already gives 3.
  const Case cases[] = {{0.5f, 1.0f, 1},   {25.0f, 20.0f, 10}, {1.3f, 1.3f, 2},     {1.4f, 1.4f, 3},
                        {1.35f, 1.35f, 3}, {2.0f, 2.0f, 4},    {16.75f, 16.75f, 10}};
  for (const Case& c : cases)
  {
    slideshow->ZoomTo(c.amount, true);
    EXPECT_FLOAT_EQ(c.value, slideshow->ZoomValue()) << c.amount;
    EXPECT_EQ(c.level, slideshow->ZoomLevel()) << c.amount;
  }
  slideshow->ZoomTo(2.0f, true);
  // Both lie just outside the levels 1 to 10 and must be ignored, not moved to the nearest end:
  // the level stays at 4, set by the 2.0 above.
  for (int level : {0, 11})
  {
    slideshow->Zoom(level);
    EXPECT_EQ(4, slideshow->ZoomLevel()) << level;
  }
}

TEST_F(SlideShowWindowTest, RotationGestureSnapsNearRightAngles)
{
  AddPictures(Pictures(1));
  ASSERT_TRUE(FramesUntil([this] { return CurrentLoaded(); }));
  struct Case
  {
    float turned;
    float snapped;
  };
  // Five degrees to either side of 90 snap to it, 45 is too far from any right angle and stays,
  // and negative turns snap in the same way.
  const Case cases[] = {{95.0f, 90.0f}, {85.0f, 90.0f}, {45.0f, 45.0f}, {-93.0f, -90.0f}};
  for (const Case& c : cases)
  {
    // Clears the turn left by the case before. It empties the list as well, so the picture has to
    // be added and loaded again.
    slideshow->Reset();
    AddPictures(Pictures(1));
    ASSERT_TRUE(FramesUntil([this] { return CurrentLoaded(); }));
    EXPECT_TRUE(Gesture(ActionGestureBegin, 100, 100));
    EXPECT_TRUE(Gesture(ActionGestureRotate, 100, 100, c.turned));
    // While the gesture lasts the angle follows the fingers exactly; snapping comes only with its
    // end.
    EXPECT_FLOAT_EQ(c.turned, slideshow->UserRotation());
    EXPECT_TRUE(Gesture(ActionGestureEnd));
    EXPECT_NEAR(c.snapped, slideshow->UserRotation(), 1e-3) << c.turned;
    // The window knows the snapped angle at once, but the slot turns towards it over the animation
    // frames.
    Frames(CSlidePicture::AnimationFrames + 2);
    EXPECT_NEAR(c.snapped, slideshow->Slot(slideshow->ShownSlot()).GetRotation(), 1e-3) << c.turned;
  }
}

TEST_F(SlideShowWindowTest, SwipeLeftPagesUnlessZoomedIntoAWidePicture)
{
  AddPictures({Picture("wide.png", "red", "4000x1000"), Picture("next.png", "blue")});
  ASSERT_TRUE(FramesUntil([this] { return CurrentLoaded(); }));

  // Zoomed: the wide picture can move sideways, the swipe does nothing.
  slideshow->Zoom(4);
  Frames(CSlidePicture::AnimationFrames + 2);
  // Without room to move sideways the swipe would be free to page, and the checks below would test
  // something else.
  ASSERT_TRUE(slideshow->Slot(slideshow->ShownSlot()).CanMoveHorizontally());
  // Both swipes in this test report unhandled, so the result can't tell them apart. The slide
  // index and the slot's wish for a next picture do.
  EXPECT_FALSE(Gesture(ActionGestureSwipeLeft));
  Frames(3);
  EXPECT_EQ(0, slideshow->CurrentSlideIndex());
  EXPECT_FALSE(slideshow->Slot(slideshow->ShownSlot()).DrawNextImage());

  // At zoom level 1 it shows the next picture, and still reports unhandled.
  slideshow->Zoom(1);
  Frames(CSlidePicture::AnimationFrames + 2);
  EXPECT_FALSE(Gesture(ActionGestureSwipeLeft));
  ASSERT_TRUE(FramesUntil([this] { return slideshow->CurrentSlideIndex() == 1; }));
}

TEST_F(SlideShowWindowTest, LoadAfterResetDestroysTheTexture)
{
  const auto paths = Pictures(2);
  AddPictures(paths);
  slideshow->Reset();
  // A texture that arrives late for a list that no longer has it.
  slideshow->OnLoadPic(0, 0, paths[0], new CDXTexture(64, 48, FMT_A8R8G8B8));
  EXPECT_FALSE(slideshow->Slot(0).IsLoaded());
  EXPECT_FALSE(slideshow->Slot(0).HasTexture());
  // No texture means that the load failed. For a slide that is gone this must not bring up the
  // error.
  slideshow->OnLoadPic(0, 0, paths[0], nullptr);
  EXPECT_FALSE(slideshow->ShowsLoadError());
  EXPECT_EQ(0, slideshow->NumSlides());
}

TEST_F(SlideShowWindowTest, ClosingToFullScreenVideoKeepsTheLoaderAndOtherWindowsStopIt)
{
  AddPictures(Pictures(2));
  ASSERT_TRUE(FramesUntil([this] { return CurrentLoaded(); }));
  ASSERT_TRUE(slideshow->HasLoader());

  // The argument is the window that opens next. Full screen video may be a slide of the show
  // itself, so the loader and the loaded pictures stay for the way back.
  slideshow->OnDeinitWindow(WindowFullScreenVideo);
  EXPECT_TRUE(slideshow->HasLoader());
  EXPECT_TRUE(CurrentLoaded());

  slideshow->OnDeinitWindow(WindowPictures);
  EXPECT_FALSE(slideshow->HasLoader());
  // Both slots are checked, because the second may hold the picture loaded ahead.
  EXPECT_FALSE(slideshow->Slot(0).IsLoaded());
  EXPECT_FALSE(slideshow->Slot(1).IsLoaded());
}

TEST_F(SlideShowWindowTest, FailedPictureShowsTheErrorWhileStoppedAndIsSkippedWhileRunning)
{
  // The name says picture but the content can't be decoded, so the file is accepted as a slide and
  // fails only when it is loaded.
  const std::string broken = Write("pictures/broken.jpg", "not a picture");
  AddPictures({broken, Picture("fine.png")});
  ASSERT_TRUE(FramesUntil([this] { return slideshow->ShowsLoadError(); }));
  // A few more frames show that the error stays up and the stopped show doesn't move on by itself.
  Frames(3);
  EXPECT_TRUE(slideshow->ShowsLoadError());
  EXPECT_EQ(0, slideshow->CurrentSlideIndex());

  slideshow->StartSlideShow();
  // Once running, the show marks the failed slide as unplayable and goes on to the next, which
  // also takes the error down.
  ASSERT_TRUE(FramesUntil([this] { return slideshow->CurrentSlideIndex() == 1; }));
  EXPECT_FALSE(slideshow->ShowsLoadError());
  CFileItemList slides;
  slideshow->CopySlides(slides);
  EXPECT_TRUE(slides.Get(0)->HasProperty("unplayable"));
}

TEST_F(SlideShowWindowTest, VideoSlidesPlayThroughThePlayerAndFailuresAreMarked)
{
  // The content doesn't matter, because the injected player only notes the path and never opens
  // the file.
  const std::string video = Write("pictures/clip.mkv", "x");
  AddPictures({video, Picture("after.png")});
  CFileItemList slides;
  slideshow->CopySlides(slides);
  // If the file did not count as a video it would go to the picture loader, and the rest would
  // prove nothing about the player.
  ASSERT_TRUE(slides.Get(0)->IsVideo());

  // Set before the start, so the very first attempt to play fails.
  playResult = 0;
  slideshow->StartSlideShow();
  Frames(2);
  ASSERT_FALSE(played.empty());
  EXPECT_EQ(video, played.front());
  EXPECT_FALSE(slideshow->IsVideoSlidePlaying());
  // Emptied first, so that index 0 is the slide as it is now and not the copy taken before the
  // failure.
  slides.Clear();
  slideshow->CopySlides(slides);
  EXPECT_TRUE(slides.Get(0)->HasProperty("unplayable"));
  ASSERT_TRUE(FramesUntil([this] { return slideshow->CurrentSlideIndex() == 1; }));
}

TEST_F(SlideShowWindowTest, MessagesFromAnotherThreadOpenTheSlideshow)
{
  const auto paths = Pictures(2);
  struct Case
  {
    int message;
    std::string param;
    int slides;
    bool playing;
  };
  const Case cases[] = {{GuiMsgStartSlideshow, Path("pictures"), 2, true},
                        {GuiMsgShowPicture, paths[1], 1, false}};
  for (const Case& c : cases)
  {
    // Each case leaves the slideshow open, so going home first makes the later check prove that
    // this case's message opened it.
    CGUIWindowManager::GetInstance().ActivateWindow(WindowHome);
    // The other thread only queues the message. Joining it first makes sure the message is there
    // when this thread dispatches, and keeps the captured case valid.
    std::thread sender([&c] {
      CGUIMessage message(c.message, 0, 0);
      message.SetStringParam(c.param);
      CGUIWindowManager::GetInstance().SendThreadMessage(message, WindowSlideshow);
    });
    sender.join();
    CGUIWindowManager::GetInstance().DispatchThreadMessages();
    EXPECT_EQ(WindowSlideshow, CGUIWindowManager::GetInstance().GetActiveWindow()) << c.message;
    EXPECT_EQ(c.slides, slideshow->NumSlides()) << c.message;
    EXPECT_EQ(c.playing, slideshow->IsPlaying()) << c.message;
  }
}

} // namespace

namespace
{

TEST_F(SlideShowWindowTest, ARecursiveShowStopsAtALinkBackUpTheTree)
{
  Picture("tree/top.png");
  Picture("tree/sub/inner.png");
  // A link inside the tree that leads back to its top.
  std::filesystem::create_directory_symlink(Path("pictures/tree"), Path("pictures/tree/sub/up"));
  slideshow->AddFolder(Path("pictures/tree/"), true);
  CFileItemList slides;
  slideshow->CopySlides(slides);
  std::vector<std::string> names;
  // Only file names are compared, so a picture reached a second time through the link would show
  // up as a repeated name.
  for (int i = 0; i < slides.Size(); ++i)
    names.push_back(std::filesystem::path(slides.Get(i)->GetPath()).filename().string());
  // The order of the slides isn't tested here, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"inner.png", "top.png"}), names);
}

} // namespace

namespace
{

TEST_F(SlideShowWindowTest, TheApplicationsPictureMessagesOpenTheSlideshow)
{
  const auto paths = Pictures(3);
  Picture("book/1.png");
  Picture("book/2.png");
  // Changing into the folder first stores the pages under their plain names. The archive lands
  // beside the folder, in pictures itself.
  ASSERT_EQ(
      0, testsupport::RunTool(
             {"sh", "-c", "cd '" + Path("pictures/book") + "' && zip -q ../book.cbz 1.png 2.png"}));
  struct Case
  {
    std::function<void()> send;
    int slides;
    bool playing;
  };
  // A single picture gives one slide, while an archive gives its pages, here 2; neither starts
  // playing. The folder show isn't recursive, so it counts the 3 pictures and neither the book
  // folder's pages nor those in the archive.
  const Case cases[] = {
      {[&] { PictureCommands::ShowPicture(paths[1]); }, 1, false},
      {[&] { PictureCommands::ShowPicture(Path("pictures/book.cbz")); }, 2, false},
      {[&] { PictureCommands::FolderSlideshow(Path("pictures/"), false); }, 3, true},
      // The file manager's click on a picture.
      {[&] {
         EXPECT_TRUE(GetServices<FileManagerServices>()->showPicture(CFileItem(paths[2], false)));
       },
       1, false},
  };
  for (const Case& c : cases)
  {
    CGUIWindowManager::GetInstance().ActivateWindow(WindowHome);
    c.send();
    EXPECT_EQ(WindowSlideshow, CGUIWindowManager::GetInstance().GetActiveWindow());
    EXPECT_EQ(c.slides, slideshow->NumSlides());
    EXPECT_EQ(c.playing, slideshow->IsPlaying());
  }
}

} // namespace
