#include "application/AddonLookup.h"
#include "application/ServiceWiring.h"
#include "filesystem/File.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "testsupport/AddonFixtures.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Resource add-ons of each kind installed in a folder of their own, read
// through resource:// with the program's wiring.
class ResourceAddonsTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    WireServices();
    XFILE::RegisterBuiltinProtocols();
  }

  void SetUp() override
  {
    for (const auto& [id, point] :
         {std::pair<std::string, std::string>{"resource.images.icons", "images"},
          {"resource.images.packed", "images"},
          {"resource.language.xx_yy", "language"},
          {"resource.uisounds.soft", "uisounds"}})
      testsupport::WriteAddonFile(m_addons / (id + "/addon.xml"),
                                  "<addon id=\"" + id + "\" version=\"1.0.0\" name=\"" + id +
                                      "\"><extension point=\"mivo.resource." + point +
                                      "\" locale=\"xx_YY\"/>" + testsupport::MetadataExtension() +
                                      "</addon>");
    Write("resource.images.icons/resources/sun.png", "plain sun");
    Write("resource.images.icons/resources/anim.gif", "gif");
    Write("resource.language.xx_yy/resources/strings.po", "msgid \"\"");
    Write("resource.language.xx_yy/resources/notes.txt", "notes");
    Write("resource.uisounds.soft/resources/sounds.xml", "<sounds/>");
    Write("resource.uisounds.soft/resources/click.wav", "RIFF");
    Write("resource.uisounds.soft/resources/secret.png", "beside");
    Write("secret.png", "outside every add-on");
    Write("y.wav", "outside every add-on");
    ADDON::SetAddonLookup(
        std::make_shared<ADDON::CAddonManagerLookup>(std::vector<std::string>{m_addons.Folder()}));
  }

  void TearDown() override { ADDON::SetAddonLookup(nullptr); }

  void Write(const std::string& relative, const std::string& text)
  {
    testsupport::WriteAddonFile(m_addons / relative, text);
  }

  // The file's bytes through the file layer; "<none>" when it does not open.
  static std::string Read(const std::string& url)
  {
    XFILE::CFile file;
    if (!file.Open(url))
      return "<none>";
    std::string content;
    char buffer[4096];
    ssize_t read = 0;
    while ((read = file.Read(buffer, sizeof(buffer))) > 0)
      content.append(buffer, static_cast<size_t>(read));
    return content;
  }

  testsupport::CTempFolder m_addons{"pemtar-resources"};
};

TEST_F(ResourceAddonsTest, EachKindOpensOnlyItsOwnFilesInsideItself)
{
  struct Case
  {
    const char* url;
    const char* content;
  } cases[] = {
      {"resource://resource.images.icons/sun.png", "plain sun"},
      {"resource://resource.images.icons/anim.gif", "<none>"},
      {"resource://resource.images.icons/../../secret.png", "<none>"},
      {"resource://resource.images.icons/..%2f..%2fsecret.png", "<none>"},
      {"resource://resource.images.icons/%2e%2e/%2e%2e/secret.png", "<none>"},
      {"resource://resource.language.xx_yy/strings.po", "msgid \"\""},
      {"resource://resource.language.xx_yy/notes.txt", "<none>"},
      {"resource://resource.uisounds.soft/click.wav", "RIFF"},
      {"resource://resource.uisounds.soft/sounds.xml", "<sounds/>"},
      {"resource://resource.uisounds.soft/secret.png", "<none>"},
      {"resource://resource.uisounds.soft/x/../../y.wav", "<none>"},
      {"resource://resource.uisounds.soft/x%5c..%5c..%5cy.wav", "<none>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.content, Read(c.url)) << c.url;
}

TEST_F(ResourceAddonsTest, PicturesComeFromTheTextureBundleWhenThereIsOne)
{
  if (!testsupport::HaveTool("convert"))
    GTEST_SKIP() << "ImageMagick is missing";
  const std::string pictures = m_addons.Path("pictures");
  std::filesystem::create_directories(pictures + "/icons");
  ASSERT_EQ(0, testsupport::RunTool(
                   {"convert", "-size", "3x2", "xc:#204060", pictures + "/icons/moon.png"}));
  const std::string bundle = m_addons.Path("resource.images.packed/resources/Textures.tpk");
  std::filesystem::create_directories(std::filesystem::path(bundle).parent_path());
  ASSERT_EQ(0, testsupport::RunTool({std::string(PEMTAR_SOURCE_DIR) + "/tools/make-texture-bundle",
                                     pictures, bundle},
                                    "", "", true));

  const std::string inBundle = Read(
      PathUtils::CreateArchivePath("tpk", CURL(bundle), "icons/moon.png", "").Get());
  ASSERT_EQ(3u * 2u * 4u, inBundle.size());
  EXPECT_EQ(inBundle, Read("resource://resource.images.packed/icons/moon.png"));
  EXPECT_EQ("<none>", Read("resource://resource.images.packed/icons/absent.png"));
  EXPECT_EQ("<none>", Read("resource://resource.images.packed/../resource.images.icons/sun.png"));
}

} // namespace
