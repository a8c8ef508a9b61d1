// The manage menu of a library item: titles, watched state, links to
// shows, bookmarks, deletion, and the set, tag and artwork operations.
#include "core/LocalizedFormat.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "gui/windows/lib/GUIPassword.h"
#include "items/FileItemList.h"
#include "items/MediaTypes.h"
#include "items/SortUtils.h"
#include "items/VideoDbUrl.h"
#include "jobs/services/FileUtils.h"
#include "paths/PathUtils.h"
#include "profiles/ProfilesManager.h"
#include "settings/Settings.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/database/VideoDbNode.h"
#include "video/windows/GUIDialogVideoInfo.h"
#include "video/windows/VideoInfoHelpers.h"
#include "video/windows/VideoWindowsServices.h"
#include "windows/MediaWindowServices.h"

#include <algorithm>
#include <cstdlib>

using videoinfo::Localized;

namespace
{

// Builds a context menu for one library item, runs the chosen action and hands the choice back to
// the caller, with -1 standing for "nothing changed". ManageVideoItem opens the database, picks
// the buttons from the item's media type and dispatches on the numbers in this enum, so they must
// stay distinct; a number outside it goes to the context menu manager. The link actions work on
// that open database, while the title and delete actions open one of their own. Deletion runs in
// two stages: the library row after a confirmation, then the files if settings and profile locks
// permit.
enum ManageButton : unsigned int
{
  ButtonDelete = 3,
  ButtonTitle = 46,
  ButtonSeasonArt = 54,
  ButtonMarkWatched = 56,
  ButtonMarkUnwatched = 57,
  ButtonLinkShow = 62,
  ButtonUnlinkShow = 63,
  ButtonRemoveBookmark = 68,
  ButtonSetArt = 84,
  ButtonAddToTag = 99,
  ButtonRemoveFromTag = 100,
  ButtonMovieSet = 101,
  ButtonSetMembers = 102,
  ButtonSortTitle = 104,
};

// Doubles as the check and the message: when an update is running, the user has already been told
// by the time this returns true, so callers just return false without a dialog of their own.
bool LibraryBusy()
{
  if (!GetServices<VideoWindowsServices>()->isVideoLibraryUpdating())
    return false;
  CGUIDialogOK::ShowAndGetInput(CVariant{257}, CVariant{14057});
  return true;
}

// Same contract as LibraryBusy, but tests the video queue instead of the library update. The sort
// title edit uses this one; the title edit and deletion use the other.
bool QueueBusy()
{
  if (!GetServices<VideoWindowsServices>()->isVideoQueueRunning())
    return false;
  CGUIDialogOK::ShowAndGetInput(CVariant{257}, CVariant{14057});
  return true;
}

// The season's row: its number, show and name, the name in the sort-title
// field as the season's tag keeps it.
bool LoadSeason(CVideoDatabase& database, int idSeason, CVideoInfoTag& tag)
{
  // Reads one column of the season's row per call, so loading a season costs three small queries.
  // The column name is pasted in through %s, so pass only fixed names from this code.
  const auto column = [&database, idSeason](const char* name) {
    return database.GetSingleValue(
        database.PrepareSQL("SELECT %s FROM seasons WHERE idSeason=%i", name, idSeason));
  };
  // The show id doubles as the existence test: an empty answer means there is no such season, and
  // the tag is left untouched.
  const std::string show = column("idShow");
  if (show.empty())
    return false;
  // The show id and season id set here are what UpdateVideoItemTitle passes back when it saves the
  // new name.
  tag.m_type = MediaTypeSeason;
  tag.m_iDbId = idSeason;
  tag.SetShowId(std::atoi(show.c_str()));
  tag.SetSeason(std::atoi(column("season").c_str()));
  tag.m_strSortTitle = column("name");
  return true;
}

} // namespace

// Returns an empty string for types other than these four, such as seasons and sets, so a label
// formatted with the result has a blank in that place.
std::string CGUIDialogVideoInfo::GetLocalizedVideoType(const std::string& mediaType)
{
  if (MediaTypes::IsMediaType(mediaType, MediaTypeMovie))
    return Localized(20342);
  if (MediaTypes::IsMediaType(mediaType, MediaTypeTvShow))
    return Localized(20343);
  if (MediaTypes::IsMediaType(mediaType, MediaTypeEpisode))
    return Localized(20359);
  if (MediaTypes::IsMediaType(mediaType, MediaTypeMusicVideo))
    return Localized(20391);
  return "";
}

// Decides which of the two marking entries make sense; both can be true at once. A show with 10
// episodes of which 4 are watched has 6 unwatched, so it can be marked either way, while one with
// all 10 watched can only be marked unwatched.
void CGUIDialogVideoInfo::WatchedMarks(const CFileItem& item, bool& watched, bool& unwatched)
{
  if (!item.m_bIsFolder)
  {
    // A single video has just one state, read from its overlay image name, so exactly one of the
    // two flags is set.
    unwatched = item.GetOverlayImage() == "OverlayWatched.png";
    watched = !unwatched;
    return;
  }
  // Shows and seasons of the library count their episodes.
  if (item.HasProperty("totalepisodes"))
  {
    watched = item.GetProperty("unwatchedepisodes").asInteger() > 0;
    unwatched = item.GetProperty("watchedepisodes").asInteger() > 0;
    return;
  }
  // Other folders carry no episode counts, so their state is unknown here and both entries are
  // offered.
  watched = unwatched = true;
}

// Returns the id of the button whose action succeeded, or -1 when the item is unsuitable, the menu
// is cancelled or the action reports failure. Callers can therefore treat any value of 0 or more
// as a change.
int CGUIDialogVideoInfo::ManageVideoItem(const std::shared_ptr<CFileItem>& item)
{
  // A negative database id means the item has no library row for the actions to work on.
  if (!item || !item->IsVideoDb() || !item->HasVideoInfoTag() ||
      item->GetVideoInfoTag()->m_iDbId < 0)
    return -1;
  CVideoDatabase database;
  if (!database.Open())
    return -1;

  const CVideoInfoTag& tag = *item->GetVideoInfoTag();
  const std::string& type = tag.m_type;
  const bool folder = item->m_bIsFolder;
  CContextMenuButtons buttons;

  // A season needs a number above 0 to be renamed, so season 0 gets no title entry.
  if (type == MediaTypeMovie || type == MediaTypeVideoCollection || type == MediaTypeTvShow ||
      type == MediaTypeEpisode || type == MediaTypeMusicVideo ||
      (type == MediaTypeSeason && tag.GetSeason() > 0))
    buttons.Add(ButtonTitle, 16105);
  if (type == MediaTypeMovie || type == MediaTypeTvShow)
    buttons.Add(ButtonSortTitle, 16107);
  bool markWatched = false;
  bool markUnwatched = false;
  WatchedMarks(*item, markWatched, markUnwatched);
  if (markUnwatched)
    buttons.Add(ButtonMarkUnwatched, 16104);
  if (markWatched)
    buttons.Add(ButtonMarkWatched, 16103);
  // Linking is offered only if the library holds shows at all, and unlinking only if this movie
  // already has a link.
  if (type == MediaTypeMovie && database.HasContent(videoinfo::ContentTvShows))
  {
    buttons.Add(ButtonLinkShow, 20384);
    if (database.IsLinkedToTvshow(tag.m_iDbId))
      buttons.Add(ButtonUnlinkShow, 20385);
  }
  if (type == MediaTypeMovie)
    buttons.Add(ButtonMovieSet, 20465);
  if (type == MediaTypeEpisode && tag.GetBookmarkId() > 0)
    buttons.Add(ButtonRemoveBookmark, 20405);
  if (folder && type == MediaTypeVideoCollection)
  {
    buttons.Add(ButtonSetArt, 13511);
    buttons.Add(ButtonSetMembers, 20465);
  }
  if (folder && type == MediaTypeSeason)
    buttons.Add(ButtonSeasonArt, 13511);
  // A tag's path tells which kind of item it groups, and that kind is named in both labels. If the
  // path can't be parsed, neither entry is added.
  if (folder && type == MediaTypeTag)
  {
    CVideoDbUrl url;
    if (url.FromString(item->GetPath()))
    {
      const std::string kind = GetLocalizedVideoType(url.GetItemType());
      buttons.Add(ButtonAddToTag, CLocalizedFormat::Format(20460, {kind}));
      buttons.Add(ButtonRemoveFromTag, CLocalizedFormat::Format(20461, {kind}));
    }
  }
  // Seasons are left out because CanDeleteVideoItem refuses a path that names a season.
  if (type != MediaTypeSeason)
    buttons.Add(ButtonDelete, 646);

  // Further entries are appended after the built-in ones; choosing one of them ends in the default
  // case below, which passes its id back to the same manager.
  CContextMenuManager::Get().AddVisibleItems(item, buttons, CContextMenuManager::ManageGroup);
  const int choice = GetServices<ContextMenuServices>()->showAndGetChoice(buttons);
  if (choice < 0)
    return -1;

  bool result = false;
  switch (choice)
  {
    case ButtonDelete:
      result = DeleteVideoItem(item);
      break;
    case ButtonTitle:
      result = UpdateVideoItemTitle(item);
      break;
    case ButtonSeasonArt:
    case ButtonSetArt:
      result = ManageVideoItemArtwork(item, type);
      break;
    case ButtonMarkWatched:
    case ButtonMarkUnwatched:
    {
      // Only a queue that exists takes the job.
      const auto media = GetServices<MediaWindowServices>();
      result = media->markAsWatched.IsFilled();
      media->markAsWatched(*item, choice == ButtonMarkWatched);
      break;
    }
    case ButtonLinkShow:
      result = LinkMovieToTvShow(item, false, database);
      break;
    case ButtonUnlinkShow:
      result = LinkMovieToTvShow(item, true, database);
      break;
    case ButtonRemoveBookmark:
      database.DeleteBookMarkForEpisode(tag);
      result = true;
      break;
    case ButtonAddToTag:
      result = AddItemsToTag(item);
      break;
    case ButtonRemoveFromTag:
      result = RemoveItemsFromTag(item);
      break;
    case ButtonMovieSet:
    {
      // The set is filled in by the first call, and the second runs only if that one succeeds.
      // Backing out of the selection leaves the result false, so the caller gets -1.
      std::shared_ptr<CFileItem> set;
      if (GetSetForMovie(item.get(), set))
        result = SetMovieSet(item.get(), set.get());
      break;
    }
    case ButtonSetMembers:
      result = ManageMovieSets(item);
      break;
    case ButtonSortTitle:
      result = UpdateVideoItemSortTitle(item);
      break;
    default:
      result = CContextMenuManager::Get().OnClick(static_cast<unsigned int>(choice), item);
      break;
  }
  database.Close();
  return result ? choice : -1;
}

// Edits the stored title rather than the item's copy: the current text is read fresh from the
// database, shown in the keyboard and written back on confirmation. The item itself is not changed
// here, so a visible list needs a reload to show the new title.
bool CGUIDialogVideoInfo::UpdateVideoItemTitle(const std::shared_ptr<CFileItem>& item)
{
  if (!item || !item->HasVideoInfoTag())
    return false;
  if (LibraryBusy())
    return false;
  CVideoDatabase database;
  if (!database.Open())
    return false;

  const CVideoInfoTag& tag = *item->GetVideoInfoTag();
  const int id = tag.m_iDbId;
  const std::string& type = tag.m_type;
  CVideoInfoTag details;
  std::string title;
  if (type == MediaTypeMovie)
    database.GetMovieInfo("", details, id);
  else if (type == MediaTypeVideoCollection)
    details.m_strTitle = database.GetSetById(id);
  else if (type == MediaTypeEpisode)
    database.GetEpisodeInfo("", details, id);
  else if (type == MediaTypeSeason && !LoadSeason(database, id, details))
    return false;
  else if (type == MediaTypeTvShow)
    database.GetTvShowInfo("", details, id);
  else if (type == MediaTypeMusicVideo)
    database.GetMusicVideoInfo("", details, id);
  // LoadSeason keeps a season's name in the sort title field, so the text to edit comes from there
  // and not from the title.
  if (type == MediaTypeSeason)
    title = details.m_strSortTitle;
  else if (type == MediaTypeMovie || type == MediaTypeVideoCollection || type == MediaTypeEpisode ||
           type == MediaTypeTvShow || type == MediaTypeMusicVideo)
    title = details.m_strTitle;

  // A cancelled keyboard leaves before either write below.
  if (!CKeyboardDialogs::ShowAndGetInput(title, CVariant{16105}, false, false))
    return false;

  if (type == MediaTypeSeason)
  {
    // Seasons are saved as a whole record, so the new name goes back into the field it was loaded
    // from, together with the show and season ids from LoadSeason.
    details.m_strSortTitle = title;
    database.SetDetailsForSeason(details, {}, details.GetShowId(), details.m_iDbId);
  }
  else
    database.UpdateMovieTitle(id, title, videoinfo::ContentKind(*item));
  return true;
}

// Only movies and shows have their details loaded here, which matches the two types for which
// ManageVideoItem offers this entry.
bool CGUIDialogVideoInfo::UpdateVideoItemSortTitle(const std::shared_ptr<CFileItem>& item)
{
  if (!item || !item->HasVideoInfoTag())
    return false;
  if (QueueBusy())
    return false;
  CVideoDatabase database;
  if (!database.Open())
    return false;

  const int id = item->GetVideoInfoTag()->m_iDbId;
  const int kind = videoinfo::ContentKind(*item);
  CVideoInfoTag details;
  if (kind == videoinfo::ContentMovies)
    database.GetMovieInfo("", details, id);
  else if (kind == videoinfo::ContentTvShows)
    database.GetTvShowInfo("", details, id);

  // With no sort title stored, the keyboard starts from the normal title: a movie "The Matrix"
  // without one opens with "The Matrix", ready to become "Matrix, The".
  std::string sortTitle = details.m_strSortTitle.empty() ? details.m_strTitle
                                                         : details.m_strSortTitle;
  if (!CKeyboardDialogs::ShowAndGetInput(sortTitle, CVariant{16107}, false, false))
    return false;
  return database.UpdateVideoSortTitle(id, sortTitle, kind);
}

// Judges by the ids in the item's path, where -1 means the path names no such thing.
bool CGUIDialogVideoInfo::CanDeleteVideoItem(const std::shared_ptr<CFileItem>& item)
{
  if (!item || !item->HasVideoInfoTag())
    return false;
  XFILE::VIDEODATABASEDIRECTORY::CDbNodeQuery query;
  XFILE::CVideoDatabaseDirectory::GetQueryParams(item->GetPath(), query);
  // A show counts only when the path stops at the show. With a season in the path, or on an "all"
  // entry, the show id merely says where the item sits, and accepting it would let a season row
  // delete the whole show.
  return query.movieId != -1 || query.episodeId != -1 || query.musicVideoId != -1 ||
         query.setId != -1 ||
         (query.tvShowId != -1 && query.season == -1 &&
          !XFILE::CVideoDatabaseDirectory::IsAllItem(item->GetPath()));
}

// Removes the library row only and leaves files alone. The unavailable flag changes just the
// wording of the question: a fixed text instead of one naming the item.
bool CGUIDialogVideoInfo::DeleteVideoItemFromDatabase(const std::shared_ptr<CFileItem>& item,
                                                      bool unavailable)
{
  if (!item || !item->HasVideoInfoTag() || !CanDeleteVideoItem(item))
    return false;
  if (LibraryBusy())
    return false;
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogYesNo>(WindowDialogYesNo);
  if (dialog == nullptr)
    return false;

  // The kind picks both the heading and, after the confirmation, the delete call. An unknown kind
  // returns before the dialog opens, so the user is not asked about something that can't be
  // carried out.
  const int kind = videoinfo::ContentKind(*item);
  int heading = 0;
  switch (kind)
  {
    case videoinfo::ContentMovies:
      heading = 432;
      break;
    case videoinfo::ContentTvShows:
      heading = 20363;
      break;
    case videoinfo::ContentMusicVideos:
      heading = 20392;
      break;
    case videoinfo::ContentEpisodes:
      heading = 20362;
      break;
    case videoinfo::ContentMovieSets:
      heading = 646;
      break;
    default:
      return false;
  }
  dialog->SetHeading(CVariant{heading});
  if (unavailable)
  {
    dialog->SetLine(0, CVariant{662});
    dialog->SetLine(1, CVariant{663});
  }
  else
  {
    dialog->SetLine(0, CVariant{CLocalizedFormat::Format(433, {item->GetLabel()})});
    dialog->SetLine(1, CVariant{""});
  }
  dialog->SetLine(2, CVariant{""});
  dialog->Open();
  if (!dialog->IsConfirmed())
    return false;

  // Opened only after the answer, so no connection is held while the dialog waits.
  CVideoDatabase database;
  if (!database.Open())
    return false;
  const int id = item->GetVideoInfoTag()->m_iDbId;
  if (id < 0)
    return false;
  switch (kind)
  {
    case videoinfo::ContentMovies:
      database.DeleteMovie(id);
      break;
    case videoinfo::ContentTvShows:
      database.DeleteTvShow(id);
      break;
    case videoinfo::ContentMusicVideos:
      database.DeleteMusicVideo(id);
      break;
    case videoinfo::ContentEpisodes:
      database.DeleteEpisode(id);
      break;
    case videoinfo::ContentMovieSets:
      database.DeleteSet(id);
      break;
    default:
      break;
  }
  return true;
}

// The library row goes first, and a refusal or cancellation there stops everything, so files are
// not touched without a confirmed question. Returns true once the row step succeeds, even if the
// files stay. The caller's item may come back with a changed path and folder flag.
bool CGUIDialogVideoInfo::DeleteVideoItem(const std::shared_ptr<CFileItem>& item)
{
  if (!item || !DeleteVideoItemFromDatabase(item, false))
    return false;

  const CProfile& profile = CProfilesManager::GetInstance().GetCurrentProfile();
  // File deletion must be enabled in the settings, and then one of three conditions is enough: the
  // profile has no lock, its lock doesn't cover files, or the master lock is open. The master lock
  // is asked last, so it matters only for a profile whose files are locked.
  if (CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_ALLOWFILEDELETION) &&
      (profile.getLockMode() == 0 || !profile.GetLocks().files ||
       g_passwordManager.IsMasterLockUnlocked(true)))
  {
    const CVideoInfoTag& tag = *item->GetVideoInfoTag();
    std::string path = tag.GetEffectivePath();
    // A DVD folder is represented by its index file, so deleting that alone would leave the rest
    // of the disc behind. "/films/Heat/VIDEO_TS/VIDEO_TS.IFO" becomes "/films/Heat/VIDEO_TS/" and
    // then "/films/Heat/", so the whole movie folder goes.
    if (TextUtils::EqualsNoCase(PathUtils::GetFileName(path), "VIDEO_TS.IFO"))
    {
      path = PathUtils::GetDirectory(path);
      if (TextUtils::EndsWithNoCase(path, "video_ts/"))
      {
        // The slash has to come off first, as GetDirectory would otherwise return the same folder
        // instead of its parent.
        PathUtils::RemoveSlashAtEnd(path);
        path = PathUtils::GetDirectory(path);
      }
    }
    if (PathUtils::HasSlashAtEnd(path))
      item->m_bIsFolder = true;
    if (CUtil::SupportsWriteFileOperations(path))
    {
      // The item has to point at the real path before the file deletion, which works from the item
      // alone.
      item->SetPath(path);
      if (PathUtils::IsStack(path))
        item->m_bIsFolder = true;
      CFileUtils::DeleteItem(item);
    }
  }
  // Runs whether or not files were deleted, because the row is already gone and cached listings
  // would still show it.
  CUtil::DeleteVideoDatabaseDirectoryCache();
  return true;
}

// Adds a link from a movie to a show, or removes one, on the caller's open database. The item must
// be non-null and carry a video tag, which ManageVideoItem has checked by then.
bool CGUIDialogVideoInfo::LinkMovieToTvShow(const std::shared_ptr<CFileItem>& item, bool remove,
                                            CVideoDatabase& database)
{
  const int idMovie = item->GetVideoInfoTag()->m_iDbId;
  CFileItemList shows;
  std::vector<int> linked;
  if (remove)
  {
    if (!database.GetLinksToTvShow(idMovie, linked))
      return false;
    // Unlinking offers only the shows already linked, each built with its full tag because the
    // last line reads the show's id from it.
    for (int idShow : linked)
    {
      CVideoInfoTag details;
      database.GetTvShowInfo("", details, idShow);
      auto show = std::make_shared<CFileItem>(details.m_strTitle);
      *show->GetVideoInfoTag() = details;
      shows.Add(show);
    }
  }
  else
  {
    database.GetTvShowsByWhere("videodb://tvshows/titles", CDatabase::Filter(), shows,
                               SortRequest());
    if (!database.GetLinksToTvShow(idMovie, linked))
      return false;
    // Linking offers the shows not linked yet. The loop runs from the end because Remove shifts
    // later entries down: going forward, removing entry 2 would move entry 3 into its place and
    // skip it.
    for (int i = shows.Size() - 1; i >= 0; --i)
      if (std::find(linked.begin(), linked.end(), shows[i]->GetVideoInfoTag()->m_iDbId) !=
          linked.end())
        shows.Remove(i);
  }

  int chosen = 0;
  if (shows.Size() == 0)
    return false;
  // A single linked show is unlinked without asking, using index 0. Linking opens the list even
  // for one candidate, so the user still gets to choose or cancel.
  if (shows.Size() > 1 || !remove)
  {
    // Sorting must come before SetItems, since the selected index is used on this same list
    // afterwards.
    videoinfo::SortByLabelAscending(shows);
    auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
    if (dialog == nullptr)
      return false;
    dialog->Reset();
    dialog->SetHeading(CVariant{20356});
    dialog->SetItems(shows);
    dialog->Open();
    chosen = dialog->GetSelectedIndex();
    // A closed dialog without a selection gives a negative index, which must not reach the lookup
    // below.
    if (chosen < 0 || chosen >= shows.Size())
      return false;
  }
  return database.LinkMovieToTvshow(idMovie, shows[chosen]->GetVideoInfoTag()->m_iDbId, remove);
}
