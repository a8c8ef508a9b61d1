#pragma once

#include "core/Variant.h"
#include "jsonrpc/lib/JSONRPCTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace JSONRPC
{

// The value types a schema accepts; a definition's type is a set of them.
enum SchemaTypeFlag : uint32_t
{
  Null = 0x01,
  String = 0x02,
  Number = 0x04,
  Integer = 0x08,
  Boolean = 0x10,
  Array = 0x20,
  Object = 0x40,
  Any = 0x80,
};
using SchemaTypeSet = uint32_t;

class JSONSchemaTypeDefinition;
using JSONSchemaTypeDefinitionPtr = std::shared_ptr<JSONSchemaTypeDefinition>;
// The registered type of a name, or none.
using SchemaTypeFinder = std::function<JSONSchemaTypeDefinitionPtr(const std::string& name)>;

// What ParseSchemaType clears and sets: a definition or a method definition.
struct SchemaParseOwner
{
  std::string waitingFor;
};

SchemaTypeSet SchemaTypeFromName(const std::string& name);
std::string SchemaTypeToText(SchemaTypeSet type);
void SchemaTypeToVariant(SchemaTypeSet type, CVariant& out);
const char* ValueKindName(CVariant::VariantType kind);
bool IsValueOfType(const CVariant& value, SchemaTypeSet type);
void SetDefaultForType(CVariant& value, SchemaTypeSet type);
inline bool HasSchemaType(SchemaTypeSet type, SchemaTypeSet flags)
{
  return (type & flags) == flags;
}
std::string StringOr(const CVariant& value, const std::string& fallback);

// One schema of the service description: a type, a parameter, a result or a
// nested schema. Shared by every holder; read-only once the registry has been
// filled and completed, so any number of threads may check values at once.
class JSONSchemaTypeDefinition : public SchemaParseOwner
{
public:
  std::string name;
  std::string id;
  JSONSchemaTypeDefinitionPtr reference;
  bool referenceCompleted = false;
  std::vector<JSONSchemaTypeDefinitionPtr> extendedTypes;
  std::string description;
  SchemaTypeSet type = Any;
  std::vector<JSONSchemaTypeDefinitionPtr> unionMembers;
  bool optional = true;
  CVariant defaultValue;
  double minimum;
  double maximum;
  bool exclusiveMinimum = false;
  bool exclusiveMaximum = false;
  uint32_t divisibleBy = 0;
  int32_t minLength = -1;
  int32_t maxLength = -1;
  std::vector<CVariant> enumValues;
  std::vector<JSONSchemaTypeDefinitionPtr> itemSchemas;
  uint32_t minItems = 0;
  uint32_t maxItems = 0;
  bool uniqueItems = false;
  std::vector<JSONSchemaTypeDefinitionPtr> additionalItemSchemas;
  std::map<std::string, JSONSchemaTypeDefinitionPtr> properties;
  bool allowsAdditionalProperties = false;
  JSONSchemaTypeDefinitionPtr additionalPropertiesSchema;

  JSONSchemaTypeDefinition();

  // Fills this definition from one schema object, named types found through
  // findType. False leaves it incomplete; waitingFor then names the missing
  // type when one was the cause.
  bool ParseFrom(const CVariant& schema, const SchemaTypeFinder& findType);
  // Redoes the "$ref" copy from the finished source.
  void CompleteFromReference(const JSONSchemaTypeDefinitionPtr& source);
  void AddProperty(const JSONSchemaTypeDefinitionPtr& child);
  void WriteDescription(bool withName, bool asNamedType, bool withRequired, bool withDescriptions,
                        CVariant& output) const;
  // Never writes the definition: one not yet completed from its reference is
  // checked as its completed copy would be.
  CallStatus CheckValue(const CVariant& value, CVariant& output, CVariant& errorData) const;

  // Deeper checks are refused. A value may be as deep as the parser allows,
  // and the recursive types of the description recurse about three times per
  // level of a filter: this takes every parsed filter, and the deepest check
  // fits in a few megabytes of stack even in the sanitizer build.
  static constexpr unsigned MaxCheckDepth = 1024;

private:
  // Where a check writes its "name" and "type", found on first use and kept
  // by a container whose members all write into the same error data.
  struct ErrorSlots
  {
    CVariant* name = nullptr;
    CVariant* type = nullptr;
  };

  // With deferEntry the "name" and "type" written on entry are written only
  // when the check fails; the caller writes them for a check that passed
  // when nothing overwrites them later.
  CallStatus CheckValueAt(const CVariant& value, CVariant& output, CVariant& errorData,
                          unsigned depth, ErrorSlots* slots = nullptr,
                          bool deferEntry = false) const;
  CallStatus CheckCompleted(const CVariant& value, CVariant& output, CVariant& errorData,
                            unsigned depth, ErrorSlots* slots, bool deferEntry) const;
  CallStatus CheckBody(const CVariant& value, CVariant& output, CVariant& errorData,
                       unsigned depth) const;
  void WriteEntry(CVariant& errorData, ErrorSlots* slots) const;
  // Whether the entry writes may wait: extended types overwrite them, and a
  // definition still to be completed is checked as another one.
  bool CanDeferEntry() const { return extendedTypes.empty() && (!reference || referenceCompleted); }
  CallStatus CheckArray(const CVariant& value, CVariant& output, CVariant& errorData,
                        unsigned depth) const;
  CallStatus CheckObject(const CVariant& value, CVariant& output, CVariant& errorData,
                         unsigned depth) const;
  CallStatus CheckScalar(const CVariant& value, CVariant& output, CVariant& errorData) const;
};

// Reads a "type" value, unions included, clearing and on a failed union
// member setting owner's waitingFor.
bool ParseSchemaType(const CVariant& typeValue,
                     std::vector<JSONSchemaTypeDefinitionPtr>& unionMembers, SchemaTypeSet& type,
                     SchemaParseOwner& owner, const SchemaTypeFinder& findType);

using DefinitionSet = std::unordered_set<const JSONSchemaTypeDefinition*>;

// Completes every referencing definition reachable from root (each reference
// before what copies from it), skipping those in seen.
void CompleteReferences(const JSONSchemaTypeDefinitionPtr& root, DefinitionSet& seen);
// Appends every definition reachable from root that is not in seen.
void CollectDefinitions(const JSONSchemaTypeDefinitionPtr& root,
                        std::vector<JSONSchemaTypeDefinitionPtr>& all, DefinitionSet& seen);

} // namespace JSONRPC
