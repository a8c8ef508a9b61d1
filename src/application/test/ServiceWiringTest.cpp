#include "application/ServiceWiring.h"

#include "application/Application.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "database/Dataset.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "paths/PathServices.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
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

class CNamedDatabase : public CDatabase
{
public:
  explicit CNamedDatabase(const char* name) : m_name(name) {}
  int GetSchemaVersion() const override { return 1; }
  const char* GetBaseDBName() const override { return m_name; }

protected:
  void CreateTables() override { m_dataset->Exec("CREATE TABLE t (a integer)"); }
  void CreateAnalytics() override {}

private:
  const char* m_name;
};

// Start-up's database steps run the database manager: Create the add-on
// database alone, Initialize every registered one.
TEST(ServiceWiring, DatabaseSlotsRunTheDatabaseManager)
{
  WireServices();
  testsupport::CTempFolder folder("pemtar-wiring");
  testsupport::CScopedServices<DatabaseServices> databases;
  databases.Update([&folder](DatabaseServices& services) {
    const std::string path = folder.Folder();
    services.getDatabaseFolder = [path] { return path; };
    services.createAddonDatabase = [] { return std::make_unique<CNamedDatabase>("Addons"); };
    services.createViewDatabase = [] { return std::make_unique<CNamedDatabase>("ViewModes"); };
  });

  const auto application = GetServices<ApplicationServices>();
  CDatabaseManager& manager = CDatabaseManager::GetInstance();
  application->openAddonDatabase();
  EXPECT_TRUE(manager.CanOpen("Addons"));
  EXPECT_FALSE(manager.CanOpen("ViewModes"));
  application->openDatabases();
  EXPECT_TRUE(manager.CanOpen("ViewModes"));
  manager.Deinitialize();
}

} // namespace
