/*
 * Expands the numeric conversions of a text one at a time, so the format never chooses how many
 * arguments are read: "%02d:%02d" with 5 and 7 gives "05:07".
 */
#include "jobs/LocalizedStrings.h"

#include <cctype>
#include <cstdio>
#include <string_view>

namespace JOBS
{
std::string FormatNumbers(const std::string& format, std::initializer_list<int> values)
{
  std::string out;
  auto next = values.begin();
  for (size_t i = 0; i < format.size(); ++i)
  {
    if (format[i] != '%')
    {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%')
    {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    std::string spec = "%";
    while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos)
      spec += format[j++];
    while (j < format.size() && spec.size() < 8 &&
           (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '.'))
      spec += format[j++];
    // Length modifiers stay out of spec because the value is passed as an int or a double: "%ld"
    // prints as "%d".
    while (j < format.size() && (format[j] == 'l' || format[j] == 'h'))
      ++j;
    // Once the values are used up or the text ends inside a conversion, the part read is copied
    // and i stops at its last character, so a conversion letter follows as ordinary text.
    if (j >= format.size() || next == values.end())
    {
      out += format.substr(i, j - i);
      i = j - 1;
      continue;
    }
    const char conversion = format[j];
    char buffer[64] = {};
    if (std::string_view("diuxX").find(conversion) != std::string_view::npos)
      std::snprintf(buffer, sizeof(buffer), (spec + conversion).c_str(), *next++);
    else if (std::string_view("fFeEgG").find(conversion) != std::string_view::npos)
      std::snprintf(buffer, sizeof(buffer), (spec + conversion).c_str(),
                    static_cast<double>(*next++));
    else
    {
      out += format.substr(i, j - i + 1);
      i = j;
      continue;
    }
    out += buffer;
    i = j;
  }
  return out;
}
} // namespace JOBS
