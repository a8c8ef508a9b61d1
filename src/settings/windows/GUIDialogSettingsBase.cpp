/*
 * Turns a section of setting definitions into category buttons and rows by copying model controls
 * found in the window, and carries clicks back to the settings. Control ids connect the parts: a
 * category or row id minus its start value is the index into m_categories or m_settingControls. A
 * click is handled at once, or for a delayed row is kept in m_delayedSetting until the timer, a
 * focus change or the closing window sends GuiMsgUpdateItem. Setting callbacks and the timer do
 * not touch controls; they read m_rowIds or m_delayedSetting under m_delayedLock and post a
 * message. Rows are detached whenever their controls are cleared, because a row can outlive its
 * control.
 */
#include "settings/windows/GUIDialogSettingsBase.h"

#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogYesNo.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUIControlGroupList.h"
#include "gui/controls/GUIEditControl.h"
#include "gui/controls/GUIImage.h"
#include "gui/controls/GUILabelControl.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "gui/controls/GUISettingsSliderControl.h"
#include "gui/controls/GUISpinControlEx.h"
#include "gui/controls/GUIToggleButtonControl.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingControl.h"
#include "settings/lib/SettingSection.h"
#include "settings/windows/GUIControlSettings.h"

#include <cstdint>

namespace
{

// These ids must match the controls in the window's XML. Ids 7 to 14 are models:
// BuildDialogControls hides them and only copies of them are shown.
constexpr int ControlHeading = 2;
constexpr int ControlCategories = 3;
constexpr int ControlSettings = 5;
constexpr int ControlDescription = 6;
constexpr int ControlModelButton = 7;
constexpr int ControlModelRadio = 8;
constexpr int ControlModelSpin = 9;
constexpr int ControlModelCategory = 10;
constexpr int ControlModelSeparator = 11;
constexpr int ControlModelEdit = 12;
constexpr int ControlModelSlider = 13;
constexpr int ControlModelGroupTitle = 14;
constexpr int ControlOk = 28;
constexpr int ControlCancel = 29;

// Generated ids are negative, so they stay apart from the positive ids above. The third category
// is -98 and the sixth row is -75. Categories have -100 to -81 to themselves, which is room for 20
// before the first row's id.
constexpr int CategoryStart = -100;
constexpr int SettingStart = -80;

// The window manager's param1 for a window returned to.
constexpr int ReturnToWindow = 9999;

// A parent chain longer than this is a cycle in the definitions.
constexpr int MaxIndentation = 16;

std::string Localized(int id)
{
  // A negative id means no label. Without this check the cast would turn -1 into 4294967295 and
  // look that up.
  if (id < 0)
    return "";
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// Tells whether a translated format can be given to a printf-style call with exactly two strings.
// "%s - %s" passes; "%s" alone, "%d %s" and "%s%s%s" do not.
bool TakesTwoTexts(const std::string& format)
{
  int count = 0;
  // The search resumes two characters on, past the whole pair. So "%%s" is read as an escaped
  // percent sign followed by a plain s, not as a placeholder.
  for (size_t at = format.find('%'); at != std::string::npos; at = format.find('%', at + 2))
  {
    // A percent sign at the very end has no conversion character to read.
    if (at + 1 >= format.size())
      return false;
    if (format[at + 1] == '%')
      continue;
    if (format[at + 1] != 's')
      return false;
    ++count;
  }
  return count == 2;
}

} // namespace

CGUIDialogSettingsBase::CGUIDialogSettingsBase(int windowId, const std::string& xmlFile)
    : CGUIDialog(windowId, xmlFile, DialogModalityType::BLOCKING_MODAL), m_timer(this)
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogSettingsBase::~CGUIDialogSettingsBase()
{
  // The timer's thread reads the delayed row: it ends before any row goes.
  m_timer.Stop(true);
  if (auto* categories = dynamic_cast<CGUIControlGroupList*>(GetControl(ControlCategories)))
    categories->ClearAll();
  // The marked button belonged to the list just cleared, so the pointer must not outlive it.
  m_markedButton = nullptr;
  m_categories.clear();
  // The qualified calls run this class's own versions; in a destructor the derived part is already
  // gone.
  CGUIDialogSettingsBase::ReleaseSettingControls();
  CGUIDialogSettingsBase::DeleteOwnedObjects();
}

// ---- messages ----

bool CGUIDialogSettingsBase::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
    {
      {
        // A change left pending from an earlier showing must not be applied to this one.
        std::lock_guard<std::mutex> lock(m_delayedLock);
        m_delayedSetting.reset();
      }
      // Coming back from another window keeps the current category; a fresh opening starts at the
      // first one.
      if (message.GetParam1() != ReturnToWindow)
      {
        m_iCategory = 0;
        ResetControlStates();
      }
      // The reset setting and the placeholder category are made before the base class handles the
      // message, because building needs them: BuildSettingControls leaves out the reset row when
      // its setting is null, and BuildDialogControls stores a raw pointer to the placeholder.
      if (CanResetSettings())
      {
        m_resetSetting = std::make_unique<CSettingAction>("settings.reset");
        m_resetSetting->SetLabel(10041);
        m_resetSetting->SetHelp(10045);
        m_resetSetting->SetControl(CreateControl("button"));
      }
      m_dummyCategory = std::make_unique<CSettingCategory>("categories.empty");
      m_dummyCategory->SetLabel(10046);
      m_dummyCategory->SetHelp(10047);
      CGUIDialog::OnMessage(message);
      return true;
    }

    case GuiMsgWindowDeinit:
      // The pending change is applied before the rows go.
      ApplyDelayedSetting();
      CGUIDialog::OnMessage(message);
      ReleaseDialogControls();
      return true;

    case GuiMsgClicked:
    {
      const int sender = message.GetSenderId();
      if (sender == ControlOk)
      {
        OnConfirmed();
        Close();
        return true;
      }
      if (sender == ControlCancel)
      {
        OnCancelled();
        Close();
        return true;
      }
      // A click on a row is handled here and then still goes on to the base class, as the case
      // breaks instead of returning.
      if (const auto row = GetSettingControlAt(sender))
        OnSettingControlClicked(row);
      break;
    }

    case GuiMsgFocused:
    {
      // The base class goes first so that the id read next is that of the newly focused control.
      CGUIDialog::OnMessage(message);
      const int focused = GetFocusedControlID();

      std::shared_ptr<CGUIControlBaseSetting> delayed;
      {
        // Copying the pointer under the lock keeps the row alive after the lock is released, even
        // if the member is cleared meanwhile.
        std::lock_guard<std::mutex> lock(m_delayedLock);
        delayed = m_delayedSetting;
      }
      if (delayed && delayed->GetID() != focused)
      {
        // The user has left the delayed row, so its change is not kept waiting for the timer. The
        // 1 marks this as leaving: if the value is then refused, the row is refreshed from its
        // setting.
        m_timer.Stop(false);
        PostUpdate(delayed->GetID(), 1);
      }
      else if (const auto previous = GetSettingControlAt(m_iSetting);
               previous && previous->GetSetting() != nullptr && !previous->IsValid())
      {
        // The row focused before holds an invalid value. With nothing pending for it, the update
        // simply redraws it from its setting.
        PostUpdate(previous->GetID(), 1);
      }

      CVariant description;
      const int categoryCount = static_cast<int>(m_categories.size());
      const int rowCount = static_cast<int>(m_settingControls.size());
      if (focused >= CategoryStart && focused < CategoryStart + categoryCount)
      {
        const int index = focused - CategoryStart;
        CSettingCategory* category = m_categories[static_cast<size_t>(index)];
        // A category whose access condition fails is not entered. m_iCategory has not changed yet,
        // so focus can be sent back to the category still shown.
        if (index != m_iCategory && !category->GetAccessCondition().Check())
        {
          SendMessage(GuiMsgSetfocus, CategoryStart + m_iCategory);
          return false;
        }
        if (index != m_iCategory)
        {
          m_iCategory = index;
          BuildSettingControls();
        }
        description = CVariant(category->GetHelp());
      }
      else if (focused >= SettingStart && focused < SettingStart + rowCount)
      {
        // Remembered so that the next focus change can check whether this row was left with an
        // invalid value.
        m_iSetting = focused;
        if (const CSetting* setting =
                m_settingControls[static_cast<size_t>(focused - SettingStart)]->GetSetting())
          description = CVariant(setting->GetHelp());
      }
      // A control without help text leaves the variant empty, and the description on screen then
      // stays as it was.
      if (description.type() == CVariant::VariantTypeInteger ||
          (description.isString() && !description.asString().empty()))
        SetDescriptionText(description);
      return true;
    }

    case GuiMsgUpdate:
      if (IsActive() && message.GetSenderId() == GetID())
      {
        // The id is read before rebuilding, since that destroys the focused row. Ids are handed
        // out again in the same order, so the same id finds the row at the same position.
        const int focused = GetFocusedControlID();
        BuildSettingControls();
        SendMessage(GuiMsgSetfocus, focused);
      }
      break;

    case GuiMsgUpdateItem:
    {
      std::shared_ptr<CGUIControlBaseSetting> delayed;
      {
        std::lock_guard<std::mutex> lock(m_delayedLock);
        // Moving the pointer out empties the member, so a pending change is applied once even if
        // both the timer and a focus change posted a message for it. The later message finds
        // nothing pending and only refreshes the row.
        if (m_delayedSetting && m_delayedSetting->GetID() == message.GetControlId())
          delayed = std::move(m_delayedSetting);
      }
      if (delayed)
      {
        // A refused value is put back only when the user has left the row (param1 is 1).
        // OnSettingChanged posts another update, which takes the refresh path below because the
        // row is no longer pending.
        if (!delayed->HandleClick() && message.GetParam1() != 0)
          OnSettingChanged(delayed->GetSetting());
        return true;
      }
      if (const auto row = GetSettingControlAt(message.GetControlId());
          row && row->GetSetting() != nullptr)
      {
        row->RefreshControl(false);
        return true;
      }
      break;
    }

    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

bool CGUIDialogSettingsBase::OnAction(const CAction& action)
{
  const int id = action.GetID();
  if (id == ActionSettingsReset)
  {
    ResetAllSettings();
    return true;
  }
  // These ids go straight to the base class, before the spin handling and the auto-close restart
  // below.
  if (id >= 100 && id <= 109)
    return CGUIDialog::OnAction(action);
  // A row of choices shows its arrows, and Left and Right step through the
  // choices as Return on an arrow does; the other rows lead to the
  // categories.
  if (id == ActionMoveLeft || id == ActionMoveRight)
  {
    auto* spin = dynamic_cast<CGUISpinControlEx*>(GetFocusedControl());
    if (spin != nullptr && !spin->IsDisabled())
    {
      if (id == ActionMoveLeft)
        spin->MoveDown();
      else
        spin->MoveUp();
      return true;
    }
  }
  // Any key keeps an auto-closing dialog open.
  if (m_autoCloseStarted)
    m_autoCloseStart = FrameTime();
  return CGUIDialog::OnAction(action);
}

bool CGUIDialogSettingsBase::OnBackAction()
{
  // Going back calls neither OnConfirmed nor OnCancelled, so a subclass must not count on hearing
  // from one of them.
  m_focusOnClose = 0;
  Close();
  return true;
}

void CGUIDialogSettingsBase::DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  // The current category stays marked while the focus is in the rows. The
  // mark's look is set and taken away when the mark moves, and the focus
  // flag alone is lent for the pass, so a page that does not change draws
  // nothing.
  CGUIControl* control = GetFirstFocusableControl(CategoryStart + m_iCategory);
  auto* button = dynamic_cast<CGUIButtonControl*>(control);
  CGUIButtonControl* marked = button != nullptr && !button->HasFocus() ? button : nullptr;
  // The look changes only when the mark moves. The old button is unmarked through its stored
  // pointer, which is why clearing the category list must also clear m_markedButton.
  if (marked != m_markedButton)
  {
    if (m_markedButton != nullptr)
      ShowMarked(*m_markedButton, false);
    if (marked != nullptr)
      ShowMarked(*marked, true);
    m_markedButton = marked;
  }
  if (marked != nullptr)
    marked->SetFocusFlag(true);
  CGUIDialog::DoProcess(currentTime, dirtyregions);
  if (marked != nullptr)
    marked->SetFocusFlag(false);
}

// A toggle button shows the mark by its selected state. A plain button has no such state, so it is
// drawn at about half opacity (0x80 of 0xFF) instead.
void CGUIDialogSettingsBase::ShowMarked(CGUIButtonControl& button, bool marked)
{
  if (auto* toggle = dynamic_cast<CGUIToggleButtonControl*>(&button))
    toggle->SetSelected(marked);
  else
    button.SetAlpha(marked ? 0x80 : 0xFF);
  button.SetInvalid();
}

void CGUIDialogSettingsBase::OnInitWindow()
{
  m_confirmed = false;
  // Gives subclasses the chance to prepare what they show before the base class initialises the
  // window.
  PrepareView();
  CGUIDialog::OnInitWindow();
}

// ---- threads ----

void CGUIDialogSettingsBase::OnSettingChanged(const CSetting* setting)
{
  // Actions hold no value, so there is nothing to redraw for them here. Their property changes,
  // such as being enabled, do reach the row through OnSettingPropertyChanged.
  if (setting == nullptr || setting->GetType() == SettingTypeNone ||
      setting->GetType() == SettingTypeAction)
    return;
  UpdateSettingControl(setting->GetId());
}

void CGUIDialogSettingsBase::OnSettingPropertyChanged(const CSetting* setting,
                                                      const char* propertyName)
{
  if (setting == nullptr || propertyName == nullptr || setting->GetId().empty())
    return;
  UpdateSettingControl(setting->GetId());
}

void CGUIDialogSettingsBase::OnTimeout()
{
  // Only the id is read on the timer's thread; the change itself is applied when the message is
  // handled. The 0 means the user may still be in the row, so a refused value does not trigger a
  // refresh.
  const int id = DelayedRowId();
  if (id != 0)
    PostUpdate(id, 0);
}

void CGUIDialogSettingsBase::ApplyDelayedSetting()
{
  std::shared_ptr<CGUIControlBaseSetting> delayed;
  {
    // The lock covers just the copy. The OnMessage call below takes the same mutex again, and a
    // std::mutex locked twice by one thread would deadlock.
    std::lock_guard<std::mutex> lock(m_delayedLock);
    delayed = m_delayedSetting;
  }
  if (!delayed)
    return;
  m_timer.Stop(false);
  // Handled directly instead of posted: a queued message would arrive after the closing window had
  // released its rows.
  CGUIMessage update(GuiMsgUpdateItem, GetID(), delayed->GetID(), 0);
  OnMessage(update);
}

int CGUIDialogSettingsBase::DelayedRowId() const
{
  std::lock_guard<std::mutex> lock(m_delayedLock);
  // 0 can stand for "nothing pending" because row ids start at -80.
  return m_delayedSetting ? m_delayedSetting->GetID() : 0;
}

// Queues a refresh of one row with the window manager, so callers on other threads need not touch
// controls themselves. param1 is 1 when the user has left the row, otherwise 0.
void CGUIDialogSettingsBase::PostUpdate(int controlId, int param1)
{
  CGUIMessage message(GuiMsgUpdateItem, GetID(), controlId, param1);
  CGUIWindowManager::GetInstance().SendThreadMessage(message, GetID());
}

void CGUIDialogSettingsBase::UpdateSettingControl(const std::string& settingId)
{
  if (settingId.empty())
    return;
  int id = 0;
  {
    std::lock_guard<std::mutex> lock(m_delayedLock);
    // Looks in m_rowIds and not in m_settingControls, because only the map is guarded by the lock
    // and this may run on another thread. A setting without a row in the current category is
    // simply not found.
    const auto found = m_rowIds.find(settingId);
    if (found != m_rowIds.end())
      id = found->second;
  }
  if (id != 0)
    PostUpdate(id, 0);
}

void CGUIDialogSettingsBase::UpdateSettingControl(
    const std::shared_ptr<CGUIControlBaseSetting>& row)
{
  if (row)
    PostUpdate(row->GetID(), 0);
}

// ---- labels ----

std::string CGUIDialogSettingsBase::GetLabelText(int labelId) const
{
  return Localized(labelId);
}

std::string CGUIDialogSettingsBase::GetSettingLabelText(const CSetting* setting) const
{
  return setting != nullptr ? GetLabelText(setting->GetLabel()) : "";
}

void CGUIDialogSettingsBase::SetControlLabel(int controlId, const CVariant& label)
{
  if (GetControl(controlId) == nullptr)
    return;
  std::string text;
  // A string is used as it is. An integer is looked up with GetLabelText first, then in the
  // general strings if that gives nothing. Anything else, including -1, leaves the text empty and
  // so clears the label.
  if (label.isString())
    text = label.asString();
  else if (label.type() == CVariant::VariantTypeInteger && label.asInteger() >= 0)
  {
    const int id = static_cast<int>(label.asInteger());
    text = GetLabelText(id);
    if (text.empty())
      text = Localized(id);
  }
  CGUIMessage message(GuiMsgLabelSet, GetID(), controlId);
  message.SetLabel(text);
  OnMessage(message);
}

void CGUIDialogSettingsBase::SetHeadingText(const CVariant& label)
{
  SetControlLabel(ControlHeading, label);
}

void CGUIDialogSettingsBase::SetDescriptionText(const CVariant& label)
{
  SetControlLabel(ControlDescription, label);
}

// ---- rows ----

std::shared_ptr<CGUIControlBaseSetting>
CGUIDialogSettingsBase::GetSettingControlAt(int controlId) const
{
  // Ids outside the built rows give null, so callers can pass any sender or focus id. Inside the
  // range, -80 is index 0 and -75 is index 5.
  if (controlId < SettingStart ||
      controlId >= SettingStart + static_cast<int>(m_settingControls.size()))
    return nullptr;
  return m_settingControls[static_cast<size_t>(controlId - SettingStart)];
}

std::shared_ptr<CGUIControlBaseSetting>
CGUIDialogSettingsBase::GetSettingControl(const std::string& settingId) const
{
  // Covers the current category only. Separators and group titles have no setting and are passed
  // over.
  for (const auto& row : m_settingControls)
    if (row->GetSetting() != nullptr && row->GetSetting()->GetId() == settingId)
      return row;
  return nullptr;
}

void CGUIDialogSettingsBase::BuildDialogControls(bool buildRows)
{
  ReleaseDialogControls();
  CSettingSection* section = GetSettingsSection();
  if (section == nullptr)
    return;
  SetHeadingText(CVariant(section->GetLabel()));

  m_categories = section->GetCategories(GetShownLevel());
  // The placeholder guarantees at least one category, so index 0 is valid. The vector does not own
  // it; m_dummyCategory does.
  if (m_categories.empty())
    m_categories.push_back(m_dummyCategory.get());

  m_pOriginalSpin = dynamic_cast<CGUISpinControlEx*>(GetControl(ControlModelSpin));
  m_pOriginalSlider = dynamic_cast<CGUISettingsSliderControl*>(GetControl(ControlModelSlider));
  m_pOriginalRadioButton = dynamic_cast<CGUIRadioButtonControl*>(GetControl(ControlModelRadio));
  m_pOriginalCategoryButton = dynamic_cast<CGUIButtonControl*>(GetControl(ControlModelCategory));
  m_pOriginalButton = dynamic_cast<CGUIButtonControl*>(GetControl(ControlModelButton));
  // An edit model made here by an earlier build belongs to this class and is deleted before the
  // pointer is replaced. One found in the window belongs to the window, and the flag tells the two
  // apart.
  if (m_newOriginalEdit)
  {
    delete m_pOriginalEdit;
    m_newOriginalEdit = false;
  }
  m_pOriginalEdit = dynamic_cast<CGUIEditControl*>(GetControl(ControlModelEdit));
  m_pOriginalImage = dynamic_cast<CGUIImage*>(GetControl(ControlModelSeparator));
  m_pOriginalGroupTitle = dynamic_cast<CGUILabelControl*>(GetControl(ControlModelGroupTitle));
  if (m_pOriginalEdit == nullptr && m_pOriginalButton != nullptr)
  {
    // Without an edit model in the window, one is derived from the button model so that edit
    // settings still get a row.
    m_pOriginalEdit = new CGUIEditControl(*m_pOriginalButton);
    m_newOriginalEdit = true;
  }

  for (CGUIControl* model : std::initializer_list<CGUIControl*>{
           m_pOriginalSpin, m_pOriginalSlider, m_pOriginalRadioButton, m_pOriginalCategoryButton,
           m_pOriginalButton, m_pOriginalEdit, m_pOriginalImage, m_pOriginalGroupTitle})
    if (model != nullptr)
      model->SetVisible(false);

  if (m_pOriginalCategoryButton != nullptr)
  {
    auto* list = dynamic_cast<CGUIControlGroupList*>(GetControl(ControlCategories));
    if (list == nullptr)
      return;
    // The model's real type decides which copy is made. Copying a toggle as a plain button would
    // lose its selected state, which ShowMarked uses.
    auto* toggleModel = dynamic_cast<CGUIToggleButtonControl*>(m_pOriginalCategoryButton);
    for (size_t i = 0; i < m_categories.size(); ++i)
    {
      CGUIButtonControl* button = toggleModel != nullptr
                                      ? new CGUIToggleButtonControl(*toggleModel)
                                      : new CGUIButtonControl(*m_pOriginalCategoryButton);
      button->SetLabel(GetLabelText(m_categories[i]->GetLabel()));
      button->SetID(CategoryStart + static_cast<int>(i));
      button->SetVisible(true);
      button->AllocResources();
      list->AddControl(button);
    }
  }

  if (buildRows)
    BuildSettingControls();

  if (m_pOriginalCategoryButton == nullptr)
  {
    // Without category buttons the focus must start in the rows. A default control set to
    // something other than the category list is kept.
    if (m_defaultControl < 1 || m_defaultControl == ControlCategories)
      m_defaultControl = ControlSettings;
  }
  else if (m_defaultControl < 1)
    m_defaultControl = ControlCategories;
}

// Fills the rows for the current category and returns the ids of its settings. An id is included
// even if no control could be made for it; the reset row's id is not.
std::set<std::string> CGUIDialogSettingsBase::BuildSettingControls()
{
  ReleaseSettingControls();
  std::set<std::string> settings;
  if (m_categories.empty())
    return settings;
  // The category list may have become shorter since the index was set, for instance at another
  // shown level.
  if (m_iCategory < 0 || m_iCategory >= static_cast<int>(m_categories.size()))
    m_iCategory = 0;

  auto* area = dynamic_cast<CGUIControlGroupList*>(GetControl(ControlSettings));
  CSettingCategory* category = m_categories[static_cast<size_t>(m_iCategory)];
  if (area == nullptr || category == nullptr)
    return settings;
  SetDescriptionText(CVariant(category->GetHelp()));

  const float width = area->GetWidth();
  // Passed by reference through the helpers below; each row inserted takes the current value and
  // moves it on by one.
  int controlId = SettingStart;
  bool first = true;
  for (const CSettingGroup* group : category->GetGroups(GetShownLevel()))
  {
    if (group == nullptr)
      continue;
    const std::vector<CSetting*> groupSettings = group->GetSettings(GetShownLevel());
    if (groupSettings.empty())
      continue;

    const auto* title = dynamic_cast<const CSettingControlTitle*>(group->GetControl());
    bool separatorHidden = title != nullptr && title->IsSeparatorHidden();
    const bool separatorBelow = title != nullptr && title->IsSeparatorBelowLabel();
    const int label = group->GetLabel();
    // The first group gets no separator above it, and none at all if it has no title. With two
    // untitled groups the rows are: first group's settings, separator, second group's settings.
    if (first)
    {
      if (label <= 0)
        separatorHidden = true;
    }
    else if (!separatorBelow && !separatorHidden)
      AddSeparatorRow(width, controlId);
    if (label > 0)
      AddGroupTitleRow(width, controlId, label);
    if (separatorBelow && !separatorHidden)
      AddSeparatorRow(width, controlId);
    // Cleared only after a group that has settings, so skipped empty groups at the top do not
    // cause a leading separator.
    first = false;

    for (CSetting* setting : groupSettings)
    {
      settings.insert(setting->GetId());
      CreateSettingControl(setting, width, controlId);
    }
  }

  // A category without settings, such as the placeholder, gets no reset row.
  if (CanResetSettings() && !settings.empty() && m_resetSetting)
  {
    AddSeparatorRow(width, controlId);
    CreateSettingControl(m_resetSetting.get(), width, controlId);
  }

  RefreshSettingControls();
  return settings;
}

void CGUIDialogSettingsBase::RefreshSettingControls()
{
  for (const auto& row : m_settingControls)
    if (row->GetSetting() != nullptr && row->GetGUIControl() != nullptr)
      row->RefreshControl(false);
}

CGUIControl* CGUIDialogSettingsBase::CreateSettingControl(CSetting* setting, float width,
                                                          int& controlId)
{
  if (setting == nullptr)
    return nullptr;

  std::string label = GetSettingLabelText(setting);
  // Depth is the number of parents, and each level after the first adds two spaces: a setting with
  // three ancestors is indented by four. The limit ends the walk if parents form a loop.
  int ancestors = 0;
  for (const CSetting* parent = FindSetting(setting->GetParent());
       parent != nullptr && ancestors < MaxIndentation; parent = FindSetting(parent->GetParent()))
    ++ancestors;
  if (ancestors >= 1)
  {
    std::string indentation;
    for (int i = 1; i < ancestors; ++i)
      indentation += "  ";
    // The format comes from the translations, so its placeholders are checked first. One that does
    // not take exactly two strings is replaced by plain indentation and label.
    const std::string format = Localized(168);
    label = TakesTwoTexts(format)
                ? TextUtils::Format(format.c_str(), indentation.c_str(), label.c_str())
                : indentation + label;
  }

  const ISettingControl* control = setting->GetControl();
  if (control == nullptr)
    return nullptr;
  const std::string type = control->GetType();
  CGUIControl* made = nullptr;
  std::shared_ptr<CGUIControlBaseSetting> row;
  // A branch is taken only if its model exists. If none fits, nothing has been allocated, no id is
  // used up and the setting gets no row.
  if (type == "toggle" && m_pOriginalRadioButton != nullptr)
  {
    auto* radio = new CGUIRadioButtonControl(*m_pOriginalRadioButton);
    radio->SetLabel(label);
    made = radio;
    row = std::make_shared<CGUIControlRadioButtonSetting>(radio, controlId, setting);
  }
  else if (type == "spinner" && m_pOriginalSpin != nullptr)
  {
    auto* spin = new CGUISpinControlEx(*m_pOriginalSpin);
    spin->SetText(label);
    made = spin;
    row = std::make_shared<CGUIControlSpinExSetting>(spin, controlId, setting);
  }
  else if (type == "edit" && m_pOriginalEdit != nullptr)
  {
    auto* edit = new CGUIEditControl(*m_pOriginalEdit);
    edit->SetLabel(label);
    made = edit;
    row = std::make_shared<CGUIControlEditSetting>(edit, controlId, setting);
  }
  else if (type == "list" && m_pOriginalButton != nullptr)
  {
    auto* button = new CGUIButtonControl(*m_pOriginalButton);
    button->SetLabel(label);
    made = button;
    row = std::make_shared<CGUIControlListSetting>(button, controlId, setting);
  }
  else if ((type == "button" ||
            (type == "slider" && static_cast<const CSettingControlSlider*>(control)->UsePopup())) &&
           m_pOriginalButton != nullptr)
  {
    // Also serves sliders that open a popup. The cast in the condition relies on the type name
    // having been compared first. If there is no button model, such a slider falls through to the
    // slider branch.
    auto* button = new CGUIButtonControl(*m_pOriginalButton);
    button->SetLabel(label);
    made = button;
    row = std::make_shared<CGUIControlButtonSetting>(button, controlId, setting);
  }
  else if (type == "slider" && m_pOriginalSlider != nullptr)
  {
    auto* slider = new CGUISettingsSliderControl(*m_pOriginalSlider);
    slider->SetText(label);
    made = slider;
    row = std::make_shared<CGUIControlSliderSetting>(slider, controlId, setting);
  }
  else if (type == "range" && m_pOriginalSlider != nullptr)
  {
    auto* slider = new CGUISettingsSliderControl(*m_pOriginalSlider);
    slider->SetText(label);
    made = slider;
    row = std::make_shared<CGUIControlRangeSetting>(slider, controlId, setting);
  }
  if (made == nullptr)
    return nullptr;
  if (control->GetDelayed())
    row->SetDelayed();
  return InsertSettingControl(made, row, width, controlId);
}

CGUIControl*
CGUIDialogSettingsBase::InsertSettingControl(CGUIControl* control,
                                             const std::shared_ptr<CGUIControlBaseSetting>& row,
                                             float width, int& controlId)
{
  if (control == nullptr)
    return nullptr;
  // The row was constructed with this same number, so control, row and position in
  // m_settingControls agree. Every row must be added through here for GetSettingControlAt to work.
  control->SetID(controlId++);
  control->SetVisible(true);
  control->SetWidth(width);
  if (auto* area = dynamic_cast<CGUIControlGroupList*>(GetControl(ControlSettings)))
  {
    control->AllocResources();
    area->AddControl(control);
  }
  else
  {
    // Nobody else would own it.
    row->DetachControl();
    delete control;
  }
  m_settingControls.push_back(row);
  if (row->GetSetting() != nullptr)
  {
    std::lock_guard<std::mutex> lock(m_delayedLock);
    // If an id occurs twice, emplace keeps the first row, the same one GetSettingControl finds.
    m_rowIds.emplace(row->GetSetting()->GetId(), row->GetID());
  }
  return control;
}

void CGUIDialogSettingsBase::AddSeparatorRow(float width, int& controlId)
{
  // Without a model no row is added and controlId does not move, so the ids stay without gaps.
  if (m_pOriginalImage == nullptr)
    return;
  auto* image = new CGUIImage(*m_pOriginalImage);
  InsertSettingControl(image, std::make_shared<CGUIControlSeparatorSetting>(image, controlId),
                       width, controlId);
}

void CGUIDialogSettingsBase::AddGroupTitleRow(float width, int& controlId, int label)
{
  if (m_pOriginalGroupTitle == nullptr)
    return;
  auto* title = new CGUILabelControl(*m_pOriginalGroupTitle);
  title->SetLabel(GetLabelText(label));
  InsertSettingControl(title, std::make_shared<CGUIControlGroupTitleSetting>(title, controlId),
                       width, controlId);
}

void CGUIDialogSettingsBase::ReleaseDialogControls()
{
  if (auto* categories = dynamic_cast<CGUIControlGroupList*>(GetControl(ControlCategories)))
    categories->ClearAll();
  // DoProcess would otherwise unmark a button that the list has already destroyed.
  m_markedButton = nullptr;
  m_categories.clear();
  ReleaseSettingControls();
}

void CGUIDialogSettingsBase::DeleteOwnedObjects()
{
  // Only the edit model made from the button is deleted here. Clearing the pointer and the flag
  // makes a second call harmless.
  if (m_newOriginalEdit)
  {
    delete m_pOriginalEdit;
    m_pOriginalEdit = nullptr;
    m_newOriginalEdit = false;
  }
  m_resetSetting.reset();
  m_dummyCategory.reset();
}

void CGUIDialogSettingsBase::ReleaseSettingControls()
{
  if (auto* area = dynamic_cast<CGUIControlGroupList*>(GetControl(ControlSettings)))
    area->ClearAll();
  // The area has destroyed the controls, but a row may live on in m_delayedSetting or in a message
  // handler's copy, so each must drop its control pointer.
  for (const auto& row : m_settingControls)
    row->DetachControl();
  m_settingControls.clear();
  std::lock_guard<std::mutex> lock(m_delayedLock);
  m_rowIds.clear();
}

// ---- clicks ----

void CGUIDialogSettingsBase::OnSettingControlClicked(
    const std::shared_ptr<CGUIControlBaseSetting>& row)
{
  if (!row)
    return;
  if (CanResetSettings() && row->GetSetting() != nullptr &&
      row->GetSetting()->GetId() == "settings.reset")
  {
    // Takes the same path as the reset key, including its confirmation.
    OnAction(CAction(ActionSettingsReset));
    return;
  }
  if (row->IsDelayed())
  {
    {
      std::lock_guard<std::mutex> lock(m_delayedLock);
      m_delayedSetting = row;
    }
    row->RefreshControl(true);
    // Each further click starts the wait again, so a quick series of clicks is applied once, after
    // the last one.
    if (m_timer.IsRunning())
      m_timer.Restart();
    else
      m_timer.Start(GetChangeDelayMs(), false);
    return;
  }
  // When the row does not accept the click, it is redrawn from the setting's stored value.
  if (!row->HandleClick())
    row->RefreshControl(false);
}

void CGUIDialogSettingsBase::ResetAllSettings()
{
  if (!CGUIDialogYesNo::ShowAndGetInput(CVariant(10041), CVariant(10042)))
    return;
  // m_settingControls holds only the current category's rows, so other categories keep their
  // values.
  for (const auto& row : m_settingControls)
    if (CSetting* setting = row->GetSetting())
      setting->Reset();
}
