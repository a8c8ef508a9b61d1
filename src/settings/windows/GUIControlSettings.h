/*
 * Declares the rows of a settings dialog, one class for each kind of GUI control, all behind the
 * abstract CGUIControlBaseSetting. A dialog can hold rows by base pointer: it passes a click to
 * HandleClick, updates the display through RefreshControl and calls DetachControl before the
 * control goes away. The row types differ in the control pointer they keep, while the id, the
 * setting and the delayed and valid flags live in the base. Static helpers in the base collect
 * options and format slider text without needing a row.
 */
#pragma once

#include "dialogs/ISliderCallback.h"
#include "settings/lib/Setting.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

// Forward declarations are enough here because these types appear only as pointers and references.
// A source file that calls into one of them has to include its full header.
class CFileItemList;
class CGUIButtonControl;
class CGUIControl;
class CGUIEditControl;
class CGUIImage;
class CGUILabelControl;
class CGUIRadioButtonControl;
class CGUISettingsSliderControl;
class CGUISpinControlEx;
class CSettingControlSlider;
class CVariant;

// One row of a settings dialog: a GUI control bound to a setting. The
// dialog's control tree owns the GUI control, the settings manager the
// setting; a row uses neither after DetachControl. GUI thread only.
class CGUIControlBaseSetting
{
public:
  CGUIControlBaseSetting(int id, CSetting* setting);
  virtual ~CGUIControlBaseSetting() = default;
  // Rows hold raw pointers they do not own. A copy would keep its own control pointer after
  // DetachControl had cleared the one in the original, so copying is ruled out.
  CGUIControlBaseSetting(const CGUIControlBaseSetting&) = delete;
  CGUIControlBaseSetting& operator=(const CGUIControlBaseSetting&) = delete;

  int GetID() const { return m_id; }
  CSetting* GetSetting() { return m_pSetting; }
  const CSetting* GetSetting() const { return m_pSetting; }

  // One-way within this class: no member sets the flag back to false.
  void SetDelayed() { m_delayed = true; }
  bool IsDelayed() const { return m_delayed; }
  bool IsValid() const { return m_valid; }
  void SetValid(bool valid) { m_valid = valid; }

  virtual CGUIControl* GetGUIControl() { return nullptr; }
  // The row's validity once the click reached the setting.
  virtual bool HandleClick() { return false; }
  // Default arguments are taken from the static type of the call, not from the override that runs.
  // The overrides therefore repeat the same false, and a changed default has to be changed in all
  // of them.
  virtual void RefreshControl(bool displayOnly = false);
  // Pure virtual, so a new row type must decide how to let go of its control. The overrides here
  // just null their pointer and delete nothing, which fits the control tree's ownership.
  virtual void DetachControl() = 0;

  // (label, value) options and the chosen values of an integer setting or a
  // list of integers; false when the setting supplies none.
  static bool CollectIntegerOptions(CSetting* setting, IntegerSettingOptions& options,
                                    std::set<int>& selected);
  static bool CollectStringOptions(CSetting* setting, StringSettingOptions& options,
                                   std::set<std::string>& selected);
  // Empty unless value holds an integer or a double.
  static std::string FormatSliderText(const CSettingControlSlider* control, const CVariant& value,
                                      const CVariant& minimum, const CVariant& step,
                                      const CVariant& maximum);

protected:
  int m_id;
  CSetting* m_pSetting;
  bool m_delayed = false;
  // A row counts as valid until SetValid(false) is called.
  bool m_valid = true;
};

class CGUIControlRadioButtonSetting : public CGUIControlBaseSetting
{
public:
  CGUIControlRadioButtonSetting(CGUIRadioButtonControl* radio, int id, CSetting* setting);

  CGUIControl* GetGUIControl() override;
  bool HandleClick() override;
  void RefreshControl(bool displayOnly = false) override;
  void DetachControl() override { m_pRadioButton = nullptr; }

private:
  CGUIRadioButtonControl* m_pRadioButton;
};

class CGUIControlSpinExSetting : public CGUIControlBaseSetting
{
public:
  CGUIControlSpinExSetting(CGUISpinControlEx* spin, int id, CSetting* setting);

  CGUIControl* GetGUIControl() override;
  bool HandleClick() override;
  void RefreshControl(bool displayOnly = false) override;
  void DetachControl() override { m_pSpin = nullptr; }

private:
  void FillSpin();
  void FillIntegerOptions();

  CGUISpinControlEx* m_pSpin;
};

class CGUIControlListSetting : public CGUIControlBaseSetting
{
public:
  CGUIControlListSetting(CGUIButtonControl* button, int id, CSetting* setting);

  CGUIControl* GetGUIControl() override;
  bool HandleClick() override;
  void RefreshControl(bool displayOnly = false) override;
  void DetachControl() override { m_pButton = nullptr; }

private:
  bool CollectListItems(CFileItemList& items) const;

  CGUIButtonControl* m_pButton;
};

// The row is itself the slider callback, so it has to stay alive as long as a slider can still
// call OnSliderChange on it.
class CGUIControlButtonSetting : public CGUIControlBaseSetting, public ISliderCallback
{
public:
  CGUIControlButtonSetting(CGUIButtonControl* button, int id, CSetting* setting);

  CGUIControl* GetGUIControl() override;
  bool HandleClick() override;
  void RefreshControl(bool displayOnly = false) override;
  void DetachControl() override { m_pButton = nullptr; }

  void OnSliderChange(void* data, CGUISliderControl* slider) override;

private:
  bool BrowseForPath();

  CGUIButtonControl* m_pButton;
};

class CGUIControlEditSetting : public CGUIControlBaseSetting
{
public:
  CGUIControlEditSetting(CGUIEditControl* edit, int id, CSetting* setting);

  CGUIControl* GetGUIControl() override;
  bool HandleClick() override;
  void RefreshControl(bool displayOnly = false) override;
  void DetachControl() override { m_pEdit = nullptr; }

  // Static, so it can be handed over as a plain function pointer. With no this available, whatever
  // context it needs has to arrive through data.
  static bool ValidateInput(const std::string& input, void* data);

private:
  CGUIEditControl* m_pEdit;
};

class CGUIControlSliderSetting : public CGUIControlBaseSetting
{
public:
  CGUIControlSliderSetting(CGUISettingsSliderControl* slider, int id, CSetting* setting);

  CGUIControl* GetGUIControl() override;
  bool HandleClick() override;
  void RefreshControl(bool displayOnly = false) override;
  void DetachControl() override { m_pSlider = nullptr; }

private:
  CGUISettingsSliderControl* m_pSlider;
};

// Uses the same slider control type as CGUIControlSliderSetting, so the two rows are told apart by
// their class and not by their control.
class CGUIControlRangeSetting : public CGUIControlBaseSetting
{
public:
  CGUIControlRangeSetting(CGUISettingsSliderControl* slider, int id, CSetting* setting);

  CGUIControl* GetGUIControl() override;
  bool HandleClick() override;
  void RefreshControl(bool displayOnly = false) override;
  void DetachControl() override { m_pSlider = nullptr; }

private:
  CGUISettingsSliderControl* m_pSlider;
};

// The constructor takes no setting, and clicks and refreshes do nothing. The row exists for its
// place in the layout and its control pointer.
class CGUIControlSeparatorSetting : public CGUIControlBaseSetting
{
public:
  CGUIControlSeparatorSetting(CGUIImage* image, int id);

  CGUIControl* GetGUIControl() override;
  bool HandleClick() override { return false; }
  void RefreshControl(bool /*displayOnly*/ = false) override {}
  void DetachControl() override { m_pImage = nullptr; }

private:
  CGUIImage* m_pImage;
};

// Like the separator, this row takes no setting and ignores clicks and refreshes.
class CGUIControlGroupTitleSetting : public CGUIControlBaseSetting
{
public:
  CGUIControlGroupTitleSetting(CGUILabelControl* label, int id);

  CGUIControl* GetGUIControl() override;
  bool HandleClick() override { return false; }
  void RefreshControl(bool /*displayOnly*/ = false) override {}
  void DetachControl() override { m_pLabel = nullptr; }

private:
  CGUILabelControl* m_pLabel;
};
