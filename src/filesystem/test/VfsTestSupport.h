#pragma once

// Shared by the file-system test binaries: a temporary folder tree and a
// captured log.

#include "core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vfstest
{

// A fresh folder under the system's temporary folder, removed with its contents.
class TempTree
{
public:
  TempTree()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "pemtar-vfs-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
      m_root = pattern;
  }
  ~TempTree()
  {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& Root() const { return m_root; }
  std::string Path(const std::string& relative) const { return (m_root / relative).string(); }

  std::string Write(const std::string& relative, const std::string& content) const
  {
    const std::filesystem::path path = m_root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return path.string();
  }

  static std::string Read(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

private:
  std::filesystem::path m_root;
};

// Sends the log to a file of its own for the object's lifetime.
class CapturedLog
{
public:
  CapturedLog()
  {
    CLog::Close();
    CLog::Init(m_tree.Root().string() + "/");
  }
  ~CapturedLog() { CLog::Close(); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::string Text() const { return TempTree::Read(m_tree.Path("pemtar.log")); }
  bool Has(const std::string& text) const { return Text().find(text) != std::string::npos; }
  size_t Count(const std::string& text) const
  {
    const std::string all = Text();
    size_t count = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
      ++count;
    return count;
  }

private:
  TempTree m_tree;
};

} // namespace vfstest
