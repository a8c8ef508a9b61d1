#include "addons/AddonDatabase.h"

#include "core/Log.h"
#include "database/Dataset.h"
#include "settings/AdvancedSettings.h"

bool CAddonDatabase::Open()
{
  // Empty settings: the base makes them a local SQLite file whatever the
  // media databases are configured to use.
  return CDatabase::Open(CDbConnectionSettings());
}

void CAddonDatabase::CreateTables()
{
  CLog::Log(LOGINFO, "create addon table");
  m_dataset->Exec("CREATE TABLE addon (id integer primary key, type text,name text, summary text, "
                  "description text, stars integer,path text, addonID text, icon text, version "
                  "text, changelog text, fanart text, author text, disclaimer text,minversion "
                  "text)\n");

  CLog::Log(LOGINFO, "create addonextra table");
  m_dataset->Exec("CREATE TABLE addonextra (id integer, key text, value text)\n");

  CLog::Log(LOGINFO, "create dependencies table");
  m_dataset->Exec("CREATE TABLE dependencies (id integer, addon text, version text, optional "
                  "boolean)\n");

  CLog::Log(LOGINFO, "create repo table");
  m_dataset->Exec("CREATE TABLE repo (id integer primary key, addonID text,checksum text, "
                  "lastcheck text, version text)\n");

  CLog::Log(LOGINFO, "create addonlinkrepo table");
  m_dataset->Exec("CREATE TABLE addonlinkrepo (idRepo integer, idAddon integer)\n");

  CLog::Log(LOGINFO, "create disabled table");
  m_dataset->Exec("CREATE TABLE disabled (id integer primary key, addonID text)\n");

  CLog::Log(LOGINFO, "create broken table");
  m_dataset->Exec("CREATE TABLE broken (id integer primary key, addonID text, reason text)\n");

  CLog::Log(LOGINFO, "create blacklist table");
  m_dataset->Exec("CREATE TABLE blacklist (id integer primary key, addonID text)\n");

  CLog::Log(LOGINFO, "create package table");
  m_dataset->Exec("CREATE TABLE package (id integer primary key, addonID text, filename text, "
                  "hash text)\n");

  CLog::Log(LOGINFO, "create system table");
  m_dataset->Exec("CREATE TABLE system (id integer primary key, addonID text)\n");
}

void CAddonDatabase::CreateAnalytics()
{
  CLog::Log(LOGINFO, "%s creating indicies", "CAddonDatabase::CreateAnalytics");
  m_dataset->Exec("CREATE INDEX idxAddon ON addon(addonID)");
  m_dataset->Exec("CREATE INDEX idxAddonExtra ON addonextra(id)");
  m_dataset->Exec("CREATE INDEX idxDependencies ON dependencies(id)");
  m_dataset->Exec("CREATE UNIQUE INDEX ix_addonlinkrepo_1 ON addonlinkrepo ( idAddon, idRepo )\n");
  m_dataset->Exec("CREATE UNIQUE INDEX ix_addonlinkrepo_2 ON addonlinkrepo ( idRepo, idAddon )\n");
  m_dataset->Exec("CREATE UNIQUE INDEX idxDisabled ON disabled(addonID)");
  m_dataset->Exec("CREATE UNIQUE INDEX idxBroken ON broken(addonID)");
  m_dataset->Exec("CREATE UNIQUE INDEX idxBlack ON blacklist(addonID)");
  m_dataset->Exec("CREATE UNIQUE INDEX idxPackage ON package(filename)");
}

void CAddonDatabase::UpdateTables(int version)
{
  if (version < 16)
    m_dataset->Exec("CREATE TABLE package (id integer primary key, addonID text, filename text, "
                    "hash text)\n");
  if (version < 17)
    m_dataset->Exec("ALTER TABLE repo ADD version text DEFAULT '0.0.0'");
  if (version == 17)
    m_dataset->Exec("DELETE FROM addon");
  if (version < 19)
    m_dataset->Exec("CREATE TABLE system (id integer primary key, addonID text)\n");
  if (version < 20)
  {
    // Duplicates would stop the unique blacklist index.
    m_dataset->Exec("CREATE TABLE tmp (id INTEGER PRIMARY KEY, addonID TEXT)");
    m_dataset->Exec("INSERT INTO tmp (addonID) SELECT addonID FROM blacklist GROUP BY addonID");
    m_dataset->Exec("DROP TABLE blacklist");
    m_dataset->Exec("ALTER TABLE tmp RENAME TO blacklist");
  }
}
