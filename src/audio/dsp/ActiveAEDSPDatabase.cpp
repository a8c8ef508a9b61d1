/*
 * Stores DSP add-ons, their processing modes and the mode chosen for single media files in three
 * SQL tables. A mode row is found by add-on id, mode number and stage type together, a settings
 * row by the path and file name split from the item's path. AddUpdateMode merges what an add-on
 * reports with what is stored, UpdateMode changes position and enabled state, and GetModes reads
 * one stage back in that order. Queries share the one m_dataset, so a method takes the fields it
 * needs and closes the result before it runs the next statement. Open has to come first: while the
 * database is closed, the reading and writing methods return without touching it.
 */
#include "audio/dsp/ActiveAEDSPDatabase.h"

#include "audio/dsp/ActiveAEDSPMode.h"
#include "audio/dsp/AudioDSPAddonServices.h"
#include "core/Log.h"
#include "database/Dataset.h"
#include "filesystem/protocols/AddonServices.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"

#include <cstdlib>

namespace ActiveAE
{

namespace
{

// The type by which CreateTables asks for the add-ons it disables.
constexpr int ADDON_ADSP = 4;

} // namespace

bool CActiveAEDSPDatabase::Open()
{
  // The advanced settings decide which database is opened, and they are read anew on each call.
  return CDatabase::Open(CAdvancedSettings::GetInstance().databaseADSP);
}

void CActiveAEDSPDatabase::CreateTables()
{
  constexpr const char* where = "ActiveAE::CActiveAEDSPDatabase::CreateTables";
  CLog::Log(LOGINFO, "Audio DSP - %s - creating tables", where);

  CLog::Log(LOGDEBUG, "Audio DSP - %s - creating table 'addons'", where);
  // Persist inserts without idAddon and relies on the database to number the row.
  m_dataset->Exec("CREATE TABLE addons (idAddon  integer primary key, sName    varchar(64), "
                  "sUid     varchar(32))");

  CLog::Log(LOGDEBUG, "Audio DSP - %s - creating table 'modes'", where);
  // GetModes reads these columns by name and AddUpdateMode writes them, so a new or renamed column
  // has to be changed in all three places. idMode has to stay the first one, because GetModeId
  // takes its single value from a SELECT *.
  m_dataset->Exec(
      "CREATE TABLE modes (idMode               integer primary key, iType                "
      "integer, iPosition            integer, iStreamTypeFlags     integer, iBaseType            "
      "integer, bIsEnabled           bool, sOwnIconPath         varchar(255), sOverrideIconPath "
      "   varchar(255), iModeName            integer, iModeSetupName       integer, iModeHelp   "
      "         integer, iModeDescription     integer, sAddonModeName       varchar(64), "
      "iAddonId             integer, iAddonModeNumber     integer, bHasSettings         bool)");

  CLog::Log(LOGDEBUG, "Audio DSP - %s - create settings table", where);
  // Rows are looked up by strPath and strFileName; id only numbers them.
  m_dataset->Exec("CREATE TABLE settings (id                   integer primary key, strPath    "
                  "          varchar(255), strFileName          varchar(255), "
                  "MasterStreamTypeSel  integer, MasterStreamType     integer, MasterBaseType    "
                  "   integer, MasterModeId         integer)");

  // A new DSP database starts with every DSP add-on disabled.
  const auto addons = GetServices<AddonServices>();
  AddonRecords enabled;
  // The list is fetched whole before the first add-on is disabled, so disabling does not disturb
  // the loop.
  addons->getAddons(ADDON_ADSP, enabled, true);
  for (const AddonRecordPtr& addon : enabled)
    addons->disableAddon(addon->id);
}

// With the unique mode index, add-on 7 may have mode 2 in stage 1 and again in stage 3, but a
// second row for 7, 2 and 1 is refused.
void CActiveAEDSPDatabase::CreateAnalytics()
{
  CLog::Log(LOGINFO, "Audio DSP - %s - creating indices",
            "ActiveAE::CActiveAEDSPDatabase::CreateAnalytics");
  // Every look-up of a mode names its stage too, and one add-on may use a
  // mode number in more than one stage.
  m_dataset->Exec("CREATE UNIQUE INDEX idx_mode_iAddonId_iAddonModeNumber on modes(iAddonId, "
                  "iAddonModeNumber, iType);");
  // Covers only id. That a file has one settings row rests on SetActiveDSPSettings, which looks
  // for a row before it inserts.
  m_dataset->Exec("CREATE UNIQUE INDEX ix_settings ON settings ( id )\n");
}

int CActiveAEDSPDatabase::GetAudioDSPAddonId(const std::string& addonUid)
{
  if (!IsOpen())
    return -1;
  const std::string value = GetSingleValue(
      PrepareSQL("SELECT idAddon FROM addons WHERE sUid = '%s' LIMIT 1", addonUid.c_str()));
  // The empty text is tested first, because atoi would turn it into 0 and that would look like an
  // id.
  return value.empty() ? -1 : std::atoi(value.c_str());
}

int CActiveAEDSPDatabase::Persist(const IAudioDSPAddonRecord& addon)
{
  if (!IsOpen())
    return -1;
  const std::string name = addon.Name();
  const std::string uid = addon.ID();
  // Both texts are required: the uid is what GetAudioDSPAddonId searches by. A missing one is
  // logged and answered with -1.
  if (name.empty() || uid.empty())
  {
    CLog::Log(LOGERROR, "Audio DSP - %s - invalid add-on uid or name",
              "ActiveAE::CActiveAEDSPDatabase::Persist");
    return -1;
  }
  const std::string sql = PrepareSQL("REPLACE INTO addons (sName, sUid) VALUES ('%s', '%s')",
                                     name.c_str(), uid.c_str());
  if (!ExecuteQuery(sql))
    return -1;
  // Has to be read right after the statement, before another insert on the same dataset changes
  // it.
  return static_cast<int>(m_dataset->GetInsertId());
}

bool CActiveAEDSPDatabase::DeleteAddons()
{
  if (!IsOpen())
    return false;
  CLog::Log(LOGDEBUG, "Audio DSP - %s - deleting all add-on's from the database",
            "ActiveAE::CActiveAEDSPDatabase::DeleteAddons");
  // An empty filter sets no condition, so the whole table is cleared.
  return DeleteValues("addons", Filter());
}

// Adds to results without clearing it and returns the number of rows read, not of entries added.
// With five rows, two of them from add-ons that addonById does not know, it returns 5 and appends
// three entries.
int CActiveAEDSPDatabase::GetModes(AE_DSP_MODELIST& results, int modeType,
                                   const std::function<AE_DSP_ADDON(int addonId)>& addonById)
{
  constexpr const char* where = "ActiveAE::CActiveAEDSPDatabase::GetModes";
  if (!IsOpen())
    return 0;
  int count = 0;
  try
  {
    // A stage without rows is treated like a failed query: the error is logged and the answer is
    // 0.
    if (!m_dataset->Query(
            PrepareSQL("SELECT * FROM modes WHERE modes.iType=%i ORDER BY iPosition", modeType)) ||
        m_dataset->IsEof())
    {
      CLog::Log(LOGERROR, "Audio DSP - %s - query failed", where);
      m_dataset->Close();
      return 0;
    }
    while (!m_dataset->IsEof())
    {
      // Each row gets an object of its own, since results keeps the shared pointers. Nobody else
      // knows the object yet, so its fields are filled without taking its lock.
      auto mode = std::make_shared<CActiveAEDSPMode>();
      mode->m_idMode = m_dataset->FieldValueByName("idMode").GetAsInt();
      mode->m_iType = m_dataset->FieldValueByName("iType").GetAsInt();
      mode->m_iPosition = m_dataset->FieldValueByName("iPosition").GetAsInt();
      // The flags are unsigned but are written with %i, so a value with the top bit set comes back
      // negative. The cast restores the bits: -2147483648 becomes 0x80000000 again.
      mode->m_iStreamTypeFlags = static_cast<unsigned int>(
          m_dataset->FieldValueByName("iStreamTypeFlags").GetAsInt());
      mode->m_iBaseType = m_dataset->FieldValueByName("iBaseType").GetAsInt();
      mode->m_bIsEnabled = m_dataset->FieldValueByName("bIsEnabled").GetAsBool();
      mode->m_sOwnIconPath = m_dataset->FieldValueByName("sOwnIconPath").GetAsString();
      mode->m_sOverrideIconPath = m_dataset->FieldValueByName("sOverrideIconPath").GetAsString();
      mode->m_iModeName = m_dataset->FieldValueByName("iModeName").GetAsInt();
      mode->m_iModeSetupName = m_dataset->FieldValueByName("iModeSetupName").GetAsInt();
      mode->m_iModeHelp = m_dataset->FieldValueByName("iModeHelp").GetAsInt();
      mode->m_iModeDescription = m_dataset->FieldValueByName("iModeDescription").GetAsInt();
      mode->m_sAddonModeName = m_dataset->FieldValueByName("sAddonModeName").GetAsString();
      mode->m_iAddonId = m_dataset->FieldValueByName("iAddonId").GetAsInt();
      mode->m_iAddonModeNumber = m_dataset->FieldValueByName("iAddonModeNumber").GetAsInt();
      mode->m_bHasSettings = m_dataset->FieldValueByName("bHasSettings").GetAsBool();
      CLog::Log(LOGDEBUG, "Audio DSP - %s - mode '%s' loaded from the database", where,
                mode->m_sAddonModeName.c_str());
      ++count;
      // An empty addonById or an unknown add-on only skips the entry; the row has been counted
      // already.
      if (AE_DSP_ADDON addon = addonById ? addonById(mode->m_iAddonId) : nullptr)
        results.emplace_back(mode, addon);
      // Must be reached for every row, skipped ones included, or the loop would stay on the same
      // row.
      m_dataset->Next();
    }
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "Audio DSP - %s - couldn't load modes from the database", where);
  }
  // Also reached after an exception. Entries read before it stay in results and are included in
  // the count.
  m_dataset->Close();
  return count;
}

bool CActiveAEDSPDatabase::AddUpdateMode(CActiveAEDSPMode& mode)
{
  // Internal modes are never stored, so the caller gets false for them.
  if (mode.IsInternal() || !IsOpen())
    return false;

  // Held to the end, because the code below both reads and changes the fields directly.
  CScopedLock lock(mode.m_lock);
  try
  {
    m_dataset->Query(PrepareSQL("SELECT * FROM modes WHERE modes.iAddonId=%i AND "
                                "modes.iAddonModeNumber=%i AND modes.iType=%i",
                                mode.m_iAddonId, mode.m_iAddonModeNumber, mode.m_iType));
    std::string sql;
    if (!m_dataset->IsEof())
    {
      // For a known mode the stored id, position, base type and enabled state win over those
      // passed in. If the row says position 3 and enabled, a mode that arrives disabled at
      // position 0 leaves with 3 and enabled.
      mode.m_idMode = m_dataset->FieldValueByName("idMode").GetAsInt();
      mode.m_iPosition = m_dataset->FieldValueByName("iPosition").GetAsInt();
      mode.m_iBaseType = m_dataset->FieldValueByName("iBaseType").GetAsInt();
      mode.m_bIsEnabled = m_dataset->FieldValueByName("bIsEnabled").GetAsBool();
      // The fields above must be read before this closes the result.
      m_dataset->Close();
      // The other direction: flags, icons, texts and the settings mark go from the mode into the
      // row. Position, base type and enabled state are left out, so what the user has chosen
      // survives an add-on's new report.
      sql = PrepareSQL("UPDATE modes SET iStreamTypeFlags=%i,sOwnIconPath='%s',"
                       "sOverrideIconPath='%s',iModeName=%i,iModeSetupName=%i,iModeHelp=%i,"
                       "iModeDescription=%i,sAddonModeName='%s',bHasSettings=%i WHERE "
                       "modes.iAddonId=%i AND modes.iAddonModeNumber=%i AND modes.iType=%i",
                       mode.m_iStreamTypeFlags, mode.m_sOwnIconPath.c_str(),
                       mode.m_sOverrideIconPath.c_str(), mode.m_iModeName, mode.m_iModeSetupName,
                       mode.m_iModeHelp, mode.m_iModeDescription, mode.m_sAddonModeName.c_str(),
                       mode.m_bHasSettings ? 1 : 0, mode.m_iAddonId, mode.m_iAddonModeNumber,
                       mode.m_iType);
    }
    else
    {
      m_dataset->Close();
      // The values must keep the order of the column list. idMode is left to the database and not
      // written back into mode; GetModeId finds it afterwards.
      sql = PrepareSQL(
          "INSERT INTO modes (iType, iPosition, iStreamTypeFlags, iBaseType, bIsEnabled, "
          "sOwnIconPath, sOverrideIconPath, iModeName, iModeSetupName, iModeHelp, "
          "iModeDescription, sAddonModeName, iAddonId, iAddonModeNumber, bHasSettings) VALUES "
          "(%i, %i, %i, %i, %i, '%s', '%s', %i, %i, %i, %i, '%s', %i, %i, %i)",
          mode.m_iType, mode.m_iPosition, mode.m_iStreamTypeFlags, mode.m_iBaseType,
          mode.m_bIsEnabled ? 1 : 0, mode.m_sOwnIconPath.c_str(), mode.m_sOverrideIconPath.c_str(),
          mode.m_iModeName, mode.m_iModeSetupName, mode.m_iModeHelp, mode.m_iModeDescription,
          mode.m_sAddonModeName.c_str(), mode.m_iAddonId, mode.m_iAddonModeNumber,
          mode.m_bHasSettings ? 1 : 0);
    }
    return ExecuteQuery(sql);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "Audio DSP - %s - (Addon='%i', Mode='%i', Name: %s) failed",
              "ActiveAE::CActiveAEDSPDatabase::AddUpdateMode", mode.m_iAddonId,
              mode.m_iAddonModeNumber, mode.m_sAddonModeName.c_str());
  }
  return false;
}

int CActiveAEDSPDatabase::GetModeId(const CActiveAEDSPMode& mode)
{
  if (!IsOpen())
    return -1;
  // Searches by the same three fields as the unique index, so at most one row can match.
  const std::string value = GetSingleValue(
      PrepareSQL("SELECT * from modes WHERE modes.iAddonId=%i and modes.iAddonModeNumber=%i and "
                 "modes.iType=%i",
                 mode.AddonID(), mode.AddonModeNumber(), mode.ModeType()));
  return value.empty() ? -1 : std::atoi(value.c_str());
}

bool CActiveAEDSPDatabase::UpdateMode(int modeType, bool active, int addonId, int addonModeNumber,
                                      int listNumber)
{
  if (!IsOpen())
    return false;
  // Changes only the position, by which GetModes sorts, and the enabled state. A later
  // AddUpdateMode keeps both.
  return ExecuteQuery(PrepareSQL("UPDATE modes SET iPosition=%i,bIsEnabled=%i WHERE "
                                 "modes.iAddonId=%i AND modes.iAddonModeNumber=%i AND "
                                 "modes.iType=%i",
                                 listNumber, active ? 1 : 0, addonId, addonModeNumber, modeType));
}

bool CActiveAEDSPDatabase::DeleteMode(const CActiveAEDSPMode& mode)
{
  const int id = mode.ModeID();
  // An id below 1 does not belong to a stored row, so nothing is deleted for it.
  if (!IsOpen() || id < 1)
    return false;
  CLog::Log(LOGDEBUG, "Audio DSP - %s - deleting mode '%s' from the database",
            "ActiveAE::CActiveAEDSPDatabase::DeleteMode", mode.AddonModeName().c_str());
  Filter filter;
  // This condition limits the deletion to one row; with an empty filter the call would clear the
  // table, as DeleteModes does.
  filter.AppendWhere(PrepareSQL("idMode = %u", static_cast<unsigned int>(id)));
  return DeleteValues("modes", filter);
}

bool CActiveAEDSPDatabase::DeleteModes()
{
  if (!IsOpen())
    return false;
  CLog::Log(LOGDEBUG, "Audio DSP - %s - deleting all modes from the database",
            "ActiveAE::CActiveAEDSPDatabase::DeleteModes");
  return DeleteValues("modes", Filter());
}

bool CActiveAEDSPDatabase::GetActiveDSPSettings(const CFileItem& item, CAudioSettings& settings)
{
  if (!IsOpen())
    return false;
  try
  {
    std::string path;
    std::string file;
    // The row is keyed by the two parts, so saving, loading and deleting must split the path in
    // the same way.
    PathUtils::Split(item.GetPath(), path, file);
    m_dataset->Query(PrepareSQL("SELECT * FROM settings WHERE settings.strPath='%s' and "
                                "settings.strFileName='%s'",
                                path.c_str(), file.c_str()));
    // No row means nothing was saved for this file. The caller gets false and settings stays as it
    // was.
    if (m_dataset->IsEof())
    {
      m_dataset->Close();
      return false;
    }
    const int selection = m_dataset->FieldValueByName("MasterStreamTypeSel").GetAsInt();
    const int type = m_dataset->FieldValueByName("MasterStreamType").GetAsInt();
    const int base = m_dataset->FieldValueByName("MasterBaseType").GetAsInt();
    const int modeId = m_dataset->FieldValueByName("MasterModeId").GetAsInt();
    m_dataset->Close();
    // Valid indices run from 0 to one below the limit, so both -1 and MASTER_PROCESS_TYPES itself
    // are refused.
    auto inTable = [](int row, int column) {
      return row >= 0 && row < CAudioSettings::MASTER_PROCESS_TYPES && column >= 0 &&
             column < CAudioSettings::MASTER_PROCESS_MODES;
    };
    // A row that points outside the mode table is no usable setting.
    if (!inTable(type, base) || !inTable(selection, base))
      return false;
    // Assigned only after both index pairs have passed, so a refused row changes nothing in
    // settings.
    settings.masterStreamTypeSel = selection;
    settings.masterStreamType = type;
    settings.masterStreamBase = base;
    // The mode is entered for the detected type and for the selected one. With selection 2, type
    // 4, base 1 and mode 9, both [4][1] and [2][1] become 9; when type and selection are equal,
    // the same cell is written twice.
    settings.masterProcess[type][base] = modeId;
    settings.masterProcess[selection][base] = modeId;
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "ActiveAE::CActiveAEDSPDatabase::GetActiveDSPSettings");
  }
  return false;
}

void CActiveAEDSPDatabase::SetActiveDSPSettings(const CFileItem& item,
                                                const CAudioSettings& settings)
{
  if (!IsOpen())
    return;
  try
  {
    std::string path;
    std::string file;
    PathUtils::Split(item.GetPath(), path, file);
    const int type = settings.masterStreamType;
    const int base = settings.masterStreamBase;
    const bool inTable = type >= 0 && type < CAudioSettings::MASTER_PROCESS_TYPES && base >= 0 &&
                         base < CAudioSettings::MASTER_PROCESS_MODES;
    // Indices outside the table must not be used to read the array, so 0 is stored as the mode.
    // Type and base are still saved as given, and GetActiveDSPSettings refuses such a row when it
    // loads it.
    const int modeId = inTable ? settings.masterProcess[type][base] : 0;
    m_dataset->Query(PrepareSQL("SELECT * FROM settings WHERE settings.strPath='%s' and "
                                "settings.strFileName='%s'",
                                path.c_str(), file.c_str()));
    // Has to be noted before Close, which ends the result it is read from.
    const bool exists = !m_dataset->IsEof();
    m_dataset->Close();
    // An existing row is updated in place and keeps its id. A new one passes NULL as id so that
    // the database assigns it.
    std::string sql;
    if (exists)
      sql = PrepareSQL("UPDATE settings SET MasterStreamTypeSel=%i,MasterStreamType=%i,"
                       "MasterBaseType=%i,MasterModeId=%i WHERE settings.strPath='%s' and "
                       "settings.strFileName='%s'",
                       settings.masterStreamTypeSel, type, base, modeId, path.c_str(),
                       file.c_str());
    else
      sql = PrepareSQL("INSERT INTO settings (id, strPath,strFileName,MasterStreamTypeSel,"
                       "MasterStreamType,MasterBaseType,MasterModeId) VALUES "
                       "(NULL,'%s','%s',%i,%i,%i,%i)",
                       path.c_str(), file.c_str(), settings.masterStreamTypeSel, type, base,
                       modeId);
    ExecuteQuery(sql);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "ActiveAE::CActiveAEDSPDatabase::SetActiveDSPSettings",
              item.GetPath().c_str());
  }
}

void CActiveAEDSPDatabase::DeleteActiveDSPSettings(const CFileItem& item)
{
  if (!IsOpen())
    return;
  std::string path;
  std::string file;
  PathUtils::Split(item.GetPath(), path, file);
  // Deletes by the same key as saving uses. For a file without a row there is nothing to match.
  ExecuteQuery(PrepareSQL("DELETE FROM settings WHERE settings.strPath='%s' and "
                          "settings.strFileName='%s'",
                          path.c_str(), file.c_str()));
}

bool CActiveAEDSPDatabase::DeleteActiveDSPSettings()
{
  if (!IsOpen())
    return false;
  CLog::Log(LOGDEBUG, "Audio DSP - %s - deleting all active dsp settings from the database",
            "ActiveAE::CActiveAEDSPDatabase::DeleteActiveDSPSettings");
  // Unlike the overload that takes an item, this clears the settings of all files and reports
  // whether that worked.
  return DeleteValues("settings", Filter());
}

void CActiveAEDSPDatabase::EraseActiveDSPSettings()
{
  if (!IsOpen())
    return;
  CLog::Log(LOGINFO, "Deleting dsp settings information for all files");
  // Removes the same rows as DeleteActiveDSPSettings without an item, but by a direct statement
  // and without telling the caller the result.
  ExecuteQuery("DELETE from settings");
}

} // namespace ActiveAE
