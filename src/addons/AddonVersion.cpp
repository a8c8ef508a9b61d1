#include "addons/AddonVersion.h"

#include <cctype>
#include <cstdlib>

namespace ADDON
{

namespace
{

bool IsDigit(char c)
{
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// A run of digits as strtol reads it (overflow gives LONG_MAX), clamped to
// the 32-bit range the order is defined on; 0 and no move when p does not
// start with a number.
long ReadNumber(const char*& p)
{
  char* end = nullptr;
  const long value = std::strtol(p, &end, 10);
  if (end == p)
    return 0;
  p = end;
  if (value > 2147483647L)
    return 2147483647L;
  if (value < -2147483647L - 1)
    return -2147483647L - 1;
  return value;
}

} // namespace

AddonVersion::AddonVersion(const std::string& version)
{
  std::string rest = version.empty() ? "0.0.0" : version;
  const size_t colon = rest.find(':');
  if (colon != std::string::npos)
  {
    const char* p = rest.c_str();
    epoch = static_cast<int>(ReadNumber(p));
    rest.erase(0, colon + 1);
  }
  const size_t dash = rest.find('-');
  if (dash != std::string::npos)
  {
    revision = rest.substr(dash + 1);
    rest.erase(dash);
  }
  upstream = rest;
}

int AddonVersion::CompareComponent(const char* a, const char* b)
{
  while (*a != '\0' && *b != '\0')
  {
    while (*a != '\0' && *b != '\0' && !IsDigit(*a) && !IsDigit(*b))
    {
      if (*a != *b)
      {
        if (*a == '~')
          return -1;
        if (*b == '~')
          return 1;
        return static_cast<signed char>(*a) < static_cast<signed char>(*b) ? -1 : 1;
      }
      ++a;
      ++b;
    }
    if (*a != '\0' && *b != '\0' && IsDigit(*a) != IsDigit(*b))
    {
      if (*a == '~')
        return -1;
      if (*b == '~')
        return 1;
      return IsDigit(*a) ? -1 : 1;
    }
    const long na = ReadNumber(a);
    const long nb = ReadNumber(b);
    if (na != nb)
      return na < nb ? -1 : 1;
  }
  if (*a == '\0' && *b == '\0')
    return 0;
  if (*a != '\0')
    return *a == '~' ? -1 : 1;
  return *b == '~' ? 1 : -1;
}

bool AddonVersion::operator<(const AddonVersion& other) const
{
  if (epoch != other.epoch)
    return epoch < other.epoch;
  const int upstreams = CompareComponent(upstream.c_str(), other.upstream.c_str());
  if (upstreams != 0)
    return upstreams < 0;
  return CompareComponent(revision.c_str(), other.revision.c_str()) < 0;
}

bool AddonVersion::operator==(const AddonVersion& other) const
{
  return epoch == other.epoch && CompareComponent(upstream.c_str(), other.upstream.c_str()) == 0 &&
         CompareComponent(revision.c_str(), other.revision.c_str()) == 0;
}

bool AddonVersion::operator>(const AddonVersion& other) const
{
  return !(*this < other) && !(*this == other);
}

std::string AddonVersion::asString() const
{
  std::string text;
  if (epoch != 0)
    text = std::to_string(epoch) + ":";
  text += upstream;
  if (!revision.empty())
    text += "-" + revision;
  return text;
}

bool AddonVersion::SplitFileName(std::string& id, std::string& version, const std::string& filename)
{
  const size_t dash = filename.rfind('-');
  if (dash == std::string::npos)
    return false;
  id = filename.substr(0, dash);
  version = filename.substr(dash + 1);
  // Only a name long enough to end in ".zip" loses its last four characters.
  if (version.size() >= 4)
    version.erase(version.size() - 4);
  return true;
}

} // namespace ADDON
