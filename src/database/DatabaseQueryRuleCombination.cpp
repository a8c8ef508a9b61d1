/*
 * Reads a tree of "and" and "or" groups from a variant, writes it back, and turns it into the
 * condition of an SQL WHERE clause. Load builds the tree through the factory: an element becomes a
 * nested combination or a rule, and nested combinations load by the same method. Save to a variant
 * and BuildWhere then walk the finished tree, nested combinations first and rules after them, so
 * the order between the two kinds is not kept.
 */
#include "database/DatabaseQueryRuleCombination.h"

#include "core/Variant.h"
#include "database/DatabaseQueryRule.h"

CDatabaseQueryRuleCombination::~CDatabaseQueryRuleCombination() = default;

std::string CDatabaseQueryRuleCombination::TypeName() const
{
  return m_type == COMBINE_AND ? "and" : "or";
}

bool CDatabaseQueryRuleCombination::Load(const CVariant& obj,
                                         const IDatabaseQueryRuleFactory* factory)
{
  // The root has depth 0 and a nested combination one more than its parent, so depth 64 still
  // loads and 65 fails, which bounds the recursion.
  if (factory == nullptr || m_depth > MaxDepth)
    return false;

  // A bare array leaves m_type as it was, COMBINE_AND unless set before. An object with both
  // arrays uses "and" and ignores "or".
  const CVariant* children = &obj;
  if (obj.type() == CVariant::VariantTypeObject)
  {
    if (obj["and"].isArray())
    {
      m_type = COMBINE_AND;
      children = &obj["and"];
    }
    else if (obj["or"].isArray())
    {
      m_type = COMBINE_OR;
      children = &obj["or"];
    }
    else
    {
      return false;
    }
  }
  else if (!obj.isArray())
  {
    return false;
  }

  for (auto it = children->arrayBegin(); it != children->arrayEnd(); ++it)
  {
    if (it->type() == CVariant::VariantTypeObject && (it->isMember("and") || it->isMember("or")))
    {
      std::shared_ptr<CDatabaseQueryRuleCombination> combination = factory->CreateCombination();
      if (!combination)
        continue;
      // Set before Load, which checks the depth.
      combination->m_depth = m_depth + 1;
      if (combination->Load(*it, factory))
        m_combinations.push_back(std::move(combination));
      continue;
    }
    std::shared_ptr<CDatabaseQueryRule> rule = factory->CreateRule();
    if (rule && rule->Load(*it))
      m_rules.push_back(std::move(rule));
  }
  return true;
}

bool CDatabaseQueryRuleCombination::Load(const TiXmlNode*, const std::string&)
{
  return false;
}

bool CDatabaseQueryRuleCombination::Save(CVariant& obj) const
{
  if (obj.type() != CVariant::VariantTypeObject || (m_combinations.empty() && m_rules.empty()))
    return false;

  CVariant children(CVariant::VariantTypeArray);
  for (const auto& combination : m_combinations)
  {
    CVariant child(CVariant::VariantTypeObject);
    if (combination->Save(child))
      children.push_back(std::move(child));
  }
  for (const auto& rule : m_rules)
  {
    CVariant child(CVariant::VariantTypeObject);
    if (rule->Save(child))
      children.push_back(std::move(child));
  }
  // Groups that hold only empty groups write nothing either, so that what
  // is written reads back and writes the same.
  if (children.empty())
    return false;
  obj[TypeName()] = std::move(children);
  return true;
}

bool CDatabaseQueryRuleCombination::Save(TiXmlNode* parent) const
{
  for (const auto& rule : m_rules)
    rule->Save(parent);
  return true;
}

std::string CDatabaseQueryRuleCombination::BuildWhere(CDatabase& db,
                                                      const std::string& mediaType) const
{
  const std::string joiner = m_type == COMBINE_AND ? " AND " : " OR ";
  // What an empty part stands for: nothing that changes the result.
  const std::string neutral = m_type == COMBINE_AND ? "'1'" : "'0'";

  // An OR of one nested combination giving a=1 and one rule giving nothing becomes (a=1) OR ('0').
  // With no children the result is empty, and a parent combination replaces it with its own
  // neutral value.
  std::string where;
  bool first = true;
  for (const auto& combination : m_combinations)
  {
    if (!first)
      where += joiner;
    first = false;
    std::string condition = combination->BuildWhere(db, mediaType);
    // "()" would make the whole statement fail.
    if (condition.empty())
      condition = neutral;
    where += "(" + condition + ")";
  }
  for (const auto& rule : m_rules)
  {
    if (!where.empty())
      where += joiner;
    std::string condition = rule->BuildWhere(db, mediaType);
    if (condition.empty())
      condition = neutral;
    where += "(" + condition + ")";
  }
  return where;
}
