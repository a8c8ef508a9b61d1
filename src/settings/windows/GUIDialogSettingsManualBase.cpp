/*
 * Builds a tree of settings in code and shows it through the base dialog. PrepareView drives an
 * opening: InitializeSettings empties the private manager and makes a new section, the builders
 * hang categories, groups and settings on it, and then the section goes to the manager and the
 * rows are built. The setting builders share one pattern: Refuses screens the arguments, a setting
 * is made, a helper from the anonymous namespace makes its control descriptor, and Attach joins
 * both to the group. OnConfirmed hands over to the subclass's Save.
 */
#include "settings/windows/GUIDialogSettingsManualBase.h"

#include "core/TextUtils.h"
#include "core/Variant.h"
#include "settings/SettingUtils.h"
#include "settings/lib/SettingList.h"
#include "settings/lib/SettingSection.h"
#include "settings/lib/SettingsManager.h"

namespace
{

// Each factory keeps a descriptor only when it takes the format.
template<class T>
T* Formatted(T* control, const std::string& format)
{
  // The descriptor comes in and goes back by its concrete type, so a caller can go on to use that
  // type's own setters. A refused one is freed here, which is why the callers test for null before
  // their first setter.
  if (control->SetFormat(format))
    return control;
  delete control;
  return nullptr;
}

ISettingControl* NewCheckmarkControl()
{
  auto* control = Formatted(new CSettingControlCheckmark(), "boolean");
  if (control != nullptr)
    control->SetDelayed(false);
  return control;
}

// The one descriptor here made without a format, so there is no refusal to test for and no null
// result.
ISettingControl* NewTitleControl(bool hideSeparator)
{
  auto* control = new CSettingControlTitle();
  control->SetSeparatorHidden(hideSeparator);
  control->SetSeparatorBelowLabel(true);
  return control;
}

// The heading is stored as given, -1 included, whereas NewSliderControl leaves a negative one
// unset.
ISettingControl* NewEditControl(const std::string& format, bool delayed, bool hidden, int heading)
{
  auto* control = Formatted(new CSettingControlEdit(), format);
  if (control == nullptr)
    return nullptr;
  control->SetDelayed(delayed);
  control->SetHidden(hidden);
  control->SetHeading(heading);
  control->SetVerifyNewValue(false);
  return control;
}

ISettingControl* NewButtonControl(const std::string& format)
{
  auto* control = Formatted(new CSettingControlButton(), format);
  if (control == nullptr)
    return nullptr;
  control->SetDelayed(false);
  control->SetHeading(-1);
  control->SetHideValue(false);
  return control;
}

// An empty formatString leaves the descriptor's own one untouched; both spinner builders below
// pass it empty, because their texts come from the entries or the filler.
ISettingControl* NewSpinnerControl(const std::string& format, bool delayed,
                                   const std::string& formatString)
{
  auto* control = Formatted(new CSettingControlSpinner(), format);
  if (control == nullptr)
    return nullptr;
  control->SetDelayed(delayed);
  if (!formatString.empty())
    control->SetFormatString(formatString);
  return control;
}

// Serves single and multiple choice alike: AddFillerList passes multiSelect false for a plain
// integer setting, the two multi-list builders pass true for a CSettingList. The formatter may be
// null and is stored as it comes.
ISettingControl* NewListControl(const std::string& format, int heading, bool multiSelect,
                                SettingControlListValueFormatter formatter)
{
  auto* control = Formatted(new CSettingControlList(), format);
  if (control == nullptr)
    return nullptr;
  control->SetDelayed(false);
  control->SetHeading(heading);
  control->SetMultiSelect(multiSelect);
  control->SetFormatter(formatter);
  return control;
}

// Negative numbers and an empty string mean "not given" and leave the descriptor's defaults alone.
// Callers use one way of formatting at a time: AddPercentageSlider passes label 14047 with an
// empty string, AddIntegerSliderFormatted passes -1 with its formatString.
ISettingControl* NewSliderControl(const std::string& format, int heading, bool popup,
                                  int formatLabel, const std::string& formatString)
{
  auto* control = Formatted(new CSettingControlSlider(), format);
  if (control == nullptr)
    return nullptr;
  control->SetDelayed(false);
  if (heading >= 0)
    control->SetHeading(heading);
  control->SetPopup(popup);
  if (formatLabel >= 0)
    control->SetFormatLabel(formatLabel);
  if (!formatString.empty())
    control->SetFormatString(formatString);
  return control;
}

// The only helper that always makes a delayed control: the edit and spinner helpers let the caller
// choose, and the others switch the delay off.
ISettingControl* NewRangeControl(const std::string& format, const std::string& valueFormat = "")
{
  auto* control = Formatted(new CSettingControlRange(), format);
  if (control == nullptr)
    return nullptr;
  control->SetDelayed(true);
  control->SetFormatLabel(21469);
  if (!valueFormat.empty())
    control->SetValueFormat(valueFormat);
  return control;
}

// The list keeps its values as its default too, so a reset returns to them.
bool StoreValues(CSettingList* list, const std::vector<CVariant>& values)
{
  // The plain values are first turned into elements of the list's own kind; if that fails, the
  // list is left untouched. SetValue can still refuse after the default has been replaced, so on
  // false the list is not fit for use and the callers delete it. Item limits must be set before
  // this call to be in force when the value is stored.
  SettingList elements;
  if (!CSettingUtils::ValuesToList(list, values, elements))
    return false;
  list->SetDefault(elements);
  return list->SetValue(elements);
}

} // namespace

CGUIDialogSettingsManualBase::CGUIDialogSettingsManualBase(int windowId, const std::string& xmlFile)
    : CGUIDialogSettingsManagerBase(windowId, xmlFile),
      m_manager(std::make_unique<CSettingsManager>())
{
  // One creator serves all eight control types. It is a separate object and not the dialog, whose
  // CreateControl forwards to this same manager and would send the request round in a circle. The
  // types are registered once, here; InitializeSettings does not repeat it after clearing the
  // manager.
  for (const char* type :
       {"toggle", "spinner", "edit", "button", "list", "slider", "range", "title"})
    m_manager->RegisterSettingControl(type, &m_controlCreator);
  // The base classes are constructed before m_manager exists, so they get the pointer here and not
  // through their constructor.
  m_settingsManager = m_manager.get();
}

CGUIDialogSettingsManualBase::~CGUIDialogSettingsManualBase()
{
  // This must happen in this destructor: m_manager is destroyed right after the body, before the
  // base destructor runs. That one then finds a null pointer and skips its own unregistering.
  m_manager->UnregisterCallback(this);
  m_manager->Clear();
  m_section = nullptr;
  // The manager goes with this class; the bases must not reach it.
  m_settingsManager = nullptr;
}

// Starts every opening from an empty tree, so settings of the last opening do not pile up. An
// override has to call this before its first AddCategory: without it m_section is null at the
// first opening, and AddCategory returns null, while at later openings it is still the section of
// the previous one.
void CGUIDialogSettingsManualBase::InitializeSettings()
{
  m_manager->Clear();
  // The old section is never deleted by this class, it belongs to the manager's contents. The
  // pointer is dropped with them, before the new section is made.
  m_section = nullptr;
  m_section = new CSettingSection(GetProperty("xmlfile").asString(), m_manager.get());
}

void CGUIDialogSettingsManualBase::PrepareView()
{
  // The call is virtual, so the subclass has filled the section by the time it returns. The
  // manager is given the section only then, as a finished tree, and is marked initialized and
  // loaded before the rows are built from it.
  InitializeSettings();
  m_manager->AddSection(m_section);
  m_manager->SetInitialized();
  m_manager->SetLoaded();
  BuildDialogControls(true);
}

void CGUIDialogSettingsManualBase::OnConfirmed()
{
  // Saving comes before the base sets its flag, so WasConfirmed turns true only once the subclass
  // has copied the values out.
  Save();
  CGUIDialogSettingsManagerBase::OnConfirmed();
}

CSettingCategory* CGUIDialogSettingsManualBase::AddCategory(const std::string& id)
{
  // A null result needs no check on the way down: AddGroup returns null for a null category, and
  // Refuses turns down a null group, so a failed category simply ends in settings that are not
  // made.
  if (id.empty() || m_section == nullptr)
    return nullptr;
  auto* category = new CSettingCategory(id, m_manager.get());
  category->SetLabel(-1);
  m_section->AddCategory(category);
  return category;
}

CSettingGroup* CGUIDialogSettingsManualBase::AddGroup(CSettingCategory* category, int label,
                                                      bool hideSeparator)
{
  if (category == nullptr)
    return nullptr;
  // Groups are numbered from 1 by their place: with two groups already in the category, the next
  // gets the id "3". The number is unique within its category only, so the first group of each
  // category is "1".
  const std::string id = TextUtils::Format("%zu", category->GetGroups().size() + 1);
  auto* group = new CSettingGroup(id, m_manager.get());
  if (label >= 0)
    group->SetLabel(label);
  // The group gets its title descriptor even when it has no label, as the separator choice is
  // stored there.
  group->SetControl(NewTitleControl(hideSeparator));
  category->AddGroup(group);
  return group;
}

bool CGUIDialogSettingsManualBase::Refuses(const CSettingGroup* group, const std::string& id,
                                           int label)
{
  // The null and empty tests come first, so the lookup runs only with a usable id. Label 0 passes,
  // only negative ones are turned down.
  return group == nullptr || id.empty() || label < 0 || FindSetting(id) != nullptr;
}

// The last step of the setting builders, and the point where the group takes the setting over;
// until then the builder must delete it on failure. The descriptor is not tested here, so the
// format a builder names has to be one its control type accepts. A setting with visible false is
// still added and can be found by its id.
void CGUIDialogSettingsManualBase::Attach(CSettingGroup* group, CSetting* setting,
                                          ISettingControl* control, bool visible, int help)
{
  setting->SetControl(control);
  setting->SetLevel(SettingLevelBasic);
  setting->SetVisible(visible);
  // Builders without a help parameter pass -1, which leaves the help unset.
  if (help >= 0)
    setting->SetHelp(help);
  group->AddSetting(setting);
}

// Like the other builders, this returns a pointer for further set-up by the subclass, which must
// not delete it: the group already holds the setting.
CSettingBool* CGUIDialogSettingsManualBase::AddToggle(CSettingGroup* group, const std::string& id,
                                                      int label, bool value, bool visible)
{
  if (Refuses(group, id, label))
    return nullptr;
  auto* setting = new CSettingBool(id, label, value, m_manager.get());
  Attach(group, setting, NewCheckmarkControl(), visible, -1);
  return setting;
}

CSettingInt* CGUIDialogSettingsManualBase::AddIntegerEdit(CSettingGroup* group,
                                                          const std::string& id, int label,
                                                          int value, int heading)
{
  if (Refuses(group, id, label))
    return nullptr;
  auto* setting = new CSettingInt(id, label, value, 0, 1, 0, m_manager.get());
  // Delayed is fixed to true for both numeric edits, while AddStringEdit leaves it to its caller
  // and defaults to false.
  Attach(group, setting, NewEditControl("integer", true, false, heading), true, -1);
  return setting;
}

CSettingNumber* CGUIDialogSettingsManualBase::AddNumberEdit(CSettingGroup* group,
                                                            const std::string& id, int label,
                                                            float value, float minimum, float step,
                                                            float maximum, int heading)
{
  if (Refuses(group, id, label))
    return nullptr;
  auto* setting = new CSettingNumber(id, label, value, minimum, step, maximum, m_manager.get());
  Attach(group, setting, NewEditControl("number", true, false, heading), true, -1);
  return setting;
}

CSettingString*
CGUIDialogSettingsManualBase::AddStringEdit(CSettingGroup* group, const std::string& id, int label,
                                            const std::string& value, bool allowEmpty, bool hidden,
                                            int heading, bool delayed, bool visible, int help)
{
  if (Refuses(group, id, label))
    return nullptr;
  auto* setting = new CSettingString(id, label, value, m_manager.get());
  // Set before Attach, so the setting already has its rule about empty text when it joins the
  // group.
  setting->SetAllowEmpty(allowEmpty);
  Attach(group, setting, NewEditControl("string", delayed, hidden, heading), visible, help);
  return setting;
}

CSettingAction* CGUIDialogSettingsManualBase::AddActionButton(CSettingGroup* group,
                                                              const std::string& id, int label,
                                                              bool visible)
{
  if (Refuses(group, id, label))
    return nullptr;
  auto* setting = new CSettingAction(id, m_manager.get());
  // This constructor takes no label, unlike those of the other setting types here, so it is set
  // separately.
  setting->SetLabel(label);
  Attach(group, setting, NewButtonControl("action"), visible, -1);
  return setting;
}

// A string setting shown on a button and not in an edit field: the button descriptor is told not
// to hide the value, so the text stands beside the label.
CSettingString* CGUIDialogSettingsManualBase::AddInfoLabelButton(CSettingGroup* group,
                                                                 const std::string& id, int label,
                                                                 const std::string& value,
                                                                 bool visible, int help)
{
  if (Refuses(group, id, label))
    return nullptr;
  auto* setting = new CSettingString(id, label, value, m_manager.get());
  Attach(group, setting, NewButtonControl("infolabel"), visible, help);
  return setting;
}

CSettingInt* CGUIDialogSettingsManualBase::AddEntrySpinner(
    CSettingGroup* group, const std::string& id, int label, int value,
    const TranslatableIntegerSettingOptions& entries, bool delayed)
{
  // Without entries the spinner would have nothing to step through, so an empty list is refused
  // like a bad id.
  if (Refuses(group, id, label) || entries.empty())
    return nullptr;
  auto* setting = new CSettingInt(id, label, value, entries, m_manager.get());
  // The setting holds an integer but the format is "string", since the user steps through the
  // entries' texts and not the numbers. AddFillerSpinner does the same.
  Attach(group, setting, NewSpinnerControl("string", delayed, ""), true, -1);
  return setting;
}

CSettingInt* CGUIDialogSettingsManualBase::AddFillerSpinner(CSettingGroup* group,
                                                            const std::string& id, int label,
                                                            int value,
                                                            IntegerSettingOptionsFiller filler)
{
  if (Refuses(group, id, label) || filler == nullptr)
    return nullptr;
  auto* setting = new CSettingInt(id, label, value, m_manager.get());
  // The dialog is handed over with the filler, so the options can depend on its state. The setting
  // lives in the dialog's own manager, which is cleared in the destructor, so the pointer does not
  // outlast its target.
  setting->SetOptionsFiller(filler, this);
  Attach(group, setting, NewSpinnerControl("string", false, ""), true, -1);
  return setting;
}

CSettingInt* CGUIDialogSettingsManualBase::AddFillerList(CSettingGroup* group,
                                                         const std::string& id, int label,
                                                         int value,
                                                         IntegerSettingOptionsFiller filler,
                                                         int heading)
{
  if (Refuses(group, id, label) || filler == nullptr)
    return nullptr;
  auto* setting = new CSettingInt(id, label, value, m_manager.get());
  setting->SetOptionsFiller(filler, this);
  // Single choice: the setting is a plain integer, so the list must not return several values.
  Attach(group, setting, NewListControl("integer", heading, false, nullptr), true, -1);
  return setting;
}

CSettingList* CGUIDialogSettingsManualBase::AddStringMultiList(
    CSettingGroup* group, const std::string& id, int label, const std::vector<std::string>& values,
    StringSettingOptionsFiller filler, int heading, int minimumItems, int maximumItems,
    bool visible, int help)
{
  if (Refuses(group, id, label) || filler == nullptr)
    return nullptr;
  // The element describes one entry of the list and carries the options filler; the list around it
  // holds the chosen values. Both use the same id, but only the list is attached to the group.
  auto* element = new CSettingString(id, m_manager.get());
  element->SetOptionsFiller(filler, this);
  auto* setting = new CSettingList(id, element, label, m_manager.get());
  setting->SetMinimumItems(minimumItems);
  setting->SetMaximumItems(maximumItems);
  std::vector<CVariant> variants(values.begin(), values.end());
  if (!StoreValues(setting, variants))
  {
    // No group holds the list yet, so it has to be freed here. After Attach this would leave the
    // group with a dangling pointer.
    delete setting;
    return nullptr;
  }
  Attach(group, setting, NewListControl("string", heading, true, nullptr), visible, help);
  return setting;
}

CSettingList* CGUIDialogSettingsManualBase::AddIntegerMultiList(
    CSettingGroup* group, const std::string& id, const std::vector<int>& values,
    IntegerSettingOptionsFiller filler, int heading, int minimumItems, int maximumItems,
    bool visible, int help, SettingControlListValueFormatter formatter)
{
  // There is no label parameter here: the 0 only gets past the label test in Refuses, and each
  // list made by this builder carries label 19079.
  if (Refuses(group, id, 0) || filler == nullptr)
    return nullptr;
  auto* element = new CSettingInt(id, m_manager.get());
  element->SetOptionsFiller(filler, this);
  auto* setting = new CSettingList(id, element, 19079, m_manager.get());
  setting->SetMinimumItems(minimumItems);
  setting->SetMaximumItems(maximumItems);
  std::vector<CVariant> variants(values.begin(), values.end());
  if (!StoreValues(setting, variants))
  {
    delete setting;
    return nullptr;
  }
  Attach(group, setting, NewListControl("integer", heading, true, formatter), visible, help);
  return setting;
}

CSettingInt* CGUIDialogSettingsManualBase::AddPercentageSlider(CSettingGroup* group,
                                                               const std::string& id, int label,
                                                               int value, int heading, bool popup)
{
  if (Refuses(group, id, label))
    return nullptr;
  auto* setting = new CSettingInt(id, label, value, 0, 1, 100, m_manager.get());
  // The format label is fixed, so the caller chooses only the heading and whether the slider pops
  // up.
  Attach(group, setting, NewSliderControl("percentage", heading, popup, 14047, ""), true, -1);
  return setting;
}

CSettingInt* CGUIDialogSettingsManualBase::AddIntegerSliderFormatted(
    CSettingGroup* group, const std::string& id, int label, int value,
    const std::string& formatString, int minimum, int step, int maximum, int heading, bool popup)
{
  if (Refuses(group, id, label))
    return nullptr;
  auto* setting = new CSettingInt(id, label, value, minimum, step, maximum, m_manager.get());
  Attach(group, setting, NewSliderControl("integer", heading, popup, -1, formatString), true, -1);
  return setting;
}

CSettingNumber* CGUIDialogSettingsManualBase::AddNumberSlider(
    CSettingGroup* group, const std::string& id, int label, float value, int formatLabel,
    float minimum, float step, float maximum, int heading, bool popup)
{
  if (Refuses(group, id, label))
    return nullptr;
  auto* setting = new CSettingNumber(id, label, value, minimum, step, maximum, m_manager.get());
  // The caller's formatLabel does the formatting here; a negative one leaves the descriptor's
  // default. AddNumberSliderFormatted takes a format string instead.
  Attach(group, setting, NewSliderControl("number", heading, popup, formatLabel, ""), true, -1);
  return setting;
}

CSettingNumber* CGUIDialogSettingsManualBase::AddNumberSliderFormatted(
    CSettingGroup* group, const std::string& id, int label, float value,
    const std::string& formatString, float minimum, float step, float maximum, int heading,
    bool popup)
{
  if (Refuses(group, id, label))
    return nullptr;
  auto* setting = new CSettingNumber(id, label, value, minimum, step, maximum, m_manager.get());
  Attach(group, setting, NewSliderControl("number", heading, popup, -1, formatString), true, -1);
  return setting;
}

// A range is a list of exactly two integers, lower first, whose element carries the limits.
// AddPercentageRange with 20 and 80 gives an element from 0 to 100 in steps of 1 and the list {20,
// 80}. The two are not compared here, so the caller must pass them in order.
CSettingList* CGUIDialogSettingsManualBase::BuildIntegerRange(CSettingGroup* group,
                                                              const std::string& id, int label,
                                                              int lower, int upper, int minimum,
                                                              int step, int maximum,
                                                              const std::string& format)
{
  if (Refuses(group, id, label))
    return nullptr;
  // The first minimum is the element's starting value, the second its lower limit. The -1 means no
  // label, as the row takes its label from the list.
  auto* element = new CSettingInt(id, -1, minimum, minimum, step, maximum, m_manager.get());
  auto* setting = new CSettingList(id, element, label, m_manager.get());
  setting->SetMinimumItems(2);
  setting->SetMaximumItems(2);
  if (!StoreValues(setting, {CVariant(lower), CVariant(upper)}))
  {
    delete setting;
    return nullptr;
  }
  Attach(group, setting, NewRangeControl(format), true, -1);
  return setting;
}

CSettingList* CGUIDialogSettingsManualBase::BuildNumberRange(CSettingGroup* group,
                                                             const std::string& id, int label,
                                                             double lower, double upper,
                                                             double minimum, double step,
                                                             double maximum)
{
  if (Refuses(group, id, label))
    return nullptr;
  // The limits are narrowed to float for CSettingNumber, while lower and upper go into the list as
  // doubles and are converted by StoreValues.
  auto* element = new CSettingNumber(id, -1, static_cast<float>(minimum),
                                     static_cast<float>(minimum), static_cast<float>(step),
                                     static_cast<float>(maximum), m_manager.get());
  auto* setting = new CSettingList(id, element, label, m_manager.get());
  setting->SetMinimumItems(2);
  setting->SetMaximumItems(2);
  if (!StoreValues(setting, {CVariant(lower), CVariant(upper)}))
  {
    delete setting;
    return nullptr;
  }
  Attach(group, setting, NewRangeControl("number"), true, -1);
  return setting;
}

CSettingList* CGUIDialogSettingsManualBase::AddPercentageRange(CSettingGroup* group,
                                                               const std::string& id, int label,
                                                               int lower, int upper)
{
  return BuildIntegerRange(group, id, label, lower, upper, 0, 1, 100, "percentage");
}

CSettingList* CGUIDialogSettingsManualBase::AddIntegerRange(CSettingGroup* group,
                                                            const std::string& id, int label,
                                                            int lower, int upper, int minimum,
                                                            int step, int maximum)
{
  return BuildIntegerRange(group, id, label, lower, upper, minimum, step, maximum, "integer");
}

CSettingList* CGUIDialogSettingsManualBase::AddNumberRange(CSettingGroup* group,
                                                           const std::string& id, int label,
                                                           double lower, double upper,
                                                           double minimum, double step,
                                                           double maximum)
{
  return BuildNumberRange(group, id, label, lower, upper, minimum, step, maximum);
}

CSettingList* CGUIDialogSettingsManualBase::AddDateRange(CSettingGroup* group,
                                                         const std::string& id, int label,
                                                         int lower, int upper, int minimum,
                                                         int step, int maximum)
{
  // Dates are plain integers like the other ranges, in whatever unit the caller uses for all five
  // numbers; only the control's format differs. AddTimeRange works the same way with "time".
  return BuildIntegerRange(group, id, label, lower, upper, minimum, step, maximum, "date");
}

CSettingList* CGUIDialogSettingsManualBase::AddTimeRange(CSettingGroup* group,
                                                         const std::string& id, int label,
                                                         int lower, int upper, int minimum,
                                                         int step, int maximum)
{
  return BuildIntegerRange(group, id, label, lower, upper, minimum, step, maximum, "time");
}
