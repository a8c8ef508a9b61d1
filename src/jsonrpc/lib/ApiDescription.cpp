#include "jsonrpc/lib/ApiDescription.h"

#include "core/JsonParser.h"
#include "core/Log.h"

#include <unordered_set>

namespace JSONRPC
{
namespace
{

std::string Lower(std::string text)
{
  for (char& c : text)
  {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Drops what a definition holds of others, so that definitions holding each
// other (a recursive type) are freed.
void ReleaseHeld(JSONSchemaTypeDefinition& definition)
{
  definition.reference.reset();
  definition.extendedTypes.clear();
  definition.unionMembers.clear();
  definition.itemSchemas.clear();
  definition.additionalItemSchemas.clear();
  definition.properties.clear();
  definition.additionalPropertiesSchema.reset();
}

} // namespace

CApiDescription::~CApiDescription()
{
  ClearAll();
}

bool CApiDescription::PrepareDefinitionText(std::string& text, CVariant& description,
                                            std::string& name)
{
  name.clear();
  if (text.empty())
  {
    CLog::Log(LOGERROR, "JSONRPC: Missing JSON Schema definition for \"%s\"", name.c_str());
    return false;
  }
  if (text[0] != '{')
    text = "{" + text + "}";
  description = CJsonParser::Parse(text.data(), text.size());
  if (description.type() != CVariant::VariantTypeObject)
  {
    CLog::Log(LOGERROR, "JSONRPC: Unable to parse JSON Schema definition for \"%s\"", name.c_str());
    return false;
  }
  if (description.memberBegin() != description.memberEnd())
    name = description.memberBegin()->first;
  const CVariant& definition = description[name];
  if (name.empty() || (!definition.isMember("type") && !definition.isMember("$ref") &&
                       !definition.isMember("extends")))
  {
    CLog::Log(LOGERROR, "JSONRPC: Invalid JSON Schema definition for \"%s\"", name.c_str());
    return false;
  }
  return true;
}

JSONSchemaTypeDefinitionPtr CApiDescription::FindTypeHeld(const std::string& name) const
{
  const auto it = m_types.find(name);
  return it == m_types.end() ? nullptr : it->second;
}

// Used while the lock is held alone: the definitions being parsed look up
// the types registered so far, the one being parsed included.
SchemaTypeFinder CApiDescription::Finder() const
{
  return [this](const std::string& name) { return FindTypeHeld(name); };
}

JSONSchemaTypeDefinitionPtr CApiDescription::FindType(const std::string& name) const
{
  CSharedRegistryLock lock(m_lock);
  return FindTypeHeld(name);
}

bool CApiDescription::AddTypeDefinition(std::string text)
{
  CExclusiveRegistryLock lock(m_lock);
  return AddType(std::move(text));
}

bool CApiDescription::AddMethodDefinition(std::string text, MethodHandler handler)
{
  CExclusiveRegistryLock lock(m_lock);
  return AddMethod(std::move(text), handler);
}

void CApiDescription::Park(const std::string& awaited, IncompleteDefinition definition)
{
  m_incomplete[awaited].push_back(std::move(definition));
}

bool CApiDescription::AddType(std::string text)
{
  CVariant description;
  std::string name;
  if (!PrepareDefinitionText(text, description, name))
  {
    CLog::Log(LOGERROR, "JSONRPC: Invalid JSON Schema definition for type \"%s\"", name.c_str());
    return false;
  }
  if (m_types.find(name) != m_types.end())
  {
    CLog::Log(LOGERROR, "JSONRPC: There already is a type with the name \"%s\"", name.c_str());
    return false;
  }
  CVariant& definition = description[name];
  definition["id"] = name;

  auto type = std::make_shared<JSONSchemaTypeDefinition>();
  type->name = name;
  type->id = name;
  // Registered before it is parsed, so that its own schema can name it.
  RegisterType(type);
  if (type->ParseFrom(definition, Finder()))
    return true;

  CLog::Log(LOGWARNING, "JSONRPC: Could not parse type \"%s\"", name.c_str());
  if (!name.empty())
    m_types.erase(name);
  if (!type->waitingFor.empty())
  {
    CLog::Log(LOGINFO,
              "JSONRPC: Adding type \"%s\" to list of incomplete definitions (waiting for \"%s\")",
              name.c_str(), type->waitingFor.c_str());
    Park(type->waitingFor, {text, IncompleteDefinition::TypeDefinition, nullptr});
  }
  ReleaseHeld(*type);
  return false;
}

bool CApiDescription::AddMethod(std::string text, MethodHandler handler)
{
  CVariant description;
  std::string name;
  if (!PrepareDefinitionText(text, description, name))
  {
    CLog::Log(LOGERROR, "JSONRPC: Invalid JSON Schema definition for method \"%s\"", name.c_str());
    return false;
  }
  if (m_methods.find(Lower(name)) != m_methods.end())
  {
    CLog::Log(LOGERROR, "JSONRPC: There already is a method with the name \"%s\"", name.c_str());
    return false;
  }
  const CVariant& definition = description[name];
  if (StringOr(definition["type"], "") != "method")
  {
    CLog::Log(LOGERROR, "JSONRPC: Invalid JSON type for method \"%s\"", name.c_str());
    return false;
  }
  if (handler == nullptr)
  {
    CLog::Log(LOGERROR, "JSONRPC: Missing implementation for method \"%s\"", name.c_str());
    return false;
  }

  MethodDefinition method;
  method.name = name;
  method.handler = handler;
  if (method.ParseFrom(definition, Finder()))
  {
    m_methods[Lower(method.name)] = method;
    return true;
  }

  CLog::Log(LOGERROR, "JSONRPC: Could not parse method \"%s\"", name.c_str());
  if (!method.waitingFor.empty())
  {
    CLog::Log(LOGINFO,
              "JSONRPC: Adding method \"%s\" to list of incomplete definitions (waiting for "
              "\"%s\")",
              name.c_str(), method.waitingFor.c_str());
    Park(method.waitingFor, {text, IncompleteDefinition::MethodDefinitionKind, handler});
  }
  return false;
}

bool CApiDescription::AddNotificationDefinition(std::string text)
{
  CExclusiveRegistryLock lock(m_lock);
  CVariant description;
  std::string name;
  if (!PrepareDefinitionText(text, description, name))
  {
    CLog::Log(LOGERROR, "JSONRPC: Invalid JSON Schema definition for notification \"%s\"",
              name.c_str());
    return false;
  }
  if (m_notifications.find(name) != m_notifications.end())
  {
    CLog::Log(LOGERROR, "JSONRPC: There already is a notification with the name \"%s\"",
              name.c_str());
    return false;
  }
  if (StringOr(description[name]["type"], "") != "notification")
  {
    CLog::Log(LOGERROR, "JSONRPC: Invalid JSON type for notification \"%s\"", name.c_str());
    return false;
  }
  m_notifications[name] = description;
  return true;
}

void CApiDescription::RegisterType(const JSONSchemaTypeDefinitionPtr& type)
{
  if (type->id.empty() || m_types.find(type->id) != m_types.end())
    return;
  m_types[type->id] = type;

  const auto waiting = m_incomplete.find(type->id);
  if (waiting == m_incomplete.end())
    return;
  CLog::Log(LOGINFO, "JSONRPC: Resolving incomplete types/methods referencing %s",
            type->id.c_str());
  // A copy: the additions below may park further definitions.
  const std::vector<IncompleteDefinition> entries = waiting->second;
  for (const IncompleteDefinition& entry : entries)
  {
    if (entry.kind == IncompleteDefinition::TypeDefinition)
      AddType(entry.text);
    else if (entry.handler != nullptr)
      AddMethod(entry.text, entry.handler);
    else
      CLog::Log(LOGERROR, "JSONRPC: Invalid JSONRPC method implementation");
  }
  m_incomplete.erase(type->id);
}

bool CApiDescription::AddEnumType(const std::string& name, const std::vector<CVariant>& values)
{
  CExclusiveRegistryLock lock(m_lock);
  if (name.empty() || m_types.find(name) != m_types.end() || values.empty())
    return false;
  for (const CVariant& value : values)
  {
    if (!value.isString())
      return false;
  }
  auto type = std::make_shared<JSONSchemaTypeDefinition>();
  type->id = name;
  type->enumValues = values;
  type->type = String;
  type->defaultValue = values.front();
  RegisterType(type);
  return true;
}

void CApiDescription::CompleteDefinitions()
{
  CExclusiveRegistryLock lock(m_lock);
  DefinitionSet seen;
  for (const auto& entry : m_types)
    CompleteReferences(entry.second, seen);
  for (const auto& entry : m_methods)
  {
    for (const JSONSchemaTypeDefinitionPtr& parameter : entry.second.parameters)
      CompleteReferences(parameter, seen);
    CompleteReferences(entry.second.returns, seen);
  }
}

CallStatus CApiDescription::CheckMethodCall(const std::string& methodName, const CVariant& params,
                                            ITransportLayer* transport, IClient* client,
                                            bool isNotification, MethodHandler& handlerOut,
                                            CVariant& outputParams) const
{
  CSharedRegistryLock lock(m_lock);
  const auto it = m_methods.find(methodName);
  if (it == m_methods.end())
    return MethodNotFound;
  return it->second.CheckCall(params, transport, client, isNotification, handlerOut, outputParams);
}

void CApiDescription::ClearAll()
{
  CExclusiveRegistryLock lock(m_lock);
  std::vector<JSONSchemaTypeDefinitionPtr> all;
  DefinitionSet seen;
  for (const auto& entry : m_types)
    CollectDefinitions(entry.second, all, seen);
  for (const auto& entry : m_methods)
  {
    for (const JSONSchemaTypeDefinitionPtr& parameter : entry.second.parameters)
      CollectDefinitions(parameter, all, seen);
    CollectDefinitions(entry.second.returns, all, seen);
  }
  m_notifications.clear();
  m_methods.clear();
  m_types.clear();
  m_incomplete.clear();
  for (const JSONSchemaTypeDefinitionPtr& definition : all)
    ReleaseHeld(*definition);
}

} // namespace JSONRPC
