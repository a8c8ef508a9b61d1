/*
 * Reads one method of the service description into a MethodDefinition and checks calls against it.
 * Parsing takes the flags, the parameters in order and the result, and stops at the first part
 * that fails, passing the name of a missing type up through waitingFor. A check goes from the
 * transport to the client's permissions to the parameters. It hands back the handler and one
 * parameter object, with defaults filled in, or the error data in that object's place.
 */
#include "jsonrpc/lib/MethodDefinition.h"

#include "core/Log.h"
#include "core/Variant.h"
#include "jsonrpc/lib/IClient.h"
#include "jsonrpc/lib/ITransportLayer.h"

namespace JSONRPC
{
namespace
{

bool IsObject(const CVariant& value)
{
  return value.type() == CVariant::VariantTypeObject;
}

// Accepts one name or a list of names and joins their bits. An empty list gives 0, which CheckCall
// reads as no requirement.
template<class Convert>
int FlagsOf(const CVariant& names, Convert convert)
{
  if (!names.isArray())
    return convert(names.asString());
  int flags = 0;
  for (auto it = names.arrayBegin(); it != names.arrayEnd(); ++it)
    flags |= convert(it->asString());
  return flags;
}

// A parameter needs a string name and at least one of "type", "$ref" and "extends", and those
// present must have the right form: {"name": "x", "$ref": 5} is refused.
bool IsBadlyDefined(const CVariant& parameter)
{
  if (!IsObject(parameter) || !parameter.isMember("name") || !parameter["name"].isString())
    return true;
  const bool hasType = parameter.isMember("type");
  const bool hasRef = parameter.isMember("$ref");
  const bool hasExtends = parameter.isMember("extends");
  if (!hasType && !hasRef && !hasExtends)
    return true;
  if (hasType && !parameter["type"].isString() && !parameter["type"].isArray())
    return true;
  if (hasRef && !parameter["$ref"].isString())
    return true;
  return hasExtends && !parameter["extends"].isString() && !parameter["extends"].isArray();
}

} // namespace

bool HasParameter(const std::string& name, const CVariant& params, unsigned position)
{
  if (IsObject(params))
    return params.isMember(name);
  return params.isArray() && params.size() > position;
}

// The reference points into params, so it holds only as long as params does.
const CVariant& FetchParameter(const CVariant& params, const std::string& name, unsigned position)
{
  if (IsObject(params))
    return params[name];
  if (params.isArray())
    return params[position];
  return CVariant::ConstNullValue;
}

bool MethodDefinition::ParseFrom(const CVariant& schema, const SchemaTypeFinder& findType)
{
  transports = FlagsOf(schema["transport"], TransportCapabilityFromName);
  permissions = FlagsOf(schema["permission"], PermissionFlagFromName);
  description = StringOr(schema["description"], "");

  const CVariant& params = schema["params"];
  if (params.isArray())
  {
    for (auto it = params.arrayBegin(); it != params.arrayEnd(); ++it)
    {
      if (IsBadlyDefined(*it))
      {
        CLog::Log(LOGDEBUG, "JSONRPC: Method %s has a badly defined parameter", name.c_str());
        return false;
      }
      auto parameter = std::make_shared<JSONSchemaTypeDefinition>();
      parameter->name = StringOr((*it)["name"], "");
      if (!parameter->ParseFrom(*it, findType))
      {
        waitingFor = parameter->waitingFor;
        return false;
      }
      // Parameters are appended to what is there, so parse into a fresh definition; their order is
      // the order of a call by position.
      parameters.push_back(std::move(parameter));
    }
  }

  const CVariant& result = schema["returns"];
  if (!schema.isMember("returns"))
  {
    returns->type = Null;
    return true;
  }
  // A bare string names a type. Passing *this as the owner sets this method's waitingFor directly,
  // so nothing is copied up as it is below.
  if (result.isString())
    return ParseSchemaType(result, returns->unionMembers, returns->type, *this, findType);
  if (!returns->ParseFrom(result, findType))
  {
    waitingFor = returns->waitingFor;
    return false;
  }
  return true;
}

CallStatus MethodDefinition::CheckCall(const CVariant& params, ITransportLayer* transport,
                                       IClient* client, bool isNotification,
                                       MethodHandler& handlerOut, CVariant& outputParams,
                                       CVariant* consumed) const
{
  // All required bits must be present, not just one: needing 3 from a transport that offers 1
  // gives 1, which is not 3.
  if (transport == nullptr || (transports & transport->GetCapabilities()) != transports)
    return MethodNotFound;
  if (client == nullptr || (permissions & client->GetPermissionFlags()) != permissions)
    return BadClientPermission;
  // Methods that read data cannot be called without an "id".
  if (isNotification && (permissions & OperationPermissionNotification) != permissions)
    return BadClientPermission;

  // Set only after the permission checks, so a refusal above leaves handlerOut as the caller
  // passed it.
  handlerOut = handler;
  // The error object is made only for a call that fails: most pass.
  CVariant stack;
  bool stackUsed = false;
  // Replaces the parameters gathered so far with the error data and moves stack away, so a call
  // must return right after it.
  const auto fail = [&](CallStatus status, const char* message) {
    CVariant errorData(CVariant::VariantTypeObject);
    errorData["method"] = name;
    if (stackUsed)
      errorData["stack"] = std::move(stack);
    if (message != nullptr)
      errorData["message"] = message;
    outputParams = std::move(errorData);
    return status;
  };
  if (!IsObject(outputParams))
    outputParams = CVariant(CVariant::VariantTypeObject);

  unsigned handled = 0;
  for (unsigned i = 0; i < parameters.size(); ++i)
  {
    const JSONSchemaTypeDefinition& parameter = *parameters[i];
    CallStatus status = Success;
    if (HasParameter(parameter.name, params, i))
    {
      stackUsed = true;
      // The value may be moved out, but its slot stays in the container, so params.size() below
      // still counts it.
      if (consumed != nullptr)
        status = parameter.CheckOwnedValue(IsObject(*consumed) ? (*consumed)[parameter.name]
                                                               : (*consumed)[i],
                                           outputParams[parameter.name], stack);
      else
        status = parameter.CheckValue(FetchParameter(params, parameter.name, i),
                                      outputParams[parameter.name], stack);
      // Defaults are not counted, since handled is compared with what the caller sent.
      if (status == Success)
        ++handled;
    }
    else if (parameter.optional)
      outputParams[parameter.name] = parameter.DefaultValue();
    else
    {
      stackUsed = true;
      stack["name"] = parameter.name;
      SchemaTypeToVariant(parameter.type, stack["type"]);
      stack["message"] = "Missing parameter";
      status = InvalidParams;
    }
    if (status != Success)
      return fail(status, nullptr);
  }

  // Three values sent by position to a method with two parameters give handled 2 against size 3. A
  // misspelt name in an object is caught the same way, unless a missing required parameter has
  // already failed the call.
  const bool counted = IsObject(params) || params.isArray() || params.isString();
  if (counted && handled < params.size())
    return fail(InvalidParams, "Too many parameters");
  return Success;
}

} // namespace JSONRPC
