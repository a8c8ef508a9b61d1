#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"
#include "jsonrpc/lib/JSONSchemaTypeDefinition.h"

#include <memory>
#include <string>
#include <vector>

class CVariant;

namespace JSONRPC
{

// One method of the service description: what it needs of the transport and
// the client, its parameters and its result.
class MethodDefinition : public SchemaParseOwner
{
public:
  std::string name;
  MethodHandler handler = nullptr;
  int transports = Response;
  int permissions = ReadData;
  std::string description;
  std::vector<JSONSchemaTypeDefinitionPtr> parameters;
  JSONSchemaTypeDefinitionPtr returns = std::make_shared<JSONSchemaTypeDefinition>();

  bool ParseFrom(const CVariant& description, const SchemaTypeFinder& findType);
  // On Success outputParams is an object with one member per declared
  // parameter, whatever form the call used; on InvalidParams the error data.
  // consumed is params itself when the caller has no more use for it: its
  // values may then be moved into outputParams rather than copied.
  CallStatus CheckCall(const CVariant& params, ITransportLayer* transport, IClient* client,
                       bool isNotification, MethodHandler& handlerOut, CVariant& outputParams,
                       CVariant* consumed = nullptr) const;
};

// An object is searched by name only, an array by position only.
bool HasParameter(const std::string& name, const CVariant& params, unsigned position);
const CVariant& FetchParameter(const CVariant& params, const std::string& name, unsigned position);

} // namespace JSONRPC
