/*
 * Fills slots in three service stores, so that callers reach the video thumbnail loader, the
 * information and content dialogs and the library window without including them. Many slots hold
 * small adapters that convert arguments, turn a missing window into a blank or false answer, or
 * copy results out. Resume questions about a disc first pass through ResumableItem, which swaps
 * the drive for the disc's id. WireVideoInfo itself only fills the slots; the work happens when
 * one is called.
 */
#include "video/windows/VideoInfoWiring.h"

#include "addons/scrapers/Scraper.h"
#include "dialogs/DialogsServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/MediaSource.h"
#include "paths/PathUtils.h"
#include "platform/win32/MediaManager.h"
#include "settings/windows/GUIDialogContentSettings.h"
#include "video/MovieSetGrouping.h"
#include "video/database/VideoDatabase.h"
#include "video/jobs/VideoLibraryJobsServices.h"
#include "video/scanner/VideoInfoScanner.h"
#include "video/thumbs/VideoThumbLoader.h"
#include "video/windows/GUIDialogVideoInfo.h"
#include "video/windows/GUIWindowVideoBase.h"
#include "video/windows/VideoWindowsServices.h"

namespace
{

// One item's art, loaded as a listing's loader would: opened, used, closed.
class COneItemLoader : public CVideoThumbLoader
{
public:
  void Load(CFileItem& item)
  {
    OnLoaderStart();
    LoadItem(&item);
    OnLoaderFinish();
  }
};

// A drive's disc keeps its resume point under the disc's id, where playing
// the disc stores it; the source item only names the drive.
CFileItem ResumableItem(const CFileItem& item)
{
  CFileItem resumable(item);
  // An item with a tag of its own keeps it, and other drive types have no disc to identify, so
  // both come back as plain copies. The same holds further down when the disc yields no id.
  if (item.HasVideoInfoTag() || item.m_iDriveType != CMediaSource::DriveTypeOptical)
    return resumable;
  std::string drive = item.GetPath();
  PathUtils::RemoveSlashAtEnd(drive);
  const std::string id = CMediaManager::GetInstance().GetDiskUniqueId(drive);
  if (!id.empty())
    resumable.GetVideoInfoTag()->m_strFileNameAndPath = id;
  return resumable;
}

} // namespace

void WireVideoInfo()
{
  CServiceStore<VideoWindowsServices>::Update([](VideoWindowsServices& video) {
    // A fresh loader for each call, so nothing carries over from one item's art to the next.
    video.loadVideoArt = [](CFileItem& item) { COneItemLoader().Load(item); };
    video.groupMoviesIntoSets = [](const std::string& baseDir, const CFileItemList& items,
                                   CFileItemList& grouped, bool ignoreSingleItemSets) {
      return MovieSetGrouping::GroupWithUngrouped(baseDir, items, grouped,
                                                  ignoreSingleItemSets
                                                      ? MovieSetGrouping::AttributeIgnoreSingleItems
                                                      : MovieSetGrouping::AttributeNone);
    };
    video.getVideoArtTypes = &CVideoThumbLoader::ArtTypesFor;
    video.getLocalVideoArt = [](const CFileItem& item, const std::string& type, bool checkFolder) {
      return CVideoThumbLoader::FindLocalArtFile(item, type, checkFolder);
    };
    video.applyThumbToFolder = &VIDEO::CVideoInfoScanner::SetFolderThumb;
    video.findLocalTrailer = &CVideoThumbLoader::FindLocalTrailer;
    video.findLocalFanart = [](const CFileItem& item) {
      return CVideoThumbLoader::FindLocalArtFile(item, "fanart", true);
    };
    video.playFromLibraryWindow = [](const CFileItem& item) {
      auto* window = CGUIWindowManager::GetInstance().GetWindow<CGUIWindowVideoBase>(
          WindowVideoLibrary);
      if (window == nullptr)
        return false;
      window->PlayVideoItem(item);
      return true;
    };
    video.showVideoInfo = [](const std::shared_ptr<CFileItem>& item) {
      VideoInfoResult result;
      auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogVideoInfo>(
          WindowDialogVideoInfo);
      if (dialog == nullptr || !item)
        return result;
      // The answers are read only after Open returns, since they describe how the dialog closed.
      // The item is copied into the result, so later changes to the dialog's own item do not reach
      // the caller.
      dialog->SetItem(*item);
      dialog->Open();
      result.userRatingChanged = dialog->UserRatingChanged();
      result.wantsRefresh = dialog->WantsRefresh();
      result.thumbChanged = dialog->ThumbChanged();
      result.refreshAll = dialog->RefreshAll();
      result.item = std::make_shared<CFileItem>(*dialog->GetCurrentListItem());
      result.thumbnail = dialog->GetThumbnail();
      return result;
    };
    // The dialog works on the add-on; the library stores its id, content
    // and settings text.
    video.showContentSettings = [](std::shared_ptr<PathScraper>& scraper, ScanSettings& settings) {
      ADDON::ScraperPtr chosen;
      if (scraper)
      {
        // Rebuilds the add-on from the stored id and gives it the folder's content and settings,
        // so the dialog starts from what was saved. If no add-on comes back, the dialog starts
        // with none.
        chosen = ADDON::CScraper::FromAddon(scraper->addonId);
        if (chosen)
          chosen->SetPathSettings(static_cast<ADDON::CONTENT_TYPE>(scraper->content),
                                  scraper->pathSettings);
      }
      if (!CGUIDialogContentSettings::Show(chosen, settings))
        return false;
      // Confirmed without a scraper: the folder loses the one it had, and the answer is still
      // true. A cancelled dialog has returned above with scraper untouched.
      if (!chosen)
      {
        scraper.reset();
        return true;
      }
      // A new record rather than an edit of the old one, which others may still hold through the
      // shared pointer.
      auto stored = std::make_shared<PathScraper>();
      stored->addonId = chosen->ID();
      stored->content = static_cast<ScraperContent>(chosen->Content());
      stored->pathSettings = chosen->GetPathSettings();
      scraper = stored;
      return true;
    };
  });

  // A video source the media-source dialog added or changed goes on to the
  // content of its path; a disc's source menu offers its resume point.
  CServiceStore<DialogsServices>::Update([](DialogsServices& dialogs) {
    dialogs.assignVideoContent = &CGUIWindowVideoBase::OnAssignContent;
    dialogs.getResumeString = [](const CFileItem& item) {
      return CGUIWindowVideoBase::GetResumeText(ResumableItem(item));
    };
    dialogs.getResumeItemOffset = [](const CFileItem& item) -> int64_t {
      // partNumber is only there because the call needs it. The offset starts at 0, which is the
      // answer when the call leaves it alone.
      int startOffset = 0;
      int partNumber = 0;
      CGUIWindowVideoBase::GetResumeItemOffset(ResumableItem(item), startOffset, partNumber);
      return startOffset;
    };
  });

  // Asked on the refreshing job's thread of its own clone; a scraper that
  // does not load is no empty one.
  CServiceStore<VideoLibraryJobsServices>::Update([](VideoLibraryJobsServices& jobs) {
    jobs.isNoopScraper = [](const ADDON::CScraper& scraper) {
      try
      {
        // The cast is needed because IsEmptyScraper is not a const method. Only a CScraperError
        // becomes false; other exceptions leave the lambda.
        return const_cast<ADDON::CScraper&>(scraper).IsEmptyScraper();
      }
      catch (const ADDON::CScraperError&)
      {
        return false;
      }
    };
  });
}
