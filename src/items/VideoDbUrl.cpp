/*
 * Turns a videodb URL into an item type, a media type and a set of options, and checks filter
 * options against that item type. The path service supplies the node, its child type and the ids;
 * the child type decides what is listed. ValidateOption reads the m_itemType that parse sets, so
 * parse assigns it before adding any option.
 */
#include "items/VideoDbUrl.h"

#include "core/TextUtils.h"
#include "items/VideoDbUrlServices.h"

namespace
{

// The media type a node sets as the path's own node; nullptr keeps it.
const char* OwnMediaType(int nodeType)
{
  switch (nodeType)
  {
    case 1:
    case 7:
    case 13:
    case 20:
      return "movies";
    case 2:
    case 10:
    case 11:
    case 12:
    case 14:
      return "tvshows";
    case 16:
    case 17:
    case 18:
    case 19:
      return "musicvideos";
    default:
      return nullptr;
  }
}

// What the children of a node are, and the media type they imply (nullptr
// keeps it); false for nodes whose children no query lists.
bool ChildItemType(int childType, std::string& itemType, const char*& mediaType)
{
  mediaType = nullptr;
  switch (childType)
  {
    case 1:
    case 7:
    case 13:
      itemType = "movies";
      mediaType = "movies";
      return true;
    case 2:
    case 10:
      itemType = "tvshows";
      mediaType = "tvshows";
      return true;
    case 3:
      itemType = "genres";
      return true;
    case 4:
      itemType = "actors";
      return true;
    case 8:
      itemType = "years";
      return true;
    case 9:
      itemType = "directors";
      return true;
    case 11:
      itemType = "seasons";
      mediaType = "tvshows";
      return true;
    case 12:
    case 14:
      itemType = "episodes";
      mediaType = "tvshows";
      return true;
    case 15:
      itemType = "studios";
      return true;
    case 16:
    case 17:
    case 18:
      itemType = "musicvideos";
      mediaType = "musicvideos";
      return true;
    case 19:
      itemType = "albums";
      mediaType = "musicvideos";
      return true;
    case 20:
      itemType = "sets";
      return true;
    case 21:
      itemType = "countries";
      return true;
    case 22:
      itemType = "tags";
      return true;
    default:
      return false;
  }
}

} // namespace

bool CVideoDbUrl::parse()
{
  // Clearing first means a parse that fails leaves no item type from an earlier URL.
  m_itemType.clear();
  if (m_url.GetProtocol() != "videodb" || m_url.GetFileName().empty())
    return false;

  VideoDbPathInfo info;
  if (!GetServices<VideoDbUrlServices>()->parsePath(m_url.Get(), info))
    return false;

  // The node's own media type is set first and the child's may replace it. Node 2 with child 3
  // lists "genres" and keeps "tvshows", since genres imply no media type.
  if (const char* media = OwnMediaType(info.nodeType))
    m_type = media;
  std::string itemType;
  const char* childMedia = nullptr;
  if (!ChildItemType(info.childType, itemType, childMedia))
    return false;
  if (childMedia != nullptr)
    m_type = childMedia;
  if (m_type.empty() || itemType.empty())
    return false;
  m_itemType = itemType;

  // The URL's own options first: the path's ids replace options of the
  // same name.
  AddOptions(m_url.GetOptions());

  // The name of the actor id depends on m_type, so the media type must be settled before this
  // table is built.
  const std::pair<const char*, int> ids[] = {
      {m_type == "musicvideos" ? "artistid" : "actorid", info.actorId},
      {"albumid", info.albumId},
      {"countryid", info.countryId},
      {"directorid", info.directorId},
      {"episodeid", info.episodeId},
      {"genreid", info.genreId},
      {"movieid", info.movieId},
      {"musicvideoid", info.musicVideoId},
  };
  for (const auto& [name, id] : ids)
  {
    // An id of -1 adds no option, whereas 0 is passed on.
    if (id != -1)
      AddOption(name, id);
  }
  // -1 is all seasons; -2 stands for the show's own listing.
  if (info.season == -2 || info.season >= 0)
    AddOption("season", info.season);
  const std::pair<const char*, int> more[] = {
      {"setid", info.setId},
      {"studioid", info.studioId},
      {"tvshowid", info.tvShowId},
      {"year", info.year},
  };
  for (const auto& [name, id] : more)
  {
    if (id != -1)
      AddOption(name, id);
  }
  return true;
}

bool CVideoDbUrl::ValidateOption(const std::string& key, const CVariant& value)
{
  if (key.empty())
    return false;
  // An empty value is accepted before the key is looked at, so an empty filter passes too.
  if (value.empty())
    return true;
  if (!TextUtils::EqualsNoCase(key.c_str(), "filter"))
    return true;
  if (!value.isString())
    return false;
  std::string type;
  if (!GetServices<VideoDbUrlServices>()->smartPlaylistType(value.asString(), type))
    return false;
  // The filter must be for the type being listed, except that a list of sets also takes a movie
  // filter.
  return type == m_itemType || (type == "movies" && m_itemType == "sets");
}
