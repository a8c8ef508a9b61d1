/*
 * Parses JSON schemas into a graph of shared definitions, checks values against them and writes
 * them out as a description. ParseFrom names an unknown type in waitingFor; for a "$ref" it takes
 * over only what is needed at once, and CompleteReferences copies the rest later. A check runs
 * from CheckValueAt through CheckCompleted and CheckBody to the array, object or scalar check,
 * which builds the output and the error data. Definitions may hold each other in cycles, so
 * completion and release use a CDefinitionWalk that enters each one once.
 */
#include "jsonrpc/lib/JSONSchemaTypeDefinition.h"

#include "core/Log.h"
#include "core/TextUtils.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace JSONRPC
{
namespace
{

constexpr double LowestDouble = std::numeric_limits<double>::lowest();
constexpr double HighestDouble = std::numeric_limits<double>::max();
constexpr double LowestInt32 = -2147483648.0;
constexpr double HighestInt32 = 2147483647.0;

// The position of a name is the bit number of its type: "string" at position 1 stands for 1u << 1.
// This table and SchemaTypeViews must both keep the order of the type flags, or parsing, messages
// and descriptions would name the wrong type.
constexpr const char* const SchemaTypeNames[] = {"null",    "string", "number", "integer",
                                                 "boolean", "array",  "object", "any"};

bool IsObject(const CVariant& value)
{
  return value.type() == CVariant::VariantTypeObject;
}

bool IsBoolean(const CVariant& value)
{
  return value.type() == CVariant::VariantTypeBoolean;
}

// The members a schema's parse reads, found in one pass over its members
// instead of one look-up each.
class CSchemaKeys
{
public:
  // In the order the description uses them most: the search stops at the
  // first match.
  enum Key
  {
    Type,
    Ref,
    Description,
    Required,
    Default,
    Properties,
    Items,
    Enum,
    Id,
    Extends,
    Minimum,
    Maximum,
    AdditionalProperties,
    UniqueItems,
    AdditionalItems,
    MinItems,
    MaxItems,
    ExclusiveMinimum,
    ExclusiveMaximum,
    DivisibleBy,
    MinLength,
    MaxLength,
    KeyCount
  };

  // Keeps pointers into the schema, which must therefore outlive this object and stay unchanged
  // while it is in use. A schema that is not an object leaves the slots empty, so every look-up
  // answers null.
  explicit CSchemaKeys(const CVariant& schema)
  {
    // Must follow the order of Key: a match at position k fills the slot of key k.
    static constexpr std::string_view Names[KeyCount] = {"type",
                                                         "$ref",
                                                         "description",
                                                         "required",
                                                         "default",
                                                         "properties",
                                                         "items",
                                                         "enum",
                                                         "id",
                                                         "extends",
                                                         "minimum",
                                                         "maximum",
                                                         "additionalProperties",
                                                         "uniqueItems",
                                                         "additionalItems",
                                                         "minItems",
                                                         "maxItems",
                                                         "exclusiveMinimum",
                                                         "exclusiveMaximum",
                                                         "divisibleBy",
                                                         "minLength",
                                                         "maxLength"};
    if (!IsObject(schema))
      return;
    for (auto it = schema.memberBegin(); it != schema.memberEnd(); ++it)
    {
      const std::string_view key = it->first;
      for (unsigned k = 0; k < KeyCount; ++k)
      {
        if (key == Names[k])
        {
          m_found[k] = &it->second;
          break;
        }
      }
    }
  }

  // Tells an absent member from one that is present with a null value; operator[] answers null for
  // both.
  bool Has(Key key) const { return m_found[key] != nullptr; }
  const CVariant& operator[](Key key) const
  {
    return m_found[key] != nullptr ? *m_found[key] : CVariant::ConstNullValue;
  }

private:
  const CVariant* m_found[KeyCount] = {};
};

bool Contains(const std::vector<CVariant>& values, const CVariant& value)
{
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The allowed values of a type, through references not completed yet: the
// parse copies none of them.
const std::vector<CVariant>& EnumerationOf(const JSONSchemaTypeDefinition& type)
{
  const JSONSchemaTypeDefinition* body = &type;
  // Stops at a definition that is complete, has no reference or refers to itself. The step limit
  // ends the walk when references form a longer ring, such as A to B and back to A.
  for (unsigned step = 0;
       step < 64 && body->reference && !body->referenceCompleted && body->reference.get() != body;
       ++step)
    body = body->reference.get();
  return body->enumValues;
}

// Folds only ASCII A to Z, whatever the locale; the bytes of multi-byte UTF-8 characters pass
// unchanged.
std::string Lower(std::string text)
{
  for (char& c : text)
  {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A double as a whole number for a message, saturated instead of undefined
// beyond the range.
long long Truncated(double value)
{
  if (std::isnan(value))
    return 0;
  if (value <= static_cast<double>(std::numeric_limits<long long>::min()))
    return std::numeric_limits<long long>::min();
  // The largest long long, 2^63 - 1, has no exact double and rounds up to 2^63. The comparison
  // therefore also catches 2^63 itself, whose cast would be undefined.
  if (value >= static_cast<double>(std::numeric_limits<long long>::max()))
    return std::numeric_limits<long long>::max();
  return static_cast<long long>(value);
}

const char* Inclusion(bool exclusive)
{
  return exclusive ? "exclusive" : "inclusive";
}

// The error data of the elements of an array is written again for every
// element, mostly with what it holds already: a text is only replaced when
// it differs.
void SetText(CVariant& slot, std::string_view text)
{
  if (slot.isString() && std::string_view(slot.c_str(), slot.size()) == text)
    return;
  slot = CVariant(text.data(), text.size());
}

constexpr std::string_view SchemaTypeViews[] = {"null",    "string", "number", "integer",
                                                "boolean", "array",  "object", "any"};

// True when slot already holds what SchemaTypeToVariant writes for type.
bool HoldsType(const CVariant& slot, SchemaTypeSet type)
{
  if (!slot.isArray())
    return false;
  // Counts the names matched so far while the bits are walked in the order SchemaTypeToVariant
  // writes them. For string and integer together only ["string", "integer"] passes; a name too
  // few, too many or out of place fails.
  unsigned index = 0;
  for (unsigned bit = 0; bit < 8; ++bit)
  {
    if ((type & (1u << bit)) == 0)
      continue;
    if (index >= slot.size())
      return false;
    const CVariant& name = slot[index++];
    if (!name.isString() || std::string_view(name.c_str(), name.size()) != SchemaTypeViews[bit])
      return false;
  }
  return index == slot.size();
}

void WriteType(SchemaTypeSet type, CVariant& slot)
{
  // type & (type - 1) clears the lowest set bit, so zero remains only if a single bit was set: 8 &
  // 7 is 0, but 10 & 9 is 8. The test for zero comes first because __builtin_ctz is undefined for
  // it.
  if (type != 0 && (type & (type - 1)) == 0)
  {
    const unsigned bit = static_cast<unsigned>(__builtin_ctz(type));
    if (bit < 8)
    {
      SetText(slot, SchemaTypeViews[bit]);
      return;
    }
  }
  if (!HoldsType(slot, type))
    SchemaTypeToVariant(type, slot);
}

// Error data that is thrown away: the shared null takes no writes.
CVariant& DiscardedErrors()
{
  // Recognised by its address, not by being null, so a real error object that is still null does
  // get its entries. The discarded output is the same object.
  return CVariant::ConstNullValue;
}

// An output that is thrown away, for a check that only decides: the shared
// null takes no writes, so nothing is built. Checks that read their output
// back (a list checked in place, a uniqueness test) decide on the value.
CVariant& DiscardedOutput()
{
  return CVariant::ConstNullValue;
}

bool IsDiscarded(const CVariant& output)
{
  return &output == &DiscardedOutput();
}

// Sets only "message"; "name" and "type" come from WriteEntry. A check further out may replace the
// message with its own, as the one for extended types does.
CallStatus Fail(CVariant& errorData, const std::string& message)
{
  errorData["message"] = message;
  return InvalidParams;
}

// Depends on the order of the values mixed in, so [1, 2] and [2, 1] normally end with different
// hashes.
size_t Mix(size_t seed, size_t value)
{
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Consistent with CVariant equality: equal values hash alike.
size_t HashValue(const CVariant& value)
{
  // The kind goes into every hash, so a signed 5 and an unsigned 5 normally land in different
  // buckets and FindDuplicate does not compare them. That is right only as long as CVariant
  // equality keeps the kinds apart too.
  const size_t kind = static_cast<size_t>(value.type());
  switch (value.type())
  {
    case CVariant::VariantTypeInteger:
      return Mix(kind, std::hash<int64_t>{}(value.asInteger()));
    case CVariant::VariantTypeUnsignedInteger:
      return Mix(kind, std::hash<uint64_t>{}(value.asUnsignedInteger()));
    case CVariant::VariantTypeBoolean:
      return Mix(kind, value.asBoolean() ? 1 : 0);
    case CVariant::VariantTypeString:
      return Mix(kind,
                 std::hash<std::string_view>{}(std::string_view(value.c_str(), value.size())));
    case CVariant::VariantTypeWideString:
      return Mix(kind, std::hash<std::wstring>{}(value.asWideString()));
    case CVariant::VariantTypeDouble:
    {
      const double number = value.asDouble();
      // 0.0 and -0.0 are equal.
      return Mix(kind, number == 0.0 ? 0 : std::hash<double>{}(number));
    }
    case CVariant::VariantTypeArray:
    {
      size_t seed = Mix(kind, value.size());
      for (auto it = value.arrayBegin(); it != value.arrayEnd(); ++it)
        seed = Mix(seed, HashValue(*it));
      return seed;
    }
    case CVariant::VariantTypeObject:
    {
      size_t seed = Mix(kind, value.size());
      // Members are mixed in as they are iterated, so equal objects must yield them in the same
      // order. CheckObject relies on that key order as well.
      for (auto it = value.memberBegin(); it != value.memberEnd(); ++it)
        seed = Mix(Mix(seed, std::hash<std::string>{}(it->first)), HashValue(it->second));
      return seed;
    }
    default:
      return kind;
  }
}

// The first pair i < j of equal elements in the order of a pairwise scan:
// the smallest i that has a later equal element, with its first such j.
// Found through hashes, so a long list of distinct elements costs one pass.
bool FindDuplicate(const CVariant& array, unsigned& first, unsigned& second)
{
  const unsigned count = array.size();
  std::unordered_map<size_t, std::vector<unsigned>> byHash;
  std::vector<size_t> hashes(count);
  byHash.reserve(count);
  for (unsigned i = 0; i < count; ++i)
  {
    hashes[i] = HashValue(array[i]);
    // Indices are appended in rising order, which the binary search below needs.
    byHash[hashes[i]].push_back(i);
  }
  for (unsigned i = 0; i < count; ++i)
  {
    const std::vector<unsigned>& same = byHash[hashes[i]];
    // Starts behind i itself, so only later elements are compared. For [3, 5, 5, 3] the search at
    // i = 0 already finds index 3, and the answer is the pair 0 and 3, not 1 and 2.
    for (auto it = std::upper_bound(same.begin(), same.end(), i); it != same.end(); ++it)
    {
      // Equal hashes may be a collision, so the values themselves decide.
      if (array[i] == array[*it])
      {
        first = i;
        second = *it;
        return true;
      }
    }
  }
  return false;
}

} // namespace

SchemaTypeSet SchemaTypeFromName(std::string_view name)
{
  // Stops before "any", which the fallback covers. An unknown name gives Any as well and does not
  // fail the parse.
  for (unsigned bit = 0; bit < 7; ++bit)
  {
    if (name == SchemaTypeNames[bit])
      return 1u << bit;
  }
  return Any;
}

std::string SchemaTypeToText(SchemaTypeSet type)
{
  std::string text;
  unsigned count = 0;
  for (unsigned bit = 0; bit < 8; ++bit)
  {
    if ((type & (1u << bit)) == 0)
      continue;
    if (count++ > 0)
      text += ", ";
    text += SchemaTypeNames[bit];
  }
  // Several names come out in brackets, as [string, integer], a single one bare, and an empty set
  // as an empty text.
  return count >= 2 ? "[" + text + "]" : text;
}

void SchemaTypeToVariant(SchemaTypeSet type, CVariant& out)
{
  // One name is the common case: no array on the way.
  if (type != 0 && (type & (type - 1)) == 0)
  {
    for (unsigned bit = 0; bit < 8; ++bit)
    {
      if (type == (1u << bit))
      {
        out = SchemaTypeNames[bit];
        return;
      }
    }
  }
  out = CVariant(CVariant::VariantTypeArray);
  for (unsigned bit = 0; bit < 8; ++bit)
  {
    if ((type & (1u << bit)) != 0)
      out.push_back(SchemaTypeNames[bit]);
  }
  // Reached with one name when a known bit stands beside bits outside the eight names. The element
  // is copied into a temporary first, because the assignment replaces the array that holds it.
  if (out.size() == 1)
    out = CVariant(out[0u]);
}

const char* ValueKindName(CVariant::VariantType kind)
{
  switch (kind)
  {
    case CVariant::VariantTypeInteger:
    case CVariant::VariantTypeUnsignedInteger:
      return "integer";
    case CVariant::VariantTypeBoolean:
      return "boolean";
    case CVariant::VariantTypeString:
      return "string";
    case CVariant::VariantTypeDouble:
      return "number";
    case CVariant::VariantTypeArray:
      return "array";
    case CVariant::VariantTypeObject:
      return "object";
    case CVariant::VariantTypeNull:
    case CVariant::VariantTypeConstNull:
      return "null";
    default:
      return "unknown";
  }
}

bool IsValueOfType(const CVariant& value, SchemaTypeSet type)
{
  const CVariant::VariantType kind = value.type();
  if ((type & Any) != 0)
    return true;
  if ((type & String) != 0 && kind == CVariant::VariantTypeString)
    return true;
  // A number type takes whole numbers too, while the integer test below refuses every double, even
  // 3.0.
  if ((type & Number) != 0 &&
      (kind == CVariant::VariantTypeInteger || kind == CVariant::VariantTypeUnsignedInteger ||
       kind == CVariant::VariantTypeDouble))
    return true;
  if ((type & Integer) != 0 &&
      (kind == CVariant::VariantTypeInteger || kind == CVariant::VariantTypeUnsignedInteger))
    return true;
  if ((type & Boolean) != 0 && kind == CVariant::VariantTypeBoolean)
    return true;
  if ((type & Array) != 0 && kind == CVariant::VariantTypeArray)
    return true;
  if ((type & Object) != 0 && kind == CVariant::VariantTypeObject)
    return true;
  // Null passes for every type, so callers have to deal with it: CheckBody refuses it in its next
  // step unless the type includes Null, while ParseFrom accepts it as a default.
  return value.isNull();
}

void SetDefaultForType(CVariant& value, SchemaTypeSet type)
{
  // Matches one exact type. A set of several types, such as string and integer together, takes the
  // last branch and starts as null.
  switch (type)
  {
    case String:
      value = "";
      break;
    case Number:
      value = 0.0;
      break;
    case Integer:
      value = static_cast<int64_t>(0);
      break;
    case Boolean:
      value = false;
      break;
    case Array:
      value = CVariant(CVariant::VariantTypeArray);
      break;
    case Object:
      value = CVariant(CVariant::VariantTypeObject);
      break;
    default:
      value = CVariant(CVariant::VariantTypeNull);
      break;
  }
}

std::string StringOr(const CVariant& value, const std::string& fallback)
{
  return value.isString() ? value.asString() : fallback;
}

// Starts with the widest range a double has, so every finite number lies within it.
// WriteDescription leaves out the bound of a number type that still has this value.
JSONSchemaTypeDefinition::JSONSchemaTypeDefinition() : minimum(LowestDouble), maximum(HighestDouble)
{}

// The value is const once stored, so definitions that copy the pointer can share it. Setting a new
// default replaces only this definition's pointer and leaves the other holders as they are.
void JSONSchemaTypeDefinition::SetDefaultValue(CVariant value)
{
  m_default = std::make_shared<const CVariant>(std::move(value));
}

namespace
{

// The default of each type, made once: most definitions have one of these.
std::shared_ptr<const CVariant> TypeDefault(SchemaTypeSet type)
{
  static const auto defaults = [] {
    std::vector<std::pair<SchemaTypeSet, std::shared_ptr<const CVariant>>> made;
    for (SchemaTypeSet one : {Null, String, Number, Integer, Boolean, Array, Object, Any})
    {
      CVariant value;
      SetDefaultForType(value, one);
      made.emplace_back(one, std::make_shared<const CVariant>(std::move(value)));
    }
    return made;
  }();
  for (const auto& [one, value] : defaults)
  {
    if (one == type)
      return value;
  }
  // A set of several types has no shared entry above and gets a null of its own.
  CVariant value;
  SetDefaultForType(value, type);
  return std::make_shared<const CVariant>(std::move(value));
}

} // namespace

// Reads a "type" keyword. A text names one type; an array makes a union whose members are appended
// to unionMembers and whose type is all their bits together, so ["string", "integer"] gives two
// members and both bits. When the result is false, owner.waitingFor names the type to wait for or
// is empty if the schema itself is invalid; unionMembers may then be partly filled.
bool ParseSchemaType(const CVariant& typeValue,
                     std::vector<JSONSchemaTypeDefinitionPtr>& unionMembers, SchemaTypeSet& type,
                     SchemaParseOwner& owner, const SchemaTypeFinder& findType)
{
  owner.waitingFor.clear();
  type = Any;
  if (typeValue.isArray())
  {
    // An empty array leaves Any and no members, so later checks do not treat the definition as a
    // union.
    if (typeValue.empty())
      return true;
    SchemaTypeSet accumulated = 0;
    for (auto it = typeValue.arrayBegin(); it != typeValue.arrayEnd(); ++it)
    {
      auto member = std::make_shared<JSONSchemaTypeDefinition>();
      if (it->isString())
        member->type = SchemaTypeFromName(it->asStringView());
      else if (IsObject(*it))
      {
        if (!member->ParseFrom(*it, findType))
        {
          owner.waitingFor = member->waitingFor;
          CLog::Log(LOGERROR, "JSONRPC: Invalid type schema in union type definition");
          return false;
        }
      }
      else
      {
        CLog::Log(LOGWARNING, "JSONRPC: Invalid type in union type definition");
        return false;
      }
      member->optional = false;
      // A member given as "$ref" already has its type bits here, because ParseFrom takes them over
      // at once and does not leave them to the completion.
      accumulated |= member->type;
      unionMembers.push_back(std::move(member));
    }
    if (accumulated != 0)
      type = accumulated;
    return true;
  }
  if (typeValue.isString())
  {
    type = SchemaTypeFromName(typeValue.asStringView());
    return true;
  }
  return false;
}

// Fills the definition in one of three ways: "$ref" takes over another type and returns early,
// "extends" takes the type from the bases, and otherwise "type" decides. The type bits then select
// which further keywords are read. A false result leaves the definition half filled and fit only
// to be dropped; waitingFor names the missing type, or stays empty when waiting would not help.
bool JSONSchemaTypeDefinition::ParseFrom(const CVariant& schema, const SchemaTypeFinder& findType)
{
  const CSchemaKeys keys(schema);
  // Only the boolean true makes a definition required; an absent "required" or one of another kind
  // leaves it optional.
  optional = !(IsBoolean(keys[CSchemaKeys::Required]) && keys[CSchemaKeys::Required].asBoolean());

  if (keys.Has(CSchemaKeys::Ref) && keys[CSchemaKeys::Ref].isString())
  {
    const std::string target = keys[CSchemaKeys::Ref].asString();
    // An empty target fails without a look-up, and waitingFor then stays empty, so there is no
    // type to wait for.
    const JSONSchemaTypeDefinitionPtr found = target.empty() ? nullptr : findType(target);
    if (!found)
    {
      CLog::Log(LOGDEBUG, "JSONRPC: JSON schema type %s references an unknown type %s",
                name.c_str(), target.c_str());
      waitingFor = target;
      return false;
    }
    // Only what the parsing of its holders reads, and nothing the schema
    // gives itself: the rest comes with the completion.
    const bool other = found.get() != this;
    // A type may refer to itself while it is being parsed; there is nothing to copy then.
    // Otherwise the scalars come first, since the default below is tested against the type they
    // bring.
    if (other)
      CopyScalarsFrom(*found);
    const CVariant& ownDescription = keys[CSchemaKeys::Description];
    if (ownDescription.isString())
      description = ownDescription.asStringView();
    else if (other)
      description = found->description;
    // A default beside "$ref" wins if it fits the referenced type and its enum. With an enum of
    // "a" and "b", a given "c" is passed over and the default of the source is used.
    const CVariant& given = keys[CSchemaKeys::Default];
    const std::vector<CVariant>& allowed = EnumerationOf(*found);
    if (keys.Has(CSchemaKeys::Default) && IsValueOfType(given, type) &&
        (allowed.empty() || Contains(allowed, given)))
      SetDefaultValue(given);
    else if (other && found->m_defaultSoFar != nullptr)
      SetDefaultValue(*found->m_defaultSoFar);
    else if (other)
      m_default = found->m_default;
    // Holds the source alive and marks the rest as outstanding: until referenceCompleted is set,
    // the enum, item and property lists of the source are not in this definition.
    reference = found;
    return true;
  }

  if (keys.Has(CSchemaKeys::Id) && keys[CSchemaKeys::Id].isString())
    id = keys[CSchemaKeys::Id].asString();

  description = StringOr(keys[CSchemaKeys::Description], "");

  if (keys.Has(CSchemaKeys::Extends))
  {
    const CVariant& extends = keys[CSchemaKeys::Extends];
    if (extends.isString())
    {
      const std::string target = extends.asString();
      if (!target.empty())
      {
        const JSONSchemaTypeDefinitionPtr found = findType(target);
        if (!found)
        {
          CLog::Log(LOGDEBUG, "JSONRPC: JSON schema type %s extends an unknown type %s",
                    name.c_str(), target.c_str());
          waitingFor = target;
          return false;
        }
        // Only the type is taken over. The limits and properties of the base stay there and are
        // applied at check time, when CheckBody runs each entry of extendedTypes.
        type = found->type;
        extendedTypes.push_back(found);
      }
    }
    else if (extends.isArray())
    {
      SchemaTypeSet accumulated = Any;
      for (unsigned i = 0; i < extends.size(); ++i)
      {
        const std::string target = StringOr(extends[i], "");
        if (target.empty())
          continue;
        const JSONSchemaTypeDefinitionPtr found = findType(target);
        if (!found)
        {
          extendedTypes.clear();
          CLog::Log(LOGDEBUG, "JSONRPC: JSON schema type %s extends an unknown type %s",
                    name.c_str(), target.c_str());
          waitingFor = target;
          return false;
        }
        // The sets have to be equal, not merely overlap: a number base beside an integer base ends
        // the parse. waitingFor is not set in that case, as no type arriving later would change
        // the outcome.
        if (i == 0)
          accumulated = found->type;
        else if (found->type != accumulated)
        {
          extendedTypes.clear();
          CLog::Log(LOGDEBUG,
                    "JSONRPC: JSON schema type %s extends multiple JSON schema types of "
                    "mismatching types",
                    name.c_str());
          return false;
        }
        extendedTypes.push_back(found);
      }
      type = accumulated;
    }
  }

  // With bases at hand the "type" keyword is not read, since they have already given the type.
  if (extendedTypes.empty() &&
      !ParseSchemaType(keys[CSchemaKeys::Type], unionMembers, type, *this, findType))
    return false;

  if (HasSchemaType(type, Object))
  {
    const CVariant& declared = keys[CSchemaKeys::Properties];
    if (IsObject(declared))
    {
      CVariant built = DefaultValue();
      // A property naming this type while it is parsed takes the default
      // built so far.
      struct SoFar
      {
        const CVariant*& slot;
        // soFar is declared after built and so destroyed before it: the pointer is null again
        // before its target goes, on the early returns too.
        ~SoFar() { slot = nullptr; }
      } soFar{m_defaultSoFar};
      m_defaultSoFar = &built;
      for (auto it = declared.memberBegin(); it != declared.memberEnd(); ++it)
      {
        auto child = std::make_shared<JSONSchemaTypeDefinition>();
        child->name = it->first;
        if (!child->ParseFrom(it->second, findType))
        {
          waitingFor = child->waitingFor;
          return false;
        }
        if (built.isNull())
          built = CVariant(CVariant::VariantTypeObject);
        // Collects the defaults of the members into the default of the object: "start" with
        // default 0 and "end" with default -1 give {"end": -1, "start": 0}. Required members are
        // included as well.
        built[it->first] = child->DefaultValue();
        AddProperty(child);
      }
      if (!built.isNull())
        SetDefaultValue(std::move(built));
    }
    // Without the keyword extra members are allowed, with a blank schema to hold them to. The
    // value false drops that schema, and an object is parsed into it. CheckObject accepts extras
    // only if both the flag and the schema are there.
    allowsAdditionalProperties = true;
    additionalPropertiesSchema = std::make_shared<JSONSchemaTypeDefinition>();
    if (keys.Has(CSchemaKeys::AdditionalProperties))
    {
      const CVariant& additional = keys[CSchemaKeys::AdditionalProperties];
      if (IsBoolean(additional))
      {
        allowsAdditionalProperties = additional.asBoolean();
        if (!allowsAdditionalProperties)
          additionalPropertiesSchema.reset();
      }
      else if (IsObject(additional))
      {
        if (!additionalPropertiesSchema->ParseFrom(additional, findType))
        {
          // Has to be read before the reset below, which frees the schema holding the name.
          waitingFor = additionalPropertiesSchema->waitingFor;
          allowsAdditionalProperties = false;
          additionalPropertiesSchema.reset();
          CLog::Log(LOGDEBUG, "JSONRPC: Invalid additionalProperties schema definition in type %s",
                    name.c_str());
          return false;
        }
      }
      else
      {
        CLog::Log(LOGDEBUG, "JSONRPC: Invalid additionalProperties definition in type %s",
                  name.c_str());
        return false;
      }
    }
  }

  if (HasSchemaType(type, Array))
  {
    uniqueItems = IsBoolean(keys[CSchemaKeys::UniqueItems]) &&
                  keys[CSchemaKeys::UniqueItems].asBoolean();

    if (keys.Has(CSchemaKeys::AdditionalItems))
    {
      const CVariant& additional = keys[CSchemaKeys::AdditionalItems];
      if (IsObject(additional))
      {
        auto child = std::make_shared<JSONSchemaTypeDefinition>();
        if (!child->ParseFrom(additional, findType))
        {
          CLog::Log(LOGDEBUG, "JSONRPC: Invalid \"additionalItems\" value for type %s",
                    name.c_str());
          waitingFor = child->waitingFor;
          return false;
        }
        additionalItemSchemas.push_back(std::move(child));
      }
      else if (additional.isArray())
      {
        // Each entry is an alternative, not a position: CheckArray accepts an extra element as
        // soon as one of these schemas does.
        for (unsigned i = 0; i < additional.size(); ++i)
        {
          auto child = std::make_shared<JSONSchemaTypeDefinition>();
          if (!child->ParseFrom(additional[i], findType))
          {
            CLog::Log(LOGDEBUG, "JSONRPC: Invalid \"additionalItems\" value (item %u) for type %s",
                      i, name.c_str());
            waitingFor = child->waitingFor;
            return false;
          }
          additionalItemSchemas.push_back(std::move(child));
        }
      }
      else if (!IsBoolean(additional))
      {
        CLog::Log(LOGDEBUG, "JSONRPC: Invalid \"additionalItems\" definition for type %s",
                  name.c_str());
        return false;
      }
    }

    const CVariant& items = keys[CSchemaKeys::Items];
    if (IsObject(items))
    {
      auto child = std::make_shared<JSONSchemaTypeDefinition>();
      if (!child->ParseFrom(items, findType))
      {
        CLog::Log(LOGDEBUG, "JSONRPC: Invalid item definition in \"items\" for type %s",
                  name.c_str());
        waitingFor = child->waitingFor;
        return false;
      }
      itemSchemas.push_back(std::move(child));
    }
    else if (items.isArray())
    {
      // Several entries go by position, entry 0 describing element 0. An array with a single entry
      // ends up the same as a plain object schema, and CheckArray then applies it to every
      // element.
      for (unsigned i = 0; i < items.size(); ++i)
      {
        auto child = std::make_shared<JSONSchemaTypeDefinition>();
        if (!child->ParseFrom(items[i], findType))
        {
          CLog::Log(LOGDEBUG, "JSONRPC: Invalid item definition in \"items\" array for type %s",
                    name.c_str());
          waitingFor = child->waitingFor;
          return false;
        }
        itemSchemas.push_back(std::move(child));
      }
    }

    // Zero means no limit for both, which is why CheckArray and WriteDescription test for it
    // before they use the number.
    minItems = static_cast<uint32_t>(keys[CSchemaKeys::MinItems].asUnsignedInteger(0));
    maxItems = static_cast<uint32_t>(keys[CSchemaKeys::MaxItems].asUnsignedInteger(0));
  }

  // Number is asked first, so a set with both number and integer gets the range of a double; the
  // integer defaults below would refuse a value such as 3e9.
  if (HasSchemaType(type, Number))
  {
    minimum = keys[CSchemaKeys::Minimum].asDouble(LowestDouble);
    maximum = keys[CSchemaKeys::Maximum].asDouble(HighestDouble);
  }
  else if (HasSchemaType(type, Integer))
  {
    // Without keywords an integer is held to the signed 32-bit range: 2147483648 is refused unless
    // the schema raises "maximum".
    minimum = static_cast<double>(keys[CSchemaKeys::Minimum].asInteger(-2147483648LL));
    maximum = static_cast<double>(keys[CSchemaKeys::Maximum].asInteger(2147483647LL));
  }
  if (HasSchemaType(type, Number) || HasSchemaType(type, Integer))
  {
    exclusiveMinimum = keys[CSchemaKeys::ExclusiveMinimum].asBoolean(false);
    exclusiveMaximum = keys[CSchemaKeys::ExclusiveMaximum].asBoolean(false);
    divisibleBy = static_cast<uint32_t>(keys[CSchemaKeys::DivisibleBy].asUnsignedInteger(0));
  }

  if (HasSchemaType(type, String))
  {
    // The value -1 means no limit and survives both casts: it turns into 4294967295 and then back
    // into -1.
    minLength = static_cast<int32_t>(
        static_cast<uint32_t>(keys[CSchemaKeys::MinLength].asInteger(-1)));
    maxLength = static_cast<int32_t>(
        static_cast<uint32_t>(keys[CSchemaKeys::MaxLength].asInteger(-1)));
  }

  const CVariant& allowed = keys[CSchemaKeys::Enum];
  if (allowed.isArray())
  {
    // Texts are told apart by hash: the field lists run to dozens of names.
    std::vector<CVariant>& values = enumValues.Edit();
    const bool hadValues = !values.empty();
    values.reserve(values.size() + allowed.size());
    std::unordered_set<std::string_view> texts;
    for (auto it = allowed.arrayBegin(); it != allowed.arrayEnd(); ++it)
    {
      // For ["a", "b", "a"] the third insert fails and the text is dropped. The slower Contains is
      // needed only for values that are not texts or when the list was not empty at the start. The
      // views point into the schema, which does not change here, and not into values, whose
      // elements may move as it grows.
      const bool fresh = it->isString() ? texts.insert(it->asStringView()).second &&
                                              (!hadValues || !Contains(values, *it))
                                        : !Contains(values, *it);
      if (fresh)
        values.push_back(*it);
    }
  }

  // An object's default is the one built from its properties' defaults.
  if (type == Object)
    return true;

  const CVariant& given = keys[CSchemaKeys::Default];
  if (keys.Has(CSchemaKeys::Default))
  {
    if (IsValueOfType(given, type))
    {
      // A default of the right type but outside the enum is passed over without a log line. The
      // enum's first value is used below, so ["a", "b"] with default "c" starts as "a".
      if (enumValues.empty() || Contains(enumValues, given))
      {
        SetDefaultValue(given);
        return true;
      }
    }
    else
      CLog::Log(LOGDEBUG, "JSONRPC: Parameter %s has an invalid default value", name.c_str());
  }
  if (!enumValues.empty())
    SetDefaultValue(enumValues.front());
  else
    m_default = TypeDefault(type);
  return true;
}

void JSONSchemaTypeDefinition::CompleteFromReference(const JSONSchemaTypeDefinitionPtr& source)
{
  CompleteFrom(source, 0);
}

// Only reads source; if the source's own reference is still open, the missing part goes into a
// local copy. For A referring to B and B to C, a copy of B is filled from C and then copied into
// A. The depth limit ends chains that run in a ring.
void JSONSchemaTypeDefinition::CompleteFrom(const JSONSchemaTypeDefinitionPtr& source,
                                            unsigned depth)
{
  if (!source)
    return;
  if (source.get() != this)
  {
    if (source->reference && !source->referenceCompleted && depth < MaxReferenceChain)
    {
      // Checked before the registry completed the chain: parsing copied only
      // what holders read, so the source is completed first.
      JSONSchemaTypeDefinition completed(*source);
      completed.CompleteFrom(source->reference, depth + 1);
      CopyBodyFrom(completed);
    }
    else
      CopyBodyFrom(*source);
  }
  // Set for a self-reference too, where there is nothing to copy. A null source has returned
  // before this and leaves the definition open.
  referenceCompleted = true;
}

// Overwrites every field listed, whatever it holds. What a schema with "$ref" may set for itself,
// namely description, default and "required", is not in the list and is left to the callers.
void JSONSchemaTypeDefinition::CopyScalarsFrom(const JSONSchemaTypeDefinition& from)
{
  id = from.id;
  type = from.type;
  minimum = from.minimum;
  maximum = from.maximum;
  exclusiveMinimum = from.exclusiveMinimum;
  exclusiveMaximum = from.exclusiveMaximum;
  divisibleBy = from.divisibleBy;
  minLength = from.minLength;
  maxLength = from.maxLength;
  minItems = from.minItems;
  maxItems = from.maxItems;
  uniqueItems = from.uniqueItems;
  allowsAdditionalProperties = from.allowsAdditionalProperties;
}

void JSONSchemaTypeDefinition::CopyBodyFrom(const JSONSchemaTypeDefinition& from)
{
  // Member by member: the own name, description, default and reference
  // stay, and an own default is never copied over first.
  CopyScalarsFrom(from);
  waitingFor = from.waitingFor;
  if (name.empty())
    name = from.name;
  if (!reference)
    reference = from.reference;
  extendedTypes = from.extendedTypes;
  if (description.empty())
    description = from.description;
  unionMembers = from.unionMembers;
  // A definition that is required stays so, and an optional one takes the setting of the source:
  // the result is optional only when both are.
  if (optional)
    optional = from.optional;
  // A default chosen during the parse is kept; only null gives way to the source's default.
  if (DefaultValue().isNull())
    m_default = from.m_default;
  enumValues = from.enumValues;
  // The lists hold shared pointers, so source and copy refer to the same child definitions, and a
  // change to a child shows in both.
  itemSchemas = from.itemSchemas;
  additionalItemSchemas = from.additionalItemSchemas;
  properties = from.properties;
  additionalPropertiesSchema = from.additionalPropertiesSchema;
}

void JSONSchemaTypeDefinition::AddProperty(const JSONSchemaTypeDefinitionPtr& child)
{
  // Parsed members come in name order: the end is where most go.
  auto& byName = properties.Edit();
  // The key is lower-cased while the child keeps its spelling in name: "sortOrder" is filed under
  // "sortorder". Two names that differ only in case share a key, and the later one replaces the
  // earlier.
  byName.insert_or_assign(byName.end(), Lower(child->name), child);
}

// Writes into output, which the caller has prepared. With asNamedType the definition appears in
// full under its "id"; without it, a definition that has an id shrinks to a "$ref", which keeps
// recursive types from being written without end. withName and withRequired both add "required" or
// the default.
void JSONSchemaTypeDefinition::WriteDescription(bool withName, bool asNamedType, bool withRequired,
                                                bool withDescriptions, CVariant& output) const
{
  if (withName)
    output["name"] = name;
  bool byReference = false;
  if (asNamedType)
    output["id"] = id;
  else if (!id.empty())
  {
    output["$ref"] = id;
    byReference = true;
  }
  if (withDescriptions && !description.empty())
    output["description"] = description;
  if (withName || withRequired)
  {
    // Either "required" or a default is written, not both. For an optional object or array neither
    // appears.
    if (!optional)
      output["required"] = true;
    else if (type != Object && type != Array)
      output["default"] = DefaultValue();
  }
  // The rest is the body, which belongs to the entry that carries this id.
  if (byReference)
    return;

  if (extendedTypes.size() == 1)
    output["extends"] = extendedTypes.front()->id;
  else if (extendedTypes.size() > 1)
  {
    CVariant& extends = output["extends"];
    extends = CVariant(CVariant::VariantTypeArray);
    for (const JSONSchemaTypeDefinitionPtr& extended : extendedTypes)
      extends.push_back(extended->id);
  }
  else if (unionMembers.empty())
    SchemaTypeToVariant(type, output["type"]);
  else
  {
    CVariant& members = output["type"];
    members = CVariant(CVariant::VariantTypeArray);
    for (const JSONSchemaTypeDefinitionPtr& member : unionMembers)
    {
      CVariant written(CVariant::VariantTypeObject);
      member->WriteDescription(false, false, false, withDescriptions, written);
      members.push_back(std::move(written));
    }
  }

  if (!enumValues.empty())
  {
    CVariant& values = output["enums"];
    values = CVariant(CVariant::VariantTypeArray);
    for (const CVariant& value : enumValues)
      values.push_back(value);
  }

  if (HasSchemaType(type, Number))
  {
    if (minimum > LowestDouble)
      output["minimum"] = minimum;
    if (maximum < HighestDouble)
      output["maximum"] = maximum;
  }
  else if (HasSchemaType(type, Integer))
  {
    // A bound at its 32-bit default is left out: a minimum of -2147483648 writes nothing, a
    // minimum of 0 is written.
    if (minimum > LowestInt32)
      output["minimum"] = static_cast<int64_t>(Truncated(minimum));
    if (maximum < HighestInt32)
      output["maximum"] = static_cast<int64_t>(Truncated(maximum));
  }
  if (HasSchemaType(type, Number) || HasSchemaType(type, Integer))
  {
    if (exclusiveMinimum)
      output["exclusiveMinimum"] = true;
    if (exclusiveMaximum)
      output["exclusiveMaximum"] = true;
    if (divisibleBy != 0)
      output["divisibleBy"] = divisibleBy;
  }

  if (HasSchemaType(type, String))
  {
    if (minLength >= 0)
      output["minLength"] = minLength;
    if (maxLength >= 0)
      output["maxLength"] = maxLength;
  }

  auto writeSchemas = [withDescriptions](const std::vector<JSONSchemaTypeDefinitionPtr>& schemas,
                                         CVariant& into) {
    // The same two forms ParseFrom reads: one schema as an object, several as an array. Each is
    // written without name, "required" or default.
    if (schemas.size() == 1)
    {
      into = CVariant(CVariant::VariantTypeObject);
      schemas.front()->WriteDescription(false, false, false, withDescriptions, into);
      return;
    }
    into = CVariant(CVariant::VariantTypeArray);
    for (const JSONSchemaTypeDefinitionPtr& schema : schemas)
    {
      CVariant written(CVariant::VariantTypeObject);
      schema->WriteDescription(false, false, false, withDescriptions, written);
      into.push_back(std::move(written));
    }
  };
  if (HasSchemaType(type, Array))
  {
    if (!itemSchemas.empty())
      writeSchemas(itemSchemas, output["items"]);
    if (minItems != 0)
      output["minItems"] = minItems;
    if (maxItems != 0)
      output["maxItems"] = maxItems;
    if (!additionalItemSchemas.empty())
      writeSchemas(additionalItemSchemas, output["additionalItems"]);
    if (uniqueItems)
      output["uniqueItems"] = true;
  }

  if (HasSchemaType(type, Object))
  {
    if (!properties.empty())
    {
      CVariant& written = output["properties"];
      written = CVariant(CVariant::VariantTypeObject);
      // Under the member's own name: the lower-cased key only finds it, and a
      // client holding values to the document needs the name they carry.
      for (const auto& keyed : properties)
      {
        const JSONSchemaTypeDefinitionPtr& property = keyed.second;
        CVariant& entry = written[property->name];
        entry = CVariant(CVariant::VariantTypeObject);
        property->WriteDescription(false, false, true, withDescriptions, entry);
      }
    }
    // Three outcomes: false when extras are refused, a schema when they must match one, and no
    // entry when anything is accepted.
    if (!allowsAdditionalProperties)
      output["additionalProperties"] = false;
    else if (additionalPropertiesSchema && additionalPropertiesSchema->type != Any)
    {
      CVariant& entry = output["additionalProperties"];
      entry = CVariant(CVariant::VariantTypeObject);
      additionalPropertiesSchema->WriteDescription(false, false, true, withDescriptions, entry);
    }
  }
}

// On any status but Success the output may be partly filled, so callers have to go by the status.
CallStatus JSONSchemaTypeDefinition::CheckValue(const CVariant& value, CVariant& output,
                                                CVariant& errorData) const
{
  return CheckValueAt(value, output, errorData, 0);
}

// Moves the value into output when it can be checked where it lies, so the caller must not count
// on value afterwards, even on failure. In the other cases value is left as it was. After a move,
// value and output are one object inside the checks, and CheckBody and CheckArray compare their
// addresses to notice it.
CallStatus JSONSchemaTypeDefinition::CheckOwnedValue(CVariant& value, CVariant& output,
                                                     CVariant& errorData) const
{
  if (output.isNull() && TakesListAsItCame(value))
  {
    // The answer is the list as it came: moved here, not copied at the end.
    output = std::move(value);
    return CheckValueAt(output, output, errorData, 0);
  }
  if (!ChecksInPlace())
    return CheckValue(value, output, errorData);
  output = std::move(value);
  return CheckValueAt(output, output, errorData, 0);
}

bool JSONSchemaTypeDefinition::ChecksInPlace() const
{
  // Objects are left out, and Any with them as it may hold one: CheckObject would insert defaults
  // into the very members it is walking.
  if (!CanDeferEntry() || !unionMembers.empty() || (type & (Object | Any)) != 0)
    return false;
  if ((type & Array) == 0)
    return true;
  // Without item schemas the list is kept whole, and with one scalar schema each element can be
  // checked in its slot. Several schemas go by position and fill a new list, which would wipe an
  // input that is also the output.
  return itemSchemas.empty() ||
         (itemSchemas.size() == 1 && itemSchemas.front()->ChecksScalarInPlace());
}

// Holds for a union that has array among its types and no item schemas of its own. CheckArray then
// ends by taking the input whole, so whatever a matching member built would be overwritten and the
// members only need to decide.
bool JSONSchemaTypeDefinition::TakesListAsItCame(const CVariant& value) const
{
  return value.isArray() && !unionMembers.empty() && CanDeferEntry() &&
         HasSchemaType(type, Array) && itemSchemas.empty();
}

// depth counts the levels entered so far. slots remembers where "name" and "type" sit in
// errorData, which saves look-ups when many values share one error object. With deferEntry a check
// that succeeds may leave those two unwritten, and the caller then has to write them.
CallStatus JSONSchemaTypeDefinition::CheckValueAt(const CVariant& value, CVariant& output,
                                                  CVariant& errorData, unsigned depth,
                                                  ErrorSlots* slots, bool deferEntry) const
{
  if (reference && !referenceCompleted)
  {
    // The registry completes every definition before requests are served; a
    // definition checked before that is checked as its completed copy.
    auto completed = std::make_unique<JSONSchemaTypeDefinition>(*this);
    completed->CompleteFromReference(reference);
    return completed->CheckCompleted(value, output, errorData, depth, slots, deferEntry);
  }
  return CheckCompleted(value, output, errorData, depth, slots, deferEntry);
}

CallStatus JSONSchemaTypeDefinition::CheckCompleted(const CVariant& value, CVariant& output,
                                                    CVariant& errorData, unsigned depth,
                                                    ErrorSlots* slots, bool deferEntry) const
{
  // Nothing of a discarded error object is kept.
  if (&errorData == &DiscardedErrors())
    return CheckBody(value, output, errorData, depth);
  if (!deferEntry || !CanDeferEntry())
  {
    // Comes before the body because an extended type is checked against the same error object and
    // writes its own name and type over these. Writing afterwards would reverse that.
    WriteEntry(errorData, slots);
    return CheckBody(value, output, errorData, depth);
  }
  // The body writes neither "name" nor "type" of errorData itself.
  const CallStatus status = CheckBody(value, output, errorData, depth);
  if (status != Success)
    WriteEntry(errorData, slots);
  return status;
}

// A definition without a name leaves the name already there and writes only the type. The slots
// hold addresses inside errorData, so one ErrorSlots goes with one error object, whose "name" and
// "type" must not be erased while it is in use.
void JSONSchemaTypeDefinition::WriteEntry(CVariant& errorData, ErrorSlots* slots) const
{
  if (slots == nullptr)
  {
    if (!name.empty())
      SetText(errorData["name"], name);
    WriteType(type, errorData["type"]);
  }
  else
  {
    if (!name.empty())
    {
      if (slots->name == nullptr)
        slots->name = &errorData["name"];
      SetText(*slots->name, name);
    }
    if (slots->type == nullptr)
      slots->type = &errorData["type"];
    WriteType(type, *slots->type);
  }
}

CallStatus JSONSchemaTypeDefinition::CheckBody(const CVariant& value, CVariant& output,
                                               CVariant& errorData, unsigned depth) const
{
  // List elements, object members, union members and extended types each add one level, so the
  // limit ends the recursion for deep input as well as for types that lead back to themselves.
  if (depth > MaxCheckDepth)
    return Fail(errorData, "Value is nested too deeply");

  if (!IsValueOfType(value, type))
    return Fail(errorData,
                TextUtils::Format("Invalid type %s received", ValueKindName(value.type())));

  // Needed because IsValueOfType lets null pass for every type; here it is refused unless the type
  // names Null.
  if (value.isNull() && (type & Null) == 0)
    return Fail(errorData, "Received value is null");

  if (!unionMembers.empty())
  {
    // A list checked as its own output (see CheckOwnedValue) stays as it
    // came, and a discarded output is not kept: the members only decide.
    const bool decideOnly = IsDiscarded(output) || (&value == &output && TakesListAsItCame(value));
    bool matched = false;
    for (const JSONSchemaTypeDefinitionPtr& member : unionMembers)
    {
      if (decideOnly)
      {
        matched = member->CheckValueAt(value, DiscardedOutput(), DiscardedErrors(), depth + 1) ==
                  Success;
        if (matched)
          break;
        continue;
      }
      // Every member starts from a fresh copy of output, so what a failing member wrote is
      // dropped. The first match supplies the result and later members are not tried, which makes
      // their order count.
      CVariant scratch = output;
      if (member->CheckValueAt(value, scratch, DiscardedErrors(), depth + 1) == Success)
      {
        output = std::move(scratch);
        matched = true;
        break;
      }
    }
    if (!matched)
      return Fail(errorData, "Received value does not match any of the union type definitions");
  }

  // Every base has to accept the value. For an object they add to one output in turn: CheckObject
  // keeps an output that is already an object, so the defaults from the bases stay beside those of
  // this type.
  for (const JSONSchemaTypeDefinitionPtr& extended : extendedTypes)
  {
    const CallStatus status = extended->CheckValueAt(value, output, errorData, depth + 1);
    if (status != Success)
    {
      CLog::Log(LOGDEBUG, "JSONRPC: Value does not match extended type %s of type %s",
                extended->id.c_str(), name.c_str());
      // Replaces the message of the base with one that names it; the reason the base gave is lost
      // here, while a "property" entry it wrote remains.
      errorData["message"] = TextUtils::Format("value does not match extended type %s",
                                               extended->id.c_str());
      return status;
    }
  }

  // If the type is a set, the kind of the value picks the check: under ["array", "string"] a text
  // goes to CheckScalar.
  if (HasSchemaType(type, Array) && value.isArray())
    return CheckArray(value, output, errorData, depth);
  if (HasSchemaType(type, Object) && IsObject(value))
    return CheckObject(value, output, errorData, depth);
  return CheckScalar(value, output, errorData);
}

// The number of item schemas selects the way: none takes the list whole, one applies to every
// element, and several apply by position, with additionalItemSchemas for the elements beyond them.
// Length limits are tested before any element and uniqueness comes last.
CallStatus JSONSchemaTypeDefinition::CheckArray(const CVariant& value, CVariant& output,
                                                CVariant& errorData, unsigned depth) const
{
  const unsigned count = value.size();
  const bool discarded = IsDiscarded(output);
  // A uniqueness test reads the checked list: it is built after all.
  if (discarded && uniqueItems)
  {
    // Recurses just once, since built is not the discarded object.
    CVariant built;
    return CheckArray(value, built, errorData, depth);
  }
  // A list checked as its own output (see ChecksInPlace) stays as it is.
  const bool aliased = !discarded && &value == &output;
  if (!aliased)
    output = CVariant(CVariant::VariantTypeArray);

  if ((minItems != 0 && count < minItems) || (maxItems != 0 && count > maxItems))
  {
    CLog::Log(LOGDEBUG,
              "JSONRPC: Number of array elements does not match minItems and/or maxItems in type "
              "%s",
              name.c_str());
    if (minItems != 0 && maxItems != 0)
      return Fail(errorData,
                  TextUtils::Format("Between %u and %u array items expected but %u received",
                                    minItems, maxItems, count));
    if (minItems != 0)
      return Fail(errorData,
                  TextUtils::Format("At least %u array items expected but only %u received",
                                    minItems, count));
    return Fail(errorData,
                TextUtils::Format("Only %u array items expected but %u received", maxItems, count));
  }

  if (itemSchemas.empty())
    output = value;
  else if (itemSchemas.size() == 1)
  {
    const JSONSchemaTypeDefinition& schema = *itemSchemas.front();
    CVariant* elementErrors = count > 0 ? &errorData["property"] : nullptr;
    ErrorSlots slots;
    // Every element writes the same name and type: written once at the end,
    // or by the element that fails.
    const bool defer = schema.CanDeferEntry();
    // A scalar item's check only copies the element: the list is copied
    // whole and each element checked in its place, without growing a list.
    const bool inPlace = !discarded && schema.ChecksScalarInPlace();
    if (inPlace && !aliased)
      output = value;
    // A string item with no enum and no length bound passes by its kind
    // alone: its full check would only find that out.
    const bool kindOnly = inPlace && schema.enumValues.empty() && (schema.type & String) != 0 &&
                          schema.minLength <= 0 && schema.maxLength < 0 && depth < MaxCheckDepth;
    for (unsigned i = 0; i < count; ++i)
    {
      // Skipping also leaves out the element's depth test. That is why kindOnly asks for depth <
      // MaxCheckDepth: at the limit the full check runs and fails for depth + 1.
      if (kindOnly && output[i].isString())
        continue;
      CallStatus status = Success;
      // The copy is checked as itself: the scalar check's closing copy of
      // the value is then no copy (it would allocate every string again).
      if (inPlace)
        status = schema.CheckValueAt(output[i], output[i], *elementErrors, depth + 1, &slots,
                                     defer);
      else if (discarded)
        status = schema.CheckValueAt(value[i], output, *elementErrors, depth + 1, &slots, defer);
      else
      {
        CVariant element;
        status = schema.CheckValueAt(value[i], element, *elementErrors, depth + 1, &slots, defer);
        output.push_back(std::move(element));
      }
      if (status != Success)
      {
        CLog::Log(LOGDEBUG, "JSONRPC: Array element at index %u does not match in type %s", i,
                  name.c_str());
        // Says which element failed; what was wrong with it is in the message under "property".
        errorData["message"] = TextUtils::Format("array element at index %u does not match", i);
        return status;
      }
    }
    // Stands in for the entries the passing elements left out: they share one schema, so a single
    // write gives what the last of them would have written.
    if (defer && count > 0)
      schema.WriteEntry(*elementErrors, &slots);
  }
  else
  {
    const size_t positions = itemSchemas.size();
    // Too few elements always fail, too many only without additionalItemSchemas. With two
    // positions and no additional schemas just two elements pass; with such schemas two or more
    // may.
    if (count < positions || (count != positions && additionalItemSchemas.empty()))
    {
      CLog::Log(LOGDEBUG, "JSONRPC: One of the array elements does not match in type %s",
                name.c_str());
      return Fail(errorData, TextUtils::Format("%zu array elements expected but %u received",
                                               positions, count));
    }
    for (unsigned i = 0; i < positions; ++i)
    {
      CVariant element;
      const CallStatus status = itemSchemas[i]->CheckValueAt(value[i], element,
                                                             errorData["property"], depth + 1);
      output.push_back(std::move(element));
      if (status != Success)
      {
        CLog::Log(LOGDEBUG,
                  "JSONRPC: Array element at index %u does not match with items schema in type %s",
                  i, name.c_str());
        return status;
      }
    }
    for (unsigned i = static_cast<unsigned>(positions); i < count; ++i)
    {
      bool accepted = false;
      for (const JSONSchemaTypeDefinitionPtr& schema : additionalItemSchemas)
      {
        CVariant element;
        // The errors are thrown away because a later schema may still match. The first schema that
        // accepts the element also supplies its checked form.
        if (schema->CheckValueAt(value[i], element, DiscardedErrors(), depth + 1) == Success)
        {
          output.push_back(std::move(element));
          accepted = true;
          break;
        }
      }
      if (!accepted)
      {
        CLog::Log(LOGDEBUG, "JSONRPC: Array contains non-conforming additional items in type %s",
                  name.c_str());
        return Fail(
            errorData,
            TextUtils::Format(
                "Array element at index %u does not match the \"additionalItems\" schema", i));
      }
    }
  }

  unsigned first = 0;
  unsigned second = 0;
  // Compares the checked elements, not the input: if "a" is optional with default 1, then {} and
  // {"a": 1} are duplicates once the default is filled in.
  if (uniqueItems && FindDuplicate(output, first, second))
  {
    CLog::Log(LOGDEBUG, "JSONRPC: Not unique array element at index %u and %u in type %s", first,
              second, name.c_str());
    return Fail(errorData,
                TextUtils::Format(
                    "Array element at index %u is not unique (same as array element at index %u)",
                    first, second));
  }
  return Success;
}

// Goes through the declared properties first: a member that is present is checked, an absent
// optional one takes its default and an absent required one fails. With an optional "limit" of
// default 10, {} gives {"limit": 10}. Members left over are then held to the rule for additional
// properties.
CallStatus JSONSchemaTypeDefinition::CheckObject(const CVariant& value, CVariant& output,
                                                 CVariant& errorData, unsigned depth) const
{
  // No property of its own and any others taken: with no output to build
  // (a union's object type once a member matched) nothing is left to decide.
  if (IsDiscarded(output) && properties.empty() && allowsAdditionalProperties &&
      additionalPropertiesSchema && additionalPropertiesSchema->type == Any)
    return Success;
  // An output that is already an object keeps its members, since a base type or a matching union
  // member may have filled it before.
  if (!IsObject(output))
    output = CVariant(CVariant::VariantTypeObject);

  unsigned handled = 0;
  // Made on first use, then reused: one look-up per object, not per member.
  CVariant* propertyErrors = nullptr;
  ErrorSlots slots;
  const auto errorsOfProperty = [&errorData, &propertyErrors]() -> CVariant& {
    if (propertyErrors == nullptr)
      propertyErrors = &errorData["property"];
    return *propertyErrors;
  };
  // Every checked property writes its name and type into the same error
  // object, each over the one before: only what the last ones wrote is kept,
  // so a property that passes leaves its writes to the next or to the end.
  const bool keepsErrors = &errorData != &DiscardedErrors();
  // Name and type are tracked separately, because a property without a name writes only its type
  // and must leave the last name standing.
  const JSONSchemaTypeDefinition* lastNamed = nullptr;
  const JSONSchemaTypeDefinition* lastTyped = nullptr;
  const auto flush = [&] {
    if (lastNamed != nullptr)
    {
      if (slots.name == nullptr)
        slots.name = &errorsOfProperty()["name"];
      SetText(*slots.name, lastNamed->name);
    }
    if (lastTyped != nullptr)
    {
      if (slots.type == nullptr)
        slots.type = &errorsOfProperty()["type"];
      WriteType(lastTyped->type, *slots.type);
    }
    lastNamed = nullptr;
    lastTyped = nullptr;
  };
  // Properties named in lower case come in the byte order of the value's
  // members, so those are found walking the members once.
  auto next = value.memberBegin();
  const auto end = value.memberEnd();
  for (const auto& [key, property] : properties)
  {
    const CVariant* member = nullptr;
    // True when the name has no ASCII capitals. A name such as "sortOrder" is filed under
    // "sortorder", out of step with the members of the value, and is looked up by its exact
    // spelling below.
    if (key == property->name)
    {
      while (next != end && next->first < key)
        ++next;
      if (next != end && next->first == key)
        member = &next->second;
    }
    else if (value.isMember(property->name))
      member = &value[property->name];
    if (member != nullptr)
    {
      const bool defer = keepsErrors && property->CanDeferEntry();
      // Its own writes would come first and be overwritten by the waiting ones.
      if (!defer || property->name.empty())
        flush();
      const CallStatus status = property->CheckValueAt(
          *member, output[property->name], errorsOfProperty(), depth + 1, &slots, defer);
      if (status == Success && defer)
      {
        lastTyped = property.get();
        if (!property->name.empty())
          lastNamed = property.get();
      }
      // The failing property has written its own entry by now, so the writes still waiting are
      // dropped.
      if (status != Success)
      {
        CLog::Log(LOGDEBUG, "JSONRPC: Invalid property \"%s\" in type %s", property->name.c_str(),
                  name.c_str());
        return status;
      }
      ++handled;
    }
    else if (property->optional)
      output[property->name] = property->DefaultValue();
    else
    {
      // The waiting writes need no flush, as name and type are both set here. The type is a text,
      // with several names in brackets.
      CVariant& missing = errorsOfProperty();
      missing["name"] = property->name;
      missing["type"] = SchemaTypeToText(property->type);
      return Fail(errorData, "Missing property");
    }
  }

  flush();
  // Each property handled matched a different member, so equal counts mean that no member is left
  // over.
  if (handled >= value.size())
    return Success;

  if (allowsAdditionalProperties && additionalPropertiesSchema)
  {
    for (auto it = value.memberBegin(); it != value.memberEnd(); ++it)
    {
      if (properties.find(it->first) != properties.end())
        continue;
      // A schema of type any takes the member as it came, without a check.
      if (additionalPropertiesSchema->type == Any)
      {
        output[it->first] = it->second;
        continue;
      }
      const CallStatus status = additionalPropertiesSchema->CheckValueAt(
          it->second, output[it->first], errorsOfProperty(), depth + 1);
      if (status != Success)
      {
        CLog::Log(LOGDEBUG, "JSONRPC: Invalid additional property \"%s\" in type %s",
                  it->first.c_str(), name.c_str());
        return status;
      }
    }
    return Success;
  }

  // The object as a whole is refused here, so "property", which by now describes a member that
  // passed, is removed. propertyErrors and slots point into it and must not be used after the
  // erase.
  errorData["message"] = "Unexpected additional properties received";
  errorData.erase("property");
  return InvalidParams;
}

CallStatus JSONSchemaTypeDefinition::CheckScalar(const CVariant& value, CVariant& output,
                                                 CVariant& errorData) const
{
  // The enum is tested before range and length, so a value outside it gets this message even if it
  // breaks a limit as well.
  if (!enumValues.empty() && !Contains(enumValues, value))
  {
    CLog::Log(LOGDEBUG, "JSONRPC: Value does not match any of the enum values in type %s",
              name.c_str());
    return Fail(errorData, "Received value does not match any of the defined enum values");
  }

  // Every numeric kind is range-checked: an integer under a number type, or
  // an unsigned one under either, must keep the bounds as a double does.
  const CVariant::VariantType kind = value.type();
  const bool numeric = (type & (Number | Integer)) != 0;
  const bool isDouble = kind == CVariant::VariantTypeDouble && (type & Number) != 0;
  const bool isSigned = kind == CVariant::VariantTypeInteger && numeric;
  const bool isUnsigned = kind == CVariant::VariantTypeUnsignedInteger && numeric;
  if (isDouble || isSigned || isUnsigned)
  {
    const double x = isDouble   ? value.asDouble()
                     : isSigned ? static_cast<double>(value.asInteger())
                                : static_cast<double>(value.asUnsignedInteger());
    // With a minimum of 0, the value 0 passes when the bound is inclusive and fails when it is
    // exclusive.
    const bool tooLow = exclusiveMinimum ? x <= minimum : x < minimum;
    const bool tooHigh = exclusiveMaximum ? x >= maximum : x > maximum;
    if (tooLow || tooHigh)
    {
      CLog::Log(LOGDEBUG, "JSONRPC: Value does not lay between minimum and maximum in type %s",
                name.c_str());
      if (isDouble)
        return Fail(errorData,
                    TextUtils::Format("Value between %f (%s) and %f (%s) expected but %f received",
                                      minimum, Inclusion(exclusiveMinimum), maximum,
                                      Inclusion(exclusiveMaximum), x));
      // Whole numbers are shown without decimals: 101 against 0 to 100 reads "Value between 0
      // (inclusive) and 100 (inclusive) expected but 101 received".
      const std::string received = isSigned ? std::to_string(value.asInteger())
                                            : std::to_string(value.asUnsignedInteger());
      return Fail(
          errorData,
          TextUtils::Format("Value between %lld (%s) and %lld (%s) expected but %s received",
                            Truncated(minimum), Inclusion(exclusiveMinimum), Truncated(maximum),
                            Inclusion(exclusiveMaximum), received.c_str()));
    }

    if ((type & Integer) != 0 && divisibleBy != 0)
    {
      bool divisible = true;
      std::string received;
      if (isSigned)
      {
        // Negative values follow the same rule: -6 % 3 is 0 and passes, while -7 % 3 is -1 and is
        // refused.
        divisible = value.asInteger() % static_cast<int64_t>(divisibleBy) == 0;
        received = std::to_string(value.asInteger());
      }
      else if (isUnsigned)
      {
        divisible = value.asUnsignedInteger() % divisibleBy == 0;
        received = std::to_string(value.asUnsignedInteger());
      }
      else
      {
        const long long whole = Truncated(x);
        divisible = whole % static_cast<long long>(divisibleBy) == 0;
        received = std::to_string(whole);
      }
      if (!divisible)
      {
        CLog::Log(LOGDEBUG, "JSONRPC: Value does not meet divisibleBy requirements in type %s",
                  name.c_str());
        return Fail(errorData, TextUtils::Format("Value should be divisible by %u but %s received",
                                                 divisibleBy, received.c_str()));
      }
    }
  }

  if ((type & String) != 0 && value.isString())
  {
    // A signed type matters here: minLength is -1 when unset, and compared with an unsigned length
    // it would become a huge number and refuse every text.
    const long long length = value.size();
    if (length < minLength)
    {
      CLog::Log(LOGDEBUG, "JSONRPC: Value does not meet minLength requirements in type %s",
                name.c_str());
      return Fail(errorData,
                  TextUtils::Format("Value should have a minimum length of %d but has a length of "
                                    "%lld",
                                    minLength, length));
    }
    if (maxLength >= 0 && length > maxLength)
    {
      CLog::Log(LOGDEBUG, "JSONRPC: Value does not meet maxLength requirements in type %s",
                name.c_str());
      return Fail(errorData,
                  TextUtils::Format("Value should have a maximum length of %d but has a length of "
                                    "%lld",
                                    maxLength, length));
    }
  }

  // If value and output are the same object, the list element already holds the result. Writing to
  // the discarded output has no effect.
  output = value;
  return Success;
}

namespace
{

// Calls visit on every definition this one holds, without copying the
// pointers: the walks below touch every node of the description.
template<typename Visit>
void ForEachHeld(const JSONSchemaTypeDefinition& definition, Visit&& visit)
{
  // May be null, as may additionalPropertiesSchema, so visit has to accept a null pointer; both
  // walks below return at once for one.
  visit(definition.reference);
  // A completed reference holds only what its source holds, often the very
  // same lists: the source's walk reaches all of it.
  if (definition.reference && definition.referenceCompleted)
    return;
  for (const JSONSchemaTypeDefinitionPtr& held : definition.extendedTypes)
    visit(held);
  for (const JSONSchemaTypeDefinitionPtr& held : definition.unionMembers)
    visit(held);
  for (const JSONSchemaTypeDefinitionPtr& held : definition.itemSchemas)
    visit(held);
  for (const JSONSchemaTypeDefinitionPtr& held : definition.additionalItemSchemas)
    visit(held);
  for (const auto& entry : definition.properties)
    visit(entry.second);
  visit(definition.additionalPropertiesSchema);
}

} // namespace

CDefinitionWalk::CDefinitionWalk()
{
  // Atomic, so walks started on different threads get different numbers.
  static std::atomic<unsigned> lastWalk{0};
  m_id = ++lastWalk;
  // Zero marks a definition never walked.
  if (m_id == 0)
    m_id = ++lastWalk;
}

// Marks the definition with the number of the walk, so a new walk needs neither a set of visited
// nodes nor a reset of old marks. Two walks over the same definitions must not run at once, as
// each would overwrite the marks of the other.
bool CDefinitionWalk::FirstVisit(JSONSchemaTypeDefinition& definition) const
{
  if (definition.visitedBy == m_id)
    return false;
  definition.visitedBy = m_id;
  return true;
}

// Completes a source before the definition that copies from it: for A referring to B and B to C,
// the order is C, B, A, and no step needs a temporary copy. In a ring of references the visit mark
// ends the descent, and the chain limit in CompleteFrom bounds what is still open.
void CompleteReferences(const JSONSchemaTypeDefinitionPtr& root, const CDefinitionWalk& walk)
{
  if (!root || !walk.FirstVisit(*root))
    return;
  if (root->reference)
  {
    CompleteReferences(root->reference, walk);
    if (!root->referenceCompleted)
      root->CompleteFromReference(root->reference);
  }
  // Walked after the completion: it may have brought in the source's members.
  // Completing a child changes only the child, never what root holds.
  ForEachHeld(*root, [&walk](const JSONSchemaTypeDefinitionPtr& child) {
    CompleteReferences(child, walk);
  });
}

// Recursive types hold shared pointers to each other, which would keep them alive after their last
// outside owner is gone. Dropping every pointer breaks those rings; the definition is of no use
// for checks afterwards.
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

void ReleaseDefinitions(const JSONSchemaTypeDefinitionPtr& root, const CDefinitionWalk& walk)
{
  if (!root || !walk.FirstVisit(*root))
    return;
  // Children first: every definition on the way down is still held by the
  // one above it, whose lists are cleared only after the walk through them.
  ForEachHeld(*root, [&walk](const JSONSchemaTypeDefinitionPtr& child) {
    ReleaseDefinitions(child, walk);
  });
  ReleaseHeld(*root);
}

} // namespace JSONRPC
