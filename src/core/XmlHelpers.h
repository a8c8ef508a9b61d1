#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDateTime;
class TiXmlElement;
class TiXmlNode;

// Typed reading and writing of element values, shared by every configuration
// reader and writer. A getter that finds nothing returns false and leaves the
// value as it was. The numeric getters and GetBoolean look at the first child
// node named tag (of any kind) and read its first child's value; the string
// getters look at the first child element named tag. Nothing here logs.
class XmlHelpers
{
public:
  // C atol of the text; a text that is no number gives 0.
  static bool GetUInt(const TiXmlNode* pRootNode, const char* strTag, uint32_t& value);
  // Then clamped into min..max.
  static bool GetUInt(const TiXmlNode* pRootNode, const char* strTag, uint32_t& value,
                      const uint32_t min, const uint32_t max);
  static bool GetInt(const TiXmlNode* pRootNode, const char* strTag, int& value);
  static bool GetInt(const TiXmlNode* pRootNode, const char* strTag, int& value, const int min,
                     const int max);
  static bool GetDouble(const TiXmlNode* pRootNode, const char* strTag, double& value);
  static bool GetFloat(const TiXmlNode* pRootNode, const char* strTag, float& value);
  static bool GetFloat(const TiXmlNode* pRootNode, const char* strTag, float& value,
                       const float min, const float max);
  // "off", "no", "disabled", "false", "0" (any case): false, result true.
  // "on", "yes", "enabled", "true": true, result true. Any other text: the
  // value becomes true and the result is false.
  static bool GetBoolean(const TiXmlNode* pRootNode, const char* strTag, bool& bBoolValue);

  // The whole first child's value; an element without a child gives "" and
  // true. The attribute urlencoded="yes" (any case) URL-decodes the value.
  static bool GetString(const TiXmlNode* pRootNode, const char* strTag,
                        std::string& strStringValue);
  // For paths: as GetString, but the value stops at its first zero byte, and
  // an element without a child gives "" and false.
  static bool GetStringValue(const TiXmlNode* pRootNode, const char* strTag,
                             std::string& strStringValue);
  // Every element named tag adds its value, split at separator when that is
  // not empty; clear="true" on an element empties the list first. True when
  // any element had a child.
  static bool GetStringArray(const TiXmlNode* pRootNode, const char* strTag,
                             std::vector<std::string>& arrayValue, bool clear = false,
                             const std::string& separator = "");
  // A non-empty text is read as a database date; true whether or not it is valid.
  static bool GetDate(const TiXmlNode* pRootNode, const char* strTag, CDateTime& date);
  static bool GetDateTime(const TiXmlNode* pRootNode, const char* strTag, CDateTime& dateTime);
  // "" for a null element or a missing attribute.
  static std::string GetAttribute(const TiXmlElement* element, const char* tag);

  // Each appends the element tag with one text child and returns it (null
  // without a root).
  static TiXmlNode* SetString(TiXmlNode* pRootNode, const char* strTag,
                              const std::string& strValue);
  static void SetStringArray(TiXmlNode* pRootNode, const char* strTag,
                             const std::vector<std::string>& arrayValue);
  static TiXmlNode* SetInt(TiXmlNode* pRootNode, const char* strTag, int value);
  static TiXmlNode* SetBoolean(TiXmlNode* pRootNode, const char* strTag, bool value);
  // With the attribute pathversion="1".
  static TiXmlNode* SetPath(TiXmlNode* pRootNode, const char* strTag, const std::string& strValue);
  // An invalid date writes an empty text.
  static TiXmlNode* SetDate(TiXmlNode* pRootNode, const char* strTag, const CDateTime& date);
  static TiXmlNode* SetDateTime(TiXmlNode* pRootNode, const char* strTag,
                                const CDateTime& dateTime);
};
