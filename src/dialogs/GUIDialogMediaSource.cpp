/*
 * Runs the source dialog from static entry points, which fill the shared window through SetShare
 * and SetTypeOfMedia, open it, and read m_confirmed, m_name and the paths once it has closed.
 * While it is open, OnMessage routes clicks to handlers that change m_paths or m_name and then
 * call UpdateButtons, which pushes that state to the controls. m_paths is both the working data
 * and the collection bound to the list control, with a blank row standing for a path not yet
 * chosen. OnOK tries the source out and sets m_confirmed; storing it in the settings is left to
 * the entry point.
 */
#include "dialogs/GUIDialogMediaSource.h"

#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/DialogsServices.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/Directory.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/MediaSourceSettings.h"

#include <algorithm>

namespace
{
constexpr int ControlHeading = 2;
constexpr int ControlPaths = 10;
constexpr int ControlPathBrowse = 11;
constexpr int ControlName = 12;
constexpr int ControlPathAdd = 13;
constexpr int ControlPathRemove = 14;
constexpr int ControlOk = 18;
constexpr int ControlCancel = 19;
constexpr int ControlContent = 20;

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// Gives the id of a localized string, not the text, for SetTypeOfMedia to put in the heading. A
// type outside the four listed gets 744.
int TypeName(const std::string& type)
{
  if (type == "music")
    return 249;
  if (type == "video")
    return 291;
  if (type == "programs")
    return 350;
  if (type == "pictures")
    return 1213;
  return 744;
}

std::shared_ptr<CFileItem> PathItem(const std::string& path)
{
  auto item = std::make_shared<CFileItem>(path, true);
  return item;
}

CGUIDialogMediaSource* Dialog()
{
  return CGUIWindowManager::GetInstance().GetWindow<CGUIDialogMediaSource>(WindowDialogMediaSource);
}
} // namespace

CGUIDialogMediaSource::CGUIDialogMediaSource()
    : CGUIDialog(WindowDialogMediaSource, "DialogMediaSource.xml"),
      m_paths(std::make_unique<CFileItemList>())
{
  // One object serves every use of the dialog, so the entry points refill paths, name and type
  // before each Open.
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogMediaSource::~CGUIDialogMediaSource() = default;

bool CGUIDialogMediaSource::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgClicked:
    {
      const int sender = message.GetSenderId();
      const int action = message.GetParam1();
      // The list reports several kinds of action; only a select or a left click opens the path for
      // typing. Anything else falls through the chain and goes to the base class.
      if (sender == ControlPaths && (action == ActionSelectItem || action == ActionMouseLeftClick))
        OnPath(GetSelectedItem());
      else if (sender == ControlPathBrowse)
        OnPathBrowse(GetSelectedItem());
      else if (sender == ControlPathAdd)
        OnPathAdd();
      else if (sender == ControlPathRemove)
        OnPathRemove(GetSelectedItem());
      else if (sender == ControlOk)
        OnOK();
      else if (sender == ControlCancel)
        OnCancel();
      else if (sender == ControlName)
        OnName();
      else
        break;
      return true;
    }
    case GuiMsgSetfocus:
    {
      // Browse, add and remove sit outside the list, so the row they relate to is marked while one
      // of them has focus. Focus anywhere else clears the mark. The message still goes on to the
      // base class.
      const int target = message.GetControlId();
      if (target == ControlPathBrowse || target == ControlPathAdd || target == ControlPathRemove)
        HighlightItem(GetSelectedItem());
      else
        HighlightItem(-1);
      break;
    }
    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

bool CGUIDialogMediaSource::OnBackAction()
{
  // The entry point reads this flag after Open returns, so backing out has to count as a cancel.
  m_confirmed = false;
  return CGUIDialog::OnBackAction();
}

void CGUIDialogMediaSource::OnInitWindow()
{
  UpdateButtons();
  CGUIDialog::OnInitWindow();
}

void CGUIDialogMediaSource::OnDeinitWindow(int nextWindowID)
{
  CGUIDialog::OnDeinitWindow(nextWindowID);
  SendMessage(GuiMsgLabelReset, ControlPaths);
}

// Compares without regard to case and counts up from 2 until a name is free: with "Films" and
// "films (2)" present, "Films" becomes "Films (3)". A type with no source list gets the name back
// unchanged.
std::string CGUIDialogMediaSource::UniqueName(const std::string& type, const std::string& name,
                                              const std::string* oldName)
{
  const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources(type);
  const auto taken = [&](const std::string& candidate) {
    if (sources == nullptr)
      return false;
    return std::any_of(sources->begin(), sources->end(), [&](const CMediaSource& source) {
      // When editing, the source's own entry is passed over, so saving it under the same name adds
      // no suffix.
      if (oldName != nullptr && source.name == *oldName)
        return false;
      return TextUtils::EqualsNoCase(source.name, candidate);
    });
  };
  std::string candidate = name;
  for (int i = 2; taken(candidate); ++i)
    candidate = TextUtils::Format("%s (%i)", name.c_str(), i);
  return candidate;
}

bool CGUIDialogMediaSource::ShowAndAddMediaSource(const std::string& type)
{
  CGUIDialogMediaSource* dialog = Dialog();
  if (dialog == nullptr)
    return false;
  // Initialize comes first because SetShare and SetTypeOfMedia already send messages to the
  // controls, ahead of Open.
  dialog->Initialize();
  dialog->SetShare(CMediaSource());
  dialog->SetTypeOfMedia(type);
  dialog->Open();
  // Read straight after Open, which has to last until the dialog closes for the flag and the
  // fields to hold the user's answer.
  const bool confirmed = dialog->m_confirmed;
  if (confirmed)
  {
    CMediaSource share;
    share.FromNameAndPaths(type, UniqueName(type, dialog->m_name, nullptr), dialog->GetPaths());
    // Taken from the first row, which is why m_paths is cleared only after the share has been
    // stored.
    if (dialog->m_paths->Size() > 0)
      share.thumbnail = dialog->m_paths->Get(0)->GetArt("thumb");
    CMediaSourceSettings::Get().AddShare(type, share);
  }
  dialog->m_paths->Clear();
  return confirmed;
}

bool CGUIDialogMediaSource::ShowAndEditMediaSource(const std::string& type,
                                                   const std::string& share)
{
  const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources(type);
  if (sources == nullptr)
    return false;
  const auto found = std::find_if(sources->begin(), sources->end(), [&](const CMediaSource& s) {
    return TextUtils::EqualsNoCase(s.name, share);
  });
  if (found == sources->end())
    return false;
  // OnOK adds to and erases from this same list while the dialog is open, so the edit works on a
  // copy and not on a reference into the list.
  const CMediaSource copy = *found;
  return ShowAndEditMediaSource(type, copy);
}

bool CGUIDialogMediaSource::ShowAndEditMediaSource(const std::string& type,
                                                   const CMediaSource& share)
{
  // Kept apart from the dialog's name, which the user may change: UpdateShare needs the old name
  // to find the entry to replace.
  const std::string oldName = share.name;
  CGUIDialogMediaSource* dialog = Dialog();
  if (dialog == nullptr)
    return false;
  dialog->Initialize();
  dialog->SetShare(share);
  dialog->SetTypeOfMedia(type, true);
  dialog->Open();
  const bool confirmed = dialog->m_confirmed;
  if (confirmed)
  {
    CMediaSource edited;
    edited.FromNameAndPaths(type, UniqueName(type, dialog->m_name, &oldName), dialog->GetPaths());
    CMediaSourceSettings::Get().UpdateShare(type, oldName, edited);
  }
  dialog->m_paths->Clear();
  return confirmed;
}

void CGUIDialogMediaSource::SetShare(const CMediaSource& share)
{
  m_paths->Clear();
  for (const std::string& path : share.paths)
    m_paths->Add(PathItem(path));
  // A source without paths still gets one blank row, because UpdateButtons does nothing on an
  // empty list and the user needs a row to fill in.
  if (share.paths.empty())
    m_paths->Add(PathItem(""));
  m_name = share.name;
  UpdateButtons();
}

void CGUIDialogMediaSource::SetTypeOfMedia(const std::string& type, bool editNotAdd)
{
  m_type = type;
  const std::string format = Localized(editNotAdd ? 1028 : 1020);
  CGUIMessage heading(GuiMsgLabelSet, GetID(), ControlHeading);
  heading.SetLabel(TextUtils::Format(format.c_str(), Localized(TypeName(type)).c_str()));
  OnMessage(heading);
}

// Runs in OnOK and again in the entry point after a confirmed close, so the credentials of one
// path can be saved more than once.
std::vector<std::string> CGUIDialogMediaSource::GetPaths() const
{
  std::vector<std::string> paths;
  for (int i = 0; i < m_paths->Size(); ++i)
  {
    const std::string& path = m_paths->Get(i)->GetPath();
    if (path.empty())
      continue;
    const CURL url(path);
    // A user name or a password alone is enough to take this route. The full path is saved before
    // the stripped one is returned; other protocols skip this step.
    if (url.IsProtocol("smb") && (!url.GetUserName().empty() || !url.GetPassWord().empty()))
    {
      GetServices<DialogsServices>()->saveAuthenticatedUrl(path);
      paths.push_back(url.GetWithoutUserDetails());
      continue;
    }
    paths.push_back(url.Get());
  }
  return paths;
}

// Row 0 decides: OK needs its path and a name, add needs its path alone, and remove needs at least
// two rows. Call it after each change to m_paths or m_name, since the controls do not follow those
// by themselves.
void CGUIDialogMediaSource::UpdateButtons()
{
  if (m_paths->IsEmpty())
    return;
  const bool hasPath = !m_paths->Get(0)->GetPath().empty();
  SendMessage(hasPath && !m_name.empty() ? GuiMsgEnabled : GuiMsgDisabled, ControlOk);
  SendMessage(hasPath ? GuiMsgEnabled : GuiMsgDisabled, ControlPathAdd);
  SendMessage(m_paths->Size() > 1 ? GuiMsgEnabled : GuiMsgDisabled, ControlPathRemove);

  CGUIMessage name(GuiMsgLabel2Set, GetID(), ControlName);
  name.SetLabel(m_name);
  OnMessage(name);
  CGUIMessage nameType(GuiMsgSetType, GetID(), ControlName, 0, 1022);
  OnMessage(nameType);

  // Asked for before the list is reset, so that the same row can be selected again after the new
  // bind.
  const int selected = GetSelectedItem();
  SendMessage(GuiMsgLabelReset, ControlPaths);
  for (int i = 0; i < m_paths->Size(); ++i)
  {
    const std::shared_ptr<CFileItem> item = m_paths->Get(i);
    const std::string& path = item->GetPath();
    // The label leaves out user name and password, while the item's path keeps them for GetPaths.
    item->SetLabel(path.empty() ? "<" + Localized(231) + ">" : CURL(path).GetWithoutUserDetails());
  }
  CGUIMessage bind(GuiMsgLabelBind, GetID(), ControlPaths, selected, 0, m_paths.get());
  OnMessage(bind);
  SendMessage(GuiMsgItemSelect, ControlPaths, selected);
  SendMessage(GuiMsgHidden, ControlContent);
}

// The control answers by writing its index into the message. An index outside m_paths, such as -1
// for no selection, becomes 0, so on an empty list the result is not a valid row and callers check
// it again.
int CGUIDialogMediaSource::GetSelectedItem()
{
  CGUIMessage message(GuiMsgItemSelected, GetID(), ControlPaths);
  OnMessage(message);
  const int index = message.GetParam1();
  return index >= 0 && index < m_paths->Size() ? index : 0;
}

// Unmarks every row first, so at most one stays marked. An index out of range, such as -1, just
// clears the marks.
void CGUIDialogMediaSource::HighlightItem(int item)
{
  for (int i = 0; i < m_paths->Size(); ++i)
    m_paths->Get(i)->Select(false);
  if (item >= 0 && item < m_paths->Size())
  {
    m_paths->Get(item)->Select(true);
    SendMessage(GuiMsgItemSelect, ControlPaths, item);
  }
}

void CGUIDialogMediaSource::ProposeName(const std::string& path)
{
  // A name the user has set is kept, but one left empty is filled in again even after a change.
  if (m_bNameChanged && !m_name.empty())
    return;
  std::string bare = CURL(path).GetWithoutUserDetails();
  PathUtils::RemoveSlashAtEnd(bare);
  m_name = CUtil::GetTitleFromPath(bare);
}

void CGUIDialogMediaSource::OnPath(int item)
{
  if (item < 0 || item >= m_paths->Size())
    return;
  const std::shared_ptr<CFileItem> entry = m_paths->Get(item);
  // Compared before the path is edited: a name that differs from the current path's title is taken
  // as the user's own, and after the edit that comparison would mean nothing.
  if (m_name != CUtil::GetTitleFromPath(entry->GetPath()))
    m_bNameChanged = true;
  // The keyboard works on a copy, so cancelling it leaves the entry's path as it was.
  std::string path = entry->GetPath();
  const bool typed = CKeyboardDialogs::ShowAndGetInput(path, CVariant(1021), false, false);
  if (typed)
    entry->SetPath(path);
  ProposeName(entry->GetPath());
  UpdateButtons();
  if (typed)
    OfferOk();
}

void CGUIDialogMediaSource::OnPathBrowse(int item)
{
  if (item < 0 || item > m_paths->Size())
    return;
  const bool allowNetwork = m_type != "programs";
  const std::string current = item < m_paths->Size() ? m_paths->Get(item)->GetPath() : "";
  if (m_name != CUtil::GetTitleFromPath(current))
    m_bNameChanged = true;

  std::vector<CMediaSource> extras;
  const auto extra = [&extras](const std::string& path, const std::string& name) {
    CMediaSource share;
    share.FromNameAndPaths(name, {path});
    share.ignore = true;
    extras.push_back(share);
  };
  if (m_type == "music")
  {
    extra("special://musicplaylists/", Localized(20011));
    extra("sap://", TextUtils::Format(Localized(33039).c_str(), "SAP"));
  }
  else if (m_type == "video")
  {
    extra("special://videoplaylists/", Localized(20012));
    extra("sap://", TextUtils::Format(Localized(33039).c_str(), "SAP"));
  }

  std::string path;
  // The extra locations exist for music and video only; other types pass null. Giving up here
  // leaves paths, name and focus alone.
  if (!CGUIDialogFileBrowser::ShowAndGetSource(path, allowNetwork,
                                               extras.empty() ? nullptr : &extras))
    return;
  if (item < m_paths->Size())
    m_paths->Get(item)->SetPath(path);
  ProposeName(path);
  UpdateButtons();
  OfferOk();
}

// Relies on the enabled state UpdateButtons has just sent, so callers refresh first. With OK
// disabled the focus stays where it is.
void CGUIDialogMediaSource::OfferOk()
{
  // A path chosen is what the user came for: OK is next, as in an add-on's
  // settings, once the source can be taken.
  const CGUIControl* ok = GetControl(ControlOk);
  if (ok != nullptr && !ok->IsDisabled())
    SendMessage(GuiMsgSetfocus, ControlOk);
}

void CGUIDialogMediaSource::OnPathAdd()
{
  m_paths->Add(PathItem(""));
  UpdateButtons();
  // The new row is the last one: with two rows before, it has index 2. It has to be bound by
  // UpdateButtons before it can be selected.
  HighlightItem(m_paths->Size() - 1);
}

void CGUIDialogMediaSource::OnPathRemove(int item)
{
  if (item < 0 || item >= m_paths->Size())
    return;
  m_paths->Remove(item);
  UpdateButtons();
  // The mark stays at the same position, or moves up when the last row went: removing index 2 of
  // three rows leaves two, and min(2, 1) marks index 1.
  HighlightItem(std::min(item, m_paths->Size() - 1));
  // With one row left UpdateButtons has disabled the remove button, so focus is moved off it.
  if (m_paths->Size() <= 1)
    SendMessage(GuiMsgSetfocus, ControlPathAdd);
}

void CGUIDialogMediaSource::OnName()
{
  // The edit control returns its text in the message's label. OK depends on the name, hence the
  // refresh.
  CGUIMessage message(GuiMsgItemSelected, GetID(), ControlName);
  OnMessage(message);
  m_name = message.GetLabel();
  UpdateButtons();
}

void CGUIDialogMediaSource::OnOK()
{
  CMediaSource share;
  // GetPaths also saves SMB credentials, which has to happen before the directory is read because
  // the paths in share no longer carry them.
  share.FromNameAndPaths(m_type, m_name, GetPaths());
  MediaSourceList* sources = CMediaSourceSettings::Get().GetSources(m_type);
  if (sources != nullptr)
    sources->push_back(share);

  // Plugin paths are accepted without being listed. For others a failed listing is not final: the
  // user is asked and can still accept the source.
  const bool plugin = TextUtils::StartsWithNoCase(share.path, "plugin://");
  bool accepted = plugin;
  if (!accepted)
  {
    // Behind the busy dialog: a server that stopped answering can be given
    // up at once instead of holding the whole program for its time-outs.
    CFileItemList items;
    accepted = XFILE::CDirectory::GetDirectory(
        share.path, items, "", XFILE::LIST_NO_FILE_FOLDERS | XFILE::LIST_ALLOW_PROMPT, true);
  }
  if (!accepted)
    accepted = CGUIDialogYesNo::ShowAndGetInput(CVariant(1001), CVariant(1025));

  // The list is the settings' own: the trial entry goes before anything else
  // can read it.
  if (sources != nullptr)
  {
    // Searched from the back, where the trial was added, so an equal source already in the list is
    // not the one removed. A reverse iterator's base lies one element further on, so
    // next(trial).base() points at the trial itself: for the last of three entries, index 2.
    const auto trial = std::find_if(sources->rbegin(), sources->rend(),
                                    [&](const CMediaSource& s) { return s == share; });
    if (trial != sources->rend())
      sources->erase(std::next(trial).base());
  }
  // A refusal leaves the dialog open with the user's entries intact.
  if (!accepted)
    return;

  // Set before Close, so the entry point finds it when Open returns.
  m_confirmed = true;
  Close();
  if (TextUtils::StartsWithNoCase(share.path, "rss://") ||
      TextUtils::StartsWithNoCase(share.path, "upnp://"))
    return;
  const auto services = GetServices<DialogsServices>();
  // Video goes straight to content assignment, except live TV paths, which get no follow-up. Music
  // is scanned only if the user agrees, and the question appears for no other type.
  if (m_type == "video" && !PathUtils::IsLiveTV(share.path))
    services->assignVideoContent(share.path);
  else if (m_type == "music" && CGUIDialogYesNo::ShowAndGetInput(CVariant(20444), CVariant(20447)))
    services->scanMusicPath(share.path);
}

void CGUIDialogMediaSource::OnCancel()
{
  m_confirmed = false;
  Close();
}
