/*
 * Keeps an ordered list of shared items and the place each one holds when nothing is shuffled. The
 * index in m_items is the playing position and m_playlistOrder the unshuffled place: Shuffle moves
 * entries without renumbering them, and Unshuffle sorts by that number. Bulk adds and inserts,
 * ExpandEntry's included, end in the one Add that takes a position and an order. The lock is
 * recursive because operations call each other while holding it, as ExpandEntry does with Remove.
 * Loading runs from Load through ReadWholeFile to the LoadData overload that a format overrides.
 */
#include "playlists/PlayList.h"

#include "commands/AnnouncementManager.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "playlists/PlayListFormat.h"
#include "playlists/PlayRequester.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "playlists/PlaylistServices.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <random>
#include <sstream>

namespace PLAYLIST
{

CPlayList::CPlayList(int id) : m_id(id) {}

// No lock on the new list is needed, since no other thread can know it yet; CopyFrom locks the
// source.
CPlayList::CPlayList(const CPlayList& other)
{
  CopyFrom(other);
}

CPlayList& CPlayList::operator=(const CPlayList& other)
{
  if (this != &other)
  {
    const auto lock = Lock();
    CopyFrom(other);
  }
  return *this;
}

// Copies the pointers, not the items: both lists then hold the same entries, so a property or
// order number changed through one shows in the other. The mutex stays with its own list.
void CPlayList::CopyFrom(const CPlayList& other)
{
  const auto lock = other.Lock();
  m_id = other.m_id;
  m_name = other.m_name;
  m_basePath = other.m_basePath;
  m_playableCount = other.m_playableCount;
  m_shuffled = other.m_shuffled;
  m_wasPlayed = other.m_wasPlayed;
  m_items = other.m_items;
}

void CPlayList::Announce(const char* message, int position) const
{
  // Lists without an id, such as the temporary ones a loader fills, change silently.
  if (m_id < 0)
    return;
  CVariant data(CVariant::VariantTypeObject);
  data["playlistid"] = static_cast<int64_t>(m_id);
  // A negative position means the message concerns the whole list, so the key is left out.
  if (position >= 0)
    data["position"] = static_cast<int64_t>(position);
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::Playlist, "vrin",
                                                             message, data);
}

std::shared_ptr<CFileItem> CPlayList::operator[](int index) const
{
  const auto lock = Lock();
  if (index < 0 || index >= size())
  {
    CLog::Log(LOGERROR, "Error trying to retrieve an item that's out of range");
    return nullptr;
  }
  return m_items[index];
}

// Any position outside the list appends, and any order outside it becomes the old size, the last
// unshuffled place; (-1, -1) is thus a plain append. The item itself is modified (order, path,
// properties), which every other list sharing it sees.
void CPlayList::Add(const std::shared_ptr<CFileItem>& item, int position, int order)
{
  const auto lock = Lock();
  if (!item)
    return;
  const int count = size();
  if (position < 0 || position >= count)
    position = count;
  item->m_playlistOrder = order >= 0 && order < count ? order : count;

  // A video library path gives way to the path of the file behind it; when the service answers
  // with an empty string, the library path stays.
  if (PathUtils::IsVideoDb(item->GetPath()))
  {
    const std::string file = GetServices<PlaylistServices>()->getVideoFilePath(*item);
    if (!file.empty())
      item->SetPath(file);
  }
  MarkRemoteTitle(*item);
  // An item may arrive with the mark from an earlier failure; it counts as playable again here.
  // The count starts at -1, so the first add makes it 1 rather than 0.
  item->ClearProperty("unplayable");
  m_playableCount = m_playableCount < 0 ? 1 : m_playableCount + 1;
  item->SetProperty("IsPlayable", true);

  if (position == count)
  {
    m_items.push_back(item);
  }
  else
  {
    m_items.insert(m_items.begin() + position, item);
    // Makes room for the new number. Inserting with position 1 and order 1 into orders 0 1 2 3
    // gives 0 1 1 2 3, and the shift from index 2 on turns that into 0 1 2 3 4. The search starts
    // after the new entry so that its own number is left alone.
    if (order < count)
      ShiftOrdersUp(position + 1, order);
  }
  Announce("OnAdd", position);
}

void CPlayList::Add(const std::shared_ptr<CFileItem>& item)
{
  Add(item, -1, -1);
}

void CPlayList::Add(const CPlayList& playlist)
{
  // A copy first: adding a list to itself must not walk a growing vector.
  const std::vector<std::shared_ptr<CFileItem>> items = playlist.Items();
  for (const auto& item : items)
    Add(item, -1, -1);
}

void CPlayList::Add(const CFileItemList& items)
{
  for (int i = 0; i < items.Size(); ++i)
    Add(items.Get(i), -1, -1);
}

// Each item goes one place after the previous one, so the source order is kept. A position outside
// the list, the one just past the end included, appends instead.
void CPlayList::Insert(const CPlayList& playlist, int position)
{
  if (position < 0 || position >= size())
  {
    Add(playlist);
    return;
  }
  const std::vector<std::shared_ptr<CFileItem>> items = playlist.Items();
  for (size_t i = 0; i < items.size(); ++i)
    Add(items[i], position + static_cast<int>(i), position + static_cast<int>(i));
}

void CPlayList::Insert(const CFileItemList& items, int position)
{
  if (position < 0 || position >= size())
  {
    Add(items);
    return;
  }
  for (int i = 0; i < items.Size(); ++i)
    Add(items.Get(i), position + i, position + i);
}

void CPlayList::ShiftOrdersUp(int position, int order)
{
  if (order < 0)
    return;
  for (int i = std::max(position, 0); i < size(); ++i)
  {
    if (m_items[i]->m_playlistOrder >= order)
      ++m_items[i]->m_playlistOrder;
  }
}

// Closes the gap a removed entry leaves. It runs after the erase, so an order equal to size() was
// the highest one and nothing lies above it: removing order 4 of five leaves size 4. The -1 of a
// removal that matched nothing also ends here.
void CPlayList::ShiftOrdersDown(int order)
{
  if (order < 0 || order == size())
    return;
  for (const auto& item : m_items)
  {
    if (item->m_playlistOrder > order)
      --item->m_playlistOrder;
  }
}

void CPlayList::Remove(int position)
{
  const auto lock = Lock();
  // Announcing a position that was never removed would make remote clients
  // drop an entry they still hold.
  if (position < 0 || position >= size())
    return;
  const int order = m_items[position]->m_playlistOrder;
  m_items.erase(m_items.begin() + position);
  ShiftOrdersDown(order);
  Announce("OnRemove", position);
}

void CPlayList::Remove(const std::string& path)
{
  const auto lock = Lock();
  int order = -1;
  int position = 0;
  // After an erase the next entry slides into the same index, so position stays. Each message
  // therefore gives the index at that moment: matches at 1 and 3 are announced as 1 and then 2.
  for (auto it = m_items.begin(); it != m_items.end();)
  {
    if ((*it)->GetPath() != path)
    {
      ++it;
      ++position;
      continue;
    }
    order = (*it)->m_playlistOrder;
    it = m_items.erase(it);
    Announce("OnRemove", position);
  }
  ShiftOrdersDown(order);
}

int CPlayList::RemoveDiscItems()
{
  const auto lock = Lock();
  // The paths are collected first because Remove erases from the vector this loop walks. A path
  // listed twice is harmless: the second Remove finds no match.
  std::vector<std::string> paths;
  for (const auto& item : m_items)
  {
    if (PathUtils::IsCDDA(item->GetPath()) || item->IsOnDVD() || item->m_iDriveType == 2)
      paths.push_back(item->GetPath());
  }
  for (const std::string& path : paths)
    Remove(path);
  return static_cast<int>(paths.size());
}

// The id, the base path and the shuffled flag survive; the playable count returns to its starting
// value of -1.
void CPlayList::Clear()
{
  const auto lock = Lock();
  const bool hadItems = !m_items.empty();
  m_items.clear();
  m_name.clear();
  m_playableCount = -1;
  m_wasPlayed = false;
  if (hadItems)
    Announce("OnClear", -1);
}

bool CPlayList::Swap(int position1, int position2)
{
  const auto lock = Lock();
  if (position1 < 0 || position2 < 0 || position1 >= size() || position2 >= size())
    return false;
  // In an unshuffled list the numbers trade places too, so each index keeps its number and a later
  // Unshuffle preserves the swap. In a shuffled list the numbers stay with their items, and
  // Unshuffle undoes it.
  if (!m_shuffled)
    std::swap(m_items[position1]->m_playlistOrder, m_items[position2]->m_playlistOrder);
  std::swap(m_items[position1], m_items[position2]);
  return true;
}

// Only entries from position on are mixed; those before it keep their places. An empty list is
// still flagged as shuffled, while a position past the end of a filled one changes nothing, not
// even the flag.
void CPlayList::Shuffle(int position)
{
  const auto lock = Lock();
  if (m_items.empty())
  {
    m_shuffled = true;
    return;
  }
  if (position >= size())
    return;
  position = std::max(position, 0);
  CLog::Log(LOGDEBUG, "%s shuffling at pos:%i", "PLAYLIST::CPlayList::Shuffle", position);
  static thread_local std::mt19937 random{std::random_device{}()};
  std::shuffle(m_items.begin() + position, m_items.end(), random);
  m_shuffled = true;
}

void CPlayList::Unshuffle()
{
  const auto lock = Lock();
  // The stable sort leaves entries with equal numbers in their present relative order.
  std::stable_sort(m_items.begin(), m_items.end(), [](const auto& a, const auto& b) {
    return a->m_playlistOrder < b->m_playlistOrder;
  });
  m_shuffled = false;
}

int CPlayList::FindByOrder(int order) const
{
  const auto lock = Lock();
  for (int i = 0; i < size(); ++i)
  {
    if (m_items[i]->m_playlistOrder == order)
      return i;
  }
  return -1;
}

void CPlayList::MarkUnplayable(int index)
{
  const auto lock = Lock();
  if (index < 0 || index >= size())
  {
    CLog::Log(LOGWARNING, "Attempt to set unplayable index %d", index);
    return;
  }
  CFileItem& item = *m_items[index];
  // Returning early for an entry already marked keeps the playable count from dropping twice for
  // it.
  if (item.GetProperty("unplayable").asBoolean())
    return;
  item.SetProperty("unplayable", true);
  --m_playableCount;
}

// Works on a temporary list first: when loading fails or yields nothing, the entry stays where it
// was and the answer is false.
bool CPlayList::ExpandEntry(int position)
{
  const auto lock = Lock();
  if (position < 0 || position >= size())
    return false;
  // This pointer keeps the item, and the path reference taken from it below, alive after the list
  // drops the entry.
  const std::shared_ptr<CFileItem> entry = m_items[position];
  std::unique_ptr<CPlayList> playlist(CPlaylistLoaderFactory::Create(*entry));
  if (playlist == nullptr && PathUtils::HasExtension(entry->GetPath(), ".xsp"))
  {
    // A smart playlist is the folder of what it selects, listed through
    // the directory its kind registered.
    CFileItemList selected;
    CUtil::ListFilesRecursively(entry->GetPath(), selected, "", XFILE::LIST_NO_FILE_FOLDERS);
    playlist = std::make_unique<CPlayList>();
    playlist->Add(selected);
  }
  else if (!playlist || !playlist->Load(entry->GetPath()))
    return false;

  const std::string& path = entry->GetPath();
  // A playlist that names itself would put the same entry back, to be expanded again.
  std::erase_if(playlist->m_items, [&path](const std::shared_ptr<CFileItem>& item) {
    return TextUtils::EqualsNoCase(item->GetPath(), path);
  });
  if (playlist->m_items.empty())
    return false;
  PassRequester(*entry, *playlist);

  Remove(position);
  // When the entry was the last one, position now equals the size and Insert appends, which is the
  // same place.
  Insert(*playlist, position);
  return true;
}

// Refreshes the first entry with the same path, in place, so holders of that shared item see the
// new data.
void CPlayList::UpdateItem(const CFileItem* item)
{
  const auto lock = Lock();
  if (!item)
    return;
  for (const auto& entry : m_items)
  {
    if (entry->GetPath() != item->GetPath())
      continue;
    // The entry keeps its place in the unshuffled order: the changed item's
    // order belongs to some other list, or to none.
    const std::string path = entry->GetPath();
    const int order = entry->m_playlistOrder;
    *entry = *item;
    entry->SetPath(path);
    entry->m_playlistOrder = order;
    return;
  }
}

std::string CPlayList::FolderOf(const std::string& path)
{
  return PathUtils::GetDirectory(path);
}

bool CPlayList::ReadWholeFile(const std::string& path, const char* function, std::string& data)
{
  data.clear();
  XFILE::CFile file;
  if (!file.Open(path))
    return false;
  const int64_t length = file.GetLength();
  if (length > static_cast<int64_t>(MaxFileSize))
  {
    CLog::Log(LOGWARNING, "%s - File is larger than 1 MB, most likely not a playlist", function);
    return false;
  }
  // A stream of unknown length is read only up to the limit, plus one byte
  // to tell that it is larger.
  char buffer[16384];
  // A file of exactly 1048576 bytes is accepted: the loop condition still holds at that size, and
  // the extra read finds the end. One byte more ends the loop and is refused below.
  while (data.size() <= MaxFileSize)
  {
    const ssize_t read = file.Read(buffer, sizeof(buffer));
    if (read <= 0)
      break;
    data.append(buffer, static_cast<size_t>(read));
  }
  if (data.size() > MaxFileSize)
  {
    CLog::Log(LOGWARNING, "%s - File is larger than 1 MB, most likely not a playlist", function);
    data.clear();
    return false;
  }
  return true;
}

bool CPlayList::Load(const std::string& path)
{
  // The list is emptied before anything is read, so a failed load does not leave the former
  // entries. The base folder is set before parsing because ResolvePath depends on it.
  Clear();
  m_basePath = FolderOf(path);
  std::string data;
  if (!ReadWholeFile(path, "PLAYLIST::CPlayList::Load", data))
    return false;
  std::istringstream stream(std::move(data));
  return LoadData(stream);
}

bool CPlayList::LoadData(const std::string& /*data*/)
{
  return false;
}

// Hands the whole stream to the string overload, so a format needs to override only one of the
// two; with neither overridden, loading answers false.
bool CPlayList::LoadData(std::istream& stream)
{
  const std::string data{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  return LoadData(data);
}

bool CPlayList::Save(const std::string& /*path*/) const
{
  return false;
}

std::string CPlayList::ResolvePath(const std::string& path) const
{
  // Substitution comes first, so its result, not the text in the file, decides whether the path is
  // absolute.
  std::string resolved = PathUtils::SubstitutePath(path);
  // An absolute path names its file on this system; joined to the base
  // folder it would name none.
  if (!resolved.empty() && resolved[0] == '/')
    return resolved;
  CUtil::QualifyFilename(m_basePath, resolved);
  return resolved;
}

} // namespace PLAYLIST
