/*
 * Fills slots in three service tables, through which the scanner, the video database and the media
 * settings reach the thumb loader, the texture cache, the dialogs and the scanner itself. Wiring
 * only stores functions: a singleton is looked up, or a database opened, when a slot is called, on
 * the thread of that call. The lambdas capture nothing, so calls share no state beyond those
 * singletons. Where a database cannot be opened, the slot returns without doing its work and
 * without telling the caller.
 */
#include "video/scanner/VideoScannerWiring.h"

#include "core/Variant.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogOK.h"
#include "gui/info/GUIInfoManager.h"
#include "pictures/lib/TextureCache.h"
#include "pictures/lib/TextureDatabase.h"
#include "pictures/lib/TextureDetails.h"
#include "settings/MediaSettingsServices.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/scanner/VideoInfoScanner.h"
#include "video/scanner/VideoScannerServices.h"
#include "video/thumbs/VideoThumbLoader.h"

void WireVideoScanner()
{
  CServiceStore<VideoScannerServices>::Update([](VideoScannerServices& table) {
    table.artTypesFor = &CVideoThumbLoader::ArtTypesFor;
    // On the scanning thread: the info manager's answers are atomics.
    table.resetLibraryFlags = [] {
      // The manager may not have been created yet. Then there are no cached flags to forget and
      // the call does nothing.
      if (CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance())
        manager->ResetLibraryBools();
    };
    table.findLocalArtFile = [](const CFileItem& item, const std::string& type, bool useFolder) {
      return CVideoThumbLoader::FindLocalArtFile(item, type, useFolder);
    };
    // On failure width and height keep what the caller passed in, so they may be read only after a
    // true result.
    table.cacheImage = [](const std::string& image, unsigned int& width, unsigned int& height) {
      CTextureDetails details;
      if (!CTextureCache::GetInstance().CacheImage(image, details))
        return false;
      width = details.width;
      height = details.height;
      return true;
    };
    table.frameArt = &CVideoThumbLoader::ExtractFrameArt;
    table.streamDetails = &CVideoThumbLoader::ExtractStreamDetails;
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
  // The library export's art copies and its reports to the user.
  CServiceStore<VideoDatabaseServices>::Update([](VideoDatabaseServices& table) {
    table.exportImage = [](const std::string& image, const std::string& destination,
                           bool overwrite) {
      // Starts empty and is handed back as it stands, so "" tells the caller that no file name was
      // reported.
      std::string written;
      CTextureCache::GetInstance().Export(image, destination, overwrite, &written);
      return written;
    };
    table.queueNotification = [](int type, const std::string& caption, const std::string& text,
                                 unsigned int displayMs, bool withSound, unsigned int messageMs) {
      CGUIDialogKaiToast::QueueNotification(type, caption, text, displayMs, withSound, messageMs);
    };
    // The result is true however the box was left; it carries no choice of the user.
    table.showOkDialog = [](int heading, const std::string& text) {
      CGUIDialogOK::ShowAndGetInput(CVariant(heading), CVariant(text));
      return true;
    };
    // Artwork is looked up on a copy that carries artPath, because the item must keep its own path
    // for StoreVideo. Only the art map travels back from the copy, and it has to be set before
    // StoreVideo runs. useLocal goes to StoreVideo alone; the artwork search gets a fixed true.
    // The value returned is the one StoreVideo gives.
    table.importVideo = [](CFileItem& item, const std::string& artPath, int content,
                           bool applyToFolder, bool videoFolder, bool useLocal,
                           const std::string& actorsFolder, const CVideoInfoTag* show) -> long {
      VIDEO::CVideoInfoScanner scanner;
      // The slot carries the content as a plain int, so the caller's number must be a value of
      // ScraperContent.
      const auto scraperContent = static_cast<ScraperContent>(content);
      CFileItem artItem(item);
      artItem.SetPath(artPath);
      scanner.CollectArtwork(artItem, scraperContent, applyToFolder, true, actorsFolder);
      item.SetArt(artItem.GetArt());
      return scanner.StoreVideo(item, scraperContent, videoFolder, useLocal, show, true);
    };
    table.collectSeasonArt = [](const CVideoInfoTag& show,
                                std::map<int, std::map<std::string, std::string>>& seasonArt) {
      VIDEO::CVideoInfoScanner::CollectSeasonArt(show, seasonArt,
                                                 CVideoThumbLoader::ArtTypesFor("season"), true);
    };
  });
  CServiceStore<MediaSettingsServices>::Update([](MediaSettingsServices& table) {
    table.importVideoLibrary = [](const std::string& folder) {
      CVideoDatabase db;
      if (!db.Open())
        return;
      db.ImportFromXML(folder);
      db.Close();
    };
  });
}
