#include "DefinitionTestSupport.h"

#include "settings/lib/SettingAddon.h"
#include "settings/lib/SettingAddonServices.h"
#include "settings/lib/SettingCreator.h"
#include "settings/lib/SettingPath.h"
#include "testsupport/ScopedServices.h"

#include <memory>
#include <string>
#include <vector>

using namespace definition_test;

namespace
{

std::string Wrap(const std::string& body)
{
  return "<setting id=\"a.b\">" + body + "</setting>";
}

// Stands in for the add-on system's extension-point table.
int TestTypes(const std::string& extensionPoint)
{
  if (extensionPoint == "vrin.gui.skin")
    return 2;
  if (extensionPoint == "vrin.python.weather")
    return 6;
  return 0;
}

class AddonTypes
{
public:
  AddonTypes()
  {
    m_types.Update([](SettingAddonServices& t) { t.translateAddonType = TestTypes; });
  }

private:
  testsupport::CScopedServices<SettingAddonServices> m_types;
};

const char* PATH_BUTTON = "<control type=\"button\" format=\"path\"/>";

} // namespace

TEST(SettingPathTest, Deserialize)
{
  struct Case
  {
    const char* name;
    std::string body;
    bool ok;
    bool writable;
    std::vector<std::string> sources;
    const char* log;
  };
  const Case cases[] = {
      {"button of format path",
       std::string("<default>/a</default>") + PATH_BUTTON,
       true,
       true,
       {},
       nullptr},
      {"button of format action",
       "<default>/a</default><control type=\"button\" format=\"action\"/>",
       false,
       true,
       {},
       "CSettingPath: invalid <control> of \"a.b\""},
      {"edit control",
       "<default>/a</default><control type=\"edit\" format=\"string\"/>",
       false,
       true,
       {},
       "CSettingPath: invalid <control> of \"a.b\""},
      {"no control at internal level",
       "<level>4</level><default>/a</default>",
       true,
       true,
       {},
       nullptr},
      {"constraints",
       std::string("<default>/a</default>") + PATH_BUTTON +
           "<constraints><writable>false</writable><sources><source/>"
           "<source>music</source><source></source><source>video</source>"
           "</sources></constraints>",
       true,
       false,
       {"music", "video"},
       nullptr},
      {"empty writable keeps the default",
       std::string("<default>/a</default>") + PATH_BUTTON +
           "<constraints><writable/></constraints>",
       true,
       true,
       {},
       nullptr},
  };

  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ManagerWithControls m;
    CapturedLog log;
    Xml xml(Wrap(c.body));
    CSettingPath setting("a.b", &m.manager);
    EXPECT_EQ(c.ok, setting.Deserialize(xml.Root()));
    EXPECT_EQ(SettingTypeString, setting.GetType());
    if (c.ok)
    {
      EXPECT_EQ("/a", setting.GetValue());
      EXPECT_EQ(c.writable, setting.Writable());
      EXPECT_EQ(c.sources, setting.GetSources());
    }
    if (c.log != nullptr)
    {
      EXPECT_EQ(1u, log.Count(c.log)) << log.Text();
    }
  }
}

TEST(SettingPathTest, RedefinitionReplacesSourcesOnlyWhenGiven)
{
  ManagerWithControls m;
  CSettingPath setting("a.b", &m.manager);
  Xml first(Wrap(std::string("<default>/a</default>") + PATH_BUTTON +
                 "<constraints><writable>no</writable><sources><source>music</source>"
                 "</sources></constraints>"));
  ASSERT_TRUE(setting.Deserialize(first.Root()));

  Xml keep(Wrap("<constraints/>"));
  ASSERT_TRUE(setting.Deserialize(keep.Root(), true));
  EXPECT_FALSE(setting.Writable());
  EXPECT_EQ(std::vector<std::string>{"music"}, setting.GetSources());

  Xml replace(Wrap("<constraints><sources><source>files</source></sources></constraints>"));
  ASSERT_TRUE(setting.Deserialize(replace.Root(), true));
  EXPECT_EQ(std::vector<std::string>{"files"}, setting.GetSources());
}

TEST(SettingPathTest, PlaceholderTextsStoreTheEmptyValue)
{
  struct Case
  {
    const char* text;
    const char* stored;
  };
  const Case cases[] = {
      {"Select Folder", ""},
      {"SELECT WRITABLE FOLDER", ""},
      {"select folder ", "select folder "},
      {"/media/Select Folder", "/media/Select Folder"},
  };

  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    RecordingCallback callback;
    CSettingPath setting("a.b");
    setting.SetAllowEmpty(true);
    setting.SetDefault("/old");
    setting.SetCallback(&callback);
    EXPECT_TRUE(setting.SetValue(c.text));
    EXPECT_EQ(c.stored, setting.GetValue());
    // Values read from the values file take the same road.
    ASSERT_TRUE(setting.SetValue("/other"));
    EXPECT_TRUE(setting.FromString(c.text));
    EXPECT_EQ(c.stored, setting.GetValue());
    EXPECT_EQ(c.stored, callback.changed.back());
  }

  // Without allowempty the string rules still refuse the empty value.
  CSettingPath strict("a.b");
  strict.SetDefault("/old");
  EXPECT_FALSE(strict.SetValue("select folder"));
  EXPECT_EQ("/old", strict.GetValue());

  // Resetting goes through the same setter.
  CSettingPath reset("a.b");
  reset.SetAllowEmpty(true);
  reset.SetDefault("/x");
  ASSERT_TRUE(reset.SetValue("/y"));
  reset.SetDefault("Select Folder");
  reset.Reset();
  EXPECT_EQ("", reset.GetValue());
}

TEST(SettingAddonTest, Deserialize)
{
  struct Case
  {
    const char* name;
    std::string body;
    bool update;
    int typeBefore;
    bool ok;
    int typeAfter;
    const char* log;
  };
  const std::string button = "<control type=\"button\" format=\"addon\"/>";
  const std::string def = "<default>skin.one</default>";
  const auto type = [](const char* text) {
    return std::string("<constraints><addontype>") + text + "</addontype></constraints>";
  };
  const Case cases[] = {
      {"known type", def + button + type("vrin.gui.skin"), false, 0, true, 2, nullptr},
      {"unknown type", def + button + type("vrin.nothing"), false, 0, false, 0,
       "CSettingAddon: error reading the addontype value \"vrin.nothing\" of \"a.b\""},
      {"no constraints", def + button, false, 0, false, 0,
       "CSettingAddon: error reading the addontype value \"\" of \"a.b\""},
      {"path button", def + "<control type=\"button\" format=\"path\"/>" + type("vrin.gui.skin"),
       false, 0, false, 0, "CSettingAddon: invalid <control> of \"a.b\""},
      {"update with an unknown type", type("vrin.nothing"), true, 6, true, 0, nullptr},
      {"update without constraints", "", true, 6, true, 6, nullptr},
      {"update with another type", type("vrin.gui.skin"), true, 6, true, 2, nullptr},
  };

  AddonTypes types;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ManagerWithControls m;
    CapturedLog log;
    Xml xml(Wrap(c.body));
    CSettingAddon setting("a.b", &m.manager);
    setting.SetAddonType(c.typeBefore);
    EXPECT_EQ(c.ok, setting.Deserialize(xml.Root(), c.update));
    EXPECT_EQ(SettingTypeString, setting.GetType());
    if (c.ok)
    {
      EXPECT_EQ(c.typeAfter, setting.GetAddonType());
    }
    if (c.log != nullptr)
    {
      EXPECT_EQ(1u, log.Count(c.log)) << log.Text();
    }
  }
}

TEST(SettingAddonTest, WithoutTheAddonSystemTheSettingStaysWithAnUnknownType)
{
  ManagerWithControls m;
  CapturedLog log;
  Xml xml(Wrap("<default>skin.one</default><control type=\"button\" format=\"addon\"/>"
               "<constraints><addontype>vrin.gui.skin</addontype></constraints>"));
  CSettingAddon setting("a.b", &m.manager);
  EXPECT_TRUE(setting.Deserialize(xml.Root()));
  EXPECT_EQ(0, setting.GetAddonType());
  EXPECT_EQ("skin.one", setting.GetValue());
  EXPECT_EQ(0u, log.Count("CSettingAddon:")) << log.Text();

  // A definition without any type is wrong whatever is installed.
  Xml untyped(Wrap("<default>skin.one</default><control type=\"button\" format=\"addon\"/>"));
  CSettingAddon other("a.c", &m.manager);
  EXPECT_FALSE(other.Deserialize(untyped.Root()));
}

TEST(SettingPathAddonTest, ClonesKeepTheirClassAndConstraints)
{
  CSettingPath path("a.path");
  path.SetDefault("/p");
  path.SetWritable(false);
  path.SetSources({"music", "video"});
  std::unique_ptr<CSetting> pathClone(path.Clone("a.copy"));
  auto* pathCopy = dynamic_cast<CSettingPath*>(pathClone.get());
  ASSERT_NE(nullptr, pathCopy);
  EXPECT_EQ("a.copy", pathCopy->GetId());
  EXPECT_EQ("/p", pathCopy->GetValue());
  EXPECT_FALSE(pathCopy->Writable());
  EXPECT_EQ(path.GetSources(), pathCopy->GetSources());
  pathCopy->SetAllowEmpty(true);
  EXPECT_TRUE(pathCopy->SetValue("select folder"));
  EXPECT_EQ("", pathCopy->GetValue());

  CSettingAddon addon("a.addon");
  addon.SetDefault("weather.one");
  addon.SetAddonType(6);
  std::unique_ptr<CSetting> addonClone(addon.Clone("a.copy"));
  auto* addonCopy = dynamic_cast<CSettingAddon*>(addonClone.get());
  ASSERT_NE(nullptr, addonCopy);
  EXPECT_EQ("weather.one", addonCopy->GetValue());
  EXPECT_EQ(6, addonCopy->GetAddonType());
}

TEST(SettingCreatorTest, CreatesPathAndAddonSettings)
{
  CSettingsManager manager;
  CSettingCreator creator;
  std::unique_ptr<CSetting> path(creator.CreateSetting("PATH", "a.path", &manager));
  std::unique_ptr<CSetting> addon(creator.CreateSetting("Addon", "a.addon", &manager));
  std::unique_ptr<CSetting> other(creator.CreateSetting("string", "a.string", &manager));
  ASSERT_NE(nullptr, dynamic_cast<CSettingPath*>(path.get()));
  ASSERT_NE(nullptr, dynamic_cast<CSettingAddon*>(addon.get()));
  EXPECT_EQ(&manager, path->GetSettingsManager());
  EXPECT_EQ(0, static_cast<CSettingAddon*>(addon.get())->GetAddonType());
  EXPECT_EQ(nullptr, other);
}

TEST(SettingCreatorTest, DefinitionsUseTheRegisteredTypes)
{
  AddonTypes types;
  ManagerWithControls m;
  CSettingCreator creator;
  m.manager.RegisterSettingType("path", &creator);
  m.manager.RegisterSettingType("addon", &creator);
  Xml xml("<settings><section id=\"s\"><category id=\"c\"><group id=\"1\">"
          "<setting id=\"s.folder\" type=\"path\"><default>select writable folder</default>"
          "<constraints><allowempty>true</allowempty><writable>true</writable></constraints>"
          "<control type=\"button\" format=\"path\"/></setting>"
          "<setting id=\"s.skin\" type=\"addon\"><default>skin.one</default>"
          "<constraints><addontype>vrin.gui.skin</addontype></constraints>"
          "<control type=\"button\" format=\"addon\"/></setting>"
          "<setting id=\"s.broken\" type=\"addon\"><default>x</default>"
          "<control type=\"button\" format=\"addon\"/></setting>"
          "</group></category></section></settings>");
  ASSERT_TRUE(m.manager.Initialize(xml.Root()));
  m.manager.SetInitialized();

  auto* folder = dynamic_cast<CSettingPath*>(m.manager.GetSetting("s.folder"));
  ASSERT_NE(nullptr, folder);
  EXPECT_TRUE(folder->Writable());
  auto* skin = dynamic_cast<CSettingAddon*>(m.manager.GetSetting("s.skin"));
  ASSERT_NE(nullptr, skin);
  EXPECT_EQ(2, skin->GetAddonType());
  EXPECT_EQ("skin.one", m.manager.GetString("s.skin"));
  EXPECT_EQ(nullptr, m.manager.GetSetting("s.broken"));
}
