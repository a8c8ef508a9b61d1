/*
 * Ties the settings to the controls of a settings window. A row holds one control and, where there
 * is a value to edit, its setting: the constructor sets the control up, HandleClick carries the
 * user's input into the setting and returns whether it was accepted, and RefreshControl brings the
 * stored value back to the control. SetValid and IsValid keep the outcome of the last change,
 * which a full refresh resets to valid. Spins and lists share the option collectors of the base
 * class, and texts for values pass through helpers that check a format before using it.
 */
#include "settings/windows/GUIControlSettings.h"

#include "dialogs/GUIDialogFileBrowser.h"

#include "core/DateTime.h"
#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "core/Util.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogSlider.h"
#include "filesystem/protocols/AddonServices.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUIEditControl.h"
#include "gui/controls/GUIImage.h"
#include "gui/controls/GUILabelControl.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "gui/controls/GUISettingsSliderControl.h"
#include "gui/controls/GUISpinControlEx.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "platform/win32/MediaManager.h"
#include "settings/MediaSourceSettings.h"
#include "settings/SettingUtils.h"
#include "settings/lib/SettingAddon.h"
#include "settings/lib/SettingControl.h"
#include "settings/lib/SettingList.h"
#include "settings/lib/SettingPath.h"
#include "settings/windows/SettingsWindowsServices.h"

#include <cstdint>
#include <ctime>

namespace
{

// Options generated from minimum, step and maximum beyond this many are a
// definition fault, not a list anybody could choose from.
constexpr int64_t MaxGeneratedOptions = 10000;

// The length limit given to CUtil::ShortenPath for a path shown on a button; the setting keeps the
// full path.
constexpr unsigned int PathButtonLength = 30;

// A negative id stands for no label and gives an empty text. The check has to come before the
// cast, which would turn -1 into 4294967295.
std::string Localized(int id)
{
  if (id < 0)
    return "";
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// Formats come from definitions and language files: a format whose one
// conversion does not take the argument's type would read past it.
bool TakesOne(const std::string& format, const std::string& conversions)
{
  // With the conversions "dic", the formats "%d ms" and "%d %%" pass with a count of one. "%s" has
  // the wrong conversion, "%d of %d" has one too many, and a text without a conversion ends with a
  // count of zero.
  int count = 0;
  for (size_t at = format.find('%'); at != std::string::npos; at = format.find('%', at + 1))
  {
    // Steps over flags, width and precision to the conversion letter: in "%02d" that is the d. A
    // star for the width is not in the set, so it is taken for the letter and refused.
    size_t end = format.find_first_not_of("-+ #0123456789.hlLqjzt", at + 1);
    // A percent sign with nothing behind it, as in "100%", refuses the format.
    if (end == std::string::npos)
      return false;
    if (format[end] == '%' && end == at + 1)
    {
      // Moves past the second sign of the pair, which would otherwise be read as the start of
      // another conversion.
      at = end;
      continue;
    }
    if (conversions.find(format[end]) == std::string::npos || ++count > 1)
      return false;
    at = end;
  }
  return count == 1;
}

// Stricter than TakesOne: a conversion has to be a bare %s, with no width or flags. "%s - %s"
// passes, while "%s", "%5s - %s" and a format with three conversions do not.
bool TakesTwoTexts(const std::string& format)
{
  int count = 0;
  for (size_t at = format.find('%'); at != std::string::npos; at = format.find('%', at + 1))
  {
    if (at + 1 >= format.size())
      return false;
    if (format[at + 1] == '%')
    {
      ++at;
      continue;
    }
    if (format[at + 1] != 's' || ++count > 2)
      return false;
    ++at;
  }
  return count == 2;
}

// A format that cannot take the number, an empty one included, gives the plain number: 42 becomes
// "42".
std::string FormatInteger(const std::string& format, int value)
{
  if (!TakesOne(format, "dic"))
    return std::to_string(value);
  return TextUtils::Format(format.c_str(), value);
}

// The fallback has one decimal place, so 2.5 becomes "2.5" with an empty format.
std::string FormatDouble(const std::string& format, double value)
{
  if (!TakesOne(format, "fFeEgG"))
    return TextUtils::Format("%.1f", value);
  return TextUtils::Format(format.c_str(), value);
}

// Without a usable format the texts are joined by a dash, as in "1 - 5".
std::string FormatTexts(const std::string& format, const std::string& lower,
                        const std::string& upper)
{
  if (!TakesTwoTexts(format))
    return lower + " - " + upper;
  return TextUtils::Format(format.c_str(), lower.c_str(), upper.c_str());
}

// Null for a missing setting and for a control without a range format; the caller then labels its
// options with bare numbers.
const CSettingControlFormattedRange* FormattedRange(const CSetting* setting)
{
  return setting != nullptr
             ? dynamic_cast<const CSettingControlFormattedRange*>(setting->GetControl())
             : nullptr;
}

// Makes one option per step, starting at the minimum: 0 to 12 in steps of 5 gives 0, 5 and 10, so
// a maximum that no step lands on is left out. When it returns false, no option has been added.
bool GenerateIntegerOptions(const CSettingInt& setting, IntegerSettingOptions& options)
{
  const int minimum = setting.GetMinimum();
  const int step = setting.GetStep();
  const int maximum = setting.GetMaximum();
  // A step that is not positive never reaches the maximum.
  if (step <= 0 || maximum < minimum)
    return false;
  // Calculated in 64 bits, because the distance between two int values may not fit an int. For 0
  // to 100 in steps of 5 the count is 100 / 5 + 1 = 21.
  if ((static_cast<int64_t>(maximum) - minimum) / step + 1 > MaxGeneratedOptions)
    return false;
  const CSettingControlFormattedRange* control = FormattedRange(&setting);
  // The wide counter can step past a maximum near the top of the int range, where an int would
  // overflow in the last addition.
  for (int64_t value = minimum; value <= maximum; value += step)
  {
    const int option = static_cast<int>(value);
    std::string label;
    // The minimum may have a text of its own in place of a number. Otherwise a format label goes
    // before the format string, and without a formatted range the number is shown bare.
    if (value == minimum && control != nullptr && control->GetMinimumLabel() >= 0)
      label = Localized(control->GetMinimumLabel());
    else if (control == nullptr)
      label = std::to_string(option);
    else if (control->GetFormatLabel() < 0)
      label = FormatInteger(control->GetFormatString(), option);
    else
      label = FormatInteger(Localized(control->GetFormatLabel()), option);
    options.emplace_back(label, option);
  }
  return true;
}

} // namespace

// ---- base ----

CGUIControlBaseSetting::CGUIControlBaseSetting(int id, CSetting* setting)
    : m_id(id), m_pSetting(setting)
{}

// The part of a refresh that rows share. A missing setting disables the control but leaves its
// visibility alone. Since this ends by marking the row valid, the mark of a refused input lasts
// until the next full refresh.
void CGUIControlBaseSetting::RefreshControl(bool displayOnly)
{
  if (displayOnly)
    return;
  CGUIControl* control = GetGUIControl();
  if (control == nullptr)
    return;
  control->SetEnabled(m_pSetting != nullptr && m_pSetting->IsEnabled());
  if (m_pSetting != nullptr)
    control->SetVisible(m_pSetting->IsVisible());
  SetValid(true);
}

// Collects what can be chosen and what is chosen now, for an integer setting or a list of
// integers. On false, selected may already hold values, so callers must not use the results.
bool CGUIControlBaseSetting::CollectIntegerOptions(CSetting* setting,
                                                   IntegerSettingOptions& options,
                                                   std::set<int>& selected)
{
  if (setting == nullptr)
    return false;
  CSettingInt* supplier = nullptr;
  if (setting->GetType() == SettingTypeInteger)
  {
    supplier = static_cast<CSettingInt*>(setting);
    selected.insert(supplier->GetValue());
  }
  else if (setting->GetType() == SettingTypeList)
  {
    auto* list = static_cast<CSettingList*>(setting);
    if (list->GetElementType() != SettingTypeInteger)
      return false;
    for (const CVariant& value : CSettingUtils::GetList(list))
    {
      if (value.type() != CVariant::VariantTypeInteger)
        return false;
      selected.insert(static_cast<int>(value.asInteger()));
    }
    // The current values come from the list, but the options come from the definition of its
    // elements.
    supplier = static_cast<CSettingInt*>(list->GetDefinition());
  }
  if (supplier == nullptr)
    return false;

  // Static options carry label ids that still need localising, dynamic ones arrive with finished
  // texts, and in the remaining case the options are generated from the range.
  switch (supplier->GetOptionsType())
  {
    case SettingOptionsTypeStatic:
      for (const auto& [label, value] : supplier->GetTranslatableOptions())
        options.emplace_back(Localized(label), value);
      return true;
    case SettingOptionsTypeDynamic:
      // Replaces whatever options held, whereas the other two branches append to it.
      options = supplier->UpdateDynamicOptions();
      return true;
    default:
      return GenerateIntegerOptions(*supplier, options);
  }
}

// The counterpart for strings. There is no range to generate strings from, so a setting without
// dynamic options gives false, even though selected may be filled by then.
bool CGUIControlBaseSetting::CollectStringOptions(CSetting* setting, StringSettingOptions& options,
                                                  std::set<std::string>& selected)
{
  if (setting == nullptr)
    return false;
  CSettingString* supplier = nullptr;
  if (setting->GetType() == SettingTypeString)
  {
    supplier = static_cast<CSettingString*>(setting);
    selected.insert(supplier->GetValue());
  }
  else if (setting->GetType() == SettingTypeList)
  {
    auto* list = static_cast<CSettingList*>(setting);
    if (list->GetElementType() != SettingTypeString)
      return false;
    for (const CVariant& value : CSettingUtils::GetList(list))
    {
      if (!value.isString())
        return false;
      selected.insert(value.asString());
    }
    supplier = static_cast<CSettingString*>(list->GetDefinition());
  }
  if (supplier == nullptr || supplier->GetOptionsType() != SettingOptionsTypeDynamic)
    return false;
  options = supplier->UpdateDynamicOptions();
  return true;
}

// The control's own formatter comes first, then its format label, then its format string. With the
// format "%d %%" the value 40 becomes "40 %". An empty result means that there is nothing to show:
// no slider control, or a value that is neither an integer nor a double.
std::string CGUIControlBaseSetting::FormatSliderText(const CSettingControlSlider* control,
                                                     const CVariant& value, const CVariant& minimum,
                                                     const CVariant& step, const CVariant& maximum)
{
  if (control == nullptr)
    return "";
  if (control->GetFormatter() != nullptr)
    return control->GetFormatter()(control, value, minimum, step, maximum);
  const bool isDouble = value.type() == CVariant::VariantTypeDouble;
  if (!isDouble && value.type() != CVariant::VariantTypeInteger)
    return "";
  std::string format = control->GetFormatString();
  // A format label replaces the format string when both are defined.
  if (control->GetFormatLabel() >= 0)
    format = Localized(control->GetFormatLabel());
  if (isDouble)
    return FormatDouble(format, value.asDouble());
  return FormatInteger(format, static_cast<int>(value.asInteger()));
}

// ---- radio button ----

CGUIControlRadioButtonSetting::CGUIControlRadioButtonSetting(CGUIRadioButtonControl* radio, int id,
                                                             CSetting* setting)
    : CGUIControlBaseSetting(id, setting), m_pRadioButton(radio)
{
  if (m_pRadioButton != nullptr)
    m_pRadioButton->SetID(id);
  // Done here and not in the base constructor, where the button is not stored yet and a virtual
  // call would not reach this class.
  RefreshControl(false);
}

CGUIControl* CGUIControlRadioButtonSetting::GetGUIControl()
{
  return m_pRadioButton;
}

// Negates the stored value and does not ask the button for its state. If the setting refuses the
// change, the row becomes invalid and the button shows the old value after the next refresh.
bool CGUIControlRadioButtonSetting::HandleClick()
{
  auto* setting = dynamic_cast<CSettingBool*>(m_pSetting);
  if (setting == nullptr)
    return false;
  SetValid(setting->SetValue(!setting->GetValue()));
  return IsValid();
}

// Ignores the parameter, so a display-only refresh also updates the enabled state and makes the
// row valid again.
void CGUIControlRadioButtonSetting::RefreshControl(bool /*displayOnly*/)
{
  if (m_pRadioButton == nullptr)
    return;
  CGUIControlBaseSetting::RefreshControl(false);
  const auto* setting = dynamic_cast<const CSettingBool*>(m_pSetting);
  if (setting == nullptr)
    return;
  const bool selected = setting->GetValue();
  // Compared first, so that a button whose state has not changed is not invalidated.
  if (m_pRadioButton->IsSelected() != selected)
  {
    m_pRadioButton->SetSelected(selected);
    m_pRadioButton->SetInvalid();
  }
}

// ---- spin ----

CGUIControlSpinExSetting::CGUIControlSpinExSetting(CGUISpinControlEx* spin, int id,
                                                   CSetting* setting)
    : CGUIControlBaseSetting(id, setting), m_pSpin(spin)
{
  if (m_pSpin != nullptr)
    m_pSpin->SetID(id);
  // Sets just the contents; whether the spin is enabled and visible is settled by the first full
  // refresh.
  FillSpin();
}

CGUIControl* CGUIControlSpinExSetting::GetGUIControl()
{
  return m_pSpin;
}

// The type of the setting decides which of the spin's values is read. For a type without a case
// the result is false and the validity stays as it was.
bool CGUIControlSpinExSetting::HandleClick()
{
  if (m_pSpin == nullptr || m_pSetting == nullptr)
    return false;
  switch (m_pSetting->GetType())
  {
    case SettingTypeInteger:
      SetValid(static_cast<CSettingInt*>(m_pSetting)->SetValue(m_pSpin->GetValue()));
      break;
    case SettingTypeNumber:
      SetValid(static_cast<CSettingNumber*>(m_pSetting)->SetValue(m_pSpin->GetFloatValue()));
      break;
    case SettingTypeString:
      SetValid(static_cast<CSettingString*>(m_pSetting)->SetValue(m_pSpin->GetStringValue()));
      break;
    default:
      return false;
  }
  return IsValid();
}

// The order matters: the base part sets the enabled state from the setting, filling gives the spin
// its range, and then a spin with nothing to choose from is disabled. Running the base part last
// would enable it again.
void CGUIControlSpinExSetting::RefreshControl(bool displayOnly)
{
  if (displayOnly || m_pSpin == nullptr)
    return;
  CGUIControlBaseSetting::RefreshControl(false);
  FillSpin();
  if (!m_pSpin->IsDisabled() && m_pSpin->GetMaximum() <= m_pSpin->GetMinimum())
    m_pSpin->SetEnabled(false);
}

void CGUIControlSpinExSetting::FillSpin()
{
  if (m_pSpin == nullptr || m_pSetting == nullptr || m_pSetting->GetControl() == nullptr)
    return;
  // Labels are added one at a time, so a second fill without clearing would repeat them. If
  // filling stops further down, the spin stays empty.
  m_pSpin->Clear();
  const std::string& format = m_pSetting->GetControl()->GetFormat();
  // The mode follows the format of the control: a number runs through a float range, while integer
  // and string step through labelled options.
  if (format == "number")
  {
    const auto* setting = dynamic_cast<const CSettingNumber*>(m_pSetting);
    if (setting == nullptr)
      return;
    m_pSpin->SetType(CGUISpinControl::SPIN_CONTROL_TYPE_FLOAT);
    m_pSpin->SetFloatRange(static_cast<float>(setting->GetMinimum()),
                           static_cast<float>(setting->GetMaximum()));
    m_pSpin->SetFloatInterval(static_cast<float>(setting->GetStep()));
    m_pSpin->SetFloatValue(static_cast<float>(setting->GetValue()));
  }
  else if (format == "integer")
  {
    m_pSpin->SetType(CGUISpinControl::SPIN_CONTROL_TYPE_TEXT);
    FillIntegerOptions();
  }
  else if (format == "string")
  {
    m_pSpin->SetType(CGUISpinControl::SPIN_CONTROL_TYPE_TEXT);
    // An integer setting may use the string format as well; it then shows texts but still stores
    // integers.
    if (m_pSetting->GetType() == SettingTypeInteger)
    {
      FillIntegerOptions();
      return;
    }
    StringSettingOptions options;
    std::set<std::string> selected;
    // The spin can stand on one value, so anything but a single current value is refused.
    if (m_pSetting->GetType() != SettingTypeString ||
        !CollectStringOptions(m_pSetting, options, selected) || selected.size() != 1)
      return;
    for (const auto& [label, value] : options)
      m_pSpin->AddLabel(label, value);
    // Set after the labels, so that there is an entry for the value to match.
    m_pSpin->SetStringValue(*selected.begin());
  }
}

// Used for both the integer and the string format. When the options cannot be collected, or there
// is not exactly one current value, the spin stays without labels.
void CGUIControlSpinExSetting::FillIntegerOptions()
{
  IntegerSettingOptions options;
  std::set<int> selected;
  if (!CollectIntegerOptions(m_pSetting, options, selected) || selected.size() != 1)
    return;
  for (const auto& [label, value] : options)
    m_pSpin->AddLabel(label, value);
  m_pSpin->SetValue(*selected.begin());
}

// ---- list ----

CGUIControlListSetting::CGUIControlListSetting(CGUIButtonControl* button, int id, CSetting* setting)
    : CGUIControlBaseSetting(id, setting), m_pButton(button)
{
  if (m_pButton != nullptr)
    m_pButton->SetID(id);
  RefreshControl(false);
}

CGUIControl* CGUIControlListSetting::GetGUIControl()
{
  return m_pButton;
}

// Turns the options into items. Each carries its value in the property "value", which HandleClick
// reads back after the dialog. On false no item has been added; a setting whose options are empty
// still gives true.
bool CGUIControlListSetting::CollectListItems(CFileItemList& items) const
{
  if (m_pSetting == nullptr || m_pSetting->GetControl() == nullptr)
    return false;
  const std::string& format = m_pSetting->GetControl()->GetFormat();
  const SettingType type = m_pSetting->GetType();
  SettingType elementType = SettingTypeNone;
  if (type == SettingTypeList)
    elementType = static_cast<const CSettingList*>(m_pSetting)->GetElementType();

  // The integer format is enough by itself, while the string format needs the type of the setting
  // or of its list elements to tell which collector fits. A list of integers with the string
  // format therefore keeps integer values.
  const bool integers = format == "integer" ||
                        (format == "string" &&
                         (type == SettingTypeInteger || elementType == SettingTypeInteger));
  const bool strings = format == "string" &&
                       (type == SettingTypeString || elementType == SettingTypeString);
  if (integers)
  {
    IntegerSettingOptions options;
    std::set<int> selected;
    if (!CollectIntegerOptions(m_pSetting, options, selected))
      return false;
    for (const auto& [label, value] : options)
    {
      auto item = std::make_shared<CFileItem>(label);
      item->SetProperty("value", CVariant(value));
      // A current value that has no matching option gets no item and so does not appear as
      // selected.
      item->Select(selected.count(value) != 0);
      items.Add(item);
    }
    return true;
  }
  if (strings)
  {
    StringSettingOptions options;
    std::set<std::string> selected;
    if (!CollectStringOptions(m_pSetting, options, selected))
      return false;
    for (const auto& [label, value] : options)
    {
      auto item = std::make_shared<CFileItem>(label);
      item->SetProperty("value", CVariant(value));
      item->Select(selected.count(value) != 0);
      items.Add(item);
    }
    return true;
  }
  return false;
}

// Shows the options in the select dialog and stores the confirmed choice. Each early return, a
// cancelled dialog included, leaves the setting and the row's validity as they were.
bool CGUIControlListSetting::HandleClick()
{
  if (m_pButton == nullptr || m_pSetting == nullptr)
    return false;
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
  if (dialog == nullptr)
    return false;
  CFileItemList items;
  // With fewer than two items there is nothing to choose; RefreshControl disables the button under
  // the same condition.
  if (!CollectListItems(items) || items.Size() < 2)
    return false;

  const auto* control = dynamic_cast<const CSettingControlList*>(m_pSetting->GetControl());
  // The dialog comes from the window manager and is used again and again, so it is reset before it
  // gets its new contents.
  dialog->Reset();
  dialog->SetHeading(CVariant(Localized(m_pSetting->GetLabel())));
  dialog->SetItems(items);
  dialog->SetMultiSelection(control != nullptr && control->CanMultiSelect());
  // The selection is read right after this call, so the code relies on Open returning once the
  // dialog has closed.
  dialog->Open();
  if (!dialog->IsConfirmed())
    return false;

  std::vector<CVariant> values;
  // The indices are positions in items as handed to the dialog, so items must keep its order until
  // the values are read.
  for (int index : dialog->GetSelectedIndices())
  {
    const CFileItemPtr item = items.Get(index);
    if (item == nullptr)
      return false;
    const CVariant value = item->GetProperty("value");
    if (value.isNull())
      return false;
    values.push_back(value);
  }

  bool ok = false;
  // A single integer or string needs exactly one choice. A list takes the choices as they are,
  // even none, and leaves it to SetList to refuse them.
  switch (m_pSetting->GetType())
  {
    case SettingTypeInteger:
      ok = values.size() == 1 &&
           static_cast<CSettingInt*>(m_pSetting)->SetValue(static_cast<int>(values[0].asInteger()));
      break;
    case SettingTypeString:
      ok = values.size() == 1 &&
           static_cast<CSettingString*>(m_pSetting)->SetValue(values[0].asString());
      break;
    case SettingTypeList:
      ok = CSettingUtils::SetList(static_cast<CSettingList*>(m_pSetting), values);
      break;
    default:
      return false;
  }
  // The refresh shows the new choice and also marks the row valid, so the return value below is
  // true.
  if (ok)
    RefreshControl(false);
  else
    SetValid(false);
  return IsValid();
}

// Shows the current choice as the button's second label and disables a button that offers no
// choice.
void CGUIControlListSetting::RefreshControl(bool displayOnly)
{
  if (displayOnly || m_pButton == nullptr)
    return;
  CGUIControlBaseSetting::RefreshControl(false);
  CFileItemList items;
  std::string text;
  const auto* control = m_pSetting != nullptr
                            ? dynamic_cast<const CSettingControlList*>(m_pSetting->GetControl())
                            : nullptr;
  // Collected even when the value is hidden, because the number of items decides below whether the
  // button stays enabled.
  const bool collected = CollectListItems(items);
  if (collected && control != nullptr && !control->HideValue())
  {
    if (control->GetFormatter() != nullptr)
      text = control->GetFormatter()(m_pSetting);
    // A formatter that gives no text falls back to the labels of the selected items, joined as in
    // "One, Two".
    if (text.empty())
    {
      std::vector<std::string> labels;
      for (int i = 0; i < items.Size(); ++i)
        if (items.Get(i)->IsSelected())
          labels.push_back(items.Get(i)->GetLabel());
      text = TextUtils::Join(labels, ", ");
    }
  }
  m_pButton->SetLabel2(text);
  // Has to follow the base refresh, which sets the enabled state from the setting. A failed
  // collection leaves no items and so disables the button too.
  if (!m_pButton->IsDisabled() && items.Size() <= 1)
    m_pButton->SetEnabled(false);
}

// ---- button ----

CGUIControlButtonSetting::CGUIControlButtonSetting(CGUIButtonControl* button, int id,
                                                   CSetting* setting)
    : CGUIControlBaseSetting(id, setting), m_pButton(button)
{
  if (m_pButton != nullptr)
    m_pButton->SetID(id);
  RefreshControl(false);
}

CGUIControl* CGUIControlButtonSetting::GetGUIControl()
{
  return m_pButton;
}

// The control's type and format choose the action: pick an add-on, browse for a path, run the
// setting's own action, or open the slider dialog. A combination without a branch of its own
// changes nothing and returns the validity from before.
bool CGUIControlButtonSetting::HandleClick()
{
  if (m_pButton == nullptr || m_pSetting == nullptr || m_pSetting->GetControl() == nullptr)
    return false;
  const ISettingControl* control = m_pSetting->GetControl();
  const std::string type = control->GetType();
  const std::string& format = control->GetFormat();
  if (type == "button")
  {
    const auto* button = dynamic_cast<const CSettingControlButton*>(control);
    if (format == "addon")
    {
      auto* addon = dynamic_cast<CSettingAddon*>(m_pSetting);
      if (addon == nullptr || button == nullptr)
        return false;
      // A copy that the selection may overwrite; the setting changes only when the result is 1,
      // and any other result also leaves the validity alone.
      std::string value = addon->GetValue();
      const bool installable = button->ShowInstallableAddons();
      // The last argument offers more add-ons just when the installable ones are not already part
      // of the list.
      const int result = GetServices<SettingsWindowsServices>()->selectAddonId(
          addon->GetAddonType(), value, addon->AllowEmpty(), button->ShowAddonDetails(),
          button->ShowInstalledAddons(), installable, !installable && button->ShowMoreAddons());
      if (result != 1)
        return false;
      SetValid(addon->SetValue(value));
      return IsValid();
    }
    if (format == "path")
    {
      SetValid(BrowseForPath());
      return IsValid();
    }
    if (format == "action")
    {
      if (m_pSetting->GetType() == SettingTypeAction)
        m_pSetting->OnSettingAction(m_pSetting);
      // An action has no value that could be refused, so the row counts as valid whether or not
      // the action ran.
      SetValid(true);
      return IsValid();
    }
    return IsValid();
  }
  if (type == "slider")
  {
    const auto* slider = dynamic_cast<const CSettingControlSlider*>(control);
    // Without a slider control the id is -1, which gives an empty heading.
    const std::string heading = Localized(slider != nullptr ? slider->GetHeading() : -1);
    if (m_pSetting->GetType() == SettingTypeInteger)
    {
      const auto* setting = static_cast<const CSettingInt*>(m_pSetting);
      // The dialog gets this row as its callback, and OnSliderChange stores the changes it
      // reports. After the call there is nothing left to store, and the row is simply marked
      // valid.
      CGUIDialogSlider::ShowAndGetInput(heading, static_cast<float>(setting->GetValue()),
                                        static_cast<float>(setting->GetMinimum()),
                                        static_cast<float>(setting->GetStep()),
                                        static_cast<float>(setting->GetMaximum()), this);
    }
    else if (m_pSetting->GetType() == SettingTypeNumber)
    {
      const auto* setting = static_cast<const CSettingNumber*>(m_pSetting);
      CGUIDialogSlider::ShowAndGetInput(heading, static_cast<float>(setting->GetValue()),
                                        static_cast<float>(setting->GetMinimum()),
                                        static_cast<float>(setting->GetStep()),
                                        static_cast<float>(setting->GetMaximum()), this);
    }
    else
      return false;
    SetValid(true);
    return IsValid();
  }
  return IsValid();
}

// Returns false when the browsing is cancelled as well as when the setting refuses the path; the
// caller takes the result as the row's validity.
bool CGUIControlButtonSetting::BrowseForPath()
{
  auto* setting = dynamic_cast<CSettingPath*>(m_pSetting);
  if (setting == nullptr)
    return false;
  MediaSourceList sources;
  // The sources named by the setting come first, in its order, and names without a source list are
  // skipped. Network locations and local drives are added for browsing only, since sources is a
  // local copy.
  for (const std::string& name : setting->GetSources())
    if (const MediaSourceList* found = CMediaSourceSettings::Get().GetSources(name))
      sources.insert(sources.end(), found->begin(), found->end());
  CMediaManager::GetInstance().GetNetworkLocations(sources, false);
  CMediaManager::GetInstance().GetLocalDrives(sources);

  const auto* button = dynamic_cast<const CSettingControlButton*>(setting->GetControl());
  // Carries the present path into the dialog and the chosen one out. Being a copy, it leaves the
  // setting untouched when the dialog is cancelled.
  std::string path = setting->GetValue();
  if (!CGUIDialogFileBrowser::ShowAndGetDirectory(
          sources, Localized(button != nullptr ? button->GetHeading() : -1), path,
          setting->Writable()))
    return false;
  return setting->SetValue(path);
}

// Builds the second label from the control's type and format. A combination that has no text of
// its own ends with an empty label, which also removes an earlier text.
void CGUIControlButtonSetting::RefreshControl(bool displayOnly)
{
  if (displayOnly || m_pButton == nullptr)
    return;
  CGUIControlBaseSetting::RefreshControl(false);
  if (m_pSetting == nullptr || m_pSetting->GetControl() == nullptr)
    return;
  const ISettingControl* control = m_pSetting->GetControl();
  const std::string type = control->GetType();
  const std::string& format = control->GetFormat();
  std::string text;
  if (type == "button")
  {
    const auto* button = dynamic_cast<const CSettingControlButton*>(control);
    // Only a button control can ask to hide its value, so with any other control class the value
    // is shown.
    const bool shown = button == nullptr || !button->HideValue();
    if (m_pSetting->GetType() == SettingTypeString && shown)
    {
      const std::string value = static_cast<const CSettingString*>(m_pSetting)->GetValue();
      if (format == "addon")
      {
        if (const AddonRecordPtr addon = GetServices<AddonServices>()->getAddon(value, 0, true))
          text = addon->name;
        // Covers both an add-on that is not found and one without a name; an empty infolabel uses
        // the same text.
        if (text.empty())
          text = Localized(231);
      }
      else if (format == "path")
      {
        std::string shortened;
        // If the path cannot be shortened, it is shown in full.
        if (CUtil::ShortenPath(value, shortened, PathButtonLength))
          text = shortened;
        else
          text = value;
      }
      else if (format == "infolabel")
      {
        text = value.empty() ? Localized(231) : value;
      }
    }
    else if (m_pSetting->GetType() == SettingTypeAction && shown)
    {
      // An action has no value to show. The present label is read here and written back at the
      // end, so a text that was set from elsewhere survives the refresh.
      text = m_pButton->GetLabel2();
    }
  }
  else if (type == "slider")
  {
    const auto* slider = dynamic_cast<const CSettingControlSlider*>(control);
    if (m_pSetting->GetType() == SettingTypeInteger)
    {
      const auto* setting = static_cast<const CSettingInt*>(m_pSetting);
      // Minimum, step and maximum go along for a custom formatter; the format strings use the
      // value alone.
      text = FormatSliderText(slider, CVariant(setting->GetValue()),
                              CVariant(setting->GetMinimum()), CVariant(setting->GetStep()),
                              CVariant(setting->GetMaximum()));
    }
    else if (m_pSetting->GetType() == SettingTypeNumber)
    {
      const auto* setting = static_cast<const CSettingNumber*>(m_pSetting);
      text = FormatSliderText(slider, CVariant(setting->GetValue()),
                              CVariant(setting->GetMinimum()), CVariant(setting->GetStep()),
                              CVariant(setting->GetMaximum()));
    }
  }
  m_pButton->SetLabel2(text);
}

// Called while the slider dialog is open and stores the change at once. The text is built from the
// setting after the write, so it shows the value that was stored and not the position of the nib.
// A refused value leaves the text as it was.
void CGUIControlButtonSetting::OnSliderChange(void* /*data*/, CGUISliderControl* slider)
{
  if (slider == nullptr || m_pSetting == nullptr)
    return;
  const auto* control = dynamic_cast<const CSettingControlSlider*>(m_pSetting->GetControl());
  if (m_pSetting->GetType() == SettingTypeInteger)
  {
    auto* setting = static_cast<CSettingInt*>(m_pSetting);
    if (setting->SetValue(slider->GetIntValue()))
      slider->SetTextValue(
          FormatSliderText(control, CVariant(setting->GetValue()), CVariant(setting->GetMinimum()),
                           CVariant(setting->GetStep()), CVariant(setting->GetMaximum())));
  }
  else if (m_pSetting->GetType() == SettingTypeNumber)
  {
    auto* setting = static_cast<CSettingNumber*>(m_pSetting);
    if (setting->SetValue(slider->GetFloatValue()))
      slider->SetTextValue(
          FormatSliderText(control, CVariant(setting->GetValue()), CVariant(setting->GetMinimum()),
                           CVariant(setting->GetStep()), CVariant(setting->GetMaximum())));
  }
}

// ---- edit ----

CGUIControlEditSetting::CGUIControlEditSetting(CGUIEditControl* edit, int id, CSetting* setting)
    : CGUIControlBaseSetting(id, setting), m_pEdit(edit)
{
  if (m_pEdit == nullptr)
    return;
  m_pEdit->SetID(id);
  const auto* control = setting != nullptr
                            ? dynamic_cast<const CSettingControlEdit*>(setting->GetControl())
                            : nullptr;
  // The heading falls back from the control's id to the setting's label and then to 0. An id of 0
  // on the control counts as none: with heading 0 and label 120 the result is 120, and without a
  // setting it is 0.
  int heading = control != nullptr ? control->GetHeading() : -1;
  if (heading <= 0)
    heading = setting != nullptr ? setting->GetLabel() : -1;
  if (heading < 0)
    heading = 0;

  CGUIEditControl::INPUT_TYPE inputType = CGUIEditControl::INPUT_TYPE_TEXT;
  // Without a control the format is empty, so none of the branches below that use control is
  // entered.
  const std::string format = control != nullptr ? control->GetFormat() : "";
  // A string that is not hidden matches no branch and keeps the plain text input set above.
  if (format == "string" && control->IsHidden())
    inputType = CGUIEditControl::INPUT_TYPE_PASSWORD;
  else if (format == "integer" || format == "number")
    inputType = control->VerifyNewValue() ? CGUIEditControl::INPUT_TYPE_PASSWORD_NUMBER_VERIFY_NEW
                                          : CGUIEditControl::INPUT_TYPE_NUMBER;
  else if (format == "ip")
    inputType = CGUIEditControl::INPUT_TYPE_IPADDRESS;
  else if (format == "md5")
    inputType = CGUIEditControl::INPUT_TYPE_PASSWORD_MD5;
  m_pEdit->SetInputType(inputType, heading);

  RefreshControl(false);
  // The edit control hands the pointer back to ValidateInput, so this row has to live for as long
  // as the control may validate.
  m_pEdit->SetInputValidation(&CGUIControlEditSetting::ValidateInput, this);
}

CGUIControl* CGUIControlEditSetting::GetGUIControl()
{
  return m_pEdit;
}

// The setting parses the text itself. Text it refuses makes the row invalid and stays in the field
// until a full refresh puts the stored value back.
bool CGUIControlEditSetting::HandleClick()
{
  if (m_pEdit == nullptr || m_pSetting == nullptr)
    return false;
  SetValid(m_pSetting->FromString(m_pEdit->GetLabel2()));
  return IsValid();
}

void CGUIControlEditSetting::RefreshControl(bool displayOnly)
{
  if (displayOnly || m_pEdit == nullptr)
    return;
  CGUIControlBaseSetting::RefreshControl(false);
  if (m_pSetting != nullptr)
    m_pEdit->SetLabel2(m_pSetting->ToString());
}

// A static function, because the control calls it with a plain pointer, which is the row given in
// the constructor. It only checks and stores nothing; without a row or a setting there is no rule
// to apply, and the input passes.
bool CGUIControlEditSetting::ValidateInput(const std::string& input, void* data)
{
  auto* row = static_cast<CGUIControlEditSetting*>(data);
  if (row == nullptr || row->GetSetting() == nullptr)
    return true;
  return row->GetSetting()->CheckValidity(input);
}

// ---- slider ----

CGUIControlSliderSetting::CGUIControlSliderSetting(CGUISettingsSliderControl* slider, int id,
                                                   CSetting* setting)
    : CGUIControlBaseSetting(id, setting), m_pSlider(slider)
{
  if (m_pSlider == nullptr || setting == nullptr)
    return;
  m_pSlider->SetID(id);
  const ISettingControl* control = setting->GetControl();
  if (setting->GetType() == SettingTypeInteger)
  {
    const auto* value = static_cast<const CSettingInt*>(setting);
    // A percentage slider runs from 0 to 100; a percentage of another range
    // (the zoom, -20 to 20) needs the integer slider over that range, or
    // its lower part could not be reached and the nib would sit wrong.
    if (control != nullptr && control->GetFormat() == "percentage" && value->GetMinimum() == 0 &&
        value->GetMaximum() == 100)
      m_pSlider->SetType(CGUISliderControl::SLIDER_CONTROL_TYPE_PERCENTAGE);
    else
    {
      m_pSlider->SetType(CGUISliderControl::SLIDER_CONTROL_TYPE_INT);
      m_pSlider->SetRange(value->GetMinimum(), value->GetMaximum());
    }
    m_pSlider->SetInterval(static_cast<float>(value->GetStep()));
  }
  else if (setting->GetType() == SettingTypeNumber)
  {
    const auto* value = static_cast<const CSettingNumber*>(setting);
    m_pSlider->SetType(CGUISliderControl::SLIDER_CONTROL_TYPE_FLOAT);
    m_pSlider->SetFloatRange(static_cast<float>(value->GetMinimum()),
                             static_cast<float>(value->GetMaximum()));
    m_pSlider->SetInterval(static_cast<float>(value->GetStep()));
  }
  // Comes last, because the stored value can only be placed once the type, the range and the
  // interval are known.
  RefreshControl(false);
}

CGUIControl* CGUIControlSliderSetting::GetGUIControl()
{
  return m_pSlider;
}

// Stores the position of the nib, read as an integer or a float to suit the setting. Another type
// gives false and leaves the validity alone.
bool CGUIControlSliderSetting::HandleClick()
{
  if (m_pSlider == nullptr || m_pSetting == nullptr)
    return false;
  if (m_pSetting->GetType() == SettingTypeInteger)
    SetValid(static_cast<CSettingInt*>(m_pSetting)->SetValue(m_pSlider->GetIntValue()));
  else if (m_pSetting->GetType() == SettingTypeNumber)
    SetValid(static_cast<CSettingNumber*>(m_pSetting)->SetValue(m_pSlider->GetFloatValue()));
  else
    return false;
  return IsValid();
}

// A display-only refresh keeps the nib where the user has it and renews just the text; a full one
// moves the nib to the stored value first. The base part runs in both cases, so both also mark the
// row valid.
void CGUIControlSliderSetting::RefreshControl(bool displayOnly)
{
  if (m_pSlider == nullptr || m_pSetting == nullptr)
    return;
  CGUIControlBaseSetting::RefreshControl(false);
  const auto* control = dynamic_cast<const CSettingControlSlider*>(m_pSetting->GetControl());
  std::string text;
  if (m_pSetting->GetType() == SettingTypeInteger)
  {
    const auto* setting = static_cast<const CSettingInt*>(m_pSetting);
    int value = m_pSlider->GetIntValue();
    if (!displayOnly)
    {
      value = setting->GetValue();
      m_pSlider->SetIntValue(value);
    }
    text = FormatSliderText(control, CVariant(value), CVariant(setting->GetMinimum()),
                            CVariant(setting->GetStep()), CVariant(setting->GetMaximum()));
  }
  else if (m_pSetting->GetType() == SettingTypeNumber)
  {
    const auto* setting = static_cast<const CSettingNumber*>(m_pSetting);
    double value = m_pSlider->GetFloatValue();
    if (!displayOnly)
    {
      m_pSlider->SetFloatValue(static_cast<float>(setting->GetValue()));
      // Read back from the slider, so that the text shows the value the slider holds after the
      // conversion to float.
      value = m_pSlider->GetFloatValue();
    }
    text = FormatSliderText(control, CVariant(value), CVariant(setting->GetMinimum()),
                            CVariant(setting->GetStep()), CVariant(setting->GetMaximum()));
  }
  // An empty text is not passed on, so the slider keeps the text it had.
  if (!text.empty())
    m_pSlider->SetTextValue(text);
}

// ---- range ----

CGUIControlRangeSetting::CGUIControlRangeSetting(CGUISettingsSliderControl* slider, int id,
                                                 CSetting* setting)
    : CGUIControlBaseSetting(id, setting), m_pSlider(slider)
{
  if (m_pSlider == nullptr)
    return;
  m_pSlider->SetID(id);
  m_pSlider->SetRangeSelection(true);
  m_pSlider->SetInvalid();
  // A range is stored as a list with a lower and an upper value. The limits and the interval come
  // from the definition of its elements, but the control belongs to the list itself.
  auto* list = dynamic_cast<CSettingList*>(setting);
  if (list != nullptr && list->GetDefinition() != nullptr)
  {
    const CSetting* element = list->GetDefinition();
    const ISettingControl* control = setting->GetControl();
    if (element->GetType() == SettingTypeInteger)
    {
      const auto* value = static_cast<const CSettingInt*>(element);
      if (control != nullptr && control->GetFormat() == "percentage")
        m_pSlider->SetType(CGUISliderControl::SLIDER_CONTROL_TYPE_PERCENTAGE);
      else
      {
        m_pSlider->SetType(CGUISliderControl::SLIDER_CONTROL_TYPE_INT);
        m_pSlider->SetRange(value->GetMinimum(), value->GetMaximum());
      }
      m_pSlider->SetInterval(static_cast<float>(value->GetStep()));
    }
    else if (element->GetType() == SettingTypeNumber)
    {
      const auto* value = static_cast<const CSettingNumber*>(element);
      m_pSlider->SetType(CGUISliderControl::SLIDER_CONTROL_TYPE_FLOAT);
      m_pSlider->SetFloatRange(static_cast<float>(value->GetMinimum()),
                               static_cast<float>(value->GetMaximum()));
      m_pSlider->SetInterval(static_cast<float>(value->GetStep()));
    }
  }
  RefreshControl(false);
}

CGUIControl* CGUIControlRangeSetting::GetGUIControl()
{
  return m_pSlider;
}

// Works only if the list already holds two values. Both ends are stored in one call, lower first,
// so the setting is never left with one new end and one old one.
bool CGUIControlRangeSetting::HandleClick()
{
  auto* list = dynamic_cast<CSettingList*>(m_pSetting);
  if (m_pSlider == nullptr || list == nullptr || list->GetValue().size() != 2)
    return false;
  std::vector<CVariant> values;
  if (list->GetElementType() == SettingTypeInteger)
    values = {CVariant(m_pSlider->GetIntValue(CGUISliderControl::RangeSelectorLower)),
              CVariant(m_pSlider->GetIntValue(CGUISliderControl::RangeSelectorUpper))};
  else if (list->GetElementType() == SettingTypeNumber)
    values = {CVariant(m_pSlider->GetFloatValue(CGUISliderControl::RangeSelectorLower)),
              CVariant(m_pSlider->GetFloatValue(CGUISliderControl::RangeSelectorUpper))};
  else
    return false;
  SetValid(CSettingUtils::SetList(list, values));
  return IsValid();
}

// Follows the slider row: a display-only refresh takes both ends from the nibs, a full one sets
// the nibs from the list. The two texts are then joined into one.
void CGUIControlRangeSetting::RefreshControl(bool displayOnly)
{
  auto* list = dynamic_cast<CSettingList*>(m_pSetting);
  if (m_pSlider == nullptr || list == nullptr)
    return;
  CGUIControlBaseSetting::RefreshControl(false);
  const std::vector<CVariant> values = CSettingUtils::GetList(list);
  // There are two nibs to place, so a list of any other length leaves the slider and its text
  // unchanged.
  if (values.size() != 2)
    return;
  const auto* control = dynamic_cast<const CSettingControlRange*>(list->GetControl());
  if (control == nullptr)
    return;

  // This format joins the two finished texts, while valueFormat below is for a single end. Without
  // a label of its own the control uses text 21469.
  const std::string format = Localized(control->GetFormatLabel() < 0 ? 21469
                                                                     : control->GetFormatLabel());
  std::string valueFormat = control->GetValueFormat();
  if (control->GetValueFormatLabel() >= 0)
    valueFormat = Localized(control->GetValueFormatLabel());

  std::string lowerText, upperText;
  using Slider = CGUISliderControl;
  if (list->GetElementType() == SettingTypeInteger)
  {
    int lower = m_pSlider->GetIntValue(Slider::RangeSelectorLower);
    int upper = m_pSlider->GetIntValue(Slider::RangeSelectorUpper);
    if (!displayOnly)
    {
      lower = static_cast<int>(values[0].asInteger());
      upper = static_cast<int>(values[1].asInteger());
      m_pSlider->SetIntValue(lower, Slider::RangeSelectorLower);
      m_pSlider->SetIntValue(upper, Slider::RangeSelectorUpper);
    }
    const std::string& kind = control->GetFormat();
    // Formats one end. For a date or a time the integer is taken as a time_t, with the localised
    // date or "mm:ss" as the default; in the remaining case it is a plain number put through
    // valueFormat.
    const auto text = [&](int value) {
      if (kind == "date")
      {
        const CDateTime date(static_cast<time_t>(value));
        return valueFormat.empty() ? date.GetAsLocalizedDate()
                                   : date.GetAsLocalizedDate(valueFormat);
      }
      if (kind == "time")
        return CDateTime(static_cast<time_t>(value))
            .GetAsLocalizedTime(valueFormat.empty() ? "mm:ss" : valueFormat, true);
      return FormatInteger(valueFormat, value);
    };
    lowerText = text(lower);
    upperText = text(upper);
    // Equal ends are shown once: 5 to 5 reads "5" and not "5 - 5".
    if (lower == upper)
      upperText.clear();
  }
  else if (list->GetElementType() == SettingTypeNumber)
  {
    double lower = m_pSlider->GetFloatValue(Slider::RangeSelectorLower);
    double upper = m_pSlider->GetFloatValue(Slider::RangeSelectorUpper);
    if (!displayOnly)
    {
      lower = values[0].asDouble();
      upper = values[1].asDouble();
      m_pSlider->SetFloatValue(static_cast<float>(lower), Slider::RangeSelectorLower);
      m_pSlider->SetFloatValue(static_cast<float>(upper), Slider::RangeSelectorUpper);
    }
    lowerText = FormatDouble(valueFormat, lower);
    // An empty value format gives one decimal place, so 1.5 to 3 becomes "1.5" and "3.0".
    upperText = lower == upper ? "" : FormatDouble(valueFormat, upper);
  }
  else
    return;

  // An empty upper text stands for equal ends. Otherwise both are put into the format, or joined
  // as in "10 - 20" when the format does not take two texts.
  const std::string text = upperText.empty() ? lowerText
                                             : FormatTexts(format, lowerText, upperText);
  if (!text.empty())
    m_pSlider->SetTextValue(text);
}

// ---- separator and group title ----

CGUIControlSeparatorSetting::CGUIControlSeparatorSetting(CGUIImage* image, int id)
    : CGUIControlBaseSetting(id, nullptr), m_pImage(image)
{
  // The base gets a null setting, and its refresh then disables the control and leaves the
  // visibility alone.
  if (m_pImage != nullptr)
    m_pImage->SetID(id);
}

CGUIControl* CGUIControlSeparatorSetting::GetGUIControl()
{
  return m_pImage;
}

CGUIControlGroupTitleSetting::CGUIControlGroupTitleSetting(CGUILabelControl* label, int id)
    : CGUIControlBaseSetting(id, nullptr), m_pLabel(label)
{
  // There is no setting behind a title either, so the constructor has no value to fill in and
  // assigns just the id.
  if (m_pLabel != nullptr)
    m_pLabel->SetID(id);
}

CGUIControl* CGUIControlGroupTitleSetting::GetGUIControl()
{
  return m_pLabel;
}
