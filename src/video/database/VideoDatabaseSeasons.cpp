/*
 * Lists the seasons of the video library as folder items, either from navigation ids or from a
 * ready filter. The navigation call turns its ids into options on the library URL, and the
 * where-based call has BuildSQL turn that URL into a query on season_view. Rows become items one
 * at a time, at most one for a show and season pair, and folders closed to a locked library are
 * left out. Movies linked to a show can follow its seasons in the same list.
 */
#include "core/DateTime.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "database/Dataset.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "items/VideoDbUrl.h"
#include "settings/AdvancedSettings.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"

#include <set>
#include <string>
#include <utility>

namespace
{

// The label of a season without a name of its own. The language file's
// text is not trusted as a printf format: only its first integer
// conversion is filled.
std::string SeasonLabel(int season)
{
  const auto strings = GetServices<LocalizedStringServices>();
  if (season == 0)
    return strings->getLocalizedString(20381);
  std::string text = strings->getLocalizedString(20358);
  for (const char* conversion : {"%d", "%i"})
  {
    // Two characters are replaced, the length of either conversion: with season 3, a text "Part
    // %d" becomes "Part 3". A text with neither conversion is returned as it is, the same for
    // every season.
    const size_t at = text.find(conversion);
    if (at != std::string::npos)
      return text.replace(at, 2, std::to_string(season));
  }
  return text;
}

} // namespace

// An id of -1 means no restriction. The show combines with at most one of the others, taken in the
// order actor, director, genre, year: with both an actor and a year given, the year is ignored.
bool CVideoDatabase::GetSeasonsNav(const std::string& basePath, CFileItemList& items, int idActor,
                                   int idDirector, int idGenre, int idYear, int idShow,
                                   bool withLinkedMovies)
{
  CVideoDbUrl url;
  if (!url.FromString(basePath))
    return false;
  if (idShow != -1)
    url.AddOption("tvshowid", idShow);
  if (idActor != -1)
    url.AddOption("actorid", idActor);
  else if (idDirector != -1)
    url.AddOption("directorid", idDirector);
  else if (idGenre != -1)
    url.AddOption("genreid", idGenre);
  else if (idYear != -1)
    url.AddOption("year", idYear);
  // The filter is empty, so the restrictions reach the query solely as the options added to the
  // URL above.
  if (!GetSeasonsByWhere(url.ToString(), Filter(), items))
    return false;

  // The movies are an extra: when their query fails or finds none, the seasons already listed
  // stand and the result is still true.
  if (withLinkedMovies && idShow != -1)
  {
    Filter filter;
    filter.AddJoin(
        PrepareSQL("join movielinktvshow on movielinktvshow.idMovie=movie_view.idMovie"));
    filter.AppendWhere(PrepareSQL("movielinktvshow.idShow = %i", idShow));
    CFileItemList movies;
    if (GetMoviesByWhere("videodb://movies/titles/", filter, movies, SortRequest()) &&
        movies.Size() > 0)
      items.Append(movies);
  }
  return true;
}

// Appends to items without clearing it. No matching rows is a success that adds nothing; false
// means a closed database, a bad URL, or a query that could not be built, run or read.
bool CVideoDatabase::GetSeasonsByWhere(const std::string& basePath, const Filter& filter,
                                       CFileItemList& items)
{
  if (!IsOpen())
    return false;
  try
  {
    // Parsed just to reject a malformed path; the items are built on the URL that BuildSQL fills
    // in.
    CVideoDbUrl base;
    if (!base.FromString(basePath))
      return false;
    CVideoDbUrl url;
    std::string sql;
    if (!BuildSQL(basePath, "SELECT * FROM season_view ", filter, sql, url))
      return false;
    const int rows = RunQuery(sql);
    if (rows < 0)
      return false;
    if (rows == 0)
      return true;

    const auto services = GetServices<VideoDatabaseServices>();
    const bool locked = services->isLibraryLocked();
    const std::string& separator = CAdvancedSettings::GetInstance().videoItemSeparator;
    std::set<std::pair<int, int>> produced;
    // Columns are read by position from a "SELECT *", so these indexes must follow the column
    // order of season_view: changing the view means changing them here too.
    for (const auto& row : m_dataset->GetResultSet().rows)
    {
      const int idShow = (*row)[1].GetAsInt();
      const int season = (*row)[2].GetAsInt();
      if (produced.count({idShow, season}) != 0)
        continue;
      const std::string showPath = (*row)[4].GetAsString();
      if (locked && !services->isVideoPathUnlocked(showPath))
        continue;
      // Marked only once the lock check has passed, so a row skipped for its folder does not keep
      // out a later row of the same season with an accessible one.
      produced.insert({idShow, season});

      const std::string name = (*row)[3].GetAsString();
      const std::string label = name.empty() ? SeasonLabel(season) : name;
      // Each item starts from a fresh copy of the listing's URL; appending to a shared one would
      // pile up the numbers, "1/2/" instead of "2/".
      CVideoDbUrl itemUrl(url);
      itemUrl.AppendPath(std::to_string(season) + "/");
      auto item = std::make_shared<CFileItem>(itemUrl.ToString(), true);
      item->SetLabel(label);

      CVideoInfoTag* tag = item->GetVideoInfoTag();
      tag->m_strTitle = label;
      if (!name.empty())
        tag->m_strSortTitle = name;
      tag->SetSeason(season);
      tag->m_iDbId = (*row)[0].GetAsInt();
      tag->SetSeasonId(tag->m_iDbId);
      tag->m_type = "season";
      tag->m_strPath = showPath;
      tag->SetShowTitleUntrimmed((*row)[5].GetAsString());
      tag->m_strPlot = (*row)[6].GetAsString();
      tag->EditPremiered().SetFromDBDate((*row)[7].GetAsString());
      tag->EditFirstAired().SetFromDBDate((*row)[13].GetAsString());
      // The first aired date decides the year, and the premiere date steps in when that one is not
      // valid. With neither, the tag's year is left alone.
      if (tag->GetFirstAired().IsValid())
        tag->m_iYear = tag->GetFirstAired().GetYear();
      else if (tag->GetPremiered().IsValid())
        tag->m_iYear = tag->GetPremiered().GetYear();
      tag->m_genre = TextUtils::Split((*row)[8].GetAsString(), separator);
      tag->m_studio = TextUtils::Split((*row)[9].GetAsString(), separator);
      tag->m_strMPAARating = (*row)[10].GetAsString();
      tag->SetShowId(idShow);
      const int episodes = (*row)[11].GetAsInt();
      const int played = (*row)[12].GetAsInt();
      tag->SetEpisode(episodes);

      item->SetProperty("totalepisodes", episodes);
      item->SetProperty("numepisodes", episodes);
      item->SetProperty("watchedepisodes", played);
      item->SetProperty("unwatchedepisodes", episodes - played);
      if (season == 0)
        item->SetProperty("isspecial", true);
      // A season counts as watched when all its episodes are: 10 episodes with 10 played give 1,
      // with 4 played give 0. An empty season also compares equal, 0 to 0, so the overlay below
      // asks for at least one episode as well.
      tag->m_playCount = episodes == played ? 1 : 0;
      item->SetOverlayImage(CGUIListItem::ICON_OVERLAY_UNWATCHED,
                            tag->m_playCount > 0 && episodes > 0);
      items.Add(item);
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetSeasonsByWhere");
  }
  return false;
}
