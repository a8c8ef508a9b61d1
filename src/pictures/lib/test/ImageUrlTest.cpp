#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureCache.h"

#include <gtest/gtest.h>

namespace
{

TEST(CachedTextureNameTest, IsTheCrcOfTheLowerCasedUrlInAFolderOfItsFirstDigit)
{
  EXPECT_EQ("0/0376e6e7", CTextureCache::GetCacheFile("123456789"));
  EXPECT_EQ(CTextureCache::GetCacheFile("/Media/Poster.JPG"),
            CTextureCache::GetCacheFile("/media/poster.jpg"));
  const std::string name = CTextureCache::GetCacheFile("/media/poster.jpg");
  ASSERT_EQ(10u, name.size());
  EXPECT_EQ(name[0], name[2]);
  EXPECT_EQ('/', name[1]);
}

TEST(ImageUrlTest, WrapAndUnwrap)
{
  struct Case
  {
    std::string image, type, options, wrapped;
  };
  const Case cases[] = {
      {"C:\\a.jpg", "", "", "image://C%3a%5ca.jpg/"},
      {"C:\\a.jpg", "", "size=thumb", "image://C%3a%5ca.jpg/transform?size=thumb"},
      {"/music/a b.mp3", "music", "", "image://music@%2fmusic%2fa%20b.mp3/"},
      {"image://already/", "music", "size=thumb", "image://already/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.wrapped, CImageUrlUtils::GetWrappedImageURL(c.image, c.type, c.options)) << c.image;
  EXPECT_EQ("image://C%3a%5ca.jpg/transform?size=thumb",
            CImageUrlUtils::GetWrappedThumbURL("C:\\a.jpg"));

  struct Unwrap
  {
    std::string image, unwrapped;
  };
  const Unwrap unwraps[] = {
      {"image://C%3a%5ca.jpg/", "C:\\a.jpg"},
      {"image://C%3a%5ca.jpg/transform?size=thumb", "image://C%3a%5ca.jpg/transform?size=thumb"},
      {"image://music@%2fmusic%2fa.mp3/", "image://music@%2fmusic%2fa.mp3/"},
      {"/plain/path.png", "/plain/path.png"},
      {"http://host/a.jpg", "http://host/a.jpg"},
  };
  for (const Unwrap& u : unwraps)
    EXPECT_EQ(u.unwrapped, CImageUrlUtils::UnwrapImageURL(u.image)) << u.image;
  EXPECT_EQ("C:\\a.jpg",
            CImageUrlUtils::UnwrapImageURL(CImageUrlUtils::GetWrappedImageURL("C:\\a.jpg")));
}

} // namespace
