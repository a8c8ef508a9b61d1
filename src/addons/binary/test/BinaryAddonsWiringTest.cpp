// The DSP manager's library loader as the program wires it: DSP add-ons
// are loaded, created and reported through the binary add-on base.
#include "addons/binary/BinaryAddonsWiring.h"

#include "addons/binary/AddonCallbacks.h"
#include "addons/binary/AddonCallbacksADSP.h"
#include "addons/binary/test/BinaryAddonFixture.h"
#include "audio/dsp/ActiveAEDSPAddon.h"
#include "audio/dsp/AudioDSPAddonServices.h"
#include "testsupport/ScopedServices.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace
{

using binarytest::BinaryAddonTest;
using binarytest::ReadText;

// The id serves as the name too, and the three strings are fixed at construction, so a test can
// share one record as const.
class CRecord : public ActiveAE::IAudioDSPAddonRecord
{
public:
  CRecord(std::string id, std::string path, std::string libPath)
      : m_id(std::move(id)), m_path(std::move(path)), m_libPath(std::move(libPath))
  {}
  std::string ID() const override { return m_id; }
  std::string Name() const override { return m_id; }
  std::string Author() const override { return "Tester"; }
  std::string Path() const override { return m_path; }
  std::string Profile() const override { return "special://profile/addon_data/" + m_id + "/"; }
  std::string LibPath() const override { return m_libPath; }

private:
  std::string m_id, m_path, m_libPath;
};

class BinaryAddonsWiringTest : public BinaryAddonTest
{
protected:
  void SetUp() override
  {
    BinaryAddonTest::SetUp();
    // m_saved is a member, so it is constructed before SetUp and outlives TearDown; the wiring
    // done here lands between its saving and its restoring.
    WireBinaryAddons();
  }
  void TearDown() override
  {
    // The environment belongs to the whole process, so a status left set would reach tests that
    // run later. This runs even when an ASSERT ends a test early.
    unsetenv("PEMTAR_TEST_DSP_STATUS");
    unsetenv("PEMTAR_TEST_DSP_SETTING_STATUS");
    BinaryAddonTest::TearDown();
  }

  // Installs the library under the extension point mivo.adsp instead of the screensaver default
  // and describes it as a record. LibPath is the copy inside the add-on's folder, not the built
  // library passed in.
  std::shared_ptr<const CRecord> Record(const std::string& id, const std::string& library)
  {
    const std::filesystem::path folder = Install(id, library, "mivo.adsp");
    const std::string file = std::filesystem::path(library).filename().string();
    return std::make_shared<const CRecord>(id, folder.string(), (folder / file).string());
  }

  // The wiring fills a table of this test's; the one before comes back.
  testsupport::CScopedServices<AudioDSPAddonServices> m_saved;
};

TEST_F(BinaryAddonsWiringTest, DSPAddonsLoadAndCreateThroughTheBinaryAddonBase)
{
  // The two statuses for the library are text because they go into the environment. handled is the
  // part of the status handler's log line to look for, or nullptr when the handler must stay
  // silent.
  struct Case
  {
    const char* name;
    const char* createStatus;
    bool withSettings;
    const char* settingStatus;
    int status;
    bool ready;
    const char* handled;
  };
  // In the third row the library answers 3 to creation and 3 again to the setting: Create still
  // gives 0 and the add-on is ready, but the handler is called once. In the last row Create passes
  // the 2 back and the add-on is not ready.
  const Case cases[] = {
      {"running", "0", false, "0", 0, true, nullptr},
      {"settings taken", "3", true, "0", 0, true, nullptr},
      {"settings wanted", "3", true, "3", 0, true, "'3' of clientName:adsp.wired2"},
      {"bad status", "2", false, "0", 2, false, "'2' of clientName:adsp.wired3"},
  };
  // Ids follow the row order, adsp.wired0 to adsp.wired3, and the handled texts hold wired2 and
  // wired3, so moving a row means changing them.
  int n = 0;
  for (const Case& c : cases)
  {
    const std::string id = "adsp.wired" + std::to_string(n++);
    auto record = Record(id, PEMTAR_TEST_DSP_ADDON);
    if (c.withSettings)
    {
      std::filesystem::create_directories(std::filesystem::path(record->Path()) / "resources");
      std::ofstream(std::filesystem::path(record->Path()) / "resources/settings.xml")
          << "<settings><setting id=\"gain\" type=\"number\" default=\"3\"/></settings>";
    }
    setenv("PEMTAR_TEST_DSP_STATUS", c.createStatus, 1);
    setenv("PEMTAR_TEST_DSP_SETTING_STATUS", c.settingStatus, 1);
    // Drops the lines logged by the installation and the row before, so that the handler count
    // below covers this row alone.
    m_log.TakeText();
    ActiveAE::CActiveAEDSPAddon addon(record);
    EXPECT_EQ(c.status, addon.Create(1)) << c.name;
    EXPECT_EQ(c.ready, addon.IsReady()) << c.name;
    const std::string log = m_log.TakeText();
    EXPECT_NE(std::string::npos, log.find("ADDON: Dll Initializing - " + id)) << c.name;
    EXPECT_EQ(c.withSettings, log.find("Calling TransferSettings for: " + id) != std::string::npos)
        << c.name;
    EXPECT_EQ(c.handled != nullptr ? 1u : 0u,
              testsupport::CountOf(log, "Called Add-on status handler"))
        << c.name;
    if (c.handled != nullptr)
    {
      EXPECT_NE(std::string::npos,
                log.find(std::string("Called Add-on status handler for ") + c.handled))
          << c.name;
    }
    if (c.ready)
    {
      EXPECT_NE("unknown", addon.GetAudioDSPName()) << c.name;
    }
  }
}

TEST_F(BinaryAddonsWiringTest, ALibraryMissingAnExportIsReportedAsCantLoadDll)
{
  auto record = Record("adsp.broken", PEMTAR_TEST_BINARY_ADDON_NOEXPORT);
  m_log.TakeText();
  ActiveAE::CActiveAEDSPAddon addon(record);
  // The two numbers differ: Create returns 6, while the status handler is given 4.
  EXPECT_EQ(6, addon.Create(1));
  EXPECT_FALSE(addon.IsReady());
  const std::string log = m_log.TakeText();
  EXPECT_NE(std::string::npos, log.find("Unable to resolve exports from dll"));
  EXPECT_NE(std::string::npos,
            log.find("Called Add-on status handler for '4' of clientName:adsp.broken, "
                     "clientID:adsp.broken (same Thread=no)"));
}

// The audio DSP group: a DSP add-on's menu entry reaches its wrapper; a
// missing handle or record is logged and changes nothing.
TEST_F(BinaryAddonsWiringTest, ADSPAddonsMenuEntriesReachItsWrapper)
{
  auto record = Record("adsp.menu", PEMTAR_TEST_GUI_DSP_ADDON);
  ActiveAE::CActiveAEDSPAddon addon(record);
  ASSERT_EQ(0, addon.Create(1)) << m_log.Text();
  // An ASSERT, because front() below needs a non-empty list.
  ASSERT_EQ(1u, addon.GetMenuHooks().size());
  const AEDSPMenuHook hook = addon.GetMenuHooks().front();
  EXPECT_EQ(1, hook.hookId);
  EXPECT_EQ(30001u, hook.labelId);
  EXPECT_EQ(5, hook.category);

  m_log.TakeText();
  // Were this entry added in spite of the null handle, the count would rise to 2.
  AEDSPMenuHook other{2, 30002, 5, 0, 0, {}};
  EXPECT_EQ(nullptr, ADDON::CAddonCallbacks::ADSPLib_RegisterMe(nullptr));
  ADDON::CAddonCallbacksADSP::ADSPAddMenuHook(nullptr, &other);
  ADDON::CAddonCallbacksADSP::ADSPRemoveMenuHook(nullptr, &other);
  EXPECT_EQ(1u, addon.GetMenuHooks().size());
  const std::string log = m_log.TakeText();
  for (const char* line :
       {"CAddonCallbacks - ADDON::CAddonCallbacks::ADSPLib_RegisterMe - called with a null pointer",
        "Audio DSP - ADDON::CAddonCallbacksADSP::GetAudioDSPAddon - called with a null pointer",
        "Audio DSP - ADDON::CAddonCallbacksADSP::ADSPAddMenuHook - invalid handler data",
        "Audio DSP - ADDON::CAddonCallbacksADSP::ADSPRemoveMenuHook - invalid handler data"})
    EXPECT_NE(std::string::npos, log.find(line)) << line;

  // Destroyed, the library drops its group and the entries go.
  addon.Destroy();
  EXPECT_TRUE(addon.GetMenuHooks().empty());
}

} // namespace
