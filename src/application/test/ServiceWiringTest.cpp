#include "application/ServiceWiring.h"

#include "core/FileAccessServices.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "paths/PathServices.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The program's wiring connects each table to the subsystem that answers it.
TEST(ServiceWiring, PathSlotsAnswerFromTheirSubsystems)
{
  WireServices();
  WireServices(); // a second call changes nothing

  const auto paths = GetServices<PathServices>();
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  EXPECT_EQ(paths->getPictureExtensions(), advanced.pictureExtensions);
  EXPECT_EQ(paths->getMusicExtensions(), advanced.GetMusicExtensions());
  EXPECT_EQ(paths->getVideoExtensions(), advanced.videoExtensions);
  EXPECT_EQ(paths->getSubtitleExtensions(), advanced.subtitleExtensions);
  EXPECT_EQ(paths->getPathSubstitutions(), advanced.pathSubstitutions);

  testsupport::CTempFolder folder("pemtar-wiring");
  const std::string saved = CSpecialPaths::GetPath("temp");
  CSpecialPaths::SetTempPath(folder.Folder());
  EXPECT_EQ(paths->translatePath("special://temp/a.txt"),
            CSpecialPaths::TranslatePath("special://temp/a.txt"));
  CSpecialPaths::SetTempPath(saved);

  std::vector<std::string> files;
  ASSERT_TRUE(paths->getStackedFiles("stack:///a/b.avi , /a/c.avi", files));
  EXPECT_EQ(files, (std::vector<std::string>{"/a/b.avi", "/a/c.avi"}));
  EXPECT_EQ(paths->getFirstStackedFile("stack:///a/b.avi , /a/c.avi"), "/a/b.avi");
}

TEST(ServiceWiring, CoreFileAccessGoesThroughTheFileSystem)
{
  WireServices();
  XFILE::RegisterBuiltinProtocols();
  testsupport::CTempFolder folder("pemtar-wiring-files");
  const std::string present = folder.Write("a.txt", "bytes");

  const auto files = GetServices<FileAccessServices>();
  std::string bytes;
  std::string charset;
  EXPECT_EQ(files->readFile(present, bytes, charset), FileAccessServices::ReadResult::Read);
  EXPECT_EQ(bytes, "bytes");
  EXPECT_EQ(files->readFile(folder.Folder() + "none.txt", bytes, charset),
            FileAccessServices::ReadResult::Missing);
  ASSERT_TRUE(files->writeFile(folder.Folder() + "b.txt", "written"));
  EXPECT_EQ(testsupport::ReadFile(folder.Folder() + "b.txt"), "written");
}

} // namespace
