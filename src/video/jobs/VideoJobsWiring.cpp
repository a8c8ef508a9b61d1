#include "video/jobs/VideoJobsWiring.h"

#include "items/FileItem.h"
#include "settings/MediaSettingsServices.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/jobs/VideoLibraryQueue.h"
#include "video/scanner/VideoScannerServices.h"
#include "windows/MediaWindowServices.h"

#include <memory>

void WireVideoJobs()
{
  CServiceStore<VideoDatabaseServices>::Update([](VideoDatabaseServices& database) {
    database.isLibraryUpdating = [] {
      const CVideoLibraryQueue* queue = CVideoLibraryQueue::Created();
      return queue != nullptr && queue->IsRunning();
    };
  });
  CServiceStore<VideoScannerServices>::Update([](VideoScannerServices& scanner) {
    // On the scan's own worker: the queue runs it there and counts it as
    // updating the library meanwhile.
    scanner.cleanLibrary = [](const std::set<int>& pathIds, IProgressBarHandle* progress) {
      CVideoLibraryQueue::GetInstance().StartCleaning(pathIds, false, progress);
    };
  });
  CServiceStore<MediaSettingsServices>::Update([](MediaSettingsServices& media) {
    media.cleanVideoLibrary = [] { CVideoLibraryQueue::GetInstance().CleanModally(); };
  });
  CServiceStore<MediaWindowServices>::Update([](MediaWindowServices& windows) {
    // The job keeps a copy: the window's listing may be refreshed meanwhile.
    windows.markAsWatched = [](const CFileItem& item, bool watched) {
      CVideoLibraryQueue::GetInstance().QueueMarkWatched(std::make_shared<CFileItem>(item),
                                                         watched);
    };
  });
}
