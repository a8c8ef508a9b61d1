#pragma once

#include "core/LocalizedStringServices.h"

#include <cstdint>
#include <string>
#include <utility>

namespace testsupport
{

// Localized strings that answer the prefix and the id ("#21602"), so that a
// test sees which string was asked for.
inline LocalizedStringServices NumberedStrings(std::string prefix)
{
  LocalizedStringServices strings;
  strings.getLocalizedString = [prefix = std::move(prefix)](uint32_t id) {
    return prefix + std::to_string(id);
  };
  return strings;
}

} // namespace testsupport
