#pragma once

#include "paths/UrlOptions.h"

#include <cstdint>
#include <string>

class CFileItemList;

namespace XFILE::VIDEODATABASEDIRECTORY
{

enum class VideoNodeType : int32_t
{
  None = 0,
  MoviesOverview = 1,
  TvShowsOverview = 2,
  Genre = 3,
  Actor = 4,
  Root = 5,
  Overview = 6,
  TitleMovies = 7,
  Year = 8,
  Director = 9,
  TitleTvShows = 10,
  Seasons = 11,
  Episodes = 12,
  RecentlyAddedMovies = 13,
  RecentlyAddedEpisodes = 14,
  Studio = 15,
  MusicVideosOverview = 16,
  RecentlyAddedMusicVideos = 17,
  TitleMusicVideos = 18,
  MusicVideoAlbum = 19,
  Set = 20,
  Country = 21,
  Tag = 22,
};

// The ids a chain names, -1 where it names none.
struct CDbNodeQuery
{
  // 1 movies, 2 tv shows, 3 music videos.
  int32_t content = -1;
  int32_t movieId = -1;
  int32_t genreId = -1;
  int32_t countryId = -1;
  int32_t year = -1;
  // The artist under music videos.
  int32_t actorId = -1;
  int32_t directorId = -1;
  int32_t tvShowId = -1;
  int32_t season = -1;
  int32_t episodeId = -1;
  int32_t studioId = -1;
  int32_t musicVideoId = -1;
  int32_t albumId = -1;
  int32_t setId = -1;
  int32_t tagId = -1;

  void SetQueryParam(VideoNodeType type, const std::string& name);
};

// A node's name read as a number: the leading decimal digits, 0 when there
// are none; -1 for a number outside int, which names no id.
int32_t NodeNumber(const std::string& name);

// One segment of a videodb:// path. A node owns its parent, so deleting the
// last node of a chain deletes the chain.
class CDirectoryNode
{
public:
  // Longer paths name nothing the tree has; outside text builds no longer
  // chain than this.
  static constexpr size_t MaxSegments = 64;

  CDirectoryNode(VideoNodeType type, const std::string& name, CDirectoryNode* parent);
  virtual ~CDirectoryNode();
  CDirectoryNode(const CDirectoryNode&) = delete;
  CDirectoryNode& operator=(const CDirectoryNode&) = delete;

  virtual VideoNodeType GetChildType() const { return VideoNodeType::None; }
  virtual std::string GetLocalizedName() const { return std::string(); }

  // Null for a type outside 1..22; the caller owns the node.
  static CDirectoryNode* CreateNode(VideoNodeType type, const std::string& name,
                                    CDirectoryNode* parent);
  // The last node of the path's chain, or null; the caller owns it.
  static CDirectoryNode* ParsePath(const std::string& path);
  // A path without a node leaves the query as it was.
  static void GetNodeQuery(const std::string& path, CDbNodeQuery& query);

  std::string BuildPath() const;
  void CollectQueryParams(CDbNodeQuery& query) const;
  // Lists the node's children; false, with the list unchanged, for a leaf.
  bool GetChildren(CFileItemList& items);
  // After a listing of seasons or of an artist's albums (the list's own path
  // says which), the folder of all of them, when the setting asks for it.
  void AddAllItemsFolder(CFileItemList& items) const;

  VideoNodeType GetType() const { return m_type; }
  const std::string& GetName() const { return m_name; }
  CDirectoryNode* GetParent() const { return m_parent; }
  // The parent is no longer owned; the caller takes it.
  void RemoveParent() { m_parent = nullptr; }
  const CUrlOptions& GetOptions() const { return m_options; }
  void SetOptions(const CUrlOptions& options) { m_options = options; }
  void AddOptions(const std::string& options) { m_options.AddOptions(options); }

protected:
  virtual bool GetContent(CFileItemList& items) const;
  // The query of this node's chain.
  CDbNodeQuery Query() const;

private:
  VideoNodeType m_type;
  std::string m_name;
  CDirectoryNode* m_parent;
  CUrlOptions m_options;
};

// The group names a library listing can be folded into.
struct GroupName
{
  const char* name;
  int field;
  bool canMix;
  uint32_t label;
};
// By name in any letter case; the unknown row for an unknown name.
const GroupName& GroupByName(const std::string& name);
// The unknown row (name "", label 571) for a field not in the table.
const GroupName& GroupByField(int field);

} // namespace XFILE::VIDEODATABASEDIRECTORY
