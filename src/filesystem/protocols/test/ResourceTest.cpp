#include "filesystem/protocols/ResourceDirectory.h"
#include "filesystem/protocols/ResourceFile.h"

#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/AddonServices.h"
#include "filesystem/test/VfsTestSupport.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/FakeAddonManager.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

using testsupport::ReadFile;

namespace
{

constexpr int TypeImages = 22;
constexpr int TypeLanguage = 23;

// A language resource, an image resource, a disabled image resource and a
// plug-in side by side in one add-on folder, with files outside all of them.
class ResourceTest : public vfstest::CVfsTest
{
protected:
  void SetUp() override
  {
    CVfsTest::SetUp();
    m_tree.Write("addons/resource.language.de_de/langinfo.xml", "<language/>");
    m_tree.Write("addons/resource.language.de_de/strings.po", "msgid \"\"");
    m_tree.Write("addons/resource.language.de_de/addon.xml", "<addon/>");
    m_tree.Write("addons/resource.images.weather/sunny.png", "sun");
    m_tree.Write("addons/resource.images.weather/icons/rain.jpg", "rain");
    m_tree.Write("addons/resource.images.weather/.hidden.png", "hidden");
    // The folder name starts with the whole name of the weather add-on. A check that compares path
    // prefixes without the closing slash would take this file for one of that add-on's own.
    m_tree.Write("addons/resource.images.weather-extra/stolen.png", "sibling");
    m_tree.Write("addons/resource.images.off/grey.png", "grey");
    m_tree.Write("addons/plugin.video.x/fanart.png", "plugin");
    // Lies directly in the add-on folder, where one ".." from an add-on's root leads. The
    // parent-folder cases aim at it.
    m_tree.Write("addons/private.png", "private");

    Add("resource.language.de_de", TypeLanguage, true);
    Add("resource.images.weather", TypeImages, true);
    // Registered as a resource but disabled, so its cases differ from the weather add-on's by the
    // enabled flag alone.
    Add("resource.images.off", TypeImages, true, false);
    Add("plugin.video.x", 15, false);
    m_services.Update([this](AddonServices& table) { table = m_addons.Table(); });
  }

  void Add(const std::string& id, int type, bool resource, bool enabled = true)
  {
    AddonRecord record;
    record.id = id;
    record.type = type;
    record.isResource = resource;
    // The record's path ends in a slash, and so does the translation expected for a URL that names
    // the add-on without a file.
    record.path = m_tree.Path("addons/" + id) + "/";
    m_addons.Add(record, enabled);
  }

  std::string Real(const std::string& relative) const { return m_tree.Path("addons/" + relative); }

  testsupport::CFakeAddonManager m_addons;
  // Declared after m_addons and therefore destroyed before it, so the fake manager outlives the
  // object that installed its table.
  testsupport::CScopedServices<AddonServices> m_services;
};

TEST_F(ResourceTest, TranslatesOnlyWhatAnEnabledResourceAllows)
{
  struct Case
  {
    const char* url;
    // Empty: refused.
    std::string real;
  };
  // Each refused row breaks one condition: a file the language add-on doesn't offer, a disabled
  // add-on, one that is no resource, an unknown or empty name, another protocol, or a path that
  // climbs with "..". The last row stays inside the add-on and is still refused.
  const Case cases[] = {
      {"resource://resource.language.de_de/langinfo.xml",
       Real("resource.language.de_de/langinfo.xml")},
      {"resource://resource.language.de_de/strings.po", Real("resource.language.de_de/strings.po")},
      {"resource://resource.language.de_de/addon.xml", ""},
      {"resource://resource.language.de_de", Real("resource.language.de_de/")},
      {"resource://resource.images.weather/icons/rain.jpg",
       Real("resource.images.weather/icons/rain.jpg")},
      {"resource://resource.images.off/grey.png", ""},
      {"resource://plugin.video.x/fanart.png", ""},
      {"resource://resource.missing/a.png", ""},
      {"resource:///a.png", ""},
      {"special://home/a.png", ""},
      // The images rule looks at the name's end only; ".." never leaves the add-on.
      {"resource://resource.images.weather/../private.png", ""},
      {"resource://resource.images.weather/icons/../../private.png", ""},
      {"resource://resource.images.weather/..\\private.png", ""},
      {"resource://resource.images.weather/icons/..", ""},
  };
  for (const Case& c : cases)
  {
    std::string translated;
    const bool ok = XFILE::CResourceFile::TranslatePath(CURL(c.url), translated);
    EXPECT_EQ(ok, !c.real.empty()) << c.url;
    // A refused translation doesn't leave the output empty: it holds the URL's own text. Callers
    // have to go by the return value and not by whether the string is filled.
    EXPECT_EQ(translated, c.real.empty() ? CURL(c.url).Get() : c.real) << c.url;
  }
}

TEST_F(ResourceTest, APathJoinedOutsideTheAddonFolderIsRefused)
{
  // A join that glues the name on without a separator reaches a sibling folder.
  m_services.Update([this](AddonServices& table) {
    // Replaces one entry of the table that SetUp installed. With the name "-extra/stolen.png" the
    // plain join gives "resource.images.weather-extra/stolen.png", an existing picture in the
    // sibling folder, so the image rule alone would let it through.
    table.getResourceFullPath = [this](const std::string&, const std::string& relative) {
      return Real("resource.images.weather") + relative;
    };
  });
  std::string translated;
  EXPECT_FALSE(XFILE::CResourceFile::TranslatePath(
      CURL("resource://resource.images.weather/-extra/stolen.png"), translated));
  // The doubled slash leaves "/sunny.png" as the name, so the same join lands inside the add-on.
  // It shows that the refusal above is about the resulting folder and not about the replaced join.
  EXPECT_TRUE(XFILE::CResourceFile::TranslatePath(
      CURL("resource://resource.images.weather//sunny.png"), translated));
  EXPECT_EQ(translated, Real("resource.images.weather/sunny.png"));
}

TEST_F(ResourceTest, AllowedFilesReadThroughTheFileFrontObject)
{
  XFILE::CFile file;
  ASSERT_TRUE(file.Open("resource://resource.language.de_de/langinfo.xml"));
  // Zeroed and larger than the 11 bytes read, so the text is terminated for the string comparison.
  char buffer[32] = {};
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 11);
  EXPECT_STREQ(buffer, "<language/>");
  file.Close();

  EXPECT_TRUE(XFILE::CFile::Exists("resource://resource.images.weather/sunny.png"));
  for (const char* url : {"resource://resource.language.de_de/addon.xml",
                          "resource://resource.images.weather/../private.png",
                          "resource://resource.images.off/grey.png"})
  {
    EXPECT_FALSE(file.Open(url)) << url;
    EXPECT_FALSE(XFILE::CFile::Exists(url)) << url;
  }
}

TEST_F(ResourceTest, WritesFailWithoutTouchingTheAddon)
{
  const std::string url = "resource://resource.images.weather/sunny.png";
  // Taken after SetUp, so the comparison below counts only lookups made by the write attempt.
  const size_t lookups = m_addons.Lookups();
  XFILE::CResourceFile resource;
  EXPECT_FALSE(resource.OpenForWrite(CURL(url), true));
  EXPECT_EQ(m_addons.Lookups(), lookups) << "refused before any translation";

  XFILE::CFile file;
  EXPECT_FALSE(file.OpenForWrite(url, true));
  file.Close();
  EXPECT_FALSE(XFILE::CFile::Delete(url));
  EXPECT_FALSE(XFILE::CFile::Rename(url, "resource://resource.images.weather/moved.png"));
  // The disk is read directly, past the resource protocol, so a write that reported failure but
  // changed something would show.
  EXPECT_EQ(ReadFile(Real("resource.images.weather/sunny.png")), "sun");
  EXPECT_FALSE(std::filesystem::exists(Real("resource.images.weather/moved.png")));
}

TEST_F(ResourceTest, ListingsComeBackUnderResourcePaths)
{
  struct Case
  {
    const char* url;
    std::set<std::string> paths;
  };
  // The language listing contains addon.xml although opening that file is refused: a listing shows
  // the folder as it is, and the per-file rule applies on access.
  const Case cases[] = {
      {"resource://resource.language.de_de/",
       {"resource://resource.language.de_de/addon.xml",
        "resource://resource.language.de_de/langinfo.xml",
        "resource://resource.language.de_de/strings.po"}},
      {"resource://resource.images.weather/",
       {"resource://resource.images.weather/.hidden.png",
        "resource://resource.images.weather/icons/",
        "resource://resource.images.weather/sunny.png"}},
      {"resource://resource.images.weather/icons/",
       {"resource://resource.images.weather/icons/rain.jpg"}},
  };
  for (const Case& c : cases)
  {
    CFileItemList items;
    XFILE::CResourceDirectory directory;
    // Without this flag the expected .hidden.png couldn't be relied on in the listing.
    directory.SetFlags(XFILE::LIST_KEEP_HIDDEN);
    ASSERT_TRUE(directory.GetDirectory(CURL(c.url), items)) << c.url;
    EXPECT_EQ(items.GetPath(), c.url);
    // A set, because the order in which the folder is read isn't part of what is checked.
    std::set<std::string> paths;
    for (int i = 0; i < items.Size(); ++i)
      paths.insert(items[i]->GetPath());
    EXPECT_EQ(paths, c.paths) << c.url;
  }

  // Through the front object, with a mask.
  CFileItemList pictures;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("resource://resource.images.weather/icons/", pictures,
                                              ".jpg"));
  ASSERT_EQ(pictures.Size(), 1);
  EXPECT_EQ(pictures[0]->GetPath(), "resource://resource.images.weather/icons/rain.jpg");

  for (const char* refused : {"resource://resource.images.off/", "resource://plugin.video.x/",
                              "resource://resource.images.weather/../"})
  {
    CFileItemList items;
    XFILE::CResourceDirectory directory;
    EXPECT_FALSE(directory.GetDirectory(CURL(refused), items)) << refused;
    // A refused listing must also leave the list empty, so that a caller can't show leftovers.
    EXPECT_TRUE(items.IsEmpty()) << refused;
  }
}

} // namespace
