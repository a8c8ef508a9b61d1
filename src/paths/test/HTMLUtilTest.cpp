/*
 * Runs the tag remover and the entity converter over tables of input and expected text. RemoveTags
 * edits its argument in place, while ConvertHtmlEntities writes to a separate output string.
 */
#include "paths/HTMLUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(HTMLUtil, RemoveTags)
{
  // The results fit a nesting count that shows text only at zero. In "1 > 0 <x> 2" the stray '>'
  // takes it to -1 and hides " 0 ", '<' brings it back to 0 so "x" shows, and the next '>' hides "
  // 2".
  const std::pair<const char*, const char*> cases[] = {
      {"a<b>c</b>d", "acd"},
      {"1 > 0 <x> 2", "1 x"},
      {"<<nested>still hidden>shown", "shown"},
      {"no tags", "no tags"},
      {"open <never closed", "open "},
      {"", ""},
  };
  for (const auto& [input, expected] : cases)
  {
    std::string text = input;
    HTML::CHTMLUtil::RemoveTags(text);
    EXPECT_EQ(text, expected) << input;
  }
}

TEST(HTMLUtil, ConvertHtmlEntities)
{
  // "&amp;" is resolved before the other forms, so "&amp;#65;" ends as "A". Names are
  // case-sensitive, and a number needs its ';' and a lower-case 'x'.
  const std::pair<const wchar_t*, std::wstring> cases[] = {
      {L"&#65;&#x42;", L"AB"},
      {L"&#X42;", L"&#X42;"},
      {L"&#65 ", L"&#65 "},
      {L"x&#9;", L"x&#9;"},
      {L"&amp;#65;", L"A"},
      {L"&amp;lt;", L"<"},
      {L"Caf&eacute; &Auml;&auml; &euro;&trade;", L"Caf\u00e9 \u00c4\u00e4 \u20ac\u2122"},
      {L"&#;abc &AUML; &unknown;", L"&#;abc &AUML; &unknown;"},
      {L"&#x20AC; and &#x20ac; and &#8364;", L"\u20ac and \u20ac and \u20ac"},
      // Too large for 32 bits: saturated, then cut to 16.
      {L"&#99999999999999; ", std::wstring(1, wchar_t(0xFFFF)) + L" "},
      {L"&#65;&#65;.", L"AA."},
      {L"", L""},
  };
  for (const auto& [input, expected] : cases)
  {
    // Filled beforehand to prove that the old content is replaced, also for empty input.
    std::wstring output = L"stale";
    HTML::CHTMLUtil::ConvertHtmlEntities(input, output);
    EXPECT_EQ(output, expected) << testing::PrintToString(std::wstring(input));
  }
}

} // namespace
