/*
 * Edits one smart playlist held in m_playlist, from opening it through changing its rules and
 * settings to saving it. The static entry points and the window-init message fill the playlist,
 * its path and an editing mode, and the mode decides which playlist types are offered. Clicks
 * reach small handlers that change m_playlist first and, for the most part, then call
 * UpdateButtons, which redraws the controls from it, so the playlist and not the controls is the
 * state to trust. The OK handler works out the target file, saves, and clears m_cancelled, which
 * the static entry points turn into their result.
 */
#include "dialogs/library/GUIDialogSmartPlaylistEditor.h"

#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Util.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/library/GUIDialogSmartPlaylistRule.h"
#include "filesystem/File.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "playlists/PartyModeManager.h"
#include "playlists/smart/SmartPlayListRule.h"
#include "settings/Settings.h"

#include <array>

namespace
{

// These ids must match the controls in SmartPlaylistEditor.xml, since messages are sent and clicks
// recognised by number alone.
constexpr int ControlHeading = 2;
constexpr int ControlRuleList = 10;
constexpr int ControlName = 12;
constexpr int ControlRuleAdd = 13;
constexpr int ControlRuleRemove = 14;
constexpr int ControlRuleEdit = 15;
constexpr int ControlMatch = 16;
constexpr int ControlLimit = 17;
constexpr int ControlOrderField = 18;
constexpr int ControlOrderDirection = 19;
constexpr int ControlOk = 20;
constexpr int ControlCancel = 21;
constexpr int ControlPlaylistType = 22;
constexpr int ControlGroupBy = 23;
constexpr int ControlGroupMixed = 24;

constexpr const char* PartyMusicFile = "PartyMode.xsp";
constexpr const char* PartyVideoFile = "PartyMode-Video.xsp";

// One playlist type in its three forms: the value its spinner entry carries, the text stored in
// the playlist, and the id of the localized string shown.
struct TypeRow
{
  int number;
  const char* text;
  int label;
};

// The numbering carries meaning: OnWindowInitWithPath takes 1 to 3 as music and everything above
// as video, so renumbering or inserting a type changes the mode a playlist opens in.
constexpr std::array<TypeRow, 8> Types{{{1, "songs", 134},
                                        {2, "albums", 132},
                                        {3, "artists", 133},
                                        {4, "mixed", 20395},
                                        {5, "musicvideos", 20389},
                                        {6, "movies", 20342},
                                        {7, "tvshows", 20343},
                                        {8, "episodes", 20360}}};

// The limit spinner uses these numbers directly as entry values; OnWindowLoaded puts a further
// entry with value 0 in front of them.
constexpr std::array<int, 7> Limits{10, 25, 50, 100, 250, 500, 1000};

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// The first number of a list is also the fallback: OnInitWindow switches to it when the playlist's
// type is not offered. An unknown mode gives an empty list, which leaves the type spinner without
// entries and the type without that check.
std::vector<int> OfferedTypes(const std::string& mode)
{
  if (mode == "partymusic")
    return {1, 4};
  if (mode == "partyvideo")
    return {5, 4};
  if (mode == "music")
    return {1, 2, 3, 4};
  if (mode == "video")
    return {6, 7, 8, 5, 4};
  return {};
}

// The bare file name is resolved to its user data path first, so a playlist with the same name in
// another folder does not count as the party-mode one.
bool IsPartyModeFile(const std::string& path, const char* file)
{
  return PathUtils::PathEquals(path, CPartyModeManager::GetUserDataItem(file));
}

// Neither the index nor the cast is checked. The caller must pass an index below the rule count,
// as OnRuleList does by testing it and UpdateButtons by its loop, and the combination must hold
// only smart playlist rules.
CSmartPlaylistRule& RuleAt(CSmartPlaylist& playlist, size_t index)
{
  return static_cast<CSmartPlaylistRule&>(*playlist.GetRuleCombination().m_rules[index]);
}

// The spinner's forward arrow is selected whenever it is filled, whatever
// a key left selected before: Right moves on to the next control at once
// and Return steps the value forward, as in the content dialog.
void SelectForwardArrow(CGUIWindow& editor, int control)
{
  // The select message carries a value as well as the button, so the current value is read first
  // and sent back with it; otherwise choosing the arrow would also change the spinner's choice.
  CGUIMessage current(GuiMsgItemSelected, editor.GetID(), control);
  editor.OnMessage(current);
  CGUIMessage forward(GuiMsgItemSelect, editor.GetID(), control, current.GetParam1(),
                      CGUISpinControl::SPIN_BUTTON_UP);
  editor.OnMessage(forward);
}

// The result can be null when no such window is registered; both static entry points test for it
// and return false.
CGUIDialogSmartPlaylistEditor* Editor()
{
  return CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSmartPlaylistEditor>(
      WindowDialogSmartPlaylistEditor);
}

} // namespace

CGUIDialogSmartPlaylistEditor::CGUIDialogSmartPlaylistEditor()
    : CGUIDialog(WindowDialogSmartPlaylistEditor, "SmartPlaylistEditor.xml"),
      m_ruleLabels(std::make_unique<CFileItemList>())
{
  // Because the window stays in memory, its controls and members outlive one editing session.
  // Whatever depends on the playlist must therefore be set again in OnInitWindow, not just in
  // OnWindowLoaded.
  SetLoadType(KEEP_IN_MEMORY);
}

CGUIDialogSmartPlaylistEditor::~CGUIDialogSmartPlaylistEditor() = default;

// An unknown text gives 1, and the reverse conversion gives "songs" for an unknown number, so
// passing a type through both yields one from the table.
int CGUIDialogSmartPlaylistEditor::ConvertType(const std::string& type)
{
  for (const TypeRow& row : Types)
    if (type == row.text)
      return row.number;
  return 1;
}

std::string CGUIDialogSmartPlaylistEditor::ConvertType(int type)
{
  for (const TypeRow& row : Types)
    if (type == row.number)
      return row.text;
  return "songs";
}

// Gives -1 for a number outside the table; OnInitWindow passes only numbers from OfferedTypes,
// which are all in it.
int CGUIDialogSmartPlaylistEditor::GetLocalizedType(int type)
{
  for (const TypeRow& row : Types)
    if (type == row.number)
      return row.label;
  return -1;
}

// The empty path marks the playlist as new, which makes OnOK derive a file name. The members are
// set before Open because OnInitWindow reads them, and m_cancelled is read after Open has
// returned, when the handler that closed the dialog has set it.
bool CGUIDialogSmartPlaylistEditor::NewPlaylist(const std::string& type)
{
  CGUIDialogSmartPlaylistEditor* editor = Editor();
  if (editor == nullptr)
    return false;
  editor->m_path.clear();
  editor->m_playlist = CSmartPlaylist();
  editor->m_mode = type;
  editor->Initialize();
  editor->Open();
  return !editor->m_cancelled;
}

bool CGUIDialogSmartPlaylistEditor::EditPlaylist(const std::string& path, const std::string& type)
{
  CGUIDialogSmartPlaylistEditor* editor = Editor();
  if (editor == nullptr)
    return false;
  // The caller's type is only the starting point: a party-mode path overrides it, whatever was
  // passed.
  editor->m_mode = type;
  if (IsPartyModeFile(path, PartyMusicFile))
    editor->m_mode = "partymusic";
  if (IsPartyModeFile(path, PartyVideoFile))
    editor->m_mode = "partyvideo";

  // Loading goes into a local playlist, so when a file cannot be loaded and false is returned,
  // m_playlist and m_path still hold what they held before.
  CSmartPlaylist playlist;
  if (!playlist.Load(CURL(path)))
  {
    if (!TextUtils::StartsWithNoCase(editor->m_mode, "party"))
      return false;
    // A party-mode playlist that does not exist yet starts empty.
    playlist.SetType(editor->m_mode == "partymusic" ? "songs" : "musicvideos");
  }
  editor->m_playlist = playlist;
  editor->m_path = path;
  editor->Initialize();
  editor->Open();
  return !editor->m_cancelled;
}

// Going back counts as cancelling; the flag is set before closing so that NewPlaylist or
// EditPlaylist returns false.
bool CGUIDialogSmartPlaylistEditor::OnBackAction()
{
  m_cancelled = true;
  Close();
  return true;
}

// Prepares the same members as EditPlaylist when the window is opened by a message that carries a
// path. On false the init message stops there and the base class never starts the dialog.
bool CGUIDialogSmartPlaylistEditor::OnWindowInitWithPath(const std::string& path)
{
  bool partyMusic = false;
  bool partyVideo = false;
  if (IsPartyModeFile(path, PartyMusicFile))
    partyMusic = true;
  else if (IsPartyModeFile(path, PartyVideoFile))
    partyVideo = true;

  if (partyMusic || partyVideo)
  {
    // A party-mode file that does not exist yet is edited from empty.
    if (XFILE::CFile::Exists(path) && !m_playlist.Load(path))
      return false;
  }
  else if (!m_playlist.Load(path))
    return false;

  m_path = path;
  // Outside party mode the mode follows from the loaded type: "albums" is 2 and gives "music",
  // while "movies" is 6 and "mixed" is 4, and both give "video".
  if (partyMusic)
    m_mode = "partymusic";
  else if (partyVideo)
    m_mode = "partyvideo";
  else
    m_mode = ConvertType(m_playlist.GetType()) <= 3 ? "music" : "video";
  return true;
}

// Clicks handled here return true and end there; other messages go on to the base class. The
// helpers also send their own queries and updates through this method, so a message type added to
// the switch affects them too.
bool CGUIDialogSmartPlaylistEditor::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgClicked:
    {
      const int control = message.GetSenderId();
      switch (control)
      {
        case ControlRuleList:
        {
          // For the rule list the first parameter holds the action that caused the click. Only
          // select and left click open the rule editor; other actions are left to the base class.
          const int action = message.GetParam1();
          if (action != ActionSelectItem && action != ActionMouseLeftClick)
            break;
          OnRuleList(GetSelectedItem());
          return true;
        }
        case ControlName:
        {
          // The name is copied into the playlist when the edit control reports a change, because
          // OnOK takes it from there and not from the control.
          std::string name;
          GetControlLabel(ControlName, name);
          m_playlist.SetName(name);
          return true;
        }
        case ControlRuleAdd:
          OnRuleAdd();
          return true;
        case ControlRuleRemove:
          OnRuleRemove(GetSelectedItem());
          return true;
        case ControlRuleEdit:
          OnRuleList(GetSelectedItem());
          return true;
        case ControlMatch:
          OnMatch();
          return true;
        case ControlLimit:
          OnLimit();
          return true;
        case ControlOrderField:
          OnOrder();
          return true;
        case ControlOrderDirection:
          OnOrderDirection();
          return true;
        case ControlOk:
          OnOK();
          return true;
        case ControlCancel:
          OnCancel();
          return true;
        case ControlPlaylistType:
          OnType();
          return true;
        case ControlGroupBy:
          OnGroupBy();
          return true;
        case ControlGroupMixed:
          OnGroupMixed();
          return true;
        default:
          break;
      }
      break;
    }
    case GuiMsgFocused:
    {
      // Remove and Edit act on the list's selected rule although the focus has left the list, so
      // that rule is marked while either has the focus. Any other focus clears the mark.
      const int focused = message.GetControlId();
      if (focused == ControlRuleRemove || focused == ControlRuleEdit)
        HighlightItem(GetSelectedItem());
      else
      {
        // The remove button is refreshed from the list's selection before HighlightItem sends the
        // list -1.
        if (focused == ControlRuleList)
          UpdateRuleControlButtons();
        HighlightItem(-1);
      }
      return CGUIWindow::OnMessage(message);
    }
    case GuiMsgWindowInit:
    {
      // The path is loaded before the base class handles the message, since OnInitWindow needs the
      // mode and playlist. An empty path keeps what NewPlaylist or EditPlaylist has set.
      const std::string path = message.GetStringParam();
      if (!path.empty() && !OnWindowInitWithPath(path))
        return false;
      break;
    }
    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

// The rule is edited as a copy and written back only when EditRule returns true, so a cancelled
// edit leaves the stored rule alone. Editing the placeholder turns it into a real rule in place.
void CGUIDialogSmartPlaylistEditor::OnRuleList(int item)
{
  auto& rules = m_playlist.GetRuleCombination().m_rules;
  // The list can report -1 or an index the rules no longer have; both are ignored.
  if (item < 0 || item >= static_cast<int>(rules.size()))
    return;
  CSmartPlaylistRule& stored = RuleAt(m_playlist, static_cast<size_t>(item));
  CSmartPlaylistRule rule;
  rule.m_field = stored.m_field;
  rule.m_operator = stored.m_operator;
  rule.m_values = stored.m_values;
  if (CGUIDialogSmartPlaylistRule::EditRule(rule, m_playlist.GetType()))
  {
    stored.m_field = rule.m_field;
    stored.m_operator = rule.m_operator;
    stored.m_values = rule.m_values;
  }
  UpdateButtons();
}

void CGUIDialogSmartPlaylistEditor::OnRuleAdd()
{
  CSmartPlaylistRule rule;
  if (CGUIDialogSmartPlaylistRule::EditRule(rule, m_playlist.GetType()))
  {
    auto& rules = m_playlist.GetRuleCombination().m_rules;
    // A lone rule with FieldNone is the placeholder that UpdateButtons adds to an empty playlist.
    // It is overwritten, not joined, or it would stay beside the first real rule.
    if (rules.size() == 1 && rules[0]->m_field == FieldNone)
    {
      rules[0]->m_field = rule.m_field;
      rules[0]->m_operator = rule.m_operator;
      rules[0]->m_values = rule.m_values;
    }
    else
      m_playlist.GetRuleCombination().AddRule(rule);
  }
  UpdateButtons();
}

void CGUIDialogSmartPlaylistEditor::OnRuleRemove(int item)
{
  auto& rules = m_playlist.GetRuleCombination().m_rules;
  if (item < 0 || item >= static_cast<int>(rules.size()))
    return;
  rules.erase(rules.begin() + item);
  // UpdateButtons must come before the size is read, as it rebuilds m_ruleLabels from the
  // remaining rules. Removing index 2 of three leaves two labels, so the mark moves to 1. Removing
  // the only rule brings back the placeholder, so there is at least one label and the index cannot
  // fall below 0.
  UpdateButtons();
  if (item >= m_ruleLabels->Size())
    item = m_ruleLabels->Size() - 1;
  HighlightItem(item);
  if (m_ruleLabels->Size() <= 1)
    SendMessage(GuiMsgSetfocus, ControlRuleAdd);
}

void CGUIDialogSmartPlaylistEditor::OnMatch()
{
  // Value 0 of the spinner stands for matching all rules and 1 for the other choice, as filled in
  // by OnWindowLoaded and selected in OnInitWindow.
  m_playlist.SetMatchAllRules(SpinValue(ControlMatch) == 0);
  UpdateButtons();
}

void CGUIDialogSmartPlaylistEditor::OnLimit()
{
  m_playlist.SetLimit(SpinValue(ControlLimit));
  UpdateButtons();
}

void CGUIDialogSmartPlaylistEditor::OnOrder()
{
  m_playlist.SetOrder(static_cast<SortBy>(SpinValue(ControlOrderField)));
  UpdateButtons();
}

void CGUIDialogSmartPlaylistEditor::OnOrderDirection()
{
  // Any order other than descending, including an unset one, becomes descending at the first
  // press.
  m_playlist.SetOrderDirection(m_playlist.GetOrderDirection() != SortOrderDescending
                                   ? SortOrderDescending
                                   : SortOrderAscending);
  UpdateButtons();
}

void CGUIDialogSmartPlaylistEditor::OnGroupBy()
{
  const Field group = static_cast<Field>(SpinValue(ControlGroupBy));
  m_playlist.SetGroup(CSmartPlaylistRule::TranslateGroup(group));
  // The mixed setting is dropped along with a group that supports it; UpdateButtons disables its
  // control for the new group, so it could not be switched off there.
  if (m_playlist.IsGroupMixed() && !CSmartPlaylistRule::CanGroupMix(group))
    m_playlist.SetGroupMixed(false);
  UpdateButtons();
}

void CGUIDialogSmartPlaylistEditor::OnGroupMixed()
{
  m_playlist.SetGroupMixed(!m_playlist.IsGroupMixed());
  UpdateButtons();
}

void CGUIDialogSmartPlaylistEditor::OnType()
{
  // The orders and groups on offer depend on the type, which is why the type is stored before
  // UpdateButtons refills both spinners.
  m_playlist.SetType(ConvertType(SpinValue(ControlPlaylistType)));
  UpdateButtons();
}

// The new file is written before the old one is removed, so a failed save keeps the old file. A
// failed removal is only logged and still counts as saved. Equal paths skip the removal, which
// would delete the file just written.
bool CGUIDialogSmartPlaylistEditor::SaveTo(const std::string& path, const std::string& oldPath)
{
  if (!m_playlist.Save(path))
    return false;
  if (!oldPath.empty() && oldPath != path && !XFILE::CFile::Delete(oldPath))
    CLog::Log(LOGWARNING, "CGUIDialogSmartPlaylistEditor::OnOK: could not remove %s",
              oldPath.c_str());
  return true;
}

void CGUIDialogSmartPlaylistEditor::OnOK()
{
  const std::string folder = CSettings::Get().GetString(CSettings::SETTING_SYSTEM_PLAYLISTSPATH);
  std::string path = m_path;
  std::string oldPath;
  if (path.empty())
  {
    // One file name inside the playlists folder: separators, "." and ".."
    // are made legal.
    const auto fileFor = [&](const std::string& name) {
      std::string file = PathUtils::AddFileToFolder(
          PathUtils::AddFileToFolder(folder, m_playlist.GetSaveLocation()),
          CUtil::MakeLegalFileName(name, CUtil::LegalWin32Compat));
      // The extension is added only when absent: "mix" becomes "mix.xsp" and "mix.xsp" stays as it
      // is.
      if (!PathUtils::HasExtension(file, ".xsp"))
        file += ".xsp";
      return file;
    };
    // The name given above names the file: it is asked for again only when
    // there is none, or when a playlist of that name exists already.
    std::string name = CUtil::MakeLegalFileName(m_playlist.GetName(), CUtil::LegalWin32Compat);
    // The keyboard opens only if the first test holds, so a given name whose file is free is used
    // without asking. Cancelling the keyboard leaves the editor open with nothing saved.
    if ((name.empty() || XFILE::CFile::Exists(fileFor(name))) &&
        !CKeyboardDialogs::ShowAndGetInput(name, CVariant{16013}, false, false))
      return;
    path = fileFor(name);
  }
  else if (!folder.empty() && TextUtils::StartsWith(path, folder))
  {
    // The location is the part between folder and file name, the folder being taken to end in a
    // slash. For folder "P/" and path "P/music/a.xsp", length is 13 - 2 - 5 = 6, and the 5
    // characters from position 2 are "music". For "P/a.xsp" length is 0 and the location is empty;
    // the test keeps length - 1 from wrapping around. A playlist outside the folder never gets
    // here and is saved where it is.
    const std::string file = PathUtils::GetFileName(path);
    const size_t length = path.size() - folder.size() - file.size();
    const std::string location = length >= 1 ? path.substr(folder.size(), length - 1)
                                             : std::string();
    if (location != m_playlist.GetSaveLocation())
    {
      // The type moved across music, video and mixed: the file follows it.
      oldPath = path;
      path = PathUtils::AddFileToFolder(
          PathUtils::AddFileToFolder(folder, m_playlist.GetSaveLocation()), file);
    }
  }

  if (!SaveTo(path, oldPath))
  {
    CLog::Log(LOGERROR, "CGUIDialogSmartPlaylistEditor::OnOK: could not save %s", path.c_str());
    CGUIDialogOK::ShowAndGetInput(CVariant{257}, CVariant{21442});
    // The editor stays open after a failed save, with m_path unchanged, so the user can try again
    // or cancel.
    return;
  }
  m_path = path;
  m_cancelled = false;
  Close();
}

void CGUIDialogSmartPlaylistEditor::OnCancel()
{
  m_cancelled = true;
  Close();
}

bool CGUIDialogSmartPlaylistEditor::IsPartyMode() const
{
  return m_mode == "partymusic" || m_mode == "partyvideo";
}

// Redraws the controls from m_playlist. It may add a rule itself, so afterwards the playlist has
// at least one.
void CGUIDialogSmartPlaylistEditor::UpdateButtons()
{
  SendMessage(GuiMsgEnabled, ControlOk);

  auto& rules = m_playlist.GetRuleCombination().m_rules;
  // An empty playlist gets a placeholder rule with FieldNone, so that the list has a row to select
  // and edit. OnRuleAdd and UpdateRuleControlButtons recognise it by that field.
  if (rules.empty())
  {
    CSmartPlaylistRule placeholder;
    placeholder.m_field = FieldNone;
    placeholder.m_operator = CDatabaseQueryRule::OPERATOR_CONTAINS;
    m_playlist.GetRuleCombination().AddRule(placeholder);
  }

  CGUIMessage name(GuiMsgLabel2Set, GetID(), ControlName);
  if (IsPartyMode())
  {
    name.SetLabel(16035);
    OnMessage(name);
    SendMessage(GuiMsgDisabled, ControlName);
  }
  else
  {
    name.SetLabel(m_playlist.GetName());
    OnMessage(name);
    // The window stays loaded: a party-mode playlist edited before would
    // leave the name disabled.
    SendMessage(GuiMsgEnabled, ControlName);
  }

  UpdateRuleControlButtons();
  // Matching all or any makes a difference only from two rules on.
  SendMessage(rules.size() > 1 ? GuiMsgEnabled : GuiMsgDisabled, ControlMatch);

  // The selection is read before the list is reset and given back after the new labels are bound;
  // read later, it would no longer be the user's.
  const int selected = GetSelectedItem();
  SendMessage(GuiMsgLabelReset, ControlRuleList);
  m_ruleLabels->Clear();
  for (size_t i = 0; i < rules.size(); ++i)
  {
    const CSmartPlaylistRule& rule = RuleAt(m_playlist, i);
    auto item = std::make_shared<CFileItem>("", false);
    item->SetLabel(rule.m_field == FieldNone ? Localized(21423) : rule.GetLocalizedRule());
    m_ruleLabels->Add(item);
  }
  CGUIMessage bind(GuiMsgLabelBind, GetID(), ControlRuleList, 0, 0, m_ruleLabels.get());
  OnMessage(bind);
  SendMessage(GuiMsgItemSelect, ControlRuleList, selected);

  SendMessage(m_playlist.GetOrderDirection() == SortOrderDescending ? GuiMsgSetDeselected
                                                                    : GuiMsgSetSelected,
              ControlOrderDirection);

  SpinLabels orders;
  for (SortBy order : CSmartPlaylistRule::GetOrders(m_playlist.GetType()))
    orders.emplace_back(Localized(SortUtils::GetSortLabel(order)), static_cast<int>(order));
  // The first parameter is the value to select, here the SortBy number that OnOrder later casts
  // back. The group spinner works the same way with Field numbers.
  CGUIMessage orderLabels(GuiMsgSetLabels, GetID(), ControlOrderField,
                          static_cast<int>(m_playlist.GetOrder()), 0, &orders);
  OnMessage(orderLabels);

  const std::vector<Field> groups = CSmartPlaylistRule::GetGroups(m_playlist.GetType());
  SpinLabels groupLabels;
  for (Field group : groups)
    groupLabels.emplace_back(CSmartPlaylistRule::GetLocalizedGroup(group), static_cast<int>(group));
  const Field current = CSmartPlaylistRule::TranslateGroup(m_playlist.GetGroup());
  CGUIMessage groupMessage(GuiMsgSetLabels, GetID(), ControlGroupBy, static_cast<int>(current), 0,
                           &groupLabels);
  OnMessage(groupMessage);
  for (int spinner : {ControlOrderField, ControlGroupBy})
    SelectForwardArrow(*this, spinner);

  SendMessage(m_playlist.IsGroupMixed() ? GuiMsgSetSelected : GuiMsgSetDeselected,
              ControlGroupMixed);

  // With no group, or a single one that cannot be mixed, there is nothing to choose, so both
  // controls are disabled.
  if (groups.empty() || (groups.size() == 1 && !CSmartPlaylistRule::CanGroupMix(groups[0])))
  {
    SendMessage(GuiMsgDisabled, ControlGroupBy);
    SendMessage(GuiMsgDisabled, ControlGroupMixed);
  }
  else
  {
    SendMessage(GuiMsgEnabled, ControlGroupBy);
    SendMessage(CSmartPlaylistRule::CanGroupMix(current) ? GuiMsgEnabled : GuiMsgDisabled,
                ControlGroupMixed);
  }
}

void CGUIDialogSmartPlaylistEditor::UpdateRuleControlButtons()
{
  const auto& rules = m_playlist.GetRuleCombination().m_rules;
  const int selected = GetSelectedItem();
  // UpdateButtons calls this before it binds the new labels, so after a removal the list may still
  // report an index past the end; the range tests must stand before the lookup. The placeholder
  // cannot be removed.
  const bool removable = !rules.empty() && selected >= 0 &&
                         selected < static_cast<int>(rules.size()) &&
                         rules[static_cast<size_t>(selected)]->m_field != FieldNone;
  SendMessage(removable ? GuiMsgEnabled : GuiMsgDisabled, ControlRuleRemove);
}

// Marks at most one rule, and none for -1 or an index past the end. The mark on the item is
// separate from the list's own selection, which the message sets.
void CGUIDialogSmartPlaylistEditor::HighlightItem(int item)
{
  for (int i = 0; i < m_ruleLabels->Size(); ++i)
    m_ruleLabels->Get(i)->Select(false);
  if (item >= 0 && item < m_ruleLabels->Size())
    m_ruleLabels->Get(item)->Select(true);
  SendMessage(GuiMsgItemSelect, ControlRuleList, item);
}

// The control answers by writing its value into the same message, whose first parameter is then
// read back. It serves the rule list as well, where the value is the selected index.
int CGUIDialogSmartPlaylistEditor::SpinValue(int controlId)
{
  CGUIMessage message(GuiMsgItemSelected, GetID(), controlId);
  OnMessage(message);
  return message.GetParam1();
}

int CGUIDialogSmartPlaylistEditor::GetSelectedItem()
{
  return SpinValue(ControlRuleList);
}

// Fills the spinners whose entries are the same for every playlist. The playlist's own choices are
// selected in OnInitWindow, which runs for each opening.
void CGUIDialogSmartPlaylistEditor::OnWindowLoaded()
{
  CGUIDialog::OnWindowLoaded();
  SendMessage(GuiMsgSetType, ControlName, 0, 16012);

  SpinLabels match{{Localized(21425), 0}, {Localized(21426), 1}};
  CGUIMessage matchMessage(GuiMsgSetLabels, GetID(), ControlMatch,
                           m_playlist.GetMatchAllRules() ? 0 : 1, 0, &match);
  OnMessage(matchMessage);

  SpinLabels limits{{Localized(21428), 0}};
  for (int limit : Limits)
    limits.emplace_back(CLocalizedFormat::Format(21436, {int64_t{limit}}), limit);
  CGUIMessage limitMessage(GuiMsgSetLabels, GetID(), ControlLimit, 0, 0, &limits);
  OnMessage(limitMessage);
}

void CGUIDialogSmartPlaylistEditor::OnInitWindow()
{
  // Clears the result left over from the previous session in this same window.
  m_cancelled = false;
  SendMessage(GuiMsgItemSelect, ControlLimit, m_playlist.GetLimit());
  // The window stays loaded between playlists: the match shown at loading
  // would be the first playlist's.
  SendMessage(GuiMsgItemSelect, ControlMatch, m_playlist.GetMatchAllRules() ? 0 : 1);

  const std::vector<int> offered = OfferedTypes(m_mode);
  int current = ConvertType(m_playlist.GetType());
  // In mode "video" a playlist of type "songs" has number 1, which is not among 6, 7, 8, 5 and 4,
  // so it becomes 6, "movies".
  if (!offered.empty() && std::find(offered.begin(), offered.end(), current) == offered.end())
    current = offered.front();
  SpinLabels types;
  for (int type : offered)
    types.emplace_back(Localized(GetLocalizedType(type)), type);
  CGUIMessage typeMessage(GuiMsgSetLabels, GetID(), ControlPlaylistType, current, 0, &types);
  OnMessage(typeMessage);
  // The type is written back so that the playlist agrees with the spinner. This must precede
  // UpdateButtons, which picks orders and groups by type.
  m_playlist.SetType(ConvertType(current));
  for (int spinner : {ControlPlaylistType, ControlMatch, ControlLimit})
    SelectForwardArrow(*this, spinner);

  UpdateButtons();

  CGUIMessage heading(GuiMsgLabelSet, GetID(), ControlHeading);
  heading.SetLabel(21432);
  OnMessage(heading);

  CGUIDialog::OnInitWindow();
}

void CGUIDialogSmartPlaylistEditor::OnDeinitWindow(int nextWindowID)
{
  CGUIDialog::OnDeinitWindow(nextWindowID);
  // The list control is reset before the labels bound to it are cleared, the same order as in
  // UpdateButtons.
  SendMessage(GuiMsgLabelReset, ControlRuleList);
  SendMessage(GuiMsgLabelReset, ControlPlaylistType);
  m_ruleLabels->Clear();
}
