/*
 * Keeps a registry of JSON schema types, methods and notifications, built from definition texts,
 * and uses it to check calls and to describe the API. Additions take the lock exclusively, while
 * lookups, call checks and introspection share it. A definition that refers to a type not yet
 * registered is parked under that type's name and tried again when RegisterType sees the name
 * arrive. CompleteDefinitions then walks the registered types and methods, so it belongs after the
 * last addition. Definitions are shared pointers that can refer to one another, and ClearAll
 * therefore releases their links before it empties the maps.
 */
#include "jsonrpc/lib/ApiDescription.h"

#include "core/JsonParser.h"
#include "core/Log.h"
#include "jsonrpc/lib/IClient.h"
#include "jsonrpc/lib/ITransportLayer.h"
#include "jsonrpc/lib/MethodHandlerMap.h"
#include "jsonrpc/lib/RpcCore.h"

namespace JSONRPC
{
namespace
{

// Changes ASCII letters only, without the locale: 'P' (80) becomes 80 - 65 + 97 = 112, 'p'. Other
// bytes, UTF-8 sequences included, pass through unchanged.
std::string Lower(std::string text)
{
  for (char& c : text)
  {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

} // namespace

CApiDescription::~CApiDescription()
{
  ClearAll();
}

// Leaves the parsed tree in description with the definition still under its own name, so callers
// read description[name]. The text is changed in place when it lacks its outer braces, and callers
// that park it keep the wrapped form.
bool CApiDescription::PrepareDefinitionText(std::string& text, CVariant& description,
                                            std::string& name)
{
  name.clear();
  if (text.empty())
  {
    CLog::Log(LOGERROR, "JSONRPC: Missing JSON Schema definition for \"%s\"", name.c_str());
    return false;
  }
  // A bare member such as "A": {...} becomes {"A": {...}}. Only the first byte is looked at, so a
  // text that has its own braces must start with one. A wrapped text that is parked and tried
  // again is not wrapped twice.
  if (text[0] != '{')
    text = "{" + text + "}";
  description = CJsonParser::Parse(text.data(), text.size());
  if (description.type() != CVariant::VariantTypeObject)
  {
    CLog::Log(LOGERROR, "JSONRPC: Unable to parse JSON Schema definition for \"%s\"", name.c_str());
    return false;
  }
  // The first member names the definition. An empty object leaves the name empty and is refused
  // below.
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

// The caller must already hold the lock. Names match with their case, and an unknown one gives
// null.
JSONSchemaTypeDefinitionPtr CApiDescription::FindTypeHeld(const std::string& name) const
{
  const auto it = m_types.find(name);
  return it == m_types.end() ? nullptr : it->second;
}

// Used while the lock is held alone: the definitions being parsed look up
// the types registered so far, the one being parsed included.
SchemaTypeFinder CApiDescription::Finder() const
{
  // The lookup goes through FindTypeHeld because FindType would ask for the lock again. The lambda
  // keeps a bare this, so it must not outlive the description.
  return [this](const std::string& name) { return FindTypeHeld(name); };
}

JSONSchemaTypeDefinitionPtr CApiDescription::FindType(const std::string& name) const
{
  CSharedRegistryLock lock(m_lock);
  return FindTypeHeld(name);
}

// Takes the lock once for the addition and all it sets off: RegisterType calls AddType and
// AddMethod again for parked definitions, so those two expect the lock to be held and don't take
// it themselves.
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

// Several definitions may wait for the same type; they are kept, and later tried, in the order
// they were parked.
void CApiDescription::Park(const std::string& awaited, IncompleteDefinition definition)
{
  m_incomplete[awaited].push_back(std::move(definition));
}

// False does not mean the definition is lost. If type A refers to an unknown B, parsing fails with
// waitingFor set to B and the text is parked; registering B runs this method on it again. If A
// then lacks C as well, it is parked once more, under C.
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
  // A reference into description, so the id written here reaches ParseFrom and replaces one given
  // in the text.
  CVariant& definition = description[name];
  definition["id"] = name;

  auto type = std::make_shared<JSONSchemaTypeDefinition>();
  // The id has to be set before parsing, since RegisterType files the type under it and ignores a
  // type without one.
  type->name = name;
  type->id = name;
  // Registered before it is parsed, so that its own schema can name it.
  RegisterType(type);
  if (type->ParseFrom(definition, Finder()))
    return true;

  // A type waiting for one defined later (the description has cycles) is
  // added when that one arrives: no warning for it.
  CLog::Log(type->waitingFor.empty() ? LOGWARNING : LOGINFO, "JSONRPC: Could not parse type \"%s\"",
            name.c_str());
  // Takes back the early registration. Otherwise lookups would find a type that failed to parse,
  // and the duplicate test above would refuse the parked text on its next try.
  if (!name.empty())
    m_types.erase(name);
  if (!type->waitingFor.empty())
  {
    CLog::Log(LOGINFO,
              "JSONRPC: Adding type \"%s\" to list of incomplete definitions (waiting for \"%s\")",
              name.c_str(), type->waitingFor.c_str());
    Park(type->waitingFor, {text, IncompleteDefinition::TypeDefinition, nullptr});
  }
  // A schema that names its own type can leave the type holding a shared pointer to itself, which
  // dropping the local pointer would not free.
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
  // Methods are filed in lower case, so two names that differ only in case collide. The spelling
  // from the text stays in method.name and is what introspection shows.
  std::string key = Lower(name);
  if (m_methods.find(key) != m_methods.end())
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
  // A handler passed in wins; the map is asked only without one, and with the name as the text
  // spells it.
  if (handler == nullptr)
    handler = CMethodHandlerMap::Find(name);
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
    // Emplaced: a default-made definition would make a result schema only
    // to drop it.
    m_methods.insert_or_assign(std::move(key), std::move(method));
    return true;
  }

  CLog::Log(LOGERROR, "JSONRPC: Could not parse method \"%s\"", name.c_str());
  if (!method.waitingFor.empty())
  {
    CLog::Log(LOGINFO,
              "JSONRPC: Adding method \"%s\" to list of incomplete definitions (waiting for "
              "\"%s\")",
              name.c_str(), method.waitingFor.c_str());
    // Parks the handler found above, not the argument as passed: RegisterType refuses a parked
    // method whose handler is null.
    Park(method.waitingFor, {text, IncompleteDefinition::MethodDefinitionKind, handler});
  }
  return false;
}

// Notifications are not parsed into schema definitions and so never wait for a type. Their JSON is
// kept as it came and written out again by BuildIntrospection.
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
  // Stores the whole tree, outer name included, which is why readers index it by name once more.
  m_notifications[name] = std::move(description);
  return true;
}

// The first type under an id stays; a later one, or one without an id, is ignored without a
// message.
void CApiDescription::RegisterType(const JSONSchemaTypeDefinitionPtr& type)
{
  if (type->id.empty() || m_types.find(type->id) != m_types.end())
    return;
  // Must come before the retries below, which look this type up. When AddType is the caller the
  // type is not parsed yet, so a retried definition can get a pointer to a type whose fields are
  // still to be filled.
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

bool CApiDescription::AddEnumType(const std::string& name, std::vector<CVariant> values)
{
  CExclusiveRegistryLock lock(m_lock);
  if (name.empty())
  {
    CLog::Log(LOGERROR, "JSONRPC: An enumeration without a name");
    return false;
  }
  if (m_types.find(name) != m_types.end())
  {
    CLog::Log(LOGERROR, "JSONRPC: There already is a type with the name \"%s\"", name.c_str());
    return false;
  }
  // An enumeration of nothing would refuse every value.
  if (values.empty())
  {
    CLog::Log(LOGERROR, "JSONRPC: No values for the enumeration \"%s\"", name.c_str());
    return false;
  }
  for (const CVariant& value : values)
  {
    if (!value.isString())
    {
      CLog::Log(LOGERROR, "JSONRPC: A value of the enumeration \"%s\" is not a string",
                name.c_str());
      return false;
    }
  }
  auto type = std::make_shared<JSONSchemaTypeDefinition>();
  type->id = name;
  type->type = String;
  // Must precede the move on the next line, which empties values. The first value is the default:
  // for "a", "b" it is "a".
  type->SetDefaultValue(values.front());
  type->enumValues = std::move(values);
  RegisterType(type);
  return true;
}

void CApiDescription::CompleteDefinitions()
{
  CExclusiveRegistryLock lock(m_lock);
  const CDefinitionWalk walk;
  for (const auto& entry : m_types)
    CompleteReferences(entry.second, walk);
  for (const auto& entry : m_methods)
  {
    for (const JSONSchemaTypeDefinitionPtr& parameter : entry.second.parameters)
      CompleteReferences(parameter, walk);
    CompleteReferences(entry.second.returns, walk);
  }
}

// Keys are lower case and methodName is looked up as given, so the caller must pass it in lower
// case: "Player.Open" would give MethodNotFound where "player.open" matches. The shared lock stays
// held through the check, which works on the registered definition itself.
CallStatus CApiDescription::CheckMethodCall(const std::string& methodName, const CVariant& params,
                                            ITransportLayer* transport, IClient* client,
                                            bool isNotification, MethodHandler& handlerOut,
                                            CVariant& outputParams, CVariant* consumed) const
{
  CSharedRegistryLock lock(m_lock);
  const auto it = m_methods.find(methodName);
  if (it == m_methods.end())
    return MethodNotFound;
  return it->second.CheckCall(params, transport, client, isNotification, handlerOut, outputParams,
                              consumed);
}

// Leaves the registry empty but usable.
void CApiDescription::ClearAll()
{
  CExclusiveRegistryLock lock(m_lock);
  const CDefinitionWalk walk;
  // Links are released while the maps still hold the definitions. Clearing alone would leave types
  // that refer to each other in a ring alive for good. Parked entries hold only text and a
  // handler, so they need no such step.
  for (const auto& entry : m_types)
    ReleaseDefinitions(entry.second, walk);
  for (const auto& entry : m_methods)
  {
    for (const JSONSchemaTypeDefinitionPtr& parameter : entry.second.parameters)
      ReleaseDefinitions(parameter, walk);
    ReleaseDefinitions(entry.second.returns, walk);
  }
  m_notifications.clear();
  m_methods.clear();
  m_types.clear();
  m_incomplete.clear();
}

namespace
{

// The address that names the description document; no client fetches it.
constexpr const char* DescriptionId = "http://pemtar.invalid/jsonrpc";

// Each required bit must be present, not just one: a method needing 0x3 is hidden from a client
// with 0x1, as 0x3 & 0x1 is 0x1. A method that requires nothing passes.
bool IsVisible(const MethodDefinition& method, int permissions, int capabilities,
               bool filterByTransport)
{
  if ((method.permissions & permissions) != method.permissions)
    return false;
  return !filterByTransport || (method.transports & capabilities) == method.transports;
}

// One permission is written as a plain string, several as an array in rising bit order, and none
// as an empty array.
void WritePermissions(int permissions, CVariant& output)
{
  std::vector<const char*> names;
  for (int bit = ReadData; bit <= ControlPVR; bit <<= 1)
  {
    if ((permissions & bit) == bit)
      names.push_back(PermissionFlagName(bit));
  }
  if (names.size() == 1)
  {
    output = names.front();
    return;
  }
  output = CVariant(CVariant::VariantTypeArray);
  for (const char* name : names)
    output.push_back(name);
}

void WriteMethod(const MethodDefinition& method, bool withDescriptions, bool withMetadata,
                 CVariant& output)
{
  output["type"] = "method";
  if (withDescriptions && !method.description.empty())
    output["description"] = method.description;
  if (withMetadata)
    WritePermissions(method.permissions, output["permission"]);
  CVariant& params = output["params"];
  // Made an array up front, so a method without parameters shows an empty list.
  params = CVariant(CVariant::VariantTypeArray);
  for (const JSONSchemaTypeDefinitionPtr& parameter : method.parameters)
  {
    CVariant written(CVariant::VariantTypeObject);
    parameter->WriteDescription(true, false, true, withDescriptions, written);
    params.push_back(std::move(written));
  }
  CVariant& returns = output["returns"];
  returns = CVariant(CVariant::VariantTypeObject);
  method.returns->WriteDescription(false, false, false, withDescriptions, returns);
}

} // namespace

// The list of names is both the result and the record of what was visited. A named definition met
// again ends the descent there, which stops types that refer to each other from recursing forever.
// Definitions without an id add no name but are still searched.
void CollectReferencedTypes(std::vector<std::string>& names,
                            const JSONSchemaTypeDefinition& definition)
{
  if (!definition.id.empty())
  {
    for (const std::string& name : names)
    {
      if (name == definition.id)
        return;
    }
    names.push_back(definition.id);
  }
  if (HasSchemaType(definition.type, Object))
  {
    for (const auto& entry : definition.properties)
      CollectReferencedTypes(names, *entry.second);
  }
  if (HasSchemaType(definition.type, Array))
  {
    for (const JSONSchemaTypeDefinitionPtr& item : definition.itemSchemas)
      CollectReferencedTypes(names, *item);
    for (const JSONSchemaTypeDefinitionPtr& item : definition.additionalItemSchemas)
      CollectReferencedTypes(names, *item);
  }
  for (const JSONSchemaTypeDefinitionPtr& extended : definition.extendedTypes)
    CollectReferencedTypes(names, *extended);
  for (const JSONSchemaTypeDefinitionPtr& member : definition.unionMembers)
    CollectReferencedTypes(names, *member);
}

// Picks the entries first and writes them afterwards, so a refused filter leaves result untouched.
// An empty filterId selects everything, and filterType is then not looked at.
CallStatus CApiDescription::BuildIntrospection(CVariant& result, ITransportLayer* transport,
                                               IClient* client, bool withDescriptions,
                                               bool withMetadata, bool filterByTransport,
                                               const std::string& filterId,
                                               const std::string& filterType,
                                               bool withReferences) const
{
  if (transport == nullptr || client == nullptr)
    return InternalError;
  // Held to the end because the maps below keep plain pointers into m_methods and m_notifications.
  CSharedRegistryLock lock(m_lock);
  const int permissions = client->GetPermissionFlags();
  const int capabilities = transport->GetCapabilities();
  auto visible = [&](const MethodDefinition& method) {
    return IsVisible(method, permissions, capabilities, filterByTransport);
  };

  std::map<std::string, JSONSchemaTypeDefinitionPtr> types;
  std::map<std::string, const MethodDefinition*> methods;
  std::map<std::string, const CVariant*> notifications;
  if (filterId.empty())
  {
    types.insert(m_types.begin(), m_types.end());
    for (const auto& [key, method] : m_methods)
      methods[key] = &method;
    for (const auto& [key, notification] : m_notifications)
      notifications[key] = &notification;
  }
  else
  {
    if (filterType == "method")
    {
      // A method the client may not see gets the same answer as one that doesn't exist.
      const auto it = m_methods.find(Lower(filterId));
      if (it == m_methods.end() || !visible(it->second))
        return InvalidParams;
      methods[it->first] = &it->second;
    }
    else if (filterType == "namespace")
    {
      // The dot keeps the match to whole namespaces: "Player" becomes "player.", which matches
      // "player.open" but not "playerx.open".
      const std::string prefix = Lower(filterId) + ".";
      for (const auto& [key, method] : m_methods)
      {
        if (key.compare(0, prefix.size(), prefix) == 0 && visible(method))
          methods[key] = &method;
      }
      if (methods.empty())
        return InvalidParams;
    }
    else if (filterType == "type")
    {
      const auto it = m_types.find(filterId);
      if (it == m_types.end())
        return InvalidParams;
      types[it->first] = it->second;
    }
    else if (filterType == "notification")
    {
      const auto it = m_notifications.find(filterId);
      if (it == m_notifications.end())
        return InvalidParams;
      notifications[it->first] = &it->second;
    }
    else
      return InvalidParams;

    // Needed only with a filter, since the unfiltered selection already has every registered type.
    if (withReferences)
    {
      std::vector<std::string> names;
      for (const auto& entry : types)
        CollectReferencedTypes(names, *entry.second);
      for (const auto& entry : methods)
      {
        for (const JSONSchemaTypeDefinitionPtr& parameter : entry.second->parameters)
          CollectReferencedTypes(names, *parameter);
        CollectReferencedTypes(names, *entry.second->returns);
      }
      // An id can belong to a definition that is not registered; such names are skipped. A type
      // selected already is just set to the same pointer.
      for (const std::string& name : names)
      {
        const auto it = m_types.find(name);
        if (it != m_types.end())
          types[name] = it->second;
      }
    }
  }

  result["id"] = DescriptionId;
  result["version"] = CRpcCore::VersionText;
  result["description"] = "JSON-RPC API of VRIN";
  for (const auto& [name, type] : types)
  {
    CVariant& entry = result["types"][name];
    entry = CVariant(CVariant::VariantTypeObject);
    type->WriteDescription(false, true, true, withDescriptions, entry);
  }
  for (const auto& entry : methods)
  {
    // Matters for the unfiltered selection, which took in methods without this test; here hidden
    // ones are left out without an error.
    if (visible(*entry.second))
      WriteMethod(*entry.second, withDescriptions, withMetadata,
                  result["methods"][entry.second->name]);
  }
  for (const auto& [name, notification] : notifications)
    result["notifications"][name] = (*notification)[name];
  return Success;
}

} // namespace JSONRPC
