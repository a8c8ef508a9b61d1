#pragma once

#include "database/Database.h"
#include "music/database/Album.h"
#include "music/database/Artist.h"

#include <map>
#include <string>
#include <vector>

// The music library: songs, albums, artists, genres, their folders, the
// links between them, album track lists, discographies, cue sheets and art
// ("ZeZovod", schema 56, upgradable from 32). Each caller makes, opens and
// closes its own object; nothing here takes a lock, and the caches belong to
// this object alone.
class CMusicDatabase : public CDatabase
{
public:
  CMusicDatabase() = default;
  ~CMusicDatabase() override;

  // With the "musicdatabase" connection record of the advanced settings.
  bool Open() override;

  int GetMinSchemaVersion() const override { return 32; }
  int GetSchemaVersion() const override { return 56; }
  const char* GetBaseDBName() const override { return "ZeZovod"; }

  // "OnUpdate" / "OnRemove" on the audio library bus.
  void AnnounceUpdate(const std::string& type, int id);
  void AnnounceRemove(const std::string& type, int id);

  // Forgets the genre and folder ids looked up so far.
  void ClearIdCaches();

protected:
  void CreateTables() override;
  void CreateAnalytics() override;
  void UpdateTables(int fromVersion) override;
  virtual void CreateViews();

private:
  bool IsOpen() const;
  void Announce(const char* message, const std::string& type, int id);

  // Name or folder to id; cleared by ClearIdCaches.
  std::map<std::string, int> m_genreCache;
  std::map<std::string, int> m_pathCache;
  // Song file to the cue-sheet text last stored for it.
  std::map<std::string, std::string> m_cueSheetCache;
};
