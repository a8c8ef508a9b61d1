/*
 * Declares the base for dialogs that describe their settings in code. Its overrides carry one
 * opening from an empty manager to finished rows, and GetSettingsSection hands the tree in
 * m_section to the base dialog. A subclass fills that tree from the top down, passing the category
 * to AddGroup and the group to the setting builders. The returned pointers are meant for use until
 * the next InitializeSettings, which clears the manager.
 */
#pragma once

#include "settings/lib/Setting.h"
#include "settings/lib/SettingControl.h"
#include "settings/lib/SettingControlCreator.h"
#include "settings/windows/GUIDialogSettingsManagerBase.h"

#include <memory>
#include <string>
#include <vector>

class CSettingCategory;
class CSettingGroup;
class CSettingList;
class CSettingSection;

// A settings dialog whose settings are built in code at every opening, into
// a private manager: a subclass's InitializeSettings calls the builders, its
// Save copies the values out when OK is pressed. A builder returns null when
// it refuses (missing group, empty or known id, negative label, missing
// filler or entries, values that do not fit).
class CGUIDialogSettingsManualBase : public CGUIDialogSettingsManagerBase
{
public:
  CGUIDialogSettingsManualBase(int windowId, const std::string& xmlFile);
  ~CGUIDialogSettingsManualBase() override;

protected:
  // Null until the first opening has run InitializeSettings.
  CSettingSection* GetSettingsSection() override { return m_section; }
  void OnConfirmed() override;
  // An override must still call InitializeSettings and give the section to the manager before the
  // rows are built, or call this one.
  void PrepareView() override;
  virtual void InitializeSettings();

  CSettingCategory* AddCategory(const std::string& id);
  // The default label of -1 gives a group without a title text; a label of 0 or more is set.
  CSettingGroup* AddGroup(CSettingCategory* category, int label = -1, bool hideSeparator = false);

  CSettingBool* AddToggle(CSettingGroup* group, const std::string& id, int label, bool value,
                          bool visible = true);
  CSettingInt* AddIntegerEdit(CSettingGroup* group, const std::string& id, int label, int value,
                              int heading = -1);
  CSettingNumber* AddNumberEdit(CSettingGroup* group, const std::string& id, int label, float value,
                                float minimum, float step, float maximum, int heading = -1);
  // Three of the defaulted parameters are bool and two are int, so a value put in the wrong place
  // still compiles. Check the order when passing more than the required four.
  CSettingString* AddStringEdit(CSettingGroup* group, const std::string& id, int label,
                                const std::string& value, bool allowEmpty = false,
                                bool hidden = false, int heading = -1, bool delayed = false,
                                bool visible = true, int help = -1);
  CSettingAction* AddActionButton(CSettingGroup* group, const std::string& id, int label,
                                  bool visible = true);
  CSettingString* AddInfoLabelButton(CSettingGroup* group, const std::string& id, int label,
                                     const std::string& value, bool visible = true, int help = -1);
  // For choices known when the dialog is built; AddFillerSpinner is the counterpart for options
  // supplied by a function.
  CSettingInt* AddEntrySpinner(CSettingGroup* group, const std::string& id, int label, int value,
                               const TranslatableIntegerSettingOptions& entries,
                               bool delayed = false);
  CSettingInt* AddFillerSpinner(CSettingGroup* group, const std::string& id, int label, int value,
                                IntegerSettingOptionsFiller filler);
  CSettingInt* AddFillerList(CSettingGroup* group, const std::string& id, int label, int value,
                             IntegerSettingOptionsFiller filler, int heading = -1);
  // The limits count chosen items, not available ones, and are in force when the starting values
  // are stored: with minimumItems 1 and an empty values vector the outcome rests on whether the
  // list accepts it, so test for null.
  CSettingList* AddStringMultiList(CSettingGroup* group, const std::string& id, int label,
                                   const std::vector<std::string>& values,
                                   StringSettingOptionsFiller filler, int heading,
                                   int minimumItems = 0, int maximumItems = -1, bool visible = true,
                                   int help = -1);
  // Takes no label, unlike its string counterpart, so the third argument is already the values.
  CSettingList* AddIntegerMultiList(CSettingGroup* group, const std::string& id,
                                    const std::vector<int>& values,
                                    IntegerSettingOptionsFiller filler, int heading,
                                    int minimumItems = 0, int maximumItems = -1,
                                    bool visible = true, int help = -1,
                                    SettingControlListValueFormatter formatter = nullptr);
  CSettingInt* AddPercentageSlider(CSettingGroup* group, const std::string& id, int label,
                                   int value, int heading = -1, bool popup = false);
  // The order is minimum, step, maximum, here and in the other builders that take limits: 0, 5,
  // 100 means steps of 5 from 0 to 100.
  CSettingInt* AddIntegerSliderFormatted(CSettingGroup* group, const std::string& id, int label,
                                         int value, const std::string& formatString, int minimum,
                                         int step, int maximum, int heading = -1,
                                         bool popup = false);
  CSettingNumber* AddNumberSlider(CSettingGroup* group, const std::string& id, int label,
                                  float value, int formatLabel, float minimum, float step,
                                  float maximum, int heading = -1, bool popup = false);
  CSettingNumber* AddNumberSliderFormatted(CSettingGroup* group, const std::string& id, int label,
                                           float value, const std::string& formatString,
                                           float minimum, float step, float maximum,
                                           int heading = -1, bool popup = false);
  // The limits are fixed at 0 and 100 with a step of 1, so only the two chosen ends are passed.
  CSettingList* AddPercentageRange(CSettingGroup* group, const std::string& id, int label,
                                   int lower, int upper);
  CSettingList* AddIntegerRange(CSettingGroup* group, const std::string& id, int label, int lower,
                                int upper, int minimum, int step, int maximum);
  // The limits are stored as float, so digits beyond that precision are lost.
  CSettingList* AddNumberRange(CSettingGroup* group, const std::string& id, int label, double lower,
                               double upper, double minimum, double step, double maximum);
  CSettingList* AddDateRange(CSettingGroup* group, const std::string& id, int label, int lower,
                             int upper, int minimum, int step, int maximum);
  CSettingList* AddTimeRange(CSettingGroup* group, const std::string& id, int label, int lower,
                             int upper, int minimum, int step, int maximum);

  // Not owned here: the manager takes it over in PrepareView. It is replaced at each opening and
  // null before the first.
  CSettingSection* m_section = nullptr;

private:
  // True means the builder must stop and return null, before it has allocated anything.
  bool Refuses(const CSettingGroup* group, const std::string& id, int label);
  void Attach(CSettingGroup* group, CSetting* setting, ISettingControl* control, bool visible,
              int help);
  // Behind the percentage, integer, date and time ranges, which differ in the format they pass
  // and, for percentages, in the fixed limits.
  CSettingList* BuildIntegerRange(CSettingGroup* group, const std::string& id, int label, int lower,
                                  int upper, int minimum, int step, int maximum,
                                  const std::string& format);
  CSettingList* BuildNumberRange(CSettingGroup* group, const std::string& id, int label,
                                 double lower, double upper, double minimum, double step,
                                 double maximum);

  // The manager's control types, for the reset row among others.
  CSettingControlCreator m_controlCreator;
  // Declared after m_controlCreator and so destroyed before it: the manager holds a pointer to the
  // creator, which must not go first. Keep this order.
  std::unique_ptr<CSettingsManager> m_manager;
};
