/*
 * Declares the process-wide list of players and the rules that pick from it. Loading a
 * configuration fills both vectors; GetPlayers then turns an item into an ordered list of ids, and
 * CreatePlayer turns one id into a player. Renderers found at run time join the same id space
 * through OnPlayerDiscovered.
 */
#pragma once

#include "core/CriticalSection.h"
#include "player/selection/PlayerCoreConfig.h"
#include "player/selection/PlayerSelectionRule.h"
#include "settings/lib/ISettingsHandler.h"

#include <memory>
#include <string>
#include <vector>

class CFileItem;
class IPlayer;
class IPlayerCallback;

// The players that exist and the rules that choose among them for an item.
// A player id is its 1-based position in the player list; 0 is none.
class CPlayerCoreFactory : public ISettingsHandler
{
public:
  static CPlayerCoreFactory& GetInstance();

  void OnSettingsLoaded() override;
  bool LoadConfiguration(const std::string& file, bool clear);

  int GetPlayerCore(const std::string& name) const;
  std::string GetPlayerName(int id) const;
  CPlayerCoreConfig* GetPlayerConfig(int id) const;

  void GetPlayers(const CFileItem& item, PlayerIds& players) const;
  void GetPlayers(PlayerIds& players, bool audio, bool video) const;
  void GetPlayers(PlayerIds& players) const;
  void GetRemotePlayers(PlayerIds& players) const;
  int GetDefaultPlayer(const CFileItem& item) const;
  int SelectPlayerDialog(const PlayerIds& players) const;

  std::shared_ptr<IPlayer> CreatePlayer(int id, IPlayerCallback& callback) const;

  void OnPlayerDiscovered(const std::string& id, const std::string& name);
  void OnPlayerRemoved(const std::string& id);

  size_t PlayerCount() const;

private:
  CPlayerCoreFactory() = default;

  // Mutable because const methods such as CreatePlayer need it: the renderer slot is called under
  // this lock.
  mutable CCriticalSection m_section;
  // Ids are positions here and rules cache them, so erasing or reordering an entry would make ids
  // already handed out name another player.
  std::vector<std::unique_ptr<CPlayerCoreConfig>> m_vecPlayerConfigs;
  std::vector<std::unique_ptr<CPlayerSelectionRule>> m_vecCoreSelectionRules;
};
