// What the libraries above the add-on system ask of an add-on's own settings
// and strings, through the program's wiring, over add-ons the manager found
// in the user's add-on folder.

#include "addons/Addon.h"
#include "addons/AddonMgr.h"
#include "application/ServiceWiring.h"
#include "audio/dsp/ActiveAEDSPAddon.h"
#include "audio/dsp/AudioDSPAddonServices.h"
#include "audio/dsp/AudioDSPManagerServices.h"
#include "audio/dsp/windows/AudioDSPWindowsServices.h"
#include "dialogs/DialogsServices.h"
#include "gui/InfoLabelServices.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "settings/test/SettingsFilesTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

class CRecord : public ActiveAE::IAudioDSPAddonRecord
{
public:
  explicit CRecord(std::string id) : m_id(std::move(id)) {}
  std::string ID() const override { return m_id; }
  std::string Name() const override { return m_id; }
  std::string Author() const override { return ""; }
  std::string Path() const override { return ""; }
  std::string Profile() const override { return ""; }
  std::string LibPath() const override { return ""; }

private:
  std::string m_id;
};

// Each test starts with the add-on manager initialised over two add-on folders written beforehand,
// and with the services wired to it.
class AddonSettingsWiringTest : public settingstest::ShippedSettingsTest
{
protected:
  void SetUp() override
  {
    ShippedSettingsTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // before going on.
    if (HasFatalFailure())
      return;
    // One add-on with settings and strings, one with neither.
    AddAddon("script.full", true);
    AddAddon("script.bare", false);
    // The manager is one instance for the whole process, so it is shut down and started again
    // here, after the folders are written, to pick up these two add-ons.
    ADDON::CAddonMgr::GetInstance().DeInit();
    ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().Init());
    WireServices();
  }

  void TearDown() override
  {
    // Undone in the reverse order of SetUp: the manager goes before the base fixture whose folders
    // it was started on.
    ADDON::CAddonMgr::GetInstance().DeInit();
    ShippedSettingsTest::TearDown();
  }

  void AddAddon(const std::string& id, bool full)
  {
    const std::string folder = "home/addons/" + id + "/";
    Write(folder + "addon.xml",
          "<addon id=\"" + id + "\" version=\"1.0.0\" name=\"" + id +
              "\"><extension point=\"vrin.python.script\" library=\"default.py\"/>"
              "<extension point=\"vrin.addon.metadata\"><platform>all</platform></extension>"
              "</addon>");
    if (!full)
      return;
    Write(folder + "resources/settings.xml",
          "<settings><category><setting id=\"level\" default=\"3\"/></category></settings>");
    // The English entry leaves msgstr empty, so the text the test expects for 30100, "Brightness",
    // is the msgid. No other number is defined, which makes 30101 the unknown string of an add-on
    // that does have strings.
    Write(folder + "resources/language/resource.language.en_gb/strings.po",
          "msgid \"\"\nmsgstr \"\"\n\n"
          "msgctxt \"#30100\"\nmsgid \"Brightness\"\nmsgstr \"\"\n");
  }
};

TEST_F(AddonSettingsWiringTest, LibrariesAskTheAddonsOwnSettingsAndStrings)
{
  const auto dialogs = GetServices<DialogsServices>();
  const auto dsp = GetServices<AudioDSPManagerServices>();
  const auto labels = GetServices<InfoLabelServices>();
  const auto dspWindows = GetServices<AudioDSPWindowsServices>();
  const auto menus = GetServices<ContextMenuServices>();
  struct Case
  {
    const char* id;
    bool hasSettings;
    const char* string; // of 30100
  } cases[] = {
      {"script.full", true, "Brightness"},
      {"script.bare", false, ""},
      {"script.missing", false, ""},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.hasSettings, dialogs->addonHasSettings(c.id)) << c.id;
    EXPECT_EQ(c.hasSettings, dsp->addonHasSettings(c.id)) << c.id;
    EXPECT_EQ(c.string, labels->getAddonString(c.id, 30100)) << c.id;
    EXPECT_EQ("", labels->getAddonString(c.id, 30101)) << c.id;
    EXPECT_EQ("", labels->getAddonString(c.id, -1)) << c.id;
    // The wrapper can be built for "script.missing" as well, since its record needs no installed
    // add-on.
    const ActiveAE::CActiveAEDSPAddon wrapper(std::make_shared<CRecord>(c.id));
    EXPECT_EQ(c.string, dspWindows->getAddonString(wrapper, 30100)) << c.id;
  }
  // A context-menu entry asks the add-on object it carries.
  ADDON::AddonProps props("script.full", ADDON::ADDON_SCRIPT, "1.0.0", "");
  // This object is filled in by hand and not fetched from the manager, so its path has to lead to
  // the folder AddAddon wrote.
  props.path = Path("home/addons/script.full") + "/";
  ADDON::CAddon addon(props);
  EXPECT_EQ("Brightness", menus->getAddonString(addon, 30100));
  EXPECT_EQ("", menus->getAddonString(addon, 30101));
}

} // namespace
