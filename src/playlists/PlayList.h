#pragma once

#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CFileItem;
class CFileItemList;

namespace PLAYLIST
{

constexpr int PlaylistNone = -1;
constexpr int PlaylistMusic = 0;
constexpr int PlaylistVideo = 1;
constexpr int PlaylistPicture = 2;

// An ordered list of shared file items; the queues of the player and every
// playlist file format derive from it. Lists with an id of 0 or more announce
// their changes ("Playlist", sender "vrin"). Its own changes take its lock;
// a reader on another thread (a folder listing of a queue) holds Lock() for
// its walk.
class CPlayList
{
public:
  // Files above this size are no playlists (and bound what a remote server
  // can make the readers hold).
  static constexpr size_t MaxFileSize = 1024 * 1024;

  explicit CPlayList(int id = PlaylistNone);
  CPlayList(const CPlayList& other);
  CPlayList& operator=(const CPlayList& other);
  virtual ~CPlayList() = default;

  virtual bool Load(const std::string& path);
  virtual bool LoadData(const std::string& data);
  virtual bool LoadData(std::istream& stream);
  // False (logged) when the file could not be written; the old file is then
  // whole. The base class and the read-only formats write nothing (false).
  virtual bool Save(const std::string& path) const;

  // Recursive: the holder may call the list's own operations.
  std::unique_lock<std::recursive_mutex> Lock() const
  {
    return std::unique_lock<std::recursive_mutex>(m_lock);
  }

  // Null (logged) out of range.
  std::shared_ptr<CFileItem> operator[](int index) const;
  int size() const { return static_cast<int>(m_items.size()); }
  int GetPlayable() const { return m_playableCount; }
  bool IsShuffled() const { return m_shuffled; }
  bool WasPlayed() const { return m_wasPlayed; }
  void SetPlayed(bool played) { m_wasPlayed = played; }
  const std::string& GetName() const { return m_name; }
  int GetId() const { return m_id; }
  const std::string& GetBasePath() const { return m_basePath; }

  void Add(const std::shared_ptr<CFileItem>& item, int position, int order);
  void Add(const std::shared_ptr<CFileItem>& item);
  void Add(const CPlayList& playlist);
  void Add(const CFileItemList& items);
  void Insert(const CPlayList& playlist, int position);
  void Insert(const CFileItemList& items, int position);
  void Remove(int position);
  void Remove(const std::string& path);
  int RemoveDiscItems();
  void Clear();
  bool Swap(int position1, int position2);
  void Shuffle(int position = 0);
  void Unshuffle();
  int FindByOrder(int order) const;
  void MarkUnplayable(int index);
  // Replaces an entry that is a playlist file by its entries; position must
  // be valid.
  bool ExpandEntry(int position);
  void UpdateItem(const CFileItem* item);

protected:
  // The entry path as read from a file: substituted, then made absolute
  // against m_basePath.
  std::string ResolvePath(const std::string& path) const;
  // Folder part of the path, keeping an options tail after '|'.
  static std::string FolderOf(const std::string& path);
  // Opens and reads the whole file within MaxFileSize; false (a warning
  // naming function) when it is larger or cannot be read.
  static bool ReadWholeFile(const std::string& path, const char* function, std::string& data);

  int m_id;
  std::string m_name;
  std::string m_basePath;
  int m_playableCount = -1;
  bool m_shuffled = false;
  bool m_wasPlayed = false;
  std::vector<std::shared_ptr<CFileItem>> m_items;
  mutable std::recursive_mutex m_lock;

private:
  void CopyFrom(const CPlayList& other);
  std::vector<std::shared_ptr<CFileItem>> Items() const
  {
    const auto lock = Lock();
    return m_items;
  }
  void Announce(const char* message, int position) const;
  void ShiftOrdersUp(int position, int order);
  void ShiftOrdersDown(int order);
};

} // namespace PLAYLIST
