// Control elements of skin windows: placements in every form, numbers the C
// rules read as infinite, labels, conditions, animations and the types.

#include "core/VRINTinyXML.h"
#include "gui/engine/GUIControl.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/lib/Geometry.h"
#include "testsupport/TestControl.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace
{

bool Finite(const CRect& rect)
{
  return std::isfinite(rect.x1) && std::isfinite(rect.y1) && std::isfinite(rect.x2) &&
         std::isfinite(rect.y2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  CVRINTinyXML document;
  document.Parse(std::string(reinterpret_cast<const char*>(data), size));
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr)
    return 0;

  // Every type makes something, so the shared settings run too.
  static const bool registered = [] {
    for (int type = GuiControlButton; type <= GuiContainerPanel; ++type)
    {
      if (type == GuiControlGroup)
        continue;
      CGUIControlFactory::RegisterCreator(type, [](const CGUIControlFactory::CControlValues& v) {
        return new testsupport::CTestControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                             v.texture);
      });
    }
    return true;
  }();
  (void)registered;

  CGUIControlFactory factory;
  const TiXmlElement* first = root->ValueStr() == "control" ? root : root->FirstChildElement();
  for (const TiXmlElement* control = first; control != nullptr;
       control = control == root ? nullptr : control->NextSiblingElement())
  {
    for (const bool inside : {false, true})
    {
      std::unique_ptr<CGUIControl> created(
          factory.CreateFromXml(1, CRect(0, 0, 1280, 720), control, inside));
      if (!created)
        continue;
      // Whatever the skin says, placement stays finite.
      if (!std::isfinite(created->GetXPosition()) || !std::isfinite(created->GetWidth()) ||
          !std::isfinite(created->GetYPosition()) || !std::isfinite(created->GetHeight()) ||
          !Finite(created->GetHitRect()) || !std::isfinite(created->GetStereoFactor()))
        __builtin_trap();
    }
  }
  return 0;
}
