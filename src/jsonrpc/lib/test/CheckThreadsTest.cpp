#include "CallCheckSupport.h"
#include "SchemaTestSupport.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace JSONRPC;
using schema_test::CClient;
using schema_test::CTransport;
using schema_test::Json;
using schema_test::Text;

namespace
{

// The shape of the library filters: a rule, or "and"/"or" lists of filters.
const char* const FilterTypes[] = {
    R"("Filter.Rule": {"type": "object", "properties": {
         "field": {"type": "string", "required": true},
         "operator": {"type": "string", "required": true, "enum": ["is", "contains"]},
         "value": {"type": ["string", {"type": "array", "items": {"type": "string"}}],
                   "required": true}},
       "additionalProperties": false})",
    R"("List.Filter": {"type": [{"$ref": "Filter.Rule"},
         {"type": "object", "properties": {"and": {"type": "array", "items": {"$ref": "List.Filter"},
           "minItems": 1, "required": true}}, "additionalProperties": false},
         {"type": "object", "properties": {"or": {"type": "array", "items": {"$ref": "List.Filter"},
           "minItems": 1, "required": true}}, "additionalProperties": false}]})",
    R"("List.Limits": {"type": "object", "properties": {
         "start": {"type": "integer", "minimum": 0, "default": 0},
         "end": {"type": "integer", "minimum": -1, "default": -1}},
       "additionalProperties": false})",
};

const char* const FilterMethod =
    R"("Library.Find": {"type": "method", "params": [
         {"name": "filter", "$ref": "List.Filter", "required": true},
         {"name": "limits", "$ref": "List.Limits"},
         {"name": "fields", "type": "array", "uniqueItems": true,
          "items": {"type": "string", "enum": ["title", "year", "genre"]}}]})";

void Fill(CApiDescription& registry)
{
  for (const char* type : FilterTypes)
    ASSERT_TRUE(registry.AddTypeDefinition(type)) << type;
  ASSERT_TRUE(registry.AddMethodDefinition(FilterMethod, schema_test::Other));
  registry.CompleteDefinitions();
}

CVariant Rule(const std::string& value)
{
  CVariant rule(CVariant::VariantTypeObject);
  rule["field"] = "title";
  rule["operator"] = "contains";
  rule["value"] = value;
  return rule;
}

// levels "and" lists, each holding the next, around one rule.
CVariant Nested(unsigned levels)
{
  CVariant filter = Rule("x");
  for (unsigned i = 0; i < levels; ++i)
  {
    CVariant list(CVariant::VariantTypeArray);
    list.push_back(std::move(filter));
    filter = CVariant(CVariant::VariantTypeObject);
    filter[i % 2 ? "or" : "and"] = std::move(list);
  }
  return filter;
}

CallStatus Find(const CApiDescription& registry, const CVariant& params, CVariant& output)
{
  CTransport transport(Response);
  CClient client(OperationPermissionAll);
  MethodHandler handler = nullptr;
  output = CVariant();
  return registry.CheckMethodCall("library.find", params, &transport, &client, false, handler,
                                  output);
}

const char* const GoodParams =
    R"({"filter": {"or": [{"field": "title", "operator": "is", "value": "a"},
                          {"and": [{"field": "year", "operator": "is", "value": ["1", "2"]}]}]},
        "fields": ["title", "year"]})";
const char* const GoodOutput =
    R"({"fields":["title","year"],"filter":{"or":[{"field":"title","operator":"is","value":"a"},)"
    R"({"and":[{"field":"year","operator":"is","value":["1","2"]}]}]},"limits":{"end":-1,"start":0}})";
const char* const BadParams =
    R"({"filter": {"and": [{"field": "title", "operator": "near", "value": "a"}]}})";

} // namespace

// Eight request threads check calls while the description is emptied and
// filled again, as at a profile switch: each check sees the whole
// description or none, never a half-emptied one. This build has no thread
// sanitizer; it runs under the address sanitizer.
TEST(CheckThreadsTest, EightThreadsWhileTheDescriptionIsRefilled)
{
  CApiDescription registry;
  Fill(registry);
  CVariant output;
  ASSERT_EQ(Find(registry, Json(GoodParams), output), Success);
  ASSERT_EQ(Text(output), GoodOutput);
  ASSERT_EQ(Find(registry, Json(BadParams), output), InvalidParams);

  std::atomic<bool> refilling{true};
  std::atomic<int> wrong{0};
  std::atomic<int> served{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 8; ++t)
  {
    readers.emplace_back([&] {
      const CVariant good = Json(GoodParams);
      const CVariant bad = Json(BadParams);
      CVariant result;
      // At least a few checks each after the refills end.
      for (int after = 0; after < 20;)
      {
        if (!refilling)
          ++after;
        const CallStatus goodStatus = Find(registry, good, result);
        if (goodStatus == Success)
        {
          ++served;
          if (Text(result) != GoodOutput)
            ++wrong;
        }
        else if (goodStatus != MethodNotFound)
          ++wrong;
        const CallStatus badStatus = Find(registry, bad, result);
        if (badStatus != InvalidParams && badStatus != MethodNotFound)
          ++wrong;
      }
    });
  }
  for (int round = 0; round < 50; ++round)
  {
    registry.ClearAll();
    Fill(registry);
  }
  refilling = false;
  for (std::thread& reader : readers)
    reader.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_GE(served, 8 * 20);
}

// A client's value may be as deep as the parser allows; the recursive
// filter type recurses once per level and is never allowed to exhaust the
// stack of a request thread.
TEST(CheckThreadsTest, DeeplyNestedFilters)
{
  CApiDescription registry;
  Fill(registry);

  const struct
  {
    unsigned levels;
    CallStatus status;
  } rows[] = {
      {1, Success},
      {200, Success},
      // As deep as a parsed request can be.
      {255, Success},
      {500, InvalidParams},
      {5000, InvalidParams},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(std::to_string(row.levels) + " levels");
    CVariant params(CVariant::VariantTypeObject);
    params["filter"] = Nested(row.levels);
    CVariant output;
    CallStatus status = Success;
    // A thread of its own: request threads are not the main thread.
    std::thread check([&] { status = Find(registry, params, output); });
    check.join();
    EXPECT_EQ(status, row.status);
  }

  // The same depth through the parser.
  std::string text = R"({"field": "title", "operator": "is", "value": "x"})";
  for (unsigned i = 0; i < 255; ++i)
    text = R"({"and": [)" + text + "]}";
  const CVariant filter = Json(R"({"filter": )" + text + "}");
  ASSERT_TRUE(filter.isMember("filter")) << "the parser takes 511 levels";
  CVariant output;
  EXPECT_EQ(Find(registry, filter, output), Success);
}

// Duplicates are found without comparing every pair, and reported as the
// pairwise scan would: the first element that has a later equal one, with
// the first such.
TEST(CheckThreadsTest, UniqueItemsOfALongList)
{
  CApiDescription registry;
  ASSERT_TRUE(registry.AddTypeDefinition(
      R"("Names": {"type": "array", "items": {"type": "string"}, "uniqueItems": true})"));
  const JSONSchemaTypeDefinitionPtr names = registry.FindType("Names");
  ASSERT_NE(names, nullptr);

  CVariant list(CVariant::VariantTypeArray);
  for (int i = 0; i < 50000; ++i)
    list.push_back("property-" + std::to_string(i));
  CVariant output;
  CVariant errorData;
  EXPECT_EQ(names->CheckValue(list, output, errorData), Success);
  EXPECT_EQ(output.size(), 50000u);

  list[49999u] = list[30000u];
  list[45000u] = list[40000u];
  list[49998u] = list[40000u];
  EXPECT_EQ(names->CheckValue(list, output, errorData), InvalidParams);
  EXPECT_EQ(errorData["message"].asString(),
            "Array element at index 30000 is not unique (same as array element at index 49999)");
}
