#pragma once

#include "core/CriticalSection.h"
#include "core/ISerializable.h"
#include "core/ISortable.h"
#include "core/Observer.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

struct PVR_CHANNEL_INFO;

namespace EPG
{
class CEpg;
}

namespace PVR
{

class CPVRChannel;
class CPVRChannelGroup;
using ChannelRef = std::shared_ptr<CPVRChannel>;

// One TV or radio channel of one back-end client: what the back-end says of
// it, what the user changed (name, icon, hidden, lock, guide), its numbers in
// the selected group and its database row. Shared by every group that lists
// it; every field is read and written under the channel's own lock.
class CPVRChannel : public Observable, public ISerializable, public ISortable
{
public:
  explicit CPVRChannel(bool bRadio = false);
  CPVRChannel(const PVR_CHANNEL_INFO& channel, int iClientId);
  ~CPVRChannel() override = default;

  // Same kind, unique id and client; the row id is no part of it.
  bool operator==(const CPVRChannel& right) const;
  bool operator!=(const CPVRChannel& right) const { return !(*this == right); }

  // The channel's members, and the guide's broadcasts running now
  // ("broadcastnow", also merged into the channel's members) and next
  // ("broadcastnext") where it has them.
  void Serialize(CVariant& value) const override;
  void SerializeFields(const std::set<std::string>& fields, CVariant& value) const override;
  void ToSortable(SortItem& sortable, Field field) const override;

  int ChannelID() const;
  bool IsRadio() const;
  bool IsHidden() const;
  bool IsUserSetName() const;
  bool IsUserSetIcon() const;
  bool IsLocked() const;
  std::string IconPath() const;
  std::string ChannelName() const;
  int LastWatched() const;
  unsigned int ChannelNumber() const;
  unsigned int SubChannelNumber() const;
  int GuideId() const;
  bool EPGEnabled() const;
  std::string EPGScraper() const;
  int UniqueID() const;
  int ClientID() const;
  int AddonNumber() const;
  int AddonSubNumber() const;
  std::string AddonChannelName() const;
  std::string InputFormat() const;
  std::string StreamURL() const;
  std::string Path() const;
  int EncryptionSystem() const;
  std::string EncryptionName() const;
  bool IsChanged() const;
  bool GuidesCreated() const;

  bool IsEncrypted() const;
  bool IsEmpty() const;
  std::string NumberText() const;
  bool IconFileExists() const;
  bool CanRecord() const;
  // The guide table: none for a hidden channel or one without a guide.
  std::shared_ptr<EPG::CEpg> GetEPG() const;
  bool ResetEPG();
  void SetGuidesCreated(bool created);

  bool SetChannelID(int iDatabaseId);
  bool SetClientID(int iClientId);
  bool SetLocked(bool bIsLocked);
  bool SetGuideId(int iEpgId);
  bool SetHidden(bool bIsHidden);
  bool SetStreamURL(const std::string& strStreamURL);
  bool SetIconPath(const std::string& strIconPath, bool bIsUserSetIcon = false);
  bool SetChannelName(const std::string& strChannelName, bool bIsUserSetName = false);
  bool SetEPGEnabled(bool bEPGEnabled);
  bool SetEPGScraper(const std::string& strScraper);
  // Stored at once, without marking the record changed.
  bool SetLastWatched(int iLastWatched);
  // The two halves of it, for a caller that stores later.
  void RememberLastWatched(int iLastWatched);
  bool StoreLastWatched() const;
  void UpdatePath(const CPVRChannelGroup& group);
  void UpdatePath(const std::string& groupName);
  void RefreshEncryptionName();

  // Takes what a new channel list of the back-end says; the user's name and
  // icon stay. True when the record now differs from its row.
  bool MergeFromAddon(const CPVRChannel& channel);

  bool Persist();
  bool Delete();

  // For the database load and the groups: fields set without marking.
  void SetNumbers(unsigned int number, unsigned int subNumber);
  void ClearChanged();
  void MarkChanged();

private:
  void SerializeOwn(CVariant& value) const;
  void SerializeBroadcasts(CVariant* now, CVariant* next) const;

  friend class CPVRDatabase;

  mutable CCriticalSection m_critSection;
  int m_iChannelId = -1;
  bool m_bIsRadio = false;
  bool m_bIsHidden = false;
  bool m_bIsUserSetName = false;
  bool m_bIsUserSetIcon = false;
  bool m_bIsLocked = false;
  std::string m_strIconPath;
  std::string m_strChannelName;
  int m_iLastWatched = 0;
  bool m_bChanged = false;
  unsigned int m_iChannelNumber = 0;
  unsigned int m_iSubChannelNumber = 0;
  int m_iEpgId = -1;
  bool m_bEPGCreated = false;
  bool m_bEPGEnabled = true;
  std::string m_strEPGScraper = "client";
  int m_iUniqueId = -1;
  int m_iClientId = -1;
  int m_iClientChannelNumber = 0;
  int m_iClientSubChannelNumber = 0;
  std::string m_strClientChannelName;
  std::string m_strInputFormat;
  std::string m_strStreamURL;
  std::string m_strFileNameAndPath;
  int m_iClientEncryptionSystem = -1;
  std::string m_strClientEncryptionName;
};

} // namespace PVR
