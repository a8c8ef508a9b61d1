#include "input/manager/InputManagerWiring.h"

#include "commands/BuiltinsServices.h"
#include "gui/GraphicContextServices.h"
#include "gui/engine/GUIControlServices.h"
#include "input/manager/GenericTouchActionHandler.h"
#include "input/manager/InputManager.h"
#include "platform/win32/WinEventsServices.h"
#include "platform/win32/WinEventsWin32.h"

// The input manager runs on the main thread: the window procedure asks it
// to enumerate the joysticks again on activation and device changes, the
// graphic context gives it the pointer range, and a control under the
// pointer takes the pointer's focus.
void WireInputManager()
{
  CWinEventsWin32::RegisterTouchHandler(&CGenericTouchActionHandler::GetInstance());
  CServiceStore<WinEventsServices>::Update([](WinEventsServices& events) {
    events.initializeJoysticks = [] { CInputManager::GetInstance().Joystick().Initialize(); };
    events.querySupportedGestures = [](float x, float y) {
      return CGenericTouchActionHandler::GetInstance().QuerySupportedGestures(x, y);
    };
  });
  CServiceStore<GraphicContextServices>::Update([](GraphicContextServices& context) {
    context.setMouseResolution = [](int maxX, int maxY, float, float) {
      CInputManager::GetInstance().Mouse().SetResolution(maxX, maxY);
    };
  });
  CServiceStore<GUIControlServices>::Update([](GUIControlServices& controls) {
    controls.pointerOverControl = [] {
      CMouseStat& mouse = CInputManager::GetInstance().Mouse();
      if (mouse.GetDrag() == CMouseStat::DragNone)
        mouse.SetState(CMouseStat::PointerFocus);
    };
  });
  CServiceStore<BuiltinsServices>::Update([](BuiltinsServices& builtins) {
    builtins.executeRemoteCommand = [](const std::string& name,
                                       const std::vector<std::string>& parameters) {
      return CInputManager::GetInstance().ExecuteRemoteCommand(name, parameters) == 0;
    };
  });
}
