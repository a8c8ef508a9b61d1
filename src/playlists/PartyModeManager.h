#pragma once

// The party-mode switch: whether the endless random queue runs and for which
// playlist, and switching it off. One per process; GUI thread only, no lock.
class CPartyModeManager
{
public:
  static CPartyModeManager& GetInstance();

  CPartyModeManager(const CPartyModeManager&) = delete;
  CPartyModeManager& operator=(const CPartyModeManager&) = delete;

  bool IsEnabled() const { return m_enabled; }
  bool IsVideo() const { return m_isVideo; }
  void Disable();
  // "partymode" as a player property, only while something plays.
  void Announce();

private:
  friend class CPartyModeManagerTestAccess;

  CPartyModeManager() = default;

  bool m_enabled = false;
  bool m_isVideo = false;
};
