#pragma once

#include <memory>
#include <string>
#include <vector>

class CFileItem;
class TiXmlElement;

using PlayerIds = std::vector<int>;

// One rule of the player configuration: tests on an item and the player it
// names, with sub-rules whose players come first.
class CPlayerSelectionRule
{
public:
  // depth: how deep the rule lies; deeper sub-rules are not read.
  explicit CPlayerSelectionRule(const TiXmlElement* rule, int depth = 0);
  ~CPlayerSelectionRule();
  CPlayerSelectionRule(const CPlayerSelectionRule&) = delete;
  CPlayerSelectionRule& operator=(const CPlayerSelectionRule&) = delete;

  void GetPlayers(const CFileItem& item, PlayerIds& players);
  const std::string& GetName() const { return m_name; }

  static constexpr int MaxDepth = 32;

private:
  void Initialize(const TiXmlElement* rule, int depth);
  static int GetTristate(const char* value);
  static bool CompileRegExp(const std::string& pattern, class CRegExp& regExp);
  static bool MatchesRegExp(const std::string& text, CRegExp& regExp);
  int GetPlayerCore();

  std::string m_name;
  int m_tAudio = -1;
  int m_tVideo = -1;
  int m_tInternetStream = -1;
  int m_tRemote = -1;
  int m_tBD = -1;
  int m_tDVD = -1;
  int m_tDVDFile = -1;
  int m_tDVDImage = -1;
  std::string m_protocols;
  std::string m_fileTypes;
  std::string m_mimeTypes;
  std::string m_fileName;
  bool m_bStreamDetails = false;
  std::string m_audioCodec;
  std::string m_audioChannels;
  std::string m_videoCodec;
  std::string m_videoResolution;
  std::string m_videoAspect;
  std::string m_playerName;
  int m_playerCoreId = 0;
  std::vector<std::unique_ptr<CPlayerSelectionRule>> m_vecSubRules;
};
