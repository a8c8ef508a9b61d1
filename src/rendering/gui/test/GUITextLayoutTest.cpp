/*
 * Checks two stages of GUI text: markup parsed into packed character words, and those words laid
 * out in lines and drawn. The markup tests call the static functions of CGUITextLayout and compare
 * whole words, so a wrong style or colour bit fails as surely as a wrong letter. The layout tests
 * first load a font into an in-memory glyph texture, then look at the lines or at the vertex
 * batches that the font file recorded. Widths are measured with the loaded font, so limits follow
 * its metrics.
 */
#include "rendering/gui/GUITextLayout.h"

#include "core/CharsetConverter.h"
#include "core/VRINTinyXML.h"
#include "gui/GUIColorManager.h"
#include "rendering/gui/test/GUIFontTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace fonttest;

namespace
{

// The style flags sit from bit 24 of a character word up, so a flag of 1 becomes 0x01000000.
constexpr std::uint32_t Style(std::uint32_t bits)
{
  return bits << 24;
}
// The colour index takes bits 16 to 23: index 2 becomes 0x00020000. An index above 255 would spill
// into the style bits.
constexpr std::uint32_t Colour(std::uint32_t index)
{
  return index << 16;
}

// A run of text whose characters share one style and colour word.
struct Segment
{
  const wchar_t* text;
  std::uint32_t word;
};

// Builds the wanted result by appending the runs in order. No boundary is kept between them, so
// two runs with the same word equal one longer run.
StyledText Expected(std::initializer_list<Segment> segments)
{
  StyledText text;
  for (const Segment& s : segments)
    CGUITextLayout::AppendStyled(std::wstring(s.text), s.word, text);
  return text;
}

// Masks off the style and colour bits. Comparisons of lines made through this see the letters and
// their order, but not how they are drawn.
std::wstring Units(const StyledText& text)
{
  std::wstring units;
  for (const StyledChar c : text)
    units.push_back(static_cast<wchar_t>(c & 0xFFFF));
  return units;
}

// A tag counts only when its partner is there: a lone opening tag stays as text. A closing tag
// alone does work when the starting style already has the bit, as in the bold case. Capitals
// restart at each run, which is why the bold tag inside "hello world" yields "He", "Llo Wo",
// "Rld". The sharp s has no single capital letter and stays.
TEST(TextMarkupTest, TagsBecomeStyleAndColourBits)
{
  struct Case
  {
    const wchar_t* markup;
    std::uint32_t fontStyle;
    StyledText expected;
  } cases[] = {
      {L"[B]bold", 0, Expected({{L"[B]bold", 0}})},
      {L"a[B]b[/B]c", 0, Expected({{L"a", 0}, {L"b", Style(STYLE_BOLD)}, {L"c", 0}})},
      {L"a[/B]b", STYLE_BOLD, Expected({{L"a", Style(STYLE_BOLD)}, {L"b", 0}})},
      {L"[I]i[/I][LIGHT]l[/LIGHT]", 0,
       Expected({{L"i", Style(STYLE_ITALICS)}, {L"l", Style(STYLE_LIGHT)}})},
      {L"[COLOR FFFF0000]x[/COLOR]y[COLOR FFFF0000]z[/COLOR]", 0,
       Expected({{L"x", Colour(1)}, {L"y", 0}, {L"z", Colour(1)}})},
      {L"[COLOR FFFF0000]x", 0, Expected({{L"[COLOR FFFF0000]x", 0}})},
      {L"a[CR]b[/CR]", 0, Expected({{L"a\nb[/CR]", 0}})},
      {L"[UPPERCASE]stra\u00dfe[/UPPERCASE]", 0,
       Expected({{L"STRA\u00dfE", Style(STYLE_UPPERCASE)}})},
      {L"[LOWERCASE]ABC[/LOWERCASE]", 0, Expected({{L"abc", Style(STYLE_LOWERCASE)}})},
      {L"[CAPITALIZE]he[B]llo wo[/B]rld[/CAPITALIZE]", 0,
       Expected({{L"He", Style(STYLE_CAPITALIZE)},
                 {L"Llo Wo", Style(STYLE_CAPITALIZE | STYLE_BOLD)},
                 {L"Rld", Style(STYLE_CAPITALIZE)}})},
      {L"[X]unknown[", 0, Expected({{L"[X]unknown[", 0}})},
  };
  for (const Case& c : cases)
  {
    // A new table for each case, since the colour indices expected above count from an empty one.
    ColorTable colors;
    StyledText parsed;
    CGUITextLayout::ParseMarkup(c.markup, c.fontStyle, 0xFF123456, colors, parsed);
    EXPECT_EQ(c.expected, parsed) << Units(parsed).size();
    ASSERT_FALSE(colors.empty());
    // Entry 0 holds the colour passed in, so characters outside colour tags carry index 0.
    EXPECT_EQ(0xFF123456u, colors[0]);
  }

  // Closing an inner colour returns to the outer one. The last "r" uses index 1 again instead of
  // adding a third colour, so the table ends with three entries.
  ColorTable colors;
  StyledText parsed;
  CGUITextLayout::ParseMarkup(L"[COLOR FFFF0000]r[COLOR FF00FF00]g[/COLOR]r[/COLOR]", 0, 0, colors,
                              parsed);
  EXPECT_EQ((ColorTable{0, 0xFFFF0000, 0xFF00FF00}), colors);
  EXPECT_EQ(Expected({{L"r", Colour(1)}, {L"g", Colour(2)}, {L"r", Colour(1)}}), parsed);
}

// An escaped text is drawn as written, inside the markup around it too;
// the tags around it still pair only with each other.
TEST(TextMarkupTest, EscapedTextOpensNoTag)
{
  // Markup is escaped as UTF-8 but parsed as wide text, hence the conversion between the two.
  const auto escaped = [](const std::string& text) {
    std::wstring wide;
    CCharsetConverter::Utf8ToWide(CGUITextLayout::EscapeMarkup(text), wide, false);
    return wide;
  };
  // In the cases with an unescaped opening tag and an escaped closing one, the opening tag finds
  // no partner and is itself shown as text. Escaping protects tags but not letters: inside
  // UPPERCASE, "[b]" still turns into "[B]".
  struct Case
  {
    std::wstring markup;
    StyledText expected;
  } cases[] = {
      {escaped("[B]x[/B] [COLOR red]y[/COLOR][CR][I]z[/I]"),
       Expected({{L"[B]x[/B] [COLOR red]y[/COLOR][CR][I]z[/I]", 0}})},
      {L"[B]" + escaped("[/B]x") + L"[/B]", Expected({{L"[/B]x", Style(STYLE_BOLD)}})},
      {L"[B]" + escaped("a[/B]"), Expected({{L"[B]a[/B]", 0}})},
      {L"[COLOR FFFF0000]" + escaped("[/COLOR]"), Expected({{L"[COLOR FFFF0000][/COLOR]", 0}})},
      {L"[UPPERCASE]" + escaped("[b]") + L"[/UPPERCASE]",
       Expected({{L"[B]", Style(STYLE_UPPERCASE)}})},
      // A mark already in a text from outside is not kept.
      {escaped("a\xEF\xB7\x90[B]b\xEF\xB7\x90[/B]\xEF\xB7\x90"), Expected({{L"a[B]b[/B]", 0}})},
  };
  for (const Case& c : cases)
  {
    ColorTable colors;
    StyledText parsed;
    CGUITextLayout::ParseMarkup(c.markup, 0, 0, colors, parsed);
    EXPECT_EQ(c.expected, parsed) << std::string(c.markup.begin(), c.markup.end());
  }
  EXPECT_EQ("plain", CGUITextLayout::EscapeMarkup("plain"));
  // The title ends in an open bracket that starts no tag. Escaping twice must equal escaping once,
  // and unescaping must give back the exact text.
  const std::string title = "[B]x[/B] [";
  EXPECT_EQ(CGUITextLayout::EscapeMarkup(title),
            CGUITextLayout::EscapeMarkup(CGUITextLayout::EscapeMarkup(title)));
  EXPECT_EQ(title, CGUITextLayout::UnescapeMarkup(CGUITextLayout::EscapeMarkup(title)));
}

TEST(TextMarkupTest, ColourNamesComeFromTheSkinsColours)
{
  CVRINTinyXML document;
  ASSERT_TRUE(document.Parse(R"(<colors><color name="highlight">FF336699</color></colors>)"));
  CGUIColorManager& manager = CGUIColorManager::GetInstance();
  ASSERT_TRUE(manager.LoadColorFile(document));
  ColorTable colors;
  StyledText parsed;
  CGUITextLayout::ParseMarkup(L"[COLOR highlight]a[/COLOR][COLOR Highlight]b[/COLOR]", 0, 0, colors,
                              parsed);
  // The colour manager is a singleton, so it is emptied before the checks; otherwise "highlight"
  // would still resolve in later tests.
  manager.Clear();
  // Names keep their case: the second is no name and no number.
  EXPECT_EQ((ColorTable{0, 0xFF336699}), colors);
  // The unknown name loses its tags all the same: "b" is drawn in the first colour and no table
  // entry is added.
  EXPECT_EQ(Expected({{L"a", Colour(1)}, {L"b", 0}}), parsed);
}

// An index has eight bits, so the table holds the starting colour and 255 others. The 255th "x",
// at position 254, gets the last index; the 256th, at position 255, gets index 0.
TEST(TextMarkupTest, ColoursBeyondTheTableFallBackToTheFirst)
{
  std::wstring markup;
  for (int i = 1; i <= 300; ++i)
    markup += L"[COLOR FF" + std::to_wstring(100000 + i) + L"]x[/COLOR]";
  ColorTable colors;
  StyledText parsed;
  CGUITextLayout::ParseMarkup(markup, 0, 0, colors, parsed);
  ASSERT_EQ(300u, parsed.size());
  EXPECT_EQ(256u, colors.size());
  EXPECT_EQ(Colour(255), parsed[254] & 0xFF0000);
  EXPECT_EQ(0u, parsed[255] & 0xFF0000);
}

// Opens the protected lines of the layout to the tests.
class TestLayout : public CGUITextLayout
{
public:
  using CGUITextLayout::CGUITextLayout;
  std::vector<std::wstring> Lines() const
  {
    std::vector<std::wstring> lines;
    for (const CTextLine& line : m_lines)
      lines.push_back(Units(line.m_text));
    return lines;
  }
  const std::vector<CTextLine>& TextLines() const { return m_lines; }
};

class TextLayoutTest : public ::testing::Test
{
protected:
  // The protocols must be registered before the font is loaded. A 1280 x 720 screen equals the
  // skin size, so the GUI scale is 1 both ways and widths are screen pixels.
  void SetUp() override
  {
    RegisterProtocolsOnce();
    SetScreen(1280, 720);
    m_file = new CMemoryFontFile();
    ASSERT_TRUE(m_file->Load(kSans, 20.0f, 1.0f, false));
    m_font = std::make_unique<CGUIFont>("font13", 0, 0xFFFFFFFF, 0, 1.0f, 20.0f, m_file);
  }

  float Width(const std::wstring& text) { return m_font->GetTextWidth(Styled(text)); }

  // The plain pointer is also handed to the font in SetUp; the tests keep it to read the recorded
  // batches.
  CMemoryFontFile* m_file = nullptr;
  std::unique_ptr<CGUIFont> m_font;
};

TEST_F(TextLayoutTest, LinesBreakWrapAndStopAtTheHeight)
{
  TestLayout split(m_font.get(), false);
  split.Update("one[CR][CR]three\n\n");
  // The blank line between two breaks is kept, while the breaks at the end add no lines.
  EXPECT_EQ((std::vector<std::wstring>{L"one", L"", L"three"}), split.Lines());
  EXPECT_FLOAT_EQ(Width(L"three"), split.GetTextWidth());
  EXPECT_FLOAT_EQ(m_font->GetTextHeight(3), split.GetTextHeight());

  // One pixel of slack lets "one two" fit in spite of rounding.
  const float maxWidth = Width(L"one two") + 1;
  TestLayout wrapped(m_font.get(), true);
  wrapped.Update("one two three four five six", maxWidth);
  ASSERT_GT(wrapped.Lines().size(), 2u);
  for (const std::wstring& line : wrapped.Lines())
    EXPECT_LE(Width(line), maxWidth) << std::string(line.begin(), line.end());
  EXPECT_EQ(L"one two", wrapped.Lines()[0]);
  // The flag tells a wrapped line from one that ends its paragraph.
  EXPECT_FALSE(wrapped.TextLines()[0].m_lineBreak);
  EXPECT_TRUE(wrapped.TextLines().back().m_lineBreak);

  TestLayout limited(m_font.get(), true, 2 * m_font->GetLineHeight());
  limited.Update("one two three four five six", maxWidth);
  EXPECT_EQ(2u, limited.Lines().size());

  TestLayout longWord(m_font.get(), true);
  // A word wider than the limit is not cut; it gets a line to itself.
  longWord.Update("a Supercalifragilistic b", Width(L"Super"));
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"Supercalifragilistic", L"b"}), longWord.Lines());

  // A path breaks after its separators, each part whole, with no blank to
  // break at.
  const std::wstring path = L"Exported to /home/user/exports/library/vrin_videodb_2027-01-04";
  const float pathWidth = Width(L"vrin_videodb_2027-01-04") + 1;
  TestLayout paths(m_font.get(), true);
  paths.UpdateWide(path, pathWidth);
  ASSERT_GT(paths.Lines().size(), 2u);
  std::wstring rejoined;
  for (const std::wstring& line : paths.Lines())
  {
    EXPECT_LE(Width(line), pathWidth) << std::string(line.begin(), line.end());
    // Wrapping at a blank drops the blank, but a break after a slash drops nothing. A space goes
    // back only where the last line did not end in a slash, so equality with the path shows that
    // no character was lost.
    if (!rejoined.empty() && rejoined.back() != L'/')
      rejoined += L' ';
    rejoined += line;
  }
  EXPECT_EQ(path, rejoined);
  EXPECT_EQ(L"vrin_videodb_2027-01-04", paths.Lines().back());
  TestLayout narrow(m_font.get(), true);
  narrow.UpdateWide(L"/home/user/exports/", Width(L"/user/") + 1);
  // The leading slash stays with "home", and the closing one starts no empty line.
  EXPECT_EQ((std::vector<std::wstring>{L"/home/", L"user/", L"exports/"}), narrow.Lines());

  TestLayout ideographs(m_font.get(), true);
  const std::wstring cjk = L"\u4e00\u4e8c\u4e09\u56db\u4e94\u516d\u4e03\u516b";
  ideographs.UpdateWide(cjk, Width(cjk.substr(0, 3)) + 1);
  ASSERT_GT(ideographs.Lines().size(), 1u);
  std::wstring joined;
  // Ideographs may break between any two, so the lines join without blanks.
  for (const std::wstring& line : ideographs.Lines())
    joined += line;
  EXPECT_EQ(cjk, joined);
}

TEST_F(TextLayoutTest, SettingTheSameTextAgainDoesNothingUnlessForced)
{
  TestLayout layout(m_font.get(), true);
  const std::string text = "one two three";
  EXPECT_TRUE(layout.Update(text, 1000));
  EXPECT_EQ(1u, layout.Lines().size());
  // The text alone is compared. A narrower width has no effect until the update is forced, which
  // then gives three lines.
  EXPECT_FALSE(layout.Update(text, Width(L"one")));
  EXPECT_EQ(1u, layout.Lines().size());
  EXPECT_TRUE(layout.Update(text, Width(L"one") + 1, true));
  EXPECT_EQ(3u, layout.Lines().size());
  // Text set through Update does not count as already set for UpdateWide, so the first wide call
  // lays out again.
  EXPECT_TRUE(layout.UpdateWide(L"one two three"));
  EXPECT_FALSE(layout.UpdateWide(L"one two three"));
  EXPECT_EQ(text, layout.GetText());

  layout.Reset();
  EXPECT_TRUE(layout.Lines().empty());
  EXPECT_EQ(0.0f, layout.GetTextWidth());
}

TEST_F(TextLayoutTest, RightToLeftRunsAreReorderedWithinTheirRuns)
{
  struct Case
  {
    const char* text;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"abc \u05d0\u05d1\u05d2 def", {L"abc \u05d2\u05d1\u05d0 def"}},
      // Runs of another colour keep their place in the line.
      {"[COLOR FFFF0000]\u05d0\u05d1[/COLOR] x \u05d2\u05d3", {L"\u05d1\u05d0 x \u05d3\u05d2"}},
  };
  for (const Case& c : cases)
  {
    TestLayout layout(m_font.get(), false);
    layout.Update(c.text);
    EXPECT_EQ(c.lines, layout.Lines()) << c.text;
  }

  // Arabic comes out last letter first (possibly in its joined forms).
  TestLayout arabic(m_font.get(), false);
  arabic.Update("\u0645\u0631\u062d\u0628\u0627");
  ASSERT_EQ(1u, arabic.Lines().size());
  const std::wstring line = arabic.Lines()[0];
  ASSERT_FALSE(line.empty());
  const wchar_t first = line.front();
  // The last letter is alef, accepted in its plain, isolated or final form.
  EXPECT_TRUE(first == 0x0627 || first == 0xFE8D || first == 0xFE8E) << std::hex << int(first);
}

TEST_F(TextLayoutTest, RenderDrawsEachLineBelowTheLast)
{
  TestLayout layout(m_font.get(), false);
  layout.Update("A[CR]B[CR]C");
  // Emptied so that the last batch is one from this Render.
  m_file->flushes.clear();
  layout.Render(100, 50, 0, 0xFFFF0000, 0, 0, 0);
  ASSERT_FALSE(m_file->flushes.empty());
  const std::vector<SVertex> quads = m_file->flushes.back().vertices;
  // Three glyphs of four vertices each: the lines share one batch.
  ASSERT_EQ(12u, quads.size());
  const float lineHeight = m_font->GetLineHeight();
  const float offsetA = m_file->GetCharacter(L'A')->offsetY;
  const float offsetB = m_file->GetCharacter(L'B')->offsetY;
  // Glyph tops differ by letter. Taking off each glyph's offset leaves the distance between the
  // lines themselves; one pixel is allowed for rounding.
  EXPECT_NEAR(lineHeight, (quads[4].y - offsetB) - (quads[0].y - offsetA), 1.0f);
  EXPECT_EQ(1.0f, quads[0].r);

  // Centred vertically: the block's middle is at y.
  m_file->flushes.clear();
  layout.Render(100, 50, 0, 0xFFFF0000, 0, TEXT_ALIGN_CENTER_Y, 0);
  ASSERT_FALSE(m_file->flushes.empty());
  const std::vector<SVertex> centred = m_file->flushes.back().vertices;
  EXPECT_NEAR(quads[0].y - m_font->GetTextHeight(3) * 0.5f, centred[0].y, 1.0f);
}

TEST_F(TextLayoutTest, OutlinesLieUnderTheTextOnTheSameBaseline)
{
  auto* borderFile = new CMemoryFontFile("border");
  ASSERT_TRUE(borderFile->Load(kSans, 20.0f, 1.0f, true));
  CGUIFont border("border", 0, 0xFF000000, 0, 1.0f, 20.0f, borderFile);
  // The outline makes the border font's glyphs taller, so its baseline lies further down and
  // drawing has to make up for the difference.
  EXPECT_GT(border.GetTextBaseLine(), m_font->GetTextBaseLine());

  TestLayout layout(m_font.get(), false, 0, &border);
  layout.Update("H");
  m_file->flushes.clear();
  layout.RenderOutline(100, 50, 0xFFFF0000, TEXT_ALIGN_CENTER_X);
  ASSERT_FALSE(borderFile->flushes.empty());
  ASSERT_FALSE(m_file->flushes.empty());
  const SVertex outline = borderFile->flushes.back().vertices.at(0);
  const SVertex text = m_file->flushes.back().vertices.at(0);
  // The outline is opaque black although red was passed; the red goes to the text.
  EXPECT_EQ(0.0f, outline.r + outline.g + outline.b);
  EXPECT_EQ(1.0f, outline.a);
  EXPECT_EQ(1.0f, text.r);
  // Both glyph bottoms sit on the main font's baseline (the border adds a
  // little below it).
  const float bottom = m_file->flushes.back().vertices.at(2).y;
  const float outlineBottom = borderFile->flushes.back().vertices.at(2).y;
  EXPECT_NEAR(bottom, outlineBottom, 3.0f);
  EXPECT_GE(outlineBottom, bottom);
  // Centred on the main font's width: the outline starts left of the text.
  EXPECT_LE(outline.x, text.x);
}

} // namespace
