/*
 * Stores and reads the art URLs of library items, keyed by media id, media type and art type.
 * Writes look for an existing row first and then update or insert, on the main dataset, so they
 * displace whatever result it held. Reads go through ReadArt for a whole map or ReadSingle for one
 * URL, each on a dataset of its own. The artist variants differ only in their SQL, which finds the
 * artist through the item's credits.
 */
#include "core/Log.h"
#include "database/Dataset.h"
#include "music/database/MusicDatabase.h"

#include <memory>

void CMusicDatabase::SetArtForItem(int mediaId, const std::string& mediaType,
                                   const std::string& artType, const std::string& url)
{
  try
  {
    // Dotted types name art of something else ("artist.fanart" of an album).
    if (!IsOpen() || artType.find('.') != std::string::npos)
      return;

    // This lookup keeps one row per item and art type: setting "thumb" twice for album 7 inserts a
    // row, then changes that row's url.
    m_dataset->Query(
        PrepareSQL("SELECT art_id FROM art WHERE media_id=%i AND media_type='%s' AND type='%s'",
                   mediaId, mediaType.c_str(), artType.c_str()));
    std::string sql;
    if (m_dataset->GetRowCount() == 0)
    {
      m_dataset->Close();
      sql = PrepareSQL("INSERT INTO art(media_id, media_type, type, url) VALUES (%d, '%s', '%s', "
                       "'%s')",
                       mediaId, mediaType.c_str(), artType.c_str(), url.c_str());
    }
    else
    {
      // The id is taken out before Close, as the row is not to be read after it.
      const int artId = m_dataset->FieldValueByIndex(0).GetAsInt();
      m_dataset->Close();
      sql = PrepareSQL("UPDATE art SET url='%s' where art_id=%d", url.c_str(), artId);
    }
    m_dataset->Exec(sql);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%d, '%s', '%s', '%s') failed", "CMusicDatabase::SetArtForItem", mediaId,
              mediaType.c_str(), artType.c_str(), url.c_str());
  }
}

void CMusicDatabase::SetArtForItem(int mediaId, const std::string& mediaType,
                                   const std::map<std::string, std::string>& art)
{
  // A failed entry is logged inside the call and the rest are still written. Types stored earlier
  // but absent from the map keep their rows.
  for (const auto& [type, url] : art)
    SetArtForItem(mediaId, mediaType, type, url);
}

bool CMusicDatabase::ReadArt(const std::string& sql, std::map<std::string, std::string>& art,
                             const char* operation, int mediaId)
{
  try
  {
    if (!IsOpen())
      return false;
    // A dataset of its own, so a caller walking the main one keeps its rows.
    std::unique_ptr<dbiplus::Dataset> dataset = m_connection->CreateDataset();
    dataset->Query(sql);
    while (!dataset->IsEof())
    {
      // emplace keeps an entry already in the map, so art the caller brought along wins over a
      // stored URL of the same type.
      art.emplace(dataset->FieldValueByIndex(0).GetAsString(),
                  dataset->FieldValueByIndex(1).GetAsString());
      dataset->Next();
    }
    dataset->Close();
    // Entries the caller brought count too, so true does not prove that a row was read.
    return !art.empty();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%d) failed", operation, mediaId);
  }
  return false;
}

std::string CMusicDatabase::ReadSingle(const std::string& sql)
{
  if (!IsOpen())
    return std::string();
  std::unique_ptr<dbiplus::Dataset> dataset = m_connection->CreateDataset();
  return GetSingleValue(sql, *dataset);
}

bool CMusicDatabase::GetArtForItem(int mediaId, const std::string& mediaType,
                                   std::map<std::string, std::string>& art)
{
  return ReadArt(PrepareSQL("SELECT type,url FROM art WHERE media_id=%i AND media_type='%s'",
                            mediaId, mediaType.c_str()),
                 art, "CMusicDatabase::GetArtForItem", mediaId);
}

std::string CMusicDatabase::GetArtForItem(int mediaId, const std::string& mediaType,
                                          const std::string& artType)
{
  return ReadSingle(
      PrepareSQL("SELECT url FROM art WHERE media_id=%i AND media_type='%s' AND type='%s'", mediaId,
                 mediaType.c_str(), artType.c_str()));
}

bool CMusicDatabase::GetArtistArtForItem(int mediaId, const std::string& mediaType,
                                         std::map<std::string, std::string>& art)
{
  // The media type forms both table and column name: "album" with id 7 reads idArtist from
  // album_artist where idalbum=7, SQL column names being case-blind. Order 0 is the first credit;
  // without one the subquery is NULL and matches no art.
  return ReadArt(PrepareSQL("SELECT type,url FROM art WHERE media_id=(SELECT idArtist from "
                            "%s_artist WHERE id%s=%i AND iOrder=0) AND media_type='artist'",
                            mediaType.c_str(), mediaType.c_str(), mediaId),
                 art, "CMusicDatabase::GetArtistArtForItem", mediaId);
}

std::string CMusicDatabase::GetArtistArtForItem(int mediaId, const std::string& mediaType,
                                                const std::string& artType)
{
  return ReadSingle(PrepareSQL("SELECT url FROM art WHERE media_id=(SELECT idArtist from "
                               "%s_artist WHERE id%s=%i AND iOrder=0) AND media_type='artist' "
                               "AND type='%s'",
                               mediaType.c_str(), mediaType.c_str(), mediaId, artType.c_str()));
}
