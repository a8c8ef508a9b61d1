/*
 * Turns a condition's text into a flat list of nodes once, then walks that list on each Update.
 * CParser descends from "|" through "+" to "!" and brackets, which gives the operators their
 * precedence. Names become ids during parsing through the Translator, and evaluation asks the
 * manager for the value of those ids. The manager is reached through a weak pointer: once its
 * owner is gone, Update sets the value to false.
 */
#include "gui/info/InfoExpression.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "gui/info/GUIInfoManager.h"

#include <utility>

namespace INFO
{

namespace
{

bool IsOperator(char c)
{
  return c == '!' || c == '+' || c == '|' || c == '[' || c == ']';
}

// A recursive descent parser that appends a node only after its operands. "A + !B | C" gives 0 A,
// 1 B, 2 Not{1}, 3 And{0,2}, 4 C, 5 Or{3,4}. The parse methods return a node's index, or -1 for
// malformed text, which is passed straight up. Only references are held, so the text, translator
// and node list must outlive the parser.
class CParser
{
public:
  CParser(const std::string& text, const InfoExpression::Translator& translate,
          std::vector<InfoExpression::Node>& nodes)
      : m_text(text), m_translate(translate), m_nodes(nodes)
  {}

  bool Run(bool& itemDependent)
  {
    const int root = ParseOr(0);
    SkipBlanks();
    // Leftover text is an error too: in "A ] B" the name stops at the bracket and nothing takes
    // it.
    if (root < 0 || m_pos != m_text.size())
      return false;
    itemDependent = m_itemDependent;
    return true;
  }

private:
  void SkipBlanks()
  {
    while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' ||
                                     m_text[m_pos] == '\r' || m_text[m_pos] == '\n'))
      ++m_pos;
  }

  bool Take(char c)
  {
    SkipBlanks();
    if (m_pos < m_text.size() && m_text[m_pos] == c)
    {
      ++m_pos;
      return true;
    }
    return false;
  }

  int Add(InfoExpression::NodeType type, std::vector<int> operands, int info = 0)
  {
    m_nodes.push_back({type, info, std::move(operands)});
    return static_cast<int>(m_nodes.size()) - 1;
  }

  // One operand, or a chain of them joined by op.
  template<class Operand>
  int ParseChain(char op, InfoExpression::NodeType type, int depth, Operand parseOperand)
  {
    const int first = (this->*parseOperand)(depth);
    if (first < 0)
      return -1;
    std::vector<int> operands{first};
    while (Take(op))
    {
      const int next = (this->*parseOperand)(depth);
      if (next < 0)
        return -1;
      operands.push_back(next);
    }
    // A lone operand keeps its own index, so "[[A]]" ends as a single leaf.
    return operands.size() == 1 ? first : Add(type, std::move(operands));
  }

  int ParseOr(int depth)
  {
    return ParseChain('|', InfoExpression::NodeType::Or, depth, &CParser::ParseAnd);
  }

  int ParseAnd(int depth)
  {
    return ParseChain('+', InfoExpression::NodeType::And, depth, &CParser::ParseNot);
  }

  int ParseNot(int depth)
  {
    // "!" and "[" share one depth count, tested before going deeper, so a long run of either fails
    // the parse instead of exhausting the stack.
    if (depth >= InfoExpression::MaxDepth)
      return -1;
    if (Take('!'))
    {
      // Binds to the next operand alone: "!A + B" is (not A) and B.
      const int operand = ParseNot(depth + 1);
      return operand < 0 ? -1 : Add(InfoExpression::NodeType::Not, {operand});
    }
    if (Take('['))
    {
      const int inner = ParseOr(depth + 1);
      if (inner < 0 || !Take(']'))
        return -1;
      return inner;
    }
    return ParseName();
  }

  // A name runs to the next operator outside its parentheses.
  int ParseName()
  {
    SkipBlanks();
    const std::size_t start = m_pos;
    int parens = 0;
    for (; m_pos < m_text.size(); ++m_pos)
    {
      // Operators inside parentheses belong to the name: in "Foo(a+b)+c" the first "+" is met with
      // parens at 1 and kept, the second ends the name "Foo(a+b)". A ")" without its "(" fails.
      const char c = m_text[m_pos];
      if (c == '(')
        ++parens;
      else if (c == ')' && --parens < 0)
        return -1;
      else if (parens == 0 && IsOperator(c))
        break;
    }
    if (parens != 0)
      return -1;
    std::string name = m_text.substr(start, m_pos - start);
    TextUtils::Trim(name);
    // Catches a missing operand, as in "A +" or "[]".
    if (name.empty())
      return -1;
    bool dependent = false;
    const int info = m_translate(name, dependent);
    m_itemDependent |= dependent;
    return Add(InfoExpression::NodeType::Leaf, {}, info);
  }

  const std::string& m_text;
  const InfoExpression::Translator& m_translate;
  std::vector<InfoExpression::Node>& m_nodes;
  std::size_t m_pos = 0;
  bool m_itemDependent = false;
};

} // namespace

bool InfoExpression::Parse(const std::string& expression, const Translator& translate,
                           std::vector<Node>& nodes, bool& itemDependent)
{
  nodes.clear();
  itemDependent = false;
  CParser parser(expression, translate, nodes);
  if (parser.Run(itemDependent))
    return true;
  // Drops the nodes made before the error, so a caller never sees a partial tree.
  nodes.clear();
  return false;
}

InfoExpression::InfoExpression(const std::string& expression, int context,
                               std::weak_ptr<CGUIInfoManager*> manager)
    : InfoBool(expression, context), m_manager(std::move(manager))
{
  const std::shared_ptr<CGUIInfoManager*> owner = m_manager.lock();
  // m_valid stays false, so Update will give false.
  if (!owner)
    return;
  CGUIInfoManager& infoManager = **owner;
  const Translator translate = [&infoManager](const std::string& name, bool& dependent) {
    return infoManager.TranslateSingleString(name, dependent);
  };
  m_valid = Parse(expression, translate, m_nodes, m_listItemDependent);
  if (!m_valid)
    CLog::Log(LOGERROR, "Error parsing boolean expression %s",
              CGUIInfoManager::LogText(expression).c_str());
}

void InfoExpression::Update(const CGUIListItem* item)
{
  const std::shared_ptr<CGUIInfoManager*> owner = m_manager.lock();
  if (!m_valid || !owner)
  {
    m_value = false;
    return;
  }
  // A successful parse leaves at least one node, so the root's index is never -1.
  m_value = Evaluate(**owner, static_cast<int>(m_nodes.size()) - 1, item);
}

// Operands have smaller indices than their node, so the recursion ends. And stops at the first
// false operand and Or at the first true one; the manager is not asked about the rest.
bool InfoExpression::Evaluate(CGUIInfoManager& manager, int index, const CGUIListItem* item) const
{
  const Node& node = m_nodes[index];
  switch (node.type)
  {
    case NodeType::Leaf:
      return manager.GetBool(node.info, GetContext(), item);
    case NodeType::Not:
      return !Evaluate(manager, node.operands[0], item);
    case NodeType::And:
      for (const int operand : node.operands)
        if (!Evaluate(manager, operand, item))
          return false;
      return true;
    case NodeType::Or:
      for (const int operand : node.operands)
        if (Evaluate(manager, operand, item))
          return true;
      return false;
  }
  return false;
}

} // namespace INFO
