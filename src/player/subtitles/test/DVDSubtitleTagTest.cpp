/*
 * Feeds single lines to the two tag converters and compares the text elements they add to an
 * overlay. The SAMI converter keeps state from one line to the next and needs a closing call at
 * the end of a cue, whereas the brace converter finishes its markup within AppendLine. A further
 * test reads the style classes from a SAMI head.
 */
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDSubtitleStream.h"
#include "player/subtitles/DVDSubtitleTagBraces.h"
#include "player/subtitles/DVDSubtitleTagSami.h"
#include "player/subtitles/test/SubtitleText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using subtitletest::Elements;

namespace
{

// One cue for the SAMI converter. A null language switches off the filter by class; expected lists
// the text elements one by one, not their joined text.
struct SamiCase
{
  std::vector<std::string> lines;
  const char* language;
  std::vector<std::string> expected;
};

// One converter takes all lines of the cue, so an open tag or a class being skipped carries over
// to the next line. CloseOpenTags runs once after the last line and adds the missing end tags as
// an element of their own, which is why "[/I]" stands apart in the expected lists.
std::vector<std::string> ConvertSami(const SamiCase& c)
{
  CDVDSubtitleTagSami converter;
  EXPECT_TRUE(converter.CompilePatterns());
  CDVDOverlayText overlay;
  for (const std::string& line : c.lines)
    converter.AppendLine(&overlay, line.c_str(), static_cast<int>(line.size()), c.language);
  converter.CloseOpenTags(&overlay);
  return Elements(&overlay);
}

std::string ConvertBraces(const std::string& text)
{
  CDVDSubtitleTagBraces converter;
  CDVDOverlayText overlay;
  converter.AppendLine(&overlay, text.c_str(), static_cast<int>(text.size()));
  const std::vector<std::string> elements = Elements(&overlay);
  return elements.empty() ? "<none>" : elements.front();
}

} // namespace

TEST(DVDSubtitleTagSami, TagsBecomeMarkupAndOpenOnesCloseAtTheCueEnd)
{
  // Colours in brace codes are written blue, green, red, so 0000FF is red and comes out as
  // FFff0000, with FF for full opacity in front. Hex values in font tags have red first and keep
  // their order. Class names match without regard to case, and a skipped class stays skipped until
  // </P> or the next paragraph.
  const SamiCase cases[] = {
      {{"<b>Hello</b> <i>world"}, nullptr, {"[B]Hello[/B] [I]world", "[/I]"}},
      {{"{\\c&H0000FF&}Red"}, nullptr, {"[COLOR FFff0000]Red", "[/COLOR]"}},
      {{"{\\1c&H00FF00&}Green{\\c}"}, nullptr, {"[COLOR FF00ff00]Green[/COLOR]"}},
      {{"</b>plain"}, nullptr, {"plain"}},
      {{"<font color=\"#FF0000\">red</font>"}, nullptr, {"[COLOR FFff0000]red[/COLOR]"}},
      {{"<font face=x color=red>red</font>"}, nullptr, {"[COLOR red]red[/COLOR]"}},
      {{"<font color=00ff00>x"}, nullptr, {"[COLOR FF00ff00]x", "[/COLOR]"}},
      {{"<u>under</u> <span>x</span>"}, nullptr, {"under x"}},
      {{"Line one<br>Line two"}, nullptr, {"Line one\nLine two"}},
      {{"Line one<br>"}, nullptr, {"Line one"}},
      {{"<br>"}, nullptr, {}},
      {{"a < b"}, nullptr, {"a < b"}},
      // Markup opened in one line and closed in a later one.
      {{"<i>one", "two</i>"}, nullptr, {"[I]one", "two[/I]"}},
      {{"<P Class=ENUSCC>Hello"}, "enuscc", {"Hello"}},
      {{"<P Class=KRCC>Hello</P>World"}, "enuscc", {"World"}},
      {{"<P Class=KRCC>Annyeong", "more", "<P Class=ENUSCC>Hello"}, "enuscc", {"Hello"}},
      {{"<P Class=KRCC>Hello"}, nullptr, {"Hello"}},
  };
  for (const SamiCase& c : cases)
    EXPECT_EQ(c.expected, ConvertSami(c)) << c.lines.front();
}

TEST(DVDSubtitleTagSami, StyleClassesComeFromTheStyleBlockOfTheHead)
{
  CDVDSubtitleStream stream;
  stream.SetContent("<SAMI>\n<HEAD>\n<STYLE TYPE=\"text/css\">\n<!--\n"
                    "P { margin-left: 8pt; }\n"
                    ".ENUSCC { Name: English; lang: en-US; SAMIType: CC; }\n"
                    ".KRCC {name:Korean ;lang: ko-KR ; SAMIType:CC;}\n"
                    "-->\n</STYLE>\n.LATE { Name: Late; lang: xx; SAMIType: CC; }\n"
                    "</HEAD>\n<BODY>\n<SYNC Start=0><P Class=ENUSCC>Hi\n");
  CDVDSubtitleTagSami converter;
  converter.ReadStyleClasses(&stream);
  // Two classes remain: the rule for P has no leading dot, and .LATE stands after the end of the
  // style block. The spacing around the values of KRCC differs from ENUSCC but does not reach the
  // results.
  ASSERT_EQ(2u, converter.classes.size());
  EXPECT_EQ("ENUSCC", converter.classes[0].id);
  EXPECT_EQ("English", converter.classes[0].name);
  EXPECT_EQ("en-US", converter.classes[0].lang);
  EXPECT_EQ("CC", converter.classes[0].samiType);
  EXPECT_EQ("KRCC", converter.classes[1].id);
  EXPECT_EQ("Korean", converter.classes[1].name);
  EXPECT_EQ("ko-KR", converter.classes[1].lang);
}

TEST(DVDSubtitleTagBraces, CodesAtLineStartsBecomeMarkup)
{
  // A lower-case code ends with its line, an upper-case one lasts to the end of the whole text.
  // With both open, the end tags follow that rule and not their nesting: [B][I]A[/B][CR]B[/I]. A
  // colour without six digits is dropped along with its braces, while a code that is not closed or
  // not at the start of a line stays as text.
  const std::pair<std::string, std::string> cases[] = {
      {"{y:i}Hello|World", "[I]Hello[/I][CR]World"},
      {"{Y:i}Hello|World", "[I]Hello[CR]World[/I]"},
      {"{y:b}{Y:i}A|B", "[B][I]A[/B][CR]B[/I]"},
      {"/Hello|/World", "[I]Hello[/I][CR][I]World[/I]"},
      {"{c:$0000FF}Blue", "[COLOR FF0000ff]Blue[/COLOR]"},
      {"{C:$00FF00}Green|Still", "[COLOR FF00ff00]Green[CR]Still[/COLOR]"},
      {"{c:$12}Short", "Short"},
      {"{s:20}Big", "Big"},
      {"{y:i", "{y:i"},
      {"Mid {y:i} text", "Mid {y:i} text"},
      {"Plain\n", "Plain"},
      {"", "<none>"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(expected, ConvertBraces(text)) << text;
}
