// Library items written: tv shows with their seasons, episodes, music
// videos, and the writer chosen by media type.
#include "core/Log.h"
#include "core/TextUtils.h"
#include "database/Dataset.h"
#include "video/database/VideoColumn.h"
#include "video/database/VideoDatabase.h"

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// An identifier match in c12 wins. When the details carry no identifier, or no row has it, the
// title in c00 and the premiere date in c05 must both match, so two shows of the same name with
// different dates stay apart. A negative result means no match, and StoreTvShow then adds a show.
int CVideoDatabase::GetMatchingTvShow(const CVideoInfoTag& details)
{
  if (!details.m_strIMDBNumber.empty())
  {
    const int id = GetSingleId(PrepareSQL("SELECT idShow from tvshow WHERE c%02d='%s'", 12,
                                          details.m_strIMDBNumber.c_str()));
    if (id >= 0)
      return id;
  }
  return GetSingleId(PrepareSQL("SELECT idShow FROM tvshow WHERE c%02d='%s' AND c%02d='%s'", 0,
                                details.m_strTitle.c_str(), 5,
                                details.GetPremiered().GetAsDBDate().c_str()));
}

int CVideoDatabase::GetSeasonId(int idShow, int season)
{
  const std::string id = GetSingleValue("seasons", "idSeason",
                                        PrepareSQL("idShow=%i AND season=%i", idShow, season));
  // An empty text means that no row was found. It has to become -1 before strtol, which would read
  // it as 0 and so pass for a found season with the callers that test for id >= 0.
  if (id.empty())
    return -1;
  return static_cast<int>(std::strtol(id.c_str(), nullptr, 10));
}

// Finds or adds: repeated calls for the same show and season lead to the same row, so callers need
// not look first. Errors are logged and come back as -1 instead of being thrown, which leaves it
// to the caller to skip one season or to give up.
int CVideoDatabase::AddSeason(int idShow, int season)
{
  int id = GetSeasonId(idShow, season);
  // A season already stored is returned without a write. With a closed database the id is still
  // negative here, so the same line also reports that failure.
  if (id >= 0 || !IsOpen())
    return id;
  // (show, season) is the table's unique key: a season another program
  // added meanwhile is the one found.
  try
  {
    bool added = false;
    id = AddUnlessStored(
        "INSERT INTO seasons (idShow,season,name) VALUES(?,?,'')", {idShow, season}, "idSeason",
        [&] { return GetSeasonId(idShow, season); }, added);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%i, %i) failed", "CVideoDatabase::AddSeason", idShow, season);
    id = -1;
  }
  return id;
}

int CVideoDatabase::SetDetailsForTvShow(
    const std::vector<std::pair<std::string, std::string>>& paths, const CVideoInfoTag& details,
    const std::map<std::string, std::string>& artwork,
    const std::map<int, std::map<std::string, std::string>>& seasonArt)
{
  // The whole store is handed over as one call, so a further attempt would begin again at the path
  // lookup and not in the middle of the work.
  return Retried("CVideoDatabase::SetDetailsForTvShow",
                 [&] { return StoreTvShow(paths, details, artwork, seasonArt); });
}

int CVideoDatabase::StoreTvShow(const std::vector<std::pair<std::string, std::string>>& paths,
                                const CVideoInfoTag& details,
                                const std::map<std::string, std::string>& artwork,
                                const std::map<int, std::map<std::string, std::string>>& seasonArt)
{
  if (!IsOpen())
    return -1;
  // The show is looked for and added in one transaction: programs that
  // share the library take turns there, so a second finds the first's.
  BeginTransaction();
  int idShow = -1;
  // One known path is enough to know the show. If only the second of three paths is stored, the
  // loop stops there with its id, and all three are linked to that show further down.
  for (const auto& [path, parentPath] : paths)
  {
    idShow = GetTvShowId(path);
    if (idShow > -1)
      break;
  }
  try
  {
    // Details are compared only when none of the paths is known. A known show that turns up in a
    // new folder then gains a path instead of a second row. A row is added only if this match
    // fails too, and UpdateDetailsForTvShow fills it.
    if (idShow < 0)
    {
      idShow = GetMatchingTvShow(details);
      if (idShow < 0)
        idShow = AddTvShow();
      if (idShow < 0)
      {
        RollbackTransaction();
        return -1;
      }
    }
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::SetDetailsForTvShow",
              details.m_strTitle.c_str());
    RollbackTransaction();
    return -1;
  }
  // Done for a found show as well, since the list may hold folders that are not linked to it yet.
  for (const auto& [path, parentPath] : paths)
    AddTvShowPath(idShow, path, parentPath);
  // The update has its own begin and commit pair inside the transaction opened above, so this code
  // relies on such pairs being able to nest.
  UpdateDetailsForTvShow(idShow, details, artwork, seasonArt);
  if (!CommitTransaction())
    return -1;
  return idShow;
}

bool CVideoDatabase::UpdateDetailsForTvShow(
    int idShow, const CVideoInfoTag& details, const std::map<std::string, std::string>& artwork,
    const std::map<int, std::map<std::string, std::string>>& seasonArt)
{
  // The callable gives an int that is negative on failure, like the other stores here, so the bool
  // travels as 1 or -1 and is turned back by the comparison with 0.
  return Retried("CVideoDatabase::UpdateDetailsForTvShow", [&] {
           return StoreTvShowUpdate(idShow, details, artwork, seasonArt) ? 1 : -1;
         }) > 0;
}

bool CVideoDatabase::StoreTvShowUpdate(
    int idShow, const CVideoInfoTag& details, const std::map<std::string, std::string>& artwork,
    const std::map<int, std::map<std::string, std::string>>& seasonArt)
{
  if (!IsOpen())
    return false;
  // A statement that throws must not leave the transaction open behind the caller.
  try
  {
    BeginTransaction();
    // The earlier details go before the new ones are added. In the other order the links just
    // written would be lost.
    DeleteDetailsForTvShow(idShow);
    AddItemCast(idShow, "tvshow", details.GetCastEntries());
    AddItemLinks(idShow, "tvshow", "genre", details.m_genre);
    AddItemLinks(idShow, "tvshow", "studio", details.m_studio);
    AddItemLinks(idShow, "tvshow", "tag", details.GetTags());
    AddItemActorLinks(idShow, "tvshow", "director", details.m_director);

    // A row for season -1 is ensured on each update, even if neither the named seasons nor the
    // season art mention it.
    AddSeason(idShow, -1);
    for (const auto& [season, name] : details.GetNamedSeasons())
    {
      const int idSeason = AddSeason(idShow, season);
      if (idSeason < 0)
        continue;
      // The stored name is read first, so that a season whose name has not changed is not written
      // again. Each way out of this check closes the result, because m_dataset is used again by
      // the statements that follow.
      m_dataset->Query(PrepareSQL("SELECT name FROM seasons WHERE idSeason=%i", idSeason));
      if (m_dataset->IsEof())
      {
        m_dataset->Close();
        continue;
      }
      const std::string stored = m_dataset->FieldValueByIndex(0).GetAsString();
      m_dataset->Close();
      if (stored == name)
        continue;
      CVideoInfoTag seasonTag;
      seasonTag.SetSeason(season);
      // The name travels as the sort title, which StoreSeason writes to the name column. It skips
      // an empty one, so an empty name here leaves the stored name in place.
      seasonTag.SetSortTitle(name);
      // A season that can't be added is passed over above, but one that exists and can't be
      // renamed ends the whole update: the throw lands in the catch below and the transaction is
      // rolled back.
      if (SetDetailsForSeason(seasonTag, {}, idShow, idSeason) < 0)
        throw std::runtime_error("season not stored");
    }

    SetArtForItem(idShow, "tvshow", artwork);
    for (const auto& [season, art] : seasonArt)
    {
      // Seasons that have art but no name get their row here, as the loop above covers named
      // seasons only.
      const int idSeason = AddSeason(idShow, season);
      if (idSeason >= 0)
        SetArtForItem(idSeason, "season", art);
    }

    const std::string sql = "UPDATE tvshow SET " +
                            BuildColumnValues(details,
                                              static_cast<int>(VideoColumns::TvShow.size()),
                                              VideoColumns::TvShow.data()) +
                            UserRatingAssignment(details.m_iUserRating) +
                            PrepareSQL(" WHERE idShow=%i", idShow);
    // ExecuteQuery reports a failure through its result, which the catch would not see, so this
    // path needs a rollback of its own.
    if (ExecuteQuery(sql))
      return CommitTransaction();
    RollbackTransaction();
    return false;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::UpdateDetailsForTvShow",
              details.m_strTitle.c_str());
  }
  RollbackTransaction();
  return false;
}

int CVideoDatabase::SetDetailsForSeason(const CVideoInfoTag& details,
                                        const std::map<std::string, std::string>& artwork,
                                        int idShow, int idSeason)
{
  return Retried("CVideoDatabase::SetDetailsForSeason",
                 [&] { return StoreSeason(details, artwork, idShow, idSeason); });
}

// With an id, that row is changed, its season number included. Without one, the row is found or
// added by show and number. Negative shows and numbers below -1 are refused before a transaction
// is opened: -1 passes, -2 does not.
int CVideoDatabase::StoreSeason(const CVideoInfoTag& details,
                                const std::map<std::string, std::string>& artwork, int idShow,
                                int idSeason)
{
  if (idShow < 0 || details.GetSeason() < -1)
    return -1;
  try
  {
    if (!IsOpen())
      return -1;
    BeginTransaction();
    if (idSeason < 0)
    {
      idSeason = AddSeason(idShow, details.GetSeason());
      if (idSeason < 0)
      {
        RollbackTransaction();
        return -1;
      }
    }
    SetArtForItem(idSeason, "season", artwork);
    std::string sql = PrepareSQL("UPDATE seasons SET season=%i", details.GetSeason());
    // An empty sort title keeps the stored name, so a call that brings only art does not blank it.
    // For id 14, season 2 and the title Finale the statement reads UPDATE seasons SET season=2,
    // name='Finale' WHERE idSeason=14.
    if (!details.m_strSortTitle.empty())
      sql += PrepareSQL(", name='%s'", details.m_strSortTitle.c_str());
    sql += PrepareSQL(" WHERE idSeason=%i", idSeason);
    m_dataset->Exec(sql);
    if (!CommitTransaction())
      return -1;
    return idSeason;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%i) failed", "CVideoDatabase::SetDetailsForSeason", idSeason);
  }
  RollbackTransaction();
  return -1;
}

int CVideoDatabase::SetDetailsForEpisode(const std::string& path, const CVideoInfoTag& details,
                                         const std::map<std::string, std::string>& artwork,
                                         int idShow, int idEpisode)
{
  return Retried("CVideoDatabase::SetDetailsForEpisode",
                 [&] { return StoreEpisode(path, details, artwork, idShow, idEpisode); });
}

// A negative idEpisode asks for a lookup by path, 0 goes straight to adding, and a positive one
// has its details replaced under the same id. The parameter is a copy, so an id found in one
// attempt is not carried into the next.
int CVideoDatabase::StoreEpisode(const std::string& path, const CVideoInfoTag& details,
                                 const std::map<std::string, std::string>& artwork, int idShow,
                                 int idEpisode)
{
  try
  {
    if (!IsOpen())
      return -1;
    BeginTransaction();
    if (idEpisode < 0)
      idEpisode = GetEpisodeId(path, -1, -1);
    if (idEpisode <= 0)
    {
      idEpisode = AddEpisode(idShow, path);
      if (idEpisode < 0)
      {
        RollbackTransaction();
        return -1;
      }
    }
    else
      DeleteEpisode(idEpisode, true);

    AddItemCast(idEpisode, "episode", details.GetCastEntries());
    AddItemActorLinks(idEpisode, "episode", "director", details.m_director);
    AddItemActorLinks(idEpisode, "episode", "writer", details.m_writingCredits);
    // The season's id is needed by the UPDATE below, so its row is found or added before that.
    const int idSeason = AddSeason(idShow, details.GetSeason());
    SetArtForItem(idEpisode, "episode", artwork);

    // Play state is taken over from another entry for the same episode. For season 2, episode 5
    // the query wants a row of this show with c12=2 and c13=5, a different idEpisode and a play
    // count above 0. If either number is -1 the search is skipped, because unnumbered episodes
    // would match one another.
    if (details.GetEpisode() != -1 && details.GetSeason() != -1)
      CarryPlayCount(PrepareSQL("SELECT files.playCount, files.lastPlayed FROM episode INNER JOIN "
                                "files ON files.idFile=episode.idFile WHERE episode.c%02d=%i AND "
                                "episode.c%02d=%i AND episode.idShow=%i AND "
                                "episode.idEpisode!=%i AND files.playCount > 0",
                                12, details.GetSeason(), 13, details.GetEpisode(), idShow,
                                idEpisode),
                     path);

    m_dataset->Exec("UPDATE episode SET " +
                    BuildColumnValues(details, static_cast<int>(VideoColumns::Episode.size()),
                                      VideoColumns::Episode.data()) +
                    UserRatingAssignment(details.m_iUserRating) +
                    PrepareSQL(", idSeason = %i where idEpisode=%i", idSeason, idEpisode));
    // After the columns: the streams' length replaces a runtime of none.
    if (details.HasStreamDetails())
    {
      // Details without a file id have their streams stored by path instead.
      if (details.m_iFileId == -1)
        SetStreamDetailsForFile(details.GetStreamDetails(), path);
      else
        SetStreamDetailsForFileId(details.GetStreamDetails(), details.m_iFileId);
    }
    if (!CommitTransaction())
      return -1;
    return idEpisode;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::SetDetailsForEpisode", path.c_str());
  }
  RollbackTransaction();
  return -1;
}

int CVideoDatabase::SetDetailsForMusicVideo(const std::string& path, const CVideoInfoTag& details,
                                            const std::map<std::string, std::string>& artwork,
                                            int idMVideo)
{
  return Retried("CVideoDatabase::SetDetailsForMusicVideo",
                 [&] { return StoreMusicVideo(path, details, artwork, idMVideo); });
}

int CVideoDatabase::StoreMusicVideo(const std::string& path, const CVideoInfoTag& details,
                                    const std::map<std::string, std::string>& artwork, int idMVideo)
{
  try
  {
    if (!IsOpen())
      return -1;
    BeginTransaction();
    if (idMVideo < 0)
      idMVideo = GetMusicVideoId(path);
    // Only a negative id leads to a new row here, so 0 counts as a stored music video, unlike in
    // StoreEpisode.
    if (idMVideo <= -1)
    {
      idMVideo = AddMusicVideo(path);
      if (idMVideo < 0)
      {
        RollbackTransaction();
        return -1;
      }
    }
    else
      DeleteMusicVideo(idMVideo, true);

    // Artists are kept as actor links of the type musicvideo, the same place to which upgrade step
    // 91 moves the older artist links.
    AddItemActorLinks(idMVideo, "musicvideo", "actor", details.GetArtist());
    AddItemActorLinks(idMVideo, "musicvideo", "director", details.m_director);
    AddItemLinks(idMVideo, "musicvideo", "genre", details.m_genre);
    AddItemLinks(idMVideo, "musicvideo", "studio", details.m_studio);
    AddItemLinks(idMVideo, "musicvideo", "tag", details.GetTags());
    SetArtForItem(idMVideo, "musicvideo", artwork);
    m_dataset->Exec("UPDATE musicvideo SET " +
                    BuildColumnValues(details, static_cast<int>(VideoColumns::MusicVideo.size()),
                                      VideoColumns::MusicVideo.data()) +
                    UserRatingAssignment(details.m_iUserRating) +
                    PrepareSQL(" where idMVideo=%i", idMVideo));
    // After the columns: the streams' length replaces a runtime of none.
    if (details.HasStreamDetails())
      SetStreamDetailsForFileId(details.GetStreamDetails(), GetFileId(path));
    if (!CommitTransaction())
      return -1;
    return idMVideo;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::SetDetailsForMusicVideo", path.c_str());
  }
  RollbackTransaction();
  return -1;
}

// Picks the writer by media type and passes on its result. A type that is not listed writes
// nothing and gives -1.
int CVideoDatabase::SetDetailsForItem(int id, const std::string& mediaType,
                                      const CVideoInfoTag& details,
                                      const std::map<std::string, std::string>& artwork)
{
  if (mediaType == "movie")
    return SetDetailsForMovie(details.GetEffectivePath(), details, artwork, id);
  if (mediaType == "set")
    return SetDetailsForMovieSet(details, artwork, id);
  // The show's writer gives only a bool, so the caller's id is returned on success. No paths are
  // linked on this route, and the season art is empty.
  if (mediaType == "tvshow")
    return UpdateDetailsForTvShow(id, details, artwork, {}) ? id : -1;
  // The show is taken from the details, so they must carry its id: StoreSeason refuses a negative
  // one.
  if (mediaType == "season")
    return SetDetailsForSeason(details, artwork, details.GetShowId(), id);
  if (mediaType == "episode")
    return SetDetailsForEpisode(details.GetEffectivePath(), details, artwork, details.GetShowId(),
                                id);
  if (mediaType == "musicvideo")
    return SetDetailsForMusicVideo(details.GetEffectivePath(), details, artwork, id);
  return -1;
}
