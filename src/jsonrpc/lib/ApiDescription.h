#pragma once

#include "core/Variant.h"
#include "jsonrpc/lib/JSONRPCTypes.h"
#include "jsonrpc/lib/JSONSchemaTypeDefinition.h"
#include "jsonrpc/lib/MethodDefinition.h"
#include "jsonrpc/lib/RegistryLock.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace JSONRPC
{

// A definition parked until the type it names is registered.
struct IncompleteDefinition
{
  enum Kind
  {
    TypeDefinition,
    MethodDefinitionKind,
  };
  std::string text;
  Kind kind = TypeDefinition;
  MethodHandler handler = nullptr;
};

// The service description: named types, methods with their handlers and
// notifications. A definition that names a type not registered yet is parked
// and added again when that type arrives.
//
// Requests check calls while a profile switch may empty and refill the
// description with the transports still up: checks share a lock, filling and
// emptying take it alone, so a call waits instead of meeting half a table.
class CApiDescription
{
public:
  CApiDescription() = default;
  ~CApiDescription();
  CApiDescription(const CApiDescription&) = delete;
  CApiDescription& operator=(const CApiDescription&) = delete;

  bool AddTypeDefinition(std::string text);
  // Without a handler the method is refused until the method table exists.
  bool AddMethodDefinition(std::string text, MethodHandler handler);
  bool AddNotificationDefinition(std::string text);
  // A string enumeration known only at run time; false unless every value is
  // a string.
  bool AddEnumType(const std::string& name, std::vector<CVariant> values);

  // Completes every definition that copied a type through "$ref" from the
  // finished type. The filling calls it once at its end, before any request
  // is served, so that checks only ever read the definitions.
  void CompleteDefinitions();

  JSONSchemaTypeDefinitionPtr FindType(const std::string& name) const;
  // methodName is lower-cased by the caller.
  // consumed as for MethodDefinition::CheckCall.
  CallStatus CheckMethodCall(const std::string& methodName, const CVariant& params,
                             ITransportLayer* transport, IClient* client, bool isNotification,
                             MethodHandler& handlerOut, CVariant& outputParams,
                             CVariant* consumed = nullptr) const;

  // The description as a client sees it (JSONRPC.Introspect): every type and
  // notification and the methods it may call, or what one filter selects
  // with, when asked, the types it reaches. InvalidParams when the filter
  // selects nothing.
  CallStatus BuildIntrospection(CVariant& result, ITransportLayer* transport, IClient* client,
                                bool withDescriptions, bool withMetadata, bool filterByTransport,
                                const std::string& filterId, const std::string& filterType,
                                bool withReferences) const;

  void ClearAll();

private:
  static bool PrepareDefinitionText(std::string& text, CVariant& description, std::string& name);
  bool AddType(std::string text);
  bool AddMethod(std::string text, MethodHandler handler);
  void RegisterType(const JSONSchemaTypeDefinitionPtr& type);
  void Park(const std::string& awaited, IncompleteDefinition definition);
  JSONSchemaTypeDefinitionPtr FindTypeHeld(const std::string& name) const;
  SchemaTypeFinder Finder() const;

  mutable CRegistryLock m_lock;
  std::unordered_map<std::string, JSONSchemaTypeDefinitionPtr> m_types;
  std::map<std::string, MethodDefinition> m_methods;
  std::map<std::string, CVariant> m_notifications;
  std::map<std::string, std::vector<IncompleteDefinition>> m_incomplete;
};

// Appends the ids of the named types reachable from definition that names
// does not hold yet; a type already listed is not entered again, so cycles
// end.
void CollectReferencedTypes(std::vector<std::string>& names,
                            const JSONSchemaTypeDefinition& definition);

} // namespace JSONRPC
