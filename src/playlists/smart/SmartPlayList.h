#pragma once

// A saved library query: a playlist type, a name, rules, a limit, an order
// and a grouping, kept as an ".xsp" XML file or as the compact JSON that
// library paths carry in their "xsp" option. A value object for one thread.

#include "core/VRINTinyXML.h"
#include "playlists/smart/SmartPlayListRule.h"

#include <set>
#include <string>
#include <vector>

class CFileItemList;
class CURL;
class CVariant;

class CSmartPlaylist : public IDatabaseQueryRuleFactory
{
public:
  CSmartPlaylist();

  bool Load(const CURL& url);
  bool Load(const std::string& path);
  bool Load(const CVariant& obj);
  bool LoadFromJson(const std::string& json);
  bool LoadFromXml(const TiXmlNode* root, const std::string& encoding = "UTF-8");

  // Replaces the file through a temporary one; false when it was not written.
  bool Save(const std::string& path) const;
  bool Save(CVariant& obj, bool full = true) const;
  bool SaveAsJson(std::string& json, bool full = true) const;

  // Leaves the name and the loaded document.
  void Reset();
  bool IsEmpty(bool ignoreSortAndLimit = true) const;

  std::string GetWhereClause(CDatabase& db, std::set<std::string>& referencedPlaylists) const;
  void GetVirtualFolders(std::vector<std::string>& folders) const;
  std::string GetSaveLocation() const;

  static bool IsMusicType(const std::string& type);
  static bool IsVideoType(const std::string& type);
  static bool CheckTypeCompatibility(const std::string& typeA, const std::string& typeB);
  static void GetAvailableFields(const std::string& type, std::vector<std::string>& names);

  std::unique_ptr<CDatabaseQueryRule> CreateRule() const override;
  std::unique_ptr<CDatabaseQueryRuleCombination> CreateCombination() const override;

  const std::string& GetName() const { return m_name; }
  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetType() const { return m_type; }
  void SetType(const std::string& type) { m_type = type; }
  bool GetMatchAllRules() const
  {
    return m_combination.m_type == CDatabaseQueryRuleCombination::COMBINE_AND;
  }
  void SetMatchAllRules(bool all)
  {
    m_combination.m_type = all ? CDatabaseQueryRuleCombination::COMBINE_AND
                               : CDatabaseQueryRuleCombination::COMBINE_OR;
  }
  int GetLimit() const { return m_limit; }
  void SetLimit(int limit) { m_limit = limit; }
  SortBy GetOrder() const { return m_orderMethod; }
  void SetOrder(SortBy order) { m_orderMethod = order; }
  SortOrder GetOrderDirection() const { return m_orderDirection; }
  void SetOrderDirection(SortOrder direction) { m_orderDirection = direction; }
  SortAttribute GetOrderAttributes() const { return m_orderAttributes; }
  void SetOrderAttributes(SortAttribute attributes) { m_orderAttributes = attributes; }
  const std::string& GetGroup() const { return m_group; }
  void SetGroup(const std::string& group) { m_group = group; }
  bool IsGroupMixed() const { return m_groupMixed; }
  void SetGroupMixed(bool mixed) { m_groupMixed = mixed; }

  const CSmartPlaylistRuleCombination& GetRuleCombination() const { return m_combination; }
  CSmartPlaylistRuleCombination& GetRuleCombination() { return m_combination; }

private:
  const TiXmlNode* ReadName(const TiXmlNode* root);

  CSmartPlaylistRuleCombination m_combination;
  std::string m_name;
  std::string m_type;
  int m_limit = 0;
  SortBy m_orderMethod = SortByNone;
  SortOrder m_orderDirection = SortOrderNone;
  SortAttribute m_orderAttributes = SortAttributeNone;
  std::string m_group;
  bool m_groupMixed = false;
  CVRINTinyXML m_document;
};

// Hands the order stored in a list path's "xsp" option to the listed items.
class CSmartPlaylistFileItemListModifier
{
public:
  bool CanModify(const CFileItemList& items) const;
  bool Modify(CFileItemList& items) const;

  // The value of a URL option of a path; "" for an empty path or name.
  static std::string GetUrlOption(const std::string& path, const std::string& option);
};
