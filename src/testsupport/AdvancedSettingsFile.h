#pragma once

// Adds one element to the advancedsettings.xml of a test's program, keeping
// what the file holds already.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace testsupport
{

// Nothing when the file already holds an element that starts as `tag`
// ("<jsonrpc>"), or when the test broke the file on purpose.
inline void AddToAdvancedSettings(const std::filesystem::path& userdata, const std::string& tag,
                                  const std::string& element)
{
  const std::filesystem::path file = userdata / "advancedsettings.xml";
  std::string text;
  if (std::ifstream in{file}; in)
  {
    std::ostringstream read;
    read << in.rdbuf();
    text = read.str();
  }
  if (text.find(tag) != std::string::npos)
    return;
  if (text.empty())
  {
    text = "<advancedsettings>" + element + "</advancedsettings>\n";
  }
  else
  {
    const size_t end = text.rfind("</advancedsettings>");
    if (end == std::string::npos)
      return;
    text.insert(end, element);
  }
  std::error_code error;
  std::filesystem::create_directories(userdata, error);
  if (error)
    return;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

} // namespace testsupport
