#pragma once

#include "database/Database.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace PVR
{

class CPVRChannel;
class CPVRChannelGroup;
class CPVRChannelGroupInternal;

// The "TV" database: every channel a back-end client delivered with the
// user's changes to it, and every channel group with its members and their
// numbers. The guide lives in its own database; a channel row keeps only
// its table's id. One connection serves the manager's thread and the GUI's,
// so each call holds the database's lock; it reads channels through their
// locked getters and takes a group's lock while it reads its members, so a
// caller never holds a group's or a channel's lock while it calls in.
class CPVRDatabase : public CDatabase
{
public:
  CPVRDatabase() = default;
  ~CPVRDatabase() override = default;

  // With the advanced settings' "tvdatabase" connection.
  bool Open() override;
  bool IsOpen() const;

  int GetMinSchemaVersion() const override { return 11; }
  int GetSchemaVersion() const override { return 29; }
  const char* GetBaseDBName() const override { return "TV"; }

  // ---- channels ----
  bool DeleteChannels();
  bool Delete(const CPVRChannel& channel);
  // Every stored channel of the group's kind as its members; the rows read.
  int Get(CPVRChannelGroupInternal& results);
  // Queued until the next CommitInsertQueries. A channel without a row id
  // whose (client, unique id) is stored is that row's channel: it takes the
  // row's id, guide and what the user set, and when its kind changed its
  // members of the old kind's groups go.
  bool Persist(CPVRChannel& channel);
  // The row id of the channel's (client, unique id); -1 when not stored.
  int GetChannelId(const CPVRChannel& channel);
  bool TouchLastWatched(const CPVRChannel& channel);
  bool ResetGuideIds();

  // ---- groups ----
  bool DeleteChannelGroups();
  bool Delete(const CPVRChannelGroup& group);
  // Each stored group of a kind, handed to the group set's update with
  // saving off; false when the rows could not be read.
  bool Get(bool bRadio, const std::function<void(CPVRChannelGroup& group)>& update);
  // The stored members of one group; -1 for an invalid id or failed query.
  int Get(CPVRChannelGroup& group);
  bool Persist(CPVRChannelGroup& group);
  bool TouchLastWatched(const CPVRChannelGroup& group);

  // Held across calls that belong together, such as queued inserts and
  // their commit.
  std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(m_lock); }

  // Names from back-ends are up to 1024 bytes; the columns hold 64
  // characters, so longer ones are cut at a character's start.
  static std::string FitName(const std::string& name);

protected:
  void CreateTables() override;
  void CreateAnalytics() override;
  void UpdateTables(int version) override;

private:
  std::recursive_mutex m_lock;

  bool StoreGroupChannels(CPVRChannelGroup& group);
  bool StoreGroupMembers(CPVRChannelGroup& group);
  bool RemoveStaleChannelsFromGroup(CPVRChannelGroup& group);
  bool GetCurrentGroupMembers(const CPVRChannelGroup& group, std::vector<int>& members);
  bool DeleteChannelsFromGroup(const CPVRChannelGroup& group, const std::vector<int>& channelIds);
  bool EmptyGroup(const CPVRChannelGroup& group);
  // The stored row of a channel without a row id; false when none.
  bool AdoptStoredRow(CPVRChannel& channel);
  void MigrateClientIds();
};

} // namespace PVR
