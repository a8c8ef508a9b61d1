#pragma once

#include <string>
#include <string_view>

// A mark before a "[" makes it text that opens no label tag: texts from
// outside (titles from another device) are drawn as written. The mark is a
// noncharacter, so no text from outside means it, and it never leaves the
// program.
namespace LiteralMarks
{
constexpr wchar_t Wide = 0xFDD0;
constexpr std::string_view Utf8 = "\xEF\xB7\x90";

// Every "[" marked; marks already in the text are dropped first, so a
// marked text stays the same when marked again.
std::string Mark(std::string_view text);
// The text as it was written: every mark before a "[" dropped.
std::string Unmark(std::string_view text);
inline bool Has(std::string_view text)
{
  return text.find(Utf8) != std::string_view::npos;
}
} // namespace LiteralMarks
