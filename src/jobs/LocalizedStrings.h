#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// The language files are read above the jobs; the application installs their
// lookup here once they are loaded.
class ILocalizedStrings
{
public:
  virtual ~ILocalizedStrings() = default;
  // The text of the current language; "" for an id without one.
  virtual std::string Get(uint32_t id) const = 0;
};

namespace JOBS
{
// The installed lookup must outlive its use; null removes it.
void SetLocalizedStrings(const ILocalizedStrings* strings);
// "" while no lookup is installed.
std::string GetLocalizedString(uint32_t id);
// Fills a localized text's numeric conversions with the values, in order.
// Language files are outside input, so anything but a numeric conversion
// (a "%s" among them) is copied as it stands and never reads an argument.
std::string FormatNumbers(const std::string& format, std::initializer_list<int> values);
} // namespace JOBS
