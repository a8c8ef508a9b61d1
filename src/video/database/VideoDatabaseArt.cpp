// The art of library objects and the seasons of a show.
#include "core/Log.h"
#include "database/Dataset.h"
#include "video/database/VideoDatabase.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// Stores, reads and removes art urls keyed by media id, media type and art type, and lists the
// seasons of a show with their art. The map form here hands each pair to the single-type
// SetArtForItem, while InsertArtForItem adds rows outright. Reading an item's art or a show's
// seasons goes through m_insertDataset, so a caller still stepping through rows of m_dataset keeps
// its place. The season art is built from both reads: first the season ids, then the art under
// each id.
void CVideoDatabase::SetArtForItem(int mediaId, const std::string& mediaType,
                                   const std::map<std::string, std::string>& art)
{
  for (const auto& [type, url] : art)
    SetArtForItem(mediaId, mediaType, type, url);
}

// Runs a plain INSERT per type without looking for a row already there, so it suits items that
// have no art yet.
void CVideoDatabase::InsertArtForItem(int mediaId, const std::string& mediaType,
                                      const std::map<std::string, std::string>& art)
{
  for (const auto& [type, url] : art)
  {
    // As SetArtForItem: typed art is never stored.
    if (type.find('.') != std::string::npos)
      continue;
    // The try sits inside the loop, so one failed insert is logged and the remaining types are
    // still written.
    try
    {
      m_dataset->Exec(PrepareSQL(
          "INSERT INTO art(media_id, media_type, type, url) VALUES (%d, '%s', '%s', '%s')", mediaId,
          mediaType.c_str(), type.c_str(), url.c_str()));
    }
    catch (...)
    {
      CLog::Log(LOGERROR, "%s(%d, '%s', '%s') failed", "CVideoDatabase::InsertArtForItem", mediaId,
                mediaType.c_str(), type.c_str());
    }
  }
}

// Returns false both on failure and when there is no art, so the result alone can't tell the two
// apart.
bool CVideoDatabase::GetArtForItem(int mediaId, const std::string& mediaType,
                                   std::map<std::string, std::string>& art)
{
  try
  {
    if (!IsOpenWithSecond())
      return false;
    m_insertDataset->Query(
        PrepareSQL("SELECT type,url FROM art WHERE media_id=%i AND media_type='%s'", mediaId,
                   mediaType.c_str()));
    while (!m_insertDataset->IsEof())
    {
      // insert keeps an entry that is already in the map, so art the caller passed in wins over
      // the stored row of the same type, and it also counts towards the result below.
      art.insert({m_insertDataset->FieldValueByIndex(0).GetAsString(),
                  m_insertDataset->FieldValueByIndex(1).GetAsString()});
      m_insertDataset->Next();
    }
    m_insertDataset->Close();
    return !art.empty();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%d) failed", "CVideoDatabase::GetArtForItem", mediaId);
  }
  return false;
}

std::string CVideoDatabase::GetArtForItem(int mediaId, const std::string& mediaType,
                                          const std::string& artType)
{
  if (!IsOpenWithSecond())
    return {};
  return GetSingleValue(
      PrepareSQL("SELECT url FROM art WHERE media_id=%i AND media_type='%s' AND type='%s'", mediaId,
                 mediaType.c_str(), artType.c_str()),
      *m_insertDataset);
}

bool CVideoDatabase::ClearArtForItem(int mediaId, const std::string& mediaType,
                                     const std::string& artType)
{
  return ExecuteQuery(
      PrepareSQL("DELETE FROM art WHERE media_id=%i AND media_type='%s' AND type='%s'", mediaId,
                 mediaType.c_str(), artType.c_str()));
}

bool CVideoDatabase::ClearArtForItem(int mediaId, const std::string& mediaType,
                                     const std::set<std::string>& artTypes)
{
  bool result = true;
  // &= doesn't short-circuit, so every type is tried even after one has failed. An empty set gives
  // true.
  for (const std::string& type : artTypes)
    result &= ClearArtForItem(mediaId, mediaType, type);
  return result;
}

// Appends to artTypes without clearing it. A media type with no art is a success that adds
// nothing; only a negative row count or an exception gives false.
bool CVideoDatabase::GetArtTypes(const std::string& mediaType, std::vector<std::string>& artTypes)
{
  try
  {
    const int rows = RunQuery(
        PrepareSQL("SELECT DISTINCT type FROM art WHERE media_type='%s'", mediaType.c_str()));
    if (rows < 0)
      return false;
    if (rows == 0)
      return true;
    while (!m_dataset->IsEof())
    {
      artTypes.push_back(m_dataset->FieldValueByIndex(0).GetAsString());
      m_dataset->Next();
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%s) failed", "CVideoDatabase::GetArtTypes", mediaType.c_str());
  }
  return false;
}

bool CVideoDatabase::GetTvShowSeasons(int idShow, std::map<int, int>& seasons)
{
  try
  {
    if (!IsOpenWithSecond())
      return false;
    m_insertDataset->Query(
        PrepareSQL("select idSeason,season from seasons where idShow=%i", idShow));
    seasons.clear();
    while (!m_insertDataset->IsEof())
    {
      // The columns are swapped on purpose: the map goes from season number to row id, so a row
      // with idSeason 57 and season 2 becomes seasons[2] = 57. A second row with the same season
      // number is ignored.
      seasons.insert({m_insertDataset->FieldValueByIndex(1).GetAsInt(),
                      m_insertDataset->FieldValueByIndex(0).GetAsInt()});
      m_insertDataset->Next();
    }
    m_insertDataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%d) failed", "CVideoDatabase::GetTvShowSeasons", idShow);
  }
  return false;
}

bool CVideoDatabase::GetTvShowSeasonArt(
    int idShow, std::map<int, std::map<std::string, std::string>>& seasonArt)
{
  try
  {
    if (!IsOpenWithSecond())
      return false;
    std::map<int, int> seasons;
    // The seasons are read in full before any art, because GetArtForItem runs its own query on the
    // same m_insertDataset and would cut off a season read still under way.
    GetTvShowSeasons(idShow, seasons);
    for (const auto& [season, idSeason] : seasons)
    {
      std::map<std::string, std::string> art;
      GetArtForItem(idSeason, "season", art);
      // A season without art still gets an entry, holding an empty map.
      seasonArt.insert({season, art});
    }
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%d) failed", "CVideoDatabase::GetTvShowSeasonArt", idShow);
  }
  return false;
}
