#include "addons/windows/AddonWindowsWiring.h"

#include "addons/windows/GUIViewStateAddonBrowser.h"

void WireAddonWindows()
{
  CGUIViewState::RegisterCreator(ViewStateClass::AddonBrowser,
                                 [](int, const CFileItemList& items) -> CGUIViewState* {
                                   return new CGUIViewStateAddonBrowser(items);
                                 });
}
