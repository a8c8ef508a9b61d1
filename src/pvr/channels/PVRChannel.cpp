/*
 * Holds the state of one TV or radio channel and keeps it in step with its client add-on, its
 * programme guide and its database row. State sits in members guarded by m_critSection, which
 * setters and merges change under the lock. Calls into the guide and the database are made after
 * that lock is released. Two kinds of change are tracked: SetChanged() marks the object as changed
 * for observers, while m_bChanged marks a difference from the stored row and decides whether
 * Persist() writes. MergeFromAddon() re-enters the lock through the setters it calls, so the lock
 * has to be recursive.
 */
#include "pvr/channels/PVRChannel.h"

#include "core/DateTime.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "filesystem/File.h"
#include "gui/LocalizeStrings.h"
#include "items/Field.h"
#include "pvr/PVRDatabase.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/addons/PVRListTarget.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/channels/PVRChannelsServices.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"

#include <cstdio>
#include <ctime>

namespace PVR
{

namespace
{

std::string Localized(uint32_t id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

// One row of the table that RefreshEncryptionName() searches. Both ends are inclusive, so a single
// id repeats itself, as in {0x2600, 0x2600}. stringId is read only when name is null; rows with a
// fixed name carry 0 there.
struct EncryptionRange
{
  int first;
  int last;
  uint32_t stringId;
  const char* name;
};

// Tested in order; the first range that holds the id names it.
const EncryptionRange EncryptionSystems[] = {
    {0x0000, 0x0000, 19013, nullptr},
    {0x0001, 0x009F, 19014, nullptr},
    {0x00A0, 0x00A1, 338, nullptr},
    {0x00A2, 0x00FF, 19014, nullptr},
    {0x0100, 0x01FF, 0, "SECA Mediaguard"},
    {0x0464, 0x0464, 0, "EuroDec"},
    {0x0500, 0x05FF, 0, "Viaccess"},
    {0x0600, 0x06FF, 0, "Irdeto"},
    {0x0900, 0x09FF, 0, "NDS Videoguard"},
    {0x0B00, 0x0BFF, 0, "Conax"},
    {0x0D00, 0x0DFF, 0, "CryptoWorks"},
    {0x0E00, 0x0EFF, 0, "PowerVu"},
    {0x1000, 0x1000, 0, "RAS"},
    {0x1200, 0x12FF, 0, "NagraVision"},
    {0x1700, 0x17FF, 0, "BetaCrypt"},
    {0x1800, 0x18FF, 0, "NagraVision"},
    {0x22F0, 0x22F0, 0, "Codicrypt"},
    {0x2600, 0x2600, 0, "BISS"},
    {0x4347, 0x4347, 0, "CryptOn"},
    {0x4800, 0x4800, 0, "Accessgate"},
    {0x4900, 0x4900, 0, "China Crypt"},
    {0x4A10, 0x4A10, 0, "EasyCas"},
    {0x4A20, 0x4A20, 0, "AlphaCrypt"},
    {0x4A70, 0x4A70, 0, "DreamCrypt"},
    {0x4A60, 0x4A60, 0, "SkyCrypt"},
    {0x4A61, 0x4A61, 0, "Neotioncrypt"},
    {0x4A62, 0x4A62, 0, "SkyCrypt"},
    {0x4A63, 0x4A63, 0, "Neotion SHL"},
    {0x4A64, 0x4A6F, 0, "SkyCrypt"},
    {0x4A80, 0x4A80, 0, "ThalesCrypt"},
    {0x4AA1, 0x4AA1, 0, "KeyFly"},
    {0x4ABF, 0x4ABF, 0, "DG-Crypt"},
    {0x4AD0, 0x4AD1, 0, "X-Crypt"},
    {0x4AD4, 0x4AD4, 0, "OmniCrypt"},
    {0x4AE0, 0x4AE0, 0, "RossCrypt"},
    {0x5500, 0x5500, 0, "Z-Crypt"},
    {0x5501, 0x5501, 0, "Griffin"},
    {0x5601, 0x5601, 0, "Verimatrix"},
};

// Opens nothing itself: it hands out the shared database only when that exists and is already
// open. Callers get null for both failures, with one log line, and must test for it.
std::shared_ptr<CPVRDatabase> OpenDatabase()
{
  std::shared_ptr<CPVRDatabase> database = GetServices<PVRChannelsServices>()->database();
  if (database == nullptr || !database->IsOpen())
  {
    CLog::Log(LOGERROR, "PVR - failed to open the database");
    return nullptr;
  }
  return database;
}

} // namespace

// The encryption name is derived from the encryption id, so it has to be computed once even for an
// otherwise default channel.
CPVRChannel::CPVRChannel(bool bRadio) : m_bIsRadio(bRadio)
{
  RefreshEncryptionName();
}

// A channel that arrives hidden starts with its guide disabled, the same pairing SetHidden()
// keeps. m_strClientChannelName is initialised from m_strChannelName, so the latter must be
// declared earlier in the class, because members are initialised in declaration order.
CPVRChannel::CPVRChannel(const PVR_CHANNEL_INFO& channel, int iClientId)
    : m_bIsRadio(channel.bIsRadio), m_bIsHidden(channel.bIsHidden),
      m_strIconPath(RecordText(channel.strIconPath)),
      m_strChannelName(RecordText(channel.strChannelName)), m_bEPGEnabled(!channel.bIsHidden),
      m_iUniqueId(static_cast<int>(channel.iUniqueId)), m_iClientId(iClientId),
      m_iClientChannelNumber(static_cast<int>(channel.iChannelNumber)),
      m_iClientSubChannelNumber(static_cast<int>(channel.iSubChannelNumber)),
      m_strClientChannelName(m_strChannelName),
      m_strInputFormat(RecordText(channel.strInputFormat)),
      m_strStreamURL(RecordText(channel.strStreamURL)),
      m_iClientEncryptionSystem(static_cast<int>(channel.iEncryptionSystem))
{
  // The fallback name goes only into the displayed name. The client name was copied before this
  // point and stays empty, so it still shows that the add-on sent none.
  if (m_strChannelName.empty())
  {
    char name[1100];
    std::snprintf(name, sizeof(name), "%s %d", Localized(19029).c_str(), m_iUniqueId);
    m_strChannelName = name;
  }
  RefreshEncryptionName();
}

// Identity is the radio flag, the unique id and the client id; names, numbers and the database id
// play no part. Each getter locks and unlocks on its own, so the two channels' locks are not held
// together and two threads comparing a pair in opposite order cannot deadlock here.
bool CPVRChannel::operator==(const CPVRChannel& right) const
{
  if (this == &right)
    return true;
  return IsRadio() == right.IsRadio() && UniqueID() == right.UniqueID() &&
         ClientID() == right.ClientID();
}

// The channel's own members go in first, so on a name clash they win and the broadcast's value is
// found only inside "broadcastnow". The copy loop must finish before now is moved into value,
// since the move may leave it empty.
void CPVRChannel::Serialize(CVariant& value) const
{
  SerializeOwn(value);
  CVariant now;
  CVariant next;
  SerializeBroadcasts(&now, &next);
  if (!now.isNull())
  {
    // What runs now also writes itself into the channel's own members.
    for (auto it = now.memberBegin(); it != now.memberEnd(); ++it)
      if (!value.isMember(it->first))
        value[it->first] = it->second;
    value["broadcastnow"] = std::move(now);
  }
  if (!next.isNull())
    value["broadcastnext"] = std::move(next);
}

void CPVRChannel::SerializeFields(const std::set<std::string>& fields, CVariant& value) const
{
  SerializeOwn(value);
  // A list of channels asks the guides only for what it wants.
  CVariant now;
  // A variant that was not requested, or for which the guide has no broadcast, stays null, and its
  // key is then left out of the result altogether.
  CVariant next;
  SerializeBroadcasts(fields.count("broadcastnow") > 0 ? &now : nullptr,
                      fields.count("broadcastnext") > 0 ? &next : nullptr);
  if (!now.isNull())
    value["broadcastnow"] = std::move(now);
  if (!next.isNull())
    value["broadcastnext"] = std::move(next);
}

// A null pointer means that broadcast is not wanted. With both null it returns before looking up
// the guide. Without a guide or a matching broadcast, the targets are left as they were.
void CPVRChannel::SerializeBroadcasts(CVariant* now, CVariant* next) const
{
  if (now == nullptr && next == nullptr)
    return;
  // Not under the channel's lock: the guide takes its own, and its
  // broadcasts ask for their channel.
  const std::shared_ptr<EPG::CEpg> guide = GetEPG();
  if (guide == nullptr)
    return;
  if (now != nullptr)
    if (const EPG::BroadcastRef broadcast = guide->BroadcastNow())
      broadcast->Serialize(*now);
  if (next != nullptr)
    if (const EPG::BroadcastRef broadcast = guide->BroadcastNext())
      broadcast->Serialize(*next);
}

// Holds the lock for the whole run, so the members written come from one consistent state, which
// separate getter calls would not ensure.
void CPVRChannel::SerializeOwn(CVariant& value) const
{
  CScopedLock lock(m_critSection);
  value["channelid"] = static_cast<long long>(m_iChannelId);
  value["channeltype"] = m_bIsRadio ? "radio" : "tv";
  value["hidden"] = m_bIsHidden;
  value["locked"] = m_bIsLocked;
  value["icon"] = m_strIconPath;
  value["channel"] = m_strChannelName;
  // A channel never watched has no date rather than the first day of 1970.
  value["lastplayed"] = m_iLastWatched == 0
                            ? std::string()
                            : CDateTime(static_cast<time_t>(m_iLastWatched)).GetAsDBDate();
  value["channelnumber"] = m_iChannelNumber;
  value["subchannelnumber"] = m_iSubChannelNumber;
}

// Fills in only the channel name or number; for other fields sortable is left unchanged.
void CPVRChannel::ToSortable(SortItem& sortable, Field field) const
{
  CScopedLock lock(m_critSection);
  if (field == FieldChannelName)
    sortable[FieldChannelName] = m_strChannelName;
  else if (field == FieldChannelNumber)
    sortable[FieldChannelNumber] = m_iChannelNumber;
}

// Each getter returns by value, and the copy is made before the lock is released, so callers never
// hold a reference into guarded state. Two getters called in a row may still see different states
// if another thread writes in between.
#define PVR_CHANNEL_GETTER(type, name, member)                                                     \
  type CPVRChannel::name() const                                                                   \
  {                                                                                                \
    CScopedLock lock(m_critSection);                                                               \
    return member;                                                                                 \
  }

PVR_CHANNEL_GETTER(int, ChannelID, m_iChannelId)
PVR_CHANNEL_GETTER(bool, IsRadio, m_bIsRadio)
PVR_CHANNEL_GETTER(bool, IsHidden, m_bIsHidden)
PVR_CHANNEL_GETTER(bool, IsUserSetName, m_bIsUserSetName)
PVR_CHANNEL_GETTER(bool, IsUserSetIcon, m_bIsUserSetIcon)
PVR_CHANNEL_GETTER(bool, IsLocked, m_bIsLocked)
PVR_CHANNEL_GETTER(std::string, IconPath, m_strIconPath)
PVR_CHANNEL_GETTER(std::string, ChannelName, m_strChannelName)
PVR_CHANNEL_GETTER(int, LastWatched, m_iLastWatched)
PVR_CHANNEL_GETTER(unsigned int, ChannelNumber, m_iChannelNumber)
PVR_CHANNEL_GETTER(unsigned int, SubChannelNumber, m_iSubChannelNumber)
PVR_CHANNEL_GETTER(int, GuideId, m_iEpgId)
PVR_CHANNEL_GETTER(bool, EPGEnabled, m_bEPGEnabled)
PVR_CHANNEL_GETTER(std::string, EPGScraper, m_strEPGScraper)
PVR_CHANNEL_GETTER(int, UniqueID, m_iUniqueId)
PVR_CHANNEL_GETTER(int, ClientID, m_iClientId)
PVR_CHANNEL_GETTER(int, AddonNumber, m_iClientChannelNumber)
PVR_CHANNEL_GETTER(int, AddonSubNumber, m_iClientSubChannelNumber)
PVR_CHANNEL_GETTER(std::string, AddonChannelName, m_strClientChannelName)
PVR_CHANNEL_GETTER(std::string, InputFormat, m_strInputFormat)
PVR_CHANNEL_GETTER(std::string, StreamURL, m_strStreamURL)
PVR_CHANNEL_GETTER(std::string, Path, m_strFileNameAndPath)
PVR_CHANNEL_GETTER(int, EncryptionSystem, m_iClientEncryptionSystem)
PVR_CHANNEL_GETTER(std::string, EncryptionName, m_strClientEncryptionName)
PVR_CHANNEL_GETTER(bool, IsChanged, m_bChanged)
PVR_CHANNEL_GETTER(bool, GuidesCreated, m_bEPGCreated)

#undef PVR_CHANNEL_GETTER

bool CPVRChannel::IsEncrypted() const
{
  CScopedLock lock(m_critSection);
  // Zero and negative ids both count as not encrypted.
  return m_iClientEncryptionSystem > 0;
}

bool CPVRChannel::IsEmpty() const
{
  CScopedLock lock(m_critSection);
  // One missing part is enough: a channel with a stream URL still counts as empty until
  // UpdatePath() has given it a path.
  return m_strFileNameAndPath.empty() || m_strStreamURL.empty();
}

// A sub-channel of 0 means there is none: 5 and 0 give "5", 5 and 2 give "5.2". Two ten-digit
// numbers, the dot and the terminator need 22 bytes, so the buffer suffices for 32-bit values.
std::string CPVRChannel::NumberText() const
{
  CScopedLock lock(m_critSection);
  char text[32];
  if (m_iSubChannelNumber > 0)
    std::snprintf(text, sizeof(text), "%u.%u", m_iChannelNumber, m_iSubChannelNumber);
  else
    std::snprintf(text, sizeof(text), "%u", m_iChannelNumber);
  return text;
}

bool CPVRChannel::IconFileExists() const
{
  // IconPath() returns a copy and releases the lock, so the channel is not blocked during file
  // access.
  return XFILE::CFile::Exists(IconPath(), true);
}

bool CPVRChannel::CanRecord() const
{
  CPVRClients* clients = GetServices<PVRChannelsServices>()->clients();
  return clients != nullptr && clients->SupportsRecordings(ClientID());
}

// Returns null when the channel is hidden, its guide is disabled or the guide id is not positive.
// The id is copied out under the lock and looked up after release, so the container is not called
// with the channel locked.
std::shared_ptr<EPG::CEpg> CPVRChannel::GetEPG() const
{
  int guideId = -1;
  {
    CScopedLock lock(m_critSection);
    if (!m_bIsHidden && m_bEPGEnabled && m_iEpgId > 0)
      guideId = m_iEpgId;
  }
  return guideId > 0 ? EPG::CEpgContainer::GetInstance().GetById(guideId) : nullptr;
}

// Returns true whether or not there was a guide to clear, so the result says nothing about work
// done.
bool CPVRChannel::ResetEPG()
{
  if (const std::shared_ptr<EPG::CEpg> guide = GetEPG())
    guide->Clear();
  return true;
}

// Runtime state only: it sets neither change mark, so it does not cause a database write.
void CPVRChannel::SetGuidesCreated(bool created)
{
  CScopedLock lock(m_critSection);
  m_bEPGCreated = created;
}

// Every marking setter: store, mark as observable and as differing from the
// row.
#define PVR_CHANNEL_SET(member, value)                                                             \
  do                                                                                               \
  {                                                                                                \
    CScopedLock lock(m_critSection);                                                               \
    if (member == (value))                                                                         \
      return false;                                                                                \
    member = (value);                                                                              \
    SetChanged();                                                                                  \
    m_bChanged = true;                                                                             \
    return true;                                                                                   \
  } while (false)

// The macro returns from the setter itself: false when the value is already equal, true once it
// has been stored and marked.
bool CPVRChannel::SetChannelID(int iDatabaseId)
{
  PVR_CHANNEL_SET(m_iChannelId, iDatabaseId);
}

bool CPVRChannel::SetClientID(int iClientId)
{
  PVR_CHANNEL_SET(m_iClientId, iClientId);
}

bool CPVRChannel::SetLocked(bool bIsLocked)
{
  PVR_CHANNEL_SET(m_bIsLocked, bIsLocked);
}

bool CPVRChannel::SetGuideId(int iEpgId)
{
  PVR_CHANNEL_SET(m_iEpgId, iEpgId);
}

bool CPVRChannel::SetStreamURL(const std::string& strStreamURL)
{
  PVR_CHANNEL_SET(m_strStreamURL, strStreamURL);
}

#undef PVR_CHANNEL_SET

bool CPVRChannel::SetHidden(bool bIsHidden)
{
  CScopedLock lock(m_critSection);
  if (m_bIsHidden == bIsHidden)
    return false;
  m_bIsHidden = bIsHidden;
  // The guide switch follows visibility in both directions, so showing a channel again enables its
  // guide even if SetEPGEnabled() had turned it off before.
  m_bEPGEnabled = !bIsHidden;
  SetChanged();
  m_bChanged = true;
  return true;
}

bool CPVRChannel::SetIconPath(const std::string& strIconPath, bool bIsUserSetIcon)
{
  CScopedLock lock(m_critSection);
  if (m_strIconPath == strIconPath)
    return false;
  m_strIconPath = strIconPath;
  SetChanged();
  m_bChanged = true;
  // An empty path never counts as the user's choice, so clearing the icon lets the next
  // MergeFromAddon() supply one. An unchanged path returns earlier and leaves this flag as it was.
  m_bIsUserSetIcon = bIsUserSetIcon && !m_strIconPath.empty();
  return true;
}

// Returns false without touching the user flag when the resulting name equals the current one. An
// empty name is first replaced by a localized text built from the client's channel number, and
// that text is what gets compared.
bool CPVRChannel::SetChannelName(const std::string& strChannelName, bool bIsUserSetName)
{
  std::string name = strChannelName;
  CScopedLock lock(m_critSection);
  if (name.empty())
  {
    char text[1100];
    std::snprintf(text, sizeof(text), Localized(19085).c_str(), m_iClientChannelNumber);
    name = text;
  }
  if (m_strChannelName == name)
    return false;
  m_strChannelName = name;
  m_bIsUserSetName = bIsUserSetName;
  // A user who clears the name gets the back-end's back, not a made-up one.
  if (m_bIsUserSetName && strChannelName.empty())
  {
    m_bIsUserSetName = false;
    m_strChannelName = m_strClientChannelName;
  }
  SetChanged();
  m_bChanged = true;
  return true;
}

bool CPVRChannel::SetEPGEnabled(bool bEPGEnabled)
{
  bool reset = false;
  {
    CScopedLock lock(m_critSection);
    if (m_bEPGEnabled == bEPGEnabled)
      return false;
    m_bEPGEnabled = bEPGEnabled;
    SetChanged();
    m_bChanged = true;
    reset = !bEPGEnabled && m_bEPGCreated;
  }
  if (reset)
    ResetEPG();
  return true;
}

bool CPVRChannel::SetEPGScraper(const std::string& strScraper)
{
  bool reset = false;
  {
    CScopedLock lock(m_critSection);
    if (m_strEPGScraper == strScraper)
      return false;
    // Since the two scrapers differ here, this is true exactly when one was already set. Going
    // from "" to "a" keeps the guide's entries; going from "a" to "b" or to "" clears them.
    const bool cleanFirst = !m_strEPGScraper.empty() || strScraper.empty();
    m_strEPGScraper = strScraper;
    SetChanged();
    m_bChanged = true;
    reset = cleanFirst && m_bEPGEnabled && m_bEPGCreated;
  }
  // Done outside the lock because ResetEPG() calls into the guide, which takes its own lock.
  if (reset)
    ResetEPG();
  return true;
}

// The result reports only the database write; the new time stays in memory even when that fails.
bool CPVRChannel::SetLastWatched(int iLastWatched)
{
  RememberLastWatched(iLastWatched);
  return StoreLastWatched();
}

// Leaves m_bChanged alone, because StoreLastWatched() writes the time by its own call and no full
// Persist() is needed for it.
void CPVRChannel::RememberLastWatched(int iLastWatched)
{
  CScopedLock lock(m_critSection);
  m_iLastWatched = iLastWatched;
}

bool CPVRChannel::StoreLastWatched() const
{
  const std::shared_ptr<CPVRDatabase> database = OpenDatabase();
  return database != nullptr && database->TouchLastWatched(*this);
}

void CPVRChannel::UpdatePath(const CPVRChannelGroup& group)
{
  UpdatePath(group.GroupName());
}

void CPVRChannel::UpdatePath(const std::string& groupName)
{
  if (groupName.empty())
    return;
  CPVRClients* clients = GetServices<PVRChannelsServices>()->clients();
  CScopedLock lock(m_critSection);
  const std::string addonId = clients != nullptr ? clients->ClientAddonId(m_iClientId) : "";
  const std::string path = std::string("pvr://channels/") + (m_bIsRadio ? "radio" : "tv") + "/" +
                           groupName + "/" + addonId + "_" + std::to_string(m_iUniqueId) + ".pvr";
  if (path == m_strFileNameAndPath)
    return;
  m_strFileNameAndPath = path;
  SetChanged();
}

// Must run after each change of m_iClientEncryptionSystem, since the name is stored rather than
// computed on reading. Id 0x0963 falls in 0x0900 to 0x09FF and gives "NDS Videoguard (0963)". Id
// 0x0300 is in no range, so it keeps the default text and gains " (0300)".
void CPVRChannel::RefreshEncryptionName()
{
  CScopedLock lock(m_critSection);
  std::string name = Localized(13205);
  for (const EncryptionRange& range : EncryptionSystems)
  {
    if (m_iClientEncryptionSystem < range.first || m_iClientEncryptionSystem > range.last)
      continue;
    name = range.name != nullptr ? range.name : Localized(range.stringId);
    break;
  }
  // A negative id matches no range and gets no suffix, leaving just the default text. At most
  // eight hex digits plus " (", ")" and the terminator make 12 bytes, within the buffer.
  if (m_iClientEncryptionSystem >= 0)
  {
    char id[16];
    std::snprintf(id, sizeof(id), " (%04X)", static_cast<unsigned>(m_iClientEncryptionSystem));
    name += id;
  }
  m_strClientEncryptionName = name;
}

// Takes over what the add-on reports while keeping a name or icon the user has set. The result is
// m_bChanged, so it is also true when a change from before the merge is still unsaved.
bool CPVRChannel::MergeFromAddon(const CPVRChannel& channel)
{
  SetClientID(channel.ClientID());
  SetStreamURL(channel.StreamURL());

  CScopedLock lock(m_critSection);
  const int number = channel.AddonNumber();
  const int subNumber = channel.AddonSubNumber();
  const std::string format = channel.InputFormat();
  const int encryption = channel.EncryptionSystem();
  const std::string addonName = channel.AddonChannelName();
  if (m_iClientChannelNumber != number || m_iClientSubChannelNumber != subNumber ||
      m_strInputFormat != format || m_iClientEncryptionSystem != encryption ||
      m_strClientChannelName != addonName)
  {
    m_iClientChannelNumber = number;
    m_iClientSubChannelNumber = subNumber;
    m_strInputFormat = format;
    m_iClientEncryptionSystem = encryption;
    m_strClientChannelName = addonName;
    RefreshEncryptionName();
    SetChanged();
  }
  // Comes after the client number is stored, because an empty add-on name makes SetChannelName()
  // build its substitute from that number.
  if (m_strChannelName.empty() || !m_bIsUserSetName)
    SetChannelName(addonName, false);
  if (m_strIconPath.empty() || !m_bIsUserSetIcon)
    SetIconPath(channel.IconPath(), false);
  return m_bChanged;
}

// Writes the channel if it has changed or has no row yet; an id below 1 forces the write even when
// nothing is marked. The channel's lock is released before the database's is taken, so the
// database can read the channel through its getters.
bool CPVRChannel::Persist()
{
  {
    CScopedLock lock(m_critSection);
    if (!m_bChanged && m_iChannelId > 0)
      return true;
  }
  const std::shared_ptr<CPVRDatabase> database = OpenDatabase();
  if (database == nullptr)
    return false;
  // The queued row and its commit must not mix with another thread's.
  const auto databaseLock = database->Lock();
  // The commit runs only if queueing the row succeeded, and both must succeed for the channel to
  // count as stored.
  bool stored = database->Persist(*this) && database->CommitInsertQueries();
  // A new row's id is known only once the row is written.
  if (stored && ChannelID() < 1)
  {
    const int id = database->GetChannelId(*this);
    stored = id > 0;
    if (stored)
    {
      CScopedLock lock(m_critSection);
      // Assigned directly, since SetChannelID() would also announce a change to observers.
      m_iChannelId = id;
    }
  }
  CScopedLock lock(m_critSection);
  // A failed write leaves the channel marked, so the next Persist() tries again instead of
  // returning early.
  m_bChanged = !stored;
  return stored;
}

// The database is obtained first, so if it is unavailable the guide is left intact too. The guide
// is detached from the channel before it is deleted by id, so anyone still holding it no longer
// reaches this channel through it.
bool CPVRChannel::Delete()
{
  const std::shared_ptr<CPVRDatabase> database = OpenDatabase();
  if (database == nullptr)
    return false;
  int guideId = -1;
  {
    CScopedLock lock(m_critSection);
    if (!m_bIsHidden && m_bEPGEnabled && m_iEpgId > 0)
      guideId = m_iEpgId;
  }
  if (guideId > 0)
  {
    if (const std::shared_ptr<EPG::CEpg> guide = GetEPG())
      guide->SetChannel(nullptr);
    GetServices<PVRChannelsServices>()->deleteGuide(guideId);
    CScopedLock lock(m_critSection);
    m_bEPGCreated = false;
  }
  return database->Delete(*this);
}

// Sets both under one lock, so NumberText() cannot combine a new number with an old sub-number.
// Neither change mark is set. The client's own numbers are separate members and stay as they are.
void CPVRChannel::SetNumbers(unsigned int number, unsigned int subNumber)
{
  CScopedLock lock(m_critSection);
  m_iChannelNumber = number;
  m_iSubChannelNumber = subNumber;
}

// Resets only the mark for the stored row; what SetChanged() recorded for observers remains.
void CPVRChannel::ClearChanged()
{
  CScopedLock lock(m_critSection);
  m_bChanged = false;
}

// Forces the next Persist() to write even though no value has changed.
void CPVRChannel::MarkChanged()
{
  CScopedLock lock(m_critSection);
  SetChanged();
  m_bChanged = true;
}

} // namespace PVR
