/*
 * Fills slots in two service stores with lambdas, so that the picture loader and the DVD player
 * reach the video thumbnail code and the texture cache through function slots. An extraction
 * passes through two of them: one creates the job for a listed item, and another turns the
 * finished job back into an item under its listed path. The lambdas capture nothing and work on
 * their arguments, so they stay valid after this function returns.
 */
#include "video/thumbs/VideoThumbsWiring.h"

#include "filesystem/util/Util.h"
#include "paths/PathUtils.h"
#include "pictures/PictureThumbServices.h"
#include "pictures/lib/Picture.h"
#include "pictures/lib/PictureScaling.h"
#include "pictures/lib/TextureCache.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "video/thumbs/VideoThumbLoader.h"

#include <memory>

// The picture loader's videos, and the file information's thumbnails, which
// land in the texture cache.
void WireVideoThumbs()
{
  CServiceStore<PictureThumbServices>::Update([](PictureThumbServices& pictures) {
    pictures.fillVideoThumb = [](CFileItem& item) {
      CVideoThumbLoader loader;
      return loader.FillThumbArt(item);
    };
    pictures.getEmbeddedThumbURL = [](const CFileItem& item) {
      return CVideoThumbLoader::EmbeddedThumbUrl(item);
    };
    // The job comes from a bare new, so the receiver of the pointer owns it. The fixed true
    // selects thumbnail mode, while the position (-1) and the filling of stream details (true)
    // keep their defaults.
    pictures.createThumbExtractor = [](const CFileItem& item, const std::string& listPath,
                                       const std::string& target) -> CJob* {
      return new CThumbExtractor(item, listPath, true, target);
    };
    pictures.extractedItem = [](CJob& job) -> std::shared_ptr<CFileItem> {
      auto* extractor = dynamic_cast<CThumbExtractor*>(&job);
      if (extractor == nullptr)
        return nullptr;
      auto item = std::make_shared<CFileItem>(extractor->m_item);
      item->SetPath(extractor->m_listPath);
      return item;
    };
  });
  CServiceStore<DVDPlayerServices>::Update([](DVDPlayerServices& player) {
    player.cachedPathOf = [](const std::string& file) {
      return CTextureCache::GetCachedPath(file);
    };
    player.storeCachedImage = [](const std::vector<uint8_t>& pixels, int width, int height,
                                 int orientation, const std::string& path) {
      // Four bytes a pixel: a 160x120 picture needs 76800. The sign tests come first because a
      // negative int would turn into a huge size_t, and the cast before multiplying keeps large
      // sizes from overflowing int.
      if (width <= 0 || height <= 0 ||
          pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return false;
      // The cache's folders are made by whoever writes into them first.
      CUtil::CreateDirectoryExA(PathUtils::GetDirectory(path));
      unsigned int destWidth = 0;
      unsigned int destHeight = 0;
      return CPicture::CacheTexture(pixels.data(), static_cast<unsigned int>(width),
                                    static_cast<unsigned int>(height),
                                    static_cast<unsigned int>(width) * 4, orientation, destWidth,
                                    destHeight, path, CPictureScaling::NoAlgorithm);
    };
  });
}
