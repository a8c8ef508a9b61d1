/*
 * Chooses a view state for a listing and supplies the sorting, view and storage behaviour the
 * states share. GetViewState runs a fixed chain of tests on path, content and window, and the
 * first that yields an object wins; classes of other libraries come through creators registered
 * beforehand. A state's constructor adds its sort methods, selects one, sets a view and may then
 * load the stored choice over these defaults. Later changes through SetNextSortMethod,
 * SetNextSortOrder and SaveViewAsControl end in the virtual SaveViewState, which in the states
 * that remember calls SaveViewToDb.
 */
#include "windows/GUIViewState.h"

#include "filesystem/addons/AddonsDirectory.h"
#include "filesystem/protocols/AddonServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/AutoSwitch.h"
#include "gui/windows/lib/GUIPassword.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "rendering/gui/TextureManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "windows/ViewDatabase.h"
#include "windows/ViewState.h"
#include "windows/WindowsServices.h"

#include <map>
#include <mutex>

// AddAddonsSource and AddLiveTVSources append here and GetViewState clears it. Sources gathered on
// one thread are not visible on another, so a state's sources must be gathered and read on the
// same thread.
thread_local MediaSourceList CGUIViewState::m_sources;
// Shared by all states, so it outlasts the one that was current when playback began. It is stored
// after RemoveSlashAtEnd because the comparison is a plain string match.
std::string CGUIViewState::m_strPlaylistDirectory;

namespace
{

constexpr int ViewModeList = 0x10000;
// A request rather than a view: SetViewAsControl hands it to CAutoSwitch and keeps the answer.
constexpr int ViewModeAuto = 0xb0000;
constexpr int LabelSortBy = 551;
constexpr int LabelPlaylistOrder = 559;
constexpr int LabelAscending = 584;
constexpr int LabelDescending = 585;
constexpr int PluginSourceType = 15;
constexpr int ContentAudio = 1;
constexpr int ContentVideo = 4;

// Guards the map behind Creators(). Hold it for every access to the map, but not while a creator
// runs.
std::mutex g_creatorsLock;
// A function-local static is built on first use, so a library can register from its own static
// initialisers whatever order the translation units start in.
std::map<ViewStateClass, CGUIViewState::Creator>& Creators()
{
  static std::map<ViewStateClass, CGUIViewState::Creator> creators;
  return creators;
}

// Null means that no creator is registered or that the creator returned null; GetViewState then
// goes on to its next test.
CGUIViewState* Create(ViewStateClass viewState, int windowId, const CFileItemList& items)
{
  CGUIViewState::Creator creator;
  {
    // The creator is copied under the lock and run after it. std::mutex is not recursive, so a
    // creator that registered a class or asked for another view state under the lock would block
    // on itself. The copy also stays valid if the entry is erased meanwhile.
    std::lock_guard<std::mutex> lock(g_creatorsLock);
    const auto found = Creators().find(viewState);
    if (found == Creators().end())
      return nullptr;
    creator = found->second;
  }
  return creator(windowId, items);
}

// Used by AddSortMethod when the caller names no order. Dates, sizes, ratings and counts start
// with the newest or largest; a label starts ascending.
bool DescendingByDefault(SortBy sortBy)
{
  switch (sortBy)
  {
    case SortByDate:
    case SortBySize:
    case SortByRating:
    case SortByUserRating:
    case SortByProgramCount:
    case SortByLastPlayed:
    case SortByPlaycount:
    case SortByListeners:
    case SortByBitrate:
      return true;
    default:
      return false;
  }
}

struct WindowRow
{
  int window;
  ViewStateClass viewState;
};

// The rows that decide by the window alone, in the factory's order.
const WindowRow WindowRows[] = {
    {WindowVideoFiles, ViewStateClass::WindowVideoFiles},
    {WindowVideoLibrary, ViewStateClass::WindowVideoNav},
    {WindowVideoPlaylist, ViewStateClass::WindowVideoPlaylist},
    {WindowMusicPlaylist, ViewStateClass::WindowMusicPlaylist},
    {WindowMusicFiles, ViewStateClass::WindowMusicSongs},
    {WindowMusicPlaylistEditor, ViewStateClass::WindowMusicSongs},
    {WindowMusicLibrary, ViewStateClass::WindowMusicNav},
    {WindowTvChannels, ViewStateClass::PVRChannels},
    {WindowRadioChannels, ViewStateClass::PVRChannels},
    {WindowTvRecordings, ViewStateClass::PVRRecordings},
    {WindowRadioRecordings, ViewStateClass::PVRRecordings},
    {WindowTvGuide, ViewStateClass::PVRGuide},
    {WindowRadioGuide, ViewStateClass::PVRGuide},
    {WindowTvTimers, ViewStateClass::PVRTimers},
    {WindowRadioTimers, ViewStateClass::PVRTimers},
    {WindowTvSearch, ViewStateClass::PVRSearch},
    {WindowRadioSearch, ViewStateClass::PVRSearch},
    {WindowPictures, ViewStateClass::WindowPictures},
    {WindowPrograms, ViewStateClass::WindowPrograms},
    {WindowAddonBrowser, ViewStateClass::AddonBrowser},
    {WindowEventLog, ViewStateClass::EventLog},
};

// The classes the listing's kind chooses, in the factory's order; a class
// whose library has not registered is passed over.
std::vector<ViewStateClass> ListingRows(const CFileItemList& items, const CURL& url)
{
  std::vector<ViewStateClass> rows;
  if (url.IsProtocol("musicdb"))
    rows.push_back(ViewStateClass::MusicDatabase);
  if (url.IsProtocol("musicsearch"))
    rows.push_back(ViewStateClass::MusicSearch);
  // The rows add up instead of excluding each other. A musicdb listing that also passes this test
  // with content "albums" gives MusicDatabase, then MusicSmartPlaylist, and the second is used
  // only if the first cannot be created. Content not named here adds no row.
  if (items.IsSmartPlayList() || url.IsProtocol("upnp") || items.IsLibraryFolder())
  {
    const std::string& content = items.GetContent();
    if (content == "songs" || content == "albums" || content == "mixed")
      rows.push_back(ViewStateClass::MusicSmartPlaylist);
    else if (content == "musicvideos")
      rows.push_back(ViewStateClass::VideoMusicVideos);
    else if (content == "tvshows")
      rows.push_back(ViewStateClass::VideoTVShows);
    else if (content == "episodes")
      rows.push_back(ViewStateClass::VideoEpisodes);
    else if (content == "movies")
      rows.push_back(ViewStateClass::VideoMovies);
  }
  return rows;
}

} // namespace

CGUIViewState* CGUIViewState::GetViewState(int windowId, const CFileItemList& items)
{
  // Has to happen before a new state is made, or the sources of the previous window on this thread
  // would appear in the next one.
  m_sources.clear();

  // The active id is compared with 0 before recursing, so the call nests one level at most. With
  // no active window the id stays 0 and the listing alone can still decide.
  if (windowId == 0)
  {
    const int active = CGUIWindowManager::GetInstance().GetActiveWindow();
    if (active != 0)
      return GetViewState(active, items);
  }

  const CURL url(items.GetPath());

  if (items.IsAddonsPath())
  {
    if (CGUIViewState* state = Create(ViewStateClass::AddonBrowser, windowId, items))
      return state;
  }
  // Sort methods brought by the listing outrank its protocol, content and window, but not the
  // add-ons path tested above. A musicdb listing with sort details therefore never reaches
  // ListingRows.
  if (!items.GetSortDetails().empty())
    return new CGUIViewStateFromItems(items);

  for (ViewStateClass row : ListingRows(items, url))
  {
    if (CGUIViewState* state = Create(row, windowId, items))
      return state;
  }

  if (url.IsProtocol("library"))
    return new CGUIViewStateLibrary(items);

  const auto windows = GetServices<WindowsServices>();
  if (windows->isPlaylist(items))
  {
    if (CGUIViewState* state = Create(ViewStateClass::MusicPlaylist, windowId, items))
      return state;
  }
  // An exact match, trailing slash included; folders below this one do not match.
  if (items.GetPath() == "special://musicplaylists/")
  {
    if (CGUIViewState* state = Create(ViewStateClass::WindowMusicSongs, windowId, items))
      return state;
  }
  if (url.IsProtocol("androidapp"))
  {
    if (CGUIViewState* state = Create(ViewStateClass::WindowPrograms, windowId, items))
      return state;
  }
  if (url.IsProtocol("activities"))
  {
    if (CGUIViewState* state = Create(ViewStateClass::EventLog, windowId, items))
      return state;
  }

  // Reached only when nothing about the listing itself has decided. If the matching class has no
  // creator, the general state below takes over, which is what keeps the result from being null.
  for (const WindowRow& row : WindowRows)
  {
    if (row.window != windowId)
      continue;
    if (CGUIViewState* state = Create(row.viewState, windowId, items))
      return state;
  }

  return new CGUIViewStateGeneral(items);
}

// A second registration for the same class replaces the first. States already handed out are not
// affected, since the map holds only the functions that make them.
void CGUIViewState::RegisterCreator(ViewStateClass viewState, Creator creator)
{
  std::lock_guard<std::mutex> lock(g_creatorsLock);
  if (creator)
    Creators()[viewState] = std::move(creator);
  else
    Creators().erase(viewState);
}

// Keeps a reference, not a copy: the list must outlive the state, because SetViewAsControl and the
// SaveViewState overrides read it later.
CGUIViewState::CGUIViewState(const CFileItemList& items) : m_items(items) {}

CGUIViewState::~CGUIViewState() = default;

SortOrder CGUIViewState::SetNextSortOrder()
{
  if (m_currentSortMethod >= 0 && m_currentSortMethod < static_cast<int>(m_sortMethods.size()))
  {
    SortOrder& order = m_sortMethods[m_currentSortMethod].sortDescription.sortOrder;
    // Anything but ascending becomes ascending, so SortOrderNone turns into ascending on the first
    // call and descending on the second.
    order = order == SortOrderAscending ? SortOrderDescending : SortOrderAscending;
  }
  SaveViewState();
  return GetSortOrder();
}

SortOrder CGUIViewState::GetSortOrder() const
{
  if (m_currentSortMethod >= 0 && m_currentSortMethod < static_cast<int>(m_sortMethods.size()))
    return m_sortMethods[m_currentSortMethod].sortDescription.sortOrder;
  return SortOrderAscending;
}

int CGUIViewState::GetSortOrderLabel() const
{
  if (m_currentSortMethod >= 0 && m_currentSortMethod < static_cast<int>(m_sortMethods.size()) &&
      m_sortMethods[m_currentSortMethod].sortDescription.sortOrder == SortOrderDescending)
    return LabelDescending;
  return LabelAscending;
}

int CGUIViewState::GetViewAsControl() const
{
  return m_currentViewAsControl;
}

// Stores a resolved view, so a later save writes what CAutoSwitch chose for this listing and not
// the automatic setting.
void CGUIViewState::SetViewAsControl(int viewAsControl)
{
  m_currentViewAsControl = viewAsControl == ViewModeAuto ? CAutoSwitch::GetView(m_items)
                                                         : viewAsControl;
}

int CGUIViewState::GetSortMethodCount() const
{
  return static_cast<int>(m_sortMethods.size());
}

void CGUIViewState::SaveViewAsControl(int viewAsControl)
{
  SetViewAsControl(viewAsControl);
  SaveViewState();
}

// Without a valid current method, as when none was added, a default description is returned. The
// other getters guard the index in the same way, so callers need not check first.
SortDescription CGUIViewState::GetSortMethod() const
{
  if (m_currentSortMethod >= 0 && m_currentSortMethod < static_cast<int>(m_sortMethods.size()))
    return m_sortMethods[m_currentSortMethod].sortDescription;
  return SortDescription();
}

int CGUIViewState::GetSortMethodLabel() const
{
  if (m_currentSortMethod >= 0 && m_currentSortMethod < static_cast<int>(m_sortMethods.size()))
    return m_sortMethods[m_currentSortMethod].buttonLabel;
  return LabelSortBy;
}

void CGUIViewState::GetSortMethodLabelMasks(CItemLabelMasks& masks) const
{
  if (m_currentSortMethod >= 0 && m_currentSortMethod < static_cast<int>(m_sortMethods.size()))
  {
    masks = m_sortMethods[m_currentSortMethod].labelMasks;
    return;
  }
  masks = CItemLabelMasks();
}

void CGUIViewState::AddSortMethod(SortBy sortBy, int buttonLabel, const CItemLabelMasks& labelMasks,
                                  SortAttribute sortAttributes, SortOrder sortOrder)
{
  AddSortMethod(sortBy, sortAttributes, buttonLabel, labelMasks, sortOrder);
}

void CGUIViewState::AddSortMethod(SortBy sortBy, SortAttribute sortAttributes, int buttonLabel,
                                  const CItemLabelMasks& labelMasks, SortOrder sortOrder)
{
  // A method already present keeps its first label, masks and order. Each sortBy thus occurs once,
  // which lets SetSortMethod find its entry by that value alone.
  for (const ViewSortEntry& entry : m_sortMethods)
  {
    if (entry.sortDescription.sortBy == sortBy)
      return;
  }
  // SortOrderNone asks for the default order. SortByNone is excepted, so an unsorted entry keeps
  // SortOrderNone unless the caller passes an order.
  if (sortOrder == SortOrderNone && sortBy != SortByNone)
    sortOrder = DescendingByDefault(sortBy) ? SortOrderDescending : SortOrderAscending;

  ViewSortEntry entry;
  entry.sortDescription.sortBy = sortBy;
  entry.sortDescription.sortOrder = sortOrder;
  entry.sortDescription.sortAttributes = sortAttributes;
  entry.buttonLabel = buttonLabel;
  entry.labelMasks = labelMasks;
  m_sortMethods.push_back(entry);
}

// Selects among the methods already added, so AddSortMethod has to come first. An unknown sortBy
// leaves the selection as it was, and a given order then applies to that selection. SortOrderNone
// keeps the order the entry already has.
void CGUIViewState::SetSortMethod(SortBy sortBy, SortOrder sortOrder)
{
  for (size_t i = 0; i < m_sortMethods.size(); ++i)
  {
    if (m_sortMethods[i].sortDescription.sortBy == sortBy)
    {
      m_currentSortMethod = static_cast<int>(i);
      break;
    }
  }
  if (sortOrder != SortOrderNone)
    SetSortOrder(sortOrder);
}

void CGUIViewState::SetSortOrder(SortOrder sortOrder)
{
  if (m_currentSortMethod >= 0 && m_currentSortMethod < static_cast<int>(m_sortMethods.size()))
    m_sortMethods[m_currentSortMethod].sortDescription.sortOrder = sortOrder;
}

SortDescription CGUIViewState::SetNextSortMethod(int direction)
{
  // Wraps at both ends. With three methods, index 2 and direction 1 give 3, which becomes 0; index
  // 0 and direction -1 give -1, which becomes 2. An empty list ends at 0, which the getters treat
  // as no method.
  m_currentSortMethod += direction;
  if (m_currentSortMethod >= static_cast<int>(m_sortMethods.size()))
    m_currentSortMethod = 0;
  if (m_currentSortMethod < 0)
    m_currentSortMethod = m_sortMethods.empty() ? 0 : static_cast<int>(m_sortMethods.size()) - 1;
  SaveViewState();
  return GetSortMethod();
}

bool CGUIViewState::HideExtensions()
{
  return !CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_SHOWEXTENSIONS);
}

bool CGUIViewState::HideParentDirItems()
{
  return !CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_SHOWPARENTDIRITEMS);
}

bool CGUIViewState::DisableAddSourceButtons()
{
  // The setting counts only for those who may write sources or for the master user; for others the
  // buttons are disabled whatever it says.
  if (GetServices<WindowsServices>()->canWriteSources() || g_passwordManager.bMasterUser)
    return !CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_SHOWADDSOURCEBUTTONS);
  return true;
}

MediaSourceList CGUIViewState::GetSources()
{
  return m_sources;
}

bool CGUIViewState::IsCurrentPlaylistDirectory(const std::string& directory)
{
  // The same directory can be open under another playlist, so the playlist in use must be this
  // state's before the paths are compared.
  if (GetServices<WindowsServices>()->getCurrentPlaylist() != GetPlaylist())
    return false;
  std::string path = directory;
  PathUtils::RemoveSlashAtEnd(path);
  return m_strPlaylistDirectory == path;
}

void CGUIViewState::SetPlaylistDirectory(const std::string& directory)
{
  m_strPlaylistDirectory = directory;
  PathUtils::RemoveSlashAtEnd(m_strPlaylistDirectory);
}

// Call it last in a constructor: the stored sort can only select a method that has been added, and
// the stored view should override the default. If the database does not open or has no entry, the
// defaults stay.
void CGUIViewState::LoadViewState(const std::string& path, int windowID)
{
  CViewDatabase db;
  if (!db.Open())
    return;

  CViewState state;
  // The entry saved under the current skin is preferred; the second lookup is the fallback that
  // does not depend on the skin.
  if (db.GetViewState(path, windowID, state,
                      CSettings::Get().GetString(CSettings::SETTING_LOOKANDFEEL_SKIN)) ||
      db.GetViewState(path, windowID, state, ""))
  {
    SetViewAsControl(state.m_viewMode);
    SetSortMethod(state.m_sortDescription.sortBy, state.m_sortDescription.sortOrder);
  }
}

// Writes the current view and sort for this path, window and skin. A non-null viewState is a
// default kept in the settings: it receives the same values, and the settings are saved as well.
// When the database does not open, neither is changed.
void CGUIViewState::SaveViewToDb(const std::string& path, int windowID, CViewState* viewState)
{
  CViewDatabase db;
  if (!db.Open())
    return;

  const SortDescription sorting = GetSortMethod();
  CViewState state(m_currentViewAsControl, sorting.sortBy, sorting.sortOrder,
                   sorting.sortAttributes);
  if (viewState != nullptr)
    *viewState = state;
  db.SetViewState(path, windowID, state,
                  CSettings::Get().GetString(CSettings::SETTING_LOOKANDFEEL_SKIN));
  db.Close();
  if (viewState != nullptr)
    CSettings::Get().Save();
}

// Adds the listing's own order and selects it. Without a "sort.order" property that is
// SortByPlaylist, ascending, with label 559.
void CGUIViewState::AddPlaylistOrder(const CFileItemList& items, const CItemLabelMasks& labelMasks)
{
  SortBy sortBy = SortByPlaylist;
  int label = LabelPlaylistOrder;
  SortOrder order = SortOrderAscending;
  if (items.HasProperty("sort.order"))
  {
    sortBy = static_cast<SortBy>(items.GetProperty("sort.order").asInteger());
    // A property of SortByNone still replaces the sort method but keeps the playlist label and the
    // ascending order.
    if (sortBy != SortByNone)
    {
      label = SortUtils::GetSortLabel(sortBy);
      order = items.GetProperty("sort.ascending").asBoolean() ? SortOrderAscending
                                                              : SortOrderDescending;
    }
  }
  // If the method was added earlier this call changes nothing, and it is SetSortMethod below that
  // applies the order to the existing entry.
  AddSortMethod(sortBy, SortAttributeNone, label, labelMasks, order);
  SetSortMethod(sortBy, order);
}

void CGUIViewState::AddAddonsSource(const std::string& content, const std::string& label,
                                    const std::string& thumb)
{
  if (!CAdvancedSettings::GetInstance().virtualShares)
    return;

  AddonRecords addons;
  // A source is offered only if some add-on provides the content, so the user does not get an
  // entry that opens on an empty list.
  if (!XFILE::CAddonsDirectory::FindContentProviders(content, addons) || addons.empty())
    return;

  CMediaSource source;
  source.path = "addons://sources/" + content + "/";
  source.name = label;
  if (!thumb.empty() && CGUITextureManager::GetInstance().HasTexture(thumb))
    source.thumbnail = thumb;
  source.driveType = CMediaSource::DriveTypeLocal;
  source.ignore = true;
  m_sources.push_back(source);
}

// Picks the live TV entries out of the configured video sources and appends rebuilt copies,
// leaving the configured list untouched.
void CGUIViewState::AddLiveTVSources()
{
  const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources("video");
  if (sources == nullptr)
    return;
  for (const CMediaSource& video : *sources)
  {
    if (!PathUtils::IsLiveTV(video.path))
      continue;
    CMediaSource source;
    source.path = video.path;
    source.name = video.name;
    source.paths = video.paths;
    source.FromNameAndPaths("video", source.name, source.paths);
    m_sources.push_back(source);
  }
}

CGUIViewStateGeneral::CGUIViewStateGeneral(const CFileItemList& items) : CGUIViewState(items)
{
  AddSortMethod(SortByLabel, SortAttributeNone, LabelSortBy, CItemLabelMasks("%F", "%I", "%L", ""));
  SetSortMethod(SortByLabel);
  SetViewAsControl(ViewModeList);
}

CGUIViewStateLibrary::CGUIViewStateLibrary(const CFileItemList& items) : CGUIViewState(items)
{
  // SortByNone gets no default order in AddSortMethod, so the folder is shown in the order it was
  // delivered until a stored choice says otherwise.
  AddSortMethod(SortByNone, SortAttributeNone, LabelSortBy, CItemLabelMasks("%F", "%I", "%L", ""));
  SetSortMethod(SortByNone);
  SetViewAsControl(ViewModeList);
  // The window active now is half of the storage key. SaveViewState asks again when saving, so a
  // choice is found again only under the window that was active at that time.
  LoadViewState(items.GetPath(), CGUIWindowManager::GetInstance().GetActiveWindow());
}

void CGUIViewStateLibrary::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), CGUIWindowManager::GetInstance().GetActiveWindow());
}

CGUIViewStateFromItems::CGUIViewStateFromItems(const CFileItemList& items) : CGUIViewState(items)
{
  for (const ViewSortEntry& entry : items.GetSortDetails())
    AddSortMethod(entry.sortDescription.sortBy, entry.sortDescription.sortAttributes,
                  entry.buttonLabel, entry.labelMasks, entry.sortDescription.sortOrder);

  // The listing's first method is the default; LoadViewState below may select another of its
  // methods.
  m_currentSortMethod = 0;
  SetViewAsControl(ViewModeList);

  const CURL url(items.GetPath());
  if (url.IsProtocol("plugin"))
  {
    const AddonRecordPtr addon = GetServices<AddonServices>()->getAddon(url.GetHostName(),
                                                                        PluginSourceType, true);
    if (addon && addon->isPluginSource)
    {
      if (addon->providedContents.count(ContentAudio) > 0)
        m_playlist = 0;
      // Tested separately from audio, so an add-on that provides both ends with playlist 1. One
      // that provides neither keeps -1.
      if (addon->providedContents.count(ContentVideo) > 0)
        m_playlist = 1;
    }
  }

  LoadViewState(items.GetPath(), CGUIWindowManager::GetInstance().GetActiveWindow());
}

void CGUIViewStateFromItems::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), CGUIWindowManager::GetInstance().GetActiveWindow());
}
