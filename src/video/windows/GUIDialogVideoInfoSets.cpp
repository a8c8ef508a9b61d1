// Movie sets and tags: their members chosen in the select dialog.
#include "core/LocalizedFormat.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogSelect.h"
#include "filesystem/Directory.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "items/VideoDbUrl.h"
#include "settings/Settings.h"
#include "video/database/VideoDatabase.h"
#include "video/windows/GUIDialogVideoInfo.h"
#include "video/windows/VideoInfoHelpers.h"

#include <algorithm>

namespace
{

// The dialog belongs to the window manager and is shared by the methods here, so each one tests
// for null and calls Reset before filling it; otherwise rows or ticks from an earlier use could
// remain.
CGUIDialogSelect* SelectDialog()
{
  return CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
}

// The select dialog sets an open dialog's button up itself.
void EnableExtraButton(CGUIDialogSelect& dialog, int label)
{
  dialog.EnableButton(true, label);
}

// Sorted by database id because std::set_difference in ManageMovieSets needs both ranges in the
// order of the comparison it is given.
std::vector<std::shared_ptr<CFileItem>> ById(const CFileItemList& list)
{
  std::vector<std::shared_ptr<CFileItem>> items;
  for (int i = 0; i < list.Size(); ++i)
    items.push_back(list[i]);
  std::sort(items.begin(), items.end(), CGUIDialogVideoInfo::CompareItemsByDatabaseId);
  return items;
}

} // namespace

// Writes just the differences between the set before and after the dialog. With members 3, 5, 9
// and ticks on 5, 9, 12, movie 12 is added, movie 3 is removed, and 5 and 9 are left alone.
bool CGUIDialogVideoInfo::ManageMovieSets(const std::shared_ptr<CFileItem>& item)
{
  if (!item)
    return false;
  CFileItemList original;
  CFileItemList chosen;
  // A cancelled dialog and one with nothing ticked both end here, so unticking the whole list
  // leaves the set as it was.
  if (!GetMoviesForSet(item.get(), original, chosen) || chosen.Size() == 0)
    return false;

  const auto members = ById(original);
  const auto selected = ById(chosen);
  std::vector<std::shared_ptr<CFileItem>> added;
  std::set_difference(selected.begin(), selected.end(), members.begin(), members.end(),
                      std::back_inserter(added), CompareItemsByDatabaseId);
  std::vector<std::shared_ptr<CFileItem>> removed;
  std::set_difference(members.begin(), members.end(), selected.begin(), selected.end(),
                      std::back_inserter(removed), CompareItemsByDatabaseId);

  // The |= still runs SetMovieSet after an earlier success; a short-circuiting || would stop the
  // writes at the first one.
  bool changed = false;
  for (const auto& movie : added)
    changed |= SetMovieSet(movie.get(), item.get());
  // Stands for no set, with the same id -1 that GetSetForMovie gives its entry for leaving a set.
  // SetMovieSet refuses an item without a video tag, so the id has to sit in one.
  CFileItem noSet;
  noSet.GetVideoInfoTag()->m_iDbId = -1;
  for (const auto& movie : removed)
    changed |= SetMovieSet(movie.get(), &noSet);
  return changed;
}

// Fills originalMovies with what the set holds now and selectedMovies with what is ticked. True
// needs a confirmed choice of at least one movie; originalMovies may be filled even when the
// result is false.
bool CGUIDialogVideoInfo::GetMoviesForSet(const CFileItem* setItem, CFileItemList& originalMovies,
                                          CFileItemList& selectedMovies)
{
  if (setItem == nullptr || !setItem->HasVideoInfoTag())
    return false;
  CVideoDatabase database;
  if (!database.Open())
    return false;

  const std::string setPath = TextUtils::Format("videodb://movies/sets/%d",
                                                setItem->GetVideoInfoTag()->m_iDbId);
  if (!XFILE::CDirectory::GetDirectory(setPath, originalMovies) || originalMovies.Size() == 0)
    return false;

  CFileItemList movies;
  if (!database.GetSortedVideos(MediaTypeMovie, "videodb://movies", SortRequest(), movies) ||
      movies.Size() == 0)
    return false;
  // The order must be final before SetItems: the dialog reports ticks as positions, and these are
  // looked up in movies further down.
  videoinfo::SortByLabelAscending(movies);

  CGUIDialogSelect* dialog = SelectDialog();
  if (dialog == nullptr)
    return false;
  dialog->Reset();
  dialog->SetMultiSelection(true);
  dialog->SetHeading(CVariant{20457});
  dialog->SetItems(movies);
  // Members are matched to rows by database id, as the two listings hold separate items. A member
  // that is the fifth movie in label order gives index 4; one missing from movies is passed over.
  std::vector<int> preselected;
  for (int m = 0; m < originalMovies.Size(); ++m)
  {
    const int id = originalMovies[m]->GetVideoInfoTag()->m_iDbId;
    for (int i = 0; i < movies.Size(); ++i)
      if (movies[i]->GetVideoInfoTag()->m_iDbId == id)
      {
        preselected.push_back(i);
        break;
      }
  }
  dialog->SetSelected(preselected);
  EnableExtraButton(*dialog, 186);
  dialog->Open();

  if (!dialog->IsConfirmed())
    return false;
  for (int index : dialog->GetSelectedIndices())
    if (index >= 0 && index < movies.Size())
      selectedMovies.Add(movies[index]);
  return selectedMovies.Size() > 0;
}

// Lets the user pick a set, leave the present one or name a new one. The answer comes back in
// selectedSet, with id -1 for leaving; assigning the movie is left to SetMovieSet.
bool CGUIDialogVideoInfo::GetSetForMovie(const CFileItem* movieItem,
                                         std::shared_ptr<CFileItem>& selectedSet)
{
  if (movieItem == nullptr || !movieItem->HasVideoInfoTag())
    return false;
  CVideoDatabase database;
  if (!database.Open())
    return false;

  // Every set as a set: the listing of the sets shows one of a single movie
  // as that movie when asked to, and a movie chosen here would name its own
  // id as the set.
  CFileItemList sets;
  if (!database.GetSetsByWhere("videodb://movies/sets/", CDatabase::Filter(), sets, false))
    return false;
  videoinfo::SortByLabelAscending(sets);

  const CVideoInfoTag& movie = *movieItem->GetVideoInfoTag();
  const int currentSet = movie.m_iSetId > 0 ? movie.m_iSetId : 0;
  if (currentSet > 0)
  {
    // The two extra rows are added after the sort so that they stay on top. Both go to position 0,
    // so the row for leaving, added last, ends up above the row for keeping the set.
    const std::string name = database.GetSetById(currentSet);
    auto keep = std::make_shared<CFileItem>(CLocalizedFormat::Format(20469, {name}));
    keep->GetVideoInfoTag()->m_iDbId = currentSet;
    keep->GetVideoInfoTag()->m_type = MediaTypeVideoCollection;
    sets.AddFront(keep, 0);
    auto leave = std::make_shared<CFileItem>(CLocalizedFormat::Format(20467, {name}));
    leave->GetVideoInfoTag()->m_iDbId = -1;
    leave->GetVideoInfoTag()->m_type = MediaTypeVideoCollection;
    sets.AddFront(leave, 0);
  }

  CGUIDialogSelect* dialog = SelectDialog();
  if (dialog == nullptr)
    return false;
  dialog->Reset();
  dialog->SetHeading(CVariant{20466});
  dialog->SetItems(sets);
  // The search stops at the first match, so for a movie in a set the highlight falls on the keep
  // row near the top and not on the set's own row further down.
  for (int i = 0; i < sets.Size(); ++i)
    if (sets[i]->HasVideoInfoTag() && sets[i]->GetVideoInfoTag()->m_iDbId == currentSet)
    {
      dialog->SetSelected(i);
      break;
    }
  EnableExtraButton(*dialog, 20468);
  dialog->Open();

  // Tested before IsConfirmed, so the button leads to the name entry whatever the dialog reports
  // about a chosen row.
  if (dialog->IsButtonPressed())
  {
    std::string name;
    if (!CKeyboardDialogs::ShowAndGetInput(name, CVariant{20468}, false, false))
      return false;
    const int idSet = database.AddSet(name);
    if (idSet < 0)
      return false;
    // A set without art takes over the movie's; one that has art keeps its own.
    std::map<std::string, std::string> setArt;
    if (!database.GetArtForItem(idSet, MediaTypeVideoCollection, setArt))
    {
      std::map<std::string, std::string> movieArt;
      if (database.GetArtForItem(movie.m_iDbId, MediaTypeMovie, movieArt))
        database.SetArtForItem(idSet, MediaTypeVideoCollection, movieArt);
    }
    selectedSet = std::make_shared<CFileItem>(name);
    selectedSet->GetVideoInfoTag()->m_iDbId = idSet;
    selectedSet->GetVideoInfoTag()->m_type = MediaTypeVideoCollection;
    return true;
  }
  if (!dialog->IsConfirmed())
    return false;
  selectedSet = dialog->GetSelectedFileItem();
  return selectedSet != nullptr;
}

// Opens its own database connection, so callers need none. True means the assignment was handed to
// the database, with an id of -1 passed on unchanged.
bool CGUIDialogVideoInfo::SetMovieSet(const CFileItem* movieItem, const CFileItem* selectedSet)
{
  if (movieItem == nullptr || !movieItem->HasVideoInfoTag() || selectedSet == nullptr ||
      !selectedSet->HasVideoInfoTag())
    return false;
  CVideoDatabase database;
  if (!database.Open())
    return false;
  database.AssignMovieToSet(movieItem->GetVideoInfoTag()->m_iDbId,
                            selectedSet->GetVideoInfoTag()->m_iDbId);
  database.Close();
  return true;
}

// Returns the ticked items of one media type in items. With idTag above zero, showAll true offers
// the items that do not carry the tag, for adding, and false those that do, for removing. With
// zero or less the list is not narrowed by tag.
bool CGUIDialogVideoInfo::GetItemsForTag(const std::string& heading, const std::string& type,
                                         CFileItemList& items, int idTag, bool showAll)
{
  CVideoDatabase database;
  if (!database.Open())
    return false;

  std::string mediaType;
  std::string basePath;
  std::string idColumn;
  if (type == MediaTypeMovie)
  {
    mediaType = MediaTypeMovie;
    basePath = "videodb://movies";
    idColumn = "idMovie";
  }
  else if (type == MediaTypeTvShow)
  {
    mediaType = MediaTypeTvShow;
    basePath = "videodb://tvshows";
    idColumn = "idShow";
  }
  else if (type == MediaTypeMusicVideo)
  {
    mediaType = MediaTypeMusicVideo;
    basePath = "videodb://musicvideos";
    idColumn = "idMVideo";
  }
  else
    return false;
  basePath += "/titles/";

  CVideoDbUrl url;
  if (!url.FromString(basePath))
    return false;
  CDatabase::Filter filter;
  if (idTag > 0)
  {
    // Items with the tag come through the tagid option, while leaving them out takes a condition
    // of its own. With tag 5, an item linked to tag 5 drops out. The media type is tested too
    // because media_id alone is ambiguous: movie 3 and show 3 can both be in tag_link.
    if (showAll)
      filter.where = database.PrepareSQL(
          "%s_view.%s NOT IN (SELECT tag_link.media_id FROM tag_link WHERE tag_link.tag_id = %d "
          "AND tag_link.media_type = '%s')",
          mediaType.c_str(), idColumn.c_str(), idTag, mediaType.c_str());
    else
      url.AddOption("tagid", idTag);
  }

  CFileItemList listItems;
  if (!database.GetSortedVideos(mediaType, url.ToString(), SortRequest(), listItems, filter) ||
      listItems.Size() == 0)
    return false;

  CGUIDialogSelect* dialog = SelectDialog();
  if (dialog == nullptr)
    return false;
  videoinfo::SortByLabelAscending(listItems);
  dialog->Reset();
  dialog->SetMultiSelection(true);
  dialog->SetHeading(CVariant{heading});
  dialog->SetItems(listItems);
  EnableExtraButton(*dialog, 186);
  dialog->Open();

  for (int index : dialog->GetSelectedIndices())
    if (index >= 0 && index < listItems.Size())
      items.Add(listItems[index]);
  return items.Size() > 0;
}

namespace
{

// The flag picks both the list offered and the write made. False means tagItem cannot name a tag:
// it is null, has no video tag or its path does not parse. Past that the result is true, even when
// nothing is ticked.
bool ChangeTagMembers(const std::shared_ptr<CFileItem>& tagItem, bool adding)
{
  if (!tagItem || !tagItem->HasVideoInfoTag())
    return false;
  CVideoDbUrl url;
  if (!url.FromString(tagItem->GetPath()))
    return false;
  CVideoDatabase database;
  if (!database.Open())
    return true;

  // The path gives the plural and the database calls take the singular, so the last letter goes:
  // movies becomes movie, tvshows becomes tvshow. The check is needed because pop_back on an empty
  // string is undefined.
  std::string mediaType = url.GetItemType();
  if (!mediaType.empty())
    mediaType.pop_back();
  const std::string heading = CLocalizedFormat::Format(
      20464, {CGUIDialogVideoInfo::GetLocalizedVideoType(mediaType)});
  const int idTag = tagItem->GetVideoInfoTag()->m_iDbId;
  CFileItemList items;
  if (!CGUIDialogVideoInfo::GetItemsForTag(heading, mediaType, items, idTag, adding))
    return true;
  for (int i = 0; i < items.Size(); ++i)
  {
    const CVideoInfoTag* tag = items[i]->GetVideoInfoTag();
    if (tag == nullptr || tag->m_iDbId <= 0)
      continue;
    if (adding)
      database.AddItemTag(tag->m_iDbId, idTag, mediaType);
    else
      database.RemoveItemTag(tag->m_iDbId, idTag, mediaType);
  }
  return true;
}

} // namespace

bool CGUIDialogVideoInfo::AddItemsToTag(const std::shared_ptr<CFileItem>& tagItem)
{
  return ChangeTagMembers(tagItem, true);
}

bool CGUIDialogVideoInfo::RemoveItemsFromTag(const std::shared_ptr<CFileItem>& tagItem)
{
  return ChangeTagMembers(tagItem, false);
}
