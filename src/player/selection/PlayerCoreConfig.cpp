#include "player/selection/PlayerCoreConfig.h"

#include "core/Log.h"
#include "core/VRINTinyXML.h"
#include "player/IPlayer.h"
#include "player/audioonly/PAPlayer.h"
#include "player/dvdplayer/DVDPlayer.h"
#include "player/external/ExternalPlayer.h"
#include "player/selection/PlayerSelectionServices.h"

CPlayerCoreConfig::CPlayerCoreConfig(std::string name, int eCore, const TiXmlElement* config,
                                     std::string id)
    : m_name(std::move(name)), m_id(std::move(id)), m_eCore(eCore)
{
  if (config)
    m_config.reset(static_cast<TiXmlElement*>(config->Clone()));
  CLog::Log(LOGDEBUG, "CPlayerCoreConfig::<ctor>: created player %s for core %d", m_name.c_str(),
            m_eCore);
}

CPlayerCoreConfig::~CPlayerCoreConfig() = default;

std::shared_ptr<IPlayer> CPlayerCoreConfig::CreatePlayer(IPlayerCallback& callback) const
{
  switch (m_eCore)
  {
    case EPC_DVDPLAYER:
    case EPC_MPLAYER:
      return std::make_shared<CDVDPlayer>(callback);
    case EPC_PAPLAYER:
      return std::make_shared<PAPlayer>(callback);
    case EPC_EXTPLAYER:
    {
      auto player = std::make_shared<CExternalPlayer>(callback);
      if (!player->Initialize(m_config.get()))
        return nullptr;
      return player;
    }
    case EPC_UPNPPLAYER:
      return GetServices<PlayerSelectionServices>()->createUPnPPlayer(m_id, callback);
    default:
      return nullptr;
  }
}
