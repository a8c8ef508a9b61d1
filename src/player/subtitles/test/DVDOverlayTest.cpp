/*
 * Checks reference counting and copying of overlays: which kinds return themselves from Clone and
 * which build a copy, how a group gives back its members, and how images are duplicated and
 * cropped. An overlay made with new starts with one reference, and whoever holds one hands it back
 * through Release, so the tests balance their counts by hand.
 */
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlaySpu.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

TEST(DVDOverlay, CloneSharesUnchangingKindsAndCopiesTheOthers)
{
  CDVDOverlay* shared[] = {new CDVDOverlay(OverlayType::None), new CDVDOverlaySpu(),
                           new CDVDOverlayGroup()};
  for (CDVDOverlay* o : shared)
  {
    CDVDOverlay* clone = o->Clone();
    EXPECT_EQ(o, clone);
    EXPECT_EQ(2, o->References());
    clone->Release();
    o->Release();
  }

  auto* text = new CDVDOverlayText();
  text->startTime = 5;
  // A length of -1 takes the whole string, while the 3 passed below keeps the first three
  // characters, so "two and more" arrives as "two".
  text->AddElement(new CDVDOverlayText::CElementText("one", -1));
  text->AddElement(new CDVDOverlayText::CElementProperty(3, 1));
  text->AddElement(new CDVDOverlayText::CElementText("two and more", 3));
  auto* copy = static_cast<CDVDOverlayText*>(text->Clone());
  ASSERT_NE(text, copy);
  EXPECT_EQ(1, text->References());
  EXPECT_EQ(1, copy->References());
  EXPECT_EQ(5, copy->startTime);
  text->Release(); // the copy's elements are its own
  const CDVDOverlayText::CElement* e = copy->head;
  ASSERT_NE(nullptr, e);
  EXPECT_EQ("one", static_cast<const CDVDOverlayText::CElementText*>(e)->text);
  e = e->next;
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(3, static_cast<const CDVDOverlayText::CElementProperty*>(e)->property);
  e = e->next;
  ASSERT_NE(nullptr, e);
  EXPECT_EQ("two", static_cast<const CDVDOverlayText::CElementText*>(e)->text);
  EXPECT_EQ(nullptr, e->next);
  copy->Release();
}

TEST(DVDOverlay, GroupReleasesEachMemberOnce)
{
  auto* group = new CDVDOverlayGroup();
  auto* kept = new CDVDOverlay(OverlayType::None);
  // Acquire gives the group a reference of its own, so kept stands at two until the group's
  // Release brings it back to one. The second member is handed over with its sole reference.
  group->overlays.push_back(kept->Acquire());
  group->overlays.push_back(new CDVDOverlaySpu());
  group->Release();
  EXPECT_EQ(1, kept->References());
  kept->Release();
}

TEST(DVDOverlay, ImageCopiesAndCrops)
{
  CDVDOverlayImage image;
  image.x = 10;
  image.y = 20;
  image.width = 8;
  image.height = 4;
  image.linesize = 32; // four bytes a pixel, no palette
  image.data = static_cast<uint8_t*>(malloc(128));
  for (int i = 0; i < 128; ++i)
    image.data[i] = static_cast<uint8_t>(i);

  CDVDOverlay* copy = image.Clone();
  auto* img = static_cast<CDVDOverlayImage*>(copy);
  EXPECT_EQ(nullptr, img->palette);
  ASSERT_NE(image.data, img->data);
  EXPECT_EQ(0, memcmp(image.data, img->data, 128));
  copy->Release();

  CDVDOverlayImage crop(image, 12, 21, 3, 2);
  EXPECT_EQ(12, crop.linesize);
  EXPECT_EQ(12, crop.x);
  EXPECT_EQ(21, crop.y);
  // The crop origin (12, 21) lies two pixels right of and one row below the image's (10, 20): one
  // row of 32 bytes plus two pixels of 4. Crop rows are packed to 3 * 4 = 12 bytes, so index 12
  // begins the second row.
  EXPECT_EQ(32 + 8, crop.data[0]);
  EXPECT_EQ(64 + 8, crop.data[12]);
}
