/*
 * Exercises image, language and UI sound resources on small add-ons built from descriptor text:
 * which paths they hand out, how descriptor values are read, how a language is looked up, and what
 * install and removal set off. The fixture base turns a descriptor string into an add-on object,
 * and the tests call that object directly. Effects are read back from return values, the settings,
 * the bundle reader cache, and handlers that record language reloads and yes/no questions. Tests
 * that depend on a setting write it anew for each table row, so a row does not lean on the one
 * before it.
 */
#include "addons/kinds/ImageResource.h"
#include "addons/kinds/LanguageResource.h"
#include "addons/kinds/ResourceServices.h"
#include "addons/kinds/UISoundsResource.h"

#include "addons/kinds/test/KindsFixture.h"
#include "core/Variant.h"
#include "filesystem/File.h"
#include "filesystem/protocols/BundleReaderCache.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ADDON;
using MIVO::MESSAGING::AppMessage;

namespace
{

class ResourceTest : public kindstest::CKindsTest
{
protected:
  // The point goes into both the id and the extension, so "images" gives the add-on
  // resource.images.x on the point mivo.resource.images. The concrete kind is picked by that
  // extension point, and the caller sees it through the common base. Callers check for null before
  // use.
  std::shared_ptr<CResource> Resource(const std::string& point)
  {
    return MakeAs<CResource>("resource." + point + ".x",
                             "<extension point=\"mivo.resource." + point + "\"/>");
  }
};

// IsAllowed and GetFullPath are separate gates. IsAllowed judges by kind, so "anim.gif" is refused
// for images, while GetFullPath still builds a path for it because it refuses a name for its form
// alone. A caller that wants both rules has to ask both methods.
TEST_F(ResourceTest, EachKindHandsOutItsOwnFilesAndNothingOutsideIt)
{
  struct Case
  {
    const char* kind;
    const char* path;
    // The expected answer of IsAllowed. Case does not matter in names and extensions, an empty
    // path and a folder such as "icons/" pass for images, and a language knows its files by exact
    // name at the top level, so "sub/strings.po" is refused.
    bool allowed;
  } cases[] = {
      {"images", "icons/Sun.PNG", true},
      {"images", "photo.jpg", true},
      {"images", "anim.gif", false},
      {"images", "icons/", true},
      {"images", "", true},
      {"images", "../../../../home/u/secret.png", false},
      {"images", "icons/../../x.png", false},
      {"images", "/etc/x.png", false},
      {"images", "icons\\x.png", false},
      {"images", "special://home/x.png", false},
      {"language", "strings.PO", true},
      {"language", "LangInfo.xml", true},
      {"language", "strings.xml", true},
      {"language", "", true},
      {"language", "langinfo.xml.bak", false},
      {"language", "sub/strings.po", false},
      {"uisounds", "sounds.xml", true},
      {"uisounds", "SOUNDS.XML", true},
      {"uisounds", "click.wav", true},
      {"uisounds", "set/Back.WAV", true},
      {"uisounds", "click.mp3", false},
      {"uisounds", "x/../../y.wav", false},
      {"uisounds", "..", false},
      {"uisounds", "/tmp/y.wav", false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.kind) + " " + c.path);
    const auto resource = Resource(c.kind);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(c.allowed, resource->IsAllowed(c.path));
    const std::string full = resource->GetFullPath(c.path);
    const bool unsafe = std::string(c.path).find("..") != std::string::npos ||
                        std::string(c.path).find('\\') != std::string::npos ||
                        std::string(c.path).find("/") == 0 ||
                        std::string(c.path).find("://") != std::string::npos;
    // A refused path comes back as an empty string. The empty path is not refused: it is joined to
    // the resource folder like any other.
    if (unsafe)
      EXPECT_EQ("", full);
    else
      EXPECT_EQ(PathUtils::AddFileToFolder(resource->GetResourcePath(), c.path), full);
  }
  EXPECT_EQ(PathUtils::AddFileToFolder(Folder("resource.images.x"), "resources"),
            PathUtils::AddFileToFolder(Resource("images")->Path(), "resources"));
}

TEST_F(ResourceTest, AnImageBundleTakesThePicturesOverAndIsLetGoBeforeRemoval)
{
  // The picture below is made with this tool, so without it the test is skipped rather than
  // failed.
  if (!testsupport::HaveTool("convert"))
    GTEST_SKIP() << "ImageMagick is missing";
  auto images = MakeAs<CImageResource>(
      "resource.images.weather", "<extension point=\"mivo.resource.images\" type=\"weather\"/>");
  ASSERT_NE(images, nullptr);
  EXPECT_EQ("weather", images->GetType());
  // The clone does not carry the type over; it comes back empty although the source says
  // "weather".
  EXPECT_EQ("", std::dynamic_pointer_cast<CImageResource>(images->Clone())->GetType());
  const std::string resources = images->GetResourcePath();
  // With no bundle in the folder the path is a plain file path, and it is given although no such
  // file exists yet.
  EXPECT_EQ(PathUtils::AddFileToFolder(resources, "icons/sun.png"),
            images->GetFullPath("icons/sun.png"));

  // The source pictures lie beside the resources folder, not in it. The loose icons/sun.png is
  // therefore absent from resources, and what is read later can come from the bundle alone.
  const std::string in = Folder("resource.images.weather") + "/pictures";
  std::filesystem::create_directories(in + "/icons");
  std::filesystem::create_directories(resources);
  ASSERT_EQ(0,
            testsupport::RunTool({"convert", "-size", "4x2", "xc:#ff8000", in + "/icons/sun.png"}));
  ASSERT_EQ(0, testsupport::RunTool({std::string(PEMTAR_SOURCE_DIR) + "/tools/make-texture-bundle",
                                     in, resources + "/Textures.tpk"},
                                    "", "", true));
  const std::string bundle = PathUtils::AddFileToFolder(resources, "Textures.tpk");
  // The expected form of a bundled picture: an archive path with the bundle as its host part and
  // the picture's relative name inside it.
  const std::string member =
      PathUtils::CreateArchivePath("tpk", CURL(bundle), "icons/sun.png", "").Get();
  // The same object gave the loose path before the bundle was written, so the choice between
  // folder and bundle is made at the time of the call and not once at load.
  EXPECT_EQ(member, images->GetFullPath("icons/sun.png"));
  // The bundle does not loosen the path check: a parent step is still answered with an empty
  // string.
  EXPECT_EQ("", images->GetFullPath("../icons/sun.png"));
  XFILE::CFile file;
  ASSERT_TRUE(file.Open(images->GetFullPath("icons/sun.png")));
  // The length is that of the pixels, not of a PNG file: 4 wide times 2 high times 4 bytes gives
  // 32.
  EXPECT_EQ(4 * 2 * 4, file.GetLength());
  file.Close();

  // Makes sure that a reader for the bundle is cached at this point. The nullptr after
  // OnPreUnInstall then shows that the reader was dropped, and not that there was none to begin
  // with.
  ASSERT_NE(nullptr, CBundleReaderCache::GetInstance().AcquireReader(CURL(bundle)));
  images->OnPreUnInstall();
  EXPECT_EQ(nullptr, CBundleReaderCache::GetInstance().FindReader(CURL(bundle)));
}

TEST_F(ResourceTest, ALanguageReadsItsRegionalValuesFromItsDescriptor)
{
  // Mixes filled, empty and foreign elements, so that one descriptor covers the normal values and
  // the fallbacks.
  const auto full = MakeAs<CLanguageResource>("resource.language.de_de", R"(
    <extension point="mivo.resource.language" locale="de_DE">
      <charsets><gui unicodefont="true">CP1252</gui><subtitle>ISO-8859-15</subtitle></charsets>
      <dvd><menu></menu><audio>en</audio><subtitle>fr</subtitle></dvd>
      <sorttokens><token>der</token><token separators="'">l</token><other>x</other><token/></sorttokens>
    </extension>)");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ("de", full->GetLocale().GetLanguage());
  EXPECT_EQ("CP1252", full->GetGuiCharset());
  EXPECT_TRUE(full->ForceUnicodeFont());
  EXPECT_EQ("ISO-8859-15", full->GetSubtitleCharset());
  EXPECT_EQ("de", full->GetDvdMenuLanguage()) << "an empty value falls back to the locale";
  EXPECT_EQ("en", full->GetDvdAudioLanguage());
  EXPECT_EQ("fr", full->GetDvdSubtitleLanguage());
  // A token without separators is expanded with a space, a dot and an underscore, so "der" gives
  // three entries. With separators given, those replace the defaults, and "l" gives just "l'". The
  // element named other and the empty token add nothing.
  EXPECT_EQ((std::set<std::string>{"der ", "der.", "der_", "l'"}), full->GetSortTokens());

  // A language clone is partial: the locale and the font flag are taken over, the charsets and
  // sort tokens start out empty. Code that needs the latter has to ask the original.
  const auto copy = std::dynamic_pointer_cast<CLanguageResource>(full->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->GetLocale() == full->GetLocale());
  EXPECT_TRUE(copy->ForceUnicodeFont());
  EXPECT_EQ("", copy->GetGuiCharset());
  EXPECT_TRUE(copy->GetSortTokens().empty());

  // Has no dvd, subtitle or sorttokens element, so the getters have to answer from their defaults.
  const auto bare = MakeAs<CLanguageResource>(
      "resource.language.fr_fr",
      R"(<extension point="mivo.resource.language" locale="fr_FR"><charsets><gui unicodefont="TRUE">x</gui></charsets></extension>)");
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(bare->ForceUnicodeFont()) << "only exactly \"true\"";
  EXPECT_EQ("", bare->GetSubtitleCharset());
  // All three DVD languages fall back to the language part of the locale, "fr" out of fr_FR.
  for (const std::string& language :
       {bare->GetDvdMenuLanguage(), bare->GetDvdAudioLanguage(), bare->GetDvdSubtitleLanguage()})
    EXPECT_EQ("fr", language);
  EXPECT_TRUE(bare->GetSortTokens().empty());
}

TEST_F(ResourceTest, LanguagesAreFoundByIdLocaleOrName)
{
  struct Case
  {
    const char* locale;
    // The id is in lower case, and the prefix is added unless it is there already. The prefix test
    // heeds case: "Resource.Language.x" does not count as prefixed and gets a second one. An empty
    // locale stays empty instead of becoming a bare prefix.
    const char* id;
  } ids[] = {{"", ""},
             {"de_DE", "resource.language.de_de"},
             {"resource.language.PT_br", "resource.language.pt_br"},
             {"Resource.Language.x", "resource.language.resource.language.x"}};
  for (const Case& c : ids)
    EXPECT_EQ(c.id, CLanguageResource::LanguageAddonIdFromLocale(c.locale)) << c.locale;

  const VECADDONS languages = {
      Make("resource.language.de_de",
           R"(<extension point="mivo.resource.language" locale="de_DE"/>)"),
      Make("resource.language.de_at",
           R"(<extension point="mivo.resource.language" locale="de_AT"/>)"),
  };
  // The name is put on the Austrian entry, the second in the list, so a hit on "german" can come
  // from the name and not from being first.
  languages[1]->Props().name = "German";
  struct Find
  {
    const char* language;
    // The id must match exactly, while locale and name match in any case: "DE_at" is found,
    // "Resource.language.de_at" is not. An empty string stands for no match.
    const char* found;
  } finds[] = {
      {"resource.language.de_at", "resource.language.de_at"},
      {"DE_at", "resource.language.de_at"},
      {"de_DE", "resource.language.de_de"},
      {"german", "resource.language.de_at"},
      {"Resource.language.de_at", ""},
      {"French", ""},
      {"", ""},
  };
  for (const Find& f : finds)
  {
    // Starts empty, and a failed search must leave it so, which the last check of the loop relies
    // on.
    std::string id;
    EXPECT_EQ(*f.found != '\0',
              CLanguageResource::FindLanguageAddonByName(f.language, id, languages))
        << f.language;
    EXPECT_EQ(f.found, id) << f.language;
  }
}

// The two kinds compare differently. A language matches its setting in any case, so DE_DE still
// counts as in use, whereas a sound skin needs the exact spelling and SOFT does not match soft.
TEST_F(ResourceTest, InUseFollowsTheSettingsWithTheirOwnCase)
{
  const auto language = Make("resource.language.de_de",
                             "<extension point=\"mivo.resource.language\" locale=\"de_DE\"/>");
  const auto sounds = Make("resource.uisounds.soft",
                           "<extension point=\"mivo.resource.uisounds\"/>");
  ASSERT_TRUE(language && sounds);
  struct Case
  {
    const char* languageSetting;
    const char* soundSetting;
    bool languageInUse;
    bool soundsInUse;
  } cases[] = {
      {"resource.language.de_de", "resource.uisounds.soft", true, true},
      {"resource.language.DE_DE", "resource.uisounds.SOFT", true, false},
      {"resource.language.en_gb", "resource.uisounds.pemtar", false, false},
  };
  for (const Case& c : cases)
  {
    ASSERT_TRUE(CSettings::Get().SetString("locale.language", c.languageSetting));
    ASSERT_TRUE(CSettings::Get().SetString("lookandfeel.soundskin", c.soundSetting));
    EXPECT_EQ(c.languageInUse, language->IsInUse()) << c.languageSetting;
    EXPECT_EQ(c.soundsInUse, sounds->IsInUse()) << c.soundSetting;
  }
}

// Three outcomes depend on the arguments and the setting: a fresh install asks and may switch, an
// update or a modal install of an unused language does nothing, and an update of the language in
// use reloads it unasked.
TEST_F(ResourceTest, AnInstalledLanguageAsksBeforeItTakesOver)
{
  const auto language = Make("resource.language.de_de",
                             "<extension point=\"mivo.resource.language\" locale=\"de_DE\"/>");
  ASSERT_NE(language, nullptr);
  std::vector<std::string> reloaded;
  // Declared after reloaded and so destroyed before it, which keeps the vector alive for as long
  // as the hook that writes to it.
  testsupport::CScopedServices<ResourceServices> services;
  services.Update([&reloaded](ResourceServices& table) {
    table.reloadLanguage = [&reloaded](const std::string& id) { reloaded.push_back(id); };
  });
  struct Case
  {
    const char* inUse;
    bool update;
    bool modal;
    int answer;
    bool asked;
    const char* languageAfter;
    // Refers to the reload hook alone. A yes to the question changes the setting but does not call
    // the hook, hence false in the first row.
    bool reloads;
  } cases[] = {
      {"resource.language.en_gb", false, false, 1, true, "resource.language.de_de", false},
      {"resource.language.en_gb", false, false, 0, true, "resource.language.en_gb", false},
      {"resource.language.en_gb", true, false, 1, false, "resource.language.en_gb", false},
      {"resource.language.en_gb", false, true, 1, false, "resource.language.en_gb", false},
      {"resource.language.de_de", true, false, 0, false, "resource.language.de_de", true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.inUse) + (c.update ? " update" : "") + (c.modal ? " modal" : ""));
    ASSERT_TRUE(CSettings::Get().SetString("locale.language", c.inUse));
    reloaded.clear();
    int asked = 0;
    std::string heading;
    int text = 0;
    // The handler refers to variables of the loop body and to the current row, so it is set anew
    // in every round.
    kindstest::Recorder(MIVO::MESSAGING::AppMsgMaskWindowManager).onMessage =
        [&](AppMessage& message) {
          ++asked;
          // The cast holds because the yes/no question passes its options through lpVoid. Any
          // other message under this mask would be misread here, and the count of asked would show
          // it too.
          const auto* options = static_cast<MIVO::MESSAGING::HELPERS::DialogYesNoMessage*>(
              message.lpVoid);
          heading = options->heading.asString();
          text = static_cast<int>(options->text.asInteger());
          EXPECT_EQ(0u, options->autoclose);
          // The dialog's answer travels back as the message result: 1 makes the language take
          // over, 0 leaves the setting alone.
          message.SetResult(c.answer);
        };
    language->OnPostInstall(c.update, c.modal);
    // Counts the questions, so a second one fails the row as well.
    EXPECT_EQ(c.asked ? 1 : 0, asked);
    if (c.asked)
    {
      EXPECT_EQ(language->Name(), heading);
      EXPECT_EQ(24132, text);
    }
    EXPECT_EQ(c.languageAfter, CSettings::Get().GetString("locale.language"));
    EXPECT_EQ(c.reloads ? std::vector<std::string>{"resource.language.de_de"}
                        : std::vector<std::string>{},
              reloaded);
  }
}

} // namespace
