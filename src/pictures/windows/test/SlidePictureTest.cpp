// One picture slot stepped frame by frame on an injected display: fades,
// display effects, the user's zoom and rotation and the timing in frames.
#include "pictures/windows/SlidePicture.h"
#include "rendering/TextureDX.h"
#include "rendering/lib/TextureFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{

// With the default values a fade lasts 60 frames and the stay 300. The display's size is left at
// the structure's own defaults, which the orientation test counts on: 1080 lines and a middle at
// 960.
SlideEnvironment Display(float fps = 60.0f, int stay = 5)
{
  SlideEnvironment env;
  env.framesPerSecond = fps;
  env.stayTime = stay;
  return env;
}

// Captures a copy, because the tests pass a temporary that is gone before the slot first asks.
CSlidePicture::EnvironmentSource Source(const SlideEnvironment& env)
{
  return [env] { return env; };
}

// The pixels are left unset, since these tests look at geometry, opacity and timing only. The
// caller hands the texture straight to SetTexture and does not delete it.
CBaseTexture* Texture(unsigned int width, unsigned int height, int orientation = 0)
{
  auto* texture = new CDXTexture(width, height, FMT_A8R8G8B8);
  texture->SetOrientation(orientation);
  return texture;
}

// Steps until the slot finishes (or the limit), counting the frames.
int FramesToFinish(CSlidePicture& slot, int limit = 100000)
{
  CDirtyRegionList regions;
  int frames = 0;
  // A slot that never finishes gives back the limit, so the test fails on the number instead of
  // hanging. A slot that is finished already gives 0.
  while (!slot.IsFinished() && frames < limit)
  {
    slot.Process(regions);
    ++frames;
  }
  return frames;
}

// Steps exactly this many frames, even past the point where the slot has finished.
void Step(CSlidePicture& slot, int frames)
{
  CDirtyRegionList regions;
  for (int i = 0; i < frames; ++i)
    slot.Process(regions);
}

TEST(SlidePictureTest, RandomEffectMakesLongPicturesPanoramas)
{
  struct Case
  {
    unsigned int width, height;
    bool panorama;
  };
  // The sides stand at 4:1, 1:2, 1.8:1, 1.9:1 and 1:1. The 1.9 case is the closest one that must
  // not become a panorama.
  const Case cases[] = {{4000, 1000, true},
                        {1000, 2000, true},
                        {1800, 1000, false},
                        {1900, 1000, false},
                        {1000, 1000, false}};
  for (const Case& c : cases)
  {
    for (unsigned int seed = 1; seed <= 4; ++seed)
    {
      // Seeding makes each run repeatable, and four seeds give the random pick between float and
      // zoom several chances to differ.
      std::srand(seed);
      CSlidePicture slot(Source(Display()));
      ASSERT_TRUE(slot.SetTexture(0, Texture(c.width, c.height), EffectRandom));
      const DisplayEffect effect = slot.DisplayEffectNow();
      if (c.panorama)
        EXPECT_EQ(EffectPanorama, effect) << c.width << "x" << c.height;
      else
        EXPECT_TRUE(effect == EffectFloat || effect == EffectZoom) << c.width << "x" << c.height;
    }
  }
}

TEST(SlidePictureTest, FadeTimeFollowsStayTimeAndThePreviousPicture)
{
  struct Case
  {
    int stay;
    DisplayEffect previous;
    float fadeSeconds;
  };
  // At 60 frames a second these are 180, 60, 12 and 12 frames. For 20 s a fifth would be 4 s,
  // which the cap brings down to 3.
  const Case cases[] = {
      {20, EffectNone, 3.0f}, // capped
      {5, EffectNone, 1.0f}, // a fifth of the stay time
      {20, EffectNoTimeout, 0.2f}, // after a manual picture
      {5, EffectNoTimeout, 0.2f},
  };
  for (const Case& c : cases)
  {
    CSlidePicture slot(Source(Display(60.0f, c.stay)));
    // The first texture is there to leave its effect in the slot; the second call finds it as the
    // previous one and chooses the fade time by it.
    ASSERT_TRUE(slot.SetTexture(0, Texture(64, 48), c.previous));
    ASSERT_TRUE(slot.SetTexture(1, Texture(64, 48), EffectNone));
    EXPECT_EQ(static_cast<int>(60.0f * c.fadeSeconds), slot.GetTransitionTime(false))
        << c.stay << " s after effect " << c.previous;
    // The fade out is as long as the fade in unless something asks for an earlier end.
    EXPECT_EQ(slot.GetTransitionTime(false), slot.GetTransitionTime(true));
  }
}

TEST(SlidePictureTest, FrameRatesGiveTheSameSeconds)
{
  // The same 7 s take about 350 frames at 50 Hz and 420 at 60 Hz.
  for (float fps : {50.0f, 60.0f})
  {
    CSlidePicture slot(Source(Display(fps, 5)));
    ASSERT_TRUE(slot.SetTexture(0, Texture(64, 48), EffectNone));
    ASSERT_TRUE(slot.SetTexture(0, Texture(64, 48), EffectNone));
    // 1 s in, 5 s stay, 1 s out (the first frame counts from 0).
    const int frames = FramesToFinish(slot);
    // The tolerance is two frames, which leaves room for the first frame counting from 0.
    EXPECT_NEAR(7.0, frames / fps, 2.0 / fps) << fps << " Hz";
  }
}

TEST(SlidePictureTest, NoRefreshRateFallsBackToSixtyAndEmptyPicturesAreRefused)
{
  CSlidePicture slot(Source(Display(0.0f, 5)));
  ASSERT_TRUE(slot.SetTexture(0, Texture(64, 48), EffectNone));
  ASSERT_TRUE(slot.SetTexture(0, Texture(64, 48), EffectNone));
  EXPECT_EQ(60, slot.GetTransitionTime(false));
  // The end starts after 60 frames of fade and 5 s of stay at the assumed 60 Hz.
  EXPECT_EQ(60 + 300, slot.GetEndStart());

  for (auto [w, h] : {std::pair{0u, 48u}, std::pair{64u, 0u}})
  {
    CSlidePicture empty(Source(Display()));
    EXPECT_FALSE(empty.SetTexture(0, Texture(w, h), EffectNone)) << w << "x" << h;
    EXPECT_FALSE(empty.IsLoaded());
    // Nothing is checked afterwards: the point is that stepping a slot without a picture returns
    // normally.
    Step(empty, 3);
  }
}

TEST(SlidePictureTest, FadeInReachesFullOpacityHalfway)
{
  CSlidePicture slot(Source(Display(60.0f, 5)));
  ASSERT_TRUE(slot.SetTexture(0, Texture(64, 48), EffectNone));
  ASSERT_TRUE(slot.SetTexture(0, Texture(64, 48), EffectNone));
  // The fade is 60 frames and opacity is full after 30 of them. Frame 1 is at 0, 15 frames later
  // it is half of 255, about 128, and after 30 more it has long reached 255.
  const int fade = slot.GetTransitionTime(false);
  Step(slot, 1);
  EXPECT_EQ(0, slot.GetOpacity());
  Step(slot, fade / 4);
  EXPECT_NEAR(128, slot.GetOpacity(), 10);
  Step(slot, fade / 2);
  EXPECT_EQ(255, slot.GetOpacity());
}

TEST(SlidePictureTest, ZoomAnimationSnapsToNearTableValues)
{
  struct Case
  {
    float target;
    float expected;
  };
  // 1.995 and 4.03 lie close enough to 2 and 4 to be pulled onto them, while 1.95, which is 0.05
  // away from 2, keeps its own value.
  const Case cases[] = {{1.995f, 2.0f}, {1.95f, 1.95f}, {1.0f, 1.0f}, {4.03f, 4.0f}};
  for (const Case& c : cases)
  {
    CSlidePicture slot(Source(Display()));
    ASSERT_TRUE(slot.SetTexture(0, Texture(64, 48), EffectNone));
    slot.Zoom(c.target);
    // The zoom is animated, so the value is only final once all animation frames have run.
    Step(slot, CSlidePicture::AnimationFrames + 2);
    EXPECT_NEAR(c.expected, slot.GetZoom(), 1e-4) << c.target;
  }
}

TEST(SlidePictureTest, OverviewShowsWhileZoomedExceptOnComicPages)
{
  struct Case
  {
    float zoom;
    bool comic;
    bool overview;
  };
  const Case cases[] = {{1.0f, false, false}, {1.2f, false, true}, {1.2f, true, false}};
  for (const Case& c : cases)
  {
    CSlidePicture slot(Source(Display()));
    ASSERT_TRUE(slot.SetTexture(0, Texture(640, 480), EffectNone));
    slot.SetComicMode(c.comic);
    // With true the zoom applies without the animation, so two frames are enough here.
    slot.Zoom(c.zoom, true);
    Step(slot, 2);
    EXPECT_EQ(c.overview, slot.HasOverview()) << c.zoom << (c.comic ? " comic" : "");
  }
}

TEST(SlidePictureTest, HeldFloatStandsStillUntilItIsToldToLeave)
{
  // A fixed seed gives the float the same path in each run.
  std::srand(3);
  CSlidePicture slot(Source(Display()));
  ASSERT_TRUE(slot.SetTexture(0, Texture(640, 480), EffectFloat));
  Step(slot, 5);
  slot.Pause(true);
  const float x = slot.GetOffsetX();
  const float y = slot.GetOffsetY();
  const int endStart = slot.GetEndStart();
  Step(slot, 100);
  EXPECT_EQ(x, slot.GetOffsetX());
  EXPECT_EQ(y, slot.GetOffsetY());
  // While held, the end moves back by one for each frame, so the picture never reaches it by
  // waiting.
  EXPECT_EQ(endStart + 100, slot.GetEndStart());
  EXPECT_FALSE(slot.DrawNextImage());

  // The hold is not lifted first: the request alone must end the picture within the short
  // animation.
  slot.StartTransition();
  EXPECT_LE(FramesToFinish(slot), CSlidePicture::AnimationFrames + 2);
  EXPECT_TRUE(slot.IsFinished());
}

TEST(SlidePictureTest, OrientationTurnsThePictureAndItFitsByTheTurnedAspect)
{
  struct Case
  {
    int orientation;
    float angle;
  };
  const Case cases[] = {{0, 0.0f}, {2, 180.0f}, {5, 90.0f}, {7, 270.0f}, {3, 0.0f}};
  for (const Case& c : cases)
  {
    CSlidePicture slot(Source(Display()));
    ASSERT_TRUE(slot.SetTexture(0, Texture(400, 200, c.orientation), EffectNoTimeout));
    // Checked before any frame is stepped, so the turn must be there at once and not be animated.
    EXPECT_EQ(c.angle, slot.GetRotation()) << c.orientation;
  }

  // A 400x200 picture turned by 90 degrees stands 200 wide and 400 high:
  // it fills the 1080 lines and is 540 wide.
  CSlidePicture slot(Source(Display()));
  ASSERT_TRUE(slot.SetTexture(0, Texture(400, 200, 5), EffectNoTimeout));
  Step(slot, 1);
  // Turning moves the corners round, so the edges are found as the least and greatest of all four
  // and not taken from fixed indices.
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (int i = 0; i < 4; ++i)
  {
    minX = std::min(minX, slot.QuadX()[i]);
    maxX = std::max(maxX, slot.QuadX()[i]);
    minY = std::min(minY, slot.QuadY()[i]);
    maxY = std::max(maxY, slot.QuadY()[i]);
  }
  EXPECT_NEAR(1080.0f, maxY - minY, 0.5f);
  EXPECT_NEAR(540.0f, maxX - minX, 0.5f);
  EXPECT_NEAR(960.0f, (minX + maxX) / 2, 0.5f);
}

TEST(SlidePictureTest, TwoQuickRotationsEndAtTheirSum)
{
  CSlidePicture slot(Source(Display()));
  ASSERT_TRUE(slot.SetTexture(0, Texture(640, 480), EffectNoTimeout));
  slot.Rotate(90.0f);
  Step(slot, 5);
  // Comes while the first turn is still under way. It has to add to the first turn's target, as
  // adding to the angle reached so far would end short of 180.
  slot.Rotate(90.0f);
  Step(slot, CSlidePicture::AnimationFrames + 5);
  EXPECT_NEAR(180.0f, slot.GetRotation(), 0.01f);
}

TEST(SlidePictureTest, StillPictureReportsNoDirtyRegions)
{
  CSlidePicture slot(Source(Display()));
  ASSERT_TRUE(slot.SetTexture(0, Texture(640, 480), EffectNoTimeout));
  // Past the fade in (1 s for a first picture at a 5 s stay).
  Step(slot, 90);
  // A fresh list, so that it holds only what this one frame reports.
  CDirtyRegionList regions;
  slot.Process(regions);
  EXPECT_TRUE(regions.empty());
}

} // namespace
