/*
 * Runs subtitle files from disk through the parser factory and compares the cues that come out.
 * The fixture writes a text to a file, lets the factory choose a parser by content, opens it with
 * stream hints and drains it through Parse into plain Cue records. On that path the tests check
 * timing rules, ordering, the choice of a SAMI language, character coding and the limits within
 * which a format is recognised. Times are in microseconds throughout.
 */
#include "player/subtitles/DVDSubtitleParser.h"
#include "core/CharsetConverter.h"
#include "filesystem/util/SubtitleServices.h"
#include "player/PlayerTime.h"
#include "player/core/DVDStreamHints.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDSubtitleParserFactory.h"
#include "player/subtitles/DVDSubtitleParserMPL2.h"
#include "player/subtitles/DVDSubtitleParserMicroDVD.h"
#include "player/subtitles/DVDSubtitleParserSSA.h"
#include "player/subtitles/DVDSubtitleParserSami.h"
#include "player/subtitles/DVDSubtitleParserSubrip.h"
#include "player/subtitles/DVDSubtitleParserVplayer.h"
#include "player/subtitles/SubtitlesWiring.h"
#include "player/subtitles/test/SubtitleText.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using subtitletest::Elements;
using subtitletest::Joined;

namespace
{

// One parsed subtitle with its overlay already released, so the cues can outlive the parser. Times
// are in microseconds: 1.5 s is 1500000.
struct Cue
{
  double start;
  double stop;
  std::string text;
};

class DVDSubtitleParserTest : public testsupport::LoadedSettingsTest
{
protected:
  // Returns null when the factory recognises no format, which some tests expect. Otherwise the
  // caller owns a parser that has not been opened yet.
  std::unique_ptr<CDVDSubtitleParser> Create(const std::string& name, const std::string& content)
  {
    return std::unique_ptr<CDVDSubtitleParser>(
        CDVDSubtitleParserFactory::CreateParser(Write(name, content)));
  }

  // Every cue in start order, as the subtitle player takes them from the start.
  static std::vector<Cue> AllCues(CDVDSubtitleParser& parser)
  {
    // Parse steps forward by one cue a call and skips those that have ended by the given time; -1
    // lies before the end of every cue used here, so none is skipped. Null ends the loop. The
    // caller holds a reference to the overlay it gets, so the text is copied out before Release.
    std::vector<Cue> cues;
    parser.Reset();
    while (CDVDOverlay* overlay = parser.Parse(-1.0))
    {
      cues.push_back({overlay->startTime, overlay->stopTime, Joined(overlay)});
      overlay->Release();
    }
    return cues;
  }

  // Creates, checks, opens and drains a parser in one go. When there is no parser, the failure is
  // recorded and an empty list returned, so the caller's size check stops the test instead of a
  // null pointer crashing it.
  std::vector<Cue> Open(const std::string& name, const std::string& content,
                        const std::type_info& type, CDVDStreamHints hints = {})
  {
    std::unique_ptr<CDVDSubtitleParser> parser = Create(name, content);
    if (!parser)
    {
      ADD_FAILURE() << "no parser for " << name;
      return {};
    }
    // Dereferencing makes typeid report the dynamic class, which shows the format the factory
    // settled on.
    EXPECT_EQ(type, typeid(*parser)) << name;
    EXPECT_TRUE(parser->Open(hints)) << name;
    return AllCues(*parser);
  }
};

} // namespace

TEST_F(DVDSubtitleParserTest, EachFormatIsDetectedAndTimedByItsOwnRules)
{
  // The two cues differ on purpose: LF with a decimal comma, then CRLF with a decimal point.
  // Joined gathers just the text elements, so the line break between Hello and world leaves no
  // trace in the result.
  std::vector<Cue> cues = Open("a.srt",
                               "1\n00:00:01,500 --> 00:00:03,000\n<b>Hello</b>\nworld\n\n"
                               "2\r\n00:00:04.250 --> 00:00:05.000\r\nDots\r\n",
                               typeid(CDVDSubtitleParserSubrip));
  ASSERT_EQ(2u, cues.size());
  EXPECT_EQ(1500000.0, cues[0].start);
  EXPECT_EQ(3000000.0, cues[0].stop);
  EXPECT_EQ("[B]Hello[/B]world", cues[0].text);
  EXPECT_EQ(4250000.0, cues[1].start);
  EXPECT_EQ("Dots", cues[1].text);

  // MPL2 counts in tenths of a second, so 10 and 25 become 1.0 s and 2.5 s. The bar turns into
  // [CR], and the slash puts its own line in italics.
  cues = Open("b.txt", "[10][25]Hello|/World\n", typeid(CDVDSubtitleParserMPL2));
  ASSERT_EQ(1u, cues.size());
  EXPECT_EQ(1000000.0, cues[0].start);
  EXPECT_EQ(2500000.0, cues[0].stop);
  EXPECT_EQ("Hello[CR][I]World[/I]", cues[0].text);

  CDVDStreamHints ntsc;
  ntsc.fpsRate = 24000;
  ntsc.fpsScale = 1001;
  // MicroDVD counts frames, so the hints set the time: frame 24 at 24000/1001 frames a second
  // falls at 1.001 s.
  cues = Open("c.sub", "{24}{48}{y:b}Hi\r\n", typeid(CDVDSubtitleParserMicroDVD), ntsc);
  ASSERT_EQ(1u, cues.size());
  EXPECT_DOUBLE_EQ(1001000.0, cues[0].start);
  EXPECT_EQ("[B]Hi[/B]", cues[0].text);
  // Without a frame rate in the hints 25 a second is assumed, which puts frames 25 and 50 at 1 s
  // and 2 s.
  cues = Open("d.sub", "{25}{50}Hi\n", typeid(CDVDSubtitleParserMicroDVD));
  ASSERT_EQ(1u, cues.size());
  EXPECT_EQ(1000000.0, cues[0].start);
  EXPECT_EQ(2000000.0, cues[0].stop);

  // A cue lasts to the next one, but at most four seconds.
  cues = Open("e.txt", "0:00:01:First|second\nnoise\n0:00:10:Third\n0:00:12:Last\n",
              typeid(CDVDSubtitleParserVplayer));
  // The line "noise" has no time and is passed over. The first cue starts at 1 s with its
  // successor nine seconds away, so the limit ends it at 5 s; the second is cut by its successor
  // at 12 s; the last runs its full four seconds to 16 s.
  ASSERT_EQ(3u, cues.size());
  EXPECT_EQ(5000000.0, cues[0].stop);
  EXPECT_EQ("Firstsecond", cues[0].text);
  // Joined cannot tell one element from two, so a fresh parser is asked for the separate elements:
  // here the bar splits the text into two of them.
  EXPECT_EQ(std::vector<std::string>({"First", "second"}), [&] {
    std::unique_ptr<CDVDSubtitleParser> parser = Create("e2.txt", "0:00:01:First|second\n");
    CDVDStreamHints hints;
    parser->Open(hints);
    CDVDOverlay* overlay = parser->Parse(0);
    std::vector<std::string> elements = Elements(overlay);
    overlay->Release();
    return elements;
  }());
  EXPECT_EQ(12000000.0, cues[1].stop);
  EXPECT_EQ(16000000.0, cues[2].stop);

  cues = Open("f.ass",
              "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, "
              "Text\nDialogue: 0,0:00:02.00,0:00:03.50,Default,Later\n"
              "Dialogue: 0,0:00:01.00,0:00:01.50,Default,Sooner\n",
              typeid(CDVDSubtitleParserSSA));
  // The file lists the later line first; the cues still come out by start time.
  ASSERT_EQ(2u, cues.size());
  EXPECT_EQ(1000000.0, cues[0].start);
  EXPECT_EQ(1500000.0, cues[0].stop);
  EXPECT_EQ(2000000.0, cues[1].start);
}

TEST_F(DVDSubtitleParserTest, CuesPastFortyMinutesKeepTheirTimes)
{
  const std::vector<Cue> cues = Open("long.srt",
                                     "1\n00:41:00,250 --> 00:41:02,000\nLate\n\n"
                                     "2\n02:00:00,000 --> 02:00:01,000\nLater\n",
                                     typeid(CDVDSubtitleParserSubrip));
  ASSERT_EQ(2u, cues.size());
  // 41 minutes and a quarter second is 2460250000 us, past the 2147483647 a signed 32-bit integer
  // holds. Such a counter would overflow after about 35 minutes and 47 seconds.
  EXPECT_EQ(2460250000.0, cues[0].start);
  EXPECT_EQ(2462000000.0, cues[0].stop);
  EXPECT_EQ(7200000000.0, cues[1].start);
}

TEST_F(DVDSubtitleParserTest, ParseWalksForwardUntilReset)
{
  std::unique_ptr<CDVDSubtitleParser> parser = Create("walk.srt",
                                                      "1\n00:00:05,000 --> 00:00:06,000\nB\n\n"
                                                      "2\n00:00:01,000 --> 00:00:02,000\nA\n\n"
                                                      "3\n00:00:09,000 --> 00:00:10,000\nC\n");
  ASSERT_TRUE(parser);
  CDVDStreamHints hints;
  ASSERT_TRUE(parser->Open(hints));
  parser->Reset();
  // At 3 s the first cue has ended: sorting put A first, and it is passed.
  CDVDOverlay* overlay = parser->Parse(3000000.0);
  ASSERT_NE(nullptr, overlay);
  EXPECT_EQ("B", Joined(overlay));
  overlay->Release();
  // The same time gives the next cue, since Parse moves on past what it has returned. C is handed
  // out although it starts at 9 s: the end of a cue decides whether it is skipped, not its start.
  overlay = parser->Parse(3000000.0);
  ASSERT_NE(nullptr, overlay);
  EXPECT_EQ("C", Joined(overlay));
  overlay->Release();
  // An earlier time does not move the position back. After the last cue the parser stays at its
  // end until Reset.
  EXPECT_EQ(nullptr, parser->Parse(0.0));
  parser->Reset();
  overlay = parser->Parse(0.0);
  ASSERT_NE(nullptr, overlay);
  EXPECT_EQ("A", Joined(overlay));
  overlay->Release();
  // After Dispose there is nothing left to return, even for a time that gave A just before.
  parser->Dispose();
  EXPECT_EQ(nullptr, parser->Parse(0.0));
}

TEST_F(DVDSubtitleParserTest, SamiChoosesALanguageOnlyAmongTwoClasses)
{
  // The file comes in pieces so that it can be put together with the second style class or without
  // it, while the body names both classes in either case.
  const std::string head = "<SAMI>\n<HEAD>\n<STYLE TYPE=\"text/css\">\n"
                           ".ENUSCC { Name: English; lang: en-US; SAMIType: CC; }\n";
  const std::string second = ".KRCC { Name: Korean; lang: ko-KR; SAMIType: CC; }\n";
  const std::string body = "</STYLE>\n</HEAD>\n<BODY>\n"
                           "<SYNC Start=1000><P Class=ENUSCC>Hello\r\n"
                           "<P Class=KRCC>Annyeong\n"
                           "<SYNC Start=2500><P Class=ENUSCC><b>Bye</b>\n"
                           "</BODY>\n</SAMI>\n";

  // Characters 9 on of "movie.xx.English.smi" name the class.
  testsupport::CLogCapture log;
  std::vector<Cue> cues = Open("movie.xx.English.smi", head + second + body,
                               typeid(CDVDSubtitleParserSami));
  ASSERT_EQ(2u, cues.size());
  EXPECT_EQ(1000000.0, cues[0].start);
  EXPECT_EQ(2500000.0, cues[0].stop);
  EXPECT_EQ("Hello", cues[0].text);
  EXPECT_EQ("[B]Bye[/B]", cues[1].text);
  // The last cue has no SYNC after it; it still shows for the default length.
  EXPECT_EQ(6500000.0, cues[1].stop);
  EXPECT_TRUE(log.Has("last cue at 2500000 has no end"));

  // With a single class declared no language is chosen, whatever the file name says, so the
  // paragraphs of both classes end up in the first cue.
  cues = Open("movie.xx.English.smi", head + body, typeid(CDVDSubtitleParserSami));
  ASSERT_EQ(2u, cues.size());
  EXPECT_EQ("HelloAnnyeong", cues[0].text);
}

TEST_F(DVDSubtitleParserTest, FilesAreReadAsUtf8WhateverTheirCoding)
{
  // UTF-16LE with its mark; the first line decides the format.
  const std::u16string utf16 = u"\uFEFF[10][20]Gr\u00FC\u00DFe\n";
  // Each 16-bit unit is written low byte first, so the mark U+FEFF becomes the bytes FF FE at the
  // start of the file.
  std::string bytes;
  for (const char16_t c : utf16)
  {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  std::vector<Cue> cues = Open("utf16.txt", bytes, typeid(CDVDSubtitleParserMPL2));
  ASSERT_EQ(1u, cues.size());
  // A hex escape swallows all hex digits that follow it, and e is one, so the literal is split to
  // end the escape at 9F.
  EXPECT_EQ("Gr\xC3\xBC\xC3\x9F"
            "e",
            cues[0].text);

  // Without a mark, what is not UTF-8 is taken in the subtitle charset.
  CCharsetConverter::SetSubtitleCharset("KOI8-R");
  CCharsetConverter::ResetSubtitleCharset();
  cues = Open("koi8.txt", "[10][20]\xF0\xD2\xC9\xD7\xC5\xD4\n", typeid(CDVDSubtitleParserMPL2));
  // The charset is set back before the first ASSERT, which would leave the function on failure and
  // let KOI8-R reach the tests that run later.
  CCharsetConverter::SetSubtitleCharset("");
  CCharsetConverter::ResetSubtitleCharset();
  ASSERT_EQ(1u, cues.size());
  EXPECT_EQ("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", cues[0].text);
}

TEST_F(DVDSubtitleParserTest, WhatNamesNoFormatGivesNoParser)
{
  testsupport::CLogCapture log;
  // The length of 5 is given explicitly because the bytes begin with zeros; built from the bare
  // literal, the string would be empty.
  EXPECT_FALSE(Create("pictures.sub", std::string("\x00\x00\x01\xBA\x44", 5) + "rest"));
  EXPECT_TRUE(log.Has("seems to be a vob subfile without an idx file, skipping it"));
  EXPECT_FALSE(Create("empty.srt", ""));
  EXPECT_FALSE(CDVDSubtitleParserFactory::CreateParser(Path("none/such.srt")));

  // 1023 bytes fit a line; 1024 end the reading.
  EXPECT_TRUE(Create("fits.txt", "[1][2]" + std::string(1017, 'x') + "\n"));
  // The prefix "[1][2]" takes 6 bytes: with 1017 more the line has 1023 and still fits, with 1018
  // it reaches 1024. The line end is not counted.
  EXPECT_FALSE(Create("long.txt", "[1][2]" + std::string(1018, 'x') + "\n"));

  std::string filler;
  for (int i = 0; i < 255; ++i)
    filler += "line\n";
  // After 255 filler lines the telling line is the 256th and is still found. One more filler line
  // makes it the 257th, which detection no longer reaches.
  EXPECT_TRUE(Create("late.txt", filler + "[1][2]x\n"));
  EXPECT_FALSE(Create("later.txt", filler + "line\n[1][2]x\n"));

  // A long line inside a file ends reading; what came before stays.
  const std::vector<Cue> cues = Open("cut.txt",
                                     "[1][2]a\n[3][4]" + std::string(2000, 'b') + "\n[5][6]c\n",
                                     typeid(CDVDSubtitleParserMPL2));
  // Only a is left: the second line is 2006 bytes long and ends the reading, so the valid line
  // after it is not seen.
  EXPECT_EQ(1u, cues.size());
}

TEST_F(DVDSubtitleParserTest, TheSubtitleSearchSplitsSamiFilesByTheirClassNames)
{
  // The lookups through GetServices below need this wiring, so it has to come first.
  WireSubtitles();
  const std::string sami = "<SAMI>\n<HEAD>\n<STYLE TYPE=\"text/css\">\n"
                           ".ENUSCC { Name: English; lang: en-US; SAMIType: CC; }\n"
                           ".KRCC { Name: Korean; lang: ko-KR; SAMIType: CC; }\n"
                           "</STYLE>\n</HEAD>\n<BODY>\n"
                           "<SYNC Start=1000><P Class=ENUSCC>Hello<P Class=KRCC>Annyeong\n"
                           "<SYNC Start=2000>&nbsp;\n</BODY>\n</SAMI>\n";
  std::vector<std::string> names;
  ASSERT_TRUE(
      GetServices<SubtitleServices>()->readSamiLanguageClasses(Write("movie.smi", sami), names));
  EXPECT_EQ(std::vector<std::string>({"English", "Korean"}), names);
  EXPECT_FALSE(GetServices<SubtitleServices>()->readSamiLanguageClasses(Path("none.smi"), names));

  // The search names each copy "subtitle.<class name>.<n>.smi": the name
  // then picks that class's paragraphs.
  const std::vector<Cue> cues = Open("subtitle.Korean.0.smi", sami, typeid(CDVDSubtitleParserSami));
  // "subtitle." is nine characters long, so Korean stands where the parser looks for the class
  // name. The second SYNC holds nothing but a blank, yet it still counts as a cue.
  ASSERT_EQ(2u, cues.size());
  EXPECT_EQ("Annyeong", cues[0].text);
}
