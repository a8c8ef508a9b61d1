#include "filesystem/LocalLinks.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;

class LocalLinksTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    m_tree.Write("outside/keep.txt", "mine");
    m_tree.Write("outside/inner/deep.txt", "mine too");
    m_tree.Write("tree/file.txt", "x");
    m_tree.Write("tree/sub/file.txt", "y");
    fs::create_directory_symlink(m_tree.Path("outside"), m_tree.Path("tree/sub/to-folder"));
    fs::create_symlink(m_tree.Path("outside/keep.txt"), m_tree.Path("tree/to-file"));
    fs::create_directory_symlink(m_tree.Path("outside"), m_tree.Path("link"));
  }

  bool OutsideIsWhole() const
  {
    return testsupport::ReadFile(m_tree.Path("outside/keep.txt")) == "mine" &&
           testsupport::ReadFile(m_tree.Path("outside/inner/deep.txt")) == "mine too";
  }

  testsupport::CTempFolder m_tree;
};

// A tree goes whole, its links as links; a link given as the folder goes
// alone; the folders they lead to keep everything.
TEST_F(LocalLinksTest, ATreeGoesWithItsLinksAndNothingTheyLeadTo)
{
  EXPECT_TRUE(XFILE::IsLocalLink(m_tree.Path("link")));
  EXPECT_TRUE(XFILE::IsLocalLink(m_tree.Path("link") + "/"));
  EXPECT_TRUE(XFILE::IsLocalLink("file://" + m_tree.Path("tree/to-file")));
  EXPECT_FALSE(XFILE::IsLocalLink(m_tree.Path("tree")));
  EXPECT_FALSE(XFILE::IsLocalLink(m_tree.Path("missing")));
  EXPECT_FALSE(XFILE::IsLocalLink("smb://host/share/link"));

  EXPECT_TRUE(XFILE::RemoveTree(m_tree.Path("link") + "/"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(m_tree.Path("link"))));
  EXPECT_TRUE(OutsideIsWhole());

  EXPECT_TRUE(XFILE::RemoveTree(m_tree.Path("tree") + "/"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(m_tree.Path("tree"))));
  EXPECT_TRUE(OutsideIsWhole());

  EXPECT_FALSE(XFILE::RemoveTree(m_tree.Path("missing")));
  EXPECT_FALSE(XFILE::RemoveTree("/"));
}

} // namespace
