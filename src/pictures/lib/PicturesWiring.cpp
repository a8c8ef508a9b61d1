/*
 * Connects other subsystems to the picture code by setting lambdas in their service stores. The
 * lambdas capture nothing; those that need the texture cache or the large-texture manager look it
 * up on every call, so the wiring does not depend on either existing yet. While one is absent, its
 * slots answer with an empty string or false, or do nothing.
 */
#include "pictures/lib/PicturesWiring.h"

#include "database/DatabaseServices.h"
#include "filesystem/protocols/ImageFileServices.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "items/FileItem.h"
#include "music/EmbeddedArt.h"
#include "music/MusicInfoTag.h"
#include "music/tags/MusicInfoTagLoaderFactory.h"
#include "pictures/lib/GUILargeTextureManager.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/PictureScaling.h"
#include "pictures/lib/PicturesServices.h"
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
      // The recaching hint is dropped: this slot only looks up and asks for no refresh. An empty
      // string covers both a missing cache and a missing picture.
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
      // Unknown names become -1 instead of NoAlgorithm's 0: "lanczos" gives 10, a misspelt name
      // -1.
      return algorithm == CPictureScaling::NoAlgorithm ? -1 : algorithm;
    };
  });
  CServiceStore<GUITextureServices>::Update([](GUITextureServices& textures) {
    textures.requestImage = [](const std::string& path, CTextureArray& frames, bool firstRequest,
                               bool useCache) {
      CGUILargeTextureManager* manager = CGUILargeTextureManager::GetIfExists();
      // Without a manager the control gets false, the same answer as for a failed load.
      return manager != nullptr && manager->GetImage(path, frames, firstRequest, useCache);
    };
    textures.dropImage = [](const std::string& path, bool immediately) {
      // The manager is not created just to release an image.
      if (CGUILargeTextureManager* manager = CGUILargeTextureManager::GetIfExists())
        manager->ReleaseImage(path, immediately);
    };
  });
  CServiceStore<VideoInfoTagServices>::Update([](VideoInfoTagServices& tags) {
    tags.getWrappedImageUrl = [](const std::string& image) {
      return CImageUrlUtils::GetWrappedImageURL(image);
    };
  });
  // A music file's cover is read out of its tags by the loader that reads
  // them.
  CServiceStore<PicturesServices>::Update([](PicturesServices& pictures) {
    pictures.getEmbeddedThumb = [](const std::string& path, std::vector<uint8_t>& data,
                                   std::string& mimeType) {
      const CFileItem item(path, false);
      const auto loader = MUSIC_INFO::CMusicInfoTagLoaderFactory::CreateLoader(item);
      if (loader == nullptr)
        return false;
      MUSIC_INFO::CMusicInfoTag tag;
      MUSIC_INFO::EmbeddedArt art;
      // A file that loads but carries no art is false as well. Both outputs are set only after
      // this test, so on failure the caller's values stay untouched.
      if (!loader->Load(path, tag, &art) || art.data.empty())
        return false;
      // The art is local to this call, so its bytes can be moved out instead of copied.
      data = std::move(art.data);
      mimeType = art.mime;
      return true;
    };
  });
}
