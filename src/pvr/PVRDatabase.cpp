/*
 * Keeps channels, channel groups and the map between them in three tables and rebuilds the objects
 * from them. Channels are loaded through the internal group first, because an ordinary group looks
 * its members up there by id. Saving a group writes its row, then the channels if it is the
 * all-channels group, then the map rows, and last removes map rows that no member stands for.
 * Channel and map rows are queued and count only after CommitInsertQueries. m_lock is recursive
 * because saving a group calls the saving of a channel; group and channel locks are taken after
 * it.
 */
#include "pvr/PVRDatabase.h"

#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "database/Dataset.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <cstdlib>
#include <set>

namespace PVR
{

namespace
{

// Counted in characters, not bytes, to match the varchar(64) name columns.
constexpr size_t NameCharacters = 64;
// Upper bound of ids in one DELETE; DeleteChannelsFromGroup splits longer lists.
constexpr size_t DeleteRun = 50;

// A lookup without a matching row gives an empty text, which becomes -1 here, below every stored
// id; the text 17 gives 17.
int ToInt(const std::string& value)
{
  return value.empty() ? -1 : std::atoi(value.c_str());
}

} // namespace

// Counts the bytes that start a character and cuts in front of the 65th, so a UTF-8 character is
// not split. Sixty-five two-byte letters take 130 bytes and come back as the first 128; a name of
// 64 characters or fewer comes back whole.
std::string CPVRDatabase::FitName(const std::string& name)
{
  size_t characters = 0;
  for (size_t at = 0; at < name.size(); ++at)
  {
    // Continuation bytes belong to the character before them.
    if ((static_cast<unsigned char>(name[at]) & 0xC0) == 0x80)
      continue;
    // The count is compared before it is raised: the 65th character meets a count of 64, and at is
    // then its first byte.
    if (characters++ == NameCharacters)
      return name.substr(0, at);
  }
  return name;
}

bool CPVRDatabase::Open()
{
  return CDatabase::Open(CAdvancedSettings::GetInstance().databaseTV);
}

bool CPVRDatabase::IsOpen() const
{
  // A connection that failed to open stays made, but not active.
  return m_connection != nullptr && m_connection->IsActive() && m_dataset != nullptr;
}

// Serves a store with no tables yet, while UpdateTables alters one that has them, so a new column
// needs a line in both.
void CPVRDatabase::CreateTables()
{
  constexpr const char* where = "PVR::CPVRDatabase::CreateTables";
  CLog::Log(LOGINFO, "PVR - %s - creating tables", where);

  CLog::Log(LOGDEBUG, "PVR - %s - creating table 'channels'", where);
  // Persist leaves idChannel out of its INSERT and lets the store number the row;
  // StoreGroupChannels reads the id back through GetChannelId.
  m_dataset->Exec("CREATE TABLE channels ("
                  "idChannel integer primary key, "
                  "iUniqueId integer, "
                  "bIsRadio bool, "
                  "bIsHidden bool, "
                  "bIsUserSetIcon bool, "
                  "bIsUserSetName bool, "
                  "bIsLocked bool, "
                  "sIconPath varchar(255), "
                  "sChannelName varchar(64), "
                  "bIsVirtual bool, "
                  "bEPGEnabled bool, "
                  "sEPGScraper varchar(32), "
                  "iLastWatched integer, "
                  "iClientId integer, "
                  "idEpg integer"
                  ")");

  CLog::Log(LOGDEBUG, "PVR - %s - creating table 'channelgroups'", where);
  // idGroup is given by the store as well, but Persist picks it up at once with GetInsertId.
  m_dataset->Exec("CREATE TABLE channelgroups ("
                  "idGroup integer primary key, "
                  "bIsRadio bool, "
                  "iGroupType integer, "
                  "sName varchar(64), "
                  "iLastWatched integer, "
                  "bIsHidden bool, "
                  "iPosition integer"
                  ")");

  CLog::Log(LOGDEBUG, "PVR - %s - creating table 'map_channelgroups_channels'", where);
  // No key is declared here; the unique index made in CreateAnalytics holds a channel to one row
  // per group.
  m_dataset->Exec("CREATE TABLE map_channelgroups_channels ("
                  "idChannel integer, "
                  "idGroup integer, "
                  "iChannelNumber integer, "
                  "iSubChannelNumber integer"
                  ")");
}

// The unique indices are part of how saving works, not only of speed: REPLACE INTO removes the row
// that collides on a unique key before it inserts. Without the index on idGroup and idChannel, a
// renumbered channel would gain a second map row instead of a new number.
void CPVRDatabase::CreateAnalytics()
{
  CLog::Log(LOGINFO, "%s - creating indices", "PVR::CPVRDatabase::CreateAnalytics");
  // One row per client and channel uid, the pair by which AdoptStoredRow and GetChannelId find a
  // channel.
  m_dataset->Exec("CREATE UNIQUE INDEX idx_channels_iClientId_iUniqueId on channels(iClientId, "
                  "iUniqueId);");
  m_dataset->Exec("CREATE INDEX idx_channelgroups_bIsRadio on channelgroups(bIsRadio);");
  m_dataset->Exec("CREATE UNIQUE INDEX idx_idGroup_idChannel on "
                  "map_channelgroups_channels(idGroup, idChannel);");
}

// The steps are cumulative and run in rising order from the stored version: a store at 26 skips
// those up to 26 and takes the ones for 27, 28 and 29. A step may build on earlier ones, so a new
// one goes at the end.
void CPVRDatabase::UpdateTables(int version)
{
  // Every step raises on failure, so the layer rolls the whole upgrade back.
  if (version < 13)
    m_dataset->Exec("ALTER TABLE channels ADD idEpg integer;");
  if (version < 20)
    m_dataset->Exec("ALTER TABLE channels ADD bIsUserSetIcon bool");
  if (version < 21)
    m_dataset->Exec("ALTER TABLE channelgroups ADD iGroupType integer");
  if (version < 22)
    m_dataset->Exec("ALTER TABLE channels ADD bIsLocked bool");
  if (version < 23)
    m_dataset->Exec("ALTER TABLE channelgroups ADD iLastWatched integer");
  if (version < 24)
    m_dataset->Exec("ALTER TABLE channels ADD bIsUserSetName bool");
  if (version < 25)
    m_dataset->Exec("DROP TABLE IF EXISTS channelsettings");
  if (version < 26)
  {
    m_dataset->Exec("ALTER TABLE channels ADD iClientSubChannelNumber integer");
    m_dataset->Exec("UPDATE channels SET iClientSubChannelNumber = 0");
    m_dataset->Exec("ALTER TABLE map_channelgroups_channels ADD iSubChannelNumber integer");
    // Adding a column leaves null in the rows already there. StoreGroupMembers compares
    // iSubChannelNumber with =, which does not match null, so without this an old row would look
    // changed.
    m_dataset->Exec("UPDATE map_channelgroups_channels SET iSubChannelNumber = 0");
  }
  if (version < 27)
    m_dataset->Exec("ALTER TABLE channelgroups ADD bIsHidden bool");
  // Reads the clients table and then drops it, so it can run only on a store older than 28.
  if (version < 28)
    MigrateClientIds();
  if (version < 29)
    m_dataset->Exec("ALTER TABLE channelgroups ADD iPosition integer");
}

// Old stores numbered clients by a row of their own; clients are now the
// add-on database's ids.
void CPVRDatabase::MigrateClientIds()
{
  CAddonDatabase addons;
  ADDON::VECADDONS clients;
  const bool ready = addons.Open() && ADDON::CAddonMgr::GetInstance().GetAddons(
                                          ADDON::ADDON_PVRCLIENT, clients, true);
  if (ready)
  {
    // A second dataset: the updates must not end the select being read.
    std::unique_ptr<dbiplus::Dataset> rows = m_connection->CreateDataset();
    rows->Query("SELECT idClient, sUid FROM clients");
    // Each client that was matched leaves the list, so the walk ends early once none is left.
    while (!rows->IsEof() && !clients.empty())
    {
      const int oldId = rows->FieldValueByName("idClient").GetAsInt();
      const std::string uid = rows->FieldValueByName("sUid").GetAsString();
      for (auto it = clients.begin(); it != clients.end(); ++it)
      {
        if ((*it)->ID() != uid)
          continue;
        // An add-on that has no id yet is added first, since the channels need an id to point at.
        int newId = addons.GetAddonId(*it);
        if (newId <= 0)
          newId = addons.AddAddon(*it, 0);
        if (newId <= 0)
          continue;
        m_dataset->Exec(
            PrepareSQL("UPDATE channels SET iClientId = %u WHERE iClientId = %u", newId, oldId));
        // Erasing invalidates the iterator, so the break has to follow directly.
        clients.erase(it);
        break;
      }
      rows->Next();
    }
    rows->Close();
  }
  // The select on this table is closed by now; SQLite refuses to drop a table that is still being
  // read.
  m_dataset->Exec("DROP TABLE clients");
  addons.Close();
}

// ---- channels ----

bool CPVRDatabase::DeleteChannels()
{
  const std::lock_guard<std::recursive_mutex> lock(m_lock);
  CLog::Log(LOGDEBUG, "PVR - %s - deleting all channels from the database",
            "PVR::CPVRDatabase::DeleteChannels");
  // An empty filter adds no WHERE, so the whole table is emptied; the map rows are not touched.
  return DeleteValues("channels", Filter());
}

// Removes the channel's own row alone. Map rows that name it stay until
// RemoveStaleChannelsFromGroup or the loading of their group drops them. An id below 1 marks a
// channel without a stored row and is refused.
bool CPVRDatabase::Delete(const CPVRChannel& channel)
{
  const std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (channel.ChannelID() < 1)
    return false;
  CLog::Log(LOGDEBUG, "PVR - %s - deleting channel '%s' from the database",
            "PVR::CPVRDatabase::Delete", channel.ChannelName().c_str());
  Filter filter;
  filter.AppendWhere(PrepareSQL("idChannel = %u", channel.ChannelID()));
  return DeleteValues("channels", filter);
}

// Appends one new channel per map row of the group, with the number taken from the map, and
// returns how many. 0 stands for a failed query as well as for an empty group. If a row raises an
// error, the channels appended before it stay and are counted.
int CPVRDatabase::Get(CPVRChannelGroupInternal& results)
{
  const std::lock_guard<std::recursive_mutex> lock(m_lock);
  constexpr const char* where = "PVR::CPVRDatabase::Get";
  const std::string sql = PrepareSQL(
      "SELECT channels.idChannel, channels.iUniqueId, channels.bIsRadio, channels.bIsHidden, "
      "channels.bIsUserSetIcon, channels.bIsUserSetName, channels.sIconPath, "
      "channels.sChannelName, channels.bIsVirtual, channels.bEPGEnabled, channels.sEPGScraper, "
      "channels.iLastWatched, channels.iClientId, channels.bIsLocked, "
      "map_channelgroups_channels.iChannelNumber, channels.idEpg FROM map_channelgroups_channels "
      "LEFT JOIN channels ON channels.idChannel = map_channelgroups_channels.idChannel WHERE "
      "map_channelgroups_channels.idGroup = %u",
      results.GroupID());
  if (!ResultQuery(sql))
  {
    CLog::Log(LOGERROR, "PVR - %s - query failed", where);
    return 0;
  }
  const bool ignoreGuideIds = CSettings::Get().GetBool(CSettings::SETTING_EPG_IGNOREDBFORCLIENT);
  int count = 0;
  try
  {
    while (!m_dataset->IsEof())
    {
      auto channel = std::make_shared<CPVRChannel>();
      {
        // The fields are filled directly under the channel's lock. The scope ends before
        // RefreshEncryptionName and AppendMember, so both run without it.
        CScopedLock lock(channel->m_critSection);
        channel->m_iChannelId = m_dataset->FieldValueByName("idChannel").GetAsInt();
        channel->m_iUniqueId = m_dataset->FieldValueByName("iUniqueId").GetAsInt();
        channel->m_bIsRadio = m_dataset->FieldValueByName("bIsRadio").GetAsBool();
        channel->m_bIsHidden = m_dataset->FieldValueByName("bIsHidden").GetAsBool();
        channel->m_bIsUserSetIcon = m_dataset->FieldValueByName("bIsUserSetIcon").GetAsBool();
        channel->m_bIsUserSetName = m_dataset->FieldValueByName("bIsUserSetName").GetAsBool();
        channel->m_bIsLocked = m_dataset->FieldValueByName("bIsLocked").GetAsBool();
        channel->m_strIconPath = m_dataset->FieldValueByName("sIconPath").GetAsString();
        channel->m_strChannelName = m_dataset->FieldValueByName("sChannelName").GetAsString();
        channel->m_bEPGEnabled = m_dataset->FieldValueByName("bEPGEnabled").GetAsBool();
        channel->m_strEPGScraper = m_dataset->FieldValueByName("sEPGScraper").GetAsString();
        channel->m_iLastWatched = m_dataset->FieldValueByName("iLastWatched").GetAsInt();
        channel->m_iClientId = m_dataset->FieldValueByName("iClientId").GetAsInt();
        // -1 means no guide id, so with the setting on a channel starts without its stored one.
        channel->m_iEpgId = ignoreGuideIds ? -1 : m_dataset->FieldValueByName("idEpg").GetAsInt();
      }
      channel->RefreshEncryptionName();
      const auto number = static_cast<unsigned int>(
          m_dataset->FieldValueByName("iChannelNumber").GetAsInt());
      results.AppendMember(channel, number, 0);
      ++count;
      m_dataset->Next();
    }
    m_dataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "PVR - %s - couldn't load channels from the database", where);
    m_dataset->Close();
  }
  return count;
}

// Queues the channel's row and does not write it: the caller has to run CommitInsertQueries, as
// StoreGroupChannels does. True therefore means queued, not stored. The channel is not const,
// because a row already stored for it may first fill in its id and user settings.
bool CPVRDatabase::Persist(CPVRChannel& channel)
{
  const std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (channel.UniqueID() < 1)
  {
    CLog::Log(LOGERROR, "PVR - %s - invalid channel uid: %d", "PVR::CPVRDatabase::Persist",
              channel.UniqueID());
    return false;
  }
  // A channel without an id may still have a row. Taking over that row's id turns the write below
  // into a REPLACE that keeps idChannel, and with it the channel's map rows; a plain INSERT would
  // collide with the unique index.
  if (channel.ChannelID() < 1)
    AdoptStoredRow(channel);
  // Fitted after the adoption, which may have brought back a name set by the user.
  const std::string name = FitName(channel.ChannelName());
  std::string sql;
  // REPLACE writes a whole new row, so every column has to be listed; one left out would fall back
  // to null.
  if (channel.ChannelID() > 0)
    sql = PrepareSQL(
        "REPLACE INTO channels (iUniqueId, bIsRadio, bIsHidden, bIsUserSetIcon, bIsUserSetName, "
        "bIsLocked, sIconPath, sChannelName, bIsVirtual, bEPGEnabled, sEPGScraper, iLastWatched, "
        "iClientId, idChannel, idEpg) VALUES (%i, %i, %i, %i, %i, %i, '%s', '%s', %i, %i, '%s', "
        "%u, %i, %i, %i)",
        channel.UniqueID(), channel.IsRadio() ? 1 : 0, channel.IsHidden() ? 1 : 0,
        channel.IsUserSetIcon() ? 1 : 0, channel.IsUserSetName() ? 1 : 0,
        channel.IsLocked() ? 1 : 0, channel.IconPath().c_str(), name.c_str(), 0,
        channel.EPGEnabled() ? 1 : 0, channel.EPGScraper().c_str(),
        static_cast<unsigned int>(channel.LastWatched()), channel.ClientID(), channel.ChannelID(),
        channel.GuideId());
  else
    sql = PrepareSQL(
        "INSERT INTO channels (iUniqueId, bIsRadio, bIsHidden, bIsUserSetIcon, bIsUserSetName, "
        "bIsLocked, sIconPath, sChannelName, bIsVirtual, bEPGEnabled, sEPGScraper, iLastWatched, "
        "iClientId, idEpg) VALUES (%i, %i, %i, %i, %i, %i, '%s', '%s', %i, %i, '%s', %u, %i, %i)",
        channel.UniqueID(), channel.IsRadio() ? 1 : 0, channel.IsHidden() ? 1 : 0,
        channel.IsUserSetIcon() ? 1 : 0, channel.IsUserSetName() ? 1 : 0,
        channel.IsLocked() ? 1 : 0, channel.IconPath().c_str(), name.c_str(), 0,
        channel.EPGEnabled() ? 1 : 0, channel.EPGScraper().c_str(),
        static_cast<unsigned int>(channel.LastWatched()), channel.ClientID(), channel.GuideId());
  // A new row's id is read once it is written, never guessed before.
  return QueueInsert(sql);
}

// Looks for a row with the same client and uid and merges it into the channel. The hidden, locked
// and guide flags and the last watched time come from the row; name and icon do so only if the
// user set them, otherwise the channel keeps its own. Returns true only if a row was found and
// read. The caller holds m_lock.
bool CPVRDatabase::AdoptStoredRow(CPVRChannel& channel)
{
  if (!ResultQuery(PrepareSQL("SELECT idChannel, bIsRadio, bIsHidden, bIsUserSetIcon, "
                              "bIsUserSetName, bIsLocked, sIconPath, sChannelName, bEPGEnabled, "
                              "iLastWatched, idEpg FROM channels WHERE iUniqueId = %i AND "
                              "iClientId = %i",
                              channel.UniqueID(), channel.ClientID())))
    return false;
  // Stays -1 if the query returned no row, which the check after the read turns into false.
  int id = -1;
  bool wasRadio = false;
  try
  {
    if (!m_dataset->IsEof())
    {
      const bool ignoreGuideIds = CSettings::Get().GetBool(
          CSettings::SETTING_EPG_IGNOREDBFORCLIENT);
      CScopedLock lock(channel.m_critSection);
      id = m_dataset->FieldValueByName("idChannel").GetAsInt();
      wasRadio = m_dataset->FieldValueByName("bIsRadio").GetAsBool();
      channel.m_iChannelId = id;
      channel.m_bIsHidden = m_dataset->FieldValueByName("bIsHidden").GetAsBool();
      channel.m_bIsLocked = m_dataset->FieldValueByName("bIsLocked").GetAsBool();
      channel.m_bEPGEnabled = m_dataset->FieldValueByName("bEPGEnabled").GetAsBool();
      channel.m_iLastWatched = m_dataset->FieldValueByName("iLastWatched").GetAsInt();
      if (m_dataset->FieldValueByName("bIsUserSetName").GetAsBool())
      {
        channel.m_bIsUserSetName = true;
        channel.m_strChannelName = m_dataset->FieldValueByName("sChannelName").GetAsString();
      }
      if (m_dataset->FieldValueByName("bIsUserSetIcon").GetAsBool())
      {
        channel.m_bIsUserSetIcon = true;
        channel.m_strIconPath = m_dataset->FieldValueByName("sIconPath").GetAsString();
      }
      // A guide id the channel already has wins. Both -1 and 0 count as none, 0 being what
      // ResetGuideIds writes.
      if (channel.m_iEpgId <= 0 && !ignoreGuideIds)
        channel.m_iEpgId = m_dataset->FieldValueByName("idEpg").GetAsInt();
    }
    m_dataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "PVR - %s - couldn't read the stored channel",
              "PVR::CPVRDatabase::AdoptStoredRow");
    m_dataset->Close();
    return false;
  }
  if (id < 1)
    return false;
  // A channel stored as radio that is now TV loses its map rows in groups with bIsRadio 1 and
  // keeps those in TV groups. The new kind itself reaches the table through the REPLACE in
  // Persist.
  if (wasRadio != channel.IsRadio())
  {
    CLog::Log(LOGINFO, "PVR - %s - channel '%s' is a %s channel now",
              "PVR::CPVRDatabase::AdoptStoredRow", channel.ChannelName().c_str(),
              channel.IsRadio() ? "radio" : "TV");
    // Its groups follow its kind: it leaves those of the kind it was.
    ExecuteQuery(PrepareSQL("DELETE FROM map_channelgroups_channels WHERE idChannel = %i AND "
                            "idGroup IN (SELECT idGroup FROM channelgroups WHERE bIsRadio = %i)",
                            id, wasRadio ? 1 : 0));
  }
  return true;
}

int CPVRDatabase::GetChannelId(const CPVRChannel& channel)
{
  const std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Gives -1 if the pair has no row, so callers can test for an id above 0.
  return ToInt(GetSingleValue(
      "channels", "idChannel",
      PrepareSQL("iUniqueId = %u AND iClientId = %u", channel.UniqueID(), channel.ClientID())));
}

// Writes the one column at once, without the queue and without touching the changed flag. A
// channel not stored yet matches no row, which SQL does not treat as an error.
bool CPVRDatabase::TouchLastWatched(const CPVRChannel& channel)
{
  const std::lock_guard<std::recursive_mutex> lock(m_lock);
  return ExecuteQuery(PrepareSQL("UPDATE channels SET iLastWatched = %d WHERE idChannel = %d",
                                 channel.LastWatched(), channel.ChannelID()));
}

// Cuts the stored link from every channel to its guide; channels already in memory keep their ids.
bool CPVRDatabase::ResetGuideIds()
{
  const std::lock_guard<std::recursive_mutex> lock(m_lock);
  return ExecuteQuery("UPDATE channels SET idEpg = 0");
}

// ---- groups ----

bool CPVRDatabase::DeleteChannelGroups()
{
  const std::lock_guard<std::recursive_mutex> lock(m_lock);
  CLog::Log(LOGDEBUG, "PVR - %s - deleting all channel groups from the database",
            "PVR::CPVRDatabase::DeleteChannelGroups");
  // If the first delete fails, the && skips the second and the map stays as it was.
  return DeleteValues("channelgroups", Filter()) &&
         DeleteValues("map_channelgroups_channels", Filter());
}

// Members go first: if removing them fails, the group row stays and the delete can be tried again.
// A group that was not saved has no id of 1 or more and is refused.
bool CPVRDatabase::Delete(const CPVRChannelGroup& group)
{
  const std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (group.GroupID() < 1)
  {
    CLog::Log(LOGERROR, "PVR - %s - invalid group id: %d", "PVR::CPVRDatabase::Delete",
              group.GroupID());
    return false;
  }
  if (!EmptyGroup(group))
    return false;
  Filter filter;
  filter.AppendWhere(PrepareSQL("idGroup = %u", group.GroupID()));
  filter.AppendWhere(PrepareSQL("bIsRadio = %u", group.IsRadio() ? 1 : 0));
  return DeleteValues("channelgroups", filter);
}

// Hands each stored group of the given kind to update, all or none: a failed query or an error in
// a row returns false before update is called. The groups live only until this call returns, so
// update has to copy what it wants to keep.
bool CPVRDatabase::Get(bool bRadio, const std::function<void(CPVRChannelGroup& group)>& update)
{
  // The rows are read first: the update takes the group set's lock, which
  // must never wait while this connection's lock is held.
  std::vector<std::unique_ptr<CPVRChannelGroup>> groups;
  {
    const std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!ResultQuery(PrepareSQL("SELECT * from channelgroups WHERE bIsRadio = %u", bRadio ? 1 : 0)))
      return false;
    try
    {
      while (!m_dataset->IsEof())
      {
        auto group = std::make_unique<CPVRChannelGroup>(
            m_dataset->FieldValueByName("bIsRadio").GetAsBool(),
            m_dataset->FieldValueByName("idGroup").GetAsInt(),
            m_dataset->FieldValueByName("sName").GetAsString());
        group->SetGroupType(m_dataset->FieldValueByName("iGroupType").GetAsInt());
        group->SetLastWatched(m_dataset->FieldValueByName("iLastWatched").GetAsInt());
        group->SetHidden(m_dataset->FieldValueByName("bIsHidden").GetAsBool());
        group->SetPosition(m_dataset->FieldValueByName("iPosition").GetAsInt());
        groups.push_back(std::move(group));
        m_dataset->Next();
      }
      m_dataset->Close();
    }
    catch (...)
    {
      CLog::Log(LOGERROR, "%s - couldn't load channels from the database",
                "PVR::CPVRDatabase::Get");
      m_dataset->Close();
      return false;
    }
  }
  // An empty update is passed over; the groups are then only read and logged.
  for (const auto& group : groups)
  {
    if (update)
      update(*group);
    CLog::Log(LOGDEBUG, "PVR - %s - group '%s' loaded from the database", "PVR::CPVRDatabase::Get",
              group->GroupName().c_str());
  }
  return true;
}

// Fills the group with its stored channels and returns how many, or -1 for a negative id or a
// failed query. The channels are looked up in the all-channels group rather than made anew, so
// that group has to be loaded first: a map row whose channel it lacks counts as stale and is
// deleted.
int CPVRDatabase::Get(CPVRChannelGroup& group)
{
  const std::lock_guard<std::recursive_mutex> lock(m_lock);
  constexpr const char* where = "PVR::CPVRDatabase::Get";
  if (group.GroupID() < 0)
  {
    CLog::Log(LOGERROR, "PVR - %s - invalid group id: %d", where, group.GroupID());
    return -1;
  }
  if (!ResultQuery(PrepareSQL("SELECT idChannel, iChannelNumber FROM map_channelgroups_channels "
                              "WHERE idGroup = %u ORDER BY iChannelNumber",
                              group.GroupID())))
    return -1;

  const std::shared_ptr<CPVRChannelGroupInternal> all = group.AllChannels();
  // Rows whose channel is gone are deleted after the read: a statement on
  // the dataset being read would end its rows.
  std::vector<int> stale;
  int count = 0;
  try
  {
    while (!m_dataset->IsEof())
    {
      const int channelId = m_dataset->FieldValueByName("idChannel").GetAsInt();
      const auto number = static_cast<unsigned int>(
          m_dataset->FieldValueByName("iChannelNumber").GetAsInt());
      const ChannelRef channel = all != nullptr ? all->ChannelById(channelId) : nullptr;
      if (channel != nullptr)
      {
        group.AppendMember(channel, number, 0);
        ++count;
      }
      else
        stale.push_back(channelId);
      m_dataset->Next();
    }
    m_dataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "PVR - %s - failed to get channels", where);
    m_dataset->Close();
  }
  // The filter names the group too, so the channel's rows in other groups stay.
  for (int channelId : stale)
  {
    Filter filter;
    filter.AppendWhere(PrepareSQL("idGroup = %u", group.GroupID()));
    filter.AppendWhere(PrepareSQL("idChannel = %u", channelId));
    DeleteValues("map_channelgroups_channels", filter);
  }
  if (count > 0)
    group.OrderByNumber();
  return count;
}

// Writes the group row, then what hangs on it, and reports failure if a part fails. The order
// matters: a map row carries both ids, so the group's must be known before StoreGroupMembers, and
// new channels get theirs in StoreGroupChannels. An empty name is refused before anything is
// written.
bool CPVRDatabase::Persist(CPVRChannelGroup& group)
{
  const std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (group.GroupName().empty())
  {
    CLog::Log(LOGERROR, "%s - empty group name", "PVR::CPVRDatabase::Persist");
    return false;
  }
  bool result = false;
  {
    // Held over the statement and the reading of its id, so a thread that takes this lock does not
    // see a half-stored group. The order is m_lock first and the group's lock second; taking them
    // the other way round elsewhere could deadlock.
    CScopedLock lock(group.m_critSection);
    const std::string name = FitName(group.m_strGroupName);
    std::string sql;
    if (group.m_iGroupId > 0)
      sql = PrepareSQL("REPLACE INTO channelgroups (idGroup, bIsRadio, iGroupType, sName, "
                       "iLastWatched, bIsHidden, iPosition) VALUES (%i, %i, %i, '%s', %u, %i, %i)",
                       group.m_iGroupId, group.m_bRadio ? 1 : 0, group.m_iGroupType, name.c_str(),
                       static_cast<unsigned int>(group.m_iLastWatched), group.m_bHidden ? 1 : 0,
                       group.m_iPosition);
    else
      sql = PrepareSQL("INSERT INTO channelgroups (bIsRadio, iGroupType, sName, iLastWatched, "
                       "bIsHidden, iPosition) VALUES (%i, %i, '%s', %u, %i, %i)",
                       group.m_bRadio ? 1 : 0, group.m_iGroupType, name.c_str(),
                       static_cast<unsigned int>(group.m_iLastWatched), group.m_bHidden ? 1 : 0,
                       group.m_iPosition);
    result = ExecuteQuery(sql);
    // GetInsertId tells of the latest insert, so it has to be read before another statement runs.
    if (result && group.m_iGroupId <= 0)
      group.m_iGroupId = static_cast<int>(m_dataset->GetInsertId());
  }
  // For other groups only the map rows are written, so their channels need ids from an earlier
  // save of the all-channels group.
  if (group.IsAllChannelsGroup())
    result = result && StoreGroupChannels(group);
  if (result)
    result = StoreGroupMembers(group);
  return result;
}

// Copies both values under the group's lock and lets it go before the query, so users of the group
// do not wait for the database.
bool CPVRDatabase::TouchLastWatched(const CPVRChannelGroup& group)
{
  const std::lock_guard<std::recursive_mutex> lock(m_lock);
  int lastWatched = 0;
  int id = 0;
  {
    CScopedLock lock(group.m_critSection);
    lastWatched = group.m_iLastWatched;
    id = group.m_iGroupId;
  }
  return ExecuteQuery(
      PrepareSQL("UPDATE channelgroups SET iLastWatched = %d WHERE idGroup = %d", lastWatched, id));
}

// Works in three steps: queue the rows of new or changed channels, commit them, then read back the
// ids. If the commit fails no changed flag is cleared, so the next save takes the same channels
// again.
bool CPVRDatabase::StoreGroupChannels(CPVRChannelGroup& group)
{
  // This is a copy, so the loops run over a fixed set without holding the group's lock.
  const PVR_CHANNEL_GROUP_MEMBERS members = group.Members();
  std::vector<ChannelRef> queued;
  for (const auto& [key, member] : members)
  {
    const ChannelRef& channel = member.channel;
    // A channel that Persist refuses, such as one with a uid below 1, is left out without failing
    // the save.
    if ((channel->IsChanged() || channel->ChannelID() < 1) && Persist(*channel))
      queued.push_back(channel);
  }
  // A channel counts as stored only once its row is written.
  if (!CommitInsertQueries())
    return false;
  for (const ChannelRef& channel : queued)
    channel->ClearChanged();

  for (const auto& [key, member] : members)
  {
    const ChannelRef& channel = member.channel;
    const int id = GetChannelId(*channel);
    // Holds for channels that were inserted just now and have no id in memory; an adopted channel
    // already has the stored one.
    if (id > 0 && id != channel->ChannelID())
    {
      {
        CScopedLock lock(channel->m_critSection);
        channel->m_iChannelId = id;
      }
      // Comes after the flags were cleared, so the mark that goes with a new id survives.
      channel->MarkChanged();
    }
  }
  return true;
}

// Compares each member with its stored row and queues a REPLACE where the number or sub number
// differs. Channel 12 moved from 5 to 7 in group 3 finds no row with number 7, and the REPLACE
// puts the new row in place of the old one through the unique index. An unchanged member costs a
// lookup but no write.
bool CPVRDatabase::StoreGroupMembers(CPVRChannelGroup& group)
{
  {
    CScopedLock lock(group.m_critSection);
    if (group.m_members.empty())
    {
      // The group's lock is let go before the queries, as nothing further in this branch reads the
      // member lists.
      lock.Leave();
      // A group whose last member left must not get them back after a
      // restart: its stored rows go, and there is nothing else to write.
      std::vector<int> stored;
      if (group.GroupID() > 0 && GetCurrentGroupMembers(group, stored) && !stored.empty())
        return EmptyGroup(group);
      return true;
    }
    for (const PVRChannelGroupMember& member : group.m_sortedMembers)
    {
      const int channelId = member.channel->ChannelID();
      const std::string found = GetSingleValue(
          "map_channelgroups_channels", "idChannel",
          PrepareSQL("idChannel = %u AND idGroup = %u AND iChannelNumber = %u AND "
                     "iSubChannelNumber = %u",
                     channelId, group.m_iGroupId, member.iChannelNumber, member.iSubChannelNumber));
      if (!found.empty())
        continue;
      QueueInsert(PrepareSQL("REPLACE INTO map_channelgroups_channels (idGroup, idChannel, "
                             "iChannelNumber, iSubChannelNumber) VALUES (%i, %i, %i, %i);",
                             group.m_iGroupId, channelId, member.iChannelNumber,
                             member.iSubChannelNumber));
    }
  }
  // The commit comes before the clean-up, because that compares the members with what is stored.
  // Both run, and both have to succeed for a true result.
  const bool committed = CommitInsertQueries();
  const bool cleaned = RemoveStaleChannelsFromGroup(group);
  return committed && cleaned;
}

// Clears two kinds of leftover. For a group other than the all-channels one, map rows whose
// channel no longer exists go first, in whichever group they are; after that go the rows of this
// group that no member stands for.
bool CPVRDatabase::RemoveStaleChannelsFromGroup(CPVRChannelGroup& group)
{
  constexpr const char* where = "PVR::CPVRDatabase::RemoveStaleChannelsFromGroup";
  if (group.GroupID() < 1)
  {
    CLog::Log(LOGERROR, "PVR - %s - invalid group id: %d", where, group.GroupID());
    return false;
  }
  bool result = true;
  if (!group.IsAllChannelsGroup())
  {
    // MySQL does not let a DELETE select from its own table in a subquery, so it gets the join
    // form; SQLite has no DELETE with a join and gets the subquery. Both aim at map rows without a
    // channel.
    if (TextUtils::EqualsNoCase(CAdvancedSettings::GetInstance().databaseTV.type, "mysql"))
      result = ExecuteQuery("DELETE m FROM map_channelgroups_channels m LEFT JOIN channels c ON "
                            "(c.idChannel = m.idChannel) WHERE c.idChannel IS NULL");
    else
    {
      Filter filter;
      filter.AppendWhere("idChannel IN (SELECT m.idChannel FROM map_channelgroups_channels m "
                         "LEFT JOIN channels on m.idChannel = channels.idChannel WHERE "
                         "channels.idChannel IS NULL)");
      result = DeleteValues("map_channelgroups_channels", filter);
    }
  }
  // Without members each stored row is a leftover, so the else branch removes them all in one
  // statement.
  if (group.Size() > 0)
  {
    std::vector<int> stored;
    if (GetCurrentGroupMembers(group, stored))
    {
      // The members' ids once, rather than a walk of the group per row.
      std::set<int> members;
      for (const PVRChannelGroupMember& member : group.SortedMembers())
        members.insert(member.channel->ChannelID());
      // With 4, 7 and 9 stored and 4 and 9 as members, 7 is the one to delete.
      std::vector<int> gone;
      for (int channelId : stored)
        if (members.count(channelId) == 0)
          gone.push_back(channelId);
      // The call stands before the && so that an earlier failure does not skip it.
      result = DeleteChannelsFromGroup(group, gone) && result;
    }
  }
  else
    result = EmptyGroup(group) && result;
  return result;
}

// Adds the stored channel ids to members without clearing it, so callers pass an empty vector.
// After a false return the vector may hold part of the rows.
bool CPVRDatabase::GetCurrentGroupMembers(const CPVRChannelGroup& group, std::vector<int>& members)
{
  constexpr const char* where = "PVR::CPVRDatabase::GetCurrentGroupMembers";
  if (group.GroupID() < 1)
  {
    CLog::Log(LOGERROR, "PVR - %s - invalid group id: %d", where, group.GroupID());
    return false;
  }
  if (!ResultQuery(PrepareSQL("SELECT idChannel FROM map_channelgroups_channels WHERE idGroup = %u",
                              group.GroupID())))
  {
    CLog::Log(LOGERROR, "PVR - %s - query failed", where);
    return false;
  }
  try
  {
    while (!m_dataset->IsEof())
    {
      members.push_back(m_dataset->FieldValueByName("idChannel").GetAsInt());
      m_dataset->Next();
    }
    m_dataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "PVR - %s - couldn't load channels from the database", where);
    m_dataset->Close();
    return false;
  }
  return true;
}

// Deletes in runs of DeleteRun ids: 120 ids make three statements of 50, 50 and 20. An empty list
// runs no statement and returns true. A failed run does not stop the later ones, but the result
// stays false.
bool CPVRDatabase::DeleteChannelsFromGroup(const CPVRChannelGroup& group,
                                           const std::vector<int>& channelIds)
{
  if (group.GroupID() < 1)
  {
    CLog::Log(LOGERROR, "PVR - %s - invalid group id: %d",
              "PVR::CPVRDatabase::DeleteChannelsFromGroup", group.GroupID());
    return false;
  }
  bool result = true;
  for (size_t start = 0; start < channelIds.size(); start += DeleteRun)
  {
    std::string ids;
    for (size_t i = start; i < channelIds.size() && i < start + DeleteRun; ++i)
    {
      if (!ids.empty())
        ids += ", ";
      ids += std::to_string(channelIds[i]);
    }
    Filter filter;
    filter.AppendWhere(PrepareSQL("idGroup = %u", group.GroupID()));
    // The list is built from integers and goes in without quotes, because IN needs separate values
    // and not one text.
    filter.AppendWhere(PrepareSQL("idChannel IN (%s)", ids.c_str()));
    result = DeleteValues("map_channelgroups_channels", filter) && result;
  }
  return result;
}

// Removes the group's map rows and leaves its row in channelgroups. It takes no lock of its own;
// Delete and the store steps call it with m_lock held.
bool CPVRDatabase::EmptyGroup(const CPVRChannelGroup& group)
{
  Filter filter;
  filter.AppendWhere(PrepareSQL("idGroup = %u", group.GroupID()));
  return DeleteValues("map_channelgroups_channels", filter);
}

} // namespace PVR
