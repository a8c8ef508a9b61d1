/*
 * Registers callbacks that let other parts of the program reach the pictures windows without
 * including them: a view state factory, the slideshow's labels and conditions, and a way to show
 * one picture. The lambdas capture nothing and look the window up when called, so this can run
 * before the slideshow window exists.
 */
#include "pictures/windows/PicturesWindowsWiring.h"

#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoWindowServices.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "pictures/windows/GUIViewStateWindowPictures.h"
#include "pictures/windows/GUIWindowSlideShow.h"
#include "pictures/windows/SlideshowInfo.h"
#include "windows/FileManagerServices.h"

void WirePicturesWindows()
{
  CGUIViewState::RegisterCreator(ViewStateClass::WindowPictures,
                                 [](int, const CFileItemList& items) -> CGUIViewState* {
                                   return new CGUIViewStateWindowPictures(items);
                                 });
  CServiceStore<GUIInfoWindowServices>::Update([](GUIInfoWindowServices& windows) {
    windows.slideshowLabel = [](int info) { return CSlideshowInfo::GetLabel(info); };
    windows.slideshowCondition = [](int info) { return CSlideshowInfo::GetCondition(info); };
  });
  CServiceStore<FileManagerServices>::Update([](FileManagerServices& files) {
    files.showPicture = [](const CFileItem& picture) {
      auto* slideshow = CGUIWindowManager::GetInstance().GetWindow<CGUIWindowSlideShow>(
          WindowSlideshow);
      if (slideshow == nullptr)
        return false;
      // Clearing first makes the show hold just this picture; false tells the caller that no
      // slideshow window was found.
      slideshow->Reset();
      slideshow->Add(&picture);
      CGUIWindowManager::GetInstance().ActivateWindow(WindowSlideshow);
      return true;
    };
  });
}
