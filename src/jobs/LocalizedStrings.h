#pragma once

#include <initializer_list>
#include <string>

// The texts themselves come from LocalizedStringServices.
namespace JOBS
{
// Fills a localized text's numeric conversions with the values, in order.
// Language files are outside input, so anything but a numeric conversion
// (a "%s" among them) is copied as it stands and never reads an argument.
std::string FormatNumbers(const std::string& format, std::initializer_list<int> values);
} // namespace JOBS
