#include "jsonrpc/methods/ItemResultFiller.h"

#include "commands/CallerRule.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryCache.h"
#include "filesystem/File.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaTypes.h"
#include "items/SortUtils.h"
#include "jsonrpc/methods/AudioLibraryMethods.h"
#include "jsonrpc/methods/FilesMethods.h"
#include "jsonrpc/methods/ListResultHelpers.h"
#include "jsonrpc/methods/VideoLibraryMethods.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "music/thumbs/MusicThumbLoader.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/PictureInfoTag.h"
#include "pictures/ThumbLoader.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "playlists/PlayRequester.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/recordings/PVRRecording.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/thumbs/VideoThumbLoader.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace JSONRPC
{
namespace
{

bool IsSlash(char c)
{
  return c == '/' || c == '\\';
}

// Plain loops: a search for either slash looks each character up in the set
// with a call of its own.
bool InFolder(const std::string& path, const std::string& folder)
{
  return !folder.empty() && path.size() > folder.size() && path.starts_with(folder) &&
         std::none_of(path.begin() + static_cast<std::ptrdiff_t>(folder.size()), path.end(),
                      IsSlash);
}

// One look at the file system: a file that is there and no folder.
bool IsPlainFile(const std::string& path, std::string& uncachedFolder)
{
  struct stat status = {};
  if (XFILE::CFile::Stat(path, &status) != 0 || S_ISDIR(status.st_mode))
    return false;
  // A listing of its folder cached before the file came would make every
  // later open refuse it (a picture added to the show could not be read):
  // the listing learns of it. A folder found without a listing is not
  // looked at again for the request's other files in it: a listing stored
  // in those few milliseconds is as unlikely as one stored just after a
  // look, which no look covers either.
  if (InFolder(path, uncachedFolder))
    return true;
  bool inCache = false;
  XFILE::CDirectoryCache& cache = XFILE::CDirectoryCache::GetInstance();
  if (!cache.FileExists(path, inCache) && inCache)
    cache.AddFile(path);
  uncachedFolder.clear();
  if (!inCache)
  {
    const auto slash = std::find_if(path.rbegin(), path.rend(), IsSlash);
    if (slash != path.rend())
      uncachedFolder.assign(path, 0, static_cast<size_t>(path.rend() - slash));
  }
  return true;
}

bool IsObject(const CVariant& value)
{
  return value.type() == CVariant::VariantTypeObject;
}

// Whether a local path names a picture reads only its text from the last
// dot, which the files of one request mostly share: the last answer is kept.
bool IsPictureFile(const std::string& path, CItemResultFiller::CGathering& gathering)
{
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find("://") != std::string::npos)
    return CUtil::IsPicture(path);
  const std::string_view extension(path.data() + dot, path.size() - dot);
  if (gathering.lastExtension.empty() || extension != gathering.lastExtension)
  {
    gathering.lastIsPicture = CUtil::IsPicture(path);
    gathering.lastExtension.assign(extension);
  }
  return gathering.lastIsPicture;
}

// The loaders of library art, one of each kind made when an item of that
// kind first asks: a page may mix songs and music videos.
class CArtLoaders
{
public:
  CThumbLoader* For(const CFileItem& item)
  {
    if (item.HasVideoInfoTag())
      return Made<CVideoThumbLoader>(m_video);
    if (item.HasMusicInfoTag())
      return Made<CMusicThumbLoader>(m_music);
    return nullptr;
  }

private:
  template<class Loader>
  static CThumbLoader* Made(std::unique_ptr<CThumbLoader>& loader)
  {
    if (loader == nullptr)
      loader = std::make_unique<Loader>();
    return loader.get();
  }

  std::unique_ptr<CThumbLoader> m_video;
  std::unique_ptr<CThumbLoader> m_music;
};

bool HasLibraryIds(const CFileItem& item)
{
  return (item.HasVideoInfoTag() && item.GetVideoInfoTag()->m_iDbId > -1) ||
         (item.HasMusicInfoTag() && item.GetMusicInfoTag()->GetDatabaseId() > -1);
}

// Live-TV items: their own ids come before the libraries'.
bool SetPVRId(const char* idKey, const CFileItem& item, CVariant& object)
{
  if (item.HasPVRChannelInfoTag() && item.GetPVRChannelInfoTag()->ChannelID() > 0)
    object[idKey] = item.GetPVRChannelInfoTag()->ChannelID();
  else if (item.HasEPGInfoTag() && item.GetEPGInfoTag()->UniqueBroadcastID() != 0)
    object[idKey] = static_cast<uint64_t>(item.GetEPGInfoTag()->UniqueBroadcastID());
  else if (item.HasPVRRecordingInfoTag() && item.GetPVRRecordingInfoTag()->CollectionId() != 0)
    object[idKey] = static_cast<uint64_t>(
        static_cast<unsigned>(item.GetPVRRecordingInfoTag()->CollectionId()));
  else if (item.HasPVRTimerInfoTag() && item.GetPVRTimerInfoTag()->TimerId() != 0)
    object[idKey] = static_cast<uint64_t>(item.GetPVRTimerInfoTag()->TimerId());
  else
    return false;
  return true;
}

void SetId(const char* idKey, const CFileItem& item, CVariant& object)
{
  if (SetPVRId(idKey, item, object))
    return;
  if (item.HasMusicInfoTag() && item.GetMusicInfoTag()->GetDatabaseId() > 0)
    object[idKey] = item.GetMusicInfoTag()->GetDatabaseId();
  else if (item.HasVideoInfoTag() && item.GetVideoInfoTag()->m_iDbId > 0)
    object[idKey] = item.GetVideoInfoTag()->m_iDbId;
}

void SetType(const CFileItem& item, CVariant& object)
{
  if (item.HasPVRChannelInfoTag())
    object["type"] = "channel";
  else if (item.HasMusicInfoTag())
  {
    const std::string& type = item.GetMusicInfoTag()->GetType();
    if (type == MediaTypeAlbum || type == MediaTypeSong || type == MediaTypeArtist)
      object["type"] = type;
    else if (!item.m_bIsFolder)
      object["type"] = MediaTypeSong;
  }
  else if (item.HasVideoInfoTag() && !item.GetVideoInfoTag()->m_type.empty())
  {
    const std::string& type = item.GetVideoInfoTag()->m_type;
    if (type == MediaTypeMovie || type == MediaTypeTvShow || type == MediaTypeEpisode ||
        type == MediaTypeMusicVideo)
      object["type"] = type;
  }
  else if (item.HasPictureInfoTag())
  {
    object["type"] = "picture";
  }
  if (!object.isMember("type"))
    object["type"] = "unknown";
}

std::string ItemFile(const CFileItem& item)
{
  std::string file;
  if (item.HasVideoInfoTag() && !item.GetVideoInfoTag()->GetEffectivePath().empty())
    file = item.GetVideoInfoTag()->GetEffectivePath();
  if (item.HasMusicInfoTag() && !item.GetMusicInfoTag()->GetURL().empty())
    file = item.GetMusicInfoTag()->GetURL();
  if (item.HasPVRRecordingInfoTag() && !item.GetPVRRecordingInfoTag()->GetEffectivePath().empty())
    file = item.GetPVRRecordingInfoTag()->GetEffectivePath();
  if (item.HasPVRTimerInfoTag() && !item.GetPVRTimerInfoTag()->Path().empty())
    file = item.GetPVRTimerInfoTag()->Path();
  return file.empty() ? item.GetPath() : file;
}

int Int32(const CVariant& value)
{
  return static_cast<int>(static_cast<int32_t>(value.asInteger(0)));
}

} // namespace

CItemResultFiller::FieldSet CItemResultFiller::RequestedFields(const CVariant& parameters)
{
  FieldSet fields;
  const CVariant& properties = parameters["properties"];
  if (!properties.isArray())
    return fields;
  for (auto it = properties.arrayBegin(); it != properties.arrayEnd(); ++it)
    fields.insert(it->asString());
  return fields;
}

void CItemResultFiller::FillItemListResult(const char* idKey, bool allowFile,
                                           const char* resultName, CFileItemList& items,
                                           const CVariant& parameters, CVariant& result,
                                           bool sortLimit)
{
  FillItemListResult(idKey, allowFile, resultName, items, parameters, result, items.Size(),
                     sortLimit);
}

void CItemResultFiller::FillItemListResult(const char* idKey, bool allowFile,
                                           const char* resultName, CFileItemList& items,
                                           const CVariant& parameters, CVariant& result, int size,
                                           bool sortLimit)
{
  int start = 0;
  int end = 0;
  ListResultHelpers::ApplyLimits(parameters, result, size, start, end);
  if (sortLimit)
  {
    SortItemList(items, parameters);
    // The total may be the caller's; the page never reaches past the list.
    end = std::min(end, items.Size());
    start = std::min(start, end);
  }
  else
  {
    start = 0;
    end = items.Size();
  }

  CArtLoaders loaders;
  // "file" is taken out once for the page rather than from each item's copy,
  // and the page is looked up once: an empty page adds no member.
  FieldSet fields = RequestedFields(parameters);
  const bool file = fields.erase("file") > 0 && allowFile;
  CVariant* page = resultName != nullptr && start < end ? &result[resultName] : nullptr;
  // Each item settles its own copy of the fields; assigned over the last
  // one, a copy keeps the nodes of the fields that item left.
  FieldSet left;
  for (int i = start; i < end; ++i)
  {
    left = fields;
    const std::shared_ptr<CFileItem> item = items.Get(i);
    CVariant object = FillItemObject(idKey, file, item, left, item ? loaders.For(*item) : nullptr);
    if (page != nullptr)
      page->push_back(std::move(object));
  }
}

void CItemResultFiller::FillItemResult(const char* idKey, bool allowFile, const char* resultName,
                                       const std::shared_ptr<CFileItem>& item,
                                       const CVariant& parameters, const CVariant& /*validFields*/,
                                       CVariant& result, bool append, CThumbLoader* thumbLoader)
{
  FillItemResult(idKey, allowFile, resultName, item, RequestedFields(parameters), result, append,
                 thumbLoader);
}

void CItemResultFiller::FillItemResult(const char* idKey, bool allowFile, const char* resultName,
                                       const std::shared_ptr<CFileItem>& item,
                                       const FieldSet& requested, CVariant& result, bool append,
                                       CThumbLoader* thumbLoader)
{
  FieldSet fields = requested;
  const bool file = fields.erase("file") > 0 && allowFile;
  CVariant object = FillItemObject(idKey, file, item, fields, thumbLoader);
  if (resultName == nullptr)
    return;
  if (append)
    result[resultName].push_back(std::move(object));
  else
    result[resultName] = std::move(object);
}

CVariant CItemResultFiller::FillItemObject(const char* idKey, bool file,
                                           const std::shared_ptr<CFileItem>& item, FieldSet& fields,
                                           CThumbLoader* thumbLoader)
{
  CVariant object;
  if (item)
  {
    object = CVariant(CVariant::VariantTypeObject);
    if (file)
      object["file"] = ItemFile(*item);
    if (idKey != nullptr)
    {
      SetId(idKey, *item, object);
      if (TextUtils::EqualsNoCase(idKey, "id"))
      {
        SetType(*item, object);
        if (fields.count("filetype") > 0)
          object["filetype"] = item->m_bIsFolder ? "directory" : "file";
      }
    }

    CArtLoaders own;
    if (thumbLoader == nullptr)
      thumbLoader = own.For(*item);
    // The const getters: the others make a tag on first use.
    const CFileItem& tagged = *item;
    FillTagFields(tagged.GetPVRChannelInfoTag().get(), item, fields, object, thumbLoader);
    FillTagFields(tagged.HasEPGInfoTag() ? tagged.GetEPGInfoTag().get() : nullptr, item, fields,
                  object, thumbLoader);
    FillTagFields(tagged.GetPVRRecordingInfoTag().get(), item, fields, object, thumbLoader);
    FillTagFields(tagged.GetPVRTimerInfoTag().get(), item, fields, object, thumbLoader);
    FillTagFields(tagged.GetVideoInfoTag(), item, fields, object, thumbLoader);
    FillTagFields(tagged.GetMusicInfoTag(), item, fields, object, thumbLoader);
    FillTagFields(tagged.GetPictureInfoTag(), item, fields, object, thumbLoader);
    FillTagFields(item.get(), item, fields, object, thumbLoader);
    object["label"] = item->GetLabel();
    // The item's video tag names what its recording's lock hides.
    if (const auto recording = tagged.GetPVRRecordingInfoTag())
      recording->HideIfParentalLocked(object);
  }
  return object;
}

void CItemResultFiller::FillTagFields(const ISerializable* part,
                                      const std::shared_ptr<CFileItem>& item, FieldSet& fields,
                                      CVariant& result, CThumbLoader* thumbLoader)
{
  if (part == nullptr || fields.empty())
    return;
  CVariant serialized;
  // Only the fields asked for: lists of thousands of items build no members
  // that are dropped again.
  part->SerializeFields(fields, serialized);
  bool fetchedArt = false;
  // FillField never touches the set, so a settled field is erased as the
  // walk passes it.
  for (auto it = fields.begin(); it != fields.end();)
  {
    const std::string& field = *it;
    // The common case, a plain member of the part, is moved rather than
    // copied: lists write thousands. A mime type may need filling first.
    const CVariant& own = std::as_const(serialized)[field];
    if (!own.isNull() && IsObject(result) &&
        (field != "mimetype" || !item || !item->GetMimeType().empty()))
    {
      // One look-up: the member is made here unless it is there already, and
      // the value it gets is never null.
      CVariant& target = result[field];
      if (target.isNull())
      {
        target = std::move(const_cast<CVariant&>(own));
        it = target.empty() ? std::next(it) : fields.erase(it);
        continue;
      }
    }
    const bool settled = FillField(field, serialized, item, result, fetchedArt, thumbLoader);
    // One look-up: an absent member, or a result that is no object, reads
    // as the shared null.
    const CVariant& filled = std::as_const(result)[field];
    if (settled && !filled.isNull() && !filled.empty())
      it = fields.erase(it);
    else
      ++it;
  }
}

bool CItemResultFiller::FillField(const std::string& field, const CVariant& serialized,
                                  const std::shared_ptr<CFileItem>& item, CVariant& result,
                                  bool& fetchedArt, CThumbLoader* thumbLoader)
{
  if (IsObject(result) && result.isMember(field) && !result[field].empty())
    return true;

  if (item && field == "mimetype" && item->GetMimeType().empty())
  {
    item->FillInMimeType(false);
    result[field] = item->GetMimeType();
    return true;
  }

  if (IsObject(serialized) && serialized.isMember(field) && !serialized[field].isNull())
  {
    result[field] = serialized[field];
    return true;
  }

  if (!item)
    return false;

  if (item->m_bIsAlbum)
  {
    if (field == "albumlabel")
    {
      result[field] = item->GetProperty("album_label");
      return true;
    }
    if (item->HasProperty("album_" + field + "_array"))
    {
      result[field] = item->GetProperty("album_" + field + "_array");
      return true;
    }
    if (item->HasProperty("album_" + field))
    {
      result[field] = item->GetProperty("album_" + field);
      return true;
    }
  }
  if (item->HasProperty("artist_" + field + "_array"))
  {
    result[field] = item->GetProperty("artist_" + field + "_array");
    return true;
  }
  if (item->HasProperty("artist_" + field))
  {
    result[field] = item->GetProperty("artist_" + field);
    return true;
  }

  // Library art is fetched at most once a pass, and only for items the
  // libraries know that lack it.
  const auto loadArt = [&](bool lacking) {
    if (thumbLoader != nullptr && lacking && !fetchedArt && HasLibraryIds(*item))
    {
      thumbLoader->FillLibraryArt(*item);
      fetchedArt = true;
      return true;
    }
    return false;
  };

  if (field == "art")
  {
    loadArt(item->GetArt().empty());
    CVariant art(CVariant::VariantTypeObject);
    for (const auto& [type, value] : item->GetArt())
    {
      if (!value.empty())
        art[type] = CImageUrlUtils::GetWrappedImageURL(value);
    }
    result[field] = art;
    return true;
  }
  if (field == "thumbnail" || field == "fanart")
  {
    const std::string type = field == "thumbnail" ? "thumb" : "fanart";
    if (!loadArt(!item->HasArt(type)) && type == "thumb" && item->HasPictureInfoTag() &&
        !item->HasArt("thumb"))
      item->SetArt("thumb", CImageUrlUtils::GetWrappedThumbURL(item->GetPath()));
    const std::string value = item->GetArt(type);
    result[field] = value.empty() ? std::string() : CImageUrlUtils::GetWrappedImageURL(value);
    return true;
  }

  if (item->HasVideoInfoTag() && item->GetVideoInfoTag()->m_type == MediaTypeTvShow)
  {
    if (field == "season" && item->GetVideoInfoTag()->GetSeason() < 0)
    {
      result[field] = Int32(item->GetProperty("totalseasons"));
      return true;
    }
    if (field == "watchedepisodes")
    {
      result[field] = Int32(item->GetProperty("watchedepisodes"));
      return true;
    }
  }

  if (item->HasProperty(field))
  {
    result[field] = item->GetProperty(field);
    return true;
  }
  return false;
}

bool CItemResultFiller::CollectParameterItems(const CVariant& parameters, CFileItemList& list)
{
  CMusicDatabase music;
  CVideoDatabase video;
  CGathering gathering{music, video, {}};
  return CollectParameterItems(parameters, list, gathering);
}

bool CItemResultFiller::CollectParameterItems(const CVariant& parameters, CFileItemList& list,
                                              CGathering& gathering)
{
  AudioLibraryMethods::CollectParameterSongs(parameters, list, gathering.music);
  VideoLibraryMethods::CollectParameterVideos(parameters, list, gathering.video);
  FilesMethods::CollectDirectoryItems(parameters, list);

  const std::string file = parameters["file"].asString();
  if (!file.empty() &&
      (file.find("://") != std::string::npos || IsPlainFile(file, gathering.uncachedFolder)))
  {
    if (!list.Contains(file))
    {
      auto item = std::make_shared<CFileItem>(file, false);
      const bool picture = TextUtils::StartsWithNoCase(item->GetMimeType(), "image/") ||
                           item->HasPictureInfoTag() ||
                           (!item->HasMusicInfoTag() && !item->HasVideoInfoTag() &&
                            IsPictureFile(file, gathering));
      if (picture)
      {
        CPictureInfoTag tag;
        tag.Load(file);
        if (CPictureInfoTag* own = item->GetPictureInfoTag())
          *own = tag;
      }
      if (item->GetLabel().empty())
      {
        std::string label = CUtil::GetTitleFromPath(file, false);
        if (label.empty())
          label = PathUtils::GetFileName(file);
        item->SetLabel(label);
      }
      list.Add(item);
    }
  }
  // Whichever way it was named (a file, a folder, a library id, a playlist
  // of them), nothing of a locked source is handed to a client; the items
  // stay the client's wherever they are queued and played.
  for (int i = 0; i < list.Size(); ++i)
  {
    PLAYLIST::MarkRequester(*list.Get(i), CCallerRule::Current());
    if (!PLAYLIST::RequesterMayPlay(*list.Get(i)))
    {
      list.Clear();
      return false;
    }
  }
  return list.Size() > 0;
}

void CItemResultFiller::SortItemList(CFileItemList& items, const CVariant& parameters)
{
  int sortBy = SortByNone;
  int sortOrder = SortOrderAscending;
  int sortAttributes = SortAttributeNone;
  if (!ListResultHelpers::ReadSort(parameters, sortBy, sortOrder, sortAttributes))
    return;
  SortRequest request(static_cast<SortBy>(sortBy), static_cast<SortOrder>(sortOrder));
  request.sortAttributes = static_cast<SortAttribute>(sortAttributes);
  items.Sort(request);
}

} // namespace JSONRPC
