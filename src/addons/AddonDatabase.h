#pragma once

#include "database/Database.h"

// The "Addons" database: what each repository offers, each repository's
// last check, and the user's disabled, broken, blacklisted, system and
// package lists. Always a local SQLite file. No lock of its own: each
// thread opens its own object.
class CAddonDatabase : public CDatabase
{
public:
  CAddonDatabase() = default;
  ~CAddonDatabase() override = default;

  // Never the media databases' connection settings.
  bool Open() override;

  int GetMinSchemaVersion() const override { return 15; }
  int GetSchemaVersion() const override { return 20; }
  const char* GetBaseDBName() const override { return "Addons"; }

protected:
  void CreateTables() override;
  void CreateAnalytics() override;
  void UpdateTables(int version) override;
};
