// Skin window files: every window element, origins, cameras, depths and
// groups nested to any depth.

#include "core/VRINTinyXML.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/engine/GUIWindow.h"
#include "testsupport/TestControl.h"

#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  CVRINTinyXML document;
  document.Parse(std::string(reinterpret_cast<const char*>(data), size));
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr)
    return 0;

  static const bool registered = [] {
    for (int type : {GuiControlButton, GuiControlImage, GuiControlLabel})
      CGUIControlFactory::RegisterCreator(type, [](const CGUIControlFactory::CControlValues& v) {
        return new testsupport::CTestControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height);
      });
    return true;
  }();
  (void)registered;

  CGUIWindow window(10000, "");
  if (!window.Load(root))
    return 0;
  // Whatever the file says, the window stays finite and its depth in range.
  const CPoint position = window.GetRenderPosition();
  if (!std::isfinite(window.GetWidth()) || !std::isfinite(window.GetHeight()) ||
      !std::isfinite(position.x) || !std::isfinite(position.y) ||
      !(std::fabs(window.GetStereoFactor()) <= 1.0f))
    __builtin_trap();
  window.ClearAll();
  return 0;
}
