#include "video/database/VideoDbPath.h"

#include "core/TextUtils.h"
#include "items/VideoDbUrlServices.h"
#include "paths/LegacyPathTranslation.h"
#include "paths/URL.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace
{

// Deeper paths name nothing the tree has; the bound keeps outside text from
// building long chains.
constexpr size_t MaxSegments = 64;

struct NamedChild
{
  const char* name;
  int type;
};

constexpr NamedChild OverviewChildren[] = {
    {"movies", 1},
    {"tvshows", 2},
    {"musicvideos", 16},
    {"recentlyaddedmovies", 13},
    {"recentlyaddedepisodes", 14},
    {"recentlyaddedmusicvideos", 17},
};
constexpr NamedChild MoviesChildren[] = {
    {"genres", 3},   {"titles", 7}, {"years", 8},      {"actors", 4}, {"directors", 9},
    {"studios", 15}, {"sets", 20},  {"countries", 21}, {"tags", 22},
};
constexpr NamedChild TvShowsChildren[] = {
    {"genres", 3}, {"titles", 10}, {"years", 8}, {"actors", 4}, {"studios", 15}, {"tags", 22},
};
constexpr NamedChild MusicVideosChildren[] = {
    {"genres", 3},  {"titles", 18},   {"years", 8},    {"artists", 4},
    {"albums", 19}, {"directors", 9}, {"studios", 15}, {"tags", 22},
};

template<size_t N>
int ChildByName(const NamedChild (&table)[N], const std::string& name)
{
  for (const NamedChild& child : table)
  {
    if (name == child.name)
      return child.type;
  }
  return 0;
}

bool IsGrouped(int type)
{
  switch (type)
  {
    case 3:
    case 4:
    case 8:
    case 9:
    case 15:
    case 19:
    case 20:
    case 21:
    case 22:
      return true;
    default:
      return false;
  }
}

// A leading decimal number as the C library reads it (0 when there is
// none); a number outside int names no id.
int SegmentNumber(const std::string& name)
{
  errno = 0;
  const long value = std::strtol(name.c_str(), nullptr, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
    return -1;
  return static_cast<int>(value);
}

void SetQueryParam(VideoDbPathInfo& info, int type, const std::string& name)
{
  if (type == 6)
  {
    info.contentType = name == "tvshows" ? 2 : name == "musicvideos" ? 3 : 1;
    return;
  }
  const int number = SegmentNumber(name);
  switch (type)
  {
    case 3:
      info.genreId = number;
      break;
    case 4:
      info.actorId = number;
      break;
    case 7:
    case 13:
      info.movieId = number;
      break;
    case 8:
      info.year = number;
      break;
    case 9:
      info.directorId = number;
      break;
    case 10:
      info.tvShowId = number;
      break;
    case 11:
      info.season = number;
      break;
    case 12:
    case 14:
      info.episodeId = number;
      break;
    case 15:
      info.studioId = number;
      break;
    case 17:
    case 18:
      info.musicVideoId = number;
      break;
    case 19:
      info.albumId = number;
      break;
    case 20:
      info.setId = number;
      break;
    case 21:
      info.countryId = number;
      break;
    case 22:
      info.tagId = number;
      break;
    default:
      break;
  }
}

struct Node
{
  int type;
  std::string name;
};

// The ids of the chain, the node nearest the root winning.
VideoDbPathInfo CollectQuery(const std::vector<Node>& chain)
{
  VideoDbPathInfo info;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    SetQueryParam(info, it->type, it->name);
  return info;
}

int ChildType(const std::vector<Node>& chain)
{
  const Node& node = chain.back();
  switch (node.type)
  {
    case 5:
      return 6;
    case 6:
      return ChildByName(OverviewChildren, node.name);
    case 1:
      return ChildByName(MoviesChildren, node.name);
    case 2:
      return node.name == "0" ? 12 : ChildByName(TvShowsChildren, node.name);
    case 16:
      return ChildByName(MusicVideosChildren, node.name);
    case 10:
      return 11;
    case 11:
      return 12;
    default:
      break;
  }
  if (!IsGrouped(node.type))
    return 0;
  const int content = CollectQuery(chain).contentType;
  if (content == 1)
    return 7;
  if (content == 3)
    return node.type == 4 ? 19 : 18;
  return 10;
}

} // namespace

bool ParseVideoDbPath(const std::string& path, VideoDbPathInfo& info)
{
  const CURL url(CLegacyPathTranslation::TranslateVideoDbPath(path));
  if (url.GetProtocol() != "videodb")
    return false;

  std::vector<std::string> segments{std::string()};
  for (const std::string& segment : TextUtils::Split(url.GetFileName(), '/'))
  {
    if (!segment.empty())
      segments.push_back(segment);
  }
  if (segments.size() > MaxSegments)
    return false;

  std::vector<Node> chain;
  int type = 5;
  for (const std::string& segment : segments)
  {
    if (type < 1 || type > 22)
      break;
    chain.push_back({type, segment});
    type = ChildType(chain);
  }
  if (chain.empty())
    return false;

  info = CollectQuery(chain);
  info.nodeType = chain.back().type;
  info.childType = type;
  return true;
}
