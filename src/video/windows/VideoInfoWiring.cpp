#include "video/windows/VideoInfoWiring.h"

#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "video/windows/GUIDialogVideoInfo.h"
#include "video/windows/VideoWindowsServices.h"

void WireVideoInfo()
{
  CServiceStore<VideoWindowsServices>::Update([](VideoWindowsServices& video) {
    video.showVideoInfo = [](const std::shared_ptr<CFileItem>& item) {
      VideoInfoResult result;
      auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogVideoInfo>(
          WindowDialogVideoInfo);
      if (dialog == nullptr || !item)
        return result;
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
  });
}
