/*
 * Answers the JSON-RPC requests about the video library, from listings and details to refresh,
 * removal, scan, export and clean. A query handler opens its own database, turns the request's
 * filter into a videodb URL and plain ids, reads items, and hands them to a shared answer helper
 * that adds costly details on demand and fills the result. Bad parameters give InvalidParams,
 * while a listing the database fails to read gives InternalError. Maintenance requests queue a job
 * or build a command string instead of reading a list. No state is kept between calls; the open
 * database is passed along by reference.
 */
#include "jsonrpc/methods/VideoLibraryMethods.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "items/VideoDbUrl.h"
#include "jsonrpc/methods/AudioLibraryMethods.h"
#include "jsonrpc/methods/ItemResultFiller.h"
#include "jsonrpc/methods/ListResultHelpers.h"
#include "paths/PathUtils.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/jobs/VideoLibraryQueue.h"
#include "video/thumbs/VideoThumbLoader.h"

#include <algorithm>
#include <map>
#include <set>

namespace JSONRPC
{

namespace
{

using namespace ListResultHelpers;

// Shared by GetMovies and GetMovieSetDetails, which both parse it into a CVideoDbUrl before adding
// options to it.
const char* const MoviesBase = "videodb://movies/titles/";

// Narrows a request's number to the int that the database calls here take as an id. Where a
// missing value has to be told apart from a given one, callers use asInteger(-1) or isMember
// instead.
int Int(const CVariant& value)
{
  return static_cast<int>(value.asInteger());
}

// A positive id narrows a listing; anything else lists everything.
int IdOrNone(const CVariant& value)
{
  // Zero and negative numbers both become -1, the value the listing calls are given when nothing
  // was asked for: 14 stays 14, 0 becomes -1 and -5 becomes -1.
  const int id = Int(value);
  return id > 0 ? id : -1;
}

// The parameters with "season" among the properties: the description
// requires it of every season object.
CVariant WithSeason(const CVariant& parameters)
{
  // The request is const and is read again by others, so the addition is made on a copy. Callers
  // must pass this copy, and not the original parameters, to the filler.
  CVariant copy = parameters;
  if (!copy["properties"].isArray())
    copy["properties"] = CVariant(CVariant::VariantTypeArray);
  // Nothing checks whether the client already named "season", so the list may hold it twice:
  // ["title", "season"] becomes ["title", "season", "season"].
  copy["properties"].push_back("season");
  return copy;
}

// Wraps a tag in a new item, since the result filler works on items and not on tags. Whatever
// should show in the answer has to be in the tag before this call; that is why the stored resume
// point is read first.
std::shared_ptr<CFileItem> ItemOf(const CVideoInfoTag& tag)
{
  auto item = std::make_shared<CFileItem>();
  item->SetFromVideoInfoTag(tag);
  return item;
}

// Re-reads every item's full details when the request names a property
// only they carry.
template<typename Read>
void AddFullDetails(CFileItemList& items, const CVariant& parameters,
                    const std::set<std::string>& heavy, Read read)
{
  // Only the yes or no of SelectExtraFields matters here; the set it fills is not looked at.
  // Leaving at this point spares the common request one extra database read per item.
  std::set<std::string> found;
  if (!AudioLibraryMethods::SelectExtraFields(heavy, parameters["properties"], found))
    return;
  for (int i = 0; i < items.Size(); ++i)
  {
    CVideoInfoTag* tag = items.Get(i)->GetVideoInfoTag();
    // The id is passed by value, so it is fixed before the read begins to overwrite the very tag
    // it came from. The callers' lambdas drop the database's return value: an item whose details
    // can't be read stays in the list and does not fail the request.
    read(*tag, tag->m_iDbId);
  }
}

// The art of every movie or music video on one connection when the request
// names any; the filler would open one an item.
void AddArt(CFileItemList& items, const CVariant& parameters, CVideoDatabase& database)
{
  std::set<std::string> found;
  if (!AudioLibraryMethods::SelectExtraFields({"art", "thumbnail", "fanart"},
                                              parameters["properties"], found))
    return;
  for (int i = 0; i < items.Size(); ++i)
  {
    CFileItem& item = *items.Get(i);
    const CVideoInfoTag* tag = item.GetVideoInfoTag();
    // Items that already carry art keep it, and an item without a database id has nothing to look
    // up. Episodes also come through here by way of AnswerList, but their type fails the last
    // test, so this function leaves them as they are.
    if (!item.GetArt().empty() || tag->m_iDbId <= 0 ||
        (tag->m_type != "movie" && tag->m_type != "musicvideo"))
      continue;
    std::map<std::string, std::string> art;
    if (database.GetArtForItem(tag->m_iDbId, tag->m_type, art))
      CVideoThumbLoader::ApplyArt(item, art);
  }
}

// A resume point as stored when the request names it: the views give whole
// seconds, and a client's 7.5 s would come back as 7 s, half a second as
// none. A listed item without a point has no bookmark to read.
bool WantsResume(const CVariant& parameters)
{
  std::set<std::string> found;
  return AudioLibraryMethods::SelectExtraFields({"resume"}, parameters["properties"], found);
}

// The single-item counterpart of the resume loop in AnswerList. It changes the tag in place, so it
// has to run before the tag is turned into an item or answered.
void ReadStoredResume(CVideoInfoTag& tag, const CVariant& parameters, CVideoDatabase& database)
{
  if (WantsResume(parameters))
    database.GetResumePoint(tag);
}

// The common end of the movie, episode and music video lists. Art and resume points are added to
// the items first, because the filler then builds the JSON from them. sortAndLimit says who orders
// and cuts the list: true when the query took no sort request, false when the database was already
// given one.
CallStatus AnswerList(CFileItemList& items, const CVariant& parameters, CVariant& result,
                      CVideoDatabase& database, bool sortAndLimit, const char* idKey,
                      const char* listKey)
{
  AddArt(items, parameters, database);
  if (WantsResume(parameters))
  {
    for (int i = 0; i < items.Size(); ++i)
    {
      CFileItem& item = *items.Get(i);
      if (item.HasVideoInfoTag() && item.GetVideoInfoTag()->HasResumePointBlock())
        database.GetResumePoint(*item.GetVideoInfoTag());
    }
  }
  // When the filler does the cutting, the list is still whole and its size is the total. When the
  // query had the sort request, the list may be just the slice asked for, so the total has to come
  // from ListTotal: a page of 20 out of 300 movies must not be reported as 20 in all.
  const int count = sortAndLimit ? items.Size() : ListTotal(items);
  CItemResultFiller::FillItemListResult(idKey, true, listKey, items, parameters, result, count,
                                        sortAndLimit);
  return Success;
}

// Answers the one item the look-up found, or InvalidParams when it found
// none.
CallStatus AnswerDetails(bool found, const CVideoInfoTag& tag, const char* idKey, bool allowFile,
                         const char* detailsKey, const CVariant& parameters, CVariant& result,
                         std::shared_ptr<CFileItem> item = nullptr)
{
  // An item the client's listings leave out is answered as one that is not
  // there.
  if (!found || tag.m_iDbId <= 0 || !CVideoDatabase::MayReach(tag))
    return InvalidParams;
  // Callers pass an item of their own when it holds more than the tag gives, such as the path set
  // for an episode or what the show look-up wrote into it. For the others one is built from the
  // tag.
  if (!item)
    item = ItemOf(tag);
  CItemResultFiller::FillItemResult(idKey, allowFile, detailsKey, item, parameters,
                                    parameters["properties"], result, false);
  return Success;
}

} // namespace

// ---- List answers ----

bool VideoLibraryMethods::FindSet(CVideoDatabase& database, int id,
                                  std::shared_ptr<CFileItem>& found)
{
  // Looks a set up by running the set listing narrowed to one id. The found pointer is written
  // only when the answer is true. GetMovieSetDetails relies on a false answer here to refuse an id
  // that names no set.
  if (id <= 0)
    return false;
  CDatabase::Filter filter;
  // PrepareSQL puts the number into the condition, so id 7 gives "sets.idSet = 7".
  filter.AppendWhere(database.PrepareSQL("sets.idSet = %i", id));
  CFileItemList sets;
  if (!database.GetSetsByWhere("videodb://movies/sets/", filter, sets, false))
    return false;
  for (int i = 0; i < sets.Size(); ++i)
  {
    const std::shared_ptr<CFileItem>& item = sets.Get(i);
    // The listing's result is not taken on trust: an item counts only if it is a set and bears the
    // id asked for. An item of another type that happens to share the number is passed over.
    if (item->HasVideoInfoTag() && item->GetVideoInfoTag()->m_type == "set" &&
        item->GetVideoInfoTag()->m_iDbId == id)
    {
      found = item;
      return true;
    }
  }
  return false;
}

// Finds one season through the season listing, as FindSet does for sets. Unlike there, found may
// already point at an item when the answer is false, so a caller may use it only after true.
bool VideoLibraryMethods::FindSeason(CVideoDatabase& database, int id,
                                     std::shared_ptr<CFileItem>& found)
{
  if (id <= 0)
    return false;
  CDatabase::Filter filter;
  filter.AppendWhere(database.PrepareSQL("season_view.idSeason = %i", id));
  CFileItemList seasons;
  if (!database.GetSeasonsByWhere("videodb://tvshows/titles/", filter, seasons) ||
      seasons.Size() == 0)
    return false;
  found = seasons.Get(0);
  // The season has to bear the requested id and also belong to a show; a season with a show id of
  // 0 or less is treated as not found.
  return found->GetVideoInfoTag()->m_iDbId == id && found->GetVideoInfoTag()->GetShowId() > 0;
}

// Finishes a movie list from any source: GetMovies, the recently added movies, or the movies
// nested in a set. The result passed in need not be the top of the reply, as GetMovieSetDetails
// shows.
CallStatus VideoLibraryMethods::AnswerMovieList(CFileItemList& items, const CVariant& parameters,
                                                CVariant& result, CVideoDatabase& database,
                                                bool sortAndLimit)
{
  // These four properties trigger a GetMovieInfo call for every movie in the list. A request for
  // 500 movies with "cast" costs 500 further look-ups, while one with only "title" costs none.
  AddFullDetails(items, parameters, {"cast", "showlink", "tag", "streamdetails"},
                 [&database](CVideoInfoTag& tag, int id) { database.GetMovieInfo("", tag, id); });
  return AnswerList(items, parameters, result, database, sortAndLimit, "movieid", "movies");
}

CallStatus VideoLibraryMethods::AnswerEpisodeList(CFileItemList& items, const CVariant& parameters,
                                                  CVariant& result, CVideoDatabase& database,
                                                  bool sortAndLimit)
{
  // The list of costly properties is shorter than for movies: "tag" and "showlink" do not cause a
  // re-read of episodes.
  AddFullDetails(items, parameters, {"cast", "streamdetails"},
                 [&database](CVideoInfoTag& tag, int id) { database.GetEpisodeInfo("", tag, id); });
  return AnswerList(items, parameters, result, database, sortAndLimit, "episodeid", "episodes");
}

CallStatus VideoLibraryMethods::AnswerMusicVideoList(CFileItemList& items,
                                                     const CVariant& parameters, CVariant& result,
                                                     CVideoDatabase& database, bool sortAndLimit)
{
  // Music videos are re-read for "tag" and "streamdetails" but not for "cast", so a property added
  // to the request schema has to be weighed for each kind separately.
  AddFullDetails(
      items, parameters, {"tag", "streamdetails"},
      [&database](CVideoInfoTag& tag, int id) { database.GetMusicVideoInfo("", tag, id); });
  return AnswerList(items, parameters, result, database, sortAndLimit, "musicvideoid",
                    "musicvideos");
}

// ---- Queries ----

CallStatus VideoLibraryMethods::GetMovies(const std::string& /*method*/,
                                          ITransportLayer* /*transport*/, IClient* /*client*/,
                                          const CVariant& parameterObject, CVariant& result)
{
  CVideoDatabase database;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  // Read before the listing because the database does the sorting and cutting here. That is also
  // why the answer below is given with sortAndLimit false; the two must change together, or a list
  // would be cut twice or not at all.
  SortRequest sorting;
  if (!ReadSortRequest(parameterObject, sorting))
    return InvalidParams;
  CVideoDbUrl url;
  if (!url.FromString(MoviesBase))
    return InternalError;

  int genreId = -1;
  int year = -1;
  int setId = 0;
  const CVariant& filter = parameterObject["filter"];
  const char* member = FirstFilterMember(filter, {"genreid", "genre", "year", "actor", "director",
                                                  "studio", "country", "setid", "set", "tag"});
  // One member decides the branch. Ids and the year become arguments of the listing, while the
  // other names go into the URL through ApplyFilter. {"year": 1994} gives year 1994, genreId -1
  // and an unchanged URL. Without a member the key is empty, and the request still passes through
  // ApplyFilter, which can refuse it.
  const std::string key = member ? member : "";
  if (key == "genreid")
    genreId = IdOrNone(filter[key]);
  else if (key == "year")
    year = IdOrNone(filter[key]);
  else if (key == "setid")
    setId = std::max(0, Int(filter[key]));
  else if (!ApplyFilter(filter, {"genre", "actor", "director", "studio", "country", "set", "tag"},
                        "movies", url))
    return InvalidParams;

  // The parameters were checked: a listing that fails is the library's.
  CFileItemList items;
  // A set id of 0 or less has been raised to 0 above and is turned into -1 here, so -3 and 0 both
  // list movies without regard to sets, while 8 is handed on as 8.
  if (!database.GetMoviesNav(url.ToString(), items, genreId, year, -1, -1, -1, -1,
                             setId > 0 ? setId : -1, -1, sorting))
    return InternalError;
  return AnswerMovieList(items, parameterObject, result, database, false);
}

CallStatus VideoLibraryMethods::GetMovieDetails(const std::string& /*method*/,
                                                ITransportLayer* /*transport*/, IClient* /*client*/,
                                                const CVariant& parameterObject, CVariant& result)
{
  CVideoDatabase database;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  CVideoInfoTag tag;
  // An empty path together with an id makes this a look-up by id. CompleteItemFromLibrary uses the
  // same calls the other way round, with a path and -1.
  const bool found = database.GetMovieInfo("", tag, Int(parameterObject["movieid"]));
  ReadStoredResume(tag, parameterObject, database);
  return AnswerDetails(found, tag, "movieid", true, "moviedetails", parameterObject, result);
}

CallStatus VideoLibraryMethods::GetMovieSets(const std::string& /*method*/,
                                             ITransportLayer* /*transport*/, IClient* /*client*/,
                                             const CVariant& parameterObject, CVariant& result)
{
  CVideoDatabase database;
  CFileItemList items;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  if (!database.GetSetsByWhere("videodb://movies/sets/", CDatabase::Filter(), items, false))
    return InternalError;
  // The query was given no sort request, so the filler gets true to sort and limit the sets
  // itself, and the size of the uncut list is the total.
  CItemResultFiller::FillItemListResult("setid", false, "sets", items, parameterObject, result,
                                        items.Size(), true);
  return Success;
}

CallStatus VideoLibraryMethods::GetMovieSetDetails(const std::string& /*method*/,
                                                   ITransportLayer* /*transport*/,
                                                   IClient* /*client*/,
                                                   const CVariant& parameterObject,
                                                   CVariant& result)
{
  CVideoDatabase database;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  const int id = Int(parameterObject["setid"]);
  std::shared_ptr<CFileItem> set;
  if (!FindSet(database, id, set))
    return InvalidParams;
  // The set's own object is filled first, since the movies are afterwards written inside the same
  // "setdetails" member.
  CItemResultFiller::FillItemResult("setid", false, "setdetails", set, parameterObject,
                                    parameterObject["properties"], result, false);

  CVideoDbUrl url;
  if (!url.FromString(MoviesBase))
    return InternalError;
  url.AddOption("setid", id);
  CFileItemList movies;
  if (!database.GetMoviesByWhere(url.ToString(), CDatabase::Filter(), movies, SortRequest()))
    return InternalError;
  // The nested list has its own parameters under "movies", with its own properties, sorting and
  // limits; those of the set do not apply to it. The query above was given an empty SortRequest,
  // so the filler must do the sorting and cutting, hence true.
  return AnswerMovieList(movies, parameterObject["movies"], result["setdetails"], database, true);
}

CallStatus VideoLibraryMethods::GetTVShows(const std::string& /*method*/,
                                           ITransportLayer* /*transport*/, IClient* /*client*/,
                                           const CVariant& parameterObject, CVariant& result)
{
  CVideoDatabase database;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  SortRequest sorting;
  if (!ReadSortRequest(parameterObject, sorting))
    return InvalidParams;
  CVideoDbUrl url;
  if (!url.FromString("videodb://tvshows/titles/"))
    return InternalError;

  int genreId = -1;
  int year = -1;
  const CVariant& filter = parameterObject["filter"];
  const char* member = FirstFilterMember(filter,
                                         {"genreid", "genre", "year", "actor", "studio", "tag"});
  // Works as in GetMovies: "genreid" and "year" become numbers for the listing, and a remaining
  // filter such as "studio" becomes part of the URL.
  const std::string key = member ? member : "";
  if (key == "genreid")
    genreId = IdOrNone(filter[key]);
  else if (key == "year")
    year = IdOrNone(filter[key]);
  else if (!ApplyFilter(filter, {"genre", "actor", "studio", "tag"}, "tvshows", url))
    return InvalidParams;

  CFileItemList items;
  if (!database.GetTvShowsNav(url.ToString(), items, genreId, year, -1, -1, -1, -1, sorting))
    return InternalError;
  std::set<std::string> found;
  // Shows do not pass through AnswerList, so the re-read for costly properties is done here, again
  // only when one of them was asked for.
  if (AudioLibraryMethods::SelectExtraFields({"cast", "tag"}, parameterObject["properties"], found))
  {
    for (int i = 0; i < items.Size(); ++i)
    {
      CVideoInfoTag* tag = items.Get(i)->GetVideoInfoTag();
      database.GetTvShowInfo("", *tag, tag->m_iDbId);
    }
  }
  CItemResultFiller::FillItemListResult("tvshowid", true, "tvshows", items, parameterObject, result,
                                        ListTotal(items), false);
  return Success;
}

CallStatus VideoLibraryMethods::GetTVShowDetails(const std::string& /*method*/,
                                                 ITransportLayer* /*transport*/,
                                                 IClient* /*client*/,
                                                 const CVariant& parameterObject, CVariant& result)
{
  CVideoDatabase database;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  auto item = std::make_shared<CFileItem>();
  CVideoInfoTag tag;
  // The item goes in next to the tag so that the look-up can write to it directly, and the same
  // item is then handed to AnswerDetails. Passing only the tag on would build a fresh item and
  // lose what was written here.
  const bool found = database.GetTvShowInfo("", tag, Int(parameterObject["tvshowid"]), item.get());
  if (found)
    item->SetFromVideoInfoTag(tag);
  return AnswerDetails(found, tag, "tvshowid", true, "tvshowdetails", parameterObject, result,
                       item);
}

CallStatus VideoLibraryMethods::GetSeasons(const std::string& /*method*/,
                                           ITransportLayer* /*transport*/, IClient* /*client*/,
                                           const CVariant& parameterObject, CVariant& result)
{
  CVideoDatabase database;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  const int show = Int(parameterObject["tvshowid"]);
  CFileItemList items;
  if (!database.GetSeasonsNav(TextUtils::Format("videodb://tvshows/titles/%i/", show), items, -1,
                              -1, -1, -1, show, false))
    return InternalError;
  CItemResultFiller::FillItemListResult("seasonid", false, "seasons", items,
                                        WithSeason(parameterObject), result, items.Size(), true);
  return Success;
}

CallStatus VideoLibraryMethods::GetSeasonDetails(const std::string& /*method*/,
                                                 ITransportLayer* /*transport*/,
                                                 IClient* /*client*/,
                                                 const CVariant& parameterObject, CVariant& result)
{
  CVideoDatabase database;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  std::shared_ptr<CFileItem> season;
  if (!FindSeason(database, Int(parameterObject["seasonid"]), season))
    return InvalidParams;
  // Held in a local because both the parameters and their "properties" member are passed on, and
  // both have to include the added "season".
  const CVariant parameters = WithSeason(parameterObject);
  CItemResultFiller::FillItemResult("seasonid", false, "seasondetails", season, parameters,
                                    parameters["properties"], result, false);
  return Success;
}

CallStatus VideoLibraryMethods::GetEpisodes(const std::string& /*method*/,
                                            ITransportLayer* /*transport*/, IClient* /*client*/,
                                            const CVariant& parameterObject, CVariant& result)
{
  CVideoDatabase database;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  SortRequest sorting;
  if (!ReadSortRequest(parameterObject, sorting))
    return InvalidParams;
  const int show = static_cast<int>(parameterObject["tvshowid"].asInteger(-1));
  const int season = static_cast<int>(parameterObject["season"].asInteger(-1));
  CVideoDbUrl url;
  if (!url.FromString(TextUtils::Format("videodb://tvshows/titles/%i/%i/", show, season)))
    return InternalError;

  const CVariant& filter = parameterObject["filter"];
  const char* member = FirstFilterMember(filter, {"genreid", "year", "genre", "actor", "director"});
  const std::string key = member ? member : "";
  // The year goes into the URL as an option, since GetEpisodesByWhere has no argument for it,
  // unlike the listings of movies, shows and music videos.
  if (key == "year")
    url.AddOption("year", Int(filter[key]));
  else if (!ApplyFilter(filter, {"genreid", "genre", "actor", "director"}, "episodes", url))
    return InvalidParams;

  // These filters and a season need a show.
  if (show <= 0 && (season > 0 || key == "genreid" || key == "genre" || key == "actor"))
    return InvalidParams;
  // The options are added only for real values. Show 12 with season 0 gets tvshowid=12 and
  // season=0; show 12 without a season gets tvshowid=12 alone and so covers all its seasons.
  if (show > 0)
  {
    url.AddOption("tvshowid", show);
    if (season >= 0)
      url.AddOption("season", season);
  }

  CFileItemList items;
  if (!database.GetEpisodesByWhere(url.ToString(), CDatabase::Filter(), items, false, sorting))
    return InternalError;
  return AnswerEpisodeList(items, parameterObject, result, database, false);
}

CallStatus VideoLibraryMethods::GetEpisodeDetails(const std::string& /*method*/,
                                                  ITransportLayer* /*transport*/,
                                                  IClient* /*client*/,
                                                  const CVariant& parameterObject, CVariant& result)
{
  CVideoDatabase database;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  const int id = Int(parameterObject["episodeid"]);
  CVideoInfoTag tag;
  const bool found = database.GetEpisodeInfo("", tag, id);
  // AnswerDetails makes this test as well, but the steps in between already use the tag and the
  // id, so a missing episode has to end the request here.
  if (!found || tag.m_iDbId <= 0)
    return InvalidParams;
  ReadStoredResume(tag, parameterObject, database);
  int show = tag.GetShowId();
  // The path below needs the show. When the tag does not name one, the database is asked for it by
  // episode id.
  if (show < 1)
    show = database.GetTvShowForEpisode(id);
  std::shared_ptr<CFileItem> item = ItemOf(tag);
  item->SetPath(TextUtils::Format("videodb://tvshows/titles/%i/%i/%i", show, tag.GetSeason(), id));
  return AnswerDetails(found, tag, "episodeid", true, "episodedetails", parameterObject, result,
                       item);
}

CallStatus VideoLibraryMethods::GetMusicVideos(const std::string& /*method*/,
                                               ITransportLayer* /*transport*/, IClient* /*client*/,
                                               const CVariant& parameterObject, CVariant& result)
{
  CVideoDatabase database;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  SortRequest sorting;
  if (!ReadSortRequest(parameterObject, sorting))
    return InvalidParams;
  CVideoDbUrl url;
  if (!url.FromString("videodb://musicvideos/titles/"))
    return InternalError;

  int genreId = -1;
  int year = -1;
  const CVariant& filter = parameterObject["filter"];
  const char* member = FirstFilterMember(
      filter, {"artist", "genreid", "genre", "year", "director", "studio", "tag"});
  const std::string key = member ? member : "";
  if (key == "genreid")
    genreId = IdOrNone(filter[key]);
  else if (key == "year")
    year = IdOrNone(filter[key]);
  else if (!ApplyFilter(filter, {"artist", "genre", "director", "studio", "tag"}, "musicvideos",
                        url))
    return InvalidParams;

  CFileItemList items;
  if (!database.GetMusicVideosNav(url.ToString(), items, genreId, year, -1, -1, -1, -1, -1,
                                  sorting))
    return InternalError;
  // The sort request went to the query, so the filler must not sort or cut again.
  return AnswerMusicVideoList(items, parameterObject, result, database, false);
}

CallStatus VideoLibraryMethods::GetMusicVideoDetails(const std::string& /*method*/,
                                                     ITransportLayer* /*transport*/,
                                                     IClient* /*client*/,
                                                     const CVariant& parameterObject,
                                                     CVariant& result)
{
  CVideoDatabase database;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  CVideoInfoTag tag;
  const bool found = database.GetMusicVideoInfo("", tag, Int(parameterObject["musicvideoid"]));
  ReadStoredResume(tag, parameterObject, database);
  return AnswerDetails(found, tag, "musicvideoid", true, "musicvideodetails", parameterObject,
                       result);
}

CallStatus VideoLibraryMethods::GetRecentlyAddedMovies(const std::string& /*method*/,
                                                       ITransportLayer* /*transport*/,
                                                       IClient* /*client*/,
                                                       const CVariant& parameterObject,
                                                       CVariant& result)
{
  CVideoDatabase database;
  CFileItemList items;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  if (!database.GetRecentlyAddedMoviesNav("videodb://recentlyaddedmovies/", items, 0))
    return InternalError;
  // The query takes no sort request, so the client's sorting and limits are applied by the filler.
  // The same holds for the recently added episodes and music videos below.
  return AnswerMovieList(items, parameterObject, result, database, true);
}

CallStatus VideoLibraryMethods::GetRecentlyAddedEpisodes(const std::string& /*method*/,
                                                         ITransportLayer* /*transport*/,
                                                         IClient* /*client*/,
                                                         const CVariant& parameterObject,
                                                         CVariant& result)
{
  CVideoDatabase database;
  CFileItemList items;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  if (!database.GetRecentlyAddedEpisodesNav("videodb://recentlyaddedepisodes/", items, 0))
    return InternalError;
  return AnswerEpisodeList(items, parameterObject, result, database, true);
}

CallStatus VideoLibraryMethods::GetRecentlyAddedMusicVideos(const std::string& /*method*/,
                                                            ITransportLayer* /*transport*/,
                                                            IClient* /*client*/,
                                                            const CVariant& parameterObject,
                                                            CVariant& result)
{
  CVideoDatabase database;
  CFileItemList items;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  if (!database.GetRecentlyAddedMusicVideosNav("videodb://recentlyaddedmusicvideos/", items, 0))
    return InternalError;
  return AnswerMusicVideoList(items, parameterObject, result, database, true);
}

CallStatus VideoLibraryMethods::GetGenres(const std::string& /*method*/,
                                          ITransportLayer* /*transport*/, IClient* /*client*/,
                                          const CVariant& parameterObject, CVariant& result)
{
  std::string type = parameterObject["type"].asString();
  // The comparison below is exact, so the type is lowered first and "Movie" is accepted like
  // "movie".
  TextUtils::ToLower(type);
  std::string media;
  int content = -1;
  if (type == "movie")
  {
    media = "movies";
    content = 1;
  }
  else if (type == "tvshow")
  {
    media = "tvshows";
    content = 2;
  }
  else if (type == "musicvideo")
  {
    media = "musicvideos";
    content = 3;
  }
  CVideoDatabase database;
  CFileItemList items;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  if (!database.GetNavCommon("videodb://" + (media.empty() ? "" : media + "/") + "genres/", items,
                             "genre", content, CDatabase::Filter(), false))
    return InternalError;
  // So that "title" can be asked for.
  for (int i = 0; i < items.Size(); ++i)
    items.Get(i)->GetVideoInfoTag()->m_strTitle = items.Get(i)->GetLabel();
  CItemResultFiller::FillItemListResult("genreid", false, "genres", items, parameterObject, result,
                                        items.Size(), true);
  return Success;
}

// ---- Item helpers ----

bool VideoLibraryMethods::CompleteItemFromLibrary(const std::string& path,
                                                  const std::shared_ptr<CFileItem>& item)
{
  CVideoDatabase database;
  return CompleteItemFromLibrary(path, item, database);
}

// Fills an item from the library by path and makes sure it has a label even if nothing was found
// or the database did not open. The return value tells only whether the library knew the path.
// With an empty path or no item it returns at once and sets no label.
bool VideoLibraryMethods::CompleteItemFromLibrary(const std::string& path,
                                                  const std::shared_ptr<CFileItem>& item,
                                                  CVideoDatabase& database)
{
  if (path.empty() || !item)
    return false;
  bool found = false;
  if (database.Open())
  {
    CVideoInfoTag tag;
    // The look-ups run in this order and the first success ends the chain, so a path known as a
    // movie is never tried as an episode. GetFileInfo comes last, for a file that is none of the
    // three kinds.
    found = database.GetMovieInfo(path, tag, -1) || database.GetEpisodeInfo(path, tag, -1) ||
            database.GetMusicVideoInfo(path, tag, -1) || database.GetFileInfo(path, tag);
    if (found)
      item->SetFromVideoInfoTag(tag);
    database.Close();
  }
  // Never an item without a label in a reply.
  if (item->GetLabel().empty())
    item->SetLabel(CUtil::GetTitleFromPath(path, false));
  if (item->GetLabel().empty())
    item->SetLabel(PathUtils::GetFileName(path));
  return found;
}

bool VideoLibraryMethods::CollectParameterVideos(const CVariant& parameters, CFileItemList& list)
{
  CVideoDatabase database;
  return CollectParameterVideos(parameters, list, database);
}

// Gathers the videos that a request names by "file" and by id. The two ways are independent, so a
// request with both can add two items, the file first. Returns true if at least one was added.
bool VideoLibraryMethods::CollectParameterVideos(const CVariant& parameters, CFileItemList& list,
                                                 CVideoDatabase& database)
{
  if (!database.Open())
    return false;
  // A missing key reads as -1 and so fails the tests for a positive id below, just like an
  // explicit 0.
  const auto id = [&parameters](const char* key) {
    return parameters.isMember(key) ? Int(parameters[key]) : -1;
  };
  bool added = false;
  const std::string file = parameters["file"].asString();
  auto fileItem = std::make_shared<CFileItem>();
  if (CompleteItemFromLibrary(file, fileItem, database))
  {
    list.Add(fileItem);
    added = true;
  }

  // The first id given names the item; a look-up that found nothing leaves
  // the tag empty.
  CVideoInfoTag tag;
  bool looked = true;
  // Only one of the ids is looked up, with the movie before the episode and the music video last.
  // An id of 0 or less counts as not given: movieid 0 with episodeid 5 looks up episode 5.
  if (const int movie = id("movieid"); movie > 0)
    database.GetMovieInfo("", tag, movie);
  else if (const int episode = id("episodeid"); episode >= 1)
    looked = database.GetEpisodeInfo("", tag, episode);
  else if (const int video = id("musicvideoid"); video > 0)
    database.GetMusicVideoInfo("", tag, video);
  if (looked && !tag.IsEmpty() && CVideoDatabase::MayReach(tag))
  {
    list.Add(ItemOf(tag));
    added = true;
  }
  database.Close();
  return added;
}

// ---- Maintenance ----

namespace
{

// The shared body of the four refresh requests. The read callable gets the open database and must
// either set the item and return true, or return false, which becomes InvalidParams. It is called
// before this function returns, so it may hold references to the request. Only RefreshTVShow
// passes a refreshAll value.
template<typename Read>
CallStatus QueueRefresh(const CVariant& parameterObject, CVariant& result, Read read,
                        bool refreshAll = false)
{
  CVideoDatabase database;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  std::shared_ptr<CFileItem> item;
  if (!read(database, item))
    return InvalidParams;
  CLog::Log(LOGDEBUG, "VideoLibrary: refresh of '%s' queued", item->GetLabel().c_str());
  CVideoLibraryQueue::GetInstance().QueueRefresh(item, parameterObject["ignorenfo"].asBoolean(),
                                                 true, refreshAll,
                                                 parameterObject["title"].asString());
  // Tells the client that the job has been queued, not that the refresh has finished or succeeded.
  return Acknowledged;
}

// A reader of one item by its id parameter for QueueRefresh.
template<typename Get>
auto ReadItem(const CVariant& id, Get get)
{
  // The id is held by reference, so the reader must be used while the request's parameters still
  // exist, as QueueRefresh does. The look-up is called through a member pointer, which carries no
  // default arguments: a method that gains a fourth parameter or an overload no longer fits here,
  // even if the new parameter has a default.
  return [&id, get](CVideoDatabase& database, std::shared_ptr<CFileItem>& item) {
    CVideoInfoTag tag;
    if (!(database.*get)("", tag, Int(id)) || tag.m_iDbId <= 0 || !CVideoDatabase::MayReach(tag))
      return false;
    item = ItemOf(tag);
    return true;
  };
}

} // namespace

CallStatus VideoLibraryMethods::RefreshMovie(const std::string& /*method*/,
                                             ITransportLayer* /*transport*/, IClient* /*client*/,
                                             const CVariant& parameterObject, CVariant& result)
{
  return QueueRefresh(parameterObject, result,
                      ReadItem(parameterObject["movieid"], &CVideoDatabase::GetMovieInfo));
}

CallStatus VideoLibraryMethods::RefreshEpisode(const std::string& /*method*/,
                                               ITransportLayer* /*transport*/, IClient* /*client*/,
                                               const CVariant& parameterObject, CVariant& result)
{
  return QueueRefresh(parameterObject, result,
                      ReadItem(parameterObject["episodeid"], &CVideoDatabase::GetEpisodeInfo));
}

CallStatus VideoLibraryMethods::RefreshMusicVideo(const std::string& /*method*/,
                                                  ITransportLayer* /*transport*/,
                                                  IClient* /*client*/,
                                                  const CVariant& parameterObject, CVariant& result)
{
  return QueueRefresh(
      parameterObject, result,
      ReadItem(parameterObject["musicvideoid"], &CVideoDatabase::GetMusicVideoInfo));
}

CallStatus VideoLibraryMethods::RefreshTVShow(const std::string& /*method*/,
                                              ITransportLayer* /*transport*/, IClient* /*client*/,
                                              const CVariant& parameterObject, CVariant& result)
{
  const int id = Int(parameterObject["tvshowid"]);
  // Shows need a reader of their own because GetTvShowInfo also takes the item to fill, which does
  // not fit the three-argument call in ReadItem. The checks are the same: the show must be found,
  // have a positive id and be within the client's reach.
  return QueueRefresh(
      parameterObject, result,
      [id](CVideoDatabase& database, std::shared_ptr<CFileItem>& item) {
        item = std::make_shared<CFileItem>();
        CVideoInfoTag tag;
        if (!database.GetTvShowInfo("", tag, id, item.get()) || tag.m_iDbId < 1 ||
            !CVideoDatabase::MayReach(tag))
          return false;
        item->SetFromVideoInfoTag(tag);
        return true;
      },
      parameterObject["refreshepisodes"].asBoolean());
}

CallStatus VideoLibraryMethods::RemoveVideo(const std::string& /*method*/,
                                            ITransportLayer* /*transport*/, IClient* /*client*/,
                                            const CVariant& parameterObject, CVariant& result)
{
  CVideoDatabase database;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  using Read = bool (*)(CVideoDatabase&, int, CVideoInfoTag&);
  using Remove = void (*)(CVideoDatabase&, int);
  // One row per kind: the parameter that names it, how to read it and how to delete it. The
  // lambdas must not capture anything, since only then do they convert to the plain function
  // pointers Read and Remove; the database is therefore passed in as an argument.
  const struct
  {
    const char* key;
    Read read;
    Remove remove;
  } kinds[] = {
      {"movieid",
       [](CVideoDatabase& db, int id, CVideoInfoTag& tag) { return db.GetMovieInfo("", tag, id); },
       [](CVideoDatabase& db, int id) { db.DeleteMovie(id, false); }},
      {"tvshowid",
       [](CVideoDatabase& db, int id, CVideoInfoTag& tag) { return db.GetTvShowInfo("", tag, id); },
       [](CVideoDatabase& db, int id) { db.DeleteTvShow(id); }},
      {"episodeid",
       [](CVideoDatabase& db, int id, CVideoInfoTag& tag) {
         return db.GetEpisodeInfo("", tag, id);
       },
       [](CVideoDatabase& db, int id) { db.DeleteEpisode(id, false); }},
      {"musicvideoid",
       [](CVideoDatabase& db, int id, CVideoInfoTag& tag) {
         return db.GetMusicVideoInfo("", tag, id);
       },
       [](CVideoDatabase& db, int id) { db.DeleteMusicVideo(id, false); }},
  };
  for (const auto& kind : kinds)
  {
    // The first row whose key is present decides, and the break below ends the search. A request
    // with both "movieid" and "episodeid" therefore removes only the movie.
    if (!parameterObject.isMember(kind.key))
      continue;
    // An item the client may not reach is refused as its details are; one
    // that is not there is gone already.
    const int id = Int(parameterObject[kind.key]);
    CVideoInfoTag tag;
    if (kind.read(database, id, tag) && !CVideoDatabase::MayReach(tag))
      return InvalidParams;
    kind.remove(database, id);
    break;
  }
  // Sent after the delete, so that a listener who re-reads the library in response no longer finds
  // the item.
  BroadcastLibraryUpdate();
  return Acknowledged;
}

std::string VideoLibraryMethods::ScanCommand(const CVariant& parameterObject)
{
  return ListResultHelpers::ScanCommand("video", parameterObject);
}

std::string VideoLibraryMethods::ExportCommand(const CVariant& parameterObject)
{
  const CVariant& options = parameterObject["options"];
  // A given path selects the short form, and the images, overwrite and actorthumbs options are
  // then not looked at. The path is client text inside a comma-separated command, so it goes
  // through QuoteParameter to stay one argument.
  if (options.type() == CVariant::VariantTypeObject && options.isMember("path"))
    return TextUtils::Format("exportlibrary(video, false, %s)",
                             TextUtils::QuoteParameter(options["path"].asString()).c_str());
  // Without a path the second argument is true and the three switches follow in a fixed order; a
  // switch that is not given counts as false.
  return TextUtils::Format("exportlibrary(video, true, %s, %s, %s)",
                           BoolWord(options["images"].asBoolean(false)),
                           BoolWord(options["overwrite"].asBoolean(false)),
                           BoolWord(options["actorthumbs"].asBoolean(false)));
}

std::string VideoLibraryMethods::CleanCommand(const CVariant& parameterObject)
{
  return ListResultHelpers::CleanCommand("video", parameterObject);
}

CallStatus VideoLibraryMethods::Scan(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                     IClient* /*client*/, const CVariant& parameterObject,
                                     CVariant& result)
{
  // Without its library a scan would store nothing and still say it ended.
  CVideoDatabase database;
  if (!database.Open())
    return LibraryNotOpen("video", database, result);
  // The database was opened only to learn whether the library can be used. It is closed again
  // before the scan command is sent.
  database.Close();
  if (FolderRefused("VideoLibrary.Scan", parameterObject["directory"].asString(), result))
    return InvalidParams;
  return SendBuiltIn(ScanCommand(parameterObject));
}

CallStatus VideoLibraryMethods::Export(const std::string& /*method*/,
                                       ITransportLayer* /*transport*/, IClient* /*client*/,
                                       const CVariant& parameterObject, CVariant& result)
{
  const CVariant& options = parameterObject["options"];
  // This condition has to match the one in ExportCommand: the path checked here is the one that
  // ends up in the command. If they differed, a folder could get into the command without passing
  // FolderRefused.
  if (options.type() == CVariant::VariantTypeObject && options.isMember("path") &&
      FolderRefused("VideoLibrary.Export", options["path"].asString(), result))
    return InvalidParams;
  return StartExport("VideoLibrary.Export", ExportCommand(parameterObject), result);
}

CallStatus VideoLibraryMethods::Clean(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                      IClient* /*client*/, const CVariant& parameterObject,
                                      CVariant& /*result*/)
{
  return StartMaintenance(CleanCommand(parameterObject));
}

} // namespace JSONRPC
