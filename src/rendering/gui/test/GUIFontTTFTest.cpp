/*
 * Checks a font file without a graphics device: glyph metrics, the glyph texture, the layout of
 * runs into quads, the run cache, fallback fonts and the sharing of file bytes. FontFileTest loads
 * a sans font at size 24 into an in-memory font file whose flushed vertices, texture growths and
 * coverage can be read. Expected values are worked out again from glyph advances or come from an
 * outside tool. GetCharacter caches what it is asked for and can grow the texture, which drops
 * cached runs, so the order of calls within a test matters. The last two tests stand outside the
 * fixture and open fonts of their own.
 */
#include "rendering/gui/GUIFontTTF.h"

#include "rendering/gui/test/GUIFontTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace fonttest;

namespace
{

// In a styled character the style flags start at bit 24 and the colour index at bit 16, above the
// character code.
constexpr std::uint32_t kItalic = STYLE_ITALICS << 24;

class FontFileTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterProtocolsOnce();
    // This is the skin's own size, so the scale is 1 and GUI positions equal font pixels.
    SetScreen(1280, 720);
    ASSERT_TRUE(m_font->Load(kSans, 24.0f, 1.0f, false));
  }

  // A character without a glyph, such as a carriage return, counts as 0.
  float Advance(StyledChar ch)
  {
    const CCachedGlyph* glyph = m_font->GetCharacter(ch);
    return glyph ? glyph->advance : 0.0f;
  }

  // The quads of one run queued on its own batch.
  std::vector<SVertex> Queue(const std::wstring& text, float x, float y, std::uint32_t alignment,
                             float maxWidth, const ColorTable& colors = {0xFFFFFFFF},
                             bool scrolling = false)
  {
    // Older flushes are dropped first, so back() below belongs to this run, and a run that draws
    // nothing gives an empty vector.
    m_font->flushes.clear();
    m_font->QueueText(x, y, colors, Styled(text), alignment, maxWidth, scrolling);
    // Four vertices a glyph: 0 and 3 lie on its left edge, 1 and 2 on its right, so glyph q starts
    // at index q * 4.
    return m_font->flushes.empty() ? std::vector<SVertex>() : m_font->flushes.back().vertices;
  }

  std::unique_ptr<CMemoryFontFile> m_font = std::make_unique<CMemoryFontFile>();
};

TEST_F(FontFileTest, AsciiAdvancesMatchTheFontsHorizontalMetrics)
{
  const HorizontalMetrics metrics = ReadHorizontalMetrics(kSans);
  ASSERT_GT(metrics.unitsPerEm, 0) << "fontTools could not read " << kSans;
  // The printable ASCII characters, space to tilde.
  ASSERT_EQ(95u, metrics.advances.size());
  for (const auto& [code, units] : metrics.advances)
  {
    const CCachedGlyph* glyph = m_font->GetCharacter(static_cast<StyledChar>(code));
    ASSERT_NE(nullptr, glyph) << code;
    // Font units become pixels by size over units per em: 1024 units in a font of 2048 per em make
    // 12 pixels at size 24. The tolerance of 1 leaves room for rounding to whole pixels.
    EXPECT_NEAR(glyph->advance, units * 24.0 / metrics.unitsPerEm, 1.0) << "character " << code;
  }
}

TEST_F(FontFileTest, MeasuredTextIsTheSumOfAdvancesWithTheLastGlyphWhole)
{
  const StyledText cases[] = {Styled(L"Hello World"), Styled(L"AVAV"), Styled(L"fjord"),
                              Styled(L"half", kItalic), Styled(L"f", kItalic)};
  for (const StyledText& text : cases)
  {
    float expected = 0.0f;
    // The glyphs before the last count by their advance alone, with no kerning; a pair such as
    // "AV" would give it away.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
      expected += Advance(text[i]);
    const CCachedGlyph last = *m_font->GetCharacter(text.back());
    // The last glyph counts up to the right edge of its bitmap if that lies past its advance: a
    // bitmap 12 wide at offset 1 with an advance of 11 measures 13.
    expected += std::max(last.right - last.left + last.offsetX, last.advance);
    EXPECT_FLOAT_EQ(expected, m_font->MeasureText(text));
  }

  // A slanted last glyph reaches past its advance; a carriage return has no glyph.
  const StyledText italicF = Styled(L"f", kItalic);
  EXPECT_GT(m_font->MeasureText(italicF), Advance(italicF[0]));
  EXPECT_EQ(nullptr, m_font->GetCharacter(L'\r'));
  EXPECT_FLOAT_EQ(m_font->MeasureText(Styled(L"ab")), m_font->MeasureText(Styled(L"a\rb")));
}

TEST_F(FontFileTest, GlyphTextureGrowsOneRowAtATimeAndKeepsItsGlyphs)
{
  // A texture row is one pixel taller than the cell.
  const unsigned int row = static_cast<unsigned int>(m_font->GetCellHeight() + 1);
  // Loading cached "." into a texture exactly one row high.
  ASSERT_EQ(std::vector<unsigned int>{row}, m_font->growths);
  EXPECT_EQ(row, m_font->GetTextureHeight());
  EXPECT_GT(m_font->m_ellipsesWidth, 0.0f);

  // Glyph and pixels are copied now, to be compared with what the texture holds after it has
  // grown.
  const CCachedGlyph dot = *m_font->GetCharacter(L'.');
  std::vector<unsigned char> dotPixels;
  // Right and bottom are exclusive, so a glyph whose edges are all 0 covers no pixel.
  for (int y = static_cast<int>(dot.top); y < static_cast<int>(dot.bottom); ++y)
    for (int x = static_cast<int>(dot.left); x < static_cast<int>(dot.right); ++x)
      dotPixels.push_back(m_font->Coverage(x, y));
  // An empty list would let the comparison at the end pass without looking at a pixel.
  ASSERT_FALSE(dotPixels.empty());

  // A space takes no texture space.
  const CCachedGlyph space = *m_font->GetCharacter(L' ');
  EXPECT_EQ(0.0f, space.left + space.top + space.right + space.bottom);
  EXPECT_GT(space.advance, 0.0f);
  EXPECT_EQ(1u, m_font->growths.size());

  // A run cached before a growth is dropped by it.
  m_font->QueueText(0, 0, {0xFFFFFFFF}, Styled(L"."), 0, 0, false);
  EXPECT_EQ(1u, m_font->GetAbsoluteCache().Size());

  // How many letters fit in a row depends on the font, so letters are added until the texture has
  // grown twice more.
  for (wchar_t c = L'A'; m_font->growths.size() < 3; ++c)
    ASSERT_NE(nullptr, m_font->GetCharacter(c));
  EXPECT_EQ((std::vector<unsigned int>{row, 2 * row, 3 * row}), m_font->growths);
  EXPECT_EQ(0u, m_font->GetAbsoluteCache().Size());

  // The place in the texture is in pixels and must not move: new rows are added to the height, and
  // the old coverage stays where it was.
  const CCachedGlyph after = *m_font->GetCharacter(L'.');
  EXPECT_EQ(dot.left, after.left);
  EXPECT_EQ(dot.top, after.top);
  std::size_t i = 0;
  for (int y = static_cast<int>(dot.top); y < static_cast<int>(dot.bottom); ++y)
    for (int x = static_cast<int>(dot.left); x < static_cast<int>(dot.right); ++x)
      EXPECT_EQ(dotPixels[i++], m_font->Coverage(x, y));
}

TEST_F(FontFileTest, StyleBitsSelectGlyphVariantsButCaseBitsDoNot)
{
  const CCachedGlyph* plain = m_font->GetCharacter(L'a');
  // Key and advance are copied, so the checks below do not depend on the pointer staying good
  // while more glyphs are cached.
  const std::uint32_t plainKey = plain->key;
  const float plainAdvance = plain->advance;
  std::vector<std::uint32_t> keys{plainKey};
  for (const std::uint32_t style : {STYLE_BOLD, STYLE_ITALICS, STYLE_LIGHT})
  {
    const CCachedGlyph* variant = m_font->GetCharacter(L'a' | (style << 24));
    ASSERT_NE(nullptr, variant);
    // The style moves from bit 24 of the styled character to bit 16 of the key, directly above the
    // 16-bit character code.
    EXPECT_EQ((style << 16) | L'a', variant->key);
    keys.push_back(variant->key);
  }
  EXPECT_GT(m_font->GetCharacter(L'a' | (STYLE_BOLD << 24))->advance, plainAdvance);
  // Sorting brings equal keys side by side, so adjacent_find reaches the end only if all four
  // differ.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys.end(), std::adjacent_find(keys.begin(), keys.end()));

  // The same pointer, not just an equal glyph: the case flags take no part in the lookup, and the
  // letter is not changed here.
  EXPECT_EQ(m_font->GetCharacter(L'a'),
            m_font->GetCharacter(L'a' | ((STYLE_UPPERCASE | STYLE_CAPITALIZE) << 24)));
}

TEST_F(FontFileTest, RunsAlignTruncateAndJustify)
{
  const std::wstring text = L"Hello World";
  const float width = m_font->MeasureText(Styled(text));
  const CCachedGlyph h = *m_font->GetCharacter(L'H');
  const float x = 300.0f;

  // With x at 300, right-aligned text starts a full width to the left and centred text half a
  // width. Right-aligned text cut to 60 starts at 240, as if it filled the limit.
  struct Case
  {
    std::uint32_t alignment;
    float maxWidth;
    float firstLeft; // pen position of the first glyph
  } cases[] = {
      {TEXT_ALIGN_LEFT, 0, x},
      {TEXT_ALIGN_RIGHT, 0, x - width},
      {TEXT_ALIGN_CENTER_X, 0, x - width / 2},
      {TEXT_ALIGN_RIGHT | TEXT_ALIGN_TRUNCATED, 60, x - 60},
      {TEXT_ALIGN_TRUNCATED, width + 10, x}, // fits: not truncated
  };
  for (const Case& c : cases)
  {
    const auto quads = Queue(text, x, 20, c.alignment, c.maxWidth);
    ASSERT_FALSE(quads.empty()) << c.alignment;
    // The left edge is rounded to the nearest whole pixel: a pen at 300 with an offset of 1.25
    // gives floor(301.75) = 301.
    EXPECT_EQ(std::floor(c.firstLeft + h.offsetX + 0.5f), quads[0].x) << c.alignment;
  }

  // Truncated: the glyphs that fit with three dots, then the dots.
  const CCachedGlyph dot = *m_font->GetCharacter(L'.');
  const auto truncated = Queue(text, 0, 0, TEXT_ALIGN_TRUNCATED, 60);
  float pen = 0.0f;
  std::size_t kept = 0;
  for (const wchar_t c : text)
  {
    const float advance = Advance(c);
    // A glyph stays only if three dots still fit after it. With dots of 8 and a glyph of 12, a pen
    // at 24 just fits, 24 + 12 + 24 = 60, and a pen at 25 does not.
    if (pen + advance + 3 * dot.advance > 60)
      break;
    pen += advance;
    // A space moves the pen but makes no quad.
    if (c != L' ')
      ++kept;
  }
  ASSERT_EQ((kept + 3) * 4, truncated.size());
  // A quad is known as a dot by its texture coordinate, the glyph's left edge over the texture
  // width.
  for (std::size_t q = kept; q < kept + 3; ++q)
    EXPECT_FLOAT_EQ(dot.left / m_font->GetTextureWidth(), truncated[q * 4].u);
  EXPECT_LE(truncated.back().x, 60.0f);

  // Justified: the one space takes up the slack, so "W" starts where the
  // maximum width minus "World" leaves it.
  const float maxWidth = 300.0f;
  const auto justified = Queue(text, 0, 0, TEXT_ALIGN_JUSTIFIED, maxWidth);
  float sum = 0.0f;
  for (const wchar_t c : text)
    sum += Advance(c);
  const CCachedGlyph w = *m_font->GetCharacter(L'W');
  const float wPen = Advance(L'H') + Advance(L'e') + 2 * Advance(L'l') + Advance(L'o') +
                     Advance(L' ') + (maxWidth - sum);
  // Eleven characters less the space make ten quads; "Hello" takes quads 0 to 4, so "W" is quad 5.
  ASSERT_EQ(10u * 4, justified.size());
  EXPECT_EQ(std::floor(wPen + w.offsetX + 0.5f), justified[5 * 4].x);
}

TEST_F(FontFileTest, RunsTakeTheirColoursFromTheTable)
{
  StyledText text = Styled(L"ab");
  // Sets colour index 1 on "b"; "a" keeps index 0, and the "c" added below asks for index 7 of a
  // table of two.
  text[1] |= 1u << 16;
  StyledText outside = Styled(L"c", 7u << 16);
  text.push_back(outside[0]);
  m_font->flushes.clear();
  m_font->QueueText(0, 0, {0xFF0000FF, 0x80FF0000}, text, 0, 0, false);
  ASSERT_FALSE(m_font->flushes.empty());
  const auto& quads = m_font->flushes.back().vertices;
  ASSERT_EQ(12u, quads.size());
  // Vertex colours are floats from 0 to 1: 0xFF0000FF gives a blue of 1, and the alpha 0x80 of the
  // second entry becomes 128 / 255.
  EXPECT_EQ(1.0f, quads[0].b);
  EXPECT_EQ(1.0f, quads[4].r);
  EXPECT_NEAR(128 / 255.0f, quads[4].a, 1e-6);
  EXPECT_EQ(1.0f, quads[8].b); // index past the table: the first colour
}

TEST_F(FontFileTest, GlyphsKeepTheirWidthWhereverTheyLand)
{
  const CCachedGlyph h = *m_font->GetCharacter(L'H');
  const float width = h.right - h.left;
  // The positions lie on, below and above a half pixel. If the two edges were rounded separately,
  // the width could change by a pixel from one position to another; it has to equal the bitmap's
  // width at all of them.
  for (const float x : {10.0f, 10.3f, 10.5f, 10.7f, 11.2f, 255.49f})
  {
    const auto quads = Queue(L"H", x, 0, 0, 0);
    ASSERT_EQ(4u, quads.size()) << x;
    EXPECT_EQ(width, quads[1].x - quads[0].x) << x;
    EXPECT_EQ(width, quads[2].x - quads[3].x) << x;
    EXPECT_EQ(quads[0].x, std::floor(quads[0].x)) << x;
  }
  // Scrolling text is not rounded.
  const auto scrolled = Queue(L"H", 10.3f, 0, 0, 0, {0xFFFFFFFF}, true);
  EXPECT_FLOAT_EQ(10.3f + h.offsetX, scrolled[0].x);
}

TEST_F(FontFileTest, AnUnchangedRunComesFromTheCache)
{
  const auto first = Queue(L"Label", 10, 10, 0, 0);
  EXPECT_EQ(1u, m_font->GetAbsoluteCache().Size());
  const auto second = Queue(L"Label", 10, 10, 0, 0);
  ASSERT_EQ(first.size(), second.size());
  // Bitwise equality of all vertices; the ASSERT on the sizes keeps the comparison within both
  // arrays.
  EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(SVertex)));
  EXPECT_EQ(1u, m_font->GetAbsoluteCache().Size());
  // The position is part of what this cache matches on, so the same text at another x adds an
  // entry.
  Queue(L"Label", 20, 10, 0, 0);
  EXPECT_EQ(2u, m_font->GetAbsoluteCache().Size());
}

TEST_F(FontFileTest, QuadsAreScaledToTheScreen)
{
  // Skin 1280 x 720 on 1920 x 1080: the font's pixels are screen pixels.
  SetScreen(1920, 1080);
  const CCachedGlyph h = *m_font->GetCharacter(L'H');
  const auto quads = Queue(L"HH", 100, 100, 0, 0);
  ASSERT_EQ(8u, quads.size());
  // The scale is 1920 / 1280 = 1.5, so GUI position 100 becomes 150, while the glyph's offset and
  // width are already in screen pixels and are not scaled.
  EXPECT_EQ(std::floor(150 + h.offsetX + 0.5f), quads[0].x);
  EXPECT_EQ(h.right - h.left, quads[1].x - quads[0].x);
  // Both left edges are rounded, so their distance may differ from the advance by up to a pixel.
  EXPECT_NEAR(h.advance, quads[4].x - quads[0].x, 1.0f);
  EXPECT_EQ(std::floor(150 + h.offsetY + 0.5f), quads[0].y);
  SetScreen(1280, 720);
}

// The coverage of a cached glyph's bitmap, row by row.
std::vector<unsigned char> Bitmap(const CMemoryFontFile& font, const CCachedGlyph& glyph)
{
  std::vector<unsigned char> pixels;
  for (int y = static_cast<int>(glyph.top); y < static_cast<int>(glyph.bottom); ++y)
    for (int x = static_cast<int>(glyph.left); x < static_cast<int>(glyph.right); ++x)
      pixels.push_back(font.Coverage(x, y));
  return pixels;
}

// A character the skin's font lacks is drawn from an installed font that has
// it, for the regular and the bold face alike: no hollow box. The font the
// renderer names must map the character in its own tables (read by fontTools,
// apart from fontconfig and FreeType), and what is cached is that glyph, not
// the box drawn for a character no font has.
TEST(FontFallbackTest, AGlyphTheFontLacksIsDrawnFromAnInstalledFontThatHasIt)
{
  RegisterProtocolsOnce();
  SetScreen(1280, 720);
  const std::pair<const char*, std::wstring> scripts[] = {
      {"Japanese", L"夜の駅"}, {"Chinese", L"中文字幕"}, {"Korean", L"한국어"},
      {"Russian", L"Привет"},  {"Greek", L"Ελλάδα"},     {"Arabic", L"عربي"},
      {"Hebrew", L"עברית"}};
  // Prints the pairs of font path and character code that the font's own table does not map, so no
  // output means success. The line is split at its last space, which keeps a path with spaces
  // whole, and fontNumber=0 takes the first face of a collection.
  std::string oracle = "import sys\n"
                       "from fontTools.ttLib import TTFont\n"
                       "maps = {}\n"
                       "for line in open(sys.argv[1], encoding='utf-8'):\n"
                       "    path, code = line.rstrip('\\n').rsplit(' ', 1)\n"
                       "    if path not in maps:\n"
                       "        maps[path] = TTFont(path, fontNumber=0).getBestCmap()\n"
                       "    if int(code) not in maps[path]:\n"
                       "        print(path, code)\n";
  std::string asked;
  for (const std::string& file : {kSans, kDejaVuDir + "DejaVuSans-Bold.ttf"})
  {
    CMemoryFontFile font;
    ASSERT_TRUE(font.Load(file, 30.0f, 1.0f, false)) << file;
    // A character the font has must come from the loaded file itself, not from a fallback.
    EXPECT_EQ(file, font.GlyphSource(L'A'));
    // U+FFFF is no character: no font has it, and its glyph is the box.
    EXPECT_EQ("", font.GlyphSource(0xFFFF));
    const CCachedGlyph* boxGlyph = font.GetCharacter(0xFFFF);
    ASSERT_NE(nullptr, boxGlyph);
    const std::vector<unsigned char> box = Bitmap(font, *boxGlyph);
    // If the box had no pixels, being different from it below would mean nothing.
    ASSERT_FALSE(box.empty());
    for (const auto& [script, text] : scripts)
    {
      for (const wchar_t ch : text)
      {
        const std::string source = font.GlyphSource(static_cast<StyledChar>(ch));
        ASSERT_FALSE(source.empty()) << script << " U+" << std::hex << static_cast<int>(ch);
        // One line for the script: the path, a space and the code in decimal, as its int()
        // expects.
        asked += source + " " + std::to_string(static_cast<int>(ch)) + "\n";
        const CCachedGlyph* glyph = font.GetCharacter(static_cast<StyledChar>(ch));
        ASSERT_NE(nullptr, glyph) << script;
        EXPECT_GT(glyph->advance, 0.0f) << script;
        const std::vector<unsigned char> pixels = Bitmap(font, *glyph);
        EXPECT_FALSE(pixels.empty()) << script;
        EXPECT_NE(box, pixels) << script << " U+" << std::hex << static_cast<int>(ch);
      }
    }
  }
  testsupport::CTempFolder folder("pemtar-fontfallback");
  const std::string list = (folder.Root() / "asked.txt").string();
  // The temporary stream is closed at the end of this statement, so the list is complete on disk
  // before the tool reads it.
  std::ofstream(list) << asked;
  std::string unmapped;
  // The exit status is checked as well, because a script that failed early could also leave the
  // output empty.
  ASSERT_EQ(0, testsupport::RunToolForOutput({"/usr/bin/python3", "-c", oracle, list}, unmapped));
  EXPECT_EQ("", unmapped);
}

// A skin asks for one file at many sizes: the faces share one copy of it,
// mapped rather than read (only the pages a face reads stay resident), and
// a file replaced once every face has closed is read again.
TEST(FontFileBytesTest, FacesOfOneFileShareItsBytesUntilTheLastCloses)
{
  RegisterProtocolsOnce();
  testsupport::CTempFolder folder("pemtar-fontbytes");
  ASSERT_TRUE(folder.IsValid());
  const std::filesystem::path path = folder.Root() / "face.ttf";
  std::filesystem::copy_file(kSans, path);
  CFreeTypeLibrary& library = CFreeTypeLibrary::GetInstance();

  std::shared_ptr<const CFontFileBytes> small;
  std::shared_ptr<const CFontFileBytes> large;
  // The last argument receives a shared reference to the file's bytes; holding it keeps them alive
  // beside the face.
  FT_Face smallFace = library.OpenFace(path.string(), 20.0f, 1.0f, small);
  FT_Face largeFace = library.OpenFace(path.string(), 60.0f, 1.0f, large);
  ASSERT_NE(nullptr, smallFace);
  ASSERT_NE(nullptr, largeFace);
  ASSERT_NE(nullptr, small);
  // The same object, not two equal copies, although the sizes asked for differ.
  EXPECT_EQ(small.get(), large.get());
  EXPECT_TRUE(small->IsMapped());
  EXPECT_EQ(std::filesystem::file_size(kSans), small->size());

  // The faces close before the last references to their bytes go, and both have to happen before
  // the file is replaced: a reference still held would keep the old contents shared under this
  // path.
  library.CloseFace(smallFace);
  library.CloseFace(largeFace);
  small.reset();
  large.reset();
  std::filesystem::copy_file(kSerif, path, std::filesystem::copy_options::overwrite_existing);
  std::shared_ptr<const CFontFileBytes> replaced;
  FT_Face replacedFace = library.OpenFace(path.string(), 20.0f, 1.0f, replaced);
  ASSERT_NE(nullptr, replacedFace);
  ASSERT_NE(nullptr, replaced);
  // The file size tells which font was read, as the path is the same as before.
  EXPECT_EQ(std::filesystem::file_size(kSerif), replaced->size());
  library.CloseFace(replacedFace);

  std::shared_ptr<const CFontFileBytes> missing;
  // A file that does not exist gives a null face and leaves the bytes empty.
  EXPECT_EQ(nullptr, library.OpenFace((folder.Root() / "none.ttf").string(), 20.0f, 1.0f, missing));
  EXPECT_EQ(nullptr, missing);
}

} // namespace
