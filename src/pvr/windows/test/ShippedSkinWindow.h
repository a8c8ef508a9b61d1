#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace pvrwindowstest
{

// Copies a window file of the shipped skin into the test's skin folder; a
// missing or empty file is a fatal failure (wrap in ASSERT_NO_FATAL_FAILURE).
inline void CopyShippedWindow(const std::string& folder, const std::string& name)
{
  std::ifstream shipped(std::string(PEMTAR_DATA_DIR) + "/addons/skin.pemtar/1080i/" + name);
  std::stringstream skin;
  skin << shipped.rdbuf();
  ASSERT_FALSE(skin.str().empty()) << name;
  std::ofstream(folder + name) << skin.str();
}

} // namespace pvrwindowstest
