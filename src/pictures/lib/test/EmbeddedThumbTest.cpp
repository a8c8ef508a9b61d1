// A music file's cover reaches the texture cache through the program's
// wiring: the picture metaflac embedded, byte for byte.

#include "pictures/lib/PicturesServices.h"
#include "pictures/lib/PicturesWiring.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

namespace
{

TEST(EmbeddedThumbTest, AMusicFilesCoverIsItsThumb)
{
  CAdvancedSettings::GetInstance().Initialize();
  testsupport::WireVfs();
  WirePictures();
  const testsupport::CTempFolder folder("pemtar-thumb");
  const std::string song = folder.Path("song.flac");
  const std::string cover = folder.Path("cover.png");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "color=c=red:s=8x8", "-frames:v", "1", "-y", cover}));
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=duration=1", "-c:a", "flac", "-y", song}));
  ASSERT_EQ(0, testsupport::RunTool({"metaflac", "--import-picture-from=" + cover, song}));

  std::vector<uint8_t> data;
  std::string mime;
  ASSERT_TRUE(GetServices<PicturesServices>()->getEmbeddedThumb(song, data, mime));
  EXPECT_EQ("image/png", mime);
  EXPECT_EQ(testsupport::ReadFile(cover), std::string(data.begin(), data.end()));

  data.clear();
  EXPECT_FALSE(GetServices<PicturesServices>()->getEmbeddedThumb(cover, data, mime))
      << "a picture holds no music tag";
  EXPECT_TRUE(data.empty());
}

} // namespace
