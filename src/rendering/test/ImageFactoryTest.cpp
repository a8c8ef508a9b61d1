/*
 * Checks which loader class ImageFactory picks for a MIME type, a path or a CURL, by casting the
 * returned IImage to the concrete types. The table runs both string entry points, and the fallback
 * loader and the CURL overload follow it.
 */
#include "rendering/ImageFactory.h"

#include "paths/URL.h"
#include "rendering/Gif.h"
#include "rendering/JpegIO.h"
#include "rendering/XImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

enum class Kind
{
  Jpeg,
  Gif,
  XImage
};

// Whatever is neither of the two cast types counts as XImage, a null pointer included, so the
// table loop asserts non-null first.
Kind KindOf(IImage* loader)
{
  if (dynamic_cast<CJpegIO*>(loader) != nullptr)
    return Kind::Jpeg;
  if (dynamic_cast<Gif*>(loader) != nullptr)
    return Kind::Gif;
  return Kind::XImage;
}

TEST(ImageFactoryTest, LoadersByMimeTypeAndPath)
{
  // MIME types match by exact case, so "image/JPEG" goes to CXImage, while a path's extension is
  // lowered first: ".PNG" gives "image/png".
  struct Case
  {
    const char* text;
    bool isPath;
    Kind kind;
    const char* ximageType; // the text a CXImage was created with
  } cases[] = {
      {"image/jpeg", false, Kind::Jpeg, ""},
      {"image/jpg", false, Kind::Jpeg, ""},
      {"image/tbn", false, Kind::Jpeg, ""},
      {"image/gif", false, Kind::Gif, ""},
      {"image/JPEG", false, Kind::XImage, "image/JPEG"},
      {"image/png", false, Kind::XImage, "image/png"},
      {"/pictures/holiday.PNG", true, Kind::XImage, "image/png"},
      {"smb://user:pw@host/share/a.jpg", true, Kind::Jpeg, ""},
      {"/pictures/anim.gif", true, Kind::Gif, ""},
      {"/pictures/thumb.tbn", true, Kind::Jpeg, ""},
  };
  for (const Case& c : cases)
  {
    // The explicit std::string selects the string overload rather than the CURL one.
    std::unique_ptr<IImage> loader(c.isPath ? ImageFactory::CreateLoader(std::string(c.text))
                                            : ImageFactory::CreateLoaderFromMimeType(c.text));
    ASSERT_NE(loader, nullptr) << c.text;
    EXPECT_EQ(KindOf(loader.get()), c.kind) << c.text;
    if (c.kind == Kind::XImage)
    {
      EXPECT_EQ(static_cast<CXImage*>(loader.get())->GetMimeType(), c.ximageType) << c.text;
    }
  }

  std::unique_ptr<IImage> fallback(ImageFactory::CreateFallbackLoader("/pictures/a.jpg"));
  EXPECT_EQ(KindOf(fallback.get()), Kind::XImage);
  std::unique_ptr<IImage> fromUrl(ImageFactory::CreateLoader(CURL("/x/y.gif")));
  EXPECT_EQ(KindOf(fromUrl.get()), Kind::Gif);
}

} // namespace
