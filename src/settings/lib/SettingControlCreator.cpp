/*
 * Maps a control type name to a new descriptor with the defaults of its kind.
 */
#include "settings/lib/SettingControlCreator.h"

#include "core/TextUtils.h"
#include "settings/lib/SettingControl.h"

// The object is allocated with new and not remembered here, so it belongs to the caller. A name
// outside the chain, including an empty one, gives null, which the caller has to check. A new
// descriptor class needs a branch here.
ISettingControl* CSettingControlCreator::CreateControl(const std::string& controlType) const
{
  if (TextUtils::EqualsNoCase(controlType, "toggle"))
    return new CSettingControlCheckmark();
  if (TextUtils::EqualsNoCase(controlType, "spinner"))
    return new CSettingControlSpinner();
  if (TextUtils::EqualsNoCase(controlType, "edit"))
    return new CSettingControlEdit();
  if (TextUtils::EqualsNoCase(controlType, "button"))
    return new CSettingControlButton();
  if (TextUtils::EqualsNoCase(controlType, "list"))
    return new CSettingControlList();
  if (TextUtils::EqualsNoCase(controlType, "slider"))
    return new CSettingControlSlider();
  if (TextUtils::EqualsNoCase(controlType, "range"))
    return new CSettingControlRange();
  if (TextUtils::EqualsNoCase(controlType, "title"))
    return new CSettingControlTitle();
  return nullptr;
}
