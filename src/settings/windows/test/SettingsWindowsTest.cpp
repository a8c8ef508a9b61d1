// The settings category window over the shipped settings, in a window file
// with the fixed ids: the section each window id shows, the level switch and
// its lock, and the save on back.

#include "core/POUtils.h"
#include "core/VRINTinyXML.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUIEditControl.h"
#include "gui/controls/GUISliderControl.h"
#include "gui/controls/GUISpinControlEx.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "input/lib/Action.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingControl.h"
#include "settings/lib/SettingPath.h"
#include "settings/lib/SettingSection.h"
#include "settings/windows/GUIControlSettings.h"
#include "settings/windows/GUIWindowSettingsCategory.h"
#include "settings/windows/test/SettingsWindowsTestSupport.h"
#include "testsupport/ProgramSettings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ShippedStrings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace
{
// The English texts of the shipped language file by id.
std::map<uint32_t, std::string> EnglishTexts()
{
  std::map<uint32_t, std::string> texts;
  CPODocument strings;
  if (!strings.LoadFile(testsupport::ShippedEnglishFile()))
    return texts;
  while (strings.GetNextEntry())
  {
    strings.ParseEntry(true);
    if (strings.GetEntryType() == POEntryType::NumericId)
      texts[static_cast<uint32_t>(strings.GetEntryID())] = strings.GetMsgid();
  }
  return texts;
}

// The category buttons do not pulse, as in the shipped skin: a pulse is a
// change at every frame of its own.
std::string WithoutPulse(std::string controls)
{
  const std::string category = R"(<control type="button" id="10">)";
  controls.insert(controls.find(category) + category.size(),
                  "<pulseonselect>false</pulseonselect>");
  return controls;
}

const std::string CategoryFile =
    WithoutPulse(settingswindowtest::SettingsControls()) +
    R"(  <control type="label" id="20"><width>400</width><height>40</height></control>
</controls>)";

class CCategoryWindow : public CGUIWindowSettingsCategory
{
public:
  using CGUIWindowSettingsCategory::GetSettingControl;
  using CGUIWindowSettingsCategory::GetSettingsSection;
  using CGUIWindowSettingsCategory::m_categories;
  using CGUIWindowSettingsCategory::m_iCategory;
};

class SettingsWindowsTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    testsupport::LoadProgramSettings(m_data, "master");
    if (HasFatalFailure())
      return;

    m_password.Update([this](GUIPasswordServices& table) {
      table.getSettingLevel = [this] { return m_level; };
      table.setSettingLevel = [this](int level) { m_level = level; };
      table.getProfile = [this](int index, ProfileLocks& locks, std::string& lastLogin) {
        locks = ProfileLocks();
        if (m_locked)
        {
          locks.lockMode = 1;
          locks.lockCode = "$argon2id$stored";
          locks.settingsLevel = 4; // the expert level
        }
        lastLogin = "-";
        return index == 0;
      };
    });
    WriteWindow("SettingsCategory.xml", CategoryFile);
    CGUIWindowManager::GetInstance().Add(m_window = new CCategoryWindow());
  }

  void TearDown() override
  {
    DialogTest::TearDown();
    CSettings::Get().Uninitialize();
  }

  void Open(int id)
  {
    CGUIWindowManager::GetInstance().ActivateWindow(id);
    Frames(2);
  }

  std::string ShownCategory() const
  {
    return m_window->m_categories.at(static_cast<size_t>(m_window->m_iCategory))->GetId();
  }

  testsupport::CTempFolder m_data{"pemtar-settingswindows"};
  testsupport::CScopedServices<GUIPasswordServices> m_password;
  CCategoryWindow* m_window = nullptr;
  int m_level = 0;
  bool m_locked = false;
};

TEST_F(SettingsWindowsTest, EachWindowIdShowsItsSection)
{
  struct Case
  {
    int window;
    const char* section;
  };
  for (const Case& c :
       {Case{WindowSettingsMyPictures, "pictures"}, Case{WindowSettingsSystem, "system"},
        Case{WindowSettingsAppearance, "appearance"}, Case{WindowSettingsMyPvr, "pvr"}})
  {
    SCOPED_TRACE(c.section);
    Open(c.window);
    EXPECT_EQ(CGUIWindowManager::GetInstance().GetActiveWindow(), c.window);
    EXPECT_EQ(m_window->GetID(), c.window);
    ASSERT_NE(m_window->GetSettingsSection(), nullptr);
    EXPECT_EQ(m_window->GetSettingsSection()->GetId(), c.section);
  }
  EXPECT_EQ(CGUIWindowManager::GetInstance().GetWindow(10020), nullptr);
}

TEST_F(SettingsWindowsTest, TheLevelWrapsKeepsTheCategoryAndTheLockRefusesIt)
{
  m_level = 3;
  Open(WindowSettingsSystem);
  EXPECT_EQ(Text(*m_window, 20), "#10039");
  ASSERT_GT(m_window->m_categories.size(), 1u);
  m_window->m_iCategory = 1;
  const std::string category = ShownCategory();

  EXPECT_TRUE(Act(WindowSettingsSystem, ActionSettingsLevelChange));
  EXPECT_EQ(m_level, 0);
  EXPECT_EQ(Text(*m_window, 20), "#10036");
  bool stillThere = false;
  for (const CSettingCategory* shown : m_window->m_categories)
    stillThere = stillThere || shown->GetId() == category;
  // Kept when it is still there, else the first category.
  EXPECT_EQ(ShownCategory(), stillThere ? category : m_window->m_categories.at(0)->GetId());

  // A category of the basic level is there at the next one too, wherever
  // it sits now.
  m_window->m_iCategory = static_cast<int>(m_window->m_categories.size()) - 1;
  const std::string last = ShownCategory();
  EXPECT_TRUE(Act(WindowSettingsSystem, ActionSettingsLevelChange));
  EXPECT_EQ(m_level, 1);
  EXPECT_EQ(ShownCategory(), last);
  // The shown category's button has the focus, so the next key moves on
  // from there.
  EXPECT_EQ(m_window->GetFocusedControlID(), -100 + m_window->m_iCategory);

  // The master lock holds the expert level: a cancelled code changes nothing.
  m_locked = true;
  m_level = 2;
  const size_t categories = m_window->m_categories.size();
  const int shown = m_window->m_iCategory;
  EXPECT_FALSE(Act(WindowSettingsSystem, ActionSettingsLevelChange));
  EXPECT_EQ(m_level, 2);
  EXPECT_EQ(m_window->m_categories.size(), categories);
  EXPECT_EQ(m_window->m_iCategory, shown);
  EXPECT_EQ(Text(*m_window, 20), "#10037");
}

// A choice stored as a number is shown by its name.
TEST_F(SettingsWindowsTest, AChoiceShowsItsNameNotItsNumber)
{
  CSetting* setting = CSettings::Get().GetSetting("audiooutput.guisoundmode");
  ASSERT_NE(setting, nullptr);
  CGUISpinControlEx spin(0, 1, 0, 0, 600, 40, 16, 16, CTextStyle(), CTextureInfo(), CTextureInfo(),
                         CTextureInfo(), CTextureInfo(), CTextureInfo(), CTextureInfo(),
                         CTextureInfo(), CTextureInfo(), CTextStyle(),
                         CGUISpinControl::SPIN_CONTROL_TYPE_TEXT);
  CGUIControlSpinExSetting row(&spin, 1, setting);
  EXPECT_EQ(spin.GetLabel(), "#39441");
  EXPECT_EQ(spin.GetMaximum(), 3) << "three choices";
}

// In English, every integer spinner of the shipped settings shows its value:
// never nothing (a range too long to list), and never the bare number where
// it has named choices, a unit, or a name for its minimum.
TEST_F(SettingsWindowsTest, EveryIntegerSpinnerShowsItsValueInWords)
{
  const std::map<uint32_t, std::string> english = EnglishTexts();
  ASSERT_FALSE(english.empty());
  LocalizedStringServices table;
  table.getLocalizedString = [&english](uint32_t id) {
    const auto found = english.find(id);
    return found != english.end() ? found->second : std::string();
  };
  const testsupport::CScopedServices<LocalizedStringServices> strings(std::move(table));

  size_t shown = 0;
  for (const std::string& key : CSettings::GetSettingKeys())
  {
    auto* setting = dynamic_cast<CSettingInt*>(CSettings::Get().GetSetting(key));
    if (setting == nullptr || setting->GetControl() == nullptr ||
        setting->GetControl()->GetType() != "spinner")
      continue;
    CGUISpinControlEx spin(0, 1, 0, 0, 600, 40, 16, 16, CTextStyle(), CTextureInfo(),
                           CTextureInfo(), CTextureInfo(), CTextureInfo(), CTextureInfo(),
                           CTextureInfo(), CTextureInfo(), CTextureInfo(), CTextStyle(),
                           CGUISpinControl::SPIN_CONTROL_TYPE_TEXT);
    CGUIControlSpinExSetting row(&spin, 1, setting);
    const std::string label = spin.GetLabel();
    EXPECT_FALSE(label.empty()) << key;
    const auto* control = dynamic_cast<const CSettingControlSpinner*>(setting->GetControl());
    const bool named = setting->GetOptionsType() == SettingOptionsTypeStatic ||
                       (control != nullptr && control->GetFormatLabel() >= 0) ||
                       (control != nullptr && control->GetMinimumLabel() >= 0 &&
                        setting->GetValue() == setting->GetMinimum());
    if (named)
    {
      EXPECT_NE(label, std::to_string(setting->GetValue())) << key;
    }
    ++shown;
  }
  EXPECT_GT(shown, 0u);
}

// With the focus in the rows the current category stays marked, and the
// mark is no change of its own at every frame: a still page draws nothing.
TEST_F(SettingsWindowsTest, AStillPageWithTheFocusInTheRowsDrawsNothing)
{
  Open(WindowSettingsSystem);
  CScopedLock lock(CGraphicContext::GetInstance());
  int row = -80;
  while (row < -60 &&
         (m_window->GetControl(row) == nullptr || !m_window->GetControl(row)->CanFocus()))
    ++row;
  CGUIMessage intoRows(GuiMsgSetfocus, WindowSettingsSystem, row);
  m_window->OnMessage(intoRows);
  Frames(3);
  ASSERT_EQ(m_window->GetFocusedControlID(), row);
  auto* category = dynamic_cast<CGUIButtonControl*>(
      m_window->GetControl(-100 + m_window->m_iCategory));
  ASSERT_NE(category, nullptr);
  // The focused row may pulse; the marked category, once shown, stays
  // still.
  for (unsigned int frame = 0; frame < 5; ++frame)
  {
    CDirtyRegionList regions;
    m_window->DoProcess(100000 + frame * 16, regions);
    for (const CDirtyRegion& region : regions)
      if (frame > 1)
      {
        CRect overlap = region;
        EXPECT_TRUE(overlap.Intersect(category->GetRenderRegion()).IsEmpty())
            << "frame " << frame << ": " << region.x1 << "," << region.y1 << "," << region.x2 << ","
            << region.y2;
      }
  }
  EXPECT_FALSE(category->HasFocus());
  CGUIMessage back(GuiMsgSetfocus, WindowSettingsSystem, category->GetID());
  m_window->OnMessage(back);
  EXPECT_TRUE(category->HasFocus());
}

// The zoom is a percentage from -20 to 20: its slider starts in the middle
// and the arrows reach both ends.
TEST_F(SettingsWindowsTest, TheZoomSliderCoversTheZoomsWholeRange)
{
  m_level = 2; // advanced, where the zoom is shown
  Open(WindowSettingsAppearance);
  const auto row = m_window->GetSettingControl(CSettings::SETTING_LOOKANDFEEL_SKINZOOM);
  ASSERT_NE(row, nullptr);
  auto* slider = dynamic_cast<CGUISliderControl*>(m_window->GetControl(row->GetID()));
  ASSERT_NE(slider, nullptr);
  EXPECT_FLOAT_EQ(slider->GetProportion(), 0.5f);
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage focus(GuiMsgSetfocus, WindowSettingsAppearance, row->GetID());
    m_window->OnMessage(focus);
  }
  ASSERT_EQ(m_window->GetFocusedControlID(), row->GetID());

  struct Case
  {
    int action;
    int presses;
    int zoom;
  };
  for (const Case& c :
       {Case{ActionMoveLeft, 1, -2}, Case{ActionMoveLeft, 20, -20}, Case{ActionMoveRight, 30, 20}})
  {
    for (int i = 0; i < c.presses; ++i)
      Act(WindowSettingsAppearance, c.action);
    EXPECT_EQ(CSettings::Get().GetInt(CSettings::SETTING_LOOKANDFEEL_SKINZOOM), c.zoom);
    EXPECT_FLOAT_EQ(slider->GetProportion(), (c.zoom + 20) / 40.0f);
  }
}

// The folder browser a folder row opens is headed with what it chooses.
TEST_F(SettingsWindowsTest, EveryFolderRowHeadsItsBrowser)
{
  size_t folders = 0;
  for (const std::string& key : CSettings::GetSettingKeys())
  {
    const CSetting* setting = CSettings::Get().GetSetting(key);
    if (dynamic_cast<const CSettingPath*>(setting) == nullptr)
      continue;
    const auto* button = dynamic_cast<const CSettingControlButton*>(setting->GetControl());
    ASSERT_NE(button, nullptr) << key;
    EXPECT_FALSE(testsupport::ShippedEnglish(static_cast<uint32_t>(button->GetHeading())).empty())
        << key;
    ++folders;
  }
  EXPECT_GT(folders, 0u);
}

TEST_F(SettingsWindowsTest, BackSavesTheSettingsFile)
{
  Open(WindowSettingsSystem);
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_DEBUG_SHOWLOGINFO, true));
  EXPECT_TRUE(Act(WindowSettingsSystem, ActionNavBack));
  const std::string saved = testsupport::ReadFile(m_data / "master/guisettings.xml");
  EXPECT_NE(saved.find("<showloginfo>true</showloginfo>"), std::string::npos) << saved;
}

// An edit still waiting for its delay when back is pressed is in the saved
// file, not only in memory until some later save.
TEST_F(SettingsWindowsTest, BackSavesAnEditStillWaitingForItsDelay)
{
  m_level = 1; // standard, where the device name is shown
  Open(WindowSettingsServices);
  const auto row = m_window->GetSettingControl(CSettings::SETTING_SERVICES_DEVICENAME);
  ASSERT_NE(row, nullptr);
  auto* edit = dynamic_cast<CGUIEditControl*>(m_window->GetControl(row->GetID()));
  ASSERT_NE(edit, nullptr);
  edit->SetLabel2("Living room");
  Click(WindowSettingsServices, row->GetID());
  ASSERT_NE(CSettings::Get().GetString(CSettings::SETTING_SERVICES_DEVICENAME), "Living room")
      << "the change waits for its delay";

  EXPECT_TRUE(Act(WindowSettingsServices, ActionNavBack));
  EXPECT_EQ(CSettings::Get().GetString(CSettings::SETTING_SERVICES_DEVICENAME), "Living room");
  const std::string saved = testsupport::ReadFile(m_data / "master/guisettings.xml");
  EXPECT_NE(saved.find("<devicename>Living room</devicename>"), std::string::npos) << saved;
}
} // namespace

namespace
{
// Every label, option label, format label and help id of the shipped
// settings, and every fixed label of
// the settings windows' skin files, has an English text.
TEST(SettingsStringsTest, EveryLabelOfTheSettingsHasAnEnglishText)
{
  testsupport::WireVfs();
  const std::string data = PEMTAR_DATA_DIR;
  std::set<int> texts;
  for (const auto& [id, text] : EnglishTexts())
    texts.insert(static_cast<int>(id));
  ASSERT_FALSE(texts.empty());

  std::set<int> missing;
  const auto need = [&](const char* value) {
    if (value == nullptr)
      return;
    char* end = nullptr;
    const long id = std::strtol(value, &end, 10);
    if (end != value && *end == '\0' && id >= 0 && texts.count(static_cast<int>(id)) == 0)
      missing.insert(static_cast<int>(id));
  };
  std::function<void(const TiXmlElement*)> walk = [&](const TiXmlElement* element) {
    // A setting that shows a row names it; without a label the row is blank.
    if (element->ValueStr() == "setting" && element->FirstChildElement("control") != nullptr)
    {
      EXPECT_NE(element->Attribute("label"), nullptr)
          << element->Attribute("id") << ", line " << element->Row();
    }
    need(element->Attribute("label"));
    need(element->Attribute("help"));
    if ((element->ValueStr() == "label" || element->ValueStr() == "formatlabel") &&
        element->GetText() != nullptr)
      need(element->GetText());
    // A spinner of format "integer" reads no format label: its unit would
    // silently not show.
    if (element->ValueStr() == "control" && element->Attribute("type") != nullptr &&
        std::string(element->Attribute("type")) == "spinner" &&
        element->Attribute("format") != nullptr &&
        std::string(element->Attribute("format")) == "integer")
    {
      EXPECT_EQ(element->FirstChildElement("formatlabel"), nullptr)
          << "a format label under an integer format, line " << element->Row();
    }
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
      walk(child);
  };
  for (const char* file :
       {"/settings/settings.xml", "/settings/win32.xml", "/addons/skin.pemtar/1080i/Settings.xml",
        "/addons/skin.pemtar/1080i/SettingsCategory.xml",
        "/addons/skin.pemtar/1080i/SettingsProfile.xml",
        "/addons/skin.pemtar/1080i/ProfileSettings.xml",
        "/addons/skin.pemtar/1080i/LockSettings.xml"})
  {
    CVRINTinyXML document;
    ASSERT_TRUE(document.LoadFile(data + file)) << file;
    walk(document.RootElement());
  }
  // What the windows and dialogs set in code.
  for (int id : {20091, 20142, 12326, 13423, 20038, 20039, 20040, 20041, 20042, 20043, 24090, 106,
                 593,   10036, 10037, 10038, 10039, 20152, 20066, 1223,  12337, 12338, 12339, 20093,
                 20065, 20070, 20060, 20094, 20062, 20063, 20061, 20107, 20067, 20255, 20058, 20104,
                 20106, 20048, 20071, 20044, 20064, 13200, 13201, 657,   20016, 20018, 1030,  21371,
                 20118, 20068, 12360, 20092, 117,   37014, 20165, 20166})
  {
    if (texts.count(id) == 0)
      missing.insert(id);
  }
  EXPECT_TRUE(missing.empty()) << "first missing: " << *missing.begin();
}
} // namespace
