#pragma once

#include <string>

class TiXmlElement;
class TiXmlNode;

namespace XFILE
{

// Reading WebDAV multi-status answers: servers pick their own namespace
// prefixes (D:, lp1:, none), so element names are compared without them.
class CDAVCommon
{
public:
  // True when node is an element named value, with or without a prefix.
  static bool ValueWithoutNamespace(const TiXmlNode* node, const std::string& value);
  // The text of the first "status" child element; "" without one.
  static std::string PropstatStatus(const TiXmlElement* element);
};

} // namespace XFILE
