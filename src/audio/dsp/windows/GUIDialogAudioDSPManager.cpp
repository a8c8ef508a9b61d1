/*
 * Shows the modes of the DSP add-ons by type, lets the user switch and reorder them, and writes
 * the result to the database. Update() fills an active and an available list for each type, and
 * m_iCurrentType picks the pair that Active() and Available() return. Clicks on the lists lead to
 * a context menu whose choice OnContextButton() carries out, while cursor keys go through
 * OnActionMove(). Edits mark items with "Changed" and set m_bContainsChanges. SaveList() needs
 * that flag and UpdateDatabase() writes just the marked items, so both must be set before saving.
 */
#include "audio/dsp/windows/GUIDialogAudioDSPManager.h"

#include "application/lib/MessengerServices.h"
#include "audio/dsp/ActiveAEDSPAddon.h"
#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "audio/dsp/ActiveAEDSPMode.h"
#include "audio/dsp/windows/AudioDSPWindowsServices.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogBusy.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogTextViewer.h"
#include "dialogs/GUIDialogYesNo.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "gui/controls/IGUIContainer.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"

namespace ActiveAE
{

namespace
{
constexpr int ControlAvailable = 20;
constexpr int ControlActive = 21;
constexpr int ControlContinuousSaving = 22;
constexpr int ControlApplyChanges = 23;
constexpr int ControlClearActive = 24;
constexpr int ControlModeTypes = 9000;

constexpr int ListAvailable = 0;
constexpr int ListActive = 1;

constexpr int ButtonMove = 5;
constexpr int ButtonActivate = 76;
constexpr int ButtonSettings = 7;
constexpr int ButtonHelp = 107;

// Only one mode of these types may run.
constexpr bool SingleActive(int type)
{
  // These are what ModeTypeFromText() returns for "inputresampling" (0) and "outputresampling"
  // (4); the other types may hold several active modes at once.
  return type == 0 || type == 4;
}

// The menu-hook category of each mode type.
constexpr int MenuHookCategories[CGUIDialogAudioDSPManager::ModeTypes] = {4, 1, 2, 3, 4};
constexpr int MenuHookSettings = 7;

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

std::string AddonString(const CActiveAEDSPAddon& addon, int id)
{
  return id > 0 ? GetServices<AudioDSPWindowsServices>()->getAddonString(addon,
                                                                         static_cast<uint32_t>(id))
                : std::string();
}

bool IsGuiThread()
{
  return GetServices<MIVO::MESSAGING::MessengerServices>()->isApplicationThread();
}

void GuiValueError(const char* where)
{
  CLog::Log(LOGERROR, "DSP Manager - %s - GUI value error", where);
}

// Null when the lookup gives nothing or a window of another type; Update() and SaveList() give up
// in that case.
CGUIDialogBusy* BusyDialog()
{
  return dynamic_cast<CGUIDialogBusy*>(
      CGUIWindowManager::GetInstance().GetWindow(WindowDialogBusy));
}

bool IsActiveMode(const CFileItem& item)
{
  return item.GetProperty("ActiveMode").asBoolean();
}

// Changes the item's marks only; the caller moves it to the available list. Mark and list must
// agree, because UpdateDatabase() stores the mark and not the list it found the item in.
void Deactivate(CFileItem& item)
{
  item.SetProperty("ActiveMode", false);
  item.SetProperty("Changed", true);
}
} // namespace

CGUIDialogAudioDSPManager::CGUIDialogAudioDSPManager()
    : CGUIDialog(WindowDialogAudioDspManager, "DialogAudioDSPManager.xml")
{
  // The lists are created here once and later only emptied, never replaced, because Active() and
  // Available() dereference them without a check.
  for (int type = 0; type < ModeTypes; ++type)
  {
    m_activeItems[type] = std::make_unique<CFileItemList>();
    m_availableItems[type] = std::make_unique<CFileItemList>();
  }
}

CGUIDialogAudioDSPManager::~CGUIDialogAudioDSPManager() = default;

// Compares without regard to case and takes the first match. "undefined" is a known name but gives
// the same -1 as an unknown text, and OnMessage() then keeps the current type.
int CGUIDialogAudioDSPManager::ModeTypeFromText(const std::string& text)
{
  static const std::pair<const char*, int> types[] = {
      {"preprocessing", 1},    {"inputresampling", 0}, {"masterprocessing", 2},
      {"outputresampling", 4}, {"postprocessing", 3},  {"undefined", -1}};
  for (const auto& [name, type] : types)
    if (TextUtils::EqualsNoCase(text, name))
      return type;
  return -1;
}

void CGUIDialogAudioDSPManager::SortAscending(CFileItemList& list)
{
  if (list.GetSortDescription().sortBy != SortByLabel)
    list.Sort(SortByLabel, SortOrderAscending);
}

// OnActionMove() comes first because it passes the moves it takes to the base class itself. When
// it returns true the base must not get the action again, or the list would move twice.
bool CGUIDialogAudioDSPManager::OnAction(const CAction& action)
{
  if (OnActionMove(action))
    return true;
  const bool handled = CGUIDialog::OnAction(action);
  // The lists move their own selection without telling the window, so the
  // type selector is followed after each key it takes.
  if (handled && GetFocusedControlID() == ControlModeTypes)
  {
    CGUIMessage select(GuiMsgItemSelect, GetID(), ControlModeTypes);
    OnMessage(select);
  }
  return handled;
}

void CGUIDialogAudioDSPManager::OnInitWindow()
{
  CGUIDialog::OnInitWindow();
  // The state of an earlier showing is reset here, but m_iCurrentType and m_bContinousSaving keep
  // their values, so the dialog reopens on the type it last showed.
  m_iSelected = 0;
  m_bMovingMode = false;
  m_bContainsChanges = false;

  auto* radio = dynamic_cast<CGUIRadioButtonControl*>(GetControl(ControlContinuousSaving));
  auto* apply = dynamic_cast<CGUIButtonControl*>(GetControl(ControlApplyChanges));
  if (radio == nullptr || apply == nullptr)
  {
    GuiValueError("ActiveAE::CGUIDialogAudioDSPManager::OnInitWindow");
    return;
  }
  SendMessage(m_bContinousSaving ? GuiMsgSetSelected : GuiMsgSetDeselected,
              ControlContinuousSaving);
  SendMessage(m_bContinousSaving ? GuiMsgDisabled : GuiMsgEnabled, ControlApplyChanges);

  Update();
  ShowModeType();
}

// Saving has to come before ClearLists(), since UpdateDatabase() reads the items from the lists.
// With continuous saving this catches changes still pending, such as after a cancelled save;
// otherwise the user is asked, and a no drops them.
void CGUIDialogAudioDSPManager::OnDeinitWindow(int nextWindowID)
{
  if (m_bContainsChanges)
  {
    if (m_bContinousSaving)
      SaveList();
    else if (CGUIDialogYesNo::ShowAndGetInput(CVariant{19098}, CVariant{15079}))
      SaveList();
  }
  ClearLists();
  CGUIDialog::OnDeinitWindow(nextWindowID);
}

void CGUIDialogAudioDSPManager::OnWindowLoaded()
{
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_availableViewControl.Reset();
    m_availableViewControl.SetParentWindow(GetID());
    m_availableViewControl.AddView(GetControl(ControlAvailable));
    m_activeViewControl.Reset();
    m_activeViewControl.SetParentWindow(GetID());
    m_activeViewControl.AddView(GetControl(ControlActive));
  }
  CGUIDialog::OnWindowLoaded();
}

void CGUIDialogAudioDSPManager::OnWindowUnload()
{
  CGUIDialog::OnWindowUnload();
  m_availableViewControl.Reset();
  m_activeViewControl.Reset();
}

bool CGUIDialogAudioDSPManager::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgClicked:
      return OnClick(message);
    case GuiMsgItemSelect:
    {
      if (GetFocusedControlID() != ControlModeTypes)
        break;
      const auto* types = dynamic_cast<const IGUIContainer*>(GetControl(ControlModeTypes));
      const auto item = types != nullptr ? types->GetListItem(0) : nullptr;
      if (item == nullptr)
        break;
      // An entry naming no type would leave the dialog showing one type while
      // acting on none.
      const int type = ModeTypeFromText(item->GetProperty("currentMode").asString());
      if (type >= 0 && type != m_iCurrentType)
      {
        m_iCurrentType = type;
        ShowModeType();
      }
      break;
    }
    case GuiMsgWindowInit:
    case GuiMsgWindowDeinit:
      CGUIDialog::OnMessage(message);
      return true;
    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

bool CGUIDialogAudioDSPManager::OnClick(CGUIMessage& message)
{
  switch (message.GetSenderId())
  {
    case ControlAvailable:
      return OnClickListAvailable(message);
    case ControlActive:
      return OnClickListActive(message);
    case ControlContinuousSaving:
      return OnClickRadioContinousSaving();
    case ControlApplyChanges:
      SaveList();
      return true;
    case ControlClearActive:
      return ClearActiveModes();
    default:
      return false;
  }
}

bool CGUIDialogAudioDSPManager::OnClickListAvailable(CGUIMessage& message)
{
  if (!ValidType())
    return false;
  const int item = m_availableViewControl.GetSelectedItem();
  if (item < 0 || item >= Available().Size())
    return true;
  switch (message.GetParam1())
  {
    case ActionSelectItem:
    case ActionMouseLeftClick:
    case ActionMouseRightClick:
    case ActionContextMenu:
      OnPopupMenu(item, ListAvailable);
      return true;
    default:
      return false;
  }
}

// Has two jobs. Normally a click opens the menu for the selected row; in moving mode a click of
// whatever kind leaves the moved item at its current row and ends the move.
bool CGUIDialogAudioDSPManager::OnClickListActive(CGUIMessage& message)
{
  if (!ValidType())
    return false;
  if (!m_bMovingMode)
  {
    const int item = m_activeViewControl.GetSelectedItem();
    if (item < 0 || item >= Active().Size())
      return true;
    switch (message.GetParam1())
    {
      case ActionSelectItem:
      case ActionMouseLeftClick:
      case ActionMouseRightClick:
      case ActionContextMenu:
        OnPopupMenu(item, ListActive);
        return true;
      default:
        return false;
    }
  }

  if (GetControl(ControlModeTypes) == nullptr || GetControl(ControlApplyChanges) == nullptr ||
      GetControl(ControlClearActive) == nullptr)
  {
    GuiValueError("ActiveAE::CGUIDialogAudioDSPManager::OnClickListActive");
    return false;
  }
  if (m_iSelected >= 0 && m_iSelected < Active().Size())
  {
    // The moved item gets its mark only now, while OnActionMove() has marked the neighbours it
    // passed. This must happen before SaveList(), which would otherwise leave the item's new
    // position unwritten.
    Active().Get(m_iSelected)->Select(false);
    Active().Get(m_iSelected)->SetProperty("Changed", true);
  }
  m_bMovingMode = false;
  m_bContainsChanges = true;
  if (m_bContinousSaving)
    SaveList();
  SendMessage(GuiMsgEnabled, ControlModeTypes);
  SendMessage(GuiMsgEnabled, ControlClearActive);
  if (!m_bContinousSaving)
    SendMessage(GuiMsgEnabled, ControlApplyChanges);
  return true;
}

bool CGUIDialogAudioDSPManager::OnClickRadioContinousSaving()
{
  auto* radio = dynamic_cast<CGUIRadioButtonControl*>(GetControl(ControlContinuousSaving));
  if (radio == nullptr || GetControl(ControlApplyChanges) == nullptr)
  {
    GuiValueError("ActiveAE::CGUIDialogAudioDSPManager::OnClickRadioContinousSaving");
    return false;
  }
  m_bContinousSaving = radio->IsSelected();
  SendMessage(m_bContinousSaving ? GuiMsgDisabled : GuiMsgEnabled, ControlApplyChanges);
  return true;
}

bool CGUIDialogAudioDSPManager::ClearActiveModes()
{
  if (!ValidType() || Active().IsEmpty())
    return true;
  for (int i = 0; i < Active().Size(); ++i)
  {
    const auto item = Active().Get(i);
    Deactivate(*item);
    Available().Add(item);
  }
  // Emptied after the loop and not item by item, so that the index stays valid while the list is
  // walked.
  Active().ClearItems();
  SortAscending(Available());
  ShowLists();
  m_bContainsChanges = true;
  if (m_bContinousSaving)
    SaveList();
  return true;
}

bool CGUIDialogAudioDSPManager::OnPopupMenu(int itemNumber, int listType)
{
  if (!ValidType())
    return false;
  CFileItemList& list = listType == ListActive ? Active() : Available();
  if (itemNumber < 0 || itemNumber >= list.Size())
    return false;
  const auto item = list.Get(itemNumber);
  if (item == nullptr)
    return false;

  item->Select(true);
  CContextMenuButtons buttons;
  if (listType == ListActive)
  {
    if (list.Size() > 1)
      buttons.Add(ButtonMove, 116);
    buttons.Add(ButtonActivate, 24021);
  }
  else if (SingleActive(m_iCurrentType) && !Active().IsEmpty())
    buttons.Add(ButtonActivate, 15080);
  else
    buttons.Add(ButtonActivate, 24022);
  // Any value but 0 adds the entry, so the -1 from helper_GetDialogId() does too;
  // OnContextButton() answers that one with a message.
  if (item->GetProperty("SettingsDialog").asInteger() != 0)
    buttons.Add(ButtonSettings, 15078);
  if (item->GetProperty("Help").asInteger() > 0)
    buttons.Add(ButtonHelp, 15062);

  const int choice = GetServices<ContextMenuServices>()->showAndGetChoice(buttons);
  // The highlight is taken away here even when a move was just chosen, since m_bMovingMode is not
  // set yet; OnContextButton() then selects the item again.
  if (!m_bMovingMode || listType != ListActive || choice != ButtonMove)
    item->Select(false);
  if (choice < 0)
    return true;
  return OnContextButton(itemNumber, choice, listType);
}

bool CGUIDialogAudioDSPManager::OnContextButton(int itemNumber, int button, int listType)
{
  if (!ValidType())
    return false;
  CFileItemList& list = listType == ListActive ? Active() : Available();
  if (itemNumber < 0 || itemNumber >= list.Size())
    return false;
  const auto item = list.Get(itemNumber);
  if (item == nullptr)
    return false;

  const auto services = GetServices<AudioDSPWindowsServices>();
  switch (button)
  {
    case ButtonHelp:
    {
      const auto addon = services->getAddon(
          static_cast<int>(item->GetProperty("AddonId").asInteger()));
      auto* viewer = dynamic_cast<CGUIDialogTextViewer*>(
          CGUIWindowManager::GetInstance().GetWindow(WindowDialogTextViewer));
      if (addon != nullptr && viewer != nullptr)
      {
        viewer->SetHeading(Localized(15062) + " - " + item->GetProperty("Name").asString());
        viewer->SetText(
            AddonString(*addon, static_cast<int>(item->GetProperty("Help").asInteger())));
        viewer->Open();
      }
      break;
    }
    case ButtonActivate:
    {
      if (IsActiveMode(*item))
      {
        Deactivate(*item);
        Active().Remove(itemNumber);
        Available().Add(item);
      }
      else
      {
        // Types 0 and 4 hold one active mode, so the current one goes back to the available list
        // first. This counts on Add() appending, because itemNumber must still point at the chosen
        // item when Remove() is called below.
        if (SingleActive(m_iCurrentType) && !Active().IsEmpty())
        {
          const auto previous = Active().Get(0);
          Deactivate(*previous);
          Available().Add(previous);
          Active().ClearItems();
        }
        // The new mode goes to the end of the order: with two modes active it gets number 3. For
        // the types with a single active mode the list is empty by now, so it gets 1.
        item->SetProperty("Number", Active().Size() + 1);
        item->SetProperty("Changed", true);
        item->SetProperty("ActiveMode", true);
        Available().Remove(itemNumber);
        Active().Add(item);
      }
      m_bContainsChanges = true;
      if (m_bContinousSaving)
        SaveList();
      // SortAscending() would skip a list already marked as sorted by label and leave the added
      // item where it is, so the mark is cleared and the list sorted directly.
      Available().ClearSortState();
      Available().Sort(SortByLabel, SortOrderAscending);
      RenumberActiveModes();
      ShowLists();
      break;
    }
    case ButtonMove:
    {
      if (GetControl(ControlModeTypes) == nullptr || GetControl(ControlApplyChanges) == nullptr ||
          GetControl(ControlClearActive) == nullptr)
      {
        GuiValueError("ActiveAE::CGUIDialogAudioDSPManager::OnContextButton");
        return false;
      }
      // Only starts the move: OnActionMove() does the steps and a click on the active list ends
      // it. The type selector and the clear button are disabled meanwhile, because m_iSelected is
      // an index into the current active list and both would change what it points at.
      m_bMovingMode = true;
      m_iSelected = itemNumber;
      item->Select(true);
      SendMessage(GuiMsgDisabled, ControlModeTypes);
      SendMessage(GuiMsgDisabled, ControlClearActive);
      if (!m_bContinousSaving)
        SendMessage(GuiMsgDisabled, ControlApplyChanges);
      break;
    }
    case ButtonSettings:
    {
      const int hookId = static_cast<int>(item->GetProperty("SettingsDialog").asInteger());
      // This is the -1 from helper_GetDialogId(): a dialog exists but needs playback. A mode with
      // 0 gets no settings entry in the menu.
      if (hookId < 1)
      {
        CGUIDialogOK::ShowAndGetInput(CVariant{19033}, CVariant{0}, CVariant{15040}, CVariant{0});
        break;
      }
      const auto addon = services->getAddon(
          static_cast<int>(item->GetProperty("AddonId").asInteger()));
      if (addon == nullptr)
        break;
      AEDSPMenuHook hook{};
      hook.hookId = hookId;
      hook.category = 0;
      hook.modeNumber = static_cast<uint32_t>(item->GetProperty("AddonModeNumber").asInteger());
      AEDSPMenuCallData data{};
      data.category = 0;
      data.streamId = static_cast<uint32_t>(-1);
      addon->CallMenuHook(hook, data);
      break;
    }
    default:
      break;
  }
  return true;
}

// Handles movement in the active list, in and out of moving mode. False leaves the action to
// OnAction(); true means the base class has already had it through the call below.
bool CGUIDialogAudioDSPManager::OnActionMove(const CAction& action)
{
  if (GetFocusedControlID() != ControlActive || !ValidType())
    return false;

  int id = action.GetID();
  if (id == ActionMouseMove)
  {
    // A mouse move becomes a direction by comparing the selected row with m_iSelected: from row 1
    // to row 4 counts as down, from 4 to 1 as up, and an equal row as no move.
    const int selected = m_activeViewControl.GetSelectedItem();
    if (selected == m_iSelected)
      return false;
    id = m_iSelected < selected ? ActionMoveDown : ActionMoveUp;
  }
  if (id != ActionMoveUp && id != ActionMoveDown && id != ActionPageUp && id != ActionPageDown)
    return false;

  CGUIDialog::OnAction(action);
  const int newIndex = m_activeViewControl.GetSelectedItem();
  if (!m_bMovingMode)
  {
    if (newIndex >= 0)
      m_iSelected = newIndex;
    return true;
  }

  CFileItemList& list = Active();
  const int count = list.Size();
  // The moved item must still be in the list the view shows.
  if (m_iSelected < 0 || m_iSelected >= count || count < 2)
    return true;

  bool up = id == ActionMoveUp || id == ActionPageUp;
  int steps = 1;
  if (up)
  {
    // Moving up from the first row wraps to the end. With four items, the one in row 0 takes three
    // steps down and lands in row 3, while the others each shift up by one and keep their order.
    if (m_iSelected < 1)
    {
      up = false;
      steps = count - 1;
    }
    else
    {
      // As far as the list's own selection went, never past the first row.
      steps = newIndex >= 0 && newIndex < m_iSelected ? m_iSelected - newIndex : 1;
      // Paging up from row 7 to row 2 gives five steps. If the selection did not go up, a single
      // step is taken.
      steps = std::min(steps, m_iSelected);
    }
  }
  else if (m_iSelected >= count - 1)
  {
    // The same wrap the other way: in a list of four, the item in row 3 takes three steps up to
    // row 0.
    up = true;
    steps = count - 1;
  }

  for (int step = 0; step < steps; ++step)
  {
    const int from = m_iSelected;
    const int to = up ? from - 1 : from + 1;
    if (to < 0 || to >= count)
      break;
    const auto moved = list.Get(from);
    const auto neighbour = list.Get(to);
    if (neighbour->GetProperty("Number").asString() != "-")
    {
      // Rows count from 0 and numbers from 1: moving from row 2 to row 1 gives the neighbour
      // number 3 and the moved item number 2.
      neighbour->SetProperty("Number", std::to_string(from + 1));
      moved->SetProperty("Number", std::to_string(to + 1));
      // Its stored position changed too; left unwritten, two modes would
      // share a position and the stored order would differ from the shown.
      neighbour->SetProperty("Changed", true);
    }
    list.Swap(from, to);
    m_iSelected = to;
  }

  SendMessage(GuiMsgSetfocus, ControlActive);
  // The base class moved the list's own selection and the rows were swapped after that, so the
  // view gets the items again and the selection is put back on the moved item.
  m_activeViewControl.SetItems(list);
  m_activeViewControl.SetSelectedItem(m_iSelected);
  return true;
}

void CGUIDialogAudioDSPManager::ShowModeType()
{
  CScopedLock lock(CGraphicContext::GetInstance());
  // During a move the views are left alone; OnActionMove() refreshes the active one itself after
  // each step.
  if (!ValidType() || m_bMovingMode)
    return;
  ShowLists();
}

void CGUIDialogAudioDSPManager::ShowLists()
{
  m_availableViewControl.SetCurrentView(ControlAvailable);
  m_availableViewControl.SetItems(Available());
  m_activeViewControl.SetCurrentView(ControlActive);
  m_activeViewControl.SetItems(Active());
}

void CGUIDialogAudioDSPManager::ClearLists()
{
  m_availableViewControl.Clear();
  m_activeViewControl.Clear();
  for (int type = 0; type < ModeTypes; ++type)
  {
    m_activeItems[type]->Clear();
    m_availableItems[type]->Clear();
  }
}

// Runs after a successful UpdateDatabase(), so that the next save writes just what is changed from
// then on. It covers all types, as the save does.
void CGUIDialogAudioDSPManager::ClearChangedFlags()
{
  for (int type = 0; type < ModeTypes; ++type)
    for (CFileItemList* list : {m_activeItems[type].get(), m_availableItems[type].get()})
      for (int i = 0; i < list->Size(); ++i)
        list->Get(i)->SetProperty("Changed", false);
}

void CGUIDialogAudioDSPManager::RenumberActiveModes()
{
  for (int i = 0; i < Active().Size(); ++i)
    Active().Get(i)->SetProperty("Number", std::to_string(i + 1));
}

// Reloads all types from the database and drops whatever the lists held, unsaved edits included.
// Once opened, the busy dialog has to be closed on each way out.
void CGUIDialogAudioDSPManager::Update()
{
  constexpr const char* where = "ActiveAE::CGUIDialogAudioDSPManager::Update";
  CGUIDialogBusy* busy = BusyDialog();
  if (busy == nullptr)
  {
    GuiValueError(where);
    return;
  }
  busy->Open();
  ClearLists();

  CActiveAEDSPDatabase db;
  if (!db.Open())
  {
    busy->Close();
    CLog::Log(LOGERROR, "DSP Manager - %s - Could not open DSP database for update!", where);
    return;
  }

  const auto services = GetServices<AudioDSPWindowsServices>();
  for (int type = 0; type < ModeTypes; ++type)
  {
    AE_DSP_MODELIST modes;
    db.GetModes(modes, type, [&services](int addonId) { return services->getAddon(addonId); });
    // Starts again at 1 for each type; CreateModeItem() raises it whenever it hands out a
    // position.
    int listNumber = 1;
    for (const AE_DSP_MODEPAIR& mode : modes)
    {
      if (const auto item = CreateModeItem(mode.first, MenuHookCategories[type], &listNumber))
      {
        if (IsActiveMode(*item))
          m_activeItems[type]->Add(item);
        else
          m_availableItems[type]->Add(item);
      }
      if (IsGuiThread())
        CGUIWindowManager::GetInstance().ProcessRenderLoop(false);
    }
    SortAscending(*m_availableItems[type]);
    if (type == 2)
      SortAscending(*m_activeItems[type]);
  }
  db.Close();
  busy->Close();
}

std::shared_ptr<CFileItem>
CGUIDialogAudioDSPManager::CreateModeItem(const std::shared_ptr<CActiveAEDSPMode>& mode,
                                          int menuHookCategory, int* listNumber)
{
  if (listNumber == nullptr || mode == nullptr)
    return nullptr;
  const auto services = GetServices<AudioDSPWindowsServices>();
  const std::string addonName = services->getAddonName(mode->AddonID());
  const auto addon = services->getAddon(mode->AddonID());
  // Without a name or an add-on there is nothing to show, so the mode is skipped and appears in
  // neither list.
  if (addonName.empty() || addon == nullptr)
    return nullptr;

  const std::string name = AddonString(*addon, mode->ModeName());
  // A value below 0 gives a general text, 0 an empty string by way of AddonString(), and one above
  // 0 the add-on's own text.
  const std::string description = mode->ModeDescription() < 0
                                      ? Localized(15063)
                                      : AddonString(*addon, mode->ModeDescription());
  const int dialogId = helper_GetDialogId(mode, *addon, menuHookCategory);

  int position = mode->ModePosition();
  std::shared_ptr<CFileItem> item;
  if (mode->IsEnabled())
  {
    // An enabled mode without a stored position gets the next running number: two modes with
    // position 0 become 1 and 2. Disabled modes keep the position as read and use up no number.
    if (position < 1)
      position = (*listNumber)++;
    item = std::make_shared<CFileItem>(TextUtils::Format("%i:%i:%i:%s", position, mode->AddonID(),
                                                         mode->AddonModeNumber(),
                                                         mode->AddonModeName().c_str()));
  }
  else
    item = std::make_shared<CFileItem>(name);

  item->SetProperty("ActiveMode", mode->IsEnabled());
  item->SetProperty("Number", position);
  item->SetProperty("Name", name);
  item->SetProperty("Description", description);
  item->SetProperty("Help", mode->ModeHelp());
  item->SetProperty("Icon", mode->IconOwnModePath());
  item->SetProperty("SettingsDialog", dialogId);
  item->SetProperty("AddonId", mode->AddonID());
  item->SetProperty("AddonModeNumber", mode->AddonModeNumber());
  item->SetProperty("AddonName", addonName);
  item->SetProperty("Changed", false);
  return item;
}

// Returns the id of the hook that opens the mode's settings, -1 if that hook needs playback, or 0
// if the mode has no settings or no hook matches. A hook of category 7 for this mode wins over the
// category of the type, and its flag is not looked at.
int CGUIDialogAudioDSPManager::helper_GetDialogId(const std::shared_ptr<CActiveAEDSPMode>& mode,
                                                  const CActiveAEDSPAddon& addon,
                                                  int menuHookCategory)
{
  if (!mode->HasSettingsDialogs())
    return 0;
  const auto number = static_cast<uint32_t>(mode->AddonModeNumber());
  for (const AEDSPMenuHook& hook : addon.GetMenuHooks())
    if (hook.category == MenuHookSettings && hook.modeNumber == number)
      return hook.hookId;

  int dialogId = 0;
  // Searches the category of the mode type. One matching hook with a flag settles the result at
  // -1; otherwise the last match wins, so ids 3 and 8, both without a flag, give 8.
  for (const AEDSPMenuHook& hook : addon.GetMenuHooks())
  {
    if (hook.category != menuHookCategory || hook.modeNumber != number)
      continue;
    // A hook that needs playback cannot open from here.
    dialogId = hook.flag != 0 ? -1 : hook.hookId;
    if (dialogId == -1)
      break;
  }
  if (dialogId == 0)
    CLog::Log(LOGERROR,
              "DSP Dialog Manager - %s - Present marked settings dialog of mode %s on addon %s "
              "not found",
              "ActiveAE::CGUIDialogAudioDSPManager::helper_GetDialogId",
              AddonString(addon, mode->ModeName()).c_str(), addon.GetFriendlyName().c_str());
  return dialogId;
}

// Does nothing without a pending change. If the database cannot be opened or the user cancels,
// m_bContainsChanges and the marks on the items stay, so a later save tries again.
void CGUIDialogAudioDSPManager::SaveList()
{
  if (!m_bContainsChanges)
    return;
  CGUIDialogBusy* busy = BusyDialog();
  if (busy == nullptr)
  {
    GuiValueError("ActiveAE::CGUIDialogAudioDSPManager::SaveList");
    return;
  }
  busy->Open();
  if (UpdateDatabase(busy))
  {
    // Comes after UpdateDatabase() has written the modes and closed the database, so the manager
    // hears of the change once it is stored.
    GetServices<AudioDSPWindowsServices>()->triggerModeUpdate(true);
    m_bContainsChanges = false;
    ClearChangedFlags();
  }
  busy->Close();
}

bool CGUIDialogAudioDSPManager::UpdateDatabase(CGUIDialogBusy* busy)
{
  CActiveAEDSPDatabase db;
  if (!db.Open())
  {
    CLog::Log(LOGERROR, "DSP Manager - %s - Could not open DSP database for update!",
              "ActiveAE::CGUIDialogAudioDSPManager::UpdateDatabase");
    return false;
  }

  // Counts all items, marked or not, because the progress below advances for each item visited and
  // not just for those written.
  int total = 0;
  for (int type = 0; type < ModeTypes; ++type)
    total += m_activeItems[type]->Size() + m_availableItems[type]->Size();

  int done = 0;
  for (int type = 0; type < ModeTypes; ++type)
  {
    for (const bool active : {true, false})
    {
      const CFileItemList& list = active ? *m_activeItems[type] : *m_availableItems[type];
      for (int i = 0; i < list.Size(); ++i)
      {
        const auto item = list.Get(i);
        if (item->GetProperty("Changed").asBoolean())
        {
          const int number = static_cast<int>(item->GetProperty("AddonModeNumber").asInteger());
          if (!db.UpdateMode(type, IsActiveMode(*item),
                             static_cast<int>(item->GetProperty("AddonId").asInteger()), number,
                             static_cast<int>(item->GetProperty("Number").asInteger())))
            CLog::Log(LOGERROR, "DSP Manager - Could not update DSP database for %s mode %i - %s!",
                      active ? "active" : "available", number,
                      item->GetProperty("Name").asString().c_str());
        }
        ++done;
        if (busy != nullptr)
        {
          // This is an integer division: item 3 of 8 gives 37. The total cannot be 0 here, since
          // the line is reached only for an item that was counted.
          busy->SetProgress(static_cast<float>(100 * done / total));
          if (busy->IsCanceled())
          {
            // Updates made before the cancel are not taken back here. False keeps the marks, so
            // the next save writes those items again along with the rest.
            db.Close();
            return false;
          }
        }
        if (IsGuiThread())
          CGUIWindowManager::GetInstance().ProcessRenderLoop(false);
      }
    }
  }
  db.Close();
  return true;
}

} // namespace ActiveAE
