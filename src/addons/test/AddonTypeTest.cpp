/*
 * Checks the lookups between add-on types and their extension points, icons, display names and
 * default library extensions. Several tests walk the enumeration by number from its first to its
 * last type, so they rely on the values having no gaps. Display names need a string service:
 * ShippedStrings() reads the English strings file into a map, and a scoped service answers from
 * that map while the test runs.
 */
#include "addons/AddonType.h"

#include "core/LocalizedStringServices.h"
#include "core/POUtils.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

using namespace ADDON;

namespace
{

// The texts of the shipped English strings file, by id.
std::map<uint32_t, std::string> ShippedStrings()
{
  std::map<uint32_t, std::string> strings;
  // No fixture does the wiring here, so it has to happen before the file is opened.
  testsupport::WireVfs();
  CPODocument po;
  // A file that does not load gives an empty map, which the caller has to check.
  if (!po.LoadFile(PEMTAR_DATA_DIR "/addons/resource.language.en_gb/resources/strings.po"))
    return strings;
  while (po.GetNextEntry())
  {
    if (po.GetEntryType() != POEntryType::NumericId)
      continue;
    // The entry has to be parsed before its text is read. The msgid is used because in the English
    // file it is the text itself.
    po.ParseEntry(true);
    strings[static_cast<uint32_t>(po.GetEntryID())] = po.GetMsgid();
  }
  return strings;
}

TEST(AddonTypeTest, EveryTypeRoundTripsThroughItsExtensionPoint)
{
  // A type added after ADDON_SCRIPT_MODULE is not covered until this bound moves. Two types
  // sharing one text would fail here, since that text can lead back to only one of them.
  for (int value = ADDON_UNKNOWN; value <= ADDON_SCRIPT_MODULE; ++value)
  {
    const TYPE type = static_cast<TYPE>(value);
    const std::string point = TranslateType(type);
    ASSERT_FALSE(point.empty()) << value;
    EXPECT_EQ(type, TranslateType(point)) << point;
  }
  EXPECT_EQ(ADDON_UNKNOWN, TranslateType("unknown"));
}

TEST(AddonTypeTest, LooksUpExactTextsAndKnownTypesOnly)
{
  // The match is on the whole text, with case: a capital letter, a trailing space or a mere prefix
  // gives ADDON_UNKNOWN.
  struct Case
  {
    const char* text;
    TYPE type;
  } cases[] = {
      {"vrin.gui.skin", ADDON_SKIN},
      {"mivo.resource.language", ADDON_RESOURCE_LANGUAGE},
      {"visualization-library", ADDON_VISUALIZATION_LIBRARY},
      {"VRIN.GUI.SKIN", ADDON_UNKNOWN},
      {"Vrin.python.weather", ADDON_UNKNOWN},
      {"vrin.gui.skin ", ADDON_UNKNOWN},
      {"vrin.gui", ADDON_UNKNOWN},
      {"", ADDON_UNKNOWN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.type, TranslateType(std::string(c.text))) << c.text;

  // Numbers cast from outside the enumeration give empty text from both lookups.
  for (const int outside : {-1, 33, 1000})
  {
    EXPECT_EQ("", TranslateType(static_cast<TYPE>(outside), true)) << outside;
    EXPECT_EQ("", GetIcon(static_cast<TYPE>(outside))) << outside;
  }
  EXPECT_EQ("DefaultAddonSkin.png", GetIcon(ADDON_SKIN));
  EXPECT_EQ("DefaultAddonAudioDSP.png", GetIcon(ADDON_ADSP));
  // Known types can lack an icon too, so an empty result does not mean that the type is unknown.
  EXPECT_EQ("", GetIcon(ADDON_PLUGIN));
  EXPECT_EQ("", GetIcon(ADDON_VISUALIZATION_LIBRARY));
}

TEST(AddonTypeTest, PrettyNamesComeFromTheShippedStrings)
{
  // Declared before the services because the lookup below holds a reference to it, and locals are
  // destroyed in reverse order.
  const auto strings = ShippedStrings();
  ASSERT_FALSE(strings.empty());
  testsupport::CScopedServices<LocalizedStringServices> services;
  services.Update([&](LocalizedStringServices& table) {
    table.getLocalizedString = [&](uint32_t id) {
      // An id missing from the file gives empty text, so a type with a wrong id fails the check
      // for an empty name below.
      const auto found = strings.find(id);
      return found != strings.end() ? found->second : std::string();
    };
  });

  EXPECT_EQ("unknown", TranslateType(ADDON_UNKNOWN, true));
  for (int value = ADDON_VISUALIZATION; value <= ADDON_SCRIPT_MODULE; ++value)
  {
    const TYPE type = static_cast<TYPE>(value);
    const std::string pretty = TranslateType(type, true);
    EXPECT_FALSE(pretty.empty()) << TranslateType(type);
    EXPECT_NE(TranslateType(type), pretty);
  }
  EXPECT_EQ(strings.at(24084), TranslateType(ADDON_VISUALIZATION_LIBRARY, true));
  EXPECT_EQ(strings.at(166), TranslateType(ADDON_SKIN, true));
}

TEST(AddonTypeTest, DefaultLibraryExtensions)
{
  // Lists only the types that have an extension; the loop expects empty text for the others. A
  // skin is among those, although its library path defaults to "skin.xml".
  const std::map<TYPE, std::string> expected = {
      {ADDON_VISUALIZATION, ".vis"},
      {ADDON_PVRCLIENT, ".pvr"},
      {ADDON_ADSP, ".adsp"},
      {ADDON_SCRIPT, ".py"},
      {ADDON_SCRIPT_WEATHER, ".py"},
      {ADDON_SUBTITLE_MODULE, ".py"},
      {ADDON_SCRIPT_LYRICS, ".py"},
      {ADDON_PLUGIN, ".py"},
      {ADDON_SERVICE, ".py"},
      {ADDON_CONTEXT_ITEM, ".py"},
      {ADDON_SCRIPT_LIBRARY, ".py"},
      {ADDON_SCRAPER_ALBUMS, ".xml"},
      {ADDON_SCRAPER_ARTISTS, ".xml"},
      {ADDON_SCRAPER_MOVIES, ".xml"},
      {ADDON_SCRAPER_MUSICVIDEOS, ".xml"},
      {ADDON_SCRAPER_TVSHOWS, ".xml"},
      {ADDON_SCRAPER_LIBRARY, ".xml"},
      {ADDON_SCREENSAVER, ".vns"},
  };
  for (int value = ADDON_UNKNOWN; value <= ADDON_SCRIPT_MODULE; ++value)
  {
    const TYPE type = static_cast<TYPE>(value);
    const auto found = expected.find(type);
    EXPECT_EQ(found != expected.end() ? found->second : "", GetDefaultLibraryExtension(type))
        << TranslateType(type);
  }
}

} // namespace
