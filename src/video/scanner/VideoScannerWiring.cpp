#include "video/scanner/VideoScannerWiring.h"

#include "pictures/lib/TextureCache.h"
#include "pictures/lib/TextureDatabase.h"
#include "pictures/lib/TextureDetails.h"
#include "video/scanner/VideoScannerServices.h"
#include "video/thumbs/VideoThumbLoader.h"

void WireVideoScanner()
{
  CServiceStore<VideoScannerServices>::Update([](VideoScannerServices& table) {
    table.artTypesFor = &CVideoThumbLoader::ArtTypesFor;
    table.findLocalArtFile = [](const CFileItem& item, const std::string& type, bool useFolder) {
      return CVideoThumbLoader::FindLocalArtFile(item, type, useFolder);
    };
    table.cacheImage = [](const std::string& image, unsigned int& width, unsigned int& height) {
      CTextureDetails details;
      if (!CTextureCache::GetInstance().CacheImage(image, details))
        return false;
      width = details.width;
      height = details.height;
      return true;
    };
    table.backgroundCacheImage = [](const std::string& image) {
      CTextureCache::GetInstance().BackgroundCacheImage(image);
    };
    table.setCachedImage = [](const std::string& path, const std::string& type,
                              const std::string& image) {
      CTextureDatabase database;
      if (!database.Open())
        return;
      database.SetTextureForPath(path, type, image);
      database.Close();
    };
  });
}
