#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <memory>
#include <string>

class CFileItem;
class CFileItemList;
class CVariant;
class CVideoDatabase;

namespace JSONRPC
{

// The VideoLibrary namespace over the video database: movies, sets, shows,
// seasons, episodes and music videos as item objects, edits of one item,
// refreshes and removals, and scans, exports and cleans handed to the
// application thread as built-in commands. Each call opens a database
// object of its own on the request thread.
class VideoLibraryMethods
{
public:
#define VIDEO_LIBRARY_HANDLER(name)                                                                \
  static CallStatus name(const std::string& method, ITransportLayer* transport, IClient* client,   \
                         const CVariant& parameterObject, CVariant& result)
  VIDEO_LIBRARY_HANDLER(GetMovies);
  VIDEO_LIBRARY_HANDLER(GetMovieDetails);
  VIDEO_LIBRARY_HANDLER(GetMovieSets);
  VIDEO_LIBRARY_HANDLER(GetMovieSetDetails);
  VIDEO_LIBRARY_HANDLER(GetTVShows);
  VIDEO_LIBRARY_HANDLER(GetTVShowDetails);
  VIDEO_LIBRARY_HANDLER(GetSeasons);
  VIDEO_LIBRARY_HANDLER(GetSeasonDetails);
  VIDEO_LIBRARY_HANDLER(GetEpisodes);
  VIDEO_LIBRARY_HANDLER(GetEpisodeDetails);
  VIDEO_LIBRARY_HANDLER(GetMusicVideos);
  VIDEO_LIBRARY_HANDLER(GetMusicVideoDetails);
  VIDEO_LIBRARY_HANDLER(GetRecentlyAddedMovies);
  VIDEO_LIBRARY_HANDLER(GetRecentlyAddedEpisodes);
  VIDEO_LIBRARY_HANDLER(GetRecentlyAddedMusicVideos);
  VIDEO_LIBRARY_HANDLER(GetGenres);

  VIDEO_LIBRARY_HANDLER(SetMovieDetails);
  VIDEO_LIBRARY_HANDLER(SetMovieSetDetails);
  VIDEO_LIBRARY_HANDLER(SetTVShowDetails);
  VIDEO_LIBRARY_HANDLER(SetSeasonDetails);
  VIDEO_LIBRARY_HANDLER(SetEpisodeDetails);
  VIDEO_LIBRARY_HANDLER(SetMusicVideoDetails);

  VIDEO_LIBRARY_HANDLER(RefreshMovie);
  VIDEO_LIBRARY_HANDLER(RefreshTVShow);
  VIDEO_LIBRARY_HANDLER(RefreshEpisode);
  VIDEO_LIBRARY_HANDLER(RefreshMusicVideo);
  // RemoveMovie, RemoveTVShow, RemoveEpisode and RemoveMusicVideo.
  VIDEO_LIBRARY_HANDLER(RemoveVideo);
  VIDEO_LIBRARY_HANDLER(Scan);
  VIDEO_LIBRARY_HANDLER(Export);
  VIDEO_LIBRARY_HANDLER(Clean);
#undef VIDEO_LIBRARY_HANDLER

  // The built-in command texts the job methods send; client paths are
  // quoted so that they stay one argument.
  static std::string ScanCommand(const CVariant& parameterObject);
  static std::string ExportCommand(const CVariant& parameterObject);
  static std::string CleanCommand(const CVariant& parameterObject);

  // A list answer of movies, episodes or music videos; the heavy properties
  // cost one more read per item. Without sortAndLimit the database paged.
  static CallStatus AnswerMovieList(CFileItemList& items, const CVariant& parameters,
                                    CVariant& result, CVideoDatabase& database, bool sortAndLimit);
  static CallStatus AnswerEpisodeList(CFileItemList& items, const CVariant& parameters,
                                      CVariant& result, CVideoDatabase& database,
                                      bool sortAndLimit);
  static CallStatus AnswerMusicVideoList(CFileItemList& items, const CVariant& parameters,
                                         CVariant& result, CVideoDatabase& database,
                                         bool sortAndLimit);

  // The set of that id as a folder item with its title, overview and art;
  // the season of that id with its show's id.
  static bool FindSet(CVideoDatabase& database, int id, std::shared_ptr<CFileItem>& item);
  static bool FindSeason(CVideoDatabase& database, int id, std::shared_ptr<CFileItem>& item);

  // True when the library knows the path (a movie, episode, music video or
  // a played file) and the item received its tag; the item has a label in
  // any case.
  static bool CompleteItemFromLibrary(const std::string& path,
                                      const std::shared_ptr<CFileItem>& item);
  // The same through the caller's database, which may be open already.
  static bool CompleteItemFromLibrary(const std::string& path,
                                      const std::shared_ptr<CFileItem>& item,
                                      CVideoDatabase& database);
  // Adds the library videos the parameters name ("file", "movieid",
  // "episodeid", "musicvideoid"); whether anything was added. A caller with
  // many elements keeps the database open across them.
  static bool CollectParameterVideos(const CVariant& parameters, CFileItemList& list);
  static bool CollectParameterVideos(const CVariant& parameters, CFileItemList& list,
                                     CVideoDatabase& database);
};

} // namespace JSONRPC
