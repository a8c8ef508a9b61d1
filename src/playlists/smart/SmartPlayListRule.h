#pragma once

// The vocabulary of saved library queries: the field, operator, sort and
// group tables per playlist type, the value validators, and the rules and
// and/or combinations that become SQL conditions over the library views.
// The tables are constant; rules are plain values used by one thread.

#include "database/DatabaseQueryRule.h"
#include "database/DatabaseQueryRuleCombination.h"
#include "items/Field.h"
#include "items/SortUtils.h"

#include <set>
#include <string>
#include <vector>

class CSmartPlaylistRule : public CDatabaseQueryRule
{
public:
  CSmartPlaylistRule() = default;

  std::string BuildWhere(CDatabase& db, const std::string& type) const override;
  std::string ColumnFor(int field, const std::string& type) const override;
  int KindOfField(int field) const override { return GetFieldType(static_cast<Field>(field)); }
  std::string FieldName(int field) const override { return FieldToName(static_cast<Field>(field)); }
  int FieldId(const std::string& name) const override { return FieldFromName(name); }

  static Field FieldFromName(const std::string& name);
  static std::string FieldToName(Field field);
  static int GetFieldType(Field field);
  static std::string GetLocalizedField(Field field);
  static bool IsFieldBrowseable(Field field);

  static std::vector<Field> GetFields(const std::string& type);
  static std::vector<SortBy> GetOrders(const std::string& type);
  static std::vector<Field> GetGroups(const std::string& type);

  static SortBy TranslateOrder(const std::string& order);
  static std::string TranslateOrder(SortBy order);
  static Field TranslateGroup(const std::string& group);
  static std::string TranslateGroup(Field group);
  static std::string GetLocalizedGroup(Field group);
  static bool CanGroupMix(Field group);

  // The value edit's check: every " / " part passes the field's validator.
  static bool Validate(const std::string& input, const CSmartPlaylistRule& rule);

  std::string GetLocalizedRule() const;

  static std::string FormatLinkQuery(const char* link, const char* table, const char* mediaType,
                                     const std::string& mediaId, const std::string& parameter);
  // Empty for an operator without a width comparison.
  static std::string GetVideoResolutionQuery(const std::string& value, int op);

protected:
  std::string FormatValue(const std::string& operatorFormat, const std::string& value,
                          CDatabase& db, const std::string& type) const override;
  std::string BuildCondition(const std::string& negation, const std::string& operatorFormat,
                             const std::string& value, CDatabase& db,
                             const std::string& type) const override;
  int OperatorFor(const std::string& type) const override;
  std::string BooleanCondition(const std::string& negation, const std::string& type) const override;

private:
  std::string BaseCondition(const std::string& negation, const std::string& parameter,
                            const std::string& value, const std::string& type) const;
};

class CSmartPlaylistRuleCombination : public CDatabaseQueryRuleCombination
{
public:
  CSmartPlaylistRuleCombination() = default;

  // The playlist files already expanded in this query: each is expanded
  // once, so playlists that name each other end.
  std::string GetWhereClause(CDatabase& db, const std::string& type,
                             std::set<std::string>& referencedPlaylists) const;
  void GetVirtualFolders(const std::string& type, std::vector<std::string>& folders) const;
  void AddRule(const CSmartPlaylistRule& rule);

private:
  void GetVirtualFolders(const std::string& type, std::vector<std::string>& folders,
                         std::set<std::string>& visited) const;
};
