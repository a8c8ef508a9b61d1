#include "application/ServiceWiring.h"

#include "application/LangInfo.h"
#include "core/Archive.h"
#include "core/DateTimeServices.h"
#include "core/FileAccessServices.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/StackDirectoryServices.h"
#include "filesystem/util/UtilServices.h"
#include "items/FileItemListServices.h"
#include "items/SortUtilsServices.h"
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

// Made only by its own accessor, the language information answers the date
// and time formatting and sorting from then on.
TEST(ServiceWiring, DateTimeAndSortingAskTheLanguageInformationOnceItExists)
{
  WireServices();
  const auto dateTime = GetServices<DateTimeServices>();
  const auto sorting = GetServices<SortUtilsServices>();
  if (CLangInfo::GetCreatedInstance() == nullptr)
  {
    EXPECT_TRUE(sorting->getSortTokens().empty());
    EXPECT_EQ(dateTime->getDateFormat(true), "");
    EXPECT_EQ(dateTime->getTimeFormat(), "");
    EXPECT_EQ(dateTime->getMeridiemSymbol(true), "");
    EXPECT_EQ(CLangInfo::GetCreatedInstance(), nullptr);
  }

  const CLangInfo& info = CLangInfo::GetInstance();
  CLangInfo::Services services;
  services.localizedString = [](uint32_t id) { return "#" + std::to_string(id); };
  CLangInfo::SetServices(services);
  EXPECT_EQ(dateTime->getDateFormat(true), info.GetLongDateFormat());
  EXPECT_EQ(dateTime->getDateFormat(false), info.GetShortDateFormat());
  EXPECT_EQ(dateTime->getTimeFormat(), info.GetTimeFormat());
  EXPECT_EQ(dateTime->getMeridiemSymbol(true),
            CLangInfo::MeridiemSymbolToString(CLangInfo::MeridiemSymbolPM));
  EXPECT_EQ(dateTime->getMeridiemSymbol(false),
            CLangInfo::MeridiemSymbolToString(CLangInfo::MeridiemSymbolAM));
  EXPECT_EQ(dateTime->getLocalizedString(15), "#15");
  EXPECT_EQ(sorting->getSortTokens(), info.GetSortTokens());
  CLangInfo::SetServices({});
}

TEST(ServiceWiring, ItemListCacheFilesLiveInTheTemporaryFolder)
{
  WireServices();
  XFILE::RegisterBuiltinProtocols();
  testsupport::CTempFolder folder("pemtar-wiring-cache");
  const std::string saved = CSpecialPaths::GetPath("temp");
  CSpecialPaths::SetTempPath(folder.Folder());

  const auto lists = GetServices<FileItemListServices>();
  {
    std::unique_ptr<IArchiveFile> file = lists->openCacheForWrite("special://temp/a.fi");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write("abc", 3), 3);
  }
  EXPECT_EQ(testsupport::ReadFile(folder.Folder() + "a.fi"), "abc");
  EXPECT_NE(lists->openCacheForRead("special://temp/a.fi"), nullptr);
  EXPECT_TRUE(lists->deleteCache("special://temp/a.fi"));
  EXPECT_EQ(lists->openCacheForRead("special://temp/a.fi"), nullptr);
  CSpecialPaths::SetTempPath(saved);
}

// The advanced settings answer from their first Initialize on.
TEST(ServiceWiring, FileSystemSlotsAnswerFromTheAdvancedSettings)
{
  WireServices();
  const auto special = GetServices<SpecialPathServices>();
  const auto stacks = GetServices<StackDirectoryServices>();
  const auto util = GetServices<UtilServices>();
  if (!CAdvancedSettings::HasBeenInitialized())
  {
    EXPECT_EQ(special->getLogFolder(), std::nullopt);
    EXPECT_EQ(stacks->getVideoStackRegExps(), XFILE::DefaultVideoStackRegExps());
    EXPECT_EQ(util->getVideoCleanExpressions().strings, CUtil::VideoCleanExpressions().strings);
  }

  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  advanced.Initialize();
  advanced.logFolder = "/var/log/pemtar/";
  advanced.videoStackRegExps = {"(.*)(cd[0-9])(.*)(\\..*)$"};
  EXPECT_EQ(special->getLogFolder(), std::optional<std::string>("/var/log/pemtar/"));
  EXPECT_EQ(stacks->getVideoStackRegExps(), advanced.videoStackRegExps);
  advanced.videoCleanDateTimeRegExp = "(.*)([0-9]{4})";
  advanced.videoCleanStringRegExps = {"A", "B"};
  EXPECT_EQ(util->getVideoCleanExpressions().dateTime, advanced.videoCleanDateTimeRegExp);
  EXPECT_EQ(util->getVideoCleanExpressions().strings, advanced.videoCleanStringRegExps);
  // An unload keeps the lists in place.
  advanced.OnSettingsUnloaded();
  EXPECT_EQ(special->getLogFolder(), std::optional<std::string>("/var/log/pemtar/"));
}

} // namespace
