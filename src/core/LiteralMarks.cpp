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
    // A run of marks before a "[" goes whole, so what is written out is
    // never marked again.
    std::size_t end = i;
    while (text.compare(end, Utf8.size(), Utf8) == 0)
      end += Utf8.size();
    if (end > i)
    {
      if (end < text.size() && text[end] == '[')
        i = end;
      else
      {
        plain.append(text, i, end - i);
        i = end - 1;
        continue;
      }
    }
    plain += text[i];
  }
  return plain;
}

} // namespace LiteralMarks
