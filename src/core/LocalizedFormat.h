#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// A localized text used as a printf format: the language file's wording is
// outside input, so only the conversions the code supplies are filled, in
// order and of matching type (s a text; d, i, u, x, X, o, c an integer; f,
// F, e, E, g, G, a, A a number). A conversion without a matching argument,
// and any %n, stays in the text as written.
class CLocalizedFormat
{
public:
  using Argument = std::variant<std::string, int64_t, double>;

  static std::string Format(const std::string& format, const std::vector<Argument>& arguments);
  // The localized string of that id used as the format.
  static std::string Format(uint32_t stringId, const std::vector<Argument>& arguments);
  // "1 item", "3 items": a listing's count of items.
  static std::string ItemCount(int64_t count);
};
