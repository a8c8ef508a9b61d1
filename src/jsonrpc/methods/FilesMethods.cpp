/*
 * Answers a client's requests for sources, directory listings, file details and downloads, and
 * gathers the files of a folder tree into a list for other callers. A listing is read with the
 * media's extension mask, excluded paths are dropped, and what carries no tag yet goes through
 * CompleteFileItem, which asks the video or music library and falls back to a label.
 * CItemResultFiller then turns the items into the answer. Listing and details ask
 * IsRemotePathAllowed before they touch the disk, and that order has to stay. Nothing is kept
 * between calls: a recursive gather carries its own state in Gathering.
 */
#include "jsonrpc/methods/FilesMethods.h"

#include "commands/CallerRule.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "items/SortUtils.h"
#include "jsonrpc/lib/ITransportLayer.h"
#include "jsonrpc/methods/AudioLibraryMethods.h"
#include "jsonrpc/methods/ItemResultFiller.h"
#include "jsonrpc/methods/VideoLibraryMethods.h"
#include "network/web/HTTPImageHandler.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace JSONRPC
{
namespace
{

// What narrows a listing: the mask goes to the directory reader, the exclude patterns are matched
// against each item's path afterwards. Both empty means that nothing is filtered.
struct MediaFilter
{
  std::vector<std::string> excludes;
  std::string mask;
};

// Compares lower-case names, so callers pass what Media() returned. Another value, such as "files"
// or an empty string, gets the empty filter and so lists everything.
MediaFilter FilterFor(const std::string& media)
{
  const CAdvancedSettings& settings = CAdvancedSettings::GetInstance();
  if (media == "video")
    return {settings.videoExcludeFromListingRegExps, settings.videoExtensions};
  if (media == "music")
    return {settings.audioExcludeFromListingRegExps, settings.GetMusicExtensions()};
  if (media == "pictures")
    return {settings.pictureExcludeFromListingRegExps, settings.pictureExtensions};
  return {};
}

// Without patterns no expression is built for every listed item.
bool Excluded(const CFileItem& item, const MediaFilter& filter)
{
  return !filter.excludes.empty() && CUtil::ExcludeFileOrFolder(item.GetPath(), filter.excludes);
}

bool TagMatches(const std::string& media, const CFileItem& item)
{
  return (media == "video" && item.HasVideoInfoTag()) ||
         (media == "music" && item.HasMusicInfoTag()) ||
         (media == "pictures" && item.HasPictureInfoTag());
}

// Lower-cased once here, so that "Video" and "video" take the same branches in every comparison
// below.
std::string Media(const CVariant& parameters)
{
  std::string media = parameters["media"].asString();
  TextUtils::ToLower(media);
  return media;
}

// Remote clients never see the credentials of a share.
void StripUserDetails(CFileItem& item)
{
  if (PathUtils::IsSmb(item.GetPath()))
    item.SetPath(CURL(item.GetPath()).GetWithoutUserDetails());
}

// The caller's parameters with "file" and "filetype" among the properties.
CVariant WithFileProperties(const CVariant& parameters)
{
  // Works on a copy because the request is const. A request without properties gets an empty array
  // first; ["title"] becomes ["title", "file", "filetype"], and ["file"] becomes ["file",
  // "filetype"].
  CVariant copy = parameters;
  if (!copy.isMember("properties"))
    copy["properties"] = CVariant(CVariant::VariantTypeArray);
  CVariant& properties = copy["properties"];
  bool hasFile = false;
  for (auto it = properties.arrayBegin(); it != properties.arrayEnd(); ++it)
    hasFile = hasFile || it->asString() == "file";
  if (!hasFile)
    properties.push_back("file");
  properties.push_back("filetype");
  return copy;
}

// State shared by all levels of one recursive gather. A folder is known by device and inode, not
// by its path, so two paths to the same folder count as one.
struct Gathering
{
  std::set<std::pair<dev_t, ino_t>> visited;
  bool toldDepth = false;
};

// Adds a folder's files to the list, then descends into its sub-folders. False means that this
// folder was not named or could not be listed; a folder already visited counts as success and adds
// nothing.
bool Collect(const CVariant& parameters, CFileItemList& list, Gathering& gathering, int depth)
{
  if (!parameters.isMember("directory"))
    return false;
  const std::string media = Media(parameters);
  const std::string directory = parameters["directory"].asString();
  if (directory.empty())
    return false;

  // A folder reached twice (a link back up the tree) is gathered once.
  const std::string local = CSpecialPaths::TranslatePath(directory);
  // stat follows symbolic links, so a link yields the same pair as its target and the second
  // arrival ends here. Only paths that translate to a local absolute one are recorded; for others,
  // such as a network URL, the depth limit is what ends a loop. When stat fails the listing below
  // decides.
  struct stat status = {};
  if (!local.empty() && local[0] == '/' && ::stat(local.c_str(), &status) == 0 &&
      !gathering.visited.emplace(status.st_dev, status.st_ino).second)
    return true;

  const MediaFilter filter = FilterFor(media);
  CFileItemList items;
  if (!XFILE::CDirectory::GetDirectory(directory, items, filter.mask, 0))
    return false;
  // Sorted before files and folders are parted, so both keep the order by file name.
  items.Sort(SortByFile, SortOrderAscending, SortAttributeNone);

  // Folders are held back until the loop has added this level's files, which puts a folder's own
  // files ahead of those below it.
  std::vector<std::shared_ptr<CFileItem>> folders;
  for (int i = 0; i < items.Size(); ++i)
  {
    const std::shared_ptr<CFileItem> item = items.Get(i);
    if (!item || Excluded(*item, filter))
      continue;
    if (item->m_bIsFolder)
    {
      folders.push_back(item);
      continue;
    }
    // An item that came with its tag needs no library lookup and is added as listed.
    if ((media == "video" && item->HasVideoInfoTag()) ||
        (media == "music" && item->HasMusicInfoTag()))
    {
      list.Add(item);
      continue;
    }
    // Completion writes into a fresh item, so the listed one is still intact if it fails. It is
    // then added as it was for "files" only; for other media the item is left out.
    auto completed = std::make_shared<CFileItem>();
    if (FilesMethods::CompleteFileItem(item, completed, media, parameters))
      list.Add(completed);
    else if (media == "files")
      list.Add(item);
  }

  const CVariant& recursive = parameters["recursive"];
  // Only a real boolean true descends: the string "true" or a missing member leaves the gather at
  // one level.
  if (recursive.type() != CVariant::VariantTypeBoolean || !recursive.asBoolean() || folders.empty())
    return true;
  // Depth starts at 0, so with MaxDepth 64 the levels 0 to 63 are listed; at 63 the test 63 + 1 >=
  // 64 stops the descent. The files already added stay and the call still succeeds. toldDepth
  // keeps a wide tree from logging the warning for every branch.
  if (depth + 1 >= FilesMethods::MaxDepth)
  {
    if (!gathering.toldDepth)
      CLog::Log(LOGWARNING, "JSONRPC: Not gathering the folders below %s: %d levels deep",
                CURL::GetRedacted(directory).c_str(), FilesMethods::MaxDepth);
    gathering.toldDepth = true;
    return true;
  }
  for (const std::shared_ptr<CFileItem>& folder : folders)
  {
    // Media, recursive and the other parameters go down unchanged; only the directory is replaced.
    CVariant below = parameters;
    below["directory"] = folder->GetPath();
    // The result is ignored on purpose of the contract: a sub-folder that cannot be listed is
    // skipped and does not fail the gather.
    Collect(below, list, gathering, depth + 1);
  }
  return true;
}

} // namespace

bool FilesMethods::IsRemotePathAllowed(const std::string& path)
{
  // The client's rule whoever asks: the windows' rule asks it for a client
  // before the client's command runs.
  return CCallerRule::MayRead(CCaller{CallerDoor::Tcp, false, "a client"}, path);
}

// Lists the sources of the requested media, leaving out those that are locked. When there is no
// source list for the media, the answer is an empty list and still Success.
CallStatus FilesMethods::GetSources(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                    IClient* /*client*/, const CVariant& parameterObject,
                                    CVariant& result)
{
  CFileItemList items;
  if (const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources(
          Media(parameterObject)))
  {
    for (const CMediaSource& source : *sources)
    {
      if (source.hasLock == CMediaSource::LockStateLocked)
        continue;
      auto item = std::make_shared<CFileItem>(source);
      StripUserDetails(*item);
      items.Add(item);
    }
  }
  // The requested properties are replaced, not extended: a source is reported with "file" whatever
  // the client asked for. The other parameters are passed on as given.
  CVariant parameters = parameterObject;
  parameters["properties"] = CVariant(CVariant::VariantTypeArray);
  parameters["properties"].push_back("file");
  CItemResultFiller::FillItemListResult(nullptr, true, "sources", items, parameters, result,
                                        items.Size(), true);
  return Success;
}

// Lists one folder without descending. Unlike Collect it keeps an item that cannot be completed,
// so the client sees everything the filter lets through.
CallStatus FilesMethods::GetDirectory(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                      IClient* /*client*/, const CVariant& parameterObject,
                                      CVariant& result)
{
  const std::string media = Media(parameterObject);
  const std::string directory = parameterObject["directory"].asString();
  if (!IsRemotePathAllowed(directory))
    return InvalidParams;

  const MediaFilter filter = FilterFor(media);
  CFileItemList listed;
  if (!XFILE::CDirectory::GetDirectory(directory, listed, filter.mask, 0))
    return InvalidParams;
  if (media == "music")
  {
    // The whole listing is handed over once, ahead of the loop, so that items given a music tag
    // here pass TagMatches and skip the single lookup. A failing status goes back to the client
    // unchanged.
    const CallStatus status = AudioLibraryMethods::AddLibraryDetails(listed, parameterObject);
    if (status != Success)
      return status;
  }

  const bool upnp = PathUtils::IsUPnP(listed.GetPath());
  CFileItemList filtered;
  for (int i = 0; i < listed.Size(); ++i)
  {
    const std::shared_ptr<CFileItem> item = listed.Get(i);
    if (!item || Excluded(*item, filter))
      continue;
    // Done before the item is added or completed, so the path that CompleteFileItem checks and
    // copies is already the one without user details.
    StripUserDetails(*item);
    if (media == "files" || upnp || TagMatches(media, *item))
    {
      filtered.Add(item);
      continue;
    }
    auto completed = std::make_shared<CFileItem>();
    filtered.Add(CompleteFileItem(item, completed, media, parameterObject) ? completed : item);
  }

  CItemResultFiller::FillItemListResult("id", true, "files", filtered,
                                        WithFileProperties(parameterObject), result,
                                        filtered.Size(), true);
  return Success;
}

// Finds the file by listing its parent folder and picking the matching entry, so the answer starts
// from the same kind of item as a directory listing. The listing uses an empty mask, whatever the
// media.
CallStatus FilesMethods::GetFileDetails(const std::string& /*method*/,
                                        ITransportLayer* /*transport*/, IClient* /*client*/,
                                        const CVariant& parameterObject, CVariant& result)
{
  const std::string file = parameterObject["file"].asString();
  // Refused before it is looked for: a client learns nothing of what lies
  // outside the sources.
  if (!IsRemotePathAllowed(file) || !XFILE::CFile::Exists(file))
    return InvalidParams;
  const std::string directory = PathUtils::GetDirectory(file);
  CFileItemList listed;
  if (directory.empty() || !XFILE::CDirectory::GetDirectory(directory, listed, "", 0) ||
      !listed.Contains(file))
    return InvalidParams;

  const std::shared_ptr<CFileItem> item = listed.Get(file);
  if (!item)
    return InvalidParams;
  // Source and target are the same item, completed in place. The return value is not used: a file
  // the libraries do not know is still reported.
  if (!PathUtils::IsUPnP(file))
    CompleteFileItem(item, item, Media(parameterObject), parameterObject);
  // Stripped last, because completion may set the path again and the lookup needs the path as it
  // was listed.
  StripUserDetails(*item);
  CItemResultFiller::FillItemResult("id", true, "filedetails", item,
                                    WithFileProperties(parameterObject), CVariant(), result, false);
  return Success;
}

CallStatus FilesMethods::PrepareDownload(const std::string& /*method*/, ITransportLayer* transport,
                                         IClient* /*client*/, const CVariant& parameterObject,
                                         CVariant& result)
{
  const std::string path = parameterObject["path"].asString();
  std::string protocol;
  // A reference into the answer, so the transport writes the details straight into the result.
  CVariant& details = result["details"];
  // Files are fetched from the sources only; pictures through the image
  // handler, by its rules, before anything is asked of the file: what lies
  // outside answers alike whether it exists or not.
  const bool image = TextUtils::StartsWith(path, "image://") ||
                     (TextUtils::StartsWith(path, "special://") &&
                      TextUtils::EndsWith(path, ".tbn"));
  if (transport == nullptr || (image && !CHTTPImageHandler::IsServable(path)) ||
      (!image && !IsRemotePathAllowed(path)) ||
      !transport->PrepareDownload(path.c_str(), details, protocol))
    return InvalidParams;
  result["protocol"] = protocol;
  result["mode"] = (transport->GetCapabilities() & FileDownloadDirect) ? "direct" : "redirect";
  return Success;
}

CallStatus FilesMethods::Download(const std::string& /*method*/, ITransportLayer* transport,
                                  IClient* /*client*/, const CVariant& parameterObject,
                                  CVariant& result)
{
  const std::string path = parameterObject["path"].asString();
  if (transport == nullptr || !transport->Download(path.c_str(), result))
    return InvalidParams;
  return Success;
}

// Tries three things in turn: the library's item, the listed item if it has a label, and a title
// made from the path. An empty or non-existing path fails before any of them.
bool FilesMethods::CompleteFileItem(const std::shared_ptr<CFileItem>& originalItem,
                                    const std::shared_ptr<CFileItem>& item,
                                    const std::string& media, const CVariant& parameters)
{
  if (!originalItem || !item)
    return false;
  if (originalItem != item)
    *item = *originalItem;
  // Path and label are copied now, because the lookup may change the target and the target may be
  // the original item itself.
  const std::string path = item->GetPath();
  const std::string originalLabel = originalItem->GetLabel();
  if (path.empty())
    return false;
  // The folder test comes first and its answer is reused for the title; the file test runs only
  // when it is not a folder.
  const bool isFolder = XFILE::CDirectory::Exists(path);
  if (!isFolder && !XFILE::CFile::Exists(path))
    return false;

  bool found = false;
  // Other media, such as pictures, have no lookup here and go on to the label steps with found
  // still false.
  if (media == "video")
    found = VideoLibraryMethods::CompleteItemFromLibrary(path, item);
  else if (media == "music")
    found = AudioLibraryMethods::CompleteItemFromLibrary(path, item, parameters);
  if (found)
  {
    // A library item without a label takes the first that is not empty: the listed label, the
    // title from the path, then the plain file name.
    if (item->GetLabel().empty())
    {
      std::string label = originalLabel;
      if (label.empty())
        label = CUtil::GetTitleFromPath(path, isFolder);
      if (label.empty())
        label = PathUtils::GetFileName(path);
      item->SetLabel(label);
    }
    return true;
  }

  if (!originalLabel.empty())
  {
    // A failed lookup may have left traces in the target, so it is set back to the listed item.
    // With one shared item there is no second copy to restore from.
    if (originalItem != item)
      *item = *originalItem;
    return true;
  }
  const std::string title = CUtil::GetTitleFromPath(path, isFolder);
  if (title.empty())
    return false;
  item->SetLabel(title);
  item->SetPath(path);
  item->m_bIsFolder = isFolder;
  return true;
}

// Each call starts with a fresh Gathering, so folders visited by an earlier call are gathered
// again. Items are appended; what the list already holds stays.
bool FilesMethods::CollectDirectoryItems(const CVariant& parameterObject, CFileItemList& list)
{
  Gathering gathering;
  return Collect(parameterObject, list, gathering, 0);
}

} // namespace JSONRPC
