/*
 * Lets the user edit one smart playlist rule: EditRule copies the caller's rule into the dialog,
 * opens it and copies field, operator and values back once it has closed. A click on the field or
 * operator changes m_rule first and then runs UpdateButtons, which rebuilds the dependent controls
 * from it and reads back what the spins settled on. The browse button collects entries from the
 * library listings, the playlist folders or a folder browser, and the chosen labels replace the
 * rule's values. m_type decides which fields are offered and where values are looked up, so it has
 * to be set before the window opens.
 */
#include "dialogs/library/GUIDialogSmartPlaylistRule.h"

#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/library/LibraryDialogsServices.h"
#include "filesystem/Directory.h"
#include "gui/controls/GUIEditControl.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/ItemLabelFormatter.h"
#include "platform/win32/MediaManager.h"
#include "playlists/smart/SmartPlayList.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"

#include <vector>

namespace
{

// These ids must agree with the controls in SmartPlaylistRule.xml; the editor's tests also use
// them as plain numbers.
constexpr int ControlField = 15;
constexpr int ControlOperator = 16;
constexpr int ControlValue = 17;
constexpr int ControlOk = 18;
constexpr int ControlCancel = 19;
constexpr int ControlBrowse = 20;

// Handed on as LibraryListing::contentKind, whose default of 1 equals ContentMovies. The video
// listing passes the number unchanged to the database.
constexpr int ContentMovies = 1;
constexpr int ContentTvShows = 2;
constexpr int ContentMusicVideos = 3;
constexpr int ContentEpisodes = 4;

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// Operators are offered in the order listed here. A field kind without a case gives an empty list,
// so the operator spin gets no entries.
std::vector<int> OperatorsOf(int fieldType)
{
  using R = CDatabaseQueryRule;
  switch (fieldType)
  {
    case R::FIELD_KIND_TEXT:
      return {R::OPERATOR_EQUALS,           R::OPERATOR_DOES_NOT_EQUAL, R::OPERATOR_CONTAINS,
              R::OPERATOR_DOES_NOT_CONTAIN, R::OPERATOR_STARTS_WITH,    R::OPERATOR_ENDS_WITH};
    case R::FIELD_KIND_NUMBER:
    case R::FIELD_KIND_DURATION:
      return {R::OPERATOR_EQUALS, R::OPERATOR_DOES_NOT_EQUAL, R::OPERATOR_GREATER_THAN,
              R::OPERATOR_LESS_THAN};
    case R::FIELD_KIND_DATE:
      return {R::OPERATOR_AFTER, R::OPERATOR_BEFORE, R::OPERATOR_IN_THE_LAST,
              R::OPERATOR_NOT_IN_THE_LAST};
    case R::FIELD_KIND_PLAYLIST:
    case R::FIELD_KIND_TEXT_LIST:
      return {R::OPERATOR_EQUALS, R::OPERATOR_DOES_NOT_EQUAL};
    case R::FIELD_KIND_FLAG:
      return {R::OPERATOR_TRUE, R::OPERATOR_FALSE};
    default:
      return {};
  }
}

// The operator matters for dates alone: OPERATOR_AFTER needs a calendar date, while
// OPERATOR_IN_THE_LAST takes a period, which a date input could not hold, and so gets plain text.
int InputTypeOf(int fieldType, int op)
{
  using R = CDatabaseQueryRule;
  switch (fieldType)
  {
    case R::FIELD_KIND_DATE:
      return op == R::OPERATOR_IN_THE_LAST || op == R::OPERATOR_NOT_IN_THE_LAST
                 ? CGUIEditControl::INPUT_TYPE_TEXT
                 : CGUIEditControl::INPUT_TYPE_DATE;
    case R::FIELD_KIND_DURATION:
      return CGUIEditControl::INPUT_TYPE_SECONDS;
    case R::FIELD_KIND_FLAG:
      return CGUIEditControl::INPUT_TYPE_NUMBER;
    default:
      return CGUIEditControl::INPUT_TYPE_TEXT;
  }
}

// data is the pointer given to SetInputValidation, here the dialog's m_rule, so a text is judged
// by the field and operator chosen at that moment. A null pointer counts as invalid.
bool ValidateValue(const std::string& input, void* data)
{
  return data != nullptr &&
         CSmartPlaylistRule::Validate(input, *static_cast<const CSmartPlaylistRule*>(data));
}

// Leaves the where clause empty, so the whole listing is asked for. The service's answer is not
// passed on: a library that cannot be read shows only as missing entries.
void ListVideo(LibraryListing::Kind kind, const std::string& url, const std::string& column,
               int contentKind, CFileItemList& items)
{
  LibraryListing listing;
  listing.kind = kind;
  listing.url = url;
  listing.column = column;
  listing.contentKind = contentKind;
  GetServices<LibraryDialogsServices>()->listVideoLibrary(listing, items);
}

void ListMusic(LibraryListing::Kind kind, const std::string& url, CFileItemList& items,
               bool albumArtistsOnly = false)
{
  LibraryListing listing;
  listing.kind = kind;
  listing.url = url;
  listing.albumArtistsOnly = albumArtistsOnly;
  GetServices<LibraryDialogsServices>()->listMusicLibrary(listing, items);
}

void Append(CFileItemList& items, const CFileItemList& more)
{
  for (int i = 0; i < more.Size(); ++i)
    items.Add(more.Get(i));
}

} // namespace

CGUIDialogSmartPlaylistRule::CGUIDialogSmartPlaylistRule()
    : CGUIDialog(WindowDialogSmartPlaylistRule, "SmartPlaylistRule.xml")
{
  // The window and its members outlive an edit; m_rule and m_type hold the previous rule's data
  // until EditRule overwrites them.
  SetLoadType(KEEP_IN_MEMORY);
}

CGUIDialogSmartPlaylistRule::~CGUIDialogSmartPlaylistRule() = default;

// The dialog works on its own copy, so the caller's rule does not change while the window is open.
// If the window is not registered, the rule stays as it was and the answer is false.
bool CGUIDialogSmartPlaylistRule::EditRule(CSmartPlaylistRule& rule, const std::string& type)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSmartPlaylistRule>(
      WindowDialogSmartPlaylistRule);
  if (dialog == nullptr)
    return false;
  dialog->m_rule.m_field = rule.m_field;
  dialog->m_rule.m_operator = rule.m_operator;
  dialog->m_rule.m_values = rule.m_values;
  dialog->m_type = type;
  // The result is read from the members right below, which relies on Open returning only after the
  // dialog has closed.
  dialog->Open();
  rule.m_field = dialog->m_rule.m_field;
  rule.m_operator = dialog->m_rule.m_operator;
  rule.m_values = dialog->m_rule.m_values;
  return !dialog->m_cancelled;
}

// Also serves the cancel button. The flag is what EditRule turns into its answer.
bool CGUIDialogSmartPlaylistRule::OnBackAction()
{
  m_cancelled = true;
  Close();
  return true;
}

bool CGUIDialogSmartPlaylistRule::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgClicked:
      switch (message.GetSenderId())
      {
        case ControlField:
          // The click only says that the spin moved; its new value is asked for separately. The
          // operators depend on the field, so they are rebuilt at once.
          m_rule.m_field = SpinValue(ControlField);
          UpdateButtons();
          break;
        case ControlOperator:
          m_rule.m_operator = SpinValue(ControlOperator);
          UpdateButtons();
          break;
        case ControlValue:
        {
          // The edit control holds all values as one text, which SetValuesText splits into
          // m_values again. Until this click arrives, m_rule keeps the old values.
          std::string text;
          GetControlLabel(ControlValue, text);
          m_rule.SetValuesText(text);
          break;
        }
        case ControlOk:
          // The window stays loaded, so after an earlier cancelled edit the flag is still true and
          // would make this OK count as a cancel.
          m_cancelled = false;
          Close();
          break;
        case ControlCancel:
          OnBackAction();
          break;
        case ControlBrowse:
          OnBrowse();
          break;
        default:
          break;
      }
      return true;
    // The edit control reports whether its text passed ValidateValue; OK can be pressed only while
    // it did. Unlike a click, the message then goes on to the base class.
    case GuiMsgValidityChanged:
      SendMessage(message.GetParam1() != 0 ? GuiMsgEnabled : GuiMsgDisabled, ControlOk);
      break;
    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

void CGUIDialogSmartPlaylistRule::OnInitWindow()
{
  CGUIDialog::OnInitWindow();

  // The offered fields depend on the playlist type, so they are filled anew at each opening. This
  // has to come before UpdateButtons, which selects m_field among them.
  SpinLabels fields;
  for (Field field : CSmartPlaylistRule::GetFields(m_type))
    fields.emplace_back(CSmartPlaylistRule::GetLocalizedField(field), static_cast<int>(field));
  CGUIMessage fieldMessage(GuiMsgSetLabels, GetID(), ControlField, 0, 0, &fields);
  OnMessage(fieldMessage);

  UpdateButtons();

  // The pointer stays valid because m_rule is a member of the dialog that owns the control, and
  // later field changes reach the validator through it. With no edit control under this id,
  // nothing is validated.
  if (auto* edit = dynamic_cast<CGUIEditControl*>(GetControl(ControlValue)))
    edit->SetInputValidation(ValidateValue, &m_rule);
}

void CGUIDialogSmartPlaylistRule::OnDeinitWindow(int nextWindowID)
{
  CGUIDialog::OnDeinitWindow(nextWindowID);
  // The window is kept in memory, so the spins would otherwise carry this rule's entries into the
  // next opening.
  SendMessage(GuiMsgLabelReset, ControlField);
  SendMessage(GuiMsgLabelReset, ControlOperator);
}

// The spin answers in the message itself: param1 holds the value of the selected entry, not its
// position. The message passes through this class's OnMessage to the base class.
int CGUIDialogSmartPlaylistRule::SpinValue(int controlId)
{
  CGUIMessage message(GuiMsgItemSelected, GetID(), controlId);
  OnMessage(message);
  return message.GetParam1();
}

// Works from the field downwards, because each step depends on the one before: the field decides
// the operators, and field and operator together decide the input type. Both are read back after
// being set, so m_rule agrees with what the spins show.
void CGUIDialogSmartPlaylistRule::UpdateButtons()
{
  SendMessage(GuiMsgItemSelect, ControlField, m_rule.m_field);
  // A field that is not offered for this playlist type cannot stay in the rule; whatever the spin
  // reports takes its place.
  m_rule.m_field = SpinValue(ControlField);

  SendMessage(GuiMsgLabelReset, ControlOperator);
  // Undoes the disabling that a flag field may have left behind; a field that is still a flag
  // disables the control again below.
  SendMessage(GuiMsgEnabled, ControlValue);
  const Field field = static_cast<Field>(m_rule.m_field);
  SendMessage(CSmartPlaylistRule::IsFieldBrowseable(field) ? GuiMsgEnabled : GuiMsgDisabled,
              ControlBrowse);

  const int fieldType = CSmartPlaylistRule::GetFieldType(field);
  SpinLabels operators;
  for (int op : OperatorsOf(fieldType))
    operators.emplace_back(CDatabaseQueryRule::OperatorLabel(op), op);
  // Playlist fields can be browsed whatever IsFieldBrowseable said above.
  if (fieldType == CDatabaseQueryRule::FIELD_KIND_PLAYLIST)
    SendMessage(GuiMsgEnabled, ControlBrowse);
  // For a flag the operator, true or false, is the whole condition, so there is no value to type.
  if (fieldType == CDatabaseQueryRule::FIELD_KIND_FLAG)
    SendMessage(GuiMsgDisabled, ControlValue);

  // The old operator is only a wish. Going from a text field with OPERATOR_CONTAINS to a number
  // field, the new list has no such entry, and the value read back below replaces it.
  CGUIMessage operatorMessage(GuiMsgSetLabels, GetID(), ControlOperator, m_rule.m_operator, 0,
                              &operators);
  OnMessage(operatorMessage);
  m_rule.m_operator = SpinValue(ControlOperator);

  CGUIMessage values(GuiMsgLabel2Set, GetID(), ControlValue);
  values.SetLabel(m_rule.ValuesText());
  OnMessage(values);

  // Comes last because a date's input type depends on the operator that was just read back.
  SendMessage(GuiMsgSetType, ControlValue, InputTypeOf(fieldType, m_rule.m_operator), 21420);
}

// Fills items with the playlists a rule may refer to. A type that is both video and music reads
// both folders.
void CGUIDialogSmartPlaylistRule::ListPlaylists(CFileItemList& items) const
{
  if (CSmartPlaylist::IsVideoType(m_type))
    XFILE::CDirectory::GetDirectory("special://videoplaylists/", items, ".xsp",
                                    XFILE::LIST_NO_FILE_FOLDERS);
  if (CSmartPlaylist::IsMusicType(m_type))
  {
    // Read into its own list and then appended, so the video playlists stay whatever GetDirectory
    // does with the list it is given.
    CFileItemList music;
    XFILE::CDirectory::GetDirectory("special://musicplaylists/", music, ".xsp",
                                    XFILE::LIST_NO_FILE_FOLDERS);
    Append(items, music);
  }
  // Runs backwards, so that Remove does not shift the entries still to be visited.
  for (int i = items.Size() - 1; i >= 0; --i)
  {
    const auto item = items.Get(i);
    CSmartPlaylist playlist;
    // A file that does not load is dropped for either field. FieldPlaylist also demands a
    // compatible type and no grouping; for FieldVirtualFolder a grouped playlist stays in the
    // list.
    const bool keep = playlist.Load(item->GetPath()) &&
                      (m_rule.m_field != FieldPlaylist ||
                       (CSmartPlaylist::CheckTypeCompatibility(m_type, playlist.GetType()) &&
                        playlist.GetGroup().empty() && !playlist.IsGroupMixed()));
    if (!keep)
    {
      items.Remove(i);
      continue;
    }
    // The label is what OnBrowse stores as the rule's value, so the playlist's own name goes there
    // when it has one; otherwise the label from the folder listing stays.
    if (!playlist.GetName().empty())
      item->SetLabel(playlist.GetName());
  }
}

// Chooses a listing from field and playlist type, shows it sorted in the select dialog and takes
// the marked labels as the rule's values. Without a confirmation m_rule stays unchanged.
void CGUIDialogSmartPlaylistRule::OnBrowse()
{
  const Field field = static_cast<Field>(m_rule.m_field);
  if (field == FieldPath)
  {
    OnBrowsePath();
    return;
  }

  using Kind = LibraryListing::Kind;
  CFileItemList items;
  const bool music = CSmartPlaylist::IsMusicType(m_type);
  // Types without a branch below keep the bare base and ContentMovies.
  std::string base = music ? "musicdb://" : "videodb://";
  int content = ContentMovies;
  if (m_type == "movies")
    base += "movies/";
  else if (m_type == "tvshows")
  {
    base += "tvshows/";
    content = ContentTvShows;
  }
  else if (m_type == "musicvideos")
  {
    base += "musicvideos/";
    content = ContentMusicVideos;
  }
  else if (m_type == "episodes")
  {
    base += "tvshows/";
    content = field == FieldGenre || field == FieldYear || field == FieldStudio ? ContentTvShows
                                                                                : ContentEpisodes;
  }
  // For a mixed playlist the music-video entries are added to those of the music library, in the
  // same list.
  const bool withMusicVideos = m_type == "musicvideos" || m_type == "mixed";

  int heading = 0;
  switch (field)
  {
    case FieldGenre:
      if (m_type == "tvshows" || m_type == "episodes" || m_type == "movies")
        ListVideo(Kind::Common, base + "genres/", "genre", content, items);
      else if (music)
        ListMusic(Kind::Genres, "musicdb://genres/", items);
      if (withMusicVideos)
        ListVideo(Kind::Common, "videodb://musicvideos/genres/", "genre", ContentMusicVideos,
                  items);
      heading = 515;
      break;
    case FieldAlbum:
      if (music)
        ListMusic(Kind::Albums, "musicdb://albums/", items);
      // With an empty URL the listing returns the albums of the whole music-video library.
      if (withMusicVideos)
        ListVideo(Kind::MusicVideoAlbums, "", "", ContentMusicVideos, items);
      heading = 558;
      break;
    case FieldArtist:
    case FieldAlbumArtist:
      if (music)
        ListMusic(Kind::Artists, "musicdb://artists/", items, field == FieldAlbumArtist);
      if (withMusicVideos)
        ListVideo(Kind::MusicVideoArtists, "", "", ContentMusicVideos, items);
      heading = 557;
      break;
    case FieldTitle:
      if (m_type == "tvshows")
      {
        ListVideo(Kind::TvShows, base + "titles/", "", content, items);
        heading = 20343;
        break;
      }
      if (m_type == "songs" || m_type == "mixed")
      {
        ListMusic(Kind::Songs, "musicdb://songs/", items);
        heading = 134;
      }
      if (m_type == "movies")
      {
        ListVideo(Kind::Movies, base + "titles/", "", content, items);
        heading = 20342;
      }
      if (m_type == "episodes")
      {
        // Kept apart until the formatter has run, so that it relabels episodes alone.
        CFileItemList episodes;
        ListVideo(Kind::Episodes, base + "titles/-1/-1/", "", content, episodes);
        // Episode labels carry their numbers; a rule matches the title.
        const CItemLabelFormatter formatter("%T", "");
        for (int i = 0; i < episodes.Size(); ++i)
          formatter.FormatLabel(episodes.Get(i).get());
        Append(items, episodes);
        heading = 20360;
      }
      // The music-video titles of a mixed playlist have no video URL under
      // its music base; only the heading follows them.
      if (m_type == "musicvideos")
        ListVideo(Kind::MusicVideos, base + "titles/", "", content, items);
      if (withMusicVideos)
        heading = 20389;
      break;
    case FieldTvShowTitle:
      ListVideo(Kind::TvShows, base + "titles/", "", content, items);
      heading = 20343;
      break;
    case FieldYear:
      if (music)
        ListMusic(Kind::Years, "musicdb://years/", items);
      if (CSmartPlaylist::IsVideoType(m_type))
        ListVideo(Kind::Years, base + "years/", "", content, items);
      heading = 562;
      break;
    case FieldDirector:
      ListVideo(Kind::People, base + "directors/", "director", content, items);
      heading = 20339;
      break;
    case FieldActor:
      ListVideo(Kind::Actors, base + "actors/", "", content, items);
      heading = 20337;
      break;
    case FieldStudio:
      ListVideo(Kind::Common, base + "studios/", "studio", content, items);
      heading = 572;
      break;
    case FieldCountry:
      ListVideo(Kind::Common, base, "country", content, items);
      heading = 574;
      break;
    case FieldWriters:
      ListVideo(Kind::People, base, "writer", content, items);
      heading = 20417;
      break;
    case FieldSet:
      ListVideo(Kind::Sets, "videodb://movies/sets/", "", content, items);
      heading = 20434;
      break;
    case FieldTag:
    {
      // Tags of an episodes playlist are those of its shows, so content, which is ContentEpisodes
      // here, cannot be used. Types other than the four tested return before a dialog opens.
      int tagContent = content;
      if (m_type == "tvshows" || m_type == "episodes")
        tagContent = ContentTvShows;
      else if (m_type == "musicvideos")
        tagContent = ContentMusicVideos;
      else if (m_type != "movies")
        return;
      ListVideo(Kind::Common, base + "tags/", "tag", tagContent, items);
      heading = 20459;
      break;
    }
    case FieldPlaylist:
    case FieldVirtualFolder:
      ListPlaylists(items);
      heading = 559;
      break;
    default:
      break;
  }

  const bool ignoreArticle = CSettings::Get().GetBool(
      CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING);
  // Must happen before SetItems: the indices that the select dialog returns are looked up in this
  // list further down.
  items.Sort(SortByLabel, SortOrderAscending,
             ignoreArticle ? SortAttributeIgnoreArticle : SortAttributeNone);

  auto* select = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
  if (select == nullptr)
    return;
  // The select window is fetched from the window manager, not created here, so entries of an
  // earlier use have to go first.
  select->Reset();
  select->SetItems(items);
  select->SetHeading(CVariant{CLocalizedFormat::Format(13401, {Localized(heading)})});
  // A rule on a playlist or virtual folder takes one value; the other fields may take several.
  select->SetMultiSelection(field != FieldPlaylist && field != FieldVirtualFolder);
  // Marks the current values by label, the same text that is stored on confirmation.
  for (const std::string& value : m_rule.m_values)
    select->SetSelected(value);
  select->Open();
  if (select->IsConfirmed())
  {
    // The selection replaces the old values instead of adding to them; confirming with nothing
    // marked leaves the rule without values.
    m_rule.m_values.clear();
    for (int index : select->GetSelectedIndices())
      if (index >= 0 && index < items.Size())
        m_rule.m_values.push_back(items.Get(index)->GetLabel());
    UpdateButtons();
  }
  select->Reset();
}

void CGUIDialogSmartPlaylistRule::OnBrowsePath()
{
  std::vector<CMediaSource> sources;
  // Copies the configured sources of one kind into the list; a kind without a list adds nothing.
  auto addSources = [&sources](const std::string& kind) {
    if (const MediaSourceList* list = CMediaSourceSettings::Get().GetSources(kind))
      sources.insert(sources.end(), list->begin(), list->end());
  };
  if (m_type == "songs" || m_type == "mixed")
    addSources("music");
  if (CSmartPlaylist::IsVideoType(m_type))
    addSources("video");
  CMediaManager::GetInstance().GetLocalDrives(sources);

  // Serves as both start folder and result. A rule with one value starts in that folder.
  std::string path = m_rule.ValuesText();
  CGUIDialogFileBrowser::ShowAndGetDirectory(sources, Localized(657), path);
  // The browser's answer is taken either way: a cancelled browse still
  // leaves the start path, the values joined.
  m_rule.m_values.clear();
  // An empty path leaves the rule with no value at all, not with one empty value.
  if (!path.empty())
    m_rule.m_values.push_back(path);
  UpdateButtons();
}
