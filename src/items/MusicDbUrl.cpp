#include "items/MusicDbUrl.h"

#include "core/TextUtils.h"
#include "items/MusicDbUrlServices.h"

namespace
{

// The album nodes: albums, recently added, recently played, top 100,
// compilations, albums of a year.
bool IsAlbumNode(int type)
{
  return type == 6 || type == 7 || type == 9 || type == 11 || type == 13 || type == 18;
}

constexpr int SinglesNode = 20;

} // namespace

bool CMusicDbUrl::parse()
{
  if (m_url.GetProtocol() != "musicdb" || m_url.GetFileName().empty())
    return false;

  MusicDbPathInfo info;
  if (!GetServices<MusicDbUrlServices>()->parsePath(m_url.GetWithoutOptions(), info))
    return false;

  if (info.nodeType == 5)
    m_type = "artists";
  else if (IsAlbumNode(info.nodeType))
    m_type = "albums";
  else if (info.nodeType >= 8 && info.nodeType <= 20 && info.nodeType != 17)
    m_type = "songs";

  // The children decide what is listed.
  switch (info.childType)
  {
    case 3:
      m_type = "top100";
      break;
    case 4:
      m_type = "genres";
      break;
    case 5:
      m_type = "artists";
      break;
    case 17:
      m_type = "years";
      break;
    // Child type 0, a path without children, is refused here. Child type 20 lists songs and also
    // gets the singles option below.
    default:
      if (info.childType < 3 || info.childType > 20)
        return false;
      m_type = IsAlbumNode(info.childType) ? "albums" : "songs";
      break;
  }

  // m_type is set before the options are added, because ValidateOption compares a filter's type
  // with it.
  AddOptions(m_url.GetOptions());
  if (info.nodeType == SinglesNode || info.childType == SinglesNode)
    AddOption("singles", true);
  const std::pair<const char*, int> ids[] = {
      {"artistid", info.artistId}, {"albumid", info.albumId}, {"genreid", info.genreId},
      {"songid", info.songId},     {"year", info.year},
  };
  for (const auto& [name, id] : ids)
  {
    if (id != -1)
      AddOption(name, id);
  }
  return true;
}

bool CMusicDbUrl::ValidateOption(const std::string& key, const CVariant& value)
{
  if (key.empty())
    return false;
  // An empty value passes for any key, filter included, so a playlist is read only from a filter
  // that holds something.
  if (value.empty())
    return true;
  if (!TextUtils::EqualsNoCase(key.c_str(), "filter"))
    return true;
  if (!value.isString())
    return false;
  std::string type;
  if (!GetServices<MusicDbUrlServices>()->smartPlaylistType(value.asString(), type))
    return false;
  return type == m_type;
}
