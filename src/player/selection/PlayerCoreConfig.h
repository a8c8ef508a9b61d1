#pragma once

#include <memory>
#include <string>

class IPlayer;
class IPlayerCallback;
class TiXmlElement;

// The core types a configured player can have.
enum PlayerCoreType : int
{
  EPC_NONE = 0,
  EPC_DVDPLAYER = 1,
  EPC_MPLAYER = 2,
  EPC_PAPLAYER = 3,
  EPC_EXTPLAYER = 4,
  EPC_UPNPPLAYER = 5,
};

// One player the user can play with.
class CPlayerCoreConfig
{
public:
  CPlayerCoreConfig(std::string name, int eCore, const TiXmlElement* config, std::string id = "");
  ~CPlayerCoreConfig();
  CPlayerCoreConfig(const CPlayerCoreConfig&) = delete;
  CPlayerCoreConfig& operator=(const CPlayerCoreConfig&) = delete;

  const std::string& GetName() const { return m_name; }
  const std::string& GetId() const { return m_id; }
  int GetType() const { return m_eCore; }
  const TiXmlElement* GetConfig() const { return m_config.get(); }

  std::shared_ptr<IPlayer> CreatePlayer(IPlayerCallback& callback) const;

  std::string m_name;
  std::string m_id; // a renderer's device id
  bool m_bPlaysAudio = false;
  bool m_bPlaysVideo = false;
  int m_eCore = EPC_NONE;
  std::unique_ptr<TiXmlElement> m_config;
};
