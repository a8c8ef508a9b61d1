/*
 * Connects the live-TV windows to the layers that must not know their classes. It registers one
 * creator for the guide grid control and one per view state, then fills two slots of the PVR GUI
 * services. The creators run later, when a skin is loaded or a window asks for its view state.
 */
#include "pvr/windows/PVRWindowsWiring.h"

#include "gui/engine/GUIControlFactory.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "pvr/PVRGUIServices.h"
#include "pvr/windows/GUIEPGGridContainer.h"
#include "pvr/windows/GUIViewStatePVR.h"
#include "pvr/windows/GUIWindowPVRBase.h"

namespace
{
// One instance per view state class. The lambda captures nothing, and the cast gives each of them
// the same base pointer as return type.
template<class ViewState>
void Register(ViewStateClass kind)
{
  CGUIViewState::RegisterCreator(kind, [](int windowId, const CFileItemList& items) {
    return static_cast<CGUIViewState*>(new ViewState(windowId, items));
  });
}

// The order the manager has the windows register in.
constexpr int Windows[] = {WindowTvChannels, WindowTvGuide,         WindowTvRecordings,
                           WindowTvSearch,   WindowTvTimers,        WindowRadioChannels,
                           WindowRadioGuide, WindowRadioRecordings, WindowRadioSearch,
                           WindowRadioTimers};
} // namespace

void WirePVRWindows()
{
  CGUIControlFactory::RegisterCreator(
      GuiContainerEpgGrid, [](const CGUIControlFactory::CControlValues& v) -> CGUIControl* {
        // The caller gets a raw pointer and owns the grid. Layouts, offset and view type are set
        // here because the constructor does not take them.
        auto* grid = new EPG::CGUIEPGGridContainer(v.parentID, v.id, v.posX, v.posY, v.width,
                                                   v.height, v.scrollTime, v.preloadItems,
                                                   v.timeBlocks, v.rulerUnit, v.progressTexture);
        grid->LoadLayouts(v.element);
        grid->SetRenderOffset(CPoint(v.offsetX, v.offsetY));
        grid->SetType(static_cast<IGUIContainer::VIEW_TYPE>(v.viewType), v.viewLabel);
        return grid;
      });
  Register<PVR::CGUIViewStateWindowPVRChannels>(ViewStateClass::PVRChannels);
  Register<PVR::CGUIViewStateWindowPVRRecordings>(ViewStateClass::PVRRecordings);
  Register<PVR::CGUIViewStateWindowPVRGuide>(ViewStateClass::PVRGuide);
  Register<PVR::CGUIViewStateWindowPVRTimers>(ViewStateClass::PVRTimers);
  Register<PVR::CGUIViewStateWindowPVRSearch>(ViewStateClass::PVRSearch);
  CServiceStore<PVRGUIServices>::Update([](PVRGUIServices& gui) {
    gui.setSelectedItemPath = [](bool radio, const std::string& path) {
      PVR::CGUIWindowPVRBase::SetLastSelectedPath(radio, path);
    };
    gui.attachObservers = [] {
      for (int id : Windows)
        if (auto* window = CGUIWindowManager::GetInstance().GetWindow<PVR::CGUIWindowPVRBase>(id))
          window->AttachObservers();
    };
  });
}
