#include "jsonrpc/lib/JSONSchemaTypeDefinition.h"

#include "core/Log.h"
#include "core/TextUtils.h"

#include <algorithm>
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

bool Has(const CVariant& schema, const char* key)
{
  return schema.isMember(key);
}

bool Contains(const std::vector<CVariant>& values, const CVariant& value)
{
  return std::find(values.begin(), values.end(), value) != values.end();
}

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
  return CVariant::ConstNullValue;
}

CallStatus Fail(CVariant& errorData, const std::string& message)
{
  errorData["message"] = message;
  return InvalidParams;
}

size_t Mix(size_t seed, size_t value)
{
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Consistent with CVariant equality: equal values hash alike.
size_t HashValue(const CVariant& value)
{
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
    byHash[hashes[i]].push_back(i);
  }
  for (unsigned i = 0; i < count; ++i)
  {
    const std::vector<unsigned>& same = byHash[hashes[i]];
    for (auto it = std::upper_bound(same.begin(), same.end(), i); it != same.end(); ++it)
    {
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

SchemaTypeSet SchemaTypeFromName(const std::string& name)
{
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
  return value.isNull();
}

void SetDefaultForType(CVariant& value, SchemaTypeSet type)
{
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

JSONSchemaTypeDefinition::JSONSchemaTypeDefinition() : minimum(LowestDouble), maximum(HighestDouble)
{}

bool ParseSchemaType(const CVariant& typeValue,
                     std::vector<JSONSchemaTypeDefinitionPtr>& unionMembers, SchemaTypeSet& type,
                     SchemaParseOwner& owner, const SchemaTypeFinder& findType)
{
  owner.waitingFor.clear();
  type = Any;
  if (typeValue.isArray())
  {
    if (typeValue.empty())
      return true;
    SchemaTypeSet accumulated = 0;
    for (auto it = typeValue.arrayBegin(); it != typeValue.arrayEnd(); ++it)
    {
      auto member = std::make_shared<JSONSchemaTypeDefinition>();
      if (it->isString())
        member->type = SchemaTypeFromName(it->asString());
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
      accumulated |= member->type;
      unionMembers.push_back(std::move(member));
    }
    if (accumulated != 0)
      type = accumulated;
    return true;
  }
  if (typeValue.isString())
  {
    type = SchemaTypeFromName(typeValue.asString());
    return true;
  }
  return false;
}

bool JSONSchemaTypeDefinition::ParseFrom(const CVariant& schema, const SchemaTypeFinder& findType)
{
  bool referencing = false;
  if (Has(schema, "$ref") && schema["$ref"].isString())
  {
    const std::string target = schema["$ref"].asString();
    const JSONSchemaTypeDefinitionPtr found = target.empty() ? nullptr : findType(target);
    if (!found)
    {
      CLog::Log(LOGDEBUG, "JSONRPC: JSON schema type %s references an unknown type %s",
                name.c_str(), target.c_str());
      waitingFor = target;
      return false;
    }
    const std::string ownName = name;
    if (found.get() != this)
      *this = *found;
    if (!ownName.empty())
      name = ownName;
    reference = found;
    referencing = true;
  }

  if (!referencing && Has(schema, "id") && schema["id"].isString())
    id = schema["id"].asString();

  optional = !(IsBoolean(schema["required"]) && schema["required"].asBoolean());

  if (!referencing)
    description = StringOr(schema["description"], "");
  else if (schema["description"].isString())
    description = schema["description"].asString();

  if (referencing)
  {
    const CVariant& given = schema["default"];
    if (Has(schema, "default") && IsValueOfType(given, type) &&
        (enumValues.empty() || Contains(enumValues, given)))
      defaultValue = given;
    return true;
  }

  if (Has(schema, "extends"))
  {
    const CVariant& extends = schema["extends"];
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

  if (extendedTypes.empty() &&
      !ParseSchemaType(schema["type"], unionMembers, type, *this, findType))
    return false;

  if (HasSchemaType(type, Object))
  {
    const CVariant& declared = schema["properties"];
    if (IsObject(declared))
    {
      for (auto it = declared.memberBegin(); it != declared.memberEnd(); ++it)
      {
        auto child = std::make_shared<JSONSchemaTypeDefinition>();
        child->name = it->first;
        if (!child->ParseFrom(it->second, findType))
        {
          waitingFor = child->waitingFor;
          return false;
        }
        if (defaultValue.isNull())
          defaultValue = CVariant(CVariant::VariantTypeObject);
        defaultValue[it->first] = child->defaultValue;
        AddProperty(child);
      }
    }
    allowsAdditionalProperties = true;
    additionalPropertiesSchema = std::make_shared<JSONSchemaTypeDefinition>();
    if (Has(schema, "additionalProperties"))
    {
      const CVariant& additional = schema["additionalProperties"];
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
    uniqueItems = IsBoolean(schema["uniqueItems"]) && schema["uniqueItems"].asBoolean();

    if (Has(schema, "additionalItems"))
    {
      const CVariant& additional = schema["additionalItems"];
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

    const CVariant& items = schema["items"];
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

    minItems = static_cast<uint32_t>(schema["minItems"].asUnsignedInteger(0));
    maxItems = static_cast<uint32_t>(schema["maxItems"].asUnsignedInteger(0));
  }

  if (HasSchemaType(type, Number))
  {
    minimum = schema["minimum"].asDouble(LowestDouble);
    maximum = schema["maximum"].asDouble(HighestDouble);
  }
  else if (HasSchemaType(type, Integer))
  {
    minimum = static_cast<double>(schema["minimum"].asInteger(-2147483648LL));
    maximum = static_cast<double>(schema["maximum"].asInteger(2147483647LL));
  }
  if (HasSchemaType(type, Number) || HasSchemaType(type, Integer))
  {
    exclusiveMinimum = schema["exclusiveMinimum"].asBoolean(false);
    exclusiveMaximum = schema["exclusiveMaximum"].asBoolean(false);
    divisibleBy = static_cast<uint32_t>(schema["divisibleBy"].asUnsignedInteger(0));
  }

  if (HasSchemaType(type, String))
  {
    minLength = static_cast<int32_t>(static_cast<uint32_t>(schema["minLength"].asInteger(-1)));
    maxLength = static_cast<int32_t>(static_cast<uint32_t>(schema["maxLength"].asInteger(-1)));
  }

  const CVariant& allowed = schema["enum"];
  if (allowed.isArray())
  {
    for (auto it = allowed.arrayBegin(); it != allowed.arrayEnd(); ++it)
    {
      if (!Contains(enumValues, *it))
        enumValues.push_back(*it);
    }
  }

  // An object's default is the one built from its properties' defaults.
  if (type == Object)
    return true;

  const CVariant& given = schema["default"];
  if (Has(schema, "default"))
  {
    if (IsValueOfType(given, type))
    {
      if (enumValues.empty() || Contains(enumValues, given))
      {
        defaultValue = given;
        return true;
      }
    }
    else
      CLog::Log(LOGDEBUG, "JSONRPC: Parameter %s has an invalid default value", name.c_str());
  }
  if (!enumValues.empty())
    defaultValue = enumValues.front();
  else
    SetDefaultForType(defaultValue, type);
  return true;
}

void JSONSchemaTypeDefinition::CompleteFromReference(const JSONSchemaTypeDefinitionPtr& source)
{
  if (!source)
    return;
  const std::string ownName = name;
  const std::string ownDescription = description;
  const bool ownOptional = optional;
  const CVariant ownDefault = defaultValue;
  const JSONSchemaTypeDefinitionPtr ownReference = reference;
  if (source.get() != this)
    *this = *source;
  if (!ownName.empty())
    name = ownName;
  if (!ownDescription.empty())
    description = ownDescription;
  if (!ownOptional)
    optional = false;
  if (!ownDefault.isNull())
    defaultValue = ownDefault;
  if (ownReference)
    reference = ownReference;
  referenceCompleted = true;
}

void JSONSchemaTypeDefinition::AddProperty(const JSONSchemaTypeDefinitionPtr& child)
{
  properties[Lower(child->name)] = child;
}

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
    if (!optional)
      output["required"] = true;
    else if (type != Object && type != Array)
      output["default"] = defaultValue;
  }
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

CallStatus JSONSchemaTypeDefinition::CheckValue(const CVariant& value, CVariant& output,
                                                CVariant& errorData) const
{
  return CheckValueAt(value, output, errorData, 0);
}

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
    WriteEntry(errorData, slots);
    return CheckBody(value, output, errorData, depth);
  }
  // The body writes neither "name" nor "type" of errorData itself.
  const CallStatus status = CheckBody(value, output, errorData, depth);
  if (status != Success)
    WriteEntry(errorData, slots);
  return status;
}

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
  if (depth > MaxCheckDepth)
    return Fail(errorData, "Value is nested too deeply");

  if (!IsValueOfType(value, type))
    return Fail(errorData,
                TextUtils::Format("Invalid type %s received", ValueKindName(value.type())));

  if (value.isNull() && (type & Null) == 0)
    return Fail(errorData, "Received value is null");

  if (!unionMembers.empty())
  {
    bool matched = false;
    for (const JSONSchemaTypeDefinitionPtr& member : unionMembers)
    {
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

  for (const JSONSchemaTypeDefinitionPtr& extended : extendedTypes)
  {
    const CallStatus status = extended->CheckValueAt(value, output, errorData, depth + 1);
    if (status != Success)
    {
      CLog::Log(LOGDEBUG, "JSONRPC: Value does not match extended type %s of type %s",
                extended->id.c_str(), name.c_str());
      errorData["message"] = TextUtils::Format("value does not match extended type %s",
                                               extended->id.c_str());
      return status;
    }
  }

  if (HasSchemaType(type, Array) && value.isArray())
    return CheckArray(value, output, errorData, depth);
  if (HasSchemaType(type, Object) && IsObject(value))
    return CheckObject(value, output, errorData, depth);
  return CheckScalar(value, output, errorData);
}

CallStatus JSONSchemaTypeDefinition::CheckArray(const CVariant& value, CVariant& output,
                                                CVariant& errorData, unsigned depth) const
{
  const unsigned count = value.size();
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
    const bool inPlace = defer && schema.unionMembers.empty() &&
                         (schema.type & (Array | Object | Any)) == 0;
    if (inPlace)
      output = value;
    for (unsigned i = 0; i < count; ++i)
    {
      CallStatus status = Success;
      if (inPlace)
        status = schema.CheckValueAt(value[i], output[i], *elementErrors, depth + 1, &slots, defer);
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
        errorData["message"] = TextUtils::Format("array element at index %u does not match", i);
        return status;
      }
    }
    if (defer && count > 0)
      schema.WriteEntry(*elementErrors, &slots);
  }
  else
  {
    const size_t positions = itemSchemas.size();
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

CallStatus JSONSchemaTypeDefinition::CheckObject(const CVariant& value, CVariant& output,
                                                 CVariant& errorData, unsigned depth) const
{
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
      if (status != Success)
      {
        CLog::Log(LOGDEBUG, "JSONRPC: Invalid property \"%s\" in type %s", property->name.c_str(),
                  name.c_str());
        return status;
      }
      ++handled;
    }
    else if (property->optional)
      output[property->name] = property->defaultValue;
    else
    {
      CVariant& missing = errorsOfProperty();
      missing["name"] = property->name;
      missing["type"] = SchemaTypeToText(property->type);
      return Fail(errorData, "Missing property");
    }
  }

  flush();
  if (handled >= value.size())
    return Success;

  if (allowsAdditionalProperties && additionalPropertiesSchema)
  {
    for (auto it = value.memberBegin(); it != value.memberEnd(); ++it)
    {
      if (properties.find(it->first) != properties.end())
        continue;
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

  errorData["message"] = "Unexpected additional properties received";
  errorData.erase("property");
  return InvalidParams;
}

CallStatus JSONSchemaTypeDefinition::CheckScalar(const CVariant& value, CVariant& output,
                                                 CVariant& errorData) const
{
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
  visit(definition.reference);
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

void CompleteReferences(const JSONSchemaTypeDefinitionPtr& root, DefinitionSet& seen)
{
  if (!root || !seen.insert(root.get()).second)
    return;
  if (root->reference)
  {
    CompleteReferences(root->reference, seen);
    if (!root->referenceCompleted)
      root->CompleteFromReference(root->reference);
  }
  // Walked after the completion: it may have brought in the source's members.
  // Completing a child changes only the child, never what root holds.
  ForEachHeld(*root, [&seen](const JSONSchemaTypeDefinitionPtr& child) {
    CompleteReferences(child, seen);
  });
}

void CollectDefinitions(const JSONSchemaTypeDefinitionPtr& root,
                        std::vector<JSONSchemaTypeDefinitionPtr>& all, DefinitionSet& seen)
{
  if (!root || !seen.insert(root.get()).second)
    return;
  all.push_back(root);
  ForEachHeld(*root, [&all, &seen](const JSONSchemaTypeDefinitionPtr& child) {
    CollectDefinitions(child, all, seen);
  });
}

} // namespace JSONRPC
