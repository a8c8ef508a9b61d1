/*
 * Tests how boolean expressions are read from XML and evaluated, first through CSettingCondition,
 * then through the plain CBooleanLogic tree, the conditions manager, and the requirement and
 * access classes built on the same idea. The fixture registers a probe function that notes each
 * question in a shared vector, so tests can check the evaluation order as well as the result.
 * Tables pair a snippet with its expected outcome, and the snippet is printed when a row fails.
 */
#include "DefinitionTestSupport.h"

#include "settings/lib/BooleanLogic.h"
#include "settings/lib/SettingCategoryAccess.h"
#include "settings/lib/SettingConditions.h"
#include "settings/lib/SettingRequirement.h"

#include <string>
#include <vector>

using namespace definition_test;

namespace
{

// "probe": true when the value is "1"; records every value it was asked about.
bool Probe(const std::string& condition, const std::string& value, const CSetting*, void* data)
{
  // The data pointer is the vector that was handed to AddCondition. Entries have the form
  // "identifier:value", so a test sees what was asked and in which order.
  auto* seen = static_cast<std::vector<std::string>*>(data);
  seen->push_back(condition + ":" + value);
  return value == "1";
}

bool Other(const std::string&, const std::string&, const CSetting*, void*)
{
  return false;
}

class SettingConditionsTest : public ::testing::Test
{
protected:
  SettingConditionsTest()
  {
    manager.AddCondition("Probe", Probe, &seen);
    manager.AddCondition("probe", Other, nullptr); // the first registration stays
    // Registered without a function, this is a define: it is found through IsDefined with the name
    // as the value.
    manager.AddCondition("has_upnp");
  }

  // Each call reads into a new condition, so no nodes carry over from one snippet to the next. The
  // entries in seen do carry over until a test clears them.
  bool Check(const std::string& xml)
  {
    Xml doc(xml);
    CSettingCondition condition(&manager);
    EXPECT_TRUE(condition.Deserialize(doc.Root())) << xml;
    return condition.Check();
  }

  CSettingsManager manager;
  std::vector<std::string> seen;
};

} // namespace

TEST_F(SettingConditionsTest, ExpressionsEvaluateByTheirOperations)
{
  struct Case
  {
    const char* xml;
    bool result;
  };
  // In the nested row the and holds for 1 and 1, so the or holds although its other leaf is 0. An
  // unregistered name counts as false, which negation turns into true. The names of conditions,
  // the defines and the negated flag are matched without regard to case, and a comment or loose
  // text beside the elements adds nothing.
  const Case cases[] = {
      {"<r><condition name=\"probe\">1</condition></r>", true},
      {"<r><condition name=\"probe\">0</condition></r>", false},
      {"<r><condition name=\"probe\" negated=\"true\">0</condition></r>", true},
      {"<r><condition name=\"probe\">1</condition><condition name=\"probe\">0</condition></r>",
       false}, // the root is an and
      {"<r><or><condition name=\"probe\">0</condition><condition name=\"probe\">1</condition>"
       "</or></r>",
       true},
      {"<r><or><and><condition name=\"probe\">1</condition><condition name=\"probe\">1</condition>"
       "</and><condition name=\"probe\">0</condition></or></r>",
       true},
      {"<r><condition name=\"unregistered\">1</condition></r>", false},
      {"<r><condition name=\"unregistered\" negated=\"TRUE\">1</condition></r>", true},
      {"<r><condition name=\"IsDefined\">HAS_UPNP</condition></r>", true},
      {"<r><condition name=\"isdefined\">has_dx</condition></r>", false},
      {"<r><conditoin name=\"probe\">1</conditoin></r>", false}, // empty root
      {"<r><!-- note --><condition name=\"probe\">1</condition>text</r>", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, Check(c.xml)) << c.xml;
}

TEST_F(SettingConditionsTest, OrEvaluatesEveryEntryAndAndStopsAtTheFirstFalse)
{
  EXPECT_TRUE(Check("<r><or><condition name=\"probe\">1</condition>"
                    "<condition name=\"probe\">0</condition>"
                    "<condition name=\"probe\">1</condition></or></r>"));
  // The second and third entries are asked although the first has already made the or true.
  EXPECT_EQ((std::vector<std::string>{"probe:1", "probe:0", "probe:1"}), seen);

  seen.clear();
  EXPECT_FALSE(Check("<r><and><condition name=\"probe\">1</condition>"
                     "<condition name=\"probe\">0</condition>"
                     "<condition name=\"probe\">1</condition></and></r>"));
  // The third leaf is not asked, because the 0 has settled the and.
  EXPECT_EQ((std::vector<std::string>{"probe:1", "probe:0"}), seen);

  // Nested nodes are evaluated before the leaves, whatever the document order.
  seen.clear();
  EXPECT_FALSE(Check("<r><condition name=\"probe\">a</condition>"
                     "<or><condition name=\"probe\">1</condition></or></r>"));
  // The or is written last but its probe:1 comes first. It holds, so the root goes on to the leaf
  // "a", which is not "1" and makes the whole false.
  EXPECT_EQ((std::vector<std::string>{"probe:1", "probe:a"}), seen);
}

TEST(BooleanLogic, ReadsLeavesOperationsAndTheirErrors)
{
  struct Case
  {
    const char* xml;
    bool ok;
    size_t values;
    size_t operations;
    const char* log; // a debug line the read must write, or null
  };
  // The counts cover the direct children of the root. An element without child elements becomes
  // one implicit leaf, even when it has no text. In the last row the leaf "a" was added before the
  // or failed, so one value remains and the failed operation is not counted.
  const Case cases[] = {
      {"<r>text</r>", true, 1, 0, nullptr},
      {"<r/>", true, 1, 0, nullptr},
      {"<r><value>a</value><value>b</value></r>", true, 2, 0, nullptr},
      {"<r><AND><value>a</value></AND><Or><value>b</value><value>c</value></Or></r>", true, 0, 2,
       nullptr},
      {"<r><other/><value>a</value></r>", true, 1, 0,
       "CBooleanLogicOperation: unknown <other> definition encountered"},
      {"<r><value negated=\"yes\">a</value></r>", false, 0, 0,
       "CBooleanLogicValue: invalid negated value \"yes\""},
      {"<r negated=\"maybe\">a</r>", false, 0, 0,
       "CBooleanLogicOperation: failed to deserialize implicit boolean value definition"},
      {"<r><value>a</value><or><value negated=\"x\">b</value></or></r>", false, 1, 0,
       "CBooleanLogicOperation: failed to deserialize <or> definition"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.xml);
    CapturedLog log;
    Xml doc(c.xml);
    CBooleanLogic logic;
    EXPECT_EQ(c.ok, logic.Deserialize(doc.Root()));
    // The root has to exist after a failed read too; the assertion stops the test before the
    // pointer is used.
    ASSERT_NE(nullptr, logic.Get());
    EXPECT_EQ(BooleanLogicOperationAnd, logic.Get()->GetOperation());
    EXPECT_EQ(c.values, logic.Get()->GetValues().size());
    EXPECT_EQ(c.operations, logic.Get()->GetOperations().size());
    if (c.log != nullptr)
    {
      // Exactly one match is wanted, so a message written twice fails as well.
      EXPECT_EQ(1u, log.Count(c.log)) << log.Text();
    }
  }
}

TEST(BooleanLogic, LeavesKeepTheirTextAndNegation)
{
  Xml doc("<r><value negated=\"True\">x</value><value><child/></value>"
          "<or><value>y</value></or></r>");
  CBooleanLogic logic;
  ASSERT_TRUE(logic.Deserialize(doc.Root()));
  const auto& values = logic.Get()->GetValues();
  ASSERT_EQ(2u, values.size());
  EXPECT_EQ("x", values[0]->GetValue());
  EXPECT_TRUE(values[0]->IsNegated());
  // A leaf whose only content is a child element has no text of its own and reads as an empty
  // value.
  EXPECT_EQ("", values[1]->GetValue());
  EXPECT_FALSE(values[1]->IsNegated());
  ASSERT_EQ(1u, logic.Get()->GetOperations().size());
  EXPECT_EQ(BooleanLogicOperationOr, logic.Get()->GetOperations()[0]->GetOperation());

  // A second read appends.
  Xml more("<r><value>z</value></r>");
  ASSERT_TRUE(logic.Deserialize(more.Root()));
  // Two leaves from the first read and one from the second make three; the root is kept rather
  // than replaced.
  EXPECT_EQ(3u, logic.Get()->GetValues().size());
}

TEST(SettingConditionsManager, ChecksDefinesAndNamedConditions)
{
  std::vector<std::string> seen;
  CSettingConditionsManager conditions;
  conditions.AddCondition("Has_UPnP");
  conditions.AddCondition("");
  conditions.AddCondition("Probe", Probe, &seen);
  conditions.AddCondition("null", nullptr, nullptr);

  EXPECT_TRUE(conditions.Check("IsDefined", "HAS_upnp"));
  EXPECT_FALSE(conditions.Check("isdefined", "has_dx"));
  EXPECT_FALSE(conditions.Check("has_upnp", "")); // a define is no condition
  EXPECT_TRUE(conditions.Check("PROBE", "1"));
  // A name registered with a null function answers false.
  EXPECT_FALSE(conditions.Check("null", "1"));
  EXPECT_FALSE(conditions.Check("", "1"));
  // The function gets the lower-cased identifier and the value as it is.
  EXPECT_FALSE(conditions.Check("Probe", "X"));
  EXPECT_EQ((std::vector<std::string>{"probe:1", "probe:X"}), seen);
}

TEST_F(SettingConditionsTest, RequirementsAndAccessHoldWhenEmpty)
{
  // The function agrees only to the value "true". The access rows therefore hold only if the leaf
  // text is taken as the name of a condition and that condition is asked with "true".
  manager.AddCondition("granted", [](const std::string&, const std::string& value, const CSetting*,
                                     void*) { return value == "true"; });
  struct Case
  {
    const char* xml; // null: nothing read
    bool requirement;
    bool access;
  };
  // A requirement takes the leaf text as a define, while access takes it as a condition name, so
  // has_upnp satisfies one and granted the other. The negated row swaps this: granted is no
  // define, so its negation holds for the requirement and fails for access. The misspelt element
  // leaves an empty root, which holds here, whereas CSettingCondition answers false for one.
  const Case cases[] = {
      {nullptr, true, true},
      {"<r/>", false, true}, // one implicit leaf with an empty value
      {"<r>has_upnp</r>", true, false},
      {"<r>granted</r>", false, true},
      {"<r><condition>has_dx</condition></r>", false, false},
      {"<r><or><condition>has_dx</condition><condition>has_upnp</condition></or></r>", true, false},
      {"<r><condition negated=\"true\">granted</condition></r>", true, false},
      {"<r><misspelt>has_upnp</misspelt></r>", true, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.xml != nullptr ? c.xml : "none");
    CSettingRequirement requirement(&manager);
    CSettingCategoryAccess access(&manager);
    if (c.xml != nullptr)
    {
      Xml doc(c.xml);
      ASSERT_TRUE(requirement.Deserialize(doc.Root()));
      ASSERT_TRUE(access.Deserialize(doc.Root()));
    }
    EXPECT_EQ(c.requirement, requirement.Check());
    EXPECT_EQ(c.access, access.Check());
  }
}
