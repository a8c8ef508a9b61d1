#pragma once

#include "addons/Addon.h"
#include "dialogs/GUIDialogBoxBase.h"

#include <map>
#include <string>
#include <vector>

class CAction;
class CGUIButtonControl;
class CGUIControl;
class CGUIImage;
class CGUILabelControl;
class CGUIRadioButtonControl;
class CGUISettingsSliderControl;
class CGUISpinControlEx;
class TiXmlElement;

// One add-on's settings (window 10140). Built at run time from the add-on's
// resources/settings.xml: a category button per category, a copy of one of
// the skin's templates per setting. GUI thread, GUI lock held.
class CGUIDialogAddonSettings : public CGUIDialogBoxBase
{
  friend class CAddonSettingsDialogInspector; // lets benchmarks build a category

public:
  CGUIDialogAddonSettings();
  ~CGUIDialogAddonSettings() override;

  // Opens the dialog for the add-on and waits until it closes; true when it
  // was shown, confirmed or not. Values reach the user's file only with
  // saveToDisk. Any thread.
  static bool ShowAndGetInput(const ADDON::AddonPtr& addon, bool saveToDisk = true);
  std::string GetEditedAddonID() const;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  void DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;

  // The action text with every "$CWD" and "$ID" replaced, each parameter
  // that takes one quoted as built-in parameters are; "" when the values
  // cannot be carried safely (a placeholder outside the parameters).
  static std::string SubstituteAction(const std::string& action, const std::string& path,
                                      const std::string& id);
  // The condition term "op(offset,operand)", lower-cased and trimmed; false
  // when a bracket or the comma is missing.
  static bool ParseConditionTerm(const std::string& term, std::string& op, std::string& offset,
                                 std::string& operand);

protected:
  void OnInitWindow() override;
  int DefaultChoiceLabelId(int controlId) const override;

private:
  void CreateSections();
  void BuildControls();
  void ClearSections();
  void ClearControls();
  const TiXmlElement* FirstSettingOfSection() const;
  std::string ResolveLabel(const char* text, bool withPrefix) const;
  void ApplyConditions();
  bool EvaluateCondition(const std::string& condition, int controlId);
  bool EditSetting(int controlId);
  void CollectControlValues();
  void CommitSettings();
  void RestoreDefaults();
  std::vector<std::string> ListDirectoryValues(const std::string& path, const std::string& mask,
                                               const std::string& option) const;
  std::string FormatAddonNames(const std::string& ids) const;

  // The skin's templates a setting's control is copied from.
  struct Templates
  {
    const CGUIButtonControl* button;
    const CGUIRadioButtonControl* radio;
    const CGUISpinControlEx* spin;
    const CGUIImage* image;
    const CGUILabelControl* label;
    const CGUISettingsSliderControl* slider;
  };
  CGUIControl* AddSettingControl(const TiXmlElement& setting, int controlId,
                                 const Templates& templates);
  const TiXmlElement* SettingsRoot() const;

  ADDON::AddonPtr m_addon;
  std::map<std::string, std::string> m_settings;
  std::map<std::string, std::string> m_buttonValues;
  std::string m_heading;
  bool m_saveToDisk = true;
  int m_currentSection = 0;
  int m_totalSections = 1;
  // The setting the add-on must have before it can be enabled, opened at
  // its control; OK takes the focus once it has a value.
  std::string m_required;
  int m_requiredControl = -1;
  // A folder or file chosen in the browser is what the user came for: OK
  // takes the focus then too, as after the required setting.
  bool m_pathChosen = false;
};
