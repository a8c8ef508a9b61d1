/*
 * Fills a printf-style text from a list of typed arguments without handing the text itself to
 * snprintf. Format scans for conversions, collects flags, width and precision, and lets Fill check
 * the next argument's type. Fill rebuilds a specification with the right length modifier and
 * Printed runs it. What cannot be filled is copied through unchanged. The overload taking a string
 * id and ItemCount fetch their wording from LocalizedStringServices and end in the same scan.
 */
#include "core/LocalizedFormat.h"

#include "core/LocalizedStringServices.h"

#include <cstdio>
#include <cstring>

namespace
{

// A width or precision of at most 999: a translated text cannot make the
// result grow without bound.
constexpr size_t MaxDigits = 3;

enum class Kind
{
  Text,
  Integer,
  Unsigned,
  Number,
  Character,
  Other,
};

// Conversions not listed, such as n and p, become Other, which Fill refuses, so they never reach
// snprintf.
Kind KindOf(char conversion)
{
  switch (conversion)
  {
    case 's':
      return Kind::Text;
    case 'd':
    case 'i':
      return Kind::Integer;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      return Kind::Unsigned;
    case 'c':
      return Kind::Character;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      return Kind::Number;
    default:
      return Kind::Other;
  }
}

// The compiler cannot check spec against T here: the caller must pair them, as Fill does by
// building spec from the argument's type.
template<class T>
std::string Printed(const std::string& spec, T value)
{
  // The first call only measures. The buffer then has one byte more for the terminator snprintf
  // writes, and the resize drops it again.
  const int size = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (size <= 0)
    return std::string();
  std::string out(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(out.data(), out.size(), spec.c_str(), value);
  out.resize(static_cast<size_t>(size));
  return out;
}

// The conversion with its flags, width and precision, the length modifiers
// replaced by the one the argument's type needs.
bool Fill(const std::string& flags, char conversion, const CLocalizedFormat::Argument& argument,
          std::string& out)
{
  switch (KindOf(conversion))
  {
    case Kind::Text:
      if (const auto* text = std::get_if<std::string>(&argument))
      {
        out += Printed("%" + flags + "s", text->c_str());
        return true;
      }
      return false;
    case Kind::Integer:
    case Kind::Unsigned:
    case Kind::Character:
      if (const auto* number = std::get_if<int64_t>(&argument))
      {
        // %c takes an int and gets no length modifier. The others are passed as long long: "%05hd"
        // arrives as flags "05" and 'd' and is printed with "%05lld".
        if (conversion == 'c')
          out += Printed("%" + flags + "c", static_cast<int>(*number));
        else
          out += Printed("%" + flags + "ll" + conversion, static_cast<long long>(*number));
        return true;
      }
      return false;
    case Kind::Number:
      if (const auto* number = std::get_if<double>(&argument))
      {
        out += Printed("%" + flags + conversion, *number);
        return true;
      }
      return false;
    case Kind::Other:
      return false;
  }
  return false;
}

} // namespace

std::string CLocalizedFormat::Format(const std::string& format,
                                     const std::vector<Argument>& arguments)
{
  std::string out;
  size_t next = 0;
  size_t pos = 0;
  while (pos < format.size())
  {
    const size_t percent = format.find('%', pos);
    if (percent == std::string::npos)
    {
      out.append(format, pos, std::string::npos);
      break;
    }
    out.append(format, pos, percent - pos);
    if (percent + 1 < format.size() && format[percent + 1] == '%')
    {
      out += '%';
      pos = percent + 2;
      continue;
    }

    // Flags, width and precision as digits only: a '*' or a '$' would read
    // an argument the code did not pass.
    size_t end = percent + 1;
    std::string flags;
    while (end < format.size() && std::strchr("-+ #0", format[end]) != nullptr)
      flags += format[end++];
    size_t digits = 0;
    while (end < format.size() && format[end] >= '0' && format[end] <= '9')
      flags += format[end++], ++digits;
    // "%1000d" has four width digits and is therefore copied as written. Width and precision are
    // counted separately, and both must pass.
    bool bounded = digits <= MaxDigits;
    if (end < format.size() && format[end] == '.')
    {
      flags += format[end++];
      digits = 0;
      while (end < format.size() && format[end] >= '0' && format[end] <= '9')
        flags += format[end++], ++digits;
      bounded = bounded && digits <= MaxDigits;
    }
    // Length modifiers are skipped, not collected, since Fill adds the one that fits the
    // argument's real type.
    while (end < format.size() && std::strchr("hlLqjzt", format[end]) != nullptr)
      ++end;
    // The text ended inside a conversion, as in "50%": the rest is kept from the percent sign on.
    if (end >= format.size())
    {
      out.append(format, percent, std::string::npos);
      break;
    }
    const char conversion = format[end];
    // The count is tested before arguments[next] is read, and Fill adds to out only when it
    // succeeds, so the copy does not double anything. A refused conversion uses up no argument:
    // "%s %d" with the single integer 5 gives "%s 5".
    if (!bounded || next >= arguments.size() || !Fill(flags, conversion, arguments[next], out))
      out.append(format, percent, end + 1 - percent);
    else
      ++next;
    pos = end + 1;
  }
  return out;
}

std::string CLocalizedFormat::Format(uint32_t stringId, const std::vector<Argument>& arguments)
{
  return Format(GetServices<LocalizedStringServices>()->getLocalizedString(stringId), arguments);
}

std::string CLocalizedFormat::ItemCount(int64_t count)
{
  if (count == 1)
    return Format(39880, {count});
  // Other counts, 0 included, come here. The word is passed as an argument, so a '%' in it is not
  // taken for a conversion.
  return Format(std::string("%i %s"),
                {count, GetServices<LocalizedStringServices>()->getLocalizedString(127)});
}
