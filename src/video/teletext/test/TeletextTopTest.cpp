// The TOP tables of a broadcast: page types from the basic TOP table on page
// 1F0 and page names from its additional information tables, read by the
// colour keys and the header of pages that have no links of their own.
#include "video/teletext/test/TeletextPackets.h"

namespace
{

using namespace teletexttest;

class TeletextTopTest : public TeletextPageTest
{
protected:
  // Black pixels of the link row between two x positions.
  int LinkRowInk(const CTeletextDecoder& decoder, int from, int to)
  {
    int ink = 0;
    for (int y = 24 * 10; y < 25 * 10; ++y)
      for (int x = from; x < to; ++x)
        ink += decoder.ShownPixel(x, y) == decoder.GetColorRGB(0);
    return ink;
  }
};

int TopIndex(int page)
{
  return ((page >> 8) - 1) * 100 + ((page >> 4) & 0x0F) * 10 + (page & 0x0F);
}

// An entry of an additional information table: the page and its name.
Bytes AitEntry(int page, const std::string& name)
{
  Bytes b = {Ham84[page >> 8], Ham84[(page >> 4) & 0x0F], Ham84[page & 0x0F]};
  b.resize(8, Ham84[0]);
  std::string padded = name;
  padded.resize(12, ' ');
  for (char c : padded)
    b.push_back(Odd(static_cast<uint8_t>(c)));
  return b;
}

} // namespace

TEST_F(TeletextTopTest, ColourKeysAndHeaderFollowTopTables)
{
  // Page types: 2 and 3 block pages, 6 group pages, 8 other announced ones,
  // 0 (everything else) not announced.
  std::vector<int> table(880, 0);
  for (const auto& [page, type] : std::vector<std::pair<int, int>>{{0x100, 2},
                                                                   {0x140, 3},
                                                                   {0x150, 8},
                                                                   {0x151, 8},
                                                                   {0x120, 6},
                                                                   {0x170, 6},
                                                                   {0x180, 6},
                                                                   {0x190, 8},
                                                                   {0x300, 2}})
    table[TopIndex(page)] = type;
  // Two additional information tables, then the end of the list.
  const std::vector<int> list = {1, 0xF, 2, 0, 0, 0, 0, 2, 1, 0xF, 3, 0, 0, 0, 0, 2, 0xF};
  std::copy(list.begin(), list.end(), table.begin() + 800);
  std::vector<Bytes> rows;
  for (int row = 1; row <= 22; ++row)
    rows.push_back(NibbleRow(
        1, row, std::vector<int>(table.begin() + (row - 1) * 40, table.begin() + row * 40)));

  Bytes names = AitEntry(0x170, "SPORTS");
  const Bytes second = AitEntry(0x180, " WORLD\x01"
                                       "CUP \x01 ");
  names.insert(names.end(), second.begin(), second.end());
  Bytes broken = {static_cast<uint8_t>(Ham84[1] ^ 0x03), Ham84[2], Ham84[0]};

  // The table arrives in two parts: without its last rows it is not read.
  Feed({{0x1F0, 0, {}, 0, 0, {rows.begin(), rows.begin() + 19}},
        {0x1F2, 0, {}, 0, 0, {RawRow(1, 1, names), RawRow(1, 2, {Ham84[0xF]})}},
        {0x1F3, 0, {}, 0, 0, {RawRow(1, 1, broken)}},
        {0x150, 0, {{1, "FIFTY"}}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  TeletextCache* cache = teletext.GetTeletextCache();
  Show(decoder, 0x150);
  EXPECT_FALSE(cache->topDecoded);
  EXPECT_EQ(decoder.LinkPage(1), 0x160);
  EXPECT_EQ(LinkRowInk(decoder, 205, 240), 0);

  Feed({{0x1F0, 0, {}, 0, 0, rows}});
  Show(decoder, 0x150);
  EXPECT_TRUE(cache->topDecoded);
  struct Key
  {
    int index;
    int page;
  };
  for (const Key& key : {Key{0, 0x140}, Key{1, 0x170}, Key{2, 0x180}, Key{3, 0x300}})
    EXPECT_EQ(decoder.LinkPage(key.index), key.page) << key.index;

  // Names: inner control characters become spaces, trailing ones end it.
  EXPECT_STREQ(cache->linkLabels[0x170], "SPORTS");
  EXPECT_STREQ(cache->linkLabels[0x180], " WORLD CUP");
  // The green key shows the name, centred, where the number text has none.
  EXPECT_GT(LinkRowInk(decoder, 205, 240), 0);
  // The broken table is logged and kept for the next link row.
  EXPECT_TRUE(log.Has("CTeletextDecoder::Decode_BTT <Biterror in ait 1f3 0 "));
  EXPECT_EQ(cache->aitPages[0], 0);
  EXPECT_EQ(cache->aitLast, 1);

  // While waiting for a page, the header marks one TOP does not announce.
  cache->receivingPage = 0x150;
  struct Wait
  {
    int page;
    int background;
  };
  for (const Wait& wait : {Wait{0x456, 1}, Wait{0x151, 32}})
  {
    for (int shift : {8, 4, 0})
      Press(decoder, ActionNumber0 + ((wait.page >> shift) & 0x0F));
    decoder.RenderPage();
    EXPECT_EQ(decoder.ShownPixel(1, 1), decoder.GetColorRGB(wait.background))
        << std::hex << wait.page;
  }
}
