/*
 * Tests how a service add-on derives its type and start option from its descriptor, and how
 * starting, stopping, enabling and disabling reach the script runner. Add-ons are written to a
 * temporary home folder, the add-on manager picks them up, and the runner's two hooks are replaced
 * by recorders that fill m_started and m_stopped. The tests compare these lists and the return
 * values. An add-on has to be written before the manager's Init, or be followed by FindAddons or a
 * direct load, to be known.
 */
#include "addons/kinds/Service.h"

#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "addons/kinds/AddonKindsWiring.h"
#include "addons/test/AddonTestFolders.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "filesystem/protocols/ScriptInvocationServices.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace ADDON;
using addonstest::AllPlatforms;
using addonstest::Descriptor;

namespace
{

// The attributes are pasted in as they are, so callers supply the quotes, as in start="startup".
std::string ServiceExtension(const std::string& attributes)
{
  return "<extension point=\"vrin.service\" " + attributes + "/>";
}

class ServiceTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { WireAddonKinds(); }

  void SetUp() override
  {
    // The databases are brought up here, before a test calls the manager's Init. TearDown goes the
    // other way round and shuts the manager down while its databases are still open.
    WireAddons();
    CDatabaseManager::GetInstance().Initialize(true);
  }
  void TearDown() override
  {
    CAddonMgr::GetInstance().DeInit();
    CDatabaseManager::GetInstance().Deinitialize();
  }

  // Writes the add-on folder and nothing more. The add-on counts as enabled on every platform
  // until a test disables it.
  void Install(const std::string& id, const std::string& attributes)
  {
    m_folders.AddAddon("home", id, Descriptor(id, ServiceExtension(attributes) + AllPlatforms()));
  }

  // The scripts the runner was asked to start and stop, by file name; the
  // ones named in refused do not start.
  void RecordScripts(std::set<std::string> refused = {})
  {
    // The refused set is captured by value because the hooks outlive this call. The recorded lists
    // are members and are reached through this.
    m_scripts.Update([this, refused](ScriptInvocationServices& table) {
      table.executeAsync = [this, refused](const std::string& path, const AddonRecordPtr& addon,
                                           const std::vector<std::string>& arguments) {
        const std::string name = std::filesystem::path(path).filename().string();
        // Noted before the refusal is decided, so a script that does not start is in the list too.
        // The suffixes expose the owner and any unexpected arguments, as in "boot.py of
        // service.boot".
        m_started.push_back(name + (addon ? " of " + addon->id : " of nobody") +
                            (arguments.empty() ? "" : " with arguments"));
        // A result of -1 tells the caller that the script did not start; 7 is an arbitrary id for
        // one that did.
        return refused.count(name) > 0 ? -1 : 7;
      };
      table.stopScript = [this](const std::string& path, bool wait) {
        // A stop that waits for the script would show as "boot.py waited". The expected lists have
        // no such suffix, so stops must not wait.
        m_stopped.push_back(std::filesystem::path(path).filename().string() +
                            (wait ? " waited" : ""));
        return true;
      };
    });
  }

  addonstest::CAddonFolders m_folders;
  // Has to stand before m_databases, which is constructed from it and is destroyed first.
  testsupport::CTempFolder m_databaseFolder{"pemtar-services"};
  dbtest::CScopedDatabaseFolder m_databases{m_databaseFolder};
  testsupport::CScopedServices<ScriptInvocationServices> m_scripts;
  std::vector<std::string> m_started;
  std::vector<std::string> m_stopped;
};

TEST_F(ServiceTest, TheLibraryAndTheStartAttributeDecide)
{
  struct Case
  {
    const char* attributes;
    CService::TYPE type;
    CService::START_OPTION start;
    // Both attributes are matched with case. "Startup" is not "startup" and falls back to LOGIN,
    // as does a missing attribute, and "PY" is not "py" and leaves the type UNKNOWN. The message
    // quotes the extension as written, empty when the file has none.
    const char* logged; // "" for nothing
  } cases[] = {
      {"library=\"service.py\" start=\"startup\"", CService::PYTHON, CService::STARTUP, ""},
      {"library=\"service.py\" start=\"Startup\"", CService::PYTHON, CService::LOGIN, ""},
      {"library=\"service.py\" start=\"login\"", CService::PYTHON, CService::LOGIN, ""},
      {"library=\"service.py\"", CService::PYTHON, CService::LOGIN, ""},
      {"library=\"lib/main.service.py\"", CService::PYTHON, CService::LOGIN, ""},
      {"library=\"service.PY\" start=\"startup\"", CService::UNKNOWN, CService::STARTUP,
       "ADDON: extension 'PY' is not currently supported for service addon"},
      {"library=\"service\"", CService::UNKNOWN, CService::LOGIN,
       "ADDON: extension '' is not currently supported for service addon"},
  };
  ASSERT_TRUE(CAddonMgr::GetInstance().Init());
  int n = 0;
  for (const Case& c : cases)
  {
    // A new capture for each row, so the count of 1 covers this load alone.
    testsupport::CLogCapture log;
    ASSERT_TRUE(log.IsOpen());
    // A folder name with a dot: only the file's own name counts.
    const std::string id = "service.case" + std::to_string(n++);
    Install(id, c.attributes);
    AddonPtr addon;
    ASSERT_TRUE(CAddonMgr::GetInstance().LoadAddonDescription(
        m_folders.Root("home") + "addons/" + id, addon))
        << c.attributes;
    const auto service = std::dynamic_pointer_cast<CService>(addon);
    ASSERT_NE(nullptr, service) << c.attributes;
    EXPECT_EQ(c.type, service->GetServiceType()) << c.attributes;
    EXPECT_EQ(c.start, service->GetStartOption()) << c.attributes;
    if (*c.logged != '\0')
      EXPECT_EQ(1u, log.Count(c.logged)) << c.attributes << "\n" << log.Text();
    else
      EXPECT_FALSE(log.Has("is not currently supported")) << c.attributes;

    // Unlike a fresh record, a clone keeps the type and the start option.
    const auto clone = std::dynamic_pointer_cast<CService>(service->Clone());
    ASSERT_NE(nullptr, clone) << c.attributes;
    EXPECT_EQ(c.type, clone->GetServiceType()) << c.attributes;
    EXPECT_EQ(c.start, clone->GetStartOption()) << c.attributes;
  }

  // A record knows nothing of the start.
  AddonProps props("service.record", ADDON_SERVICE, "1.0.0", "1.0.0");
  // The library name alone is enough for the type; the start option then takes its default, LOGIN.
  props.libname = "service.py";
  const auto service = std::dynamic_pointer_cast<CService>(
      CAddonMgr::GetInstance().AddonFromProps(props));
  ASSERT_NE(nullptr, service);
  EXPECT_EQ(CService::PYTHON, service->GetServiceType());
  EXPECT_EQ(CService::LOGIN, service->GetStartOption());
}

// Covers both start options together with a script that is refused, a disabled service and one of
// an unsupported type. The disabled one must stay out of the first starts, and run.sh must not
// appear in any list.
TEST_F(ServiceTest, StartAndStopFollowTheStartOption)
{
  Install("service.boot", "library=\"boot.py\" start=\"startup\"");
  Install("service.refused", "library=\"refused.py\" start=\"startup\"");
  Install("service.later", "library=\"later.py\" start=\"startup\"");
  Install("service.user", "library=\"user.py\"");
  Install("service.off", "library=\"off.py\"");
  Install("service.shell", "library=\"run.sh\" start=\"startup\"");
  CAddonMgr& manager = CAddonMgr::GetInstance();
  ASSERT_TRUE(manager.Init());
  // Done before the recorders are in place, so this stop leaves no trace in m_stopped.
  ASSERT_TRUE(manager.DisableAddon("service.off"));
  RecordScripts({"refused.py"});

  // The refused one fails the result, not the one after it.
  EXPECT_FALSE(StartServices(true));
  // The services come in the order of their ids, not in that of installation, where refused came
  // before later.
  EXPECT_EQ(std::vector<std::string>({"boot.py of service.boot", "later.py of service.later",
                                      "refused.py of service.refused"}),
            m_started);
  m_started.clear();
  // The flag selects the group: true starts the startup services, false the login ones. The result
  // concerns the chosen group, so the earlier refusal does not count here.
  EXPECT_TRUE(StartServices(false));
  EXPECT_EQ(std::vector<std::string>({"user.py of service.user"}), m_started);

  // For stopping, true limits the call to the login services and false takes both groups. The
  // second call therefore names user.py again, and also refused.py, which had not started: a stop
  // is sent without asking whether the script runs.
  StopServices(true);
  EXPECT_EQ(std::vector<std::string>({"user.py"}), m_stopped);
  m_stopped.clear();
  StopServices(false);
  EXPECT_EQ(std::vector<std::string>({"boot.py", "later.py", "refused.py", "user.py"}), m_stopped);

  // Enabling starts a service, disabling stops it.
  m_started.clear();
  m_stopped.clear();
  ASSERT_TRUE(manager.EnableAddon("service.off"));
  ASSERT_TRUE(manager.DisableAddon("service.user"));
  EXPECT_EQ(std::vector<std::string>({"off.py of service.off"}), m_started);
  EXPECT_EQ(std::vector<std::string>({"user.py"}), m_stopped);
}

TEST_F(ServiceTest, NoServiceOfTheOptionStartsNothing)
{
  RecordScripts();
  CAddonMgr& manager = CAddonMgr::GetInstance();
  ASSERT_TRUE(manager.Init());
  // With no service add-on at all the result is false, for either option.
  EXPECT_FALSE(StartServices(true));
  EXPECT_FALSE(StartServices(false));

  Install("service.boot", "library=\"boot.py\" start=\"startup\"");
  // Init ran before the add-on was written, so the manager needs another scan to see it.
  manager.FindAddons();
  // True although nothing starts: a service exists, it merely has the other start option. False is
  // kept for an empty list or a failed start.
  EXPECT_TRUE(StartServices(false));
  EXPECT_EQ(std::vector<std::string>(), m_started);
}

// Without a script runner a service is still listed and can be enabled and
// disabled; its start fails and is logged.
TEST_F(ServiceTest, WithoutAScriptRunnerAStartFailsAndIsLogged)
{
  Install("service.user", "library=\"user.py\"");
  CAddonMgr& manager = CAddonMgr::GetInstance();
  ASSERT_TRUE(manager.Init());
  // Opened after Init, so the count below covers what StartServices logs.
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  EXPECT_FALSE(StartServices(false));
  EXPECT_EQ(1u, log.Count("CService[service.user]: no script runner is present"));
  ASSERT_TRUE(manager.DisableAddon("service.user"));
  EXPECT_TRUE(manager.IsAddonDisabled("service.user"));
  ASSERT_TRUE(manager.EnableAddon("service.user"));
  EXPECT_FALSE(manager.IsAddonDisabled("service.user"));
  VECADDONS services;
  EXPECT_TRUE(manager.GetAddons(ADDON_SERVICE, services, true));
  EXPECT_EQ(1u, services.size());
}

} // namespace
