/*
 * Keeps, finds and counts the scraper chosen for each library path in the content table.
 * SetScraperForPath replaces a path's row in one transaction. GetScraperForPath reads it back,
 * widening from the path itself to the genre, album and artist paths it lies under and ending at
 * the default scraper for the caller's type, while ScraperInUse counts the rows that name an
 * add-on. The methods share m_dataset, so a row has to be read out before the next query replaces
 * it.
 */
#include "core/Log.h"
#include "database/Dataset.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDbNode.h"
#include "music/database/MusicScraperServices.h"
#include "paths/URL.h"

namespace
{

std::string Redacted(const std::string& path)
{
  return CURL::GetRedacted(path);
}

// The names of the scraper content kinds; any other text stands for none.
bool IsContentName(const std::string& content)
{
  for (const char* name : {"movies", "tvshows", "musicvideos", "albums", "artists"})
    if (content == name)
      return true;
  return false;
}

} // namespace

bool CMusicDatabase::SetScraperForPath(const std::string& path, const ADDON::ScraperPtr& scraper)
{
  if (!IsOpen() || scraper == nullptr)
    return false;
  try
  {
    const MusicScraperRecord record = GetServices<MusicScraperServices>()->pathRecord(*scraper);
    // Both statements or neither: a failed insert must not leave the path
    // without its row.
    BeginTransaction();
    m_dataset->Exec(PrepareSQL("delete from content where strPath='%s'", path.c_str()));
    m_dataset->Exec(PrepareSQL("insert into content (strPath, strScraperPath, strContent, "
                               "strSettings) values ('%s','%s','%s','%s')",
                               path.c_str(), record.addonId.c_str(), record.content.c_str(),
                               record.settings.c_str()));
    return CommitTransaction();
  }
  catch (...)
  {
    RollbackTransaction();
    CLog::Log(LOGERROR, "%s - (%s) failed", "CMusicDatabase::SetScraperForPath",
              Redacted(path).c_str());
  }
  return false;
}

bool CMusicDatabase::GetScraperForPath(const std::string& path, ADDON::ScraperPtr& scraper,
                                       int defaultType)
{
  if (!IsOpen())
    return false;
  const MusicScraperServices& services = *GetServices<MusicScraperServices>();
  try
  {
    scraper.reset();
    m_dataset->Query(PrepareSQL("select * from content where strPath='%s'", path.c_str()));
    if (m_dataset->GetRowCount() == 0)
    {
      XFILE::MUSICDATABASEDIRECTORY::CMusicNodeQuery ids;
      XFILE::MUSICDATABASEDIRECTORY::CDirectoryNode::GetPathQuery(path, ids);
      const auto tryRow = [this](const std::string& sql) {
        if (m_dataset->GetRowCount() == 0)
          m_dataset->Query(sql);
      };
      if (ids.genreId != -1)
        tryRow(
            PrepareSQL("select * from content where strPath='musicdb://genres/%i/'", ids.genreId));
      if (ids.albumId != -1)
      {
        tryRow(
            PrepareSQL("select * from content where strPath='musicdb://albums/%i/'", ids.albumId));
        tryRow("select * from content where strPath='musicdb://albums/'");
      }
      if (ids.artistId != -1)
      {
        tryRow(PrepareSQL("select * from content where strPath='musicdb://artists/%i/'",
                          ids.artistId));
        tryRow("select * from content where strPath='musicdb://artists/'");
      }
    }

    if (m_dataset->GetRowCount() > 0)
    {
      // The fields are copied out before Close, since the row is gone after it.
      const std::string content = m_dataset->FieldValueByName("strContent").GetAsString();
      const std::string id = m_dataset->FieldValueByName("strScraperPath").GetAsString();
      const std::string settings = m_dataset->FieldValueByName("strSettings").GetAsString();
      m_dataset->Close();
      // A row with any other content text gives the default scraper; its stored add-on id and
      // settings are not looked at.
      if (!IsContentName(content))
        scraper = services.defaultScraper(defaultType);
      else
      {
        const MusicScraperLookup lookup = services.enabledAddon(id);
        if (lookup.found)
        {
          // An add-on that is found but gives no scraper ends the search with false and an empty
          // scraper. One that is not found falls through to the default below instead.
          if (lookup.scraper == nullptr)
            return false;
          scraper = lookup.scraper;
          services.setPathSettings(*scraper, content, settings);
        }
      }
    }
    if (scraper != nullptr)
      return true;

    // No row, or a row whose add-on is gone: the default, without the
    // stored settings.
    scraper = services.defaultScraper(defaultType);
    return scraper != nullptr;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s -(%s) failed", "CMusicDatabase::GetScraperForPath",
              Redacted(path).c_str());
  }
  return false;
}

bool CMusicDatabase::ScraperInUse(const std::string& addonId)
{
  if (!IsOpen())
    return false;
  try
  {
    m_dataset->Query(
        PrepareSQL("select count(1) from content where strScraperPath='%s'", addonId.c_str()));
    if (m_dataset->GetRowCount() == 0)
      return false;
    // The count comes back as a row even when nothing matches, so the number decides, not the
    // presence of a row.
    const bool found = m_dataset->FieldValueByIndex(0).GetAsInt() > 0;
    m_dataset->Close();
    return found;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%s) failed", "CMusicDatabase::ScraperInUse", addonId.c_str());
  }
  return false;
}
