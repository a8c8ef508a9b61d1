#pragma once

#include "settings/lib/ISettingControlCreator.h"

// Creates the standard descriptors: "toggle", "spinner", "edit", "button",
// "list", "slider", "range" and "title" (names compared ignoring case).
class CSettingControlCreator : public ISettingControlCreator
{
public:
  ~CSettingControlCreator() override = default;

  ISettingControl* CreateControl(const std::string& controlType) const override;
};
