#include "SchemaTestSupport.h"

#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <string>

#include <gtest/gtest.h>

using namespace JSONRPC;
using schema_test::Json;
using schema_test::Same;
using schema_test::Text;

namespace
{

const std::string CasesPath = std::string(PEMTAR_TEST_DATA) + "/check-value-cases.json";

CVariant Cases()
{
  return Json(testsupport::ReadFile(CasesPath));
}

void RegisterTypes(const CVariant& types, CApiDescription& registry)
{
  for (auto it = types.memberBegin(); it != types.memberEnd(); ++it)
  {
    CVariant text(CVariant::VariantTypeObject);
    text[it->first] = it->second;
    ASSERT_TRUE(registry.AddTypeDefinition(Text(text))) << it->first;
  }
}

} // namespace

// The table holds status, output and error data of each row; the same rows go
// to jsonschema in the next test.
TEST(ValueCheckTest, TableOfValues)
{
  const CVariant cases = Cases();
  ASSERT_TRUE(cases["cases"].isArray()) << CasesPath;
  CApiDescription registry;
  RegisterTypes(cases["types"], registry);
  registry.CompleteDefinitions();

  for (unsigned i = 0; i < cases["cases"].size(); ++i)
  {
    const CVariant& row = cases["cases"][i];
    SCOPED_TRACE("row " + std::to_string(i) + ": " + Text(row["schema"]) + " with " +
                 Text(row["value"]));
    const JSONSchemaTypeDefinitionPtr definition = schema_test::Parsed(Text(row["schema"]),
                                                                       registry);
    ASSERT_NE(definition, nullptr);
    CVariant output;
    CVariant errorData;
    const CallStatus status = definition->CheckValue(row["value"], output, errorData);
    EXPECT_EQ(status, static_cast<CallStatus>(row["status"].asInteger()));
    if (status == Success)
    {
      const CVariant& expected = row.isMember("output") ? row["output"] : row["value"];
      EXPECT_TRUE(Same(output, expected)) << Text(output);
    }
    else
      EXPECT_TRUE(Same(errorData, row["error"])) << Text(errorData);
  }
}

TEST(ValueCheckTest, JsonSchemaAgreesOutsideTheMarkedDifferences)
{
  testsupport::CTempFolder folder("jsonrpc-oracle");
  std::string report;
  const int code = testsupport::RunToolForOutput(
      {"/usr/bin/python3",
       std::string(PEMTAR_SOURCE_DIR) + "/src/jsonrpc/lib/test/JsonSchemaOracle.py", CasesPath},
      report);
  EXPECT_EQ(code, 0) << report;
}

// The first check of a definition that copied an unfinished type sees the
// finished one, whether or not the registry completed it yet.
TEST(ValueCheckTest, ReferenceToAnUnfinishedTypeChecksAsTheFinishedOne)
{
  CApiDescription registry;
  // Node names itself while it is parsed: its child copies a definition that
  // has no type yet.
  ASSERT_TRUE(registry.AddTypeDefinition(
      R"("Node": {"type": "object", "properties": {"next": {"$ref": "Node"},
                  "label": {"type": "string", "required": true}}})"));
  const CVariant bad = Json(R"({"label": "a", "next": {"label": 3}})");
  const CVariant good = Json(R"({"label": "a", "next": {"label": "b"}})");

  for (bool completed : {false, true})
  {
    SCOPED_TRACE(completed ? "completed" : "not completed");
    if (completed)
      registry.CompleteDefinitions();
    const JSONSchemaTypeDefinitionPtr node = registry.FindType("Node");
    ASSERT_NE(node, nullptr);
    const JSONSchemaTypeDefinitionPtr next = node->properties.at("next");
    EXPECT_EQ(next->referenceCompleted, completed);
    CVariant output;
    CVariant errorData;
    EXPECT_EQ(node->CheckValue(bad, output, errorData), InvalidParams) << Text(errorData);
    EXPECT_EQ(Text(errorData["property"]["property"]),
              R"({"message":"Invalid type integer received","name":"label","type":"string"})");
    output = CVariant();
    EXPECT_EQ(node->CheckValue(good, output, errorData), Success);
    // The absent "next" takes the default of the finished Node.
    EXPECT_EQ(Text(output), R"({"label":"a","next":{"label":"b","next":{"label":""}}})");
    // Checking never completes a definition itself.
    EXPECT_EQ(next->referenceCompleted, completed);
  }
}
