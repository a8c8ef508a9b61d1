#include "SchemaTestSupport.h"

#include <cctype>
#include <limits>
#include <string>

#include <gtest/gtest.h>

using namespace JSONRPC;
using schema_test::Json;
using schema_test::Same;
using schema_test::Text;

namespace
{

// The fields a row names, as a value.
CVariant Summary(const JSONSchemaTypeDefinition& definition)
{
  CVariant summary(CVariant::VariantTypeObject);
  summary["type"] = SchemaTypeToText(definition.type);
  summary["default"] = definition.DefaultValue();
  summary["optional"] = definition.optional;
  summary["minimum"] = definition.minimum;
  summary["maximum"] = definition.maximum;
  summary["exclusiveMinimum"] = definition.exclusiveMinimum;
  summary["divisibleBy"] = static_cast<int64_t>(definition.divisibleBy);
  summary["minLength"] = definition.minLength;
  summary["maxLength"] = definition.maxLength;
  summary["minItems"] = static_cast<int64_t>(definition.minItems);
  summary["maxItems"] = static_cast<int64_t>(definition.maxItems);
  summary["uniqueItems"] = definition.uniqueItems;
  summary["description"] = definition.description;
  summary["id"] = definition.id;
  summary["waitingFor"] = definition.waitingFor;
  summary["additionalProperties"] = definition.allowsAdditionalProperties;
  summary["additionalSchema"] = definition.additionalPropertiesSchema != nullptr;
  CVariant& enums = summary["enum"];
  enums = CVariant(CVariant::VariantTypeArray);
  for (const CVariant& value : definition.enumValues)
    enums.push_back(value);
  summary["union"] = static_cast<int64_t>(definition.unionMembers.size());
  summary["items"] = static_cast<int64_t>(definition.itemSchemas.size());
  summary["additionalItems"] = static_cast<int64_t>(definition.additionalItemSchemas.size());
  summary["extends"] = static_cast<int64_t>(definition.extendedTypes.size());
  CVariant& keys = summary["properties"];
  keys = CVariant(CVariant::VariantTypeArray);
  for (const auto& entry : definition.properties)
    keys.push_back(entry.first);
  return summary;
}

struct ParseCase
{
  const char* schema;
  bool parses;
  // Members of the summary the row fixes; the others are not looked at.
  const char* expected;
  // The JSONRPC lines the parse logs, one a line; "" for none.
  const char* log;
};

// Registered beside the table: A and B differ in type, Count is an integer
// with bounds and a default.
const char* const RegisteredTypes[] = {
    R"("A": {"type": "string"})",
    R"("B": {"type": "integer"})",
    R"("A2": {"type": "string", "minLength": 2})",
    R"("Count": {"type": "integer", "minimum": 1, "maximum": 9, "default": 4,
                 "description": "how many"})",
};

const ParseCase ParseCases[] = {
    // Types, unions and their defaults.
    {R"({"type": "string"})", true, R"({"type": "string", "default": "", "optional": true})", ""},
    {R"({"type": "number"})", true, R"({"default": 0.0})", ""},
    {R"({"type": "integer"})", true,
     R"({"default": 0, "minimum": -2147483648.0, "maximum": 2147483647.0})", ""},
    {R"({"type": "boolean"})", true, R"({"default": false})", ""},
    {R"({"type": "array"})", true, R"({"default": []})", ""},
    {R"({"type": "null"})", true, R"({"default": null})", ""},
    {R"({"type": "any"})", true, R"({"type": "any", "default": null})", ""},
    {R"({"type": "Any"})", true, R"({"type": "any"})", ""},
    {R"({"type": []})", true, R"({"type": "any", "union": 0})", ""},
    {R"({"type": ["string", "null"]})", true,
     R"({"type": "[null, string]", "union": 2, "default": null})", ""},
    {R"({"type": [{"type": "integer", "minimum": 3}, "boolean"]})", true,
     R"({"type": "[integer, boolean]", "union": 2})", ""},
    {R"({"type": [5]})", false, "{}", "JSONRPC: Invalid type in union type definition\n"},
    {R"({"type": [{"$ref": "Missing"}]})", false, R"({"waitingFor": "Missing"})",
     "JSONRPC: JSON schema type  references an unknown type Missing\n"
     "JSONRPC: Invalid type schema in union type definition\n"},
    {R"({"description": "no type"})", false, "{}", ""},
    {R"({"type": 3})", false, "{}", ""},
    // "required" only when the boolean true.
    {R"({"type": "string", "required": true})", true, R"({"optional": false})", ""},
    {R"({"type": "string", "required": "true"})", true, R"({"optional": true})", ""},
    {R"({"type": "string", "required": 1})", true, R"({"optional": true})", ""},
    {R"({"type": "string", "description": 5})", true, R"({"description": ""})", ""},
    {R"({"type": "string", "id": "Named"})", true, R"({"id": "Named"})", ""},
    // Defaults against type and enum.
    {R"({"type": "string", "enum": ["a", "b", "a"]})", true,
     R"({"enum": ["a", "b"], "default": "a"})", ""},
    {R"({"type": "string", "enum": ["a", "b"], "default": "b"})", true, R"({"default": "b"})", ""},
    {R"({"type": "string", "enum": ["a", "b"], "default": "c"})", true, R"({"default": "a"})", ""},
    {R"({"type": "string", "enum": ["a", "b"], "default": 5})", true, R"({"default": "a"})",
     "JSONRPC: Parameter t has an invalid default value\n"},
    {R"({"type": "integer", "default": 2.5})", true, R"({"default": 0})",
     "JSONRPC: Parameter t has an invalid default value\n"},
    {R"({"type": "number", "default": 2})", true, R"({"default": 2})", ""},
    {R"({"type": ["integer", "string"], "default": 7})", true, R"({"default": 7})", ""},
    {R"({"type": ["integer", "string"]})", true, R"({"default": null})", ""},
    // Numbers.
    {R"({"type": "integer", "minimum": 1, "maximum": "9", "exclusiveMinimum": true,
         "divisibleBy": 3})",
     true, R"({"minimum": 1.0, "maximum": 9.0, "exclusiveMinimum": true, "divisibleBy": 3})", ""},
    {R"({"type": "integer", "minimum": 1.9})", true, R"({"minimum": 1.0})", ""},
    {R"({"type": "number", "maximum": 2.5})", true,
     R"({"maximum": 2.5, "minimum": -1.7976931348623157e308})", ""},
    {R"({"type": "string", "minimum": 3})", true, R"({"minimum": -1.7976931348623157e308})", ""},
    // Strings.
    {R"({"type": "string", "minLength": "3", "maxLength": 8})", true,
     R"({"minLength": 3, "maxLength": 8})", ""},
    {R"({"type": "string"})", true, R"({"minLength": -1, "maxLength": -1})", ""},
    // Arrays.
    {R"({"type": "array", "items": {"type": "string"}, "minItems": 1, "maxItems": "4",
         "uniqueItems": true})",
     true, R"({"items": 1, "minItems": 1, "maxItems": 4, "uniqueItems": true})", ""},
    {R"({"type": "array", "items": [{"type": "string"}, {"type": "integer"}],
         "additionalItems": [{"type": "boolean"}, {"type": "null"}], "uniqueItems": "yes"})",
     true, R"({"items": 2, "additionalItems": 2, "uniqueItems": false})", ""},
    {R"({"type": "array", "additionalItems": true, "items": 7})", true,
     R"({"items": 0, "additionalItems": 0})", ""},
    {R"({"type": "array", "additionalItems": 3})", false, "{}",
     "JSONRPC: Invalid \"additionalItems\" definition for type t\n"},
    {R"({"type": "array", "additionalItems": {"type": 3}})", false, "{}",
     "JSONRPC: Invalid \"additionalItems\" value for type t\n"},
    {R"({"type": "array", "additionalItems": [{"type": "string"}, {"$ref": "Gone"}]})", false,
     R"({"waitingFor": "Gone"})",
     "JSONRPC: JSON schema type  references an unknown type Gone\n"
     "JSONRPC: Invalid \"additionalItems\" value (item 1) for type t\n"},
    {R"({"type": "array", "items": {"$ref": "Gone"}})", false, R"({"waitingFor": "Gone"})",
     "JSONRPC: JSON schema type  references an unknown type Gone\n"
     "JSONRPC: Invalid item definition in \"items\" for type t\n"},
    {R"({"type": "array", "items": [{"type": "string"}, {}]})", false, "{}",
     "JSONRPC: Invalid item definition in \"items\" array for type t\n"},
    // Objects: properties keyed lower-cased, defaults built from them.
    {R"({"type": "object"})", true,
     R"({"default": null, "additionalProperties": true, "additionalSchema": true})", ""},
    {R"({"type": "object", "additionalProperties": false})", true,
     R"({"additionalProperties": false, "additionalSchema": false})", ""},
    {R"({"type": "object", "properties": {"Count": {"type": "integer", "default": 3},
         "name": {"type": "string", "required": true}}, "default": {"x": 1}})",
     true, R"({"default": {"Count": 3, "name": ""}, "properties": ["count", "name"]})", ""},
    {R"({"type": "object", "additionalProperties": {"type": "string"}})", true,
     R"({"additionalProperties": true, "additionalSchema": true})", ""},
    {R"({"type": "object", "additionalProperties": {"$ref": "Gone"}})", false,
     R"({"waitingFor": "Gone", "additionalProperties": false, "additionalSchema": false})",
     "JSONRPC: JSON schema type  references an unknown type Gone\n"
     "JSONRPC: Invalid additionalProperties schema definition in type t\n"},
    {R"({"type": "object", "additionalProperties": "no"})", false, "{}",
     "JSONRPC: Invalid additionalProperties definition in type t\n"},
    {R"({"type": "object", "properties": {"p": {"$ref": "Gone"}}})", false,
     R"({"waitingFor": "Gone"})", "JSONRPC: JSON schema type p references an unknown type Gone\n"},
    // "$ref": only "required", "description" and a fitting "default" are read.
    {R"({"$ref": "Count", "type": "string", "minimum": 5, "id": "Other"})", true,
     R"({"type": "integer", "minimum": 1.0, "maximum": 9.0, "id": "Count", "default": 4,
         "description": "how many", "optional": true})",
     ""},
    {R"({"$ref": "Count", "required": true, "description": "mine", "default": 6})", true,
     R"({"optional": false, "description": "mine", "default": 6})", ""},
    {R"({"$ref": "Count", "default": "six", "description": 3})", true,
     R"({"default": 4, "description": "how many"})", ""},
    {R"({"$ref": "Gone"})", false, R"({"waitingFor": "Gone"})",
     "JSONRPC: JSON schema type t references an unknown type Gone\n"},
    {R"({"$ref": ""})", false, R"({"waitingFor": ""})",
     "JSONRPC: JSON schema type t references an unknown type\n"},
    // "extends".
    {R"({"extends": "A2", "minLength": 4})", true,
     R"({"type": "string", "extends": 1, "minLength": 4})", ""},
    {R"({"extends": ["A", "A2"], "type": "integer"})", true, R"({"type": "string", "extends": 2})",
     ""},
    {R"({"extends": ["A", "B"]})", false, R"({"extends": 0})",
     "JSONRPC: JSON schema type t extends multiple JSON schema types of mismatching types\n"},
    {R"({"extends": ["A", "Gone"]})", false, R"({"waitingFor": "Gone", "extends": 0})",
     "JSONRPC: JSON schema type t extends an unknown type Gone\n"},
    {R"({"extends": "Gone"})", false, R"({"waitingFor": "Gone"})",
     "JSONRPC: JSON schema type t extends an unknown type Gone\n"},
    {R"({"extends": "", "type": "boolean"})", true, R"({"type": "boolean", "extends": 0})", ""},
    {R"({"extends": 5, "type": "boolean"})", true, R"({"type": "boolean"})", ""},
};

class SchemaDefinitionTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    for (const char* type : RegisteredTypes)
      ASSERT_TRUE(m_registry.AddTypeDefinition(type)) << type;
  }

  CApiDescription m_registry;
};

} // namespace

TEST_F(SchemaDefinitionTest, ParsesEveryKeyword)
{
  schema_test::CDebugLog log;
  for (const ParseCase& row : ParseCases)
  {
    SCOPED_TRACE(row.schema);
    log.TakeLines();
    JSONSchemaTypeDefinition definition;
    definition.name = "t";
    EXPECT_EQ(
        definition.ParseFrom(Json(row.schema),
                             [this](const std::string& name) { return m_registry.FindType(name); }),
        row.parses);
    const CVariant summary = Summary(definition);
    const CVariant expected = Json(row.expected);
    ASSERT_EQ(expected.type(), CVariant::VariantTypeObject) << row.expected;
    for (auto it = expected.memberBegin(); it != expected.memberEnd(); ++it)
      EXPECT_TRUE(Same(summary[it->first], it->second))
          << it->first << ": " << Text(summary[it->first]) << ", expected " << Text(it->second);
    EXPECT_EQ(log.TakeLines(), row.log);
  }
}

TEST_F(SchemaDefinitionTest, WrittenDescriptionReadsBackToTheSameDefinition)
{
  for (const ParseCase& row : ParseCases)
  {
    if (!row.parses)
      continue;
    SCOPED_TRACE(row.schema);
    const JSONSchemaTypeDefinitionPtr definition = schema_test::Parsed(row.schema, m_registry);
    ASSERT_NE(definition, nullptr);
    // Written as a parameter is, so that "required" and "default" go along.
    CVariant written(CVariant::VariantTypeObject);
    definition->WriteDescription(false, true, true, true, written);
    // The introspection document names the enum values "enums".
    if (written.isMember("enums"))
    {
      written["enum"] = written["enums"];
      written.erase("enums");
    }
    const JSONSchemaTypeDefinitionPtr again = schema_test::Parsed(Text(written), m_registry);
    ASSERT_NE(again, nullptr) << Text(written);
    CVariant rewritten(CVariant::VariantTypeObject);
    again->WriteDescription(false, true, true, true, rewritten);
    if (rewritten.isMember("enums"))
    {
      rewritten["enum"] = rewritten["enums"];
      rewritten.erase("enums");
    }
    EXPECT_EQ(Text(rewritten), Text(written));
    const CVariant before = Summary(*definition);
    const CVariant after = Summary(*again);
    for (auto it = before.memberBegin(); it != before.memberEnd(); ++it)
    {
      // A referencing definition is written as its name alone.
      if (definition->reference && it->first != "optional" && it->first != "id" &&
          it->first != "description" && it->first != "default")
        continue;
      // A required definition's default is not written.
      if (it->first == "default" && !definition->optional)
        continue;
      // Properties are written under their own names, so the defaults built
      // from them read back as they were.
      EXPECT_TRUE(Same(after[it->first], it->second))
          << it->first << ": " << Text(after[it->first]) << ", written " << Text(written);
    }
  }
}

TEST(SchemaDescriptionTest, WritesOnlyWhatDiffersFromTheInitialValues)
{
  const CApiDescription registry;
  const struct
  {
    const char* schema;
    const char* written;
  } rows[] = {
      {R"({"type": "integer"})", R"({"type":"integer"})"},
      {R"({"type": "integer", "minimum": 1})", R"({"minimum":1,"type":"integer"})"},
      {R"({"type": "number"})", R"({"type":"number"})"},
      {R"({"type": "number", "maximum": 2.5})", R"({"maximum":2.5,"type":"number"})"},
      {R"({"type": "object"})", R"({"type":"object"})"},
      {R"({"type": "object", "additionalProperties": false})",
       R"({"additionalProperties":false,"type":"object"})"},
      // A property is written under the name a value carries it by.
      {R"({"type": "object", "properties": {"Count": {"type": "integer", "default": 3}}})",
       R"({"properties":{"Count":{"default":3,"type":"integer"}},"type":"object"})"},
      {R"({"type": ["string", {"type": "integer", "minimum": 2}]})",
       R"({"type":[{"type":"string"},{"minimum":2,"type":"integer"}]})"},
      {R"({"type": "string", "enum": ["x"]})", R"({"enums":["x"],"type":"string"})"},
      {R"({"type": "array", "items": [{"type": "string"}, {"type": "null"}], "minItems": 2,
           "additionalItems": {"type": "boolean"}, "uniqueItems": true})",
       R"({"additionalItems":{"type":"boolean"},"items":[{"type":"string"},{"type":"null"}],)"
       R"("minItems":2,"type":"array","uniqueItems":true})"},
  };
  for (const auto& row : rows)
  {
    const JSONSchemaTypeDefinitionPtr definition = schema_test::Parsed(row.schema, registry);
    ASSERT_NE(definition, nullptr) << row.schema;
    CVariant written(CVariant::VariantTypeObject);
    definition->WriteDescription(false, false, false, false, written);
    EXPECT_EQ(Text(written), row.written) << row.schema;
  }
}

TEST(SchemaTypeFunctionsTest, AsTheirTable)
{
  const struct
  {
    const char* name;
    SchemaTypeSet type;
  } names[] = {{"null", Null},       {"string", String},   {"number", Number},
               {"integer", Integer}, {"boolean", Boolean}, {"array", Array},
               {"object", Object},   {"any", Any},         {"", Any},
               {"String", Any},      {"float", Any}};
  for (const auto& row : names)
    EXPECT_EQ(SchemaTypeFromName(row.name), row.type) << row.name;

  const struct
  {
    SchemaTypeSet type;
    const char* text;
    const char* variant;
  } sets[] = {
      {0, "", "[]"},
      {String, "string", R"("string")"},
      {String | Null, "[null, string]", R"(["null","string"])"},
      {Any | Object | Number, "[number, object, any]", R"(["number","object","any"])"},
  };
  for (const auto& row : sets)
  {
    EXPECT_EQ(SchemaTypeToText(row.type), row.text);
    CVariant out;
    SchemaTypeToVariant(row.type, out);
    EXPECT_EQ(Text(out), row.variant);
  }

  EXPECT_STREQ(ValueKindName(CVariant::VariantTypeUnsignedInteger), "integer");
  EXPECT_STREQ(ValueKindName(CVariant::VariantTypeDouble), "number");
  EXPECT_STREQ(ValueKindName(CVariant::VariantTypeConstNull), "null");
  EXPECT_STREQ(ValueKindName(CVariant::VariantTypeWideString), "unknown");

  const struct
  {
    CVariant value;
    SchemaTypeSet type;
    bool fits;
  } fits[] = {
      {CVariant(1), Number, true},
      {CVariant(1u), Integer, true},
      {CVariant(1.5), Integer, false},
      {CVariant(), String, true},
      {CVariant::ConstNullValue, Boolean, true},
      {CVariant(std::wstring(L"w")), String, false},
      {CVariant(std::wstring(L"w")), Any, true},
      {CVariant("s"), Object | Array, false},
      {CVariant(CVariant::VariantTypeObject), Object, true},
  };
  for (const auto& row : fits)
    EXPECT_EQ(IsValueOfType(row.value, row.type), row.fits) << Text(row.value) << " " << row.type;

  const struct
  {
    SchemaTypeSet type;
    const char* value;
  } defaults[] = {{String, R"("")"},  {Number, "0.0"}, {Integer, "0"},
                  {Boolean, "false"}, {Array, "[]"},   {Object, "{}"},
                  {Null, "null"},     {Any, "null"},   {String | Null, "null"}};
  for (const auto& row : defaults)
  {
    CVariant value("x");
    SetDefaultForType(value, row.type);
    EXPECT_TRUE(Same(value, Json(row.value))) << row.type << ": " << Text(value);
  }

  EXPECT_TRUE(HasSchemaType(String | Null, Null));
  EXPECT_FALSE(HasSchemaType(String, String | Null));
  EXPECT_EQ(StringOr(CVariant(3), "fallback"), "fallback");
  EXPECT_EQ(StringOr(CVariant("text"), "fallback"), "text");
}
