#pragma once

#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "jsonrpc/lib/ApiDescription.h"
#include "jsonrpc/lib/JSONSchemaTypeDefinition.h"
#include "testsupport/LogCapture.h"

#include <memory>
#include <string>

namespace schema_test
{

inline CVariant Json(const std::string& text)
{
  return CJsonParser::Parse(text.data(), text.size());
}

inline std::string Text(const CVariant& value)
{
  return CJsonWriter::Write(value, true);
}

// Same kind (the two nulls alike) and same value, all the way down; 1 and
// 1.0 differ.
inline bool Same(const CVariant& a, const CVariant& b)
{
  if (a.isNull() || b.isNull())
    return a.isNull() && b.isNull();
  if (a.type() != b.type())
    return false;
  if (a.isArray())
  {
    if (a.size() != b.size())
      return false;
    for (unsigned i = 0; i < a.size(); ++i)
    {
      if (!Same(a[i], b[i]))
        return false;
    }
    return true;
  }
  if (a.type() == CVariant::VariantTypeObject)
  {
    if (a.size() != b.size())
      return false;
    for (auto it = a.memberBegin(); it != a.memberEnd(); ++it)
    {
      if (!b.isMember(it->first) || !Same(it->second, b[it->first]))
        return false;
    }
    return true;
  }
  return a == b;
}

// A definition parsed from schema text, types found in registry.
inline JSONRPC::JSONSchemaTypeDefinitionPtr Parsed(const std::string& schema,
                                                   const JSONRPC::CApiDescription& registry,
                                                   const std::string& name = "")
{
  auto definition = std::make_shared<JSONRPC::JSONSchemaTypeDefinition>();
  definition->name = name;
  if (!definition->ParseFrom(
          Json(schema), [&registry](const std::string& type) { return registry.FindType(type); }))
    return nullptr;
  return definition;
}

// The process log in a folder of its own, DEBUG lines included.
class CDebugLog
{
public:
  CDebugLog() : m_level(CLog::GetLogLevel()) { CLog::SetLogLevel(LOG_LEVEL_DEBUG); }
  ~CDebugLog() { CLog::SetLogLevel(m_level); }
  // The JSONRPC lines since the last call, one a line.
  std::string TakeLines()
  {
    const std::string text = m_capture.TakeText();
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    std::string lines;
    size_t start = 0;
    while (start < text.size())
    {
      size_t end = text.find('\n', start);
      if (end == std::string::npos)
        end = text.size();
      std::string line = text.substr(start, end - start);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
      const size_t at = line.find("JSONRPC: ");
      if (at != std::string::npos)
        lines += line.substr(at) + "\n";
      start = end + 1;
    }
    return lines;
  }

private:
  testsupport::CLogCapture m_capture;
  int m_level;
};

} // namespace schema_test
