// Objects a page invokes, from its own enhancement packets and from object
// pages, and the default objects of the magazine organisation table; fed as
// broadcast packets through the teletext stream player's cache.
#include "video/teletext/test/TeletextPackets.h"

namespace
{

using namespace teletexttest;

class TeletextObjectsTest : public TeletextPageTest
{};

// The start of an active, adaptive or passive object.
constexpr int Definition(int mode)
{
  return Triplet(40, mode, 0);
}
constexpr int End = Triplet(63, 0x1F, 0);

// The first bytes of a row as decoded, before any character set applies.
std::string Cells(const CTeletextDecoder& decoder, int row, int count)
{
  std::string text;
  for (int column = 0; column < count; ++column)
    text += static_cast<char>(decoder.PageChar(row, column));
  return text;
}

} // namespace

TEST_F(TeletextObjectsTest, InvokesObjectsFromObjectPageAndPage)
{
  // Object page 1A0: an active object at triplet 0, an adaptive one at 13,
  // a passive one at 26; pointers in packet 1, one of them past the page.
  const std::vector<Bytes> objectPage = {
      TripletRow(1, 1, {0, Pointer(0), Pointer(13), Pointer(26), Pointer(507)}),
      TripletRow(1, 2, {Triplet(20, 0x09, 1), -1}),
      TripletRow(1, 3, {Definition(0x15), Triplet(0, 0x09, 'A'), Triplet(1, 0x00, 3), End}),
      TripletRow(1, 4,
                 {Definition(0x16), Triplet(0, 0x03, 4), Triplet(2, 0x09, 'B'),
                  Triplet(4, 0x09, 'C'), Definition(0x15), Triplet(9, 0x09, 'Z')}),
      TripletRow(1, 5,
                 {Definition(0x17), Triplet(0, 0x00, 2), Triplet(1, 0x09, 'P'),
                  Triplet(3, 0x0C, 0x10), Triplet(3, 0x09, 'Q'), End}),
  };
  // The page: objects placed by active position, one pointer past the page,
  // and a local object of its own second enhancement packet.
  const std::vector<int> pageTriplets = {
      Triplet(45, 0x04, 10),
      Triplet(48, 0x11, 0x00), // active at row 5 column 10
      Triplet(46, 0x04, 20),
      Triplet(48, 0x12, 0x00), // adaptive at row 6 column 20
      Triplet(47, 0x04, 5),
      Triplet(48, 0x13, 0x00), // passive at row 7 column 5
      Triplet(48, 0x11, 0x20), // pointer 507: nothing
      Triplet(48, 0x04, 30),
      Triplet(40, 0x11, 0x11), // local object at triplet 313
      End,
  };
  const std::vector<int> localObject = {End, Definition(0x15), Triplet(0, 0x09, 'L'), End};
  Feed({{0x1A0, 0, {}, 0, 0, objectPage},
        {0x100,
         0,
         {{5, std::string(30, ' ') + "\x01RED"}, {6, "0123456789ABCDEFGHIJK\x1DMNOPQRSTUVWXYZ"}},
         0,
         0,
         {Packet27Links(1, {0, 0x1A0}), Packet26(1, 0, pageTriplets),
          Packet26(1, 1, localObject)}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x100);
  EXPECT_EQ(decoder.EnhancementPage(1), 0x1A0);

  // Active: characters at the object's offset, colours while they last.
  EXPECT_EQ(decoder.PageChar(5, 10), 'A');
  EXPECT_EQ(decoder.PageAttr(5, 10).foreground, 7);
  for (int column : {11, 30})
    EXPECT_EQ(decoder.PageAttr(5, column).foreground, 3) << column;
  EXPECT_EQ(decoder.PageAttr(5, 31).foreground, 1);

  // Adaptive: attributes reach its last column, 24, across the page's own
  // colour change, and it ends at the next object definition.
  EXPECT_EQ(decoder.PageChar(6, 22), 'B');
  EXPECT_EQ(decoder.PageChar(6, 24), 'C');
  for (int column : {20, 22, 24})
    EXPECT_EQ(decoder.PageAttr(6, column).background, 4) << column;
  EXPECT_EQ(decoder.PageAttr(6, 25).background, 7);
  EXPECT_EQ(decoder.PageChar(6, 29), 'T');

  // Passive: only its own characters take its attributes.
  EXPECT_EQ(decoder.PageChar(7, 6), 'P');
  EXPECT_EQ(decoder.PageAttr(7, 6).foreground, 2);
  EXPECT_FALSE(decoder.PageAttr(7, 6).inverted);
  EXPECT_EQ(decoder.PageAttr(7, 7).foreground, 7);
  EXPECT_EQ(decoder.PageChar(7, 8), 'Q');
  EXPECT_TRUE(decoder.PageAttr(7, 8).inverted);
  EXPECT_FALSE(decoder.PageAttr(7, 9).inverted);

  EXPECT_EQ(decoder.PageChar(8, 30), 'L');

  // The object page itself shows its triplets: mode, address and data of
  // each, "???" where one does not decode.
  Show(decoder, 0x1A0);
  EXPECT_EQ(Cells(decoder, 2, 7), "29K1???");
  EXPECT_EQ(Cells(decoder, 3, 10), "3L_090x013");
  EXPECT_EQ(decoder.PageAttr(3, 0).foreground, 7);
  EXPECT_EQ(decoder.PageAttr(3, 0).background, 0);
}

TEST_F(TeletextObjectsTest, DefaultObjectsFromMagazineTable)
{
  // Page 200 asks for global objects and object link 1; page 201 too, but
  // carries its own enhancements, so it gets no default objects.
  std::vector<int> index = {9, 0, 9, 0};
  // The global link to 2A0 with an active default object; link 1 to 2B0
  // with a passive object (pointer low half) and an adaptive one (high half).
  std::vector<int> links = {2, 0xA, 0, 0, 0, 0, 0, 1,          0, 0,
                            2, 0xB, 0, 0, 0, 0, 0, 3 | 2 << 2, 0, 1};
  const std::vector<Bytes> table = {NibbleRow(2, 1, index), NibbleRow(2, 19, links, 0xF)};
  const std::vector<Bytes> globalObjects = {
      TripletRow(2, 1, {0, Pointer(0)}),
      TripletRow(2, 3,
                 {Definition(0x15), Triplet(42, 0x04, 0), Triplet(5, 0x09, 'G'),
                  Triplet(6, 0x09, 'G'), Triplet(7, 0x09, 'G'), End}),
  };
  const std::vector<Bytes> objects = {
      TripletRow(2, 1, {0, 0, Pointer(0x1FF, 13), Pointer(0)}),
      TripletRow(2, 3, {Definition(0x17), Triplet(42, 0x04, 0), Triplet(5, 0x09, 'P'), End}),
      TripletRow(2, 4,
                 {Definition(0x16), Triplet(42, 0x04, 0), Triplet(5, 0x09, 'D'),
                  Triplet(6, 0x09, 'D'), End}),
  };
  Feed({{0x2FE, 0, {}, 0, 0, table},
        {0x2A0, 0, {}, 0, 0, globalObjects},
        {0x2B0, 0, {}, 0, 0, objects},
        {0x200, 0, {{2, "ABCDEFGH"}}},
        {0x201, 0, {{2, "ABCDEFGH"}}, 0, 0, {Packet26(2, 0, {End})}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());

  Show(decoder, 0x200);
  EXPECT_EQ(decoder.EnhancementPage(0), 0x2A0);
  EXPECT_EQ(decoder.EnhancementPage(1), 0x2B0);
  // Active, then adaptive, then passive: each later one writes over.
  EXPECT_EQ(decoder.RowText(2).substr(0, 8), "ABCDEPDG");

  Show(decoder, 0x201);
  EXPECT_EQ(decoder.RowText(2).substr(0, 8), "ABCDEFGH");

  // The pages found are shown as object pages.
  Show(decoder, 0x2B0);
  EXPECT_EQ(Cells(decoder, 3, 4), "3N_0");
}

TEST_F(TeletextObjectsTest, BroadcastObjectsStayBounded)
{
  // A local object that invokes itself, objects placed off the grid, and a
  // local object whose first triplet would lie past the page.
  const std::vector<int> pageTriplets = {
      Triplet(42, 0x04, 0),
      Triplet(40, 0x11, 0x11), // the ring, at row 2
      Triplet(63, 0x04, 39),
      Triplet(63, 0x11, 0x00), // object page not linked
      Triplet(63, 0x04, 39),
      Triplet(40, 0x10, 5),
      Triplet(40, 0x11, 0x11), // column 44
      Triplet(41, 0x04, 0),
      Triplet(41, 0x11, 0x7F), // local 299 + 104 + 91 + 15
      End,
  };
  const std::vector<int> ring = {End,
                                 Definition(0x15),
                                 Triplet(40, 0x11, 0x11),
                                 Triplet(0, 0x09, 'R'),
                                 Triplet(63, 0x04, 39),
                                 Triplet(39, 0x09, 'S'),
                                 End};
  Feed({{0x100,
         0,
         {{1, "TEXT"}, {2, "XYZ"}, {23, "LAST ROW"}},
         0,
         0,
         {Packet26(1, 0, pageTriplets), Packet26(1, 1, ring)}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x100);
  EXPECT_EQ(Cells(decoder, 1, 4), "TEXT");
  EXPECT_EQ(Cells(decoder, 2, 3), "RYZ");
  EXPECT_EQ(decoder.PageChar(24, 39), ' ');
  EXPECT_EQ(decoder.RowText(23).substr(0, 8), "LAST ROW");
  EXPECT_EQ(decoder.PageChar(23, 39), ' ');
}

TEST_F(TeletextObjectsTest, PagesWithoutTextShowTheirBytes)
{
  // Page numbers that are not decimal: text stays text; from the first
  // byte that is not, Hamming 8/4 bytes show as hex digits.
  Feed({{0x1AB, 0, {{1, "PLAIN TEXT"}}},
        {0x1AC, 0, {}, 0, 0, {RawRow(1, 1, {Odd('A'), Odd('B'), 0x03, Ham84[0xC]})}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x1AB);
  EXPECT_EQ(Cells(decoder, 1, 10), "PLAIN TEXT");
  Show(decoder, 0x1AC);
  EXPECT_EQ(Cells(decoder, 1, 5), "AB1C0");
  EXPECT_EQ(decoder.PageAttr(1, 3).foreground, 7);
}
