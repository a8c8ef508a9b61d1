#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport
{

// The whole file; "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces the file; its folder must exist.
inline void WriteFile(const std::filesystem::path& path, const std::string& content)
{
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A fresh folder under the system's temporary folder, removed with all it
// holds. The prefix names it, so that one left behind tells whose it was.
class CTempFolder
{
public:
  explicit CTempFolder(const std::string& prefix = "pemtar-test")
  {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr)
      m_root = pattern;
  }
  ~CTempFolder()
  {
    if (m_root.empty())
      return;
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;

  bool IsValid() const { return !m_root.empty(); }
  const std::filesystem::path& Root() const { return m_root; }
  // With the trailing separator that CLog::Init and folder paths expect.
  std::string Folder() const { return m_root.string() + "/"; }
  std::filesystem::path operator/(const std::string& relative) const { return m_root / relative; }
  std::string Path(const std::string& relative) const { return (m_root / relative).string(); }

  // Creates the folders on the way; gives the file's path.
  std::string Write(const std::string& relative, const std::string& content) const
  {
    const std::filesystem::path path = m_root / relative;
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path, content);
    return path.string();
  }

private:
  std::filesystem::path m_root;
};

} // namespace testsupport
