#pragma once

// Shared by the file operation tests: a temporary folder tree, a captured log,
// the localized strings the jobs ask for, and the protocols registered once.

#include "core/Log.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "testsupport/LogCapture.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace fileops_test
{

class TempTree
{
public:
  TempTree()
  {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pemtar-fileops-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
      m_root = pattern;
  }
  explicit TempTree(const std::filesystem::path& base)
  {
    std::string pattern = (base / "pemtar-fileops-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
      m_root = pattern;
  }
  ~TempTree()
  {
    std::error_code ignored;
    if (!m_root.empty())
      std::filesystem::remove_all(m_root, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  bool Valid() const { return !m_root.empty(); }
  std::string Path(const std::string& relative = "") const
  {
    return relative.empty() ? m_root.string() : (m_root / relative).string();
  }
  // A folder path as the item model writes it, with its trailing slash.
  std::string Folder(const std::string& relative) const { return Path(relative) + "/"; }

  std::string Write(const std::string& relative, const std::string& content) const
  {
    const std::filesystem::path path = m_root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return path.string();
  }
  void MakeFolder(const std::string& relative) const
  {
    std::filesystem::create_directories(m_root / relative);
  }

  static std::string Read(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  // Relative path -> content ("<dir>" for folders) of everything under folder.
  static std::map<std::string, std::string> Snapshot(const std::string& folder)
  {
    std::map<std::string, std::string> result;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
      const std::string relative = std::filesystem::relative(entry.path(), folder).string();
      result[relative] = entry.is_directory() ? "<dir>" : Read(entry.path().string());
    }
    return result;
  }

private:
  std::filesystem::path m_root;
};

using CapturedLog = testsupport::CLogCapture;

// Protocols and localized strings for the whole binary.
class Environment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    testsupport::WireVfs();
    m_strings.emplace(testsupport::NumberedStrings("string "));
  }
  void TearDown() override { m_strings.reset(); }

private:
  std::optional<testsupport::CScopedServices<LocalizedStringServices>> m_strings;
};

} // namespace fileops_test
