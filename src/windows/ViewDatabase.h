#pragma once

#include "database/Database.h"

#include <string>

class CViewState;

// The view and sort last chosen per folder, window and skin ("ViewModes").
// View states open it for each load and save; the database manager creates
// and upgrades it at start-up.
class CViewDatabase : public CDatabase
{
public:
  CViewDatabase() = default;
  ~CViewDatabase() override = default;

  // An empty skin matches the row of any skin.
  bool GetViewState(const std::string& path, int windowID, CViewState& state,
                    const std::string& skin);
  // False when the database is closed or a statement failed.
  bool SetViewState(const std::string& path, int windowID, const CViewState& state,
                    const std::string& skin);

  int GetMinSchemaVersion() const override { return 0; }
  int GetSchemaVersion() const override { return 6; }
  const char* GetBaseDBName() const override { return "ViewModes"; }

protected:
  void CreateTables() override;
  void CreateAnalytics() override;
  void UpdateTables(int version) override;
};
