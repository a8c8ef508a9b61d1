/*
 * Builds an add-on's settings dialog from the XML definition the add-on supplies, and writes the
 * edited values back to it. CreateSections makes a button for each category and loads the stored
 * values into m_settings; BuildControls then fills the settings area for the current category.
 * Button edits wait in m_buttonValues and the other controls hold their own state, until
 * CollectControlValues moves both into m_settings. That has to happen before the category changes
 * or the controls are rebuilt, or the edits are lost. The add-on is touched in CommitSettings
 * alone, so a cancelled dialog simply drops its maps. A setting and its control are matched by
 * position: the control id is ControlStartSetting plus the setting's index in its category.
 */
#include "addons/windows/GUIDialogAddonSettings.h"

#include "addons/AddonMgr.h"
#include "addons/AddonType.h"
#include "addons/windows/GUIWindowAddonBrowser.h"
#include "application/lib/ApplicationMessenger.h"
#include "core/DateTime.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Util.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogNumeric.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogSelect.h"
#include "filesystem/Directory.h"
#include "filesystem/IDirectory.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUIControlGroupList.h"
#include "gui/controls/GUIImage.h"
#include "gui/controls/GUILabelControl.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "gui/controls/GUISettingsSliderControl.h"
#include "gui/controls/GUISpinControlEx.h"
#include "gui/controls/GUIToggleButtonControl.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "platform/win32/MediaManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace
{

// Controls 2 and 9 are group lists that get filled at run time. Controls 3 to 8 and 13 are
// templates: they are hidden, and copies of them go into the lists.
constexpr int ControlSettingsArea = 2;
constexpr int ControlDefaultButton = 3;
constexpr int ControlDefaultRadio = 4;
constexpr int ControlDefaultSpin = 5;
constexpr int ControlDefaultSeparator = 6;
constexpr int ControlDefaultLabel = 7;
constexpr int ControlDefaultSlider = 8;
constexpr int ControlSectionArea = 9;
constexpr int ControlOk = 10;
constexpr int ControlCancel = 11;
constexpr int ControlDefaults = 12;
constexpr int ControlDefaultSection = 13;
constexpr int ControlHeading = 20;
// Category buttons use ids 100 to 199 and settings count up from 200. MaxSections keeps the first
// range from running into the second.
constexpr int ControlStartSection = 100;
constexpr int ControlStartSetting = 200;
constexpr int MaxSections = 100;

// Stands in for $EXECUTABLE in a mask, and is the mask of an "executable" setting that gives none
// of its own.
constexpr const char* ExecutableMask = ".exe|.bat|.cmd|.py";

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// Gives "" for an absent attribute as well as for an empty one. Where the two differ, as with
// "default" or "mask", ask HasAttribute.
std::string Attribute(const TiXmlElement& element, const char* name)
{
  const char* value = element.Attribute(name);
  return value != nullptr ? value : "";
}

// The attribute without a copy; "" when absent. Building a category reads
// a few of each setting's attributes, most of them in one branch only.
std::string_view AttributeView(const TiXmlElement& element, const char* name)
{
  // The view points into the XML document, so it must not outlive the add-on's definition.
  const char* value = element.Attribute(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

// Tells an attribute written as empty from one that is missing: default="" resets a setting to
// empty text, while a missing default falls back on the type.
bool HasAttribute(const TiXmlElement& element, const char* name)
{
  return element.Attribute(name) != nullptr;
}

// These types are shown as a button with the value as its second label. Their value cannot be read
// back from the control, because that label may be decoded, masked or translated; it is kept in
// m_buttonValues instead.
bool IsButtonType(std::string_view type)
{
  static constexpr std::string_view types[] = {
      "text",       "ipaddress", "number", "video", "audio", "image",  "folder",
      "executable", "file",      "action", "date",  "time",  "select", "addon"};
  return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// The types edited through the file browser. Each of them must also be in IsButtonType, since
// EditSetting handles plain buttons only.
bool IsFileType(const std::string& type)
{
  return type == "audio" || type == "video" || type == "image" || type == "executable" ||
         type == "file" || type == "folder";
}

// A quoted built-in parameter: the escapes the parameter splitter undoes.
std::string QuoteParameter(const std::string& value)
{
  std::string quoted = "\"";
  for (char ch : value)
  {
    // Both the quote and the backslash get a backslash in front, so a path C:\a becomes "C:\\a"
    // and a quote inside the value does not end the parameter early.
    if (ch == '"' || ch == '\\')
      quoted += '\\';
    quoted += ch;
  }
  return quoted + "\"";
}

// The localized text of an add-on's own string id, else the program's.
std::string AddonOrProgramString(ADDON::IAddon& addon, int id)
{
  // An empty text counts as not found, so an add-on can use the program's string ids in its lists
  // without defining them itself.
  std::string text = addon.GetString(static_cast<uint32_t>(id));
  if (text.empty())
    text = Localized(static_cast<uint32_t>(id));
  return text;
}

// Whether a format from an add-on's strings takes exactly the one double it
// is given: any other conversion would read what was never passed.
bool IsNumberFormat(const std::string& format)
{
  int conversions = 0;
  for (size_t i = 0; i < format.size(); ++i)
  {
    if (format[i] != '%')
      continue;
    // Steps past the percent sign. A doubled one prints a literal percent and takes no argument,
    // so it is not counted.
    if (++i < format.size() && format[i] == '%')
      continue;
    // Flags come first, then width and precision. A '*' is accepted in neither place, because it
    // would take an argument of its own.
    while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr)
      ++i;
    while (i < format.size() &&
           (std::isdigit(static_cast<unsigned char>(format[i])) != 0 || format[i] == '.'))
      ++i;
    // The text ended inside a conversion, or the conversion does not take a double. "%.1f dB"
    // passes, while "%d", "%s" and a lone "%" at the end are refused.
    if (i >= format.size() || std::strchr("fFeEgGaA", format[i]) == nullptr)
      return false;
    ++conversions;
  }
  // No conversion at all is accepted too: the unused argument does no harm, and each entry then
  // shows the same text.
  return conversions <= 1;
}

// One star for each byte, so text outside ASCII shows more stars than it has characters.
std::string Masked(const std::string& value)
{
  return std::string(value.size(), '*');
}

} // namespace

CGUIDialogAddonSettings::CGUIDialogAddonSettings()
    : CGUIDialogBoxBase(WindowDialogAddonSettings, "DialogAddonSettings.xml")
{
  // Controls 2 to 4 are a group list and templates here, not body lines.
  m_showsBody = false;
}

CGUIDialogAddonSettings::~CGUIDialogAddonSettings() = default;

// True means that the dialog was shown, not that the user confirmed it. False comes back for a
// null add-on, a refused menu lock, an add-on without settings or a missing window.
bool CGUIDialogAddonSettings::ShowAndGetInput(const ADDON::AddonPtr& addon, bool saveToDisk)
{
  if (addon == nullptr)
    return false;
  if (!g_passwordManager.CheckMenuLock(WindowAddonBrowser))
    return false;
  if (!addon->HasSettings())
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(24000), CVariant(24030));
    return false;
  }
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogAddonSettings>(
      WindowDialogAddonSettings);
  if (dialog == nullptr)
    return false;
  // Heading, add-on and save flag must be set before Open, because OnInitWindow builds the whole
  // dialog from them.
  dialog->m_heading = TextUtils::Format("$LOCALIZE[10004] - %s", addon->Name().c_str());
  dialog->m_addon = addon;
  dialog->m_saveToDisk = saveToDisk;
  dialog->Open();
  return true;
}

// Still names the add-on after the dialog has closed: ClearSections empties the values but leaves
// m_addon set.
std::string CGUIDialogAddonSettings::GetEditedAddonID() const
{
  return m_addon != nullptr ? m_addon->ID() : std::string();
}

int CGUIDialogAddonSettings::DefaultChoiceLabelId(int controlId) const
{
  switch (controlId)
  {
    case ControlOk:
      return 186;
    case ControlCancel:
      return 222;
    case ControlDefaults:
      return 409;
    default:
      return -1;
  }
}

// Resets the section state, loads the categories and values, chooses the category to show and only
// then builds its controls. The order matters: BuildControls reads m_settings, which
// CreateSections fills, and m_currentSection, which the search below may change.
void CGUIDialogAddonSettings::OnInitWindow()
{
  m_currentSection = 0;
  m_totalSections = 1;
  m_required = m_addon != nullptr ? m_addon->MissingSetting() : std::string();
  m_requiredControl = -1;
  CreateSections();
  // The category holding the missing setting is the one shown.
  const TiXmlElement* root = SettingsRoot();
  const TiXmlElement* category = root != nullptr ? root->FirstChildElement("category") : nullptr;
  if (category == nullptr)
    category = root;
  // The section counter moves in step with the category elements. The search ends at the first
  // match, or does not run at all when no setting is missing.
  for (int section = 0; category != nullptr && !m_required.empty() && m_requiredControl < 0;
       ++section, category = category->NextSiblingElement("category"))
  {
    // Counts each setting element from the start of its category, just as BuildControls does, so
    // the id found here is the one the control will get. The third setting of a category is 202.
    int controlId = ControlStartSetting;
    for (const TiXmlElement* setting = category->FirstChildElement("setting"); setting != nullptr;
         setting = setting->NextSiblingElement("setting"), ++controlId)
    {
      // A category past m_totalSections got no button and cannot be selected, so a match there is
      // passed over.
      if (Attribute(*setting, "id") != m_required || section >= m_totalSections)
        continue;
      m_currentSection = section;
      m_requiredControl = controlId;
      break;
    }
  }
  BuildControls();
  CGUIDialogBoxBase::OnInitWindow();
  // Else the first setting that takes the focus: the first Return edits it
  // rather than pressing the category shown already.
  int focused = m_requiredControl;
  for (int id = ControlStartSetting; focused < 0 && id < ControlStartSetting + 1000; ++id)
  {
    const CGUIControl* control = GetControl(id);
    if (control == nullptr)
      break;
    if (control->CanFocus())
      focused = id;
  }
  if (focused >= 0)
  {
    CGUIMessage focus(GuiMsgSetfocus, GetID(), focused);
    OnMessage(focus);
  }
}

// Clicks end in an edit, a commit or a close; a focus change may switch the category; and a
// message can set a value from outside. What is not returned from here goes on to the base class.
bool CGUIDialogAddonSettings::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgClicked:
    {
      const int sender = message.GetSenderId();
      if (sender == ControlDefaults)
      {
        RestoreDefaults();
        break;
      }
      if (sender == ControlOk)
      {
        // The flag and the values are set before Close, because closing sends the deinit message,
        // and that empties m_settings.
        m_bConfirmed = true;
        CommitSettings();
        Close();
        return true;
      }
      if (sender == ControlCancel)
      {
        EditSetting(sender);
        Close();
        return true;
      }
      // True comes only from an action setting with the "close" option. It counts as a
      // confirmation, so the edits are committed just as with OK.
      if (EditSetting(sender))
      {
        m_bConfirmed = true;
        CommitSettings();
        Close();
        return true;
      }
      // Once a path was picked, or the setting that was missing has a value, the focus moves to OK
      // so that the next press confirms.
      if (m_pathChosen || (sender == m_requiredControl && !m_buttonValues[m_required].empty()))
      {
        CGUIMessage focus(GuiMsgSetfocus, GetID(), ControlOk);
        OnMessage(focus);
      }
      break;
    }
    // Drops the generated buttons and both value maps. Edits that were not committed end here,
    // which is all that cancelling needs.
    case GuiMsgWindowDeinit:
      ClearSections();
      break;
    case GuiMsgFocused:
    {
      // The base class handles the message first, so that the focused control asked for next is
      // the new one.
      CGUIDialogBoxBase::OnMessage(message);
      const int focused = GetFocusedControlID();
      if (focused >= ControlStartSection && focused < ControlStartSection + m_totalSections &&
          focused - ControlStartSection != m_currentSection)
      {
        // Must run before m_currentSection changes: the controls on screen belong to the old
        // category, and their ids would otherwise be matched with the new category's settings.
        CollectControlValues();
        m_currentSection = focused - ControlStartSection;
        BuildControls();
      }
      return true;
    }
    case GuiMsgSetAddonSetting:
    {
      // The first parameter is the setting's id, the second its new value. The controls are
      // rebuilt to show it, and nothing reaches the add-on until a commit.
      m_settings[message.GetStringParam(0)] = message.GetStringParam(1);
      if (const CGUIControl* control = GetFocusedControl())
      {
        // The id is kept because BuildControls clears the settings area, and the focused control
        // may be one of those removed. The focus is then put on the new control with the same id.
        const int id = control->GetID();
        BuildControls();
        CGUIMessage focus(GuiMsgSetfocus, GetID(), id);
        OnMessage(focus);
      }
      else
      {
        BuildControls();
      }
      return true;
    }
    default:
      break;
  }
  return CGUIDialogBoxBase::OnMessage(message);
}

// The delete action puts the focused setting back to its default. Other actions, and a focus
// outside the settings of this category, go to the base class.
bool CGUIDialogAddonSettings::OnAction(const CAction& action)
{
  if (action.GetID() != ActionDeleteItem)
    return CGUIDialogBoxBase::OnAction(action);
  const CGUIControl* focused = GetFocusedControl();
  if (focused == nullptr)
    return CGUIDialogBoxBase::OnAction(action);
  const int focusedId = focused->GetID();
  // Saves what the other controls of the category hold, since rebuilding them below reads
  // m_settings alone.
  CollectControlValues();
  int controlId = ControlStartSetting;
  for (const TiXmlElement* setting = FirstSettingOfSection(); setting != nullptr;
       setting = setting->NextSiblingElement("setting"), ++controlId)
  {
    if (controlId != focusedId)
      continue;
    // Without a default in the definition the value stays as it is, unlike RestoreDefaults, which
    // falls back on the type.
    if (HasAttribute(*setting, "id") && HasAttribute(*setting, "default"))
      m_settings[Attribute(*setting, "id")] = Attribute(*setting, "default");
    BuildControls();
    CGUIMessage focus(GuiMsgSetfocus, GetID(), focusedId);
    OnMessage(focus);
    return true;
  }
  return CGUIDialogBoxBase::OnAction(action);
}

// The category button is marked only for the time of the base class's processing, then put back.
// The dialog's real focus does not move, so navigation is unaffected.
void CGUIDialogAddonSettings::DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  // The current category's button looks focused, dimmed, while the focus
  // is on a setting.
  CGUIControl* section = GetFirstFocusableControl(ControlStartSection + m_currentSection);
  bool marked = false;
  if (section != nullptr && !section->HasFocus())
  {
    if (section->GetControlType() == GuiControlButton)
    {
      section->SetFocus(true);
      static_cast<CGUIButtonControl*>(section)->SetAlpha(0x80);
      marked = true;
    }
    else if (section->GetControlType() == GuiControlToggleButton)
    {
      section->SetFocus(true);
      static_cast<CGUIButtonControl*>(section)->SetSelected(true);
      marked = true;
    }
  }
  CGUIDialogBoxBase::DoProcess(currentTime, dirtyregions);
  // Processing may have closed the dialog, and closing clears the section list the button came
  // from. The pointer is used again only while the window is still active.
  if (marked && IsActive())
  {
    section->SetFocus(false);
    if (section->GetControlType() == GuiControlButton)
      static_cast<CGUIButtonControl*>(section)->SetAlpha(0xFF);
    else
      static_cast<CGUIButtonControl*>(section)->SetSelected(false);
  }
}

// The definition belongs to the add-on; the dialog only reads it. Null without an add-on, and
// callers check for that.
const TiXmlElement* CGUIDialogAddonSettings::SettingsRoot() const
{
  return m_addon != nullptr ? m_addon->GetSettingsXML() : nullptr;
}

// Makes one button per category and loads the values of all categories, not just the first, so
// that a later commit covers settings the user never looked at.
void CGUIDialogAddonSettings::CreateSections()
{
  auto* group = dynamic_cast<CGUIControlGroupList*>(GetControl(ControlSectionArea));
  auto* originalButton = dynamic_cast<CGUIButtonControl*>(GetControl(ControlDefaultSection));
  if (m_addon == nullptr)
    return;
  if (originalButton != nullptr)
    originalButton->SetVisible(false);
  // Has to come before the loop, because it empties m_settings, which the loop fills.
  ClearSections();

  const TiXmlElement* root = SettingsRoot();
  if (root == nullptr)
    return;
  // A definition without categories holds its settings right under the root. The root is then used
  // as the one category, and the same loops serve both layouts.
  const TiXmlElement* category = root->FirstChildElement("category");
  if (category == nullptr)
    category = root;

  int buttonId = ControlStartSection;
  for (; category != nullptr; category = category->NextSiblingElement("category"))
  {
    CGUIButtonControl* button = nullptr;
    std::string label = ResolveLabel(category->Attribute("label"), false);
    // A category without a usable label gets a text of the program's, so that its button is not
    // blank.
    if (label.empty())
      label = Localized(128);
    // The hundredth category gets id 199. One more would get 200, the id of the first setting, so
    // the loop stops and the remaining categories are neither shown nor loaded.
    if (buttonId >= ControlStartSection + MaxSections)
    {
      CLog::Log(LOGERROR, "%s - cannot have more than %d categories - simplify your addon!",
                "CGUIDialogAddonSettings::CreateSections", MaxSections);
      break;
    }
    if (originalButton != nullptr && group != nullptr)
    {
      auto* toggle = dynamic_cast<CGUIToggleButtonControl*>(originalButton);
      // The copy is made from the template's own class, so a skin that uses a toggle button as its
      // template gets toggle buttons for the categories.
      button = toggle != nullptr ? new CGUIToggleButtonControl(*toggle)
                                 : new CGUIButtonControl(*originalButton);
      button->SetID(buttonId++);
      button->SetLabel(label);
      button->SetVisible(true);
      button->AllocResources();
      group->AddControl(button);
    }
    for (const TiXmlElement* setting = category->FirstChildElement("setting"); setting != nullptr;
         setting = setting->NextSiblingElement("setting"))
    {
      const std::string id = Attribute(*setting, "id");
      // Read from the add-on once per opening. From here on m_settings is the working copy.
      if (!id.empty())
        m_settings[id] = m_addon->GetSetting(id);
    }
  }
  // The next free id less the first: three buttons leave buttonId at 103 and give 3.
  m_totalSections = buttonId - ControlStartSection;
}

// Empties the section list, both maps and the settings area. The list may be absent from the skin;
// the maps are cleared all the same.
void CGUIDialogAddonSettings::ClearSections()
{
  if (auto* group = dynamic_cast<CGUIControlGroupList*>(GetControl(ControlSectionArea)))
  {
    group->FreeResources();
    group->ClearAll();
  }
  m_settings.clear();
  m_buttonValues.clear();
  ClearControls();
}

// Removes the generated controls only. m_settings stays, so BuildControls can start with this call
// and fill the area again from the same values.
void CGUIDialogAddonSettings::ClearControls()
{
  if (auto* group = dynamic_cast<CGUIControlGroupList*>(GetControl(ControlSettingsArea)))
  {
    group->FreeResources();
    group->ClearAll();
  }
}

// Start of each loop that pairs settings with control ids. It walks to category number
// m_currentSection, or uses the root when there are no categories. Null without a definition or
// when the index is past the end, and the callers' loops then do nothing.
const TiXmlElement* CGUIDialogAddonSettings::FirstSettingOfSection() const
{
  const TiXmlElement* root = SettingsRoot();
  if (root == nullptr)
    return nullptr;
  const TiXmlElement* category = root->FirstChildElement("category");
  if (category == nullptr)
    category = root;
  for (int i = 0; i < m_currentSection && category != nullptr; ++i)
    category = category->NextSiblingElement("category");
  return category != nullptr ? category->FirstChildElement("setting") : nullptr;
}

std::string CGUIDialogAddonSettings::ResolveLabel(const char* text, bool withPrefix) const
{
  if (text == nullptr)
    return "";
  const std::string prefix = withPrefix ? "- " : "";
  // A text made of digits is the id of one of the add-on's strings, so "30001" is looked up while
  // "Server" is shown as it stands. A subsetting's label gets "- " in front either way.
  if (TextUtils::IsNaturalNumber(text) && m_addon != nullptr)
    return prefix + m_addon->GetString(static_cast<uint32_t>(std::atoi(text)));
  return prefix + text;
}

// Throws away the settings area and makes it anew from m_settings for the current category.
// Whatever the controls held is gone, so edits worth keeping must be collected first.
void CGUIDialogAddonSettings::BuildControls()
{
  ClearControls();
  const auto* spin = dynamic_cast<CGUISpinControlEx*>(GetControl(ControlDefaultSpin));
  const auto* radio = dynamic_cast<CGUIRadioButtonControl*>(GetControl(ControlDefaultRadio));
  const auto* button = dynamic_cast<CGUIButtonControl*>(GetControl(ControlDefaultButton));
  const auto* image = dynamic_cast<CGUIImage*>(GetControl(ControlDefaultSeparator));
  const auto* label = dynamic_cast<CGUILabelControl*>(GetControl(ControlDefaultLabel));
  const auto* slider = dynamic_cast<CGUISettingsSliderControl*>(GetControl(ControlDefaultSlider));
  // The six templates are needed together: if the skin lacks one, the area stays empty.
  if (m_addon == nullptr || spin == nullptr || radio == nullptr || button == nullptr ||
      image == nullptr || label == nullptr || slider == nullptr)
    return;
  // The templates are part of the skin's window and would be drawn beside their copies.
  for (int id : {ControlDefaultSpin, ControlDefaultRadio, ControlDefaultButton,
                 ControlDefaultSeparator, ControlDefaultLabel, ControlDefaultSlider})
    GetControl(id)->SetVisible(false);
  auto* group = dynamic_cast<CGUIControlGroupList*>(GetControl(ControlSettingsArea));
  if (group == nullptr)
    return;

  CGUIMessage heading(GuiMsgLabelSet, GetID(), ControlHeading);
  heading.SetLabel(m_heading);
  OnMessage(heading);

  const Templates templates{button, radio, spin, image, label, slider};
  int controlId = ControlStartSetting;
  // The id moves on even for a setting that yields no control. Otherwise each later setting in the
  // category would be paired with its neighbour's control.
  for (const TiXmlElement* setting = FirstSettingOfSection(); setting != nullptr;
       setting = setting->NextSiblingElement("setting"), ++controlId)
  {
    CGUIControl* control = AddSettingControl(*setting, controlId, templates);
    if (control == nullptr)
      continue;
    control->SetWidth(group->GetWidth());
    control->SetVisible(true);
    // Replaces the template's id, since the conditions, the edits and the collecting all find the
    // control by this number.
    control->SetID(controlId);
    control->AllocResources();
    group->AddControl(control);
  }
  // Runs after the last control is added, because a condition may refer to a control further down.
  ApplyConditions();
}

// Makes the control for one setting and gives it the current value. The caller takes the new
// control and hands it to the group list. Null for an unknown type, and for a value type without
// an id, as there would be nothing to store.
CGUIControl* CGUIDialogAddonSettings::AddSettingControl(const TiXmlElement& setting, int controlId,
                                                        const Templates& templates)
{
  (void)controlId;
  const std::string_view type = AttributeView(setting, "type");
  const std::string id = Attribute(setting, "id");
  const std::string_view values = AttributeView(setting, "values");
  const std::string_view lvalues = AttributeView(setting, "lvalues");
  const bool subsetting = AttributeView(setting, "subsetting") == "true";
  const std::string caption = ResolveLabel(setting.Attribute("label"), subsetting);

  if (IsButtonType(type))
  {
    auto* control = new CGUIButtonControl(*templates.button);
    control->SetLabel(caption);
    // Without an id nothing is stored, so the default is only a text to show, for example beside
    // an action.
    if (id.empty())
    {
      control->SetLabel2(Attribute(setting, "default"));
      return control;
    }
    // Starts the pending value from the working copy. Without this, CollectControlValues would
    // store an empty text for a button the user never pressed.
    const std::string& value = m_buttonValues[id] = m_settings[id];
    const std::string_view option = AttributeView(setting, "option");
    // Only the label is decoded or masked; the value kept in m_buttonValues stays as stored.
    if (option == "urlencoded")
      control->SetLabel2(CURL::Decode(value));
    else if (option == "hidden")
      control->SetLabel2(Masked(value));
    else if (type == "addon")
      control->SetLabel2(FormatAddonNames(value));
    else if (type == "select" && !lvalues.empty())
    {
      // The stored value is a position in lvalues, and the entry there is a string id: with
      // "30010|30011" and the value "1", the label is string 30011.
      const std::vector<std::string> parts = TextUtils::Split(std::string(lvalues), "|");
      const int index = std::atoi(value.c_str());
      if (index >= 0 && index < static_cast<int>(parts.size()))
        control->SetLabel2(AddonOrProgramString(*m_addon, std::atoi(parts[index].c_str())));
    }
    else
      control->SetLabel2(value);
    return control;
  }
  if (type == "bool" && !id.empty())
  {
    auto* control = new CGUIRadioButtonControl(*templates.radio);
    control->SetLabel(caption);
    // Only the exact text "true" selects it; an empty or other value leaves it off.
    control->SetSelected(m_settings[id] == "true");
    return control;
  }
  // Both types are spins over a list of texts and differ in what is kept: enum keeps the entry's
  // number, labelenum the text shown.
  if ((type == "enum" || type == "labelenum") && !id.empty())
  {
    auto* control = new CGUISpinControlEx(*templates.spin);
    control->SetType(CGUISpinControl::SPIN_CONTROL_TYPE_TEXT);
    control->SetText(caption);
    std::vector<std::string> texts;
    if (!lvalues.empty())
      texts = TextUtils::Tokenize(std::string(lvalues), "|");
    else if (values == "$HOURS")
    {
      // The 24 full hours in the user's own time format. The date is arbitrary, as only the time
      // is printed.
      for (int hour = 0; hour < 24; ++hour)
        texts.push_back(CDateTime(2000, 1, 1, hour, 0, 0).GetAsLocalizedTime("", false));
    }
    else
      texts = TextUtils::Tokenize(std::string(values), "|");
    std::vector<std::string> entryValues;
    if (const std::string_view entries = AttributeView(setting, "entries"); !entries.empty())
      entryValues = TextUtils::Tokenize(std::string(entries), "|");
    // Limited to labelenum, whose value is the text itself. An enum keeps a number that follows
    // the order, so sorting would make a stored number mean another entry.
    if (AttributeView(setting, "sort") == "yes" && type == "labelenum")
      std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
        return TextUtils::CompareNoCase(a.c_str(), b.c_str()) < 0;
      });
    for (size_t i = 0; i < texts.size(); ++i)
    {
      // The number comes from "entries" at the same position, else it is the position. With
      // entries "10|20" and three texts, the numbers are 10, 20 and 2.
      const int entry = i < entryValues.size() ? std::atoi(entryValues[i].c_str())
                                               : static_cast<int>(i);
      const std::string text = !lvalues.empty()
                                   ? AddonOrProgramString(*m_addon, std::atoi(texts[i].c_str()))
                                   : texts[i];
      control->AddLabel(text, entry);
    }
    if (type == "labelenum")
      control->SetValueFromLabel(m_settings[id]);
    else
      control->SetValue(std::atoi(m_settings[id].c_str()));
    return control;
  }
  if (type == "fileenum" && !id.empty())
  {
    auto* control = new CGUISpinControlEx(*templates.spin);
    control->SetType(CGUISpinControl::SPIN_CONTROL_TYPE_TEXT);
    control->SetText(caption);
    // Not a value to show but a mark: EvaluateCondition compares the label of a spin whose float
    // value is above zero, and the number of any other.
    control->SetFloatValue(1.0f);
    const std::vector<std::string> items = ListDirectoryValues(
        std::string(values), Attribute(setting, "mask"), Attribute(setting, "option"));
    for (size_t i = 0; i < items.size(); ++i)
    {
      control->AddLabel(items[i], static_cast<int>(i));
      // The file name is what is stored, compared without regard to case. The position only serves
      // the spin, as it changes with the folder's content.
      if (TextUtils::EqualsNoCase(items[i], m_settings[id]))
        control->SetValue(static_cast<int>(i));
    }
    return control;
  }
  if (type == "rangeofnum" && !id.empty())
  {
    auto* control = new CGUISpinControlEx(*templates.spin);
    control->SetType(CGUISpinControl::SPIN_CONTROL_TYPE_TEXT);
    control->SetText(caption);
    control->SetFloatValue(1.0f);
    const double start = HasAttribute(setting, "rangestart")
                             ? std::atof(setting.Attribute("rangestart"))
                             : 0.0;
    const double end = HasAttribute(setting, "rangeend") ? std::atof(setting.Attribute("rangeend"))
                                                         : 1.0;
    const int elements = HasAttribute(setting, "elements")
                             ? std::atoi(setting.Attribute("elements"))
                             : 2;
    const std::string format = HasAttribute(setting, "valueformat")
                                   ? m_addon->GetString(static_cast<uint32_t>(
                                         std::atoi(setting.Attribute("valueformat"))))
                                   : std::string();
    for (int i = 0; i < elements; ++i)
    {
      // Spreads the values evenly with both ends included: start 0, end 1 and 5 elements make
      // steps of 0.25, so i = 3 gives 0.75. With fewer than two elements the division by elements
      // - 1 is avoided.
      const double value = elements < 2 ? start : start + (end - start) / (elements - 1) * i;
      control->AddLabel(IsNumberFormat(format) ? TextUtils::Format(format.c_str(), value)
                                               : TextUtils::Format("%g", value),
                        i);
    }
    // What is stored is the position in the range, not the number shown: the entry 0.75 above is
    // kept as "3".
    control->SetValue(std::atoi(m_settings[id].c_str()));
    return control;
  }
  if (type == "slider" && !id.empty())
  {
    auto* control = new CGUISettingsSliderControl(*templates.slider);
    control->SetText(caption);
    // Used when "range" has fewer than two parts. "0,50" sets minimum and maximum with a step of
    // 1; "0,5,50" puts the step in the middle.
    float minimum = 0.0f, maximum = 100.0f, step = 1.0f;
    const std::vector<std::string> range = TextUtils::Split(Attribute(setting, "range"), ",");
    if (range.size() > 1)
    {
      minimum = static_cast<float>(std::atof(range[0].c_str()));
      if (range.size() > 2)
      {
        step = static_cast<float>(std::atof(range[1].c_str()));
        maximum = static_cast<float>(std::atof(range[2].c_str()));
      }
      else
        maximum = static_cast<float>(std::atof(range[1].c_str()));
    }
    const std::string option = Attribute(setting, "option");
    int sliderType = 0;
    if (option.empty() || TextUtils::EqualsNoCase(option, "float"))
      sliderType = CGUISliderControl::SLIDER_CONTROL_TYPE_FLOAT;
    else if (TextUtils::EqualsNoCase(option, "int"))
      sliderType = CGUISliderControl::SLIDER_CONTROL_TYPE_INT;
    else if (TextUtils::EqualsNoCase(option, "percent"))
      sliderType = CGUISliderControl::SLIDER_CONTROL_TYPE_PERCENTAGE;
    control->SetType(sliderType);
    control->SetFloatRange(minimum, maximum);
    control->SetInterval(step);
    control->SetFloatValue(static_cast<float>(std::atof(m_settings[id].c_str())));
    return control;
  }
  if (type == "lsep")
  {
    auto* control = new CGUILabelControl(*templates.label);
    control->SetLabel(caption);
    return control;
  }
  if (type == "sep")
    return new CGUIImage(*templates.image);
  return nullptr;
}

// Called after each build and each edit. The conditions are judged by the controls as they stand,
// not by m_settings, so an uncommitted change takes effect at once. A missing attribute means
// enabled, or visible.
void CGUIDialogAddonSettings::ApplyConditions()
{
  int controlId = ControlStartSetting;
  for (const TiXmlElement* setting = FirstSettingOfSection(); setting != nullptr;
       setting = setting->NextSiblingElement("setting"), ++controlId)
  {
    CGUIControl* control = GetControl(controlId);
    if (control == nullptr)
      continue;
    const char* enable = setting->Attribute("enable");
    control->SetEnabled(enable == nullptr || EvaluateCondition(enable, controlId));
    const char* visible = setting->Attribute("visible");
    control->SetVisible(visible == nullptr || EvaluateCondition(visible, controlId));
  }
}

// Splits one term such as "eq(-1,true)" into op "eq", offset "-1" and operand "true". False when a
// bracket or the comma is missing. The term is lowered as a whole, which the comparisons allow for
// by ignoring case.
bool CGUIDialogAddonSettings::ParseConditionTerm(const std::string& term, std::string& op,
                                                 std::string& offset, std::string& operand)
{
  std::string text = term;
  TextUtils::ToLower(text);
  TextUtils::Trim(text);
  const size_t open = text.find('(');
  if (open == std::string::npos)
    return false;
  const size_t comma = text.find(',', open + 1);
  if (comma == std::string::npos)
    return false;
  const size_t close = text.find(')', comma + 1);
  if (close == std::string::npos)
    return false;
  op = text.substr(0, open);
  offset = text.substr(open + 1, comma - open - 1);
  operand = text.substr(comma + 1, close - comma - 1);
  return true;
}

bool CGUIDialogAddonSettings::EvaluateCondition(const std::string& condition, int controlId)
{
  if (condition.empty())
    return true;
  // Every term has a comma: without one the whole text is the skin's.
  if (condition.find(',') == std::string::npos)
    return CGUIInfoManager::GetInstance().EvaluateBool(condition);
  // One '+' anywhere makes it a list in which all terms must hold; otherwise '|' separates terms
  // of which one is enough.
  const bool all = condition.find('+') != std::string::npos;
  const std::vector<std::string> terms = TextUtils::Tokenize(condition, all ? "+" : "|");
  // The neutral start for either kind: true for "all", false for "one is enough".
  bool result = all;
  bool referred = false;
  for (const std::string& term : terms)
  {
    std::string op, offset, operand;
    if (!ParseConditionTerm(term, op, offset, operand))
      continue;
    // The offset counts from the control that has the condition. For control 205,
    // "eq(-1,true)+gt(-2,3)" reads 204 and 203: a selected radio button and a spin at 5 make both
    // terms true, and so the result.
    const CGUIControl* control = GetControl(controlId + std::atoi(offset.c_str()));
    if (control == nullptr)
      continue;
    // Remembers that at least one term found its control. If none did, the text is not about these
    // settings and goes to the info manager as a whole.
    referred = true;
    std::string value;
    switch (control->GetControlType())
    {
      case GuiControlButton:
        // The button's visible label is compared, not the value behind it, so a condition on a
        // masked or translated setting sees what the user sees.
        value = static_cast<const CGUIButtonControl*>(control)->GetLabel2();
        break;
      case GuiControlRadio:
        value = static_cast<const CGUIRadioButtonControl*>(control)->IsSelected() ? "true"
                                                                                  : "false";
        break;
      case GuiControlSpinEx:
      {
        const auto* spin = static_cast<const CGUISpinControlEx*>(control);
        value = spin->GetFloatValue() > 0.0f ? spin->GetLabel() : std::to_string(spin->GetValue());
        break;
      }
      default:
        break;
    }
    bool outcome;
    if (op == "eq")
      outcome = TextUtils::EqualsNoCase(value, operand);
    else if (op == "!eq")
      outcome = !TextUtils::EqualsNoCase(value, operand);
    else if (op == "gt")
      outcome = std::atoi(value.c_str()) > std::atoi(operand.c_str());
    else if (op == "lt")
      outcome = std::atoi(value.c_str()) < std::atoi(operand.c_str());
    else
      continue;
    result = all ? (result && outcome) : (result || outcome);
  }
  if (!referred)
    return CGUIInfoManager::GetInstance().EvaluateBool(condition);
  return result;
}

// Puts the add-on's folder and id into a command. The command is split before the replacing, so a
// comma or bracket in the folder's name stays inside its parameter. "" means that the command
// could not be formed.
std::string CGUIDialogAddonSettings::SubstituteAction(const std::string& action,
                                                      const std::string& path,
                                                      const std::string& id)
{
  const auto substitute = [&path, &id](std::string text) {
    TextUtils::Replace(text, "$CWD", path);
    TextUtils::Replace(text, "$ID", id);
    return text;
  };
  // A command without placeholders is passed on exactly as written, with no new quoting.
  if (action.find("$CWD") == std::string::npos && action.find("$ID") == std::string::npos)
    return action;
  std::string function;
  std::vector<std::string> parameters;
  CUtil::SplitExecFunction(action, function, parameters);
  // A value in the command's name, or without a bracket pair, could not be
  // told from the command.
  if (function.find("$CWD") != std::string::npos || function.find("$ID") != std::string::npos ||
      action.find('(') == std::string::npos)
    return "";
  std::string text = function + "(";
  for (size_t i = 0; i < parameters.size(); ++i)
  {
    if (i > 0)
      text += ",";
    // With the folder C:/x and the id a.b, Run($CWD/go.py,$ID) becomes Run("C:/x/go.py","a.b").
    text += QuoteParameter(substitute(parameters[i]));
  }
  text += ")";
  // What the command will be given must be what was meant.
  std::string checkFunction;
  std::vector<std::string> checkParameters;
  CUtil::SplitExecFunction(text, checkFunction, checkParameters);
  std::vector<std::string> expected;
  for (const std::string& parameter : parameters)
    expected.push_back(substitute(parameter));
  // The finished text is split again and compared with the name and the parameters intended. Any
  // difference, such as a value the quoting does not carry through, refuses the command.
  if (checkFunction != function || checkParameters != expected)
    return "";
  return text;
}

// Opens the editor that fits the pressed setting, puts the result in m_buttonValues and updates
// the label. It returns whether the dialog is to close. An id that belongs to no setting edits
// nothing and merely has the conditions applied again.
bool CGUIDialogAddonSettings::EditSetting(int controlId)
{
  bool closeDialog = false;
  // Reset for each click, since OnMessage reads it right afterwards to decide whether to move the
  // focus to OK.
  m_pathChosen = false;
  int id = ControlStartSetting;
  for (const TiXmlElement* setting = FirstSettingOfSection(); setting != nullptr;
       setting = setting->NextSiblingElement("setting"), ++id)
  {
    if (id != controlId)
      continue;
    auto* control = dynamic_cast<CGUIButtonControl*>(GetControl(controlId));
    // Radio buttons, spins and sliders change themselves; only the
    // conditions follow.
    if (control == nullptr || control->GetControlType() != GuiControlButton)
      break;
    const std::string type = Attribute(*setting, "type");
    const std::string option = Attribute(*setting, "option");
    // Handled before the check for an id, as an action stores nothing and needs none.
    if (type == "action")
    {
      const std::string action = Attribute(*setting, "action");
      if (!action.empty())
      {
        const std::string command = SubstituteAction(action, m_addon->Path(), m_addon->ID());
        // Leaves before the "close" option is looked at, so a refused command also keeps the
        // dialog open.
        if (command.empty())
        {
          CLog::Log(LOGERROR, "%s - the action of %s cannot carry its folder or id",
                    "CGUIDialogAddonSettings::EditSetting", m_addon->ID().c_str());
          break;
        }
        if (TextUtils::EqualsNoCase(option, "close"))
          closeDialog = true;
        MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgExecuteBuiltIn, -1, -1,
                                                      nullptr, command);
      }
      break;
    }
    const std::string settingId = Attribute(*setting, "id");
    if (settingId.empty() || type.empty())
      break;
    std::string value = m_buttonValues[settingId];
    const std::string heading = ResolveLabel(setting->Attribute("label"), false);
    if (type == "text")
    {
      // Searched for inside the text, so one option attribute can carry both words.
      const bool hidden = option.find("hidden") != std::string::npos;
      const bool encoded = option.find("urlencoded") != std::string::npos;
      if (encoded)
        value = CURL::Decode(value);
      if (CKeyboardDialogs::ShowAndGetInput(value, CVariant(heading), true, hidden))
        control->SetLabel2(hidden ? Masked(value) : value);
      // Runs even after the keyboard was cancelled: value was decoded above and is stored again at
      // the end, so it has to return to its encoded form.
      if (encoded)
        value = CURL::Encode(value);
    }
    else if (type == "number")
    {
      if (CGUIDialogNumeric::ShowAndGetNumber(value, heading))
        control->SetLabel2(value);
    }
    else if (type == "ipaddress")
    {
      if (CGUIDialogNumeric::ShowAndGetIPAddress(value, heading))
        control->SetLabel2(value);
    }
    else if (type == "select")
    {
      auto* select = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(
          WindowDialogSelect);
      if (select == nullptr)
        break;
      select->SetHeading(CVariant(heading));
      select->Reset();
      std::vector<std::string> choices;
      // With -1 the current choice is found by its text. With lvalues the stored value is already
      // the position.
      int preselected = -1;
      const std::string values = Attribute(*setting, "values");
      const std::string lvalues = Attribute(*setting, "lvalues");
      if (!values.empty())
        choices = TextUtils::Tokenize(values, "|");
      else if (!lvalues.empty())
      {
        for (const std::string& piece : TextUtils::Tokenize(lvalues, "|"))
          choices.push_back(AddonOrProgramString(*m_addon, std::atoi(piece.c_str())));
        preselected = std::atoi(value.c_str());
      }
      else if (HasAttribute(*setting, "source"))
        choices = ListDirectoryValues(Attribute(*setting, "source"), Attribute(*setting, "mask"),
                                      option);
      for (size_t i = 0; i < choices.size(); ++i)
      {
        select->Add(choices[i]);
        const bool chosen = preselected >= 0 ? static_cast<int>(i) == preselected
                                             : TextUtils::EqualsNoCase(choices[i], value);
        if (chosen)
          select->SetSelected(static_cast<int>(i));
      }
      select->Open();
      const int chosen = select->GetSelectedIndex();
      // An index outside the list, as when nothing is selected, leaves value and label as they
      // were.
      if (chosen >= 0 && chosen < static_cast<int>(choices.size()))
      {
        // With lvalues the position is kept, so the setting does not depend on the language:
        // picking the second of "30010|30011" stores "1".
        value = HasAttribute(*setting, "lvalues") ? std::to_string(chosen) : choices[chosen];
        control->SetLabel2(choices[chosen]);
      }
    }
    else if (IsFileType(type))
    {
      std::vector<CMediaSource> sources;
      const std::string source = Attribute(*setting, "source");
      // A source that names one of the user's source lists offers that list and the local drives.
      // Otherwise the local drives are offered, with the network locations too unless the source
      // is "local".
      MediaSourceList* listed = source.empty() ? nullptr
                                               : CMediaSourceSettings::Get().GetSources(source);
      if (listed != nullptr)
      {
        // A copy, so the drives added next do not end up in the user's own list.
        sources = *listed;
        CMediaManager::GetInstance().GetLocalDrives(sources);
      }
      else
      {
        CMediaManager::GetInstance().GetLocalDrives(sources);
        if (!TextUtils::EqualsNoCase(source, "local"))
          CMediaManager::GetInstance().GetNetworkLocations(sources);
      }
      if (type == "folder")
      {
        m_pathChosen = CGUIDialogFileBrowser::ShowAndGetDirectory(
            sources, heading, value, TextUtils::EqualsNoCase(option, "writeable"));
      }
      else if (type == "image")
      {
        m_pathChosen = CGUIDialogFileBrowser::ShowAndGetImage(sources, heading, value);
      }
      else
      {
        const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
        std::string mask = Attribute(*setting, "mask");
        // A mask given by the add-on wins, even an empty one. Only without the attribute does the
        // type choose the extensions; plain "file" then has an empty mask.
        if (HasAttribute(*setting, "mask"))
        {
          TextUtils::Replace(mask, "$AUDIO", advanced.GetMusicExtensions());
          TextUtils::Replace(mask, "$VIDEO", advanced.videoExtensions);
          TextUtils::Replace(mask, "$IMAGE", advanced.pictureExtensions);
          TextUtils::Replace(mask, "$EXECUTABLE", ExecutableMask);
        }
        else if (type == "video")
          mask = advanced.videoExtensions;
        else if (type == "audio")
          mask = advanced.GetMusicExtensions();
        else if (type == "executable")
          mask = ExecutableMask;
        bool useThumbs = false, treatAsFolder = false;
        for (const std::string& flag : TextUtils::Split(option, "|"))
        {
          useThumbs = useThumbs || flag == "usethumbs";
          treatAsFolder = treatAsFolder || flag == "treatasfolder";
        }
        m_pathChosen = CGUIDialogFileBrowser::ShowAndGetFile(sources, mask, heading, value,
                                                             useThumbs, treatAsFolder);
      }
      // The label follows only when a path was really picked.
      if (m_pathChosen)
        control->SetLabel2(value);
    }
    else if (type == "date")
    {
      // The date the dialog starts from when nothing is stored yet.
      CDateTime date(1601, 1, 1, 0, 0, 0);
      if (!value.empty())
        date.SetFromDBDate(value);
      SystemTime time;
      date.GetAsSystemTime(time);
      if (CGUIDialogNumeric::ShowAndGetDate(time, heading))
      {
        // Zero-padded and with the year first, so 7 March 2024 is kept as "2024-03-07", the form
        // read back above.
        value = TextUtils::Format("%04i-%02i-%02i", time.wYear, time.wMonth, time.wDay);
        control->SetLabel2(value);
      }
    }
    else if (type == "time")
    {
      SystemTime time;
      // Expects "HH:MM": for "07:45" the hour is taken from position 0 and the minute from
      // position 3. The length check keeps both substr calls within the text.
      if (value.size() >= 5)
      {
        time.wHour = static_cast<uint16_t>(std::atoi(value.substr(0, 2).c_str()));
        time.wMinute = static_cast<uint16_t>(std::atoi(value.substr(3, 2).c_str()));
      }
      if (CGUIDialogNumeric::ShowAndGetTime(time, heading))
      {
        value = TextUtils::Format("%02d:%02d", time.wHour, time.wMinute);
        control->SetLabel2(value);
      }
    }
    else if (type == "addon" && HasAttribute(*setting, "addontype"))
    {
      std::vector<ADDON::TYPE> types;
      // A comma list of type names, blanks allowed. Unknown names are dropped, and if none is left
      // no browser opens.
      for (std::string name : TextUtils::Split(Attribute(*setting, "addontype"), ","))
      {
        TextUtils::Trim(name);
        const ADDON::TYPE addonType = ADDON::TranslateType(name);
        if (addonType != ADDON::ADDON_UNKNOWN)
          types.push_back(addonType);
      }
      if (!types.empty())
      {
        int answer = 0;
        if (TextUtils::EqualsNoCase(Attribute(*setting, "multiselect"), "true"))
        {
          // Several choices are kept in one value as ids joined by commas; the list is split for
          // the browser and joined again only when the answer is 1.
          std::vector<std::string> ids = TextUtils::Split(value, ",");
          answer = CGUIWindowAddonBrowser::ChooseAddons(types, ids, false, true, true, true, false,
                                                        true);
          if (answer == 1)
            value = TextUtils::Join(ids, ",");
        }
        else
          answer = CGUIWindowAddonBrowser::ChooseAddons(types, value, false, true, true, false,
                                                        true);
        if (answer == 1)
          control->SetLabel2(FormatAddonNames(value));
      }
    }
    // Reached after a cancelled editor too, where it writes back the value it started with.
    m_buttonValues[settingId] = value;
    break;
  }
  // Also reached for radio buttons, spins and sliders, which have changed themselves by now;
  // settings that depend on them are enabled or hidden here.
  ApplyConditions();
  return closeDialog;
}

std::string CGUIDialogAddonSettings::FormatAddonNames(const std::string& ids) const
{
  std::string names;
  for (const std::string& id : TextUtils::Split(ids, ","))
  {
    if (!names.empty())
      names += ", ";
    ADDON::AddonPtr addon;
    // An id whose add-on cannot be found is shown as the id itself, so the entry stays visible: a
    // list of two may read "Some Name, other.id".
    if (ADDON::CAddonMgr::GetInstance().GetAddon(id, addon))
      names += addon->Name();
    else
      names += id;
  }
  return names;
}

std::vector<std::string>
CGUIDialogAddonSettings::ListDirectoryValues(const std::string& path, const std::string& mask,
                                             const std::string& option) const
{
  std::vector<std::string> labels;
  if (m_addon == nullptr)
    return labels;
  std::string folder = path;
  std::string root;
  if (folder.find("$PROFILE") != std::string::npos)
  {
    // $PROFILE leads to the add-on's own data folder; any other path is taken as relative to the
    // folder it is installed in. The root is kept for the check below.
    root = m_addon->Profile();
    TextUtils::Replace(folder, "$PROFILE", root);
  }
  else
  {
    root = m_addon->Path();
    folder = PathUtils::AddFileToFolder(root, folder);
  }
  // The definition comes with the add-on: it lists its own folders only.
  if (root.empty() || folder.compare(0, root.size(), root) != 0)
    return labels;
  // A ".." part would pass the comparison above, because the text still begins with the root, and
  // yet lead out of it.
  for (const std::string& part : TextUtils::Split(folder.substr(root.size()), "/"))
    if (part == "..")
      return labels;

  const bool hideExtensions = TextUtils::EqualsNoCase(option, "hideext");
  CFileItemList items;
  XFILE::CDirectory::GetDirectory(folder, items, mask, XFILE::LIST_NO_FILE_FOLDERS);
  for (int i = 0; i < items.Size(); ++i)
  {
    const auto& item = items[i];
    // Folders are left out unless the mask is "/", which asks for them.
    if (item->m_bIsFolder && mask != "/")
      continue;
    std::string label = item->GetLabel();
    // Whatever the extension: the option hides the file type from the list.
    const size_t dot = label.rfind('.');
    // A dot in first place is not an extension: "blue.xml" becomes "blue", while ".theme" stays
    // whole.
    if (hideExtensions && dot != std::string::npos && dot > 0)
      label.erase(dot);
    labels.push_back(label);
  }
  return labels;
}

// The counterpart of BuildControls: reads the controls of the current category back into
// m_settings. It must run while m_currentSection still names the category on screen. A setting
// without a control keeps the value it has.
void CGUIDialogAddonSettings::CollectControlValues()
{
  int controlId = ControlStartSetting;
  for (const TiXmlElement* setting = FirstSettingOfSection(); setting != nullptr;
       setting = setting->NextSiblingElement("setting"), ++controlId)
  {
    const CGUIControl* control = GetControl(controlId);
    if (control == nullptr)
      continue;
    const std::string id = Attribute(*setting, "id");
    const std::string type = Attribute(*setting, "type");
    std::string value;
    switch (control->GetControlType())
    {
      case GuiControlButton:
        // Taken from the pending values, because the label may be masked, decoded or a name in
        // place of an id.
        value = m_buttonValues[id];
        break;
      case GuiControlRadio:
        value = static_cast<const CGUIRadioButtonControl*>(control)->IsSelected() ? "true"
                                                                                  : "false";
        break;
      case GuiControlSettingsSlider:
      {
        const auto* slider = static_cast<const CGUISettingsSliderControl*>(control);
        const std::string option = Attribute(*setting, "option");
        // A float slider is kept with six decimals, so 0.5 becomes "0.500000"; the other kinds are
        // kept as whole numbers.
        if (option.empty() || TextUtils::EqualsNoCase(option, "float"))
          value = TextUtils::Format("%f", slider->GetFloatValue());
        else
          value = TextUtils::Format("%i", slider->GetIntValue());
        break;
      }
      case GuiControlSpinEx:
      {
        const auto* spin = static_cast<const CGUISpinControlEx*>(control);
        // These two keep the text shown; enum and rangeofnum keep the entry's number.
        // AddSettingControl reads them back the same way, so the two must change together.
        if (type == "fileenum" || type == "labelenum")
          value = spin->GetLabel();
        else
          value = TextUtils::Format("%i", spin->GetValue());
        break;
      }
      default:
        break;
    }
    m_settings[id] = value;
  }
}

void CGUIDialogAddonSettings::CommitSettings()
{
  // The category on screen has its latest edits in the controls only. The others were collected
  // when the user left them.
  CollectControlValues();
  for (const auto& [id, value] : m_settings)
    m_addon->UpdateSetting(id, value);
  // Without the flag the new values live in the add-on object only, and storing them is left to
  // the caller.
  if (m_saveToDisk)
    m_addon->SaveSettings();
}

// Resets the settings of all categories, not just the one shown, but in m_settings alone: OK is
// still needed to keep the defaults, and Cancel drops them.
void CGUIDialogAddonSettings::RestoreDefaults()
{
  const TiXmlElement* root = SettingsRoot();
  if (root == nullptr)
    return;
  const TiXmlElement* category = root->FirstChildElement("category");
  if (category == nullptr)
    category = root;
  for (; category != nullptr; category = category->NextSiblingElement("category"))
  {
    for (const TiXmlElement* setting = category->FirstChildElement("setting"); setting != nullptr;
         setting = setting->NextSiblingElement("setting"))
    {
      const std::string id = Attribute(*setting, "id");
      if (id.empty())
        continue;
      const std::string type = Attribute(*setting, "type");
      if (HasAttribute(*setting, "default"))
        m_settings[id] = Attribute(*setting, "default");
      else if (type == "bool")
        m_settings[id] = "false";
      else if (type == "slider" || type == "enum")
        m_settings[id] = "0";
      else
        m_settings[id].clear();
    }
  }
  // Nothing is collected first, on purpose of the reset: the old values in the controls would
  // overwrite the defaults just set.
  BuildControls();
}
