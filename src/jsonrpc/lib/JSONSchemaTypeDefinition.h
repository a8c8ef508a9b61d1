#pragma once

#include "core/Variant.h"
#include "jsonrpc/lib/JSONRPCTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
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

SchemaTypeSet SchemaTypeFromName(std::string_view name);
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

// Values the definitions completed from one type share instead of copying
// them: written only while the definition that made them is parsed.
template<class Container>
class CSharedValues
{
public:
  CSharedValues& operator=(Container values)
  {
    m_values = std::make_shared<Container>(std::move(values));
    return *this;
  }
  const Container& Get() const { return m_values ? *m_values : None; }
  operator const Container&() const { return Get(); }
  auto begin() const { return Get().begin(); }
  auto end() const { return Get().end(); }
  // Checks ask this of every value: no look at a list that is not there.
  bool empty() const { return !m_values || m_values->empty(); }
  size_t size() const { return m_values ? m_values->size() : 0; }
  const auto& front() const { return Get().front(); }
  template<class Key>
  auto find(const Key& key) const
  {
    return Get().find(key);
  }
  template<class Key>
  const auto& at(const Key& key) const
  {
    return Get().at(key);
  }
  // Copies them first when another definition shares them.
  Container& Edit()
  {
    if (!m_values)
      m_values = std::make_shared<Container>();
    else if (m_values.use_count() > 1)
      m_values = std::make_shared<Container>(*m_values);
    return *m_values;
  }
  void clear() { m_values.reset(); }

private:
  // Made at start-up: a function's own static would be tested at each use.
  static inline const Container None{};

  std::shared_ptr<Container> m_values;
};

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
  double minimum;
  double maximum;
  bool exclusiveMinimum = false;
  bool exclusiveMaximum = false;
  uint32_t divisibleBy = 0;
  int32_t minLength = -1;
  int32_t maxLength = -1;
  CSharedValues<std::vector<CVariant>> enumValues;
  std::vector<JSONSchemaTypeDefinitionPtr> itemSchemas;
  uint32_t minItems = 0;
  uint32_t maxItems = 0;
  bool uniqueItems = false;
  std::vector<JSONSchemaTypeDefinitionPtr> additionalItemSchemas;
  CSharedValues<std::map<std::string, JSONSchemaTypeDefinitionPtr>> properties;
  bool allowsAdditionalProperties = false;
  JSONSchemaTypeDefinitionPtr additionalPropertiesSchema;
  // The last walk over the description that visited this definition.
  unsigned visitedBy = 0;

  JSONSchemaTypeDefinition();

  // Null when none was set.
  const CVariant& DefaultValue() const { return m_default ? *m_default : NoDefault; }
  void SetDefaultValue(CVariant value);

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
  // The same check of a value the caller gives up: where nothing of the
  // check reads the value once it is kept (a scalar, a list of scalars), it
  // becomes the output and is checked where it lies, copying nothing.
  CallStatus CheckOwnedValue(CVariant& value, CVariant& output, CVariant& errorData) const;

  // Deeper checks are refused. A value may be as deep as the parser allows,
  // and the recursive types of the description recurse about three times per
  // level of a filter: this takes every parsed filter, and the deepest check
  // fits in a few megabytes of stack even in the sanitizer build.
  static constexpr unsigned MaxCheckDepth = 1024;

private:
  // Shared with the definitions that refer to this one: an object type's
  // default holds a copy of every property's, too much to copy into each.
  std::shared_ptr<const CVariant> m_default;
  // A plain null: a copy of the constant null value refuses to be assigned.
  static inline const CVariant NoDefault{};
  // While the properties' defaults are gathered: what they give so far.
  const CVariant* m_defaultSoFar = nullptr;

  // Longest chain of references a check completes on its own.
  static constexpr unsigned MaxReferenceChain = 64;
  void CompleteFrom(const JSONSchemaTypeDefinitionPtr& source, unsigned depth);
  void CopyScalarsFrom(const JSONSchemaTypeDefinition& from);
  void CopyBodyFrom(const JSONSchemaTypeDefinition& from);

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
  // Whether a scalar check of an element of a list is only its copy.
  bool ChecksScalarInPlace() const
  {
    return CanDeferEntry() && unionMembers.empty() && (type & (Array | Object | Any)) == 0;
  }
  // Whether the value may be checked as its own output.
  bool ChecksInPlace() const;
  // Whether a union's own list check takes this list value as it came, so
  // that the copy a member checks it into is dropped.
  bool TakesListAsItCame(const CVariant& value) const;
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

// One walk over the definitions, visiting each once. Walks run with the
// registry held alone; the mark in each definition replaces a set of the
// thousands of definitions visited.
class CDefinitionWalk
{
public:
  CDefinitionWalk();
  // True the first time this walk meets definition.
  bool FirstVisit(JSONSchemaTypeDefinition& definition) const;

private:
  unsigned m_id;
};

// Completes every referencing definition reachable from root (each reference
// before what copies from it), skipping those the walk has visited.
void CompleteReferences(const JSONSchemaTypeDefinitionPtr& root, const CDefinitionWalk& walk);
// Drops what definition holds of others, so that definitions holding each
// other (a recursive type) are freed.
void ReleaseHeld(JSONSchemaTypeDefinition& definition);
// Releases what every definition reachable from root holds, those the walk
// has visited left out.
void ReleaseDefinitions(const JSONSchemaTypeDefinitionPtr& root, const CDefinitionWalk& walk);

} // namespace JSONRPC
