#pragma once

#include <string>

class ISettingControl;

// Builds control descriptors by type name.
class ISettingControlCreator
{
public:
  virtual ~ISettingControlCreator() = default;

  // A new descriptor owned by the caller, or null for an unknown type.
  virtual ISettingControl* CreateControl(const std::string& controlType) const = 0;
};
