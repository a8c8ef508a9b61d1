#include "scripting/lib/Action.h"

#include "input/lib/Action.h"

namespace VRINAddon::vringui
{

Action::Action(const CAction& action)
    : id(action.GetID()), fAmount1(action.GetAmount(0)), fAmount2(action.GetAmount(1)),
      fRepeat(action.GetRepeat()), buttonCode(action.GetButtonCode()), strAction(action.GetName())
{}

} // namespace VRINAddon::vringui
