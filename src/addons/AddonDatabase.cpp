/*
 * Stores add-on records, repository listings and per-add-on marks such as disabled, broken and
 * blacklisted in a local SQLite database. AddRepository replaces a repository's listing and stores
 * its records through AddAddon; the GetAddon overloads turn rows back into add-on objects through
 * the add-on manager. Two datasets share the work: lists are walked on m_dataset while single
 * records are read on m_insertDataset, so a lookup inside a loop does not disturb the loop's
 * result. The record and repository methods turn exceptions into a log entry and a plain failure
 * value.
 */
#include "addons/AddonDatabase.h"

#include "addons/AddonMgr.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "database/Dataset.h"
#include "items/FileItem.h"
#include "settings/AdvancedSettings.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace ADDON;

namespace
{

constexpr uint32_t DepsNotMetString = 24044;

// The read-back of one record; the joins give one row per extra entry and
// dependency pair, so the reader walks them all.
const std::string AddonReadBack =
    "SELECT addon.*,       broken.reason,       addonextra.key, addonextra.value,       "
    "dependencies.addon, dependencies.version, dependencies.optional  FROM addon    LEFT JOIN "
    "broken      ON broken.addonID = addon.addonID    LEFT JOIN addonextra      ON "
    "addonextra.id = addon.id    LEFT JOIN dependencies      ON dependencies.id = addon.id";

} // namespace

bool CAddonDatabase::Open()
{
  // Empty settings: the base makes them a local SQLite file whatever the
  // media databases are configured to use.
  return CDatabase::Open(CDbConnectionSettings());
}

void CAddonDatabase::CreateTables()
{
  CLog::Log(LOGINFO, "create addon table");
  // GetAddon reads these columns by position through addon.*, so their order here is part of its
  // contract. A column added in the middle, or even at the end, shifts the numbers it uses.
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
  // Ties records to repositories. An add-on listed by two repositories has two addon rows, each
  // with its own link, since AddAddon makes a new row for each call that succeeds.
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
  // The pair is indexed both ways round, so that links can be found from the add-on's side and
  // from the repository's. Both indexes also refuse a second link for the same pair.
  m_dataset->Exec("CREATE UNIQUE INDEX ix_addonlinkrepo_1 ON addonlinkrepo ( idAddon, idRepo )\n");
  m_dataset->Exec("CREATE UNIQUE INDEX ix_addonlinkrepo_2 ON addonlinkrepo ( idRepo, idAddon )\n");
  m_dataset->Exec("CREATE UNIQUE INDEX idxDisabled ON disabled(addonID)");
  // SetBrokenReason depends on this index: it is what makes REPLACE overwrite the old reason
  // instead of adding a second row.
  m_dataset->Exec("CREATE UNIQUE INDEX idxBroken ON broken(addonID)");
  m_dataset->Exec("CREATE UNIQUE INDEX idxBlack ON blacklist(addonID)");
  // A file name can be registered once, whichever add-on it belongs to, which is why RemovePackage
  // needs no add-on id.
  m_dataset->Exec("CREATE UNIQUE INDEX idxPackage ON package(filename)");
}

void CAddonDatabase::UpdateTables(int version)
{
  // The steps build on each other and run in rising order. From version 15 the package table, the
  // repo version column, the system table and the blacklist rebuild are applied; from version 18
  // only the last two.
  if (version < 16)
    m_dataset->Exec("CREATE TABLE package (id integer primary key, addonID text, filename text, "
                    "hash text)\n");
  if (version < 17)
    m_dataset->Exec("ALTER TABLE repo ADD version text DEFAULT '0.0.0'");
  // This tests for exactly 17, not for anything older: a database coming from version 16 keeps its
  // addon rows, one coming from 17 loses them.
  if (version == 17)
    m_dataset->Exec("DELETE FROM addon");
  if (version < 19)
    m_dataset->Exec("CREATE TABLE system (id integer primary key, addonID text)\n");
  if (version < 20)
  {
    // Duplicates would stop the unique blacklist index.
    m_dataset->Exec("CREATE TABLE tmp (id INTEGER PRIMARY KEY, addonID TEXT)");
    // GROUP BY leaves one row for each addonID, and the rows get new ids in tmp. The old table
    // must be dropped before tmp can take its name.
    m_dataset->Exec("INSERT INTO tmp (addonID) SELECT addonID FROM blacklist GROUP BY addonID");
    m_dataset->Exec("DROP TABLE blacklist");
    m_dataset->Exec("ALTER TABLE tmp RENAME TO blacklist");
  }
}

// ---- records ----

int CAddonDatabase::AddAddon(const AddonPtr& addon, int idRepo)
{
  // Answers the new row's id, or -1. There is no transaction here: when a later insert fails, the
  // rows already written stay unless the caller rolls back, as AddRepository does.
  if (!HasMain() || !addon)
    return -1;
  try
  {
    const AddonProps& props = addon->Props();
    // The type is stored in its untranslated form, the same form that GetAddons compares with.
    // NULL as the id lets SQLite assign the next one.
    m_dataset->Exec(PrepareSQL(
        "insert into addon (id, type, name, summary,description, stars, path, icon, changelog, "
        "fanart, addonID, version, author, disclaimer, minversion) values(NULL, '%s', '%s', "
        "'%s', '%s', %i,'%s', '%s', '%s', '%s', '%s','%s','%s','%s','%s')",
        TranslateType(props.type, false).c_str(), props.name.c_str(), props.summary.c_str(),
        props.description.c_str(), props.stars, props.path.c_str(), props.icon.c_str(),
        props.changelog.c_str(), props.fanart.c_str(), props.id.c_str(),
        props.version.asString().c_str(), props.author.c_str(), props.disclaimer.c_str(),
        props.minversion.asString().c_str()));

    // Read the id at once: the inserts that follow add rows of their own and would change what
    // GetInsertId answers. The link, the extra entries and the dependencies are all tied to this
    // number.
    const int idAddon = static_cast<int>(m_dataset->GetInsertId());
    m_dataset->Exec(
        PrepareSQL("insert into addonlinkrepo (idRepo, idAddon) values (%i,%i)", idRepo, idAddon));
    for (const auto& [key, value] : props.extrainfo)
      m_dataset->Exec(PrepareSQL("insert into addonextra(id, key, value) values (%i, '%s', '%s')",
                                 idAddon, key.c_str(), value.c_str()));
    for (const auto& [dependency, requirement] : props.dependencies)
      m_dataset->Exec(PrepareSQL("insert into dependencies(id, addon, version, optional) values "
                                 "(%i, '%s', '%s', %i)",
                                 idAddon, dependency.c_str(), requirement.first.asString().c_str(),
                                 requirement.second ? 1 : 0));
    return idAddon;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on addon '%s'", "CAddonDatabase::AddAddon",
              addon->Name().c_str());
  }
  return -1;
}

int CAddonDatabase::GetAddonId(const AddonPtr& addon)
{
  if (!addon)
    return -1;
  // The search goes by the add-on's name, not its addonID. When several rows share the name, the
  // descending order gives the one with the highest id.
  const std::string value = GetSingleValue(
      "addon", "id", PrepareSQL("name = '%s'", addon->Name().c_str()), "id desc");
  if (value.empty())
    return -1;
  // strtol reports a number out of range only through errno, so it is cleared first. "12" gives
  // 12, while "12x" or a text without digits gives -1.
  errno = 0;
  char* end = nullptr;
  const long id = std::strtol(value.c_str(), &end, 10);
  if (errno != 0 || end == value.c_str() || *end != '\0')
    return -1;
  return static_cast<int>(id);
}

bool CAddonDatabase::GetAddon(int id, AddonPtr& addon)
{
  // On failure this overload empties addon, so the caller is not left with an object from an
  // earlier lookup.
  if (!HasSecond())
  {
    addon.reset();
    return false;
  }
  try
  {
    dbiplus::Dataset& ds = *m_insertDataset;
    // Runs on the second dataset because GetAddons, Search and GetRepositoryContent call this
    // while they are still walking rows of m_dataset.
    ds.Query(AddonReadBack + PrepareSQL(" WHERE addon.id=%i", id));
    if (ds.IsEof())
    {
      ds.Close();
      addon.reset();
      return false;
    }

    const auto text = [&ds](int column) { return ds.FieldValueByIndex(column).GetAsString(); };
    // The numbers follow the CREATE TABLE order: 0 is the id, 1 the type, 7 the addonID, 9 the
    // version and 14 minversion. Column 15 is the broken reason, 16 and 17 an extra entry, and 18
    // to 20 a dependency.
    AddonProps props(text(7), TranslateType(text(1)), text(9), text(14));
    props.name = text(2);
    props.summary = text(3);
    props.description = text(4);
    props.stars = ds.FieldValueByIndex(5).GetAsInt();
    props.changelog = text(10);
    props.path = text(6);
    props.icon = text(8);
    props.fanart = text(11);
    props.author = text(12);
    props.disclaimer = text(13);
    props.broken = text(15);
    // The joins repeat each entry once per entry of the other table; the
    // first row of a key is the one kept, so repeats are not read again.
    while (!ds.IsEof())
    {
      // Two extra entries and three dependencies come back as six rows, from which two and three
      // are kept. An add-on without either still has one row, whose joined columns are NULL; the
      // tests for an empty key keep those out of the maps.
      std::string key = text(16);
      if (!key.empty() && props.extrainfo.find(key) == props.extrainfo.end())
        props.extrainfo.emplace(std::move(key), text(17));
      const std::string dependency = text(18);
      if (!dependency.empty() && props.dependencies.find(dependency) == props.dependencies.end())
        props.dependencies.insert(
            {dependency, {AddonVersion(text(19)), ds.FieldValueByIndex(20).GetAsBool()}});
      ds.Next();
    }
    ds.Close();

    // The manager builds the object that fits the type. It may answer null, which counts as not
    // found.
    addon = CAddonMgr::GetInstance().AddonFromProps(props);
    return addon != nullptr;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on addon %i", "CAddonDatabase::GetAddon", id);
  }
  addon.reset();
  return false;
}

bool CAddonDatabase::GetAddon(const std::string& addonID, AddonPtr& addon)
{
  if (!HasSecond())
    return false;
  try
  {
    dbiplus::Dataset& ds = *m_insertDataset;
    // Several rows can share an addonID, one for each repository or version, so all of them are
    // read and the highest version is picked.
    ds.Query(PrepareSQL("select id,version from addon where addonID='%s'", addonID.c_str()));
    if (ds.IsEof())
    {
      ds.Close();
      return false;
    }
    AddonVersion best("0.0.0");
    int bestId = 0;
    while (!ds.IsEof())
    {
      // Versions are compared as AddonVersion and not sorted by SQL: as text, 10.0.0 would come
      // before 9.0.0. Among equal versions the first row read is kept.
      const AddonVersion version(ds.FieldValueByIndex(1).GetAsString());
      if (version > best)
      {
        best = version;
        bestId = ds.FieldValueByIndex(0).GetAsInt();
      }
      ds.Next();
    }
    // Close before the next call, which runs its own query on this same dataset.
    ds.Close();
    return GetAddon(bestId, addon);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on addon %s", "CAddonDatabase::GetAddon", addonID.c_str());
  }
  addon.reset();
  return false;
}

bool CAddonDatabase::GetAddon(const std::string& addonID, const AddonVersion& version,
                              const std::string& repoId, AddonPtr& addon)
{
  if (!HasMain())
    return false;
  try
  {
    // Finds the record of one exact version in one repository. repoID in the WHERE clause is the
    // alias from the select list, which SQLite accepts there. The query uses m_dataset, so this
    // overload must not be called while a result of m_dataset is being walked.
    m_dataset->Query(PrepareSQL(
        "SELECT addon.id, addon.addonID, repo.addonID AS repoID FROM addon JOIN addonlinkrepo ON "
        "addonlinkrepo.idAddon=addon.id JOIN repo ON repo.id=addonlinkrepo.idRepo WHERE "
        "addon.addonID='%s' AND addon.version='%s' AND repoID='%s'",
        addonID.c_str(), version.asString().c_str(), repoId.c_str()));
    if (m_dataset->IsEof())
    {
      m_dataset->Close();
      return false;
    }
    const int id = m_dataset->FieldValueByIndex(0).GetAsInt();
    m_dataset->Close();
    return GetAddon(id, addon);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on addon %s", "CAddonDatabase::GetAddon", addonID.c_str());
  }
  return false;
}

bool CAddonDatabase::GetAddons(VECADDONS& addons, TYPE type)
{
  // Both datasets are needed: the outer one holds the list of ids while GetAddon reads each record
  // on the other.
  if (!HasMain() || !HasSecond())
    return false;
  try
  {
    // Takes ids that at least one repository offers which is not itself disabled. DISTINCT is
    // needed because the same add-on can be listed by several repositories or in several versions.
    std::string sql = PrepareSQL(
        "SELECT DISTINCT a.addonID FROM addon a, addonlinkrepo b WHERE b.idRepo > 0 AND a.id = "
        "b.idAddon AND NOT EXISTS (SELECT repo.id FROM repo, disabled WHERE "
        "repo.addonID=disabled.addonID AND repo.id=b.idRepo)");
    if (type != ADDON_UNKNOWN)
    {
      // Plug-ins are stored under their source type, not their content.
      const bool content = type == ADDON_VIDEO || type == ADDON_AUDIO || type == ADDON_IMAGE ||
                           type == ADDON_EXECUTABLE;
      const std::string extensionPoint = TranslateType(content ? ADDON_PLUGIN : type, false);
      // A type without an extension point name adds no condition, so the list is then not narrowed
      // by type. ADDON_UNKNOWN has the same effect through the test above.
      if (!extensionPoint.empty())
        sql += PrepareSQL(" AND a.type = '%s'", extensionPoint.c_str());
    }
    m_dataset->Query(sql);
    while (!m_dataset->IsEof())
    {
      AddonPtr addon;
      // A record that cannot be built is left out and the walk goes on; the method still answers
      // true.
      if (GetAddon(m_dataset->FieldValueByIndex(0).GetAsString(), addon))
        addons.push_back(addon);
      m_dataset->Next();
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CAddonDatabase::GetAddons");
  }
  return false;
}

bool CAddonDatabase::Search(const std::string& search, VECADDONS& addons)
{
  if (!HasMain())
    return false;
  try
  {
    // The user's own LIKE wildcards keep their meaning; quotes are escaped.
    const std::string sql = PrepareSQL("SELECT addonID FROM addon WHERE name LIKE '%%%s%%' OR "
                                       "summary LIKE '%%%s%%' OR description LIKE '%%%s%%'",
                                       search.c_str(), search.c_str(), search.c_str());
    CLog::Log(LOGDEBUG, "%s query: %s", "CAddonDatabase::Search", sql.c_str());
    // No match answers false here, whereas GetAddons answers true with nothing added.
    if (!m_dataset->Query(sql) || m_dataset->IsEof())
    {
      m_dataset->Close();
      return false;
    }
    while (!m_dataset->IsEof())
    {
      AddonPtr addon;
      // The bounds on the type follow the order of the TYPE values; a type placed after
      // ADDON_VISUALIZATION_LIBRARY would not be found by a search.
      if (GetAddon(m_dataset->FieldValueByIndex(0).GetAsString(), addon) && addon &&
          addon->Type() > ADDON_UNKNOWN && addon->Type() <= ADDON_VISUALIZATION_LIBRARY)
        addons.push_back(addon);
      m_dataset->Next();
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CAddonDatabase::Search");
  }
  return false;
}

// ---- versions ----

bool CAddonDatabase::GetAvailableVersions(const std::string& addonId,
                                          std::vector<VersionOffer>& versionsInfo)
{
  if (!HasMain())
    return false;
  try
  {
    // Offers from disabled repositories are left out, and an add-on marked as broken has no offers
    // at all, since that test goes by its addonID and not by the single record.
    m_dataset->Query(PrepareSQL(
        "SELECT addon.version, repo.addonID AS repoID FROM addon JOIN addonlinkrepo ON "
        "addonlinkrepo.idAddon=addon.id JOIN repo ON repo.id=addonlinkrepo.idRepo WHERE NOT "
        "EXISTS (SELECT * FROM  disabled WHERE disabled.addonID=repoID) AND NOT EXISTS (SELECT "
        "* FROM  broken WHERE broken.addonID=addon.addonID) AND addon.addonID='%s'",
        addonId.c_str()));
    while (!m_dataset->IsEof())
    {
      // Offers are appended to what the vector already holds. An add-on without offers still gives
      // true; false means that the query could not be run.
      versionsInfo.emplace_back(AddonVersion(m_dataset->FieldValueByIndex(0).GetAsString()),
                                m_dataset->FieldValueByIndex(1).GetAsString());
      m_dataset->Next();
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on addon %s", "CAddonDatabase::GetAvailableVersions",
              addonId.c_str());
  }
  return false;
}

CAddonDatabase::VersionOffer CAddonDatabase::GetAddonVersion(const std::string& id)
{
  // The answer when there is nothing to offer: version 0.0.0 and an empty repository id.
  const VersionOffer none{AddonVersion("0.0.0"), std::string()};
  if (!HasMain())
    return none;
  try
  {
    std::vector<VersionOffer> offers;
    if (!GetAvailableVersions(id, offers) || offers.empty())
      return none;
    VersionOffer best = offers.front();
    for (const VersionOffer& offer : offers)
    {
      // The highest version wins, and between equal versions the repository id that sorts last.
      // With 1.2.0 from both repo.a and repo.b the answer is repo.b, whatever order the rows came
      // in.
      if (offer.first > best.first || (offer.first == best.first && offer.second > best.second))
        best = offer;
    }
    return best;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on addon %s", "CAddonDatabase::GetAddonVersion", id.c_str());
  }
  return none;
}

// ---- repositories ----

int CAddonDatabase::AddRepository(const std::string& id, const VECADDONS& addons,
                                  const std::string& checksum, const AddonVersion& version)
{
  if (!HasMain())
    return -1;
  // Outside the transaction: a listing that then fails leaves the
  // repository unchecked (no content, empty checksum), so the next check
  // fetches it again.
  std::string oldChecksum;
  const int oldId = GetRepoChecksum(id, oldChecksum);
  // Removing the old row also matters for the id read further down: it makes SetLastChecked insert
  // a new row instead of updating one.
  if (oldId > -1)
    DeleteRepository(oldId);
  if (!SetLastChecked(id, version, CDateTime::GetCurrentDateTime().GetAsDBDateTime()))
    return -1;

  try
  {
    BeginTransaction();
    // The checksum is written inside the transaction together with the records.
    // GetRepositoryContent takes a non-empty checksum as the sign of a complete listing, so the
    // two must appear together or not at all.
    m_dataset->Exec(PrepareSQL("UPDATE repo SET checksum='%s', version='%s' WHERE addonID='%s'",
                               checksum.c_str(), version.asString().c_str(), id.c_str()));
    // An UPDATE creates no row, so this is still the id of the repo row that SetLastChecked
    // inserted. An insert placed between the two would make the records link to the wrong number.
    const int idRepo = static_cast<int>(m_dataset->GetInsertId());
    for (const AddonPtr& addon : addons)
    {
      // AddAddon keeps its own failures to itself; a listing missing one of
      // its records must not be committed.
      if (AddAddon(addon, idRepo) < 0)
        throw dbiplus::DbErrors("a record of the listing could not be stored");
    }
    if (!CommitTransaction())
      throw dbiplus::DbErrors("the listing could not be committed");
    return idRepo;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on repo '%s'", "CAddonDatabase::AddRepository", id.c_str());
    // Takes back the checksum and the records added so far. The row from SetLastChecked stays,
    // because it was written before the transaction began.
    RollbackTransaction();
  }
  return -1;
}

void CAddonDatabase::DeleteRepository(const std::string& id)
{
  if (!HasMain())
    return;
  try
  {
    m_dataset->Query(PrepareSQL("select id from repo where addonID='%s'", id.c_str()));
    if (m_dataset->IsEof())
    {
      m_dataset->Close();
      return;
    }
    const int idRepo = m_dataset->FieldValueByIndex(0).GetAsInt();
    // The id has been copied out, so the result can be closed before the overload below starts its
    // deletes on the same dataset.
    m_dataset->Close();
    DeleteRepository(idRepo);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on repo '%s'", "CAddonDatabase::DeleteRepository", id.c_str());
  }
}

void CAddonDatabase::DeleteRepository(int id)
{
  if (!HasMain())
    return;
  try
  {
    // The links go last: the three deletes before them find their rows through addonlinkrepo, and
    // with the links gone first they would match nothing and leave orphans. The disabled, broken,
    // blacklist and package rows are keyed by addonID and outlive the listing.
    m_dataset->Exec(PrepareSQL("delete from repo where id=%i", id));
    m_dataset->Exec(PrepareSQL(
        "delete from addon where id in (select idAddon from addonlinkrepo where idRepo=%i)", id));
    m_dataset->Exec(PrepareSQL(
        "delete from addonextra where id in (select idAddon from addonlinkrepo where idRepo=%i)",
        id));
    m_dataset->Exec(PrepareSQL("delete from dependencies where id in (select idAddon from "
                               "addonlinkrepo where idRepo=%i)",
                               id));
    m_dataset->Exec(PrepareSQL("delete from addonlinkrepo where idRepo=%i", id));
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on repo %i", "CAddonDatabase::DeleteRepository", id);
  }
}

int CAddonDatabase::GetRepoChecksum(const std::string& id, std::string& checksum)
{
  if (!HasMain())
    return -1;
  try
  {
    // The id tells whether the repository is known, and the checksum whether its content was
    // stored. A row made by SetLastChecked alone gives a valid id with an empty checksum; an
    // unknown repository gives -1.
    m_dataset->Query(PrepareSQL("select * from repo where addonID='%s'", id.c_str()));
    if (!m_dataset->IsEof())
    {
      checksum = m_dataset->FieldValueByName("checksum").GetAsString();
      const int idRepo = m_dataset->FieldValueByName("id").GetAsInt();
      m_dataset->Close();
      return idRepo;
    }
    m_dataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on repo '%s'", "CAddonDatabase::GetRepoChecksum", id.c_str());
  }
  checksum.clear();
  return -1;
}

CAddonDatabase::CheckState CAddonDatabase::LastChecked(const std::string& id)
{
  // A repository that was never checked keeps these starting values, an unset date and version
  // 0.0.0, and so does a failed query.
  CheckState state{CDateTime(), AddonVersion("0.0.0")};
  if (!HasMain())
    return state;
  try
  {
    m_dataset->Query(PrepareSQL("select * from repo where addonID='%s'", id.c_str()));
    if (!m_dataset->IsEof())
    {
      state.first.SetFromDBDateTime(m_dataset->FieldValueByName("lastcheck").GetAsString());
      state.second = AddonVersion(m_dataset->FieldValueByName("version").GetAsString());
    }
    m_dataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on repo '%s'", "CAddonDatabase::LastChecked", id.c_str());
  }
  return state;
}

bool CAddonDatabase::SetLastChecked(const std::string& id, const AddonVersion& version,
                                    const std::string& time)
{
  if (!HasMain())
    return false;
  try
  {
    // The repo table has no unique index on addonID, so REPLACE would add a second row. Looking
    // first and then choosing between INSERT and UPDATE keeps one row for each repository.
    m_dataset->Query(PrepareSQL("SELECT * FROM repo WHERE addonID='%s'", id.c_str()));
    const bool exists = !m_dataset->IsEof();
    m_dataset->Close();
    if (!exists)
      m_dataset->Exec(PrepareSQL(
          "INSERT INTO repo (id, addonID, lastcheck, version) VALUES (NULL, '%s', '%s', '%s')",
          id.c_str(), time.c_str(), version.asString().c_str()));
    else
      m_dataset->Exec(PrepareSQL("UPDATE repo SET lastcheck='%s', version='%s' WHERE addonID='%s'",
                                 time.c_str(), version.asString().c_str(), id.c_str()));
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on repo '%s'", "CAddonDatabase::SetLastChecked", id.c_str());
  }
  return false;
}

bool CAddonDatabase::GetRepositoryContent(const std::string& id, VECADDONS& addons)
{
  if (!HasMain())
    return false;
  try
  {
    // A NULL checksum compared with '' gives NULL in SQL, not true, so a repository that was only
    // marked as checked is passed over like one with an empty checksum.
    m_dataset->Query(
        PrepareSQL("select id from repo where addonID='%s' AND checksum != '' and lastcheck != ''",
                   id.c_str()));
    if (m_dataset->IsEof())
    {
      m_dataset->Close();
      // False means that no listing is stored. A stored listing without add-ons gives true with
      // nothing added, so callers can tell the two apart.
      return false;
    }
    const int idRepo = m_dataset->FieldValueByIndex(0).GetAsInt();
    m_dataset->Close();

    // GROUP BY gives one record for each addonID, even when the listing holds several versions of
    // it.
    m_dataset->Query(PrepareSQL("SELECT addon.id FROM addon JOIN addonlinkrepo ON "
                                "addonlinkrepo.idAddon=addon.id WHERE addonlinkrepo.idRepo=%i "
                                "GROUP BY addon.addonID",
                                idRepo));
    while (!m_dataset->IsEof())
    {
      AddonPtr addon;
      if (GetAddon(m_dataset->FieldValueByIndex(0).GetAsInt(), addon))
        addons.push_back(addon);
      m_dataset->Next();
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on repo %s", "CAddonDatabase::GetRepositoryContent", id.c_str());
  }
  return false;
}

// ---- per-add-on lists ----

bool CAddonDatabase::DisableAddon(const std::string& addonID, bool disable)
{
  if (!HasMain())
    return false;
  try
  {
    if (disable)
    {
      // Disabling twice answers false, as nothing changed. Enabling answers true even when the
      // add-on was not disabled, because a DELETE without a match is no error.
      if (IsAddonDisabled(addonID))
        return false;
      m_dataset->Exec(
          PrepareSQL("insert into disabled(id, addonID) values(NULL, '%s')", addonID.c_str()));
    }
    else
    {
      m_dataset->Exec(PrepareSQL("delete from disabled where addonID='%s'", addonID.c_str()));
    }
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on addon '%s'", "CAddonDatabase::DisableAddon", addonID.c_str());
  }
  return false;
}

bool CAddonDatabase::IsAddonDisabled(const std::string& addonID)
{
  if (!HasMain())
    return false;
  try
  {
    m_dataset->Query(PrepareSQL("select id from disabled where addonID='%s'", addonID.c_str()));
    // The presence of a row is the whole mark. A failed query also answers false, the same as an
    // enabled add-on.
    const bool disabled = !m_dataset->IsEof();
    m_dataset->Close();
    return disabled;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on addon %s", "CAddonDatabase::IsAddonDisabled",
              addonID.c_str());
  }
  return false;
}

namespace
{

// The first column of every row, appended.
bool AppendIds(dbiplus::Dataset& ds, const std::string& sql, std::vector<std::string>& ids)
{
  // An exception from here passes to the caller's handler, which answers false; ids read before it
  // stay in the vector.
  ds.Query(sql);
  while (!ds.IsEof())
  {
    ids.push_back(ds.FieldValueByIndex(0).GetAsString());
    ds.Next();
  }
  ds.Close();
  return true;
}

} // namespace

bool CAddonDatabase::GetDisabled(std::vector<std::string>& addons)
{
  if (!HasMain())
    return false;
  try
  {
    return AppendIds(*m_dataset, "SELECT addonID FROM disabled", addons);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CAddonDatabase::GetDisabled");
  }
  return false;
}

bool CAddonDatabase::SetBrokenReason(const std::string& addonID, const std::string& reason)
{
  // The row has to go, not just its text: GetAvailableVersions treats an add-on as broken as soon
  // as a row exists, whatever the reason says.
  if (reason.empty())
    return ExecuteQuery(PrepareSQL("DELETE FROM broken WHERE addonID='%s'", addonID.c_str()));
  return ExecuteQuery(PrepareSQL("REPLACE INTO broken(addonID, reason) VALUES('%s', '%s')",
                                 addonID.c_str(), reason.c_str()));
}

std::string CAddonDatabase::IsAddonBroken(const std::string& addonID)
{
  // Empty when the add-on is not marked as broken.
  return GetSingleValue(
      PrepareSQL("SELECT reason FROM broken WHERE addonID='%s'", addonID.c_str()));
}

bool CAddonDatabase::GetBlacklisted(std::vector<std::string>& addons)
{
  if (!HasMain())
    return false;
  try
  {
    return AppendIds(*m_dataset, "SELECT addonID FROM blacklist", addons);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CAddonDatabase::GetBlacklisted");
  }
  return false;
}

bool CAddonDatabase::BlacklistAddon(const std::string& addonID)
{
  if (!HasMain())
    return false;
  try
  {
    // There is no look beforehand as in DisableAddon; the unique index on addonID keeps a second
    // entry out.
    m_dataset->Exec(
        PrepareSQL("INSERT INTO blacklist(id, addonID) VALUES(NULL, '%s')", addonID.c_str()));
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on addon '%s'", "CAddonDatabase::BlacklistAddon",
              addonID.c_str());
  }
  return false;
}

bool CAddonDatabase::RemoveAddonFromBlacklist(const std::string& addonID)
{
  if (!HasMain())
    return false;
  try
  {
    // Removing an id that is not listed still answers true.
    m_dataset->Exec(PrepareSQL("DELETE FROM blacklist WHERE addonID='%s'", addonID.c_str()));
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on addon '%s'", "CAddonDatabase::RemoveAddonFromBlacklist",
              addonID.c_str());
  }
  return false;
}

bool CAddonDatabase::AddSystemAddon(const std::string& addonID)
{
  if (!HasMain())
    return false;
  try
  {
    // The system table has no unique index, so this check is what keeps an id from being stored
    // twice. False therefore means either already registered or failed.
    if (IsSystemAddonRegistered(addonID))
      return false;
    m_dataset->Exec(
        PrepareSQL("insert into system(id, addonID) values(NULL, '%s')", addonID.c_str()));
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on addon '%s'", "CAddonDatabase::AddSystemAddon",
              addonID.c_str());
  }
  return false;
}

bool CAddonDatabase::IsSystemAddonRegistered(const std::string& addonID)
{
  if (!HasMain())
    return false;
  try
  {
    m_dataset->Query(PrepareSQL("select id from system where addonID='%s'", addonID.c_str()));
    const bool registered = !m_dataset->IsEof();
    m_dataset->Close();
    return registered;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed on addon %s", "CAddonDatabase::IsSystemAddonRegistered",
              addonID.c_str());
  }
  return false;
}

bool CAddonDatabase::AddPackage(const std::string& addonID, const std::string& packageFileName,
                                const std::string& hash)
{
  // The unique index on filename stands against a second entry for the same file, so a package
  // stored again under its old name needs RemovePackage first.
  return ExecuteQuery(
      PrepareSQL("insert into package(id, addonID, filename, hash)values(NULL, '%s', '%s', '%s')",
                 addonID.c_str(), packageFileName.c_str(), hash.c_str()));
}

bool CAddonDatabase::GetPackageHash(const std::string& addonID, const std::string& packageFileName,
                                    std::string& hash)
{
  hash = GetSingleValue(
      "package", "hash",
      PrepareSQL("addonID='%s' and filename='%s'", addonID.c_str(), packageFileName.c_str()));
  // A package stored with an empty hash looks the same as one that is not registered.
  return !hash.empty();
}

bool CAddonDatabase::RemovePackage(const std::string& packageFileName)
{
  return ExecuteQuery(
      PrepareSQL("delete from package where filename='%s'", packageFileName.c_str()));
}

void CAddonDatabase::SetItemProperties(const AddonPtr& addon, const CFileItemPtr& item)
{
  if (!addon || !item)
    return;
  // Works on a copy of the properties, so the add-on itself is not touched.
  const AddonProps props = addon->CopyProps();
  item->SetProperty("Addon.ID", props.id);
  item->SetProperty("Addon.Type", TranslateType(props.type, true));
  // This is the form the addon table stores, made by the same call as in AddAddon, while
  // Addon.Type asks for the other one.
  item->SetProperty("Addon.intType", TranslateType(props.type, false));
  item->SetProperty("Addon.Name", props.name);
  item->SetProperty("Addon.Version", props.version.asString());
  item->SetProperty("Addon.Summary", props.summary);
  item->SetProperty("Addon.Description", props.description);
  item->SetProperty("Addon.Creator", props.author);
  item->SetProperty("Addon.Disclaimer", props.disclaimer);
  item->SetProperty("Addon.Rating", props.stars);
  // Three stars give rating3.png.
  item->SetProperty("Addon.StarRating", "rating" + std::to_string(props.stars) + ".png");
  item->SetProperty("Addon.Path", props.path);
  // DEPSNOTMET is a marker and not a text for the user, so a translated message takes its place.
  // Other reasons are passed on as they stand, and an empty one clears the property's text.
  if (props.broken == "DEPSNOTMET")
    item->SetProperty("Addon.Broken",
                      GetServices<LocalizedStringServices>()->getLocalizedString(DepsNotMetString));
  else
    item->SetProperty("Addon.Broken", props.broken);
  const auto language = props.extrainfo.find("language");
  // Without a language entry the property is not touched, so an item that is used again keeps the
  // value it had.
  if (language != props.extrainfo.end())
    item->SetProperty("Addon.Language", language->second);
}
