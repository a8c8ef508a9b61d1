/*
 * Turns a path into a flat record of what it names. The text goes through the legacy translation
 * first, then its last node is parsed, and the ids gathered along that node's chain are copied
 * into the caller's struct.
 */
#include "video/database/VideoDbPath.h"

#include "items/VideoDbUrlServices.h"
#include "paths/LegacyPathTranslation.h"
#include "paths/URL.h"
#include "video/database/VideoDbNode.h"

#include <memory>

using namespace XFILE::VIDEODATABASEDIRECTORY;

bool ParseVideoDbPath(const std::string& path, VideoDbPathInfo& info)
{
  const std::string translated = CLegacyPathTranslation::TranslateVideoDbPath(path);
  if (CURL(translated).GetProtocol() != "videodb")
    return false;
  const std::unique_ptr<CDirectoryNode> node(CDirectoryNode::ParsePath(translated));
  if (!node)
    return false;

  CDbNodeQuery query;
  node->CollectQueryParams(query);
  // The record is reset only once a node is found, so a false return leaves the caller's info as
  // it was.
  info = VideoDbPathInfo();
  info.nodeType = static_cast<int>(node->GetType());
  info.childType = static_cast<int>(node->GetChildType());
  info.contentType = query.content;
  info.movieId = query.movieId;
  info.genreId = query.genreId;
  info.countryId = query.countryId;
  info.year = query.year;
  info.actorId = query.actorId;
  info.directorId = query.directorId;
  info.tvShowId = query.tvShowId;
  info.season = query.season;
  info.episodeId = query.episodeId;
  info.studioId = query.studioId;
  info.musicVideoId = query.musicVideoId;
  info.albumId = query.albumId;
  info.setId = query.setId;
  info.tagId = query.tagId;
  return true;
}
