#pragma once

// An inner node of a selection: rules and nested combinations joined by
// "and" or "or".

#include <memory>
#include <string>
#include <vector>

class CDatabase;
class CDatabaseQueryRule;
class CDatabaseQueryRuleCombination;
class CVariant;
class TiXmlNode;

// Makes the rules and combinations of a derived vocabulary while a tree
// loads.
class IDatabaseQueryRuleFactory
{
public:
  virtual ~IDatabaseQueryRuleFactory() = default;
  virtual std::unique_ptr<CDatabaseQueryRule> CreateRule() const = 0;
  virtual std::unique_ptr<CDatabaseQueryRuleCombination> CreateCombination() const = 0;
};

class CDatabaseQueryRuleCombination
{
public:
  enum Combination
  {
    COMBINE_OR = 0,
    COMBINE_AND = 1,
  };

  using Combinations = std::vector<std::shared_ptr<CDatabaseQueryRuleCombination>>;
  using Rules = std::vector<std::shared_ptr<CDatabaseQueryRule>>;

  // Nested deeper than this, a combination does not load: trees come from
  // outside (smart playlists, remote filters, library URLs).
  static constexpr int MaxDepth = 64;

  CDatabaseQueryRuleCombination() = default;
  virtual ~CDatabaseQueryRuleCombination();

  // An object with one array member "and" or "or", or a bare array, whose
  // elements are combinations (objects with "and" or "or") or rules. A
  // child that does not load is dropped.
  virtual bool Load(const CVariant& obj, const IDatabaseQueryRuleFactory* factory);
  virtual bool Load(const TiXmlNode* node, const std::string& encoding = "UTF-8");
  virtual bool Save(CVariant& obj) const;
  // The rules only, each as a "rule" element.
  virtual bool Save(TiXmlNode* parent) const;

  std::string BuildWhere(CDatabase& db, const std::string& mediaType) const;
  std::string TypeName() const;

  Combination m_type = COMBINE_AND;
  Combinations m_combinations;
  Rules m_rules;

private:
  int m_depth = 0;
};
