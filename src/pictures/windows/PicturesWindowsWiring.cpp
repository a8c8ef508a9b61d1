#include "pictures/windows/PicturesWindowsWiring.h"

#include "gui/info/GUIInfoWindowServices.h"
#include "pictures/windows/GUIViewStateWindowPictures.h"
#include "pictures/windows/SlideshowInfo.h"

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
}
