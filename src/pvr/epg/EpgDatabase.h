#pragma once

#include "database/Database.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace EPG
{

class CEpg;
class CEpgContainer;
class CEpgInfoTag;

// The "Epg" database: one row per guide table, one per broadcast, and the
// time each table was last fetched. No lock of its own; a guide calls it
// under the guide's lock and commits after releasing it. Queued rows wait
// as values and are written by bound statements, so a guide of thousands
// of rows neither formats nor compiles a statement per row.
class CEpgDatabase : public CDatabase
{
public:
  CEpgDatabase() = default;
  ~CEpgDatabase() override = default;

  // With the advanced settings' "epgdatabase" connection.
  bool Open() override;
  bool IsOpen() const;

  int GetMinSchemaVersion() const override { return 4; }
  int GetSchemaVersion() const override { return 11; }
  const char* GetBaseDBName() const override { return "Epg"; }

  virtual bool DeleteEpg();
  virtual bool DeleteBroadcast(const CEpgInfoTag& broadcast);
  // A broadcast queued for writing never learns its row id; its row is the
  // one at its start in its table.
  bool DeleteBroadcastAt(int tableId, int64_t start);
  // The delete of either above, run with the queued rows.
  void QueueDelete(const CEpgInfoTag& broadcast, int tableId);
  virtual bool Delete(const CEpg& table);
  virtual bool DeleteExpiredBroadcasts();
  // Rows loaded, -1 when the query failed.
  virtual int Get(CEpgContainer& container);
  virtual int Get(CEpg& table);
  virtual bool ReadLastScanTime(int tableId, int64_t& lastScan);
  virtual bool StoreLastScanTime(int tableId, bool queue);
  // At once: the row id or -1. Queued: 0.
  virtual int Persist(const CEpgInfoTag& broadcast, bool singleUpdate);
  virtual int StoreGuide(const CEpg& table, bool queue);
  bool StoreGuides(const std::map<int, std::shared_ptr<CEpg>>& tables);
  // Every queued row in one transaction, in the order queued; false rolls
  // them all back and drops them.
  bool CommitInsertQueries();
  int MaxGuideId();

  // Texts from back-ends are unbounded; a column holds so many characters,
  // so a longer text is cut at a character's start.
  static std::string Fit(const std::string& text, size_t characters);
  // A text column holds so many bytes on a server (65535), so a longer text
  // is cut at a character's start there too.
  static std::string FitBytes(const std::string& text, size_t bytes);

protected:
  void CreateTables() override;
  void CreateAnalytics() override;
  void UpdateTables(int version) override;

private:
  enum class QueuedKind
  {
    Guide,
    NewGuide,
    // Replaces the row of its id.
    BroadcastRow,
    // Without a row id: replaces the row at its start, if any.
    BroadcastAtStart,
    Scan,
    DeleteRow,
    DeleteAt,
  };
  // One queued statement's values: the numbers and the texts in the order
  // its statement takes them.
  struct Queued
  {
    QueuedKind kind;
    int64_t numbers[17];
    std::string texts[11];
  };

  void Run(const Queued& row);

  std::vector<Queued> m_queued;
};

} // namespace EPG
