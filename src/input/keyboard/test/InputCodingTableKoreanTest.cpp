/*
 * Tests the composition of Hangul syllables from the keys of the two-set keyboard. Fixed examples
 * cover the edges: clusters, finals that move on, loose letters and text that is no key. Generated
 * syllables are then compared with what the libhangul library makes of the same keys. A last test
 * covers the factory that creates the tables by name.
 */
#include "input/keyboard/InputCodingTableKorean.h"
#include "core/CharsetConverter.h"
#include "core/VRINTinyXML.h"
#include "input/keyboard/InputCodingTableFactory.h"
#include "testsupport/LogCapture.h"

#include <hangul.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace
{

// Each call uses a new table, so the preceding text of one case cannot reach the next.
std::string Compose(const std::string& code, const std::string& preceding = "")
{
  CInputCodingTableKorean table;
  table.SetPrecedingText(preceding);
  return table.ComposeText(code);
}

// A final consonant moves to the next syllable when a vowel follows. In "dlfmr" the "f" could
// close the first syllable, but the "m" takes it over: 이 and 륵. In "rkqtdl" the "d" starts the
// next syllable, so the pair "qt" stays below and gives 값이. In "rtk" no vowel precedes the pair,
// and it is split into ㄱ and 사.
TEST(InputCodingTableKoreanTest, ComposesTheWorkedExamples)
{
  const struct
  {
    const char* code;
    const char* composed;
  } cases[] = {
      {"dkssudgktpdy", "안녕하세요"},
      {"rkqtdl", "값이"},
      {"ekfrdl", "닭이"},
      {"dlfmr", "이륵"},
      {"dhkd", "왕"},
      {"rt", "ㄳ"},
      {"rtk", "ㄱ사"},
      {"kk", "ㅏㅏ"},
      {"kkr", "ㅏㅏㄱ"},
      {"rkjs", "가ㅓㄴ"},
      {"ekQ", "다ㅃ"},
      {"rk ek", "가 다"},
      {"K", "K"},
      {"rK", "ㄱK"},
      {"rkTj", "가써"},
      {"rkRk", "가까"},
      {"rkTdj", "갔어"},
      {"aeqkf", "ㅁㄷ발"},
      {"sjrtdl", "넋이"},
      // Typed jamo compose as their keys, mixed with them too.
      {"ㅇㅏㄴ", "안"},
      {"ㄷk", "다"},
      // Precomposed syllables, clusters and compound vowels are no keys.
      {"가k", "가ㅏ"},
      {"rㄳk", "ㄱㄳㅏ"},
      {"ㅘ", "ㅘ"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.composed, Compose(c.code)) << c.code;
}

TEST(InputCodingTableKoreanTest, PrecedingTextStandsBeforeTheCode)
{
  EXPECT_EQ("abc", Compose("", "abc"));
  EXPECT_EQ("abc한", Compose("gks", "abc"));
}

TEST(InputCodingTableKoreanTest, IsAConversionTableWithoutCandidates)
{
  CInputCodingTableKorean table;
  EXPECT_EQ(Conversion, table.GetTableKind());
  EXPECT_TRUE(table.IsReady());
  EXPECT_TRUE(table.GetCodeChars().empty());
  // First and further pages are both refused: a conversion table gives its text through
  // ComposeText and has no list.
  EXPECT_FALSE(table.RequestCandidatePage("rk", true));
  EXPECT_FALSE(table.RequestCandidatePage("rk", false));
  EXPECT_TRUE(table.TakeCandidates(0).empty());
  EXPECT_TRUE(table.TakeCandidates(7).empty());
}

// libhangul's two-set input context fed the same keys one by one.
std::string Libhangul(const std::string& code)
{
  // Created here and deleted below. The strings it returns stay its own, so append copies them
  // before the next call.
  HangulInputContext* context = hangul_ic_new("2");
  std::u32string text;
  auto append = [&text](const ucschar* part) {
    for (; part != nullptr && *part != 0; ++part)
      text += static_cast<char32_t>(*part);
  };
  for (char key : code)
  {
    // The result is false for a key the context does not use. The open syllable is then flushed
    // first, so that the key stands after it.
    const bool used = hangul_ic_process(context, key);
    append(hangul_ic_get_commit_string(context));
    if (!used)
    {
      append(hangul_ic_flush(context));
      text += static_cast<char32_t>(key);
    }
  }
  append(hangul_ic_flush(context));
  hangul_ic_delete(context);
  std::string utf8;
  CCharsetConverter::Utf32ToUtf8(text, utf8);
  return utf8;
}

TEST(InputCodingTableKoreanTest, SyllablesInOrderComposeAsLibhangulDoes)
{
  // Initials, vowels (compounds as their two keys) and finals (none first,
  // clusters as their two keys) of the two-set keyboard.
  const char* initials[] = {"r", "R", "s", "e", "E", "f", "a", "q", "Q", "t",
                            "T", "d", "w", "W", "c", "z", "x", "v", "g"};
  const char* vowels[] = {"k",  "o", "i", "O",  "j",  "p",  "u", "P", "h",  "hk", "ho",
                          "hl", "y", "n", "nj", "np", "nl", "b", "m", "ml", "l"};
  const char* finals[] = {"",   "r",  "R",  "rt", "s",  "sw", "sg", "e", "f",  "fr",
                          "fa", "fq", "ft", "fx", "fv", "fg", "a",  "q", "qt", "t",
                          "T",  "d",  "w",  "c",  "z",  "x",  "v",  "g"};
  // A fixed seed gives the same 400 codes on each run, so a failure can be repeated.
  std::mt19937 random(34);
  for (int round = 0; round < 400; ++round)
  {
    std::string code;
    const int syllables = 1 + static_cast<int>(random() % 5);
    for (int s = 0; s < syllables; ++s)
    {
      code += initials[random() % std::size(initials)];
      code += vowels[random() % std::size(vowels)];
      code += finals[random() % std::size(finals)];
    }
    ASSERT_EQ(Libhangul(code), Compose(code)) << code;
  }
}

TEST(InputCodingTableFactoryTest, CreatesTheNamedTables)
{
  testsupport::CLogCapture log;
  const struct
  {
    const char* type;
    const char* attributes;
    bool created;
  } cases[] = {
      {"Korean", "", true},  {"korean", "", false}, {"BasePY", "", true},
      {"basepy", "", false}, {"", "", false},       {"Other", "", false},
  };
  // Names are matched with their case: "Korean" makes a table, "korean" makes none.
  for (const auto& c : cases)
  {
    CVRINTinyXML document;
    document.Parse(std::string("<layout") + c.attributes + "/>");
    const auto table = CInputCodingTableFactory::Create(c.type, document.RootElement());
    EXPECT_EQ(c.created, table != nullptr) << c.type << c.attributes;
  }
}

} // namespace
