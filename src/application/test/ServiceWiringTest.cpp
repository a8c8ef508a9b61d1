#include "application/ServiceWiring.h"

#include "application/Application.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "database/Dataset.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContextServices.h"
#include "paths/PathServices.h"
#include "platform/win32/Win32UtilServices.h"
#include "platform/win32/WinEventsServices.h"
#include "platform/win32/WinSystemWin32DX.h"
#include "rendering/D3DResourceServices.h"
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

// Device objects reach the window system once it exists; asking never
// makes it.
TEST(ServiceWiring, DeviceObjectsReachTheWindowSystemOnceItExists)
{
  WireServices();
  const auto d3d = GetServices<D3DResourceServices>();
  if (CWinSystemWin32DX::GetCreatedInstance() == nullptr)
  {
    EXPECT_EQ(nullptr, d3d->getRenderSystem());
    EXPECT_EQ(nullptr, CWinSystemWin32DX::GetCreatedInstance());
  }
  CWinSystemWin32DX& system = CWinSystemWin32DX::GetInstance();
  EXPECT_EQ(static_cast<CRenderSystemDX*>(&system), d3d->getRenderSystem());
}

// The graphic context draws on and sizes the window system once it exists.
TEST(ServiceWiring, GraphicContextReachesTheWindowSystemOnceItExists)
{
  WireServices();
  const auto context = GetServices<GraphicContextServices>();
  if (CWinSystemWin32DX::GetCreatedInstance() == nullptr)
  {
    EXPECT_EQ(nullptr, context->getRenderSystem());
    EXPECT_EQ(nullptr, context->getWinSystem());
  }
  CWinSystemWin32DX& system = CWinSystemWin32DX::GetInstance();
  EXPECT_EQ(context->getRenderSystem(), static_cast<CRenderSystemBase*>(&system));
  EXPECT_EQ(context->getWinSystem(), static_cast<CWinSystemWin32*>(&system));
  // The other slots stay as they were.
  EXPECT_FALSE(context->notifyAllWindows.IsFilled());
}

// The window procedure and the utilities read and set the application's
// flags once it exists; before, they answer as nothing filled them.
TEST(ServiceWiring, PlatformSlotsAnswerFromTheApplicationOnceItExists)
{
  WireServices();
  const auto events = GetServices<WinEventsServices>();
  const auto util = GetServices<Win32UtilServices>();
  if (CApplication::GetCreatedInstance() == nullptr)
  {
    events->setRenderGUI(false);
    events->setAppFocused(false);
    EXPECT_TRUE(events->getRenderGUI());
    EXPECT_TRUE(util->usePlatformDirectories());
    EXPECT_EQ(nullptr, CApplication::GetCreatedInstance());
  }

  CApplication& app = CApplication::GetInstance();
  const bool render = app.m_renderGUI;
  const bool focused = app.m_AppFocused;
  const bool platform = app.UsePlatformDirectories();
  for (const bool value : {false, true, false})
  {
    SCOPED_TRACE(value);
    events->setRenderGUI(value);
    EXPECT_EQ(value, app.m_renderGUI.load());
    EXPECT_EQ(value, events->getRenderGUI());
    events->setAppFocused(value);
    EXPECT_EQ(value, app.m_AppFocused.load());
    app.SetPlatformDirectories(value);
    EXPECT_EQ(value, util->usePlatformDirectories());
  }
  app.m_renderGUI = render;
  app.m_AppFocused = focused;
  app.SetPlatformDirectories(platform);
}

} // namespace
