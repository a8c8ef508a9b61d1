#include "pictures/lib/PicturesWiring.h"

#include "database/DatabaseServices.h"
#include "filesystem/protocols/ImageFileServices.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "pictures/lib/GUILargeTextureManager.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/PictureScaling.h"
#include "pictures/lib/TextureCache.h"
#include "pictures/lib/TextureDatabase.h"
#include "rendering/gui/GUITextureServices.h"
#include "settings/AdvancedSettingsServices.h"
#include "video/VideoInfoTagServices.h"

#include <memory>

void WirePictures()
{
  CServiceStore<ImageFileServices>::Update([](ImageFileServices& images) {
    images.lookupCachedImage = [](const std::string& url) {
      CTextureCache* cache = CTextureCache::GetIfExists();
      bool needsRecaching = false;
      return cache != nullptr ? cache->CheckCachedImage(url, false, needsRecaching) : std::string();
    };
    images.cacheImageNow = [](const std::string& url) {
      CTextureCache* cache = CTextureCache::GetIfExists();
      return cache != nullptr ? cache->CacheImage(url) : std::string();
    };
  });
  CServiceStore<SpecialPathServices>::Update([](SpecialPathServices& paths) {
    // Every profile shares the master profile's thumbnails until profiles exist.
    paths.getThumbnailsFolder = [] {
      return std::optional<std::string>("special://masterprofile/Thumbnails/");
    };
  });
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createTextureDatabase = [] {
      return std::unique_ptr<CDatabase>(std::make_unique<CTextureDatabase>());
    };
  });
  CServiceStore<AdvancedSettingsServices>::Update([](AdvancedSettingsServices& settings) {
    settings.getScalingAlgorithm = [](const std::string& name) {
      const int algorithm = CPictureScaling::FromName(name);
      return algorithm == CPictureScaling::NoAlgorithm ? -1 : algorithm;
    };
  });
  CServiceStore<GUITextureServices>::Update([](GUITextureServices& textures) {
    textures.requestImage = [](const std::string& path, CTextureArray& frames, bool firstRequest,
                               bool useCache) {
      CGUILargeTextureManager* manager = CGUILargeTextureManager::GetIfExists();
      return manager != nullptr && manager->GetImage(path, frames, firstRequest, useCache);
    };
    textures.dropImage = [](const std::string& path, bool immediately) {
      if (CGUILargeTextureManager* manager = CGUILargeTextureManager::GetIfExists())
        manager->ReleaseImage(path, immediately);
    };
  });
  CServiceStore<VideoInfoTagServices>::Update([](VideoInfoTagServices& tags) {
    tags.getWrappedImageUrl = [](const std::string& image) {
      return CImageUrlUtils::GetWrappedImageURL(image);
    };
  });
}
