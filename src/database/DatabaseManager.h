#pragma once

#include "core/CriticalSection.h"

#include <map>
#include <string>

class CDatabase;
struct CDbConnectionSettings;

// Opens every database of the program once at start-up, creating or
// upgrading it, and remembers per base name whether that worked; code that
// later opens a database asks CanOpen first.
class CDatabaseManager
{
public:
  static CDatabaseManager& GetInstance();

  // The databases in their fixed order, each a new object from its slot in
  // DatabaseServices (a slot that gives none is skipped); only the add-on
  // database when `addonsOnly`. Starts from an empty status map.
  void Initialize(bool addonsOnly = false);
  // The databases after the add-on one, the add-on database's status kept:
  // start-up runs these on a thread of their own once Initialize(true) has
  // updated the add-on database.
  void UpdateLaterDatabases();
  // True only once this base name's update succeeded in this run. Any
  // thread; never waits for an update.
  bool CanOpen(const std::string& name);
  // Why this base name cannot be opened, in words for the user: the reason
  // its update failed, or that it is still being updated; empty when it
  // can be opened. Any thread.
  std::string FailureOf(const std::string& name);
  void Deinitialize();
  // Creates or upgrades one database and records the outcome; without
  // settings, the default connection.
  void UpdateDatabase(CDatabase& database, const CDbConnectionSettings* settings = nullptr);

private:
  enum Status
  {
    Updating = 1,
    Ready = 2,
    Failed = 3,
  };

  CDatabaseManager() = default;

  void SetStatus(const std::string& name, Status status, const std::string& failure = "");

  std::map<std::string, Status> m_status;
  std::map<std::string, std::string> m_failures;
  CCriticalSection m_section;
};
