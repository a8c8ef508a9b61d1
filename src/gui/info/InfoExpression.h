#pragma once

#include "gui/InfoBool.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CGUIInfoManager;
class CGUIListItem;

namespace INFO
{

// A skin condition: info names joined by "!" (not, tightest), "+" (and) and
// "|" (or, loosest), grouped by "[ ]". Names are turned into info ids once,
// when the condition is made; a malformed expression is always false.
class InfoExpression : public InfoBool
{
public:
  // Brackets and "!" nested deeper than this make the expression malformed:
  // conditions come from skins and scripts.
  static constexpr int MaxDepth = 64;

  enum class NodeType
  {
    Leaf,
    Not,
    And,
    Or,
  };
  // "+" and "|" chains are one node with every operand, so evaluating a long
  // chain never nests deeper than its brackets do.
  struct Node
  {
    NodeType type;
    int info = 0;
    std::vector<int> operands;
  };
  // An info name to its id; itemDependent receives whether the info reads
  // the list item.
  using Translator = std::function<int(const std::string& name, bool& itemDependent)>;

  // The expression's nodes (the root last) and whether any leaf reads the
  // list item; false, with nothing logged, when it is malformed.
  static bool Parse(const std::string& expression, const Translator& translate,
                    std::vector<Node>& nodes, bool& itemDependent);

  InfoExpression(const std::string& expression, int context,
                 std::weak_ptr<CGUIInfoManager*> manager);

  void Update(const CGUIListItem* item) override;
  bool IsValid() const { return m_valid; }

private:
  bool Evaluate(CGUIInfoManager& manager, int node, const CGUIListItem* item) const;

  std::weak_ptr<CGUIInfoManager*> m_manager;
  std::vector<Node> m_nodes;
  bool m_valid = false;
};

} // namespace INFO
