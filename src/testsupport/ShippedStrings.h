#pragma once

// The English texts the program ships, read by the application's own
// language-file reader.
#include "gui/LocalizeStrings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace testsupport
{

// The shipped English language file, in the source tree.
inline std::string ShippedEnglishFile()
{
  return PEMTAR_DATA_DIR "/addons/resource.language.en_gb/resources/strings.po";
}

inline std::string ShippedEnglish(uint32_t id)
{
  static const std::unique_ptr<CLocalizeStrings> strings = [] {
    auto loaded = std::make_unique<CLocalizeStrings>();
    loaded->LoadPoFile(ShippedEnglishFile(), true);
    return loaded;
  }();
  return strings->Get(id);
}

} // namespace testsupport
