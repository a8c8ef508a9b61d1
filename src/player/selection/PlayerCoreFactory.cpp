#include "player/selection/PlayerCoreFactory.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/VRINTinyXML.h"
#include "filesystem/File.h"
#include "items/FileItem.h"
#include "paths/URL.h"
#include "player/IPlayer.h"
#include "player/selection/PlayerSelectionServices.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <strings.h>

namespace
{

constexpr const char* SystemFile = "special://vrin/system/playercorefactory.xml";

std::string Lower(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool AttributeIsTrue(const TiXmlElement* element, const char* name)
{
  const char* value = element->Attribute(name);
  return value && strcasecmp(value, "true") == 0;
}

std::string UserFile()
{
  const std::string profile = "special://profile/playercorefactory.xml";
  if (XFILE::CFile::Exists(profile))
    return profile;
  return "special://masterprofile/playercorefactory.xml";
}

} // namespace

CPlayerCoreFactory& CPlayerCoreFactory::GetInstance()
{
  static CPlayerCoreFactory factory;
  return factory;
}

void CPlayerCoreFactory::OnSettingsLoaded()
{
  LoadConfiguration(SystemFile, true);
  LoadConfiguration(UserFile(), false);
}

size_t CPlayerCoreFactory::PlayerCount() const
{
  CScopedLock lock(m_section);
  return m_vecPlayerConfigs.size();
}

bool CPlayerCoreFactory::LoadConfiguration(const std::string& file, bool clear)
{
  CScopedLock lock(m_section);
  CLog::Log(LOGNOTICE, "Loading player core factory settings from %s.", file.c_str());

  // Without the built-in players nothing could play: a clearing load puts
  // them in place even when the file is missing or unreadable.
  auto clearLists = [&] {
    if (!clear)
      return;
    m_vecPlayerConfigs.clear();
    auto builtIn = [&](const char* name, int core, bool audio, bool video) {
      auto player = std::make_unique<CPlayerCoreConfig>(name, core, nullptr);
      player->m_bPlaysAudio = audio;
      player->m_bPlaysVideo = video;
      m_vecPlayerConfigs.push_back(std::move(player));
    };
    builtIn("DVDPlayer", EPC_DVDPLAYER, true, true);
    builtIn("oldmplayercore", EPC_DVDPLAYER, false, false);
    builtIn("PAPlayer", EPC_PAPLAYER, true, false);
    m_vecCoreSelectionRules.clear();
  };

  if (!XFILE::CFile::Exists(file))
  {
    CLog::Log(LOGNOTICE, "%s does not exist. Skipping.", file.c_str());
    if (clear)
    {
      CLog::Log(LOGWARNING, "CPlayerCoreFactory::LoadConfiguration: using the built-in players");
      clearLists();
    }
    return false;
  }

  CVRINTinyXML doc;
  if (!doc.LoadFile(file))
  {
    CLog::Log(LOGERROR, "Error loading %s, Line %d (%s)", file.c_str(), doc.ErrorRow(),
              doc.ErrorDesc());
    if (clear)
    {
      CLog::Log(LOGWARNING, "CPlayerCoreFactory::LoadConfiguration: using the built-in players");
      clearLists();
    }
    return false;
  }

  const TiXmlElement* root = doc.RootElement();
  if (!root)
  {
    CLog::Log(LOGERROR, "Error loading %s, Bad structure", file.c_str());
    if (clear)
      clearLists();
    return false;
  }

  clearLists();

  if (!EqualsNoCase(root->ValueStr(), "playercorefactory"))
  {
    CLog::Log(LOGERROR, "Error loading configuration, no <playercorefactory> node");
    return false;
  }

  if (const TiXmlElement* players = root->FirstChildElement("players"))
  {
    for (const TiXmlElement* player = players->FirstChildElement("player"); player;
         player = player->NextSiblingElement("player"))
    {
      const char* nameAttr = player->Attribute("name");
      const char* typeAttr = player->Attribute("type");
      const std::string name = nameAttr ? nameAttr : "";
      std::string type = typeAttr ? typeAttr : "";
      if (type.empty())
        type = name;
      type = Lower(type);

      int core = EPC_NONE;
      if (type == "dvdplayer" || type == "mplayer")
        core = EPC_DVDPLAYER;
      else if (type == "paplayer")
        core = EPC_PAPLAYER;
      else if (type == "externalplayer")
        core = EPC_EXTPLAYER;
      if (core == EPC_NONE)
        continue;

      auto config = std::make_unique<CPlayerCoreConfig>(name, core, player);
      config->m_bPlaysAudio = AttributeIsTrue(player, "audio");
      config->m_bPlaysVideo = AttributeIsTrue(player, "video");
      m_vecPlayerConfigs.push_back(std::move(config));
    }
  }

  for (const TiXmlElement* rules = root->FirstChildElement("rules"); rules;
       rules = rules->NextSiblingElement("rules"))
  {
    const char* actionAttr = rules->Attribute("action");
    const std::string action = actionAttr ? Lower(actionAttr) : "";
    auto rule = std::make_unique<CPlayerSelectionRule>(rules);
    if (action == "prepend")
    {
      m_vecCoreSelectionRules.insert(m_vecCoreSelectionRules.begin(), std::move(rule));
      continue;
    }
    if (!action.empty() && action != "append")
      m_vecCoreSelectionRules.clear();
    m_vecCoreSelectionRules.push_back(std::move(rule));
  }

  CLog::Log(LOGNOTICE, "Loaded playercorefactory configuration");
  return true;
}

int CPlayerCoreFactory::GetPlayerCore(const std::string& name) const
{
  CScopedLock lock(m_section);
  if (name.empty())
    return 0;
  std::string wanted = name;
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  if (EqualsNoCase(wanted, "audiodefaultplayer"))
    wanted = advanced.audioDefaultPlayer;
  else if (EqualsNoCase(wanted, "videodefaultplayer"))
    wanted = advanced.videoDefaultPlayer;
  else if (EqualsNoCase(wanted, "videodefaultdvdplayer"))
    wanted = advanced.videoDefaultDVDPlayer;

  for (size_t i = 0; i < m_vecPlayerConfigs.size(); ++i)
  {
    if (EqualsNoCase(m_vecPlayerConfigs[i]->GetName(), wanted))
      return static_cast<int>(i) + 1;
  }
  CLog::Log(LOGWARNING, "CPlayerCoreFactory::GetPlayerCore(%s): no such core: %s", name.c_str(),
            wanted.c_str());
  return 0;
}

std::string CPlayerCoreFactory::GetPlayerName(int id) const
{
  CScopedLock lock(m_section);
  if (id < 1 || static_cast<size_t>(id) > m_vecPlayerConfigs.size())
    return "";
  return m_vecPlayerConfigs[static_cast<size_t>(id) - 1]->GetName();
}

CPlayerCoreConfig* CPlayerCoreFactory::GetPlayerConfig(int id) const
{
  CScopedLock lock(m_section);
  if (id < 1 || static_cast<size_t>(id) > m_vecPlayerConfigs.size())
    return nullptr;
  return m_vecPlayerConfigs[static_cast<size_t>(id) - 1].get();
}

void CPlayerCoreFactory::GetPlayers(PlayerIds& players, bool audio, bool video) const
{
  CScopedLock lock(m_section);
  CLog::Log(LOGDEBUG, "CPlayerCoreFactory::GetPlayers: for video=%d, audio=%d", video, audio);
  for (size_t i = 0; i < m_vecPlayerConfigs.size(); ++i)
  {
    const CPlayerCoreConfig& config = *m_vecPlayerConfigs[i];
    if (config.m_eCore == EPC_NONE || config.m_bPlaysAudio != audio ||
        config.m_bPlaysVideo != video)
      continue;
    CLog::Log(LOGDEBUG, "CPlayerCoreFactory::GetPlayers: adding player: %s (%d)",
              config.m_name.c_str(), static_cast<int>(i) + 1);
    players.push_back(static_cast<int>(i) + 1);
  }
}

void CPlayerCoreFactory::GetPlayers(PlayerIds& players) const
{
  CScopedLock lock(m_section);
  for (size_t i = 0; i < m_vecPlayerConfigs.size(); ++i)
  {
    const CPlayerCoreConfig& config = *m_vecPlayerConfigs[i];
    if (config.m_eCore != EPC_NONE && (config.m_bPlaysAudio || config.m_bPlaysVideo))
      players.push_back(static_cast<int>(i) + 1);
  }
}

void CPlayerCoreFactory::GetRemotePlayers(PlayerIds& players) const
{
  CScopedLock lock(m_section);
  for (size_t i = 0; i < m_vecPlayerConfigs.size(); ++i)
  {
    if (m_vecPlayerConfigs[i]->m_eCore == EPC_UPNPPLAYER)
      players.push_back(static_cast<int>(i) + 1);
  }
}

void CPlayerCoreFactory::GetPlayers(const CFileItem& item, PlayerIds& players) const
{
  CURL url(item.GetPath());
  CLog::Log(LOGDEBUG, "CPlayerCoreFactory::GetPlayers(%s)", url.GetRedacted().c_str());

  for (const auto& rule : m_vecCoreSelectionRules)
    rule->GetPlayers(item, players);
  CLog::Log(LOGDEBUG, "CPlayerCoreFactory::GetPlayers: matched %zu rules with players",
            players.size());

  if (item.IsVideo() || !item.IsAudio())
  {
    if (const int id = GetPlayerCore("videodefaultplayer"))
    {
      CLog::Log(LOGDEBUG, "CPlayerCoreFactory::GetPlayers: adding videodefaultplayer (%d)", id);
      players.push_back(id);
    }
    GetPlayers(players, false, true);
    GetPlayers(players, true, true);
  }
  if (item.IsAudio())
  {
    if (const int id = GetPlayerCore("audiodefaultplayer"))
    {
      CLog::Log(LOGDEBUG, "CPlayerCoreFactory::GetPlayers: adding audiodefaultplayer (%d)", id);
      players.push_back(id);
    }
    GetPlayers(players, true, false);
    GetPlayers(players, true, true);
  }

  PlayerIds unique;
  for (int id : players)
  {
    if (std::find(unique.begin(), unique.end(), id) == unique.end())
      unique.push_back(id);
  }
  players.swap(unique);
  CLog::Log(LOGDEBUG, "CPlayerCoreFactory::GetPlayers: added %zu players", players.size());
}

int CPlayerCoreFactory::GetDefaultPlayer(const CFileItem& item) const
{
  PlayerIds players;
  GetPlayers(item, players);
  return players.empty() ? 0 : players.front();
}

int CPlayerCoreFactory::SelectPlayerDialog(const PlayerIds& players) const
{
  if (players.empty())
    return 0;
  std::vector<std::string> labels;
  for (size_t i = 0; i < players.size(); ++i)
  {
    std::string label = GetPlayerName(players[i]);
    if (i == 0)
      label += " (" + GetServices<LocalizedStringServices>()->getLocalizedString(13278) + ")";
    labels.push_back(label);
  }
  const int choice = GetServices<PlayerSelectionServices>()->showContextMenu(labels);
  if (choice < 0 || static_cast<size_t>(choice) >= players.size())
    return 0;
  return players[static_cast<size_t>(choice)];
}

std::shared_ptr<IPlayer> CPlayerCoreFactory::CreatePlayer(int id, IPlayerCallback& callback) const
{
  CScopedLock lock(m_section);
  if (id < 1 || static_cast<size_t>(id) > m_vecPlayerConfigs.size())
    return nullptr;
  return m_vecPlayerConfigs[static_cast<size_t>(id) - 1]->CreatePlayer(callback);
}

void CPlayerCoreFactory::OnPlayerDiscovered(const std::string& id, const std::string& name)
{
  CScopedLock lock(m_section);
  for (auto& config : m_vecPlayerConfigs)
  {
    if (config->GetId() == id)
    {
      config->m_name = name;
      config->m_eCore = EPC_UPNPPLAYER;
      return;
    }
  }
  auto player = std::make_unique<CPlayerCoreConfig>(name, EPC_UPNPPLAYER, nullptr, id);
  player->m_bPlaysAudio = true;
  player->m_bPlaysVideo = true;
  m_vecPlayerConfigs.push_back(std::move(player));
}

void CPlayerCoreFactory::OnPlayerRemoved(const std::string& id)
{
  CScopedLock lock(m_section);
  for (auto& config : m_vecPlayerConfigs)
  {
    if (config->GetId() == id)
      config->m_eCore = EPC_NONE;
  }
}
