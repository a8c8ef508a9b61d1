// The artwork choosers: the dialog's own art and fan-art buttons, and the
// art of seasons, sets, actors and artists from the library's menus.
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogSelect.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "items/VideoDbUrl.h"
#include "paths/PathUtils.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureCache.h"
#include "platform/win32/MediaManager.h"
#include "settings/MediaSourceSettings.h"
#include "video/database/VideoDatabase.h"
#include "video/windows/GUIDialogVideoInfo.h"
#include "video/windows/VideoInfoHelpers.h"
#include "video/windows/VideoWindowsServices.h"

#include <algorithm>
#include <charconv>
#include <optional>

using videoinfo::Localized;

namespace
{

constexpr const char* RemoteThumbPrefix = "thumb://Remote";
constexpr const char* RemoteFanartPrefix = "fanart://Remote";

// One picture on offer in the file browser. The path is what comes back as the result when it is
// picked, so it must be unique in its list; the thumb is only what is shown.
std::shared_ptr<CFileItem> Candidate(const std::string& path, uint32_t label,
                                     const std::string& thumb, const std::string& icon = "")
{
  auto item = std::make_shared<CFileItem>(path, false);
  item->SetLabel(Localized(label));
  if (!thumb.empty())
    item->SetArt("thumb", thumb);
  if (!icon.empty())
    item->SetIconImage(icon);
  return item;
}

// The entry of urls the chooser's result names by its number after the
// prefix; none for a number outside the list or no number at all.
std::optional<size_t> RemoteIndex(const std::string& result, const char* prefix, size_t count)
{
  // The result must already be known to start with the prefix, as the callers check; substr throws
  // if the text is shorter than the prefix.
  const std::string digits = result.substr(std::char_traits<char>::length(prefix));
  size_t index = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      index >= count)
    return std::nullopt;
  return index;
}

// None means the name fits no entry, and callers then leave the art alone. That differs from an
// empty string, which removes the art.
std::optional<std::string> RemoteChoice(const std::string& result, const char* prefix,
                                        const std::vector<std::string>& urls)
{
  const std::optional<size_t> index = RemoteIndex(result, prefix, urls.size());
  if (!index)
    return std::nullopt;
  return urls[*index];
}

// Builds the places the user may browse for a picture. The configured video sources come first;
// the item's own folder goes before the local drives or after them.
std::vector<CMediaSource> BrowseSources(const CFileItem& item, bool folderFirst)
{
  std::vector<CMediaSource> sources;
  // A copy is extended, so the additions stay out of the saved settings. Without a configured list
  // the result starts empty.
  if (const MediaSourceList* video = CMediaSourceSettings::Get().GetSources("video"))
    sources = *video;
  std::vector<CMediaSource> drives;
  CMediaManager::GetInstance().GetLocalDrives(drives);
  if (folderFirst)
    CGUIDialogVideoInfo::AddItemFolderToSources(sources, item);
  sources.insert(sources.end(), drives.begin(), drives.end());
  if (!folderFirst)
    CGUIDialogVideoInfo::AddItemFolderToSources(sources, item);
  return sources;
}

// The movies of a set, in listing order.
void MoviesOfSet(CVideoDatabase& database, int idSet, CFileItemList& movies)
{
  CVideoDbUrl url;
  // If the address can't be parsed the list stays as passed in, and the callers simply offer no
  // pictures from the set.
  if (!url.FromString(TextUtils::Format("videodb://movies/sets/%d", idSet)))
    return;
  url.AddOption("setid", idSet);
  database.GetMoviesByWhere(url.ToString(), CDatabase::Filter(), movies, SortRequest());
}

} // namespace

// Adds the folder the item lies in as a place to browse. Without a tag, a path or an existing
// folder the list is left unchanged.
void CGUIDialogVideoInfo::AddItemFolderToSources(std::vector<CMediaSource>& sources,
                                                 const CFileItem& item)
{
  const CVideoInfoTag* tag = item.GetVideoInfoTag();
  if (tag == nullptr)
    return;
  std::string folder = tag->m_basePath;
  if (folder.empty())
    folder = tag->GetEffectivePath();
  // The path may name the video file itself: "C:/Films/A/a.mkv" is cut back to its folder, since a
  // source has to be a folder.
  if (CFileItem(folder, false).IsVideo())
    folder = PathUtils::GetParentPath(folder);
  if (folder.empty() || !XFILE::CDirectory::Exists(folder))
    return;
  CMediaSource source;
  source.FromNameAndPaths(Localized(36041), {folder});
  sources.push_back(source);
}

// Offers the known art types with the item's present pictures and returns the one picked, or a
// newly typed name. An empty return means that nothing was chosen.
std::string CGUIDialogVideoInfo::ChooseArtKind(const CFileItem& item,
                                               std::map<std::string, std::string>& currentArt)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
  const CVideoInfoTag* tag = item.GetVideoInfoTag();
  if (dialog == nullptr || tag == nullptr)
    return "";
  dialog->SetHeading(CVariant{13511});
  dialog->Reset();
  dialog->SetDetailedList(true);
  dialog->EnableButton(true, 13516);

  std::vector<std::string> types = GetServices<VideoWindowsServices>()->getVideoArtTypes(
      tag->m_type);
  // Three sources feed the list and overlap, so a type is added only if it isn't there yet. The
  // order of arrival is kept: the types for this media type, those the item has, then others
  // stored for the same media type.
  const auto addType = [&types](const std::string& type) {
    if (std::find(types.begin(), types.end(), type) == types.end())
      types.push_back(type);
  };
  CVideoDatabase database;
  // If the database doesn't open, the standard types are still offered, but currentArt stays
  // without entries.
  if (database.Open())
  {
    database.GetArtForItem(tag->m_iDbId, tag->m_type, currentArt);
    for (const auto& [type, url] : currentArt)
      if (!url.empty())
        addType(type);
    std::vector<std::string> stored;
    database.GetArtTypes(tag->m_type, stored);
    for (const std::string& type : stored)
      addType(type);
    database.Close();
  }

  CFileItemList entries;
  for (const std::string& type : types)
  {
    auto entry = std::make_shared<CFileItem>(type, true);
    // The label is the raw type name because it is returned below and used as the database key; a
    // translated label would store the art under the wrong type.
    entry->SetLabel(type);
    if (item.HasArt(type))
      entry->SetArt("thumb", item.GetArt(type));
    entries.Add(entry);
  }
  dialog->SetItems(entries);
  dialog->Open();
  // The button lets the user enter a type that isn't listed. Cancelling the keyboard counts as
  // cancelling the whole choice.
  if (dialog->IsButtonPressed())
  {
    std::string type;
    if (!CKeyboardDialogs::ShowAndGetInput(type, CVariant{13516}, false, false))
      return "";
    return type;
  }
  const std::shared_ptr<CFileItem> chosen = dialog->GetSelectedFileItem();
  return chosen ? chosen->GetLabel() : "";
}

// Loops so that several types can be changed in one visit: after each picture, or a cancelled
// browser, the type list opens again with the new state. Choosing no type is the way out.
void CGUIDialogVideoInfo::ChooseArtwork()
{
  for (;;)
  {
    std::map<std::string, std::string> currentArt;
    const std::string type = ChooseArtKind(*m_item, currentArt);
    if (type.empty())
      return;
    // Fan art has its own candidates and can be flipped, so it goes to its own chooser, then back
    // to the type list.
    if (type == "fanart")
    {
      ChooseFanart();
      RefreshControls();
      continue;
    }

    CVideoInfoTag& tag = *m_item->GetVideoInfoTag();
    CFileItemList items;
    std::string libraryThumb;
    if (m_item->HasArt(type))
      items.Add(Candidate("thumb://Current", 13512, m_item->GetArt(type)));
    else if (type == "poster" || type == "banner")
    {
      CVideoDatabase database;
      if (database.Open())
      {
        libraryThumb = database.GetArtForItem(tag.m_iDbId, tag.m_type, "thumb");
        database.Close();
      }
      // A poster or banner the item lacks can be taken from its general thumb. It has a name of
      // its own, not "Current", because picking it does change something: the thumb is stored
      // under the new type.
      if (!libraryThumb.empty())
        items.Add(Candidate("thumb://Thumb", 13512, libraryThumb));
    }

    std::vector<std::string> remote;
    // For a season only pictures of that season number are wanted; -1 sets no season.
    tag.GetPictureURL().GetThumbURLs(remote, type,
                                     tag.m_type == MediaTypeSeason ? tag.GetSeason() : -1);
    for (size_t i = 0; i < remote.size(); ++i)
      items.Add(Candidate(TextUtils::Format("%s%zu", RemoteThumbPrefix, i), 13513, remote[i],
                          "DefaultPicture.png"));

    const std::string local = GetServices<VideoWindowsServices>()->getLocalVideoArt(*m_item, type,
                                                                                    false);
    // Either the local picture or the entry for none is offered, never both.
    if (!local.empty())
      items.Add(Candidate("thumb://Local", 13514, local));
    else
      items.Add(Candidate("thumb://None", 13515, "", "DefaultVideo.png"));

    const std::vector<CMediaSource> sources = BrowseSources(*m_item, true);
    std::string result;
    // Cancelling and picking the present picture both skip the block, so nothing is written.
    if (CGUIDialogFileBrowser::ShowAndGetImage(items, sources, Localized(13511), result, nullptr,
                                               21371) &&
        result != "thumb://Current")
    {
      std::optional<std::string> art;
      if (TextUtils::StartsWith(result, RemoteThumbPrefix))
        art = RemoteChoice(result, RemoteThumbPrefix, remote);
      else if (result == "thumb://Thumb")
        art = libraryThumb;
      else if (result == "thumb://Local")
        art = local;
      else if (XFILE::CFile::Exists(result))
        art = result;
      else
        art = "";

      if (art)
      {
        CVideoDatabase database;
        if (database.Open())
        {
          database.SetArtForItem(tag.m_iDbId, tag.m_type, type, *art);
          database.Close();
        }
        // Cached listings hold the old art and would go on showing it.
        CUtil::DeleteVideoDatabaseDirectoryCache();
        m_item->SetArt(type, *art);
        // An item may ask, through this property, for its thumb to be applied to a folder too; the
        // property's value is the folder.
        if (m_item->HasProperty("set_folder_thumb"))
          GetServices<VideoWindowsServices>()->applyThumbToFolder(
              m_item->GetProperty("set_folder_thumb").asString(), *art);
        m_thumbChanged = true;
      }
    }
    RefreshControls();
  }
}

// Offers the present, the remote and the local fan art and stores the choice. Unlike the other
// types, a remote choice also changes which picture of the tag's fan art is the primary one.
void CGUIDialogVideoInfo::ChooseFanart()
{
  CVideoInfoTag& tag = *m_item->GetVideoInfoTag();
  // Must come before the loop below: the image URLs are read by index from the unpacked data.
  tag.m_fanart.Unpack();

  CFileItemList items;
  if (m_item->HasArt("fanart"))
    items.Add(Candidate("fanart://Current", 20440, m_item->GetArt("fanart")));
  // The list has no size to ask for; the first empty URL marks its end.
  for (unsigned int i = 0; !tag.m_fanart.GetImageURL(i).empty(); ++i)
    items.Add(Candidate(TextUtils::Format("%s%u", RemoteFanartPrefix, i), 20441,
                        CImageUrlUtils::GetWrappedThumbURL(tag.m_fanart.GetPreviewURL(i)),
                        "DefaultPicture.png"));

  // The local search and the browser work on an item made from the tag, so they use the media's
  // own path and not the library path m_item may have.
  CFileItem fromTag;
  fromTag.SetFromVideoInfoTag(tag);
  const std::string local = GetServices<VideoWindowsServices>()->findLocalFanart(fromTag);
  if (!local.empty())
  {
    items.Add(Candidate("fanart://Local", 20438, local));
    // The file may have been replaced on disk under the same name, so its cached copy is dropped
    // before the browser shows it.
    CTextureCache::GetInstance().ClearCachedImage(local);
  }
  else
    items.Add(Candidate("fanart://None", 20439, "", "DefaultVideo.png"));

  const std::vector<CMediaSource> sources = BrowseSources(fromTag, true);
  std::string result;
  bool flip = false;
  if (!CGUIDialogFileBrowser::ShowAndGetImage(items, sources, Localized(20437), result, &flip,
                                              20445) ||
      TextUtils::EqualsNoCase(result, "fanart://Current"))
    return;

  // Turned into the real path first, so it passes the existence test further down like a browsed
  // file.
  if (TextUtils::EqualsNoCase(result, "fanart://Local"))
    result = local;
  if (TextUtils::StartsWith(result, RemoteFanartPrefix))
  {
    // Counted again to give the range check its limit; the number in the result must name an
    // existing image.
    unsigned int count = 0;
    while (!tag.m_fanart.GetImageURL(count).empty())
      ++count;
    const std::optional<size_t> index = RemoteIndex(result, RemoteFanartPrefix, count);
    if (!index)
      return;
    // The tag is a reference into m_item, so the new primary image is part of what UpdateFanart
    // stores. GetImageURL without an index then supplies the URL to record as art.
    tag.m_fanart.SetPrimaryFanart(static_cast<unsigned int>(*index));
    CVideoDatabase database;
    if (database.Open())
    {
      database.UpdateFanart(*m_item, videoinfo::ContentKind(*m_item));
      database.Close();
    }
    result = tag.m_fanart.GetImageURL();
  }
  else if (TextUtils::EqualsNoCase(result, "fanart://None") || !XFILE::CFile::Exists(result))
    result.clear();

  // Flipping wraps the address with a "flipped" option; the picture itself isn't altered. An empty
  // choice must stay empty, or it would no longer mean no fan art.
  if (flip && !result.empty())
    result = CImageUrlUtils::GetWrappedImageURL(result, "", "flipped");

  CVideoDatabase database;
  if (database.Open())
  {
    database.SetArtForItem(tag.m_iDbId, tag.m_type, "fanart", result);
    database.Close();
  }
  CUtil::DeleteVideoDatabaseDirectoryCache();
  m_item->SetArt("fanart", result);
  // Has to be set before RefreshControls, which tells the other windows only if it is.
  m_thumbChanged = true;
  RefreshControls();
}

// Changes the art of an entry picked in the library's menus, where no info dialog is open. The
// type decides three things: where the present art comes from, which remote pictures are offered
// and where the result is stored.
bool CGUIDialogVideoInfo::ManageVideoItemArtwork(const std::shared_ptr<CFileItem>& item,
                                                 const std::string& type)
{
  if (!item || !item->HasVideoInfoTag() || type.empty())
    return false;
  CVideoDatabase database;
  if (!database.Open())
    return true;
  const auto services = GetServices<VideoWindowsServices>();
  const CVideoInfoTag& tag = *item->GetVideoInfoTag();

  auto none = Candidate("thumb://None", 13515, "", "DefaultFolder.png");
  std::string artType = "thumb";
  std::string current;
  int artistId = -1;
  std::string artistPath;

  if (type == MediaTypeArtist)
  {
    // Artists are matched by the item's label, since their art belongs to the music library and
    // has other ids. If no match is found, the id stays -1 and the result is stored with the video
    // item.
    artistId = services->findMusicArtist(item->GetLabel());
    if (artistId >= 0)
    {
      artistPath = services->getMusicArtistPath(artistId);
      if (!artistPath.empty())
      {
        current = services->getMusicArtistArt(artistId, "thumb");
        // An artist without art in the music library shows the thumb the video library holds.
        if (current.empty())
          current = database.GetArtForItem(tag.m_iDbId, tag.m_type, "thumb");
      }
    }
  }
  else if (type == "actor")
    current = database.GetArtForItem(tag.m_iDbId, tag.m_type, "thumb");
  else
  {
    // Seasons, sets and the like have several art types, so the user picks one first. Actors and
    // artists skip this and keep "thumb".
    std::map<std::string, std::string> currentArt;
    artType = ChooseArtKind(*item, currentArt);
    if (artType.empty())
      return false;
    if (artType == "fanart")
      return OnGetFanart(item);
    if (const auto found = currentArt.find(artType); found != currentArt.end())
      current = found->second;
    else if (artType == "poster" || artType == "banner")
      if (const auto thumb = currentArt.find("thumb"); thumb != currentArt.end())
        current = thumb->second;
  }

  CFileItemList items;
  if (!current.empty())
    items.Add(Candidate("thumb://Current", 13512, current));

  std::vector<std::string> remote;
  if (type == MediaTypeSeason)
  {
    CVideoInfoTag show;
    // A season's pictures are listed with its show, so the show's tag is read by id and filtered
    // by season number.
    database.GetTvShowInfo("", show, tag.GetShowId());
    show.GetPictureURL().GetThumbURLs(remote, artType, tag.GetSeason());
  }
  else if (type == MediaTypeVideoCollection)
  {
    CFileItemList movies;
    MoviesOfSet(database, tag.m_iDbId, movies);
    // A set takes its pictures from its movies. They all go into one list, so the numbering runs
    // on from movie to movie.
    for (int i = 0; i < movies.Size(); ++i)
    {
      CScraperUrl pictures = movies[i]->GetVideoInfoTag()->GetPictureURL();
      pictures.Parse();
      pictures.GetThumbURLs(remote, artType, -1);
    }
  }
  else if (type != MediaTypeArtist)
  {
    CVideoInfoTag copy = tag;
    copy.GetPictureURL().GetThumbURLs(remote, artType, -1);
  }
  for (size_t i = 0; i < remote.size(); ++i)
    items.Add(Candidate(TextUtils::Format("%s%zu", RemoteThumbPrefix, i), 13513, remote[i],
                        "DefaultPicture.png"));

  // A picture beside the media only where the folder is known: "folder.jpg"
  // in no folder would name the program's working folder.
  bool localAdded = false;
  if (type == "actor")
    none->SetIconImage("DefaultActor.png");
  else if (type == MediaTypeVideoCollection)
    none->SetIconImage("DefaultVideo.png");
  else if (type == MediaTypeArtist)
  {
    const std::string local = artistPath.empty()
                                  ? ""
                                  : PathUtils::AddFileToFolder(artistPath, "folder.jpg");
    if (!local.empty() && XFILE::CFile::Exists(local))
    {
      // The candidate's path is the file itself, so a pick needs no translation below and is
      // stored as it is.
      items.Add(Candidate(local, 13514, local));
      localAdded = true;
    }
    else
      none->SetIconImage("DefaultArtist.png");
  }
  // The entry for no picture is left out only when an artist's folder picture was found.
  if (!localAdded)
    items.Add(none);

  const std::vector<CMediaSource> sources = BrowseSources(*item, false);
  std::string result;
  if (!CGUIDialogFileBrowser::ShowAndGetImage(items, sources, Localized(13511), result, nullptr,
                                              21371))
    return false;

  // Names standing for a choice become addresses here; a file the user browsed to matches no
  // branch and is kept. Picking the present picture isn't a cancel: it is written again, which
  // also stores a thumb shown in place of a missing poster.
  if (result == "thumb://Current")
    result = current;
  else if (result == "thumb://None")
    result.clear();
  else if (TextUtils::StartsWith(result, RemoteThumbPrefix))
  {
    const std::optional<std::string> chosen = RemoteChoice(result, RemoteThumbPrefix, remote);
    if (!chosen)
      return false;
    result = *chosen;
  }

  // An artist found in the music library is written there, under the music id; everything else
  // uses the video id and type.
  if (type == MediaTypeArtist && artistId >= 0)
    services->setMusicArtistArt(artistId, artType, result);
  else
    database.SetArtForItem(tag.m_iDbId, tag.m_type, artType, result);
  database.Close();

  // The cached listings go first, so that windows reloading on the notification don't get the old
  // art from them.
  CUtil::DeleteVideoDatabaseDirectoryCache();
  videoinfo::RefreshThumbsEverywhere();
  return true;
}

// Fan art for a library entry outside the dialog. It returns true only once a choice was handed to
// the database; cancelling, keeping the present picture or an unusable name gives false.
bool CGUIDialogVideoInfo::OnGetFanart(const std::shared_ptr<CFileItem>& videoItem)
{
  if (!videoItem || !videoItem->HasVideoInfoTag())
    return false;
  CVideoDatabase database;
  if (!database.Open())
    return false;

  // Works on a copy, so loading the art doesn't touch the caller's item.
  CFileItem item(*videoItem);
  GetServices<VideoWindowsServices>()->loadVideoArt(item);
  const CVideoInfoTag& tag = *item.GetVideoInfoTag();

  CFileItemList items;
  if (item.HasArt("fanart"))
    items.Add(Candidate("fanart://Current", 20440, item.GetArt("fanart")));

  std::vector<std::string> urls;
  // Only sets have remote candidates here, gathered from their movies; other types are offered the
  // present picture, none, or a browsed file.
  if (tag.m_type == MediaTypeVideoCollection)
  {
    CFileItemList movies;
    MoviesOfSet(database, tag.m_iDbId, movies);
    for (int m = 0; m < movies.Size(); ++m)
    {
      CFanart fanart = movies[m]->GetVideoInfoTag()->m_fanart;
      fanart.Unpack();
      for (unsigned int i = 0; !fanart.GetImageURL(i).empty(); ++i)
      {
        items.Add(Candidate(TextUtils::Format("%s%zu", RemoteFanartPrefix, urls.size()), 20441,
                            CImageUrlUtils::GetWrappedThumbURL(fanart.GetPreviewURL(i)),
                            "DefaultPicture.png"));
        urls.push_back(fanart.GetImageURL(i));
      }
    }
  }
  items.Add(Candidate("fanart://None", 20439, "", "DefaultVideo.png"));

  const std::vector<CMediaSource> sources = BrowseSources(item, false);
  std::string result;
  bool flip = false;
  if (!CGUIDialogFileBrowser::ShowAndGetImage(items, sources, Localized(20437), result, &flip,
                                              20445) ||
      TextUtils::EqualsNoCase(result, "fanart://Current"))
    return false;

  if (TextUtils::StartsWith(result, RemoteFanartPrefix))
  {
    const std::optional<std::string> chosen = RemoteChoice(result, RemoteFanartPrefix, urls);
    if (!chosen)
      return false;
    result = *chosen;
  }
  else if (TextUtils::EqualsNoCase(result, "fanart://None") || !XFILE::CFile::Exists(result))
    result.clear();

  if (!result.empty() && flip)
    result = CImageUrlUtils::GetWrappedImageURL(result, "", "flipped");

  database.SetArtForItem(tag.m_iDbId, tag.m_type, "fanart", result);
  database.Close();
  CUtil::DeleteVideoDatabaseDirectoryCache();
  return true;
}
