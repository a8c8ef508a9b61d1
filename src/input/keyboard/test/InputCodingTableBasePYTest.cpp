/*
 * Tests the built-in pinyin table and the coding table that offers its rows. A request looks the
 * syllable up at once, so the candidates can be taken right away, while the message announcing
 * them waits in the queue until Delivered() is called. The list stays in place until another first
 * page is requested.
 */
#include "input/keyboard/InputCodingTableBasePY.h"
#include "input/keyboard/PinyinCodeTable.h"
#include "input/keyboard/test/LookupWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using keyboardtest::LookupMessage;

std::wstring Joined(const std::vector<std::wstring>& words)
{
  std::wstring text;
  for (const std::wstring& word : words)
  {
    EXPECT_EQ(1u, word.size());
    text += word;
  }
  return text;
}

TEST(PinyinCodeTableTest, HasTheSyllablesOfTheTable)
{
  // Array and map must agree in size: a syllable given twice would collapse in the map and leave
  // it smaller.
  ASSERT_EQ(408u, PinyinRowCount);
  const auto& table = PinyinCodeTable();
  EXPECT_EQ(408u, table.size());
  for (size_t i = 0; i < PinyinRowCount; ++i)
  {
    const std::string syllable = PinyinRows[i].syllable;
    if (i > 0)
    {
      // Strictly less, so that a repeated syllable fails as well as a wrong order.
      EXPECT_LT(std::string(PinyinRows[i - 1].syllable), syllable);
    }
    EXPECT_EQ(std::string::npos, syllable.find_first_not_of("abcdefghijklmnopqrstuvwxyz"));
    const std::wstring characters = PinyinRows[i].characters;
    EXPECT_FALSE(characters.empty()) << syllable;
    for (wchar_t c : characters)
      EXPECT_TRUE(c >= 0x4E00 && c <= 0x9FA0) << syllable;
  }
  EXPECT_EQ(table.at("lve"), table.at("lue"));
  EXPECT_EQ(table.at("nve"), table.at("nue"));
  EXPECT_NE(table.at("lv"), table.at("lu"));
  EXPECT_EQ(L"啊阿吖嗄腌锕", table.at("a"));
  EXPECT_EQ(L"的地得德锝", table.at("de"));
  EXPECT_EQ(L"嗯", table.at("ng"));
}

class InputCodingTableBasePYTest : public ::testing::Test
{
protected:
  keyboardtest::CScopedLookupWindow m_window;
  CInputCodingTableBasePY m_table;
};

TEST_F(InputCodingTableBasePYTest, OffersTheRowOfTheSyllable)
{
  EXPECT_EQ("abcdefghijklmnopqrstuvwxyz", m_table.GetCodeChars());
  EXPECT_EQ(CandidateList, m_table.GetTableKind());
  ASSERT_TRUE(m_table.RequestCandidatePage("hai", true));
  // Announced later, on the GUI thread's delivery of queued messages.
  EXPECT_TRUE(m_window.Received().empty());
  EXPECT_EQ((std::vector<LookupMessage>{{0, 0, 1, "hai"}}), m_window.Delivered());

  const std::vector<std::wstring> words = m_table.TakeCandidates(0);
  // A character standing twice in the row is offered twice: positions 3 and 7 hold the same one.
  ASSERT_EQ(13u, words.size());
  EXPECT_EQ(L"咳", words[3]);
  EXPECT_EQ(L"咳", words[7]);
  // The number is not looked at; the list stays until the next request.
  EXPECT_EQ(words, m_table.TakeCandidates(5));
  EXPECT_EQ(words, m_table.TakeCandidates(0));

  ASSERT_TRUE(m_table.RequestCandidatePage("lve", true));
  const std::wstring lve = Joined(m_table.TakeCandidates(0));
  ASSERT_TRUE(m_table.RequestCandidatePage("lue", true));
  EXPECT_EQ(lve, Joined(m_table.TakeCandidates(0)));
}

TEST_F(InputCodingTableBasePYTest, FurtherPagesAreNeverThere)
{
  ASSERT_TRUE(m_table.RequestCandidatePage("a", true));
  m_window.Delivered();
  m_window.Clear();
  EXPECT_FALSE(m_table.RequestCandidatePage("a", false));
  EXPECT_FALSE(m_table.RequestCandidatePage("de", false));
  EXPECT_TRUE(m_window.Delivered().empty());
  // The refused requests, even the one for "de", left the six characters of "a" in place.
  EXPECT_EQ(6u, m_table.TakeCandidates(0).size());
}

TEST_F(InputCodingTableBasePYTest, ACodeThatIsNoSyllableAnnouncesNothingFound)
{
  ASSERT_TRUE(m_table.RequestCandidatePage("a", true));
  m_window.Delivered();
  // A first page is accepted even when nothing is found, and it replaces the list of "a" by an
  // empty one. The lookup is exact: upper case, "ü" and joined syllables do not match.
  for (const char* code : {"zh", "x", "Ni", "l\xC3\xBC", "nihao", ""})
  {
    m_window.Clear();
    EXPECT_TRUE(m_table.RequestCandidatePage(code, true)) << code;
    EXPECT_TRUE(m_table.TakeCandidates(0).empty()) << code;
    // An empty code is announced without a parameter.
    const size_t params = *code ? 1 : 0;
    EXPECT_EQ((std::vector<LookupMessage>{{0, 0, params, code}}), m_window.Delivered()) << code;
  }
}

} // namespace
