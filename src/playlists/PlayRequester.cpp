/*
 * Keeps the requesting client as a property on an item and uses it to decide whether the item may
 * play. Marking stores the caller as words and RequesterOf rebuilds it from them, falling back to
 * the thread's current caller. The play check covers the item's own path and, for clients, the
 * paths its playlist file names.
 */
#include "playlists/PlayRequester.h"

#include "commands/CallerRule.h"
#include "commands/CallerRuleServices.h"
#include "core/Variant.h"
#include "filesystem/IDirectory.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "playlists/PlayList.h"
#include "playlists/PlaylistLoaderFactory.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace PLAYLIST
{
namespace
{
// The presence of this property is itself the mark, so writer and reader must share the key.
constexpr const char* RequesterProperty = "requestedby";

// The paths the playlist, stream or smart playlist file names; none for
// any other item.
std::vector<std::string> EntriesOf(const CFileItem& item)
{
  std::vector<std::string> paths;
  if (item.m_bIsFolder)
    return paths;
  // Smart playlists are expanded by listing them recursively, so they are handled before the
  // loader factory is asked.
  if (PathUtils::HasExtension(item.GetPath(), ".xsp"))
  {
    CFileItemList selected;
    CUtil::ListFilesRecursively(item.GetPath(), selected, "", XFILE::LIST_NO_FILE_FOLDERS);
    for (int i = 0; i < selected.Size(); ++i)
      paths.push_back(selected.Get(i)->GetPath());
    return paths;
  }
  if (!CPlaylistLoaderFactory::IsPlaylist(item))
    return paths;
  // Create works on a copy, which keeps the caller's const item unchanged.
  CFileItem copy(item);
  const std::unique_ptr<CPlayList> list(CPlaylistLoaderFactory::Create(copy));
  if (list == nullptr || !list->Load(item.GetPath()))
    return paths;
  for (int i = 0; i < list->size(); ++i)
    paths.push_back((*list)[i]->GetPath());
  return paths;
}
} // namespace

void MarkRequester(CFileItem& item, const CCaller& caller)
{
  // The first client mark stands; a later caller cannot replace it.
  if (!caller.IsClient() || item.HasProperty(RequesterProperty))
    return;
  CVariant words(CVariant::VariantTypeArray);
  for (const std::string& word : caller.AsWords())
    words.push_back(word);
  item.SetProperty(RequesterProperty, words);
}

CCaller RequesterOf(const CFileItem& item)
{
  // For an unmarked item the answer depends on the calling thread.
  if (!item.HasProperty(RequesterProperty))
    return CCallerRule::Current();
  const CVariant words = item.GetProperty(RequesterProperty);
  std::vector<std::string> list;
  for (unsigned int i = 0; i < words.size(); ++i)
    list.push_back(words[i].asString());
  return CCaller::FromWords(list);
}

void PassRequester(const CFileItem& from, CFileItem& to)
{
  // An unmarked source passes on the thread's caller, and MarkRequester ignores that caller unless
  // it is a client.
  MarkRequester(to, RequesterOf(from));
}

void PassRequester(const CFileItem& from, CPlayList& to)
{
  // Resolved once, so all entries get the same requester.
  const CCaller requester = RequesterOf(from);
  for (int i = 0; i < to.size(); ++i)
    MarkRequester(*to[i], requester);
}

bool RequesterMayPlay(const CFileItem& item)
{
  const CCaller requester = RequesterOf(item);
  if (!CCallerRule::MayPlay(requester, item.GetPath()))
    return false;
  // Returning here spares non-client callers the reading of the playlist file.
  if (!requester.IsClient())
    return true;
  const std::vector<std::string> entries = EntriesOf(item);
  // An item that names no entries is decided by its own path alone, as all_of is true for an empty
  // list.
  return std::all_of(entries.begin(), entries.end(), [&](const std::string& entry) {
    return CCallerRule::MayPlay(requester, entry);
  });
}

bool LeadsIntoLockedSource(const CFileItem& item)
{
  // Looks at the entries only, not at the item's own path, and takes no account of who asked. No
  // entries means false.
  const std::vector<std::string> entries = EntriesOf(item);
  return std::any_of(entries.begin(), entries.end(), [](const std::string& entry) {
    return GetServices<CallerRuleServices>()->isInLockedSource(entry);
  });
}

} // namespace PLAYLIST
