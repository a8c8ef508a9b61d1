#include "filesystem/protocols/ImageFile.h"
#include "filesystem/File.h"
#include "filesystem/protocols/ImageFileServices.h"
#include "paths/URL.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using testsupport::CTempFolder;
using XFILE::CImageFile;

namespace
{

// A texture cache that copies the wrapped file into a folder of its own.
class ImageFileTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    m_services.Update([this](ImageFileServices& cache) {
      cache.lookupCachedImage = [this](const std::string& key) {
        const auto found = m_cached.find(key);
        return found != m_cached.end() ? found->second : std::string();
      };
      cache.cacheImageNow = [this](const std::string& key) {
        ++m_cachings;
        const std::string copy = m_cache.Path(std::to_string(m_cachings) + ".jpg");
        if (!XFILE::CFile::Copy(CURL(key).GetHostName(), copy))
          return std::string();
        m_cached[key] = copy;
        return copy;
      };
    });
  }

  static std::string Image(const std::string& path, const std::string& type = "")
  {
    return "image://" + (type.empty() ? "" : type + "@") + CURL::Encode(path) + "/";
  }

  static std::string ReadAll(const std::string& url)
  {
    CImageFile file;
    if (!file.Open(CURL(url)))
      return "<not opened>";
    char buffer[256];
    const ssize_t n = file.Read(buffer, sizeof(buffer));
    return n >= 0 ? std::string(buffer, static_cast<size_t>(n)) : "<read error>";
  }

  CTempFolder m_source{"pemtar-image-source"};
  CTempFolder m_cache{"pemtar-image-cache"};
  std::map<std::string, std::string> m_cached;
  int m_cachings = 0;
  testsupport::CScopedServices<ImageFileServices> m_services;
};

// The first open caches the image and reads the copy; later opens read the
// same copy without caching again.
TEST_F(ImageFileTest, OpenCachesOnceThenReadsTheCopy)
{
  const std::string url = Image(m_source.Write("cover.jpg", "first picture"));
  EXPECT_EQ(ReadAll(url), "first picture");
  EXPECT_EQ(m_cachings, 1);

  m_source.Write("cover.jpg", "changed since");
  EXPECT_EQ(ReadAll(url), "first picture");
  EXPECT_EQ(m_cachings, 1);

  CImageFile file;
  ASSERT_TRUE(file.Open(CURL(url)));
  EXPECT_EQ(file.GetLength(), 13);
  EXPECT_EQ(file.Seek(6, SEEK_SET), 6);
  char rest[16] = {};
  EXPECT_EQ(file.Read(rest, sizeof(rest)), 7);
  EXPECT_STREQ(rest, "picture");
  EXPECT_EQ(file.GetPosition(), 13);
  EXPECT_FALSE(file.OpenForWrite(CURL(url), true));

  EXPECT_EQ(ReadAll(Image(m_source.Path("missing.jpg"))), "<not opened>")
      << "what cannot be cached does not open";
}

// Existence and stat look at the cache only (existence also at the wrapped
// file for no type or "music") and never cache.
TEST_F(ImageFileTest, ExistsAndStatNeverCache)
{
  const std::string path = m_source.Write("thumb.jpg", "thumb");
  struct Case
  {
    std::string type;
    bool exists;
  };
  for (const Case& test :
       {Case{"", true}, Case{"music", true}, Case{"video", false}, Case{"Music", false}})
  {
    const std::string url = Image(path, test.type);
    EXPECT_EQ(CImageFile().Exists(CURL(url)), test.exists) << test.type;
    struct stat status;
    status.st_size = 99;
    EXPECT_EQ(CImageFile().Stat(CURL(url), &status), -1) << test.type;
    EXPECT_EQ(status.st_size, 99) << "the record is left as it was";
  }
  EXPECT_FALSE(CImageFile().Exists(CURL(Image(m_source.Path("none.jpg")))));
  EXPECT_EQ(m_cachings, 0);

  const std::string url = Image(path, "video");
  ASSERT_EQ(ReadAll(url), "thumb");
  std::filesystem::remove(path);
  EXPECT_TRUE(CImageFile().Exists(CURL(url))) << "the cached copy answers";
  struct stat status;
  ASSERT_EQ(CImageFile().Stat(CURL(url), &status), 0);
  EXPECT_EQ(status.st_size, 5);
  EXPECT_EQ(m_cachings, 1);
}

} // namespace
