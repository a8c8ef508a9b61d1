/*
 * Builds a tree of and/or nodes and leaves from XML by recursion. The root holder hands its
 * element to an operation, which obtains nested nodes and leaves from its own virtual factories,
 * so a derived family can supply its own types. A failure at any depth travels up as false, while
 * siblings appended before it stay in their lists.
 */
#include "settings/lib/BooleanLogic.h"

#include "core/Log.h"
#include "core/TextUtils.h"

#include <tinyxml.h>

bool CBooleanLogicValue::Deserialize(const TiXmlNode* node)
{
  if (node == nullptr)
    return false;

  const TiXmlElement* elem = node->ToElement();
  if (elem == nullptr)
    return false;

  // Without leading text the earlier m_value stays, and that alone is no failure.
  const TiXmlNode* first = elem->FirstChild();
  if (first != nullptr && first->Type() == TiXmlNode::TINYXML_TEXT)
    m_value = first->ValueStr();

  // Cleared first, so a repeated read does not inherit the old flag; an unrecognised word fails
  // with it still false.
  m_negated = false;
  const char* negated = elem->Attribute("negated");
  if (negated == nullptr)
    return true;

  if (TextUtils::EqualsNoCase(negated, "true"))
    m_negated = true;
  else if (!TextUtils::EqualsNoCase(negated, "false"))
  {
    CLog::Log(LOGDEBUG, "CBooleanLogicValue: invalid negated value \"%s\"", negated);
    return false;
  }
  return true;
}

bool CBooleanLogicOperation::Deserialize(const TiXmlNode* node)
{
  if (node == nullptr)
    return false;

  const TiXmlNode* child = node->FirstChild();
  // An element with nothing but text is itself one leaf.
  if (child == nullptr || child->Type() == TiXmlNode::TINYXML_TEXT)
  {
    // The leaf gets the element itself, not its text child, because it reads both the text and the
    // "negated" attribute from it. The element's name is not compared with GetTag here, and a
    // childless element also becomes a leaf.
    CBooleanLogicValuePtr value = NewValue();
    if (value == nullptr || !value->Deserialize(node))
    {
      CLog::Log(LOGDEBUG,
                "CBooleanLogicOperation: failed to deserialize implicit boolean value definition");
      return false;
    }
    m_values.push_back(value);
    return true;
  }

  for (; child != nullptr; child = child->NextSibling())
  {
    if (child->Type() != TiXmlNode::TINYXML_ELEMENT)
      continue;

    const std::string& name = child->ValueStr();
    const bool isAnd = TextUtils::EqualsNoCase(name, "and");
    if (isAnd || TextUtils::EqualsNoCase(name, "or"))
    {
      CBooleanLogicOperationPtr operation = NewOperation();
      if (operation == nullptr)
        return false;
      // The kind must be set here, since the nested Deserialize never changes it and the default
      // factory yields an and-node.
      operation->SetOperation(isAnd ? BooleanLogicOperationAnd : BooleanLogicOperationOr);
      if (!operation->Deserialize(child))
      {
        CLog::Log(LOGDEBUG, "CBooleanLogicOperation: failed to deserialize <%s> definition",
                  name.c_str());
        return false;
      }
      m_operations.push_back(operation);
      continue;
    }

    // The leaf is made before the name is checked because the accepted tag comes from its GetTag.
    CBooleanLogicValuePtr value = NewValue();
    if (value == nullptr)
      return false;
    if (!TextUtils::EqualsNoCase(name, value->GetTag()))
    {
      CLog::Log(LOGDEBUG, "CBooleanLogicOperation: unknown <%s> definition encountered",
                name.c_str());
      continue;
    }
    if (!value->Deserialize(child))
    {
      CLog::Log(LOGDEBUG, "CBooleanLogicOperation: failed to deserialize <%s> definition",
                name.c_str());
      return false;
    }
    m_values.push_back(value);
  }
  return true;
}

bool CBooleanLogic::Deserialize(const TiXmlNode* node)
{
  if (node == nullptr)
    return false;

  // An operation already in place is kept, so a second read adds to its lists.
  if (m_operation == nullptr)
    m_operation = std::make_shared<CBooleanLogicOperation>(BooleanLogicOperationAnd);
  return m_operation->Deserialize(node);
}
