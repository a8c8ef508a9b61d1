#pragma once

#include <string>

namespace HTML
{

// Plain text from HTML fragments (RSS items, listings, stream titles, scraper results).
class CHTMLUtil
{
public:
  virtual ~CHTMLUtil() = default;

  // Drops everything between '<' and '>'; nesting is counted, so a stray '>'
  // hides text until a '<' balances it.
  static void RemoveTags(std::string& text);
  // Named references of the common Latin-1 and punctuation set, and decimal
  // "&#n;" and hexadecimal "&#xh;" references; anything else stays.
  static void ConvertHtmlEntities(const std::wstring& input, std::wstring& output);
  // Text safe inside an element or a quoted attribute of XML or HTML: the
  // five markup characters become their named references.
  static std::string EscapeText(const std::string& text);
};

} // namespace HTML
