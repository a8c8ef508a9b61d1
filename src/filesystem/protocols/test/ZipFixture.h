#pragma once

// Archives made by Info-ZIP's zip in a scratch tree, with unzip as the
// oracle, for the ZIP tests.

#include "filesystem/DirectoryCache.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/test/VfsTestSupport.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace ziptest
{

// Text that deflate packs well but not trivially.
inline std::string TextOfSize(size_t size, uint32_t seed)
{
  static const char* const words[] = {"archive ", "member ", "folder ", "deflate ",
                                      "stored ",  "seek\n",  "byte ",   "zip "};
  std::mt19937 random(seed);
  std::string text;
  text.reserve(size + 16);
  while (text.size() < size)
  {
    text += words[random() % 8];
    if (random() % 5 == 0)
      text += std::to_string(random() % 100000);
  }
  text.resize(size);
  return text;
}

// Replaces every occurrence of from (local header and central record) by to,
// of the same length.
inline void PatchName(const std::string& archive, const std::string& from, const std::string& to)
{
  std::string bytes = testsupport::ReadFile(archive);
  for (size_t pos = bytes.find(from); pos != std::string::npos; pos = bytes.find(from, pos + 1))
    bytes.replace(pos, from.size(), to);
  testsupport::WriteFile(archive, bytes);
}

inline void SetModificationTime(const std::string& path, time_t seconds)
{
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline time_t ModificationTime(const std::string& path)
{
  struct stat info
  {};
  stat(path.c_str(), &info);
  return info.st_mtime;
}

inline std::string ZipUrl(const std::string& archive, const std::string& member = "")
{
  return PathUtils::CreateArchivePath("zip", CURL(archive), member, "").Get();
}

// The scratch tree is m_tree; special://temp/ is its "temp" folder.
class CZipTest : public vfstest::CVfsTest
{
protected:
  void SetUp() override
  {
    CVfsTest::SetUp();
    if (!testsupport::HaveTool("zip") || !testsupport::HaveTool("unzip"))
      GTEST_SKIP() << "zip and unzip are missing";
    m_savedTemp = CSpecialPaths::GetPath("temp");
    std::filesystem::create_directories(m_tree / "temp");
    CSpecialPaths::SetTempPath(m_tree.Folder() + "temp/");
  }

  void TearDown() override
  {
    if (!m_savedTemp.empty())
      CSpecialPaths::SetTempPath(m_savedTemp);
    CVfsTest::TearDown();
  }

  // Runs zip in folder (of m_tree) with args; the archive's path.
  std::string Zip(const std::string& folder, const std::string& archive,
                  const std::vector<std::string>& args)
  {
    std::vector<std::string> command = {"env", "-C", m_tree.Path(folder), "zip", "-q"};
    command.insert(command.end(), args.begin(), args.end());
    const std::string path = m_tree.Path(archive);
    command.insert(command.begin() + 5, path);
    EXPECT_EQ(testsupport::RunTool(command), 0) << archive;
    return path;
  }

  // unzip -Z1: the stored names in order.
  static std::vector<std::string> StoredNames(const std::string& archive)
  {
    std::string output;
    EXPECT_EQ(testsupport::RunToolForOutput({"unzip", "-Z1", archive}, output), 0);
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t end = output.find('\n'); end != std::string::npos;
         start = end + 1, end = output.find('\n', start))
      names.push_back(output.substr(start, end - start));
    return names;
  }

  // unzip -p: the member's bytes.
  static std::string Unzipped(const std::string& archive, const std::string& member)
  {
    std::string output;
    EXPECT_EQ(testsupport::RunToolForOutput({"unzip", "-p", archive, member}, output), 0);
    return output;
  }

  size_t TemporaryFileCount() const
  {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_tree / "temp"))
      ++count;
    return count;
  }

private:
  std::string m_savedTemp;
};

} // namespace ziptest
