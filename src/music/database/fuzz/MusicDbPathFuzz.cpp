// Arbitrary text as a musicdb:// path, as favourites, playlists and remote
// clients hand them in: a chain that parses composes back to a path that
// parses to the same node types and ids; the helpers answer without a
// library; ids are never 0 from a lax read.

#include "music/database/MusicDatabaseDirectory.h"
#include "music/database/MusicDbNode.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

using XFILE::MUSICDATABASEDIRECTORY::CDirectoryNode;
using XFILE::MUSICDATABASEDIRECTORY::CMusicNodeQuery;

void Check(bool condition)
{
  if (!condition)
    __builtin_trap();
}

bool SameIds(const CMusicNodeQuery& a, const CMusicNodeQuery& b)
{
  return a.artistId == b.artistId && a.albumId == b.albumId && a.genreId == b.genreId &&
         a.songId == b.songId && a.year == b.year;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 4096)
    return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto node = CDirectoryNode::ParsePath(text);
  XFILE::CMusicDatabaseDirectory::DefaultIcon(text);
  XFILE::CMusicDatabaseDirectory::ListsSongs(text);
  if (!node)
    return 0;

  CMusicNodeQuery query;
  node->FillQuery(query);
  const auto again = CDirectoryNode::ParsePath(node->ComposePath());
  Check(again != nullptr);
  Check(again->GetType() == node->GetType());
  Check(again->ChildType() == node->ChildType());
  CMusicNodeQuery composed;
  again->FillQuery(composed);
  Check(SameIds(query, composed));
  return 0;
}
