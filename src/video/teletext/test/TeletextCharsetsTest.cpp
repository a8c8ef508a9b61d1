// The teletext decoder's character sets, smooth mosaics and downloadable
// characters, over pages the teletext stream player caches from broadcast
// packets, read back from the decoded cells and the page image.
#include "player/TeletextCache.h"
#include "player/videoplayer/DVDTeletextData.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "video/teletext/TeletextDecoder.h"
#include "video/teletext/test/TeletextPackets.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using teletexttest::Bytes;

constexpr int Width = 960; // 24 pixels a column
constexpr int Height = 500; // 20 pixels a row
constexpr int CellHeight = Height / 25;

using teletexttest::Encode2418;
using teletexttest::Ham84;
using teletexttest::Odd;
using teletexttest::Packet27Links;
using teletexttest::Reverse;
using teletexttest::Triplet;

// Builds a 42-byte header packet: two address bytes, eight Hamming coded bytes and 32 characters
// of text. Page 0x1AE goes out as magazine 1, then units 0xE, then tens 0xA.
Bytes Header(int page, int subPage = 0, int control = 0)
{
  Bytes b = {Ham84[(page >> 8) & 7], Ham84[0]};
  b.insert(b.end(), {Ham84[page & 0x0F], Ham84[(page >> 4) & 0x0F], Ham84[subPage & 0x0F],
                     Ham84[(subPage >> 4) & 7], Ham84[0], Ham84[0], Ham84[0], Ham84[control]});
  for (char c : std::string("CHARSETS        12:34:56        "))
    b.push_back(Odd(static_cast<uint8_t>(c)));
  return b;
}

// A row of 40 bytes; with odd parity forced unless raw.
Bytes Row(int magazine, int number, const std::string& bytes, bool raw = false)
{
  // The row number is split over both address bytes: its low bit sits above the three magazine
  // bits and the rest fills the second byte. Magazine 1, row 1 gives 9 and 0; row 24 gives 1 and
  // 12.
  Bytes b = {Ham84[(magazine & 7) | ((number & 1) << 3)], Ham84[number >> 1]};
  std::string padded = bytes;
  // This both pads and cuts, so the packet has 40 bytes of text whatever the caller passes.
  padded.resize(40, ' ');
  // Raw rows carry bytes that already have their parity, or that break it on purpose. The padding
  // space, 0x20, has a single bit set and so is odd without help.
  for (char c : padded)
    b.push_back(raw ? static_cast<uint8_t>(c) : Odd(static_cast<uint8_t>(c)));
  return b;
}

// Packet X/number/designation with 13 triplets, padded with filler.
Bytes Packet(int magazine, int number, int designation, std::vector<int> triplets, int filler)
{
  // Three address bytes and 13 triplets of three bytes make the same 42 bytes as a row.
  Bytes b = {Ham84[(magazine & 7) | ((number & 1) << 3)], Ham84[number >> 1], Ham84[designation]};
  triplets.resize(13, filler);
  for (int t : triplets)
  {
    // The coded word goes out lowest byte first.
    const uint32_t word = Encode2418(t);
    b.insert(b.end(), {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                       static_cast<uint8_t>(word >> 16)});
  }
  return b;
}

// The X/26 packets of a page-level object, ended by a termination.
std::vector<Bytes> Enhancements(int magazine, std::vector<int> triplets)
{
  // The termination counts as a triplet of its own: 13 triplets become 14 and need two packets,
  // with designations 0 and 1. The rest of the last packet is filled with more terminations.
  triplets.push_back(Triplet(63, 0x1F, 0));
  std::vector<Bytes> packets;
  for (size_t i = 0; i < triplets.size(); i += 13)
    packets.push_back(Packet(
        magazine, 26, static_cast<int>(i / 13),
        std::vector<int>(triplets.begin() + static_cast<long>(i),
                         triplets.begin() + static_cast<long>(std::min(i + 13, triplets.size()))),
        Triplet(63, 0x1F, 0)));
  return packets;
}

// X/28/0 giving the page its default G0/G2 designation.
Bytes DefaultCharset(int magazine, int designation)
{
  std::vector<int> triplets(13, 0);
  // The designation starts at bit 7 of the first triplet; the bits below it stay zero. 0x47 gives
  // 0x2380.
  triplets[0] = designation << 7;
  return Packet(magazine, 28, 0, triplets, 0);
}

// Covers code points up to U+FFFF, in one to three bytes. U+040C takes the middle branch: 0x40C >>
// 6 is 0x10, giving 0xD0, and the low six bits give 0x8C.
void AppendUtf8(std::string& out, char32_t cp)
{
  if (cp < 0x80)
    out += static_cast<char>(cp);
  else if (cp < 0x800)
  {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  else
  {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One page to broadcast. The packets leave out the header, which Feed builds from the other
// fields.
struct TestPage
{
  int page;
  int subPage = 0;
  std::vector<Bytes> packets;
  int control = 0;
};

// Plays packets into the stream player's cache and lets a decoder read them from there. A test
// calls Feed, builds a decoder on Source, initialises it and then calls Show, after which the
// cells and pixels can be read back.
class TeletextCharsetsTest : public ::testing::Test
{
protected:
  void Feed(const std::vector<TestPage>& pages)
  {
    std::vector<Bytes> packets;
    for (const TestPage& page : pages)
    {
      packets.push_back(Header(page.page, page.subPage, page.control));
      packets.insert(packets.end(), page.packets.begin(), page.packets.end());
    }
    // A teletext page ends at the next header of its magazine, so each page's magazine gets a
    // closing header, 0x1FF for page 0x1AE. Without it the last page would still be open.
    for (const TestPage& page : pages)
      packets.push_back(Header((page.page & 0xF00) | 0xFF));
    Bytes pes{0x10};
    for (const Bytes& packet : packets)
    {
      // 0x2C is the length of the data unit, 44 bytes: the two that follow it here and the
      // packet's 42.
      pes.insert(pes.end(), {0x02, 0x2C, 0xE7, 0xE4});
      // DVB carries teletext bytes with their bits mirrored. Turning them here lets the packet
      // builders work in normal bit order.
      for (uint8_t b : packet)
        pes.push_back(Reverse(b));
    }
    teletext.DecodePES(pes.data(), static_cast<int>(pes.size()));
  }

  // The callbacks hold the fixture's this pointer, so a decoder must not outlive the test. The
  // clock stands at zero, which keeps time out of the drawn result.
  TeletextSource Source(std::pair<int, int> size = {Width, Height})
  {
    TeletextSource source;
    source.cache = [this]() -> TeletextCache* { return teletext.GetTeletextCache(); };
    source.loadPage = [this](int page, int sub, uint8_t* buffer) {
      teletext.LoadPage(page, sub, buffer);
    };
    source.pageSize = [size] { return size; };
    source.clockMs = [] { return int64_t{0}; };
    source.fontPath = PEMTAR_TELETEXT_FONT;
    return source;
  }

  void Show(CTeletextDecoder& decoder, int page)
  {
    TeletextCache* cache = teletext.GetTeletextCache();
    cache->page = page;
    // 0xFF in the table means that no subpage has arrived; subpage 0 is then shown instead.
    cache->subPage = cache->subPageTable[page] == 0xFF ? 0 : cache->subPageTable[page];
    cache->pageUpdate = true;
    decoder.RenderPage();
  }

  // The foreground mask of a cell: true where the pixel is the colour.
  static std::vector<bool> Mask(const CTeletextDecoder& decoder, int row, int column,
                                uint32_t colour, int width)
  {
    // Pixels are stored row by row, so pixel x, y is at y * width + x, the index the tests use.
    // The cell height is that of the default page size, so a decoder with another size can't be
    // measured with this.
    std::vector<bool> mask;
    for (int y = 0; y < CellHeight; ++y)
      for (int x = 0; x < width; ++x)
        mask.push_back(decoder.ShownPixel(decoder.ColumnX(column) + x, row * CellHeight + y) ==
                       colour);
    return mask;
  }

  // Declared before the player, so the capture is in place while the player is built and still
  // there when it is destroyed.
  testsupport::CLogCapture log;
  CDVDTeletextData teletext;
};

} // namespace

// Gives each case a column of its own on row 1, so a single decoded row checks them all and the
// position of a difference tells which case failed.
TEST_F(TeletextCharsetsTest, DesignationsSelectG0AndG2Sets)
{
  struct Case
  {
    int designation; // 63: the page's own set
    bool g2;
    uint8_t code;
    char32_t expected;
  };
  const Case cases[] = {
      {0x20, false, 'Q', U'\u040C'}, // Cyrillic 1: Kje
      {0x20, false, 'J', U'\u0408'},
      {0x24, false, 'Q', U'\u042F'}, // Cyrillic 2: Ya
      {0x24, false, '&', U'\u044B'},
      {0x24, false, 'c', U'\u0446'},
      {0x25, false, '\\', U'\u0404'}, // Cyrillic 3: Ukrainian Ie
      {0x25, false, 'y', U'\u0456'},
      {0x37, false, 'A', U'\u0391'}, // Greek
      {0x37, false, 'R', U'\u0386'},
      {0x37, false, 'w', U'\u03C7'},
      {0x37, false, '<', U'\u00AB'},
      {0x55, false, '`', U'\u05D0'}, // Hebrew
      {0x55, false, 'z', U'\u05EA'},
      {0x55, false, '#', U'\u00A3'},
      {0x47, false, 'G', U'\u0627'}, // Arabic
      {0x57, false, '0', U'\u0660'},
      {0x01, false, '[', U'\u00C4'}, // any other: the national option, German
      {0x04, false, '@', U'\u00E0'}, // French
      {63, false, '$', U'$'}, // the page's English option
      {63, true, '#', U'\u00A3'}, // Latin G2
      {63, true, '{', U'\u00DF'},
      {63, true, 'B', U'\u00B4'},
      {63, true, 'V', U'\u20AC'},
      {0x24, true, '`', U'D'}, // Cyrillic G2
      {0x37, true, '`', U'C'}, // Greek G2
      {0x47, true, '@', U'\u00E0'}, // Arabic G2
  };
  std::string text;
  std::string expected;
  // Row addresses begin at 40, so address 41 moves the active position to row 1, where the column
  // triplets that follow then apply.
  std::vector<int> triplets = {Triplet(41, 0x04, 0)};
  int column = 0;
  for (const Case& c : cases)
  {
    // A G2 case leaves a space in the row, so its character can come only from the enhancement
    // triplet.
    text += c.g2 ? ' ' : static_cast<char>(c.code);
    AppendUtf8(expected, c.expected);
    // No triplet is sent for 63. The first such case follows the French one and still expects the
    // English '$', so a designation must not carry over into the next column.
    if (c.designation != 63)
      triplets.push_back(Triplet(column, 0x08, c.designation));
    if (c.g2)
      triplets.push_back(Triplet(column, 0x0F, c.code));
    ++column;
  }
  // The 26 cases leave 14 blank columns. More than 40 cases would make this count negative.
  expected += std::string(40 - column, ' ');
  std::vector<Bytes> packets = {Row(1, 1, text)};
  // One position, 21 designations, 7 G2 characters and the termination make 30 triplets, hence
  // three packets.
  for (Bytes& p : Enhancements(1, triplets))
    packets.push_back(p);
  Feed({{0x100, 0, packets}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x100);
  EXPECT_EQ(decoder.RowText(1), expected);
}

TEST_F(TeletextCharsetsTest, PageDefaultAndSecondSetsFromPacket28)
{
  // Default Cyrillic 2, second set Greek: ESC switches to the second set.
  std::vector<int> triplets(13, 0);
  // The second designation does not fit in the 18 bits of one triplet. Of 0x37, the low four bits,
  // 7, go to bits 14 to 17 here, and the remaining 3 opens the next triplet.
  triplets[0] = 0x24 << 7 | (0x37 & 0x0F) << 14;
  triplets[1] = 0x37 >> 4;
  Feed({{0x100,
         0,
         {Row(1, 1,
              "Q\x1b"
              "A"),
          Packet(1, 28, 0, triplets, 0)}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x100);
  // Five bytes cover three cells: two for the Cyrillic letter, one for the blank that the ESC
  // leaves and two for the Greek letter.
  EXPECT_EQ(decoder.RowText(1).substr(0, 5), "Я Α");
}

// Shows the same '!' on a Latin and an Arabic page, so that a difference between the two masks
// comes from the vertical shift and not from the character.
TEST_F(TeletextCharsetsTest, ArabicPagesDrawTwoPixelsHigher)
{
  Feed({{0x100, 0, {Row(1, 1, "!")}}, {0x200, 0, {Row(2, 1, "!"), DefaultCharset(2, 0x47)}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  const uint32_t white = decoder.GetColorRGB(7);
  Show(decoder, 0x100);
  const std::vector<bool> latin = Mask(decoder, 1, 0, white, 24);
  Show(decoder, 0x200);
  EXPECT_EQ(decoder.DefaultSubset(), 0) << "the page's subset lasts only while it is drawn";
  const std::vector<bool> arabic = Mask(decoder, 1, 0, white, 24);
  // Two empty masks would match at any offset, so the Latin one must contain ink.
  ASSERT_NE(std::count(latin.begin(), latin.end(), true), 0);
  // Each Arabic row is the Latin row two pixels further down.
  for (int y = 0; y + 2 < CellHeight; ++y)
    for (int x = 0; x < 24; ++x)
      EXPECT_EQ(arabic[y * 24 + x], latin[(y + 2) * 24 + x]) << x << "," << y;
}

// Draws each code once on row 1 through enhancement triplets alone, without a text row, then
// probes single pixels inside its cell.
TEST_F(TeletextCharsetsTest, SmoothMosaicsAndLineDrawing)
{
  struct Sample
  {
    uint8_t code;
    int x, y; // in a 24 x 20 cell
    bool foreground;
  };
  const Sample samples[] = {
      {0x3F, 0, 0, true},    {0x3F, 23, 19, true}, // full block
      {0x25, 1, 18, true},   {0x25, 22, 1, false}, // lower left triangle
      {0x35, 22, 18, true},  {0x35, 1, 18, false}, // its mirror
      {0x45, 22, 1, true},   {0x45, 1, 18, false}, // upper right
      {0x55, 1, 1, true},    {0x55, 22, 18, false}, // upper left
      {0x20, 1, 19, true},   {0x20, 1, 5, false},   {0x20, 20, 19, false}, // small wedge
      {0x3B, 1, 8, true},    {0x3B, 22, 8, false},  {0x3B, 22, 19, true}, // slanted edge
      {0x2C, 22, 10, true},  {0x2C, 1, 10, false}, // three quarters: inverse shape
      {0x4C, 1, 10, true},   {0x4C, 22, 10, false}, // left quarter
      {0x2F, 0, 0, true},    {0x2F, 3, 0, false},   {0x2F, 0, 4, false},
      {0x2F, 3, 4, true}, // half-tone
      {0x60, 0, 10, true},   {0x60, 0, 3, false}, // horizontal line
      {0x61, 12, 0, true},   {0x61, 3, 0, false}, // vertical line
      {0x65, 11, 2, true},   {0x65, 2, 9, true},    {0x65, 11, 18, false}, // corner
      {0x7B, 2, 1, true},    {0x7B, 21, 1, true},   {0x7B, 12, 1, false}, // cross
      {0x7E, 12, 10, false}, {0x7F, 12, 10, false}, // blank codes
  };
  std::vector<int> triplets = {Triplet(41, 0x04, 0)};
  std::vector<uint8_t> codes;
  // Several samples share a code, so only its first appearance gets a column; the 16 codes fit on
  // the row.
  for (const Sample& s : samples)
    if (std::find(codes.begin(), codes.end(), s.code) == codes.end())
    {
      // The size before the push is the column of the new code, so the push has to come second.
      triplets.push_back(Triplet(static_cast<int>(codes.size()), 0x02, s.code));
      codes.push_back(s.code);
    }
  Feed({{0x100, 0, Enhancements(1, triplets)}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x100);
  const uint32_t white = decoder.GetColorRGB(7);
  for (const Sample& s : samples)
  {
    // The same search order recovers the column: code 0x25 was the second one stored and lies in
    // column 1.
    const int column = static_cast<int>(std::find(codes.begin(), codes.end(), s.code) -
                                        codes.begin());
    // Many samples expect background, which an undecoded cell would show as well, so the cell must
    // first prove to be G3.
    ASSERT_EQ(decoder.PageAttr(1, column).charset, TeletextG3);
    const uint32_t pixel = decoder.ShownPixel(decoder.ColumnX(column) + s.x, CellHeight + s.y);
    EXPECT_EQ(pixel == white, s.foreground)
        << std::hex << "code 0x" << int(s.code) << std::dec << " at " << s.x << "," << s.y;
  }
}

// Puts a circle in column 1, a plain 'e' in column 2 and an accented 'e' in column 3. Four
// triplets and the termination fit in one packet, so the first packet is the whole enhancement.
TEST_F(TeletextCharsetsTest, FontShapesOfG3AndDiacritics)
{
  // G3 0x4E is a filled circle from the font; an 'e' with an acute mark
  // keeps the letter and adds the mark above it.
  Feed({{0x100,
         0,
         {Row(1, 1, "e"), Enhancements(1, {Triplet(41, 0x04, 0), Triplet(1, 0x02, 0x4E),
                                           Triplet(2, 0x09, 'e'), Triplet(3, 0x12, 'e')})
                              .front()}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x100);
  const uint32_t white = decoder.GetColorRGB(7);
  const std::vector<bool> circle = Mask(decoder, 1, 1, white, 24);
  EXPECT_GT(std::count(circle.begin(), circle.end(), true), 20);
  // The low four bits of mode 0x12 number the mark, hence 2.
  EXPECT_EQ(decoder.PageAttr(1, 3).diacritic, 2);
  const std::vector<bool> plain = Mask(decoder, 1, 2, white, 24);
  const std::vector<bool> marked = Mask(decoder, 1, 3, white, 24);
  int added = 0;
  for (size_t i = 0; i < plain.size(); ++i)
  {
    // Holds when each pixel of the plain letter is also lit in the marked one; further lit pixels
    // are counted as the mark.
    EXPECT_TRUE(!plain[i] || marked[i]) << "pixel " << i << " of the letter is lost";
    added += marked[i] && !plain[i];
  }
  EXPECT_GT(added, 3);
}

namespace
{

// 20 bytes of a downloadable character: rows of 12 dots, as two 6-dot bytes.
std::string DrcsCharacter(const std::vector<uint16_t>& rows)
{
  std::string bytes;
  for (int row = 0; row < 10; ++row)
  {
    // Rows that the caller leaves out have no dots, so the result is 20 bytes for up to ten rows.
    const uint16_t dots = row < static_cast<int>(rows.size()) ? rows[row] : 0;
    // Each byte carries six dots in its low bits, the leftmost one highest, with 0x40 set above
    // them. The row 0xFC0 becomes 0x7F and 0x40 before parity is added.
    bytes += static_cast<char>(Odd(static_cast<uint8_t>(0x40 | (dots >> 6))));
    bytes += static_cast<char>(Odd(static_cast<uint8_t>(0x40 | (dots & 0x3F))));
  }
  return bytes;
}

} // namespace

// Follows a page's DRCS link to a second page and checks which pixels its characters light up.
// Five columns cover a full character, a damaged one, one from the extension row, a code out of
// range and a global page that isn't linked.
TEST_F(TeletextCharsetsTest, DownloadableCharacters)
{
  // Character 0 is all dots; character 1 has two full rows and then a byte
  // with a parity error; character 46 comes from the extension row and is
  // its left half.
  std::string second = DrcsCharacter({0xFFF, 0xFFF, 0xFFF, 0xFFF});
  // Byte 4 opens the third dot row, at two bytes a row. 0xFF has eight bits set, which breaks odd
  // parity. The third and fourth rows are full in the data, so the pixel count below shows that
  // they are dropped.
  second[4] = static_cast<char>(0xFF);
  // 0xFC0 sets the upper six of the twelve dots, the left half of a row.
  const std::vector<uint16_t> leftHalf(10, 0xFC0);
  // The last of the four links names the DRCS page. Bit 0x40 in the character triplets selects
  // that page, and without it the global one, whose link is 0. Two characters of 20 bytes fill a
  // row, so row 24 begins with character 23 * 2 = 46.
  Feed({{0x100,
         0,
         {Packet27Links(1, {0, 0, 0, 0x1AD}),
          Enhancements(1, {Triplet(41, 0x04, 0), Triplet(41, 0x18, 0x50), Triplet(0, 0x0D, 0x40),
                           Triplet(1, 0x0D, 0x41), Triplet(2, 0x0D, 0x40 | 46),
                           Triplet(3, 0x0D, 0x40 | 48), Triplet(4, 0x0D, 0x00)})
              .front()}},
        {0x1AD,
         0,
         {Row(1, 1, DrcsCharacter(std::vector<uint16_t>(10, 0xFFF)) + second, true),
          Row(1, 24, DrcsCharacter(leftHalf), true)}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x100);
  // A link that was not decoded would leave blank cells, so it is checked before the pixels are.
  ASSERT_EQ(decoder.EnhancementPage(3), 0x1AD);
  ASSERT_EQ(decoder.PageAttr(1, 0).charset, 48);
  const uint32_t white = decoder.GetColorRGB(7);
  // Counts the white pixels of a cell on row 1; a full cell has 24 * 20 = 480.
  const auto lit = [&](int column) {
    const std::vector<bool> mask = Mask(decoder, 1, column, white, 24);
    return std::count(mask.begin(), mask.end(), true);
  };
  EXPECT_EQ(lit(0), 24 * CellHeight);
  // Two dot rows of two pixels each, then nothing.
  EXPECT_EQ(lit(1), 24 * 4);
  EXPECT_EQ(decoder.ShownPixel(decoder.ColumnX(1) + 5, CellHeight + 3), white);
  EXPECT_NE(decoder.ShownPixel(decoder.ColumnX(1) + 5, CellHeight + 4), white);
  EXPECT_EQ(lit(2), 12 * CellHeight);
  // Six dots of two pixels end at pixel 11, and pixel 12 starts the unlit half.
  EXPECT_EQ(decoder.ShownPixel(decoder.ColumnX(2) + 11, CellHeight + 10), white);
  EXPECT_NE(decoder.ShownPixel(decoder.ColumnX(2) + 12, CellHeight + 10), white);
  // Code 48 and above and a global DRCS page not named draw blank cells.
  EXPECT_EQ(lit(3), 0);
  EXPECT_EQ(lit(4), 0);
}

TEST_F(TeletextCharsetsTest, DrcsPageShowsItsCharactersAsAGrid)
{
  std::string second = DrcsCharacter({0xFFF, 0xFFF});
  // Breaks the parity of the third dot row, as in the test above; here the character has just two
  // full rows before it.
  second[4] = static_cast<char>(0xFF);
  std::vector<int> function(13, 0);
  // The low bits of the first triplet hold the page function, which DefaultCharset leaves at zero.
  // This value has the page drawn as characters and not as text.
  function[0] = 4;
  Feed({{0x1AE,
         0,
         {Row(1, 1, DrcsCharacter(std::vector<uint16_t>(10, 0xFFF)) + second, true),
          Packet(1, 28, 0, function, 0)}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x1AE);
  const uint32_t white = decoder.GetColorRGB(7);
  const uint32_t black = decoder.GetColorRGB(0);
  // Cells of 12 x 10 dots of 3 x 5 pixels, 38 pixels apart, from row 1.
  EXPECT_EQ(decoder.ShownPixel(0, CellHeight), white);
  // The last pixel of the first character: 12 * 3 - 1 across and 10 * 5 - 1 down. Pixels 36 and 37
  // are the gap, which stays at 0.
  EXPECT_EQ(decoder.ShownPixel(35, CellHeight + 49), white);
  EXPECT_EQ(decoder.ShownPixel(37, CellHeight), 0u);
  EXPECT_EQ(decoder.ShownPixel(38, CellHeight + 9), white);
  EXPECT_EQ(decoder.ShownPixel(38, CellHeight + 10), black);
  EXPECT_EQ(decoder.ShownPixel(38 * 2 + 3, CellHeight), black); // padding spaces: dot 0 only
  EXPECT_EQ(decoder.PageChar(5, 5), 255);
}

namespace
{

std::string TrimRight(std::string text)
{
  // For a text of spaces only, or an empty one, the search returns npos, and adding one wraps to
  // 0, so the whole text goes.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The pages of one -txt_page run of FFmpeg's teletext decoder (libzvbi):
// 25 lines of text each.
std::vector<std::vector<std::string>> FFmpegPages(const std::string& ts, int page)
{
  char number[8];
  // Page numbers are hexadecimal digits, so 0x150 has to be passed as 150 and not as its decimal
  // value.
  std::snprintf(number, sizeof(number), "%X", page);
  std::string srt;
  // Chopping is turned off to keep the header row and the leading spaces, so that line and column
  // positions agree with the decoder's rows. EXPECT is used since ASSERT can't return from a
  // function with a result.
  EXPECT_EQ(testsupport::RunToolForOutput({"ffmpeg",
                                           "-hide_banner",
                                           "-loglevel",
                                           "error",
                                           "-txt_format",
                                           "text",
                                           "-txt_page",
                                           number,
                                           "-txt_chop_top",
                                           "0",
                                           "-txt_chop_spaces",
                                           "0",
                                           "-i",
                                           ts,
                                           "-map",
                                           "0:s",
                                           "-c:s",
                                           "srt",
                                           "-f",
                                           "srt",
                                           "-"},
                                          srt),
            0);
  std::vector<std::vector<std::string>> pages;
  std::vector<std::string> block;
  // A cue is stored when a blank line follows it; the added newline supplies one for the last cue.
  std::istringstream lines(srt + "\n");
  std::string line;
  while (std::getline(lines, line))
  {
    // With CRLF line ends, a blank line would otherwise hold a '\r' and not count as the end of a
    // cue.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty())
    {
      block.push_back(line);
      continue;
    }
    // Number and times first.
    if (block.size() > 2)
      pages.emplace_back(block.begin() + 2, block.end());
    block.clear();
  }
  return pages;
}

} // namespace

// Runs one generated stream through both decoders and compares the text of each subpage, row by
// row.
TEST_F(TeletextCharsetsTest, PagesEqualFFmpegsTeletextDecoder)
{
  testsupport::CTempFolder folder("pemtar-teletext-text");
  const std::string ts = (folder / "pages.ts").string();
  ASSERT_EQ(testsupport::RunTool(
                {std::string(PEMTAR_SOURCE_DIR) + "/tools/make-teletext-ts", ts, "--national"}),
            0);
  for (const Bytes& pes : testsupport::teletext::TransportStreamPayloads(ts))
    teletext.DecodePES(pes.data(), static_cast<int>(pes.size()));
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());

  // Subpages are listed in the order in which FFmpeg is expected to output them, since the two
  // lists are matched by index.
  const std::pair<int, std::vector<int>> pages[] = {{0x100, {0}}, {0x150, {1, 2}}, {0x200, {0}}};
  for (const auto& [page, subPages] : pages)
  {
    const std::vector<std::vector<std::string>> expected = FFmpegPages(ts, page);
    ASSERT_EQ(expected.size(), subPages.size()) << std::hex << page;
    for (size_t i = 0; i < subPages.size(); ++i)
    {
      SCOPED_TRACE(testing::Message() << std::hex << page << "/" << subPages[i]);
      ASSERT_EQ(expected[i].size(), 25u);
      // Two blank pages would compare equal, so the first row below the header must hold text.
      ASSERT_NE(TrimRight(expected[i][1]), "");
      TeletextCache* cache = teletext.GetTeletextCache();
      cache->page = page;
      // Show would take the subpage from the table, which names just one; here each subpage has to
      // be chosen directly.
      cache->subPage = subPages[i];
      cache->subPageLocked = true;
      cache->pageUpdate = true;
      decoder.RenderPage();
      // The page number in front of the header is each decoder's own.
      const std::string header = expected[i][0];
      // Eight columns are dropped on this side, and everything up to the first space on FFmpeg's.
      EXPECT_EQ(TrimRight(decoder.RowText(0).substr(8)),
                TrimRight(header.substr(header.find(' ') + 1)));
      for (int row = 1; row < 25; ++row)
        EXPECT_EQ(TrimRight(decoder.RowText(row)), TrimRight(expected[i][row])) << row;
    }
  }
}

TEST_F(TeletextCharsetsTest, DrawnPageInksTheCellsFFmpegsBitmapInks)
{
  // At 12 x 10 pixels a cell both draw the same grid. Blank cells match
  // pixel for pixel; the glyphs differ by a quarter to a third of a cell's
  // pixels, since libzvbi draws its own bitmap font with strokes two pixels
  // wide, so for those the cell must be inked in both.
  testsupport::CTempFolder folder("pemtar-teletext-bitmap");
  const std::string ts = (folder / "pages.ts").string();
  ASSERT_EQ(testsupport::RunTool(
                {std::string(PEMTAR_SOURCE_DIR) + "/tools/make-teletext-ts", ts, "--national"}),
            0);
  std::string rgb;
  ASSERT_EQ(testsupport::RunToolForOutput(
                {"ffmpeg",
                 "-hide_banner",
                 "-loglevel",
                 "error",
                 "-txt_format",
                 "bitmap",
                 "-txt_page",
                 "100",
                 "-txt_chop_top",
                 "0",
                 "-i",
                 ts,
                 "-filter_complex",
                 "color=c=black:s=480x250:d=3[c];[c][0:s]overlay=eof_action=pass",
                 "-ss",
                 "0.5",
                 "-frames:v",
                 "1",
                 "-f",
                 "rawvideo",
                 "-pix_fmt",
                 "gray",
                 "-"},
                rgb),
            0);
  // Gray output has one byte a pixel, so one frame of the asked size is 120000 bytes. The pixel
  // loops below index it without further checks.
  ASSERT_EQ(rgb.size(), 480u * 250u);
  for (const Bytes& pes : testsupport::teletext::TransportStreamPayloads(ts))
    teletext.DecodePES(pes.data(), static_cast<int>(pes.size()));
  // 480 by 250 pixels give the same 12 by 10 cells as FFmpeg's bitmap, so one pair of coordinates
  // serves both images.
  CTeletextDecoder decoder(Source({480, 250}));
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x100);

  std::string unequal;
  // Columns 0 to 7 of the header are skipped, since each decoder puts its own page number there.
  for (int row = 0; row < 24; ++row)
    for (int column = row == 0 ? 8 : 0; column < 40; ++column)
    {
      int theirs = 0;
      int ours = 0;
      for (int y = row * 10; y < row * 10 + 10; ++y)
        for (int x = column * 12; x < column * 12 + 12; ++x)
        {
          // The cast matters where char is signed: bright values above 127 would turn negative and
          // count as dark.
          const bool their = static_cast<uint8_t>(rgb[y * 480 + x]) > 128;
          const uint32_t pixel = decoder.ShownPixel(x, y);
          // Averages the three colour channels and leaves out the top byte, so a transparent pixel
          // of value 0 counts as dark.
          const bool our = (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3 >
                           128;
          theirs += their;
          ours += our;
        }
      // Only ink on one side and none on the other counts as a difference. Collecting row/column
      // pairs lets one failure list all such cells.
      if ((theirs == 0) != (ours == 0))
        unequal += " " + std::to_string(row) + "/" + std::to_string(column);
    }
  EXPECT_EQ(unequal, "");
}
