// Which paths lie inside a root once links are resolved: a root reached
// through a link holds its missing files too, and a link out stays out.

#include "network/web/HTTPFileHandler.h"
#include "testsupport/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(FileContainmentTest, LinkedRootsHoldTheirMissingFiles)
{
  testsupport::CTempFolder folder("pemtar-contain");
  ASSERT_TRUE(folder.IsValid());
  const fs::path real = fs::path(folder.Path("real"));
  fs::create_directories(real / "sub");
  fs::create_directories(folder.Path("outside"));
  fs::create_directory_symlink(real, folder.Path("linked"));
  fs::create_directory_symlink(folder.Path("outside"), real / "out");
  const std::string root = folder.Path("linked") + "/";
  struct Case
  {
    std::string path;
    bool inside;
  };
  const Case cases[] = {
      {root + "sub/", true},
      {root + "missing", true},
      {root + "sub/missing/deeper", true},
      {root, true},
      {root + "out/missing", false},
      {folder.Path("outside") + "/missing", false},
      {root + "../outside/missing", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.inside, CHTTPFileHandler::IsPathInside(c.path, root)) << c.path;
}
