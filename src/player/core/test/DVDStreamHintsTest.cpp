/*
 * Checks that CDVDStreamHints takes over the fields of a demuxer stream record, keeps its own copy
 * of the codec extra data, and compares equal when just aspect, orientation or the software mark
 * differ. The tests fill a CDemuxStream record, pass it to the constructor or to Assign, and read
 * the public fields of the result. The extra data is a raw array with an owner, so pointers and
 * lifetimes are tested as well as values: records and sources are destroyed before the hints made
 * from them are read.
 */
#include "player/core/DVDStreamHints.h"
#include "player/streams/demuxers/DVDDemux.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Frees the earlier array first, so it can be called again on one record. extraData has to be null
// or come from new[], to match the delete[] here.
void SetExtra(CDemuxStream& stream, std::vector<unsigned char> bytes)
{
  delete[] stream.extraData;
  stream.extraData = new uint8_t[bytes.size()];
  std::memcpy(stream.extraData, bytes.data(), bytes.size());
  stream.extraSize = static_cast<unsigned>(bytes.size());
}

// The values are all non-zero or true, so a field that was copied can be told from one left in its
// cleared state.
void FillVideo(CDemuxStreamVideo& video)
{
  video.codec = 27;
  video.codecTag = 0x31637661;
  video.profile = 100;
  video.level = 41;
  video.flags = 1;
  video.fpsScale = 1001;
  video.fpsRate = 24000;
  video.baseFpsScale = 1;
  video.baseFpsRate = 24;
  video.width = 1920;
  video.height = 1080;
  video.aspect = 16.0f / 9.0f;
  video.variableFrameRate = true;
  video.ptsInvalid = true;
  video.forcedAspect = true;
  video.orientation = 90;
  video.bitsPerPixel = 24;
  video.physicalId = 0x1011;
  video.stereoMode = "left_right";
  SetExtra(video, {1, 2, 3, 4});
}

// The record dies at the return, so the result is usable only because the hints hold a copy of its
// four extra bytes.
CDVDStreamHints VideoHints()
{
  CDemuxStreamVideo video;
  FillVideo(video);
  return CDVDStreamHints(video);
}

TEST(DVDStreamHints, VideoRecordFillsVideoFieldsAndOwnsItsExtraData)
{
  CDVDStreamHints hints;
  {
    // The record goes out of scope before the fields are read, so the last check reads the hints'
    // own buffer and not the record's.
    CDemuxStreamVideo video;
    FillVideo(video);
    hints.Assign(video, true);
    EXPECT_NE(hints.extraData, video.extraData);
  }
  EXPECT_EQ(hints.codec, 27);
  EXPECT_EQ(hints.type, STREAMTYPE_VIDEO);
  EXPECT_EQ(hints.codecTag, 0x31637661u);
  EXPECT_EQ(hints.profile, 100);
  EXPECT_EQ(hints.level, 41);
  EXPECT_EQ(hints.flags, 1);
  EXPECT_EQ(hints.fpsRate, 24000);
  EXPECT_EQ(hints.fpsScale, 1001);
  EXPECT_EQ(hints.baseFpsRate, 24);
  EXPECT_EQ(hints.width, 1920);
  EXPECT_EQ(hints.height, 1080);
  EXPECT_FLOAT_EQ(hints.aspect, 16.0f / 9.0f);
  EXPECT_TRUE(hints.variableFrameRate && hints.ptsInvalid && hints.forcedAspect);
  EXPECT_EQ(hints.orientation, 90);
  EXPECT_EQ(hints.bitsPerPixel, 24);
  EXPECT_EQ(hints.physicalId, 0x1011);
  EXPECT_EQ(hints.stereoMode, "left_right");
  // FillVideo sets none of these, so they have to keep the values of an empty object.
  EXPECT_FALSE(hints.software || hints.stills);
  EXPECT_TRUE(hints.filename.empty());
  // Stops on a wrong size, because the next check reads four bytes from the buffer.
  ASSERT_EQ(hints.extraSize, 4u);
  EXPECT_EQ(std::vector<unsigned char>(hints.extraData, hints.extraData + 4),
            (std::vector<unsigned char>{1, 2, 3, 4}));
}

// One object is filled from an audio record and then from a subtitle record, so anything left over
// from the first type would show up after the second Assign.
TEST(DVDStreamHints, OtherTypesLeaveForeignFieldsZero)
{
  CDemuxStreamAudio audio;
  audio.codec = 86018;
  audio.channels = 6;
  audio.sampleRate = 48000;
  audio.bitRate = 384000;
  audio.blockAlign = 4;
  audio.bitsPerSample = 16;
  audio.physicalId = 7;
  SetExtra(audio, {9, 9});
  CDVDStreamHints hints(audio);
  EXPECT_EQ(hints.channels, 6);
  EXPECT_EQ(hints.sampleRate, 48000);
  EXPECT_EQ(hints.bitRate, 384000);
  EXPECT_EQ(hints.blockAlign, 4);
  EXPECT_EQ(hints.bitsPerSample, 16);
  // The audio record carries 7, yet the hints stay at 0: the physical id is taken over from video
  // records but not from audio ones.
  EXPECT_EQ(hints.physicalId, 0);
  EXPECT_EQ(hints.width, 0);
  EXPECT_EQ(hints.fpsRate, 0);
  EXPECT_TRUE(hints.stereoMode.empty());
  EXPECT_EQ(hints.extraSize, 2u);

  CDemuxStreamSubtitle subtitle;
  subtitle.codec = 0x17000;
  subtitle.flags = 0x400;
  SetExtra(subtitle, {5});
  // With false as the second argument the subtitle's one extra byte is not copied. The two bytes
  // held from the audio record must go as well, which leaves size 0 and a null pointer.
  hints.Assign(subtitle, false);
  EXPECT_EQ(hints.codec, 0x17000);
  EXPECT_EQ(hints.type, STREAMTYPE_SUBTITLE);
  EXPECT_EQ(hints.flags, 0x400);
  EXPECT_EQ(hints.profile, ProfileNone);
  EXPECT_EQ(hints.channels, 0);
  EXPECT_EQ(hints.extraSize, 0u);
  EXPECT_EQ(hints.extraData, nullptr);
}

TEST(DVDStreamHints, CopiesOwnTheirBuffers)
{
  // Held by pointer so that the source can be destroyed while both copies live on.
  auto source = std::make_unique<CDVDStreamHints>(VideoHints());
  source->software = true;
  source->stills = true;
  source->filename = "dvd";
  CDVDStreamHints copy(*source);
  CDVDStreamHints assigned;
  assigned = *source;
  // Self-assignment must not free the buffer before copying from it; the loop below still expects
  // four bytes.
  assigned = assigned;
  EXPECT_NE(copy.extraData, source->extraData);
  source.reset();
  for (const CDVDStreamHints* hints : {&copy, &assigned})
  {
    ASSERT_EQ(hints->extraSize, 4u);
    EXPECT_EQ(hints->extraData[3], 4);
    EXPECT_TRUE(hints->software && hints->stills);
    EXPECT_EQ(hints->filename, "dvd");
    EXPECT_EQ(hints->stereoMode, "left_right");
  }
  copy.Clear();
  EXPECT_EQ(copy.extraData, nullptr);
  EXPECT_EQ(copy.extraSize, 0u);
  EXPECT_EQ(copy.codec, 0);
  EXPECT_TRUE(copy.stereoMode.empty());
  // Clearing hints that are already empty must not free the buffer a second time.
  copy.Clear();
}

TEST(DVDStreamHints, EqualIgnoresOnlySoftwareAspectAndOrientation)
{
  const CDVDStreamHints base(VideoHints());
  struct Case
  {
    const char* change;
    std::function<void(CDVDStreamHints&)> apply;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"nothing", [](CDVDStreamHints&) {}, true},
      {"aspect", [](CDVDStreamHints& h) { h.aspect = 1.0f; }, true},
      {"orientation", [](CDVDStreamHints& h) { h.orientation = 180; }, true},
      {"software", [](CDVDStreamHints& h) { h.software = true; }, true},
      {"stereoMode", [](CDVDStreamHints& h) { h.stereoMode = "top_bottom"; }, false},
      {"physicalId", [](CDVDStreamHints& h) { h.physicalId = 1; }, false},
      {"extra byte", [](CDVDStreamHints& h) { h.extraData[2] = 0; }, false},
      {"filename", [](CDVDStreamHints& h) { h.filename = "dvd"; }, false},
      {"codecTag", [](CDVDStreamHints& h) { h.codecTag = 0; }, false},
      {"stills", [](CDVDStreamHints& h) { h.stills = true; }, false},
      {"bitsPerSample", [](CDVDStreamHints& h) { h.bitsPerSample = 8; }, false},
  };
  for (const auto& c : cases)
  {
    // A fresh copy for each case keeps the changes from adding up. The "extra byte" case writes
    // into the copy's own buffer, so base still holds 3 in that place and the two differ.
    CDVDStreamHints changed(base);
    c.apply(changed);
    EXPECT_EQ(base.Equal(changed), c.equal) << c.change;
    EXPECT_EQ(changed.Equal(base), c.equal) << c.change;
  }

  CDVDStreamHints a;
  CDVDStreamHints b;
  unsigned char bytes[2] = {1, 2};
  // extraSize stays 0, so the pointers differ while there is no byte to compare, and the two must
  // still be equal.
  a.extraData = bytes;
  EXPECT_TRUE(a.Equal(b));
  // The array is on the stack, so the pointer is taken out again before the hints, which own what
  // extraData points to, are destroyed.
  a.extraData = nullptr;
}

} // namespace
