/*
 * Turns one XML rule element into a tree of tests and collects the ids of the players it proposes
 * for an item. The constructor reads the attributes and builds the sub-rules; GetPlayers then runs
 * the yes/no tests, followed by the patterns, and leaves at the first that fails. A rule that
 * matches lets its sub-rules append before it appends its own player. The list is only ever
 * appended to here, so an id may appear in it more than once.
 */
#include "player/selection/PlayerSelectionRule.h"

#include "core/Log.h"
#include "core/RegExp.h"
#include "core/VRINTinyXML.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "player/selection/PlayerCoreFactory.h"
#include "settings/Settings.h"

#include <cstring>
#include <strings.h>

namespace
{

// TinyXML returns null for an absent attribute, which a std::string must not be built from. Absent
// and empty attributes look alike afterwards.
std::string Attribute(const TiXmlElement* element, const char* name)
{
  const char* value = element->Attribute(name);
  return value ? value : "";
}

} // namespace

CPlayerSelectionRule::CPlayerSelectionRule(const TiXmlElement* rule, int depth)
{
  Initialize(rule, depth);
}

CPlayerSelectionRule::~CPlayerSelectionRule() = default;

// Gives 1 for true, 0 for false and -1 for no condition, ignoring case. Any other text, such as
// "yes", also gives -1, so that test is skipped rather than failed.
int CPlayerSelectionRule::GetTristate(const char* value)
{
  if (!value)
    return -1;
  if (strcasecmp(value, "true") == 0)
    return 1;
  if (strcasecmp(value, "false") == 0)
    return 0;
  return -1;
}

void CPlayerSelectionRule::Initialize(const TiXmlElement* rule, int depth)
{
  m_name = Attribute(rule, "name");
  if (m_name.empty())
    m_name = "un-named";
  CLog::Log(LOGDEBUG, "CPlayerSelectionRule::Initialize: creating rule: %s", m_name.c_str());

  m_tInternetStream = GetTristate(rule->Attribute("internetstream"));
  m_tRemote = GetTristate(rule->Attribute("remote"));
  m_tAudio = GetTristate(rule->Attribute("audio"));
  m_tVideo = GetTristate(rule->Attribute("video"));
  m_tBD = GetTristate(rule->Attribute("bd"));
  m_tDVD = GetTristate(rule->Attribute("dvd"));
  m_tDVDFile = GetTristate(rule->Attribute("dvdfile"));
  m_tDVDImage = GetTristate(rule->Attribute("dvdimage"));

  m_protocols = Attribute(rule, "protocols");
  m_fileTypes = Attribute(rule, "filetypes");
  m_mimeTypes = Attribute(rule, "mimetypes");
  m_fileName = Attribute(rule, "filename");

  m_audioCodec = Attribute(rule, "audiocodec");
  m_audioChannels = Attribute(rule, "audiochannels");
  m_videoCodec = Attribute(rule, "videocodec");
  m_videoResolution = Attribute(rule, "videoresolution");
  m_videoAspect = Attribute(rule, "videoaspect");
  // A single one of these attributes is enough to make GetPlayers turn away items without a video
  // tag.
  m_bStreamDetails = !m_audioCodec.empty() || !m_audioChannels.empty() || !m_videoCodec.empty() ||
                     !m_videoResolution.empty() || !m_videoAspect.empty();
  if (m_bStreamDetails && !CSettings::Get().GetBool(CSettings::SETTING_ZEVOZORA_EXTRACTFLAGS))
    CLog::Log(LOGWARNING,
              "CPlayerSelectionRule::Initialize: rule: %s needs media flagging, which is disabled",
              m_name.c_str());

  m_playerName = Attribute(rule, "player");
  // 0 stands for not yet resolved; GetPlayerCore looks the name up on first use.
  m_playerCoreId = 0;

  // Nested rules come from a file the user may write: bound the recursion.
  if (depth >= MaxDepth)
    return;
  // The top rule has depth 0, so a rule at depth 32 is still built with its own tests and player,
  // but its children are dropped.
  for (const TiXmlElement* sub = rule->FirstChildElement("rule"); sub;
       sub = sub->NextSiblingElement("rule"))
    m_vecSubRules.push_back(std::make_unique<CPlayerSelectionRule>(sub, depth + 1));
}

// False means there is nothing to test: the pattern is empty or does not compile. GetPlayers then
// counts the test as passed.
bool CPlayerSelectionRule::CompileRegExp(const std::string& pattern, CRegExp& regExp)
{
  return !pattern.empty() && regExp.RegComp(pattern);
}

// RegFind gives the position of the match, and only position 0 counts. The pattern "a" on
// "/films/a.mkv" is found at 7 and so does not match; a file name pattern has to cover the path
// from its start.
bool CPlayerSelectionRule::MatchesRegExp(const std::string& text, CRegExp& regExp)
{
  return regExp.RegFind(text, 0) == 0;
}

// Only a found id is cached. An unknown name stays 0 and is looked up again on the next match, so
// a player that is added later is still found.
int CPlayerSelectionRule::GetPlayerCore()
{
  if (!m_playerCoreId)
    m_playerCoreId = CPlayerCoreFactory::GetInstance().GetPlayerCore(m_playerName);
  return m_playerCoreId;
}

void CPlayerSelectionRule::GetPlayers(const CFileItem& item, PlayerIds& players)
{
  CLog::Log(LOGDEBUG, "CPlayerSelectionRule::GetPlayers: considering rule: %s", m_name.c_str());

  // Stream details live in the video tag, which items get from the video
  // library.
  if (m_bStreamDetails && !item.HasVideoInfoTag())
    return;
  const std::string& path = item.GetPath();
  // A test set to -1 cannot fail; 1 fails when the property is missing, and 0 fails when it is
  // present.
  auto fails = [](int tristate, bool property) {
    return tristate >= 0 && (tristate > 0) != property;
  };
  if (fails(m_tAudio, item.IsAudio()))
    return;
  if (fails(m_tVideo, item.IsVideo()))
    return;
  if (fails(m_tInternetStream, item.IsInternetStream()))
    return;
  if (fails(m_tRemote, PathUtils::IsRemote(path)))
    return;
  if (fails(m_tBD, item.IsBDFile() && item.IsOnDVD()))
    return;
  if (fails(m_tDVD, item.IsDVD()))
    return;
  if (fails(m_tDVDFile, item.IsDVDFile()))
    return;
  if (fails(m_tDVDImage, item.IsDiscImage()))
    return;

  // One object serves all four patterns. Each call compiles its own pattern first, and the &&
  // keeps an empty or broken one from being matched with the expression left by the test before.
  CRegExp regExp(false, CRegExp::Utf8Mode::Auto);
  auto patternFails = [&](const std::string& pattern, const std::string& text) {
    return CompileRegExp(pattern, regExp) && !MatchesRegExp(text, regExp);
  };

  const CURL url(path);
  if (patternFails(m_fileTypes, url.GetFileType()))
    return;
  if (patternFails(m_protocols, url.GetProtocol()))
    return;
  if (patternFails(m_mimeTypes, item.GetMimeType()))
    return;
  if (patternFails(m_fileName, path))
    return;

  CLog::Log(LOGDEBUG, "CPlayerSelectionRule::GetPlayers: matches rule: %s", m_name.c_str());
  for (const auto& sub : m_vecSubRules)
    sub->GetPlayers(item, players);

  // A rule that names no known player adds nothing itself, yet the players of its sub-rules stay
  // in the list.
  const int id = GetPlayerCore();
  if (id)
  {
    CLog::Log(LOGDEBUG, "CPlayerSelectionRule::GetPlayers: adding player: %s (%d) for rule: %s",
              m_playerName.c_str(), id, m_name.c_str());
    players.push_back(id);
  }
}
