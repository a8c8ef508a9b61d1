#pragma once

#include "scripting/lib/AddonClass.h"

// The base of the controls scripts are handed; scripts never make one
// themselves. The controls of windows join it as they are built.
namespace VRINAddon::vringui
{

class Control : public AddonClass
{
public:
  explicit Control(int controlId = 0) : iControlId(controlId) {}
  int getId() const { return iControlId; }
  // Whether a click with that action id is the script's (its window then
  // delivers onControl); the controls that take clicks say so.
  virtual bool canAcceptMessages(int /*actionId*/) { return false; }

  int iControlId;
};

// A window's spin control, reached only through another control.
class ControlSpin : public Control
{
public:
  using Control::Control;
};

} // namespace VRINAddon::vringui
