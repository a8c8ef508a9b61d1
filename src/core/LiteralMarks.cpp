#include "core/LiteralMarks.h"

namespace LiteralMarks
{

std::string Mark(std::string_view text)
{
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
  {
    if (text.compare(i, Utf8.size(), Utf8) == 0)
    {
      i += Utf8.size() - 1;
      continue;
    }
    if (text[i] == '[')
      escaped += Utf8;
    escaped += text[i];
  }
  return escaped;
}

std::string Unmark(std::string_view text)
{
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
  {
    if (text.compare(i, Utf8.size(), Utf8) == 0 && i + Utf8.size() < text.size() &&
        text[i + Utf8.size()] == '[')
      i += Utf8.size();
    plain += text[i];
  }
  return plain;
}

} // namespace LiteralMarks
