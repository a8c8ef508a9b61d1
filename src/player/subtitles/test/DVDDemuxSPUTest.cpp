/*
 * Feeds hand-built subpicture units to CDVDDemuxSPU and checks the overlay, or its absence, for
 * whole, split, short and malformed input. Each table row supplies the pieces of one unit, whether
 * a colour table is loaded, and a check on what the last piece returned. The same demuxer must
 * then decode a plain unit, which shows that nothing of the row's unit lingers.
 */
#include "player/subtitles/DVDDemuxSPU.h"
#include "player/PlayerTime.h"
#include "player/subtitles/DVDOverlaySpu.h"
#include "player/subtitles/test/SpuUnit.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using sputest::CSpuUnit;

namespace
{

// Overlays are reference counted, so the smart pointer has to drop its reference instead of
// deleting the object.
struct OverlayDeleter
{
  void operator()(CDVDOverlaySpu* o) const { o->Release(); }
};
using OverlayPtr = std::unique_ptr<CDVDOverlaySpu, OverlayDeleter>;

// The run picture as one colour index a pixel.
std::vector<int> Expand(const CDVDOverlaySpu& o)
{
  std::vector<int> pixels;
  for (int i = 0; i < o.runCount; ++i)
    pixels.insert(pixels.end(), o.runs[i] >> 2, o.runs[i] & 3);
  return pixels;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
  std::vector<uint8_t> all;
  for (const auto& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A 6x2 picture: background 0, index 1 then 2 on each line.
std::vector<CSpuUnit::Line> SmallPicture()
{
  // Each pair is a run length and a colour index. Length 0 runs to the end of the line, so the
  // second line is one pixel of 0 and five of 1.
  return {{{2, 0}, {2, 1}, {2, 2}}, {{1, 0}, {0, 1}}};
}

// The nibbles run from index 3 down to index 0, so the last one makes the background transparent.
const std::vector<uint8_t> Contrast = {0x04, 0xFF, 0xF0}; // alpha 0, 15, 15, 15

std::vector<uint8_t> SmallUnit(const std::vector<uint8_t>& extra)
{
  // Built twice: the first pass lays out the picture so that Offsets() can tell where the fields
  // lie, and the second puts those offsets into the commands.
  CSpuUnit b;
  b.Build(SmallPicture(), {});
  // The area's edges are inclusive: 10 to 15 and 20 to 21 make 6x2 pixels.
  return b.Build(SmallPicture(), Join({CSpuUnit::Area(10, 15, 20, 21), b.Offsets(), extra}));
}

// Feeds the pieces, one pts; the overlay of the last piece.
OverlayPtr Feed(CDVDDemuxSPU& demux, const std::vector<std::vector<uint8_t>>& pieces,
                std::vector<bool>* completed = nullptr)
{
  OverlayPtr last;
  for (const auto& piece : pieces)
  {
    // Each reset releases the result of the piece before, so only the last piece's overlay is
    // returned.
    last.reset(demux.AppendPacketData(piece.data(), static_cast<int>(piece.size()), 1000000.0));
    if (completed)
      completed->push_back(last != nullptr);
  }
  return last;
}

// Cuts are ascending byte positions, and the unit's size is added as the last one: {3, 9} gives
// bytes 0 to 2, 3 to 8 and the rest.
std::vector<std::vector<uint8_t>> Split(const std::vector<uint8_t>& unit, std::vector<size_t> cuts)
{
  std::vector<std::vector<uint8_t>> pieces;
  size_t from = 0;
  cuts.push_back(unit.size());
  for (size_t to : cuts)
  {
    pieces.emplace_back(unit.begin() + from, unit.begin() + to);
    from = to;
  }
  return pieces;
}

} // namespace

TEST(DVDDemuxSPU, UnitsAndTheirFaults)
{
  struct Case
  {
    std::string name;
    std::function<std::vector<std::vector<uint8_t>>()> pieces;
    bool clut;
    // Gets null when the last piece completed no overlay.
    std::function<void(const CDVDOverlaySpu*)> check;
  };
  const std::vector<int> small = {0, 0, 1, 1, 2, 2, 0, 1, 1, 1, 1, 1};

  const std::vector<Case> cases = {
      {"a unit over three packets comes with the third",
       [] {
         // The cut at 3 falls inside the four-byte header, so the header itself has to be joined
         // from two pieces.
         return Split(SmallUnit(Contrast), {3, 9});
       },
       false,
       [&](const CDVDOverlaySpu* o) {
         ASSERT_NE(nullptr, o);
         EXPECT_EQ(10, o->x);
         EXPECT_EQ(20, o->y);
         EXPECT_EQ(6, o->width);
         EXPECT_EQ(2, o->height);
         EXPECT_EQ(small, Expand(*o));
       }},
      {"a piece past the declared size drops the unit",
       [] {
         auto unit = SmallUnit(Contrast);
         auto pieces = Split(unit, {5});
         // Together the pieces are now one byte longer than the size in the header.
         pieces[1].push_back(0xFF);
         return pieces;
       },
       false, [](const CDVDOverlaySpu* o) { EXPECT_EQ(nullptr, o); }},
      {"a unit one byte short gets its closing 0xFF",
       [] {
         auto unit = SmallUnit(Contrast);
         // The size in the header still counts the removed byte.
         unit.pop_back();
         return std::vector<std::vector<uint8_t>>{unit};
       },
       false,
       [&](const CDVDOverlaySpu* o) {
         ASSERT_NE(nullptr, o);
         EXPECT_EQ(small, Expand(*o));
       }},
      {"code 0x0000 fills the line, the times come from the sequence",
       [] {
         CSpuUnit b;
         const std::vector<CSpuUnit::Line> lines = {{{0, 3}}, {{3, 1}, {0, 2}}};
         b.Build(lines, {});
         // Command 0x01 starts the display and 0x02 stops it. Both stand in a sequence dated 0, so
         // both times equal the packet's.
         return std::vector<std::vector<uint8_t>>{b.Build(
             lines, Join({{0x01, 0x02}, CSpuUnit::Area(0, 39, 0, 1), b.Offsets(), Contrast}))};
       },
       false,
       [](const CDVDOverlaySpu* o) {
         ASSERT_NE(nullptr, o);
         // The first line is 40 pixels of index 3; the second is 3 of index 1 and the remaining 37
         // of index 2.
         std::vector<int> want(40, 3);
         want.insert(want.end(), 3, 1);
         want.insert(want.end(), 37, 2);
         EXPECT_EQ(want, Expand(*o));
         EXPECT_DOUBLE_EQ(1000000.0, o->startTime);
         EXPECT_DOUBLE_EQ(1000000.0, o->stopTime); // date 0
       }},
      {"no colour table: last visible index black, the more used white, the other grey",
       [] {
         return std::vector<std::vector<uint8_t>>{SmallUnit({0x04, 0x0F, 0xF0})};
       },
       false,
       [](const CDVDOverlaySpu* o) {
         ASSERT_NE(nullptr, o);
         // Alpha 0, 15, 15, 0: index 1 is seen last on the second line.
         EXPECT_EQ(0, o->color[1][0]);
         // Visible pixels count twice: index 2 (2 pixels) beats the background (3).
         EXPECT_EQ(255, o->color[2][0]);
         // The background's three transparent pixels score 3 against 2 x 2 = 4 for index 2, which
         // leaves it the grey.
         EXPECT_EQ(128, o->color[0][0]);
         EXPECT_EQ(15, o->alpha[1]);
         EXPECT_EQ(0, o->alpha[3]);
       }},
      {"contrast all zero: nothing guessed, default contrast",
       [] {
         // With no index visible there is nothing to base a guess on, so the colours stay 0 while
         // the contrast falls back to a transparent background.
         return std::vector<std::vector<uint8_t>>{SmallUnit({0x04, 0x00, 0x00})};
       },
       false,
       [](const CDVDOverlaySpu* o) {
         ASSERT_NE(nullptr, o);
         for (int i = 0; i < 4; ++i)
           EXPECT_EQ(0, o->color[i][0]) << i;
         EXPECT_EQ(0, o->alpha[0]);
         EXPECT_EQ(15, o->alpha[1]);
         EXPECT_EQ(15, o->alpha[3]);
       }},
      {"a forced unit keeps the colours and contrast its commands set",
       [] {
         // 0x00 forces the display, 0x03 maps indexes 3 to 0 to table entries 3, 2, 1 and 0, and
         // 0x04 gives contrast to index 1 alone.
         return std::vector<std::vector<uint8_t>>{
             SmallUnit({0x00, 0x03, 0x32, 0x10, 0x04, 0x00, 0xF0})};
       },
       true,
       [](const CDVDOverlaySpu* o) {
         ASSERT_NE(nullptr, o);
         EXPECT_TRUE(o->forced);
         EXPECT_DOUBLE_EQ(1000000.0, o->startTime);
         EXPECT_DOUBLE_EQ(2533274790395904.0, o->stopTime);
         EXPECT_EQ(0xF0, o->alpha[1] * 16);
         EXPECT_EQ(0, o->alpha[2]);
         for (int i = 0; i < 4; ++i)
           EXPECT_EQ(i * 16, o->color[i][0]) << i; // table entry i
       }},
      {"control code 0x08 yields no overlay",
       [] { return std::vector<std::vector<uint8_t>>{SmallUnit({0x08})}; }, false,
       [](const CDVDOverlaySpu* o) { EXPECT_EQ(nullptr, o); }},
      {"field offsets past the unit read nothing beyond it",
       [] {
         CSpuUnit b;
         b.Build(SmallPicture(), {});
         // Command 0x06 carries the two field offsets, here 0x7F00 and 0x7F10, far beyond this
         // small unit.
         return std::vector<std::vector<uint8_t>>{
             b.Build(SmallPicture(),
                     Join({CSpuUnit::Area(0, 5, 0, 1), {0x06, 0x7F, 0x00, 0x7F, 0x10}, Contrast}))};
       },
       false, [](const CDVDOverlaySpu* o) { EXPECT_EQ(nullptr, o); }},
      {"a display area that ends before it starts drops the unit",
       [] {
         CSpuUnit b;
         b.Build(SmallPicture(), {});
         return std::vector<std::vector<uint8_t>>{
             b.Build(SmallPicture(), Join({CSpuUnit::Area(20, 5, 0, 1), b.Offsets(), Contrast}))};
       },
       false, [](const CDVDOverlaySpu* o) { EXPECT_EQ(nullptr, o); }},
      {"a header shorter than four bytes drops the unit",
       [] {
         // The declared size is 3 and the piece fills it exactly, yet the header alone takes four
         // bytes.
         return std::vector<std::vector<uint8_t>>{{0x00, 0x03, 0x00}};
       },
       false, [](const CDVDOverlaySpu* o) { EXPECT_EQ(nullptr, o); }},
  };

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CDVDDemuxSPU demux;
    if (c.clut)
    {
      demux.m_bHasClut = true;
      for (int i = 0; i < 16; ++i)
      {
        // Steps of 16 keep the entries distinct and within a byte, the last being 240.
        demux.m_clut[i][0] = static_cast<uint8_t>(i * 16);
        demux.m_clut[i][1] = demux.m_clut[i][2] = 128;
      }
    }
    std::vector<bool> completed;
    OverlayPtr o = Feed(demux, c.pieces(), &completed);
    // The last piece is left out, since it may complete the unit. Adding 1 to i avoids the
    // unsigned wrap that size() - 1 would have on an empty list.
    for (size_t i = 0; i + 1 < completed.size(); ++i)
      EXPECT_FALSE(completed[i]) << "piece " << i;
    // A failed ASSERT in the check returns from the lambda only, so the next unit is still tried
    // for that row.
    c.check(o.get());

    // Whatever became of it, the next unit starts clean.
    auto next = SmallUnit(Contrast);
    OverlayPtr after(
        demux.AppendPacketData(next.data(), static_cast<int>(next.size()), 2 * TIME_BASE));
    ASSERT_NE(nullptr, after);
    EXPECT_EQ(small, Expand(*after));
  }
}
