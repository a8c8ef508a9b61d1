#pragma once

#include "paths/UrlOptions.h"

#include <cstdint>
#include <memory>
#include <string>

class CFileItemList;

namespace XFILE::MUSICDATABASEDIRECTORY
{

enum class NodeType : int32_t
{
  None = 0,
  Root = 1,
  Overview = 2,
  Top100 = 3,
  Genre = 4,
  Artist = 5,
  Album = 6,
  AlbumRecentlyAdded = 7,
  AlbumRecentlyAddedSong = 8,
  AlbumRecentlyPlayed = 9,
  AlbumRecentlyPlayedSong = 10,
  AlbumTop100 = 11,
  AlbumTop100Song = 12,
  AlbumCompilations = 13,
  AlbumCompilationsSongs = 14,
  Song = 15,
  SongTop100 = 16,
  Year = 17,
  YearAlbum = 18,
  YearSong = 19,
  Singles = 20,
};

// The ids a chain names, -1 where it names none.
struct CMusicNodeQuery
{
  int32_t artistId = -1;
  int32_t albumId = -1;
  int32_t genreId = -1;
  int32_t songId = -1;
  int32_t year = -1;
};

// One segment of a musicdb:// path. A node owns its parent, so deleting the
// last node of a chain deletes the chain. Chains are short-lived: made for
// one question and dropped.
class CDirectoryNode
{
public:
  CDirectoryNode(NodeType type, const std::string& name, CDirectoryNode* parent);
  virtual ~CDirectoryNode();
  CDirectoryNode(const CDirectoryNode&) = delete;
  CDirectoryNode& operator=(const CDirectoryNode&) = delete;

  // What the level below this node is; None for a leaf.
  virtual NodeType ChildType() const;
  virtual std::string DisplayName() const { return std::string(); }

  // Null for a type outside 1..20.
  static std::unique_ptr<CDirectoryNode> MakeNode(NodeType type, const std::string& name,
                                                  CDirectoryNode* parent);
  // The last node of the path's chain, or null when a segment lies below a
  // leaf, an id segment is not a decimal number within int, or the path is
  // not a musicdb:// one.
  static std::unique_ptr<CDirectoryNode> ParsePath(const std::string& path);
  // A path that does not parse leaves the query as it was.
  static void GetPathQuery(const std::string& path, CMusicNodeQuery& query);

  std::string ComposePath() const;
  void FillQuery(CMusicNodeQuery& query) const;
  // The level below this node, with the "all" entry where it belongs. A
  // failed listing leaves the list cleared.
  bool ListChildren(CFileItemList& items);

  NodeType GetType() const { return m_type; }
  const std::string& GetName() const { return m_name; }
  CDirectoryNode* GetParent() const { return m_parent; }
  const CUrlOptions& GetOptions() const { return m_options; }
  void AddOptions(const std::string& options) { m_options.AddOptions(options); }

protected:
  // The node's own listing, below its composed path.
  virtual bool ListContent(CFileItemList& items) const;
  void AddAllItemsEntry(CFileItemList& items) const;
  CMusicNodeQuery Query() const;

private:
  NodeType m_type;
  std::string m_name;
  CDirectoryNode* m_parent;
  CUrlOptions m_options;
};

// The tree's top; it lists nothing itself.
class CDirectoryNodeRoot : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
};

class CDirectoryNodeOverview : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  std::string DisplayName() const override;

protected:
  bool ListContent(CFileItemList& items) const override;
};

class CDirectoryNodeTop100 : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  std::string DisplayName() const override;

protected:
  bool ListContent(CFileItemList& items) const override;
};

class CDirectoryNodeArtist : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  std::string DisplayName() const override;

protected:
  bool ListContent(CFileItemList& items) const override;
};

class CDirectoryNodeAlbum : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  std::string DisplayName() const override;

protected:
  bool ListContent(CFileItemList& items) const override;
};

class CDirectoryNodeAlbumRecentlyAdded : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  std::string DisplayName() const override;

protected:
  bool ListContent(CFileItemList& items) const override;
};

class CDirectoryNodeAlbumRecentlyAddedSong : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;

protected:
  bool ListContent(CFileItemList& items) const override;
};

class CDirectoryNodeAlbumRecentlyPlayed : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  std::string DisplayName() const override;

protected:
  bool ListContent(CFileItemList& items) const override;
};

class CDirectoryNodeAlbumRecentlyPlayedSong : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;

protected:
  bool ListContent(CFileItemList& items) const override;
};

class CDirectoryNodeAlbumTop100 : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  std::string DisplayName() const override;

protected:
  bool ListContent(CFileItemList& items) const override;
};

class CDirectoryNodeAlbumTop100Song : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;

protected:
  bool ListContent(CFileItemList& items) const override;
};

class CDirectoryNodeAlbumCompilations : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  std::string DisplayName() const override;

protected:
  bool ListContent(CFileItemList& items) const override;
};

class CDirectoryNodeAlbumCompilationsSongs : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;

protected:
  bool ListContent(CFileItemList& items) const override;
};

class CDirectoryNodeSong : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;

protected:
  bool ListContent(CFileItemList& items) const override;
};

class CDirectoryNodeSongTop100 : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;

protected:
  bool ListContent(CFileItemList& items) const override;
};

class CDirectoryNodeYearAlbum : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  std::string DisplayName() const override;

protected:
  bool ListContent(CFileItemList& items) const override;
};

class CDirectoryNodeYearSong : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;

protected:
  bool ListContent(CFileItemList& items) const override;
};

class CDirectoryNodeSingles : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;

protected:
  bool ListContent(CFileItemList& items) const override;
};

// Genres and years: a level of values the library groups by.
class CDirectoryNodeGrouped : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  std::string DisplayName() const override;
  // "genres", "years", else "".
  std::string ItemTypeWord() const;

protected:
  bool ListContent(CFileItemList& items) const override;
};

} // namespace XFILE::MUSICDATABASEDIRECTORY
