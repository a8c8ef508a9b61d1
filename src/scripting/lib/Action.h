#pragma once

#include "scripting/lib/AddonClass.h"

#include <cstdint>
#include <string>

class CAction;

namespace VRINAddon::vringui
{

// A script's copy of one GUI action that reached its window: what a key,
// button or pointer event became after the key maps.
class Action : public AddonClass
{
public:
  Action() = default;
  explicit Action(const CAction& action);

  long getId() const { return id; }
  long getButtonCode() const { return buttonCode; }
  float getAmount1() const { return fAmount1; }
  float getAmount2() const { return fAmount2; }

  int32_t id = -1;
  float fAmount1 = 0.0f;
  float fAmount2 = 0.0f;
  float fRepeat = 0.0f;
  uint32_t buttonCode = 0;
  std::string strAction;
};

} // namespace VRINAddon::vringui
