#include "DefinitionTestSupport.h"

#include "core/TextUtils.h"
#include "settings/lib/SettingList.h"

#include <memory>
#include <string>
#include <vector>

using namespace definition_test;

namespace
{

class SettingListTest : public ::testing::Test
{
protected:
  // A list setting of the given element type read from the body.
  std::unique_ptr<CSettingList> Read(const std::string& type, const std::string& body,
                                     bool expectOk = true)
  {
    std::unique_ptr<CSetting> setting(m.manager.CreateSetting("list[" + type + "]", "x.y"));
    EXPECT_NE(nullptr, setting);
    if (setting == nullptr)
      return nullptr;
    EXPECT_EQ(SettingTypeList, setting->GetType());
    Xml xml("<setting id=\"x.y\" type=\"list[" + type + "]\">" + body +
            "<control type=\"list\" format=\"string\"/></setting>");
    EXPECT_EQ(expectOk, setting->Deserialize(xml.Root())) << body;
    return std::unique_ptr<CSettingList>(static_cast<CSettingList*>(setting.release()));
  }

  static std::vector<std::string> Ids(const SettingList& elements)
  {
    std::vector<std::string> ids;
    for (const auto& element : elements)
      ids.push_back(element->GetId());
    return ids;
  }

  ManagerWithControls m;
};

} // namespace

TEST_F(SettingListTest, ReadsElementTypeConstraintsAndDefault)
{
  auto list = Read("integer", "<default>1,2,3</default><constraints><delimiter>,</delimiter>"
                              "<minimumitems>-2</minimumitems><maximumitems>0</maximumitems>"
                              "<minimum>1</minimum><step>1</step><maximum>5</maximum>"
                              "</constraints>");
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(SettingTypeInteger, list->GetElementType());
  EXPECT_EQ(",", list->GetDelimiter());
  EXPECT_EQ(0, list->GetMinimumItems());
  EXPECT_EQ(-1, list->GetMaximumItems());
  EXPECT_EQ("1,2,3", list->ToString());
  EXPECT_FALSE(list->IsChanged());
  EXPECT_EQ((std::vector<std::string>{"x.y.0", "x.y.1", "x.y.2"}), Ids(list->GetValue()));
  ASSERT_NE(nullptr, list->GetDefinition());
  EXPECT_EQ("x.y.definition", list->GetDefinition()->GetId());

  // Elements follow the constraints of the element type.
  EXPECT_FALSE(list->FromString("1,9"));
  EXPECT_TRUE(list->FromString("5,4"));
  EXPECT_EQ((std::vector<std::string>{"x.y.0", "x.y.1"}), Ids(list->GetValue()));
}

TEST_F(SettingListTest, BadDefinitionsFail)
{
  struct Case
  {
    const char* type;
    const char* body;
    const char* log;
  };
  const Case cases[] = {
      {"integer",
       "<constraints><minimumitems>2</minimumitems><maximumitems>1</maximumitems></constraints>",
       "CSettingList: invalid <minimum> (2) and/or <maximum> (1) of x.y"},
      {"integer", "<default>1|x</default>",
       "CSettingList: invalid <default> definition \"1|x\" of x.y"},
      {"string", "<default>a||b</default>",
       "CSettingList: invalid <default> definition \"a||b\" of x.y"},
      {"boolean",
       "<default>true</default><constraints><minimumitems>2</minimumitems></constraints>",
       "CSettingList: invalid <default> definition \"true\" of x.y"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.body);
    CapturedLog log;
    Read(c.type, c.body, false);
    EXPECT_EQ(1u, log.Count(c.log)) << log.Text();
  }
}

TEST_F(SettingListTest, TextsAreSplitAtTheDelimiterAndCheckedAsAWhole)
{
  struct Case
  {
    const char* type;
    const char* constraints;
    const char* text;
    bool ok;
    size_t count; // elements afterwards
  };
  const Case cases[] = {
      {"string", "<allowempty>true</allowempty>", "a||b", true, 3},
      {"string", "", "a||b", false, 1},
      {"string", "", "", true, 0},
      {"string", "<minimumitems>1</minimumitems>", "", false, 1},
      {"string", "<maximumitems>2</maximumitems>", "a|b|c", false, 1},
      {"string", "<maximumitems>2</maximumitems>", "a|b", true, 2},
      {"integer", "", "1|x", false, 1},
      {"integer", "", "1|-2| 3", true, 3},
      {"number", "", "0.5|1e3", true, 2},
      {"boolean", "", "TRUE|false", true, 2},
      {"boolean", "", "true|yes", false, 1},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.type) + " '" + c.text + "'");
    const std::string start = TextUtils::EqualsNoCase(c.type, "boolean") ? "true" : "1";
    auto list = Read(c.type, std::string("<default>") + start + "</default><constraints>" +
                                 c.constraints + "</constraints>");
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(c.ok, list->CheckValidity(c.text));
    EXPECT_EQ(c.ok, list->FromString(c.text));
    EXPECT_EQ(c.count, list->GetValue().size());
    if (c.ok)
    {
      EXPECT_TRUE(list->Equals(c.text));
    }
  }

  // An empty element text is checked even when it equals the element definition's value.
  auto empty = Read("string", "");
  ASSERT_NE(nullptr, empty);
  EXPECT_FALSE(empty->FromString("a||b"));
  EXPECT_TRUE(empty->GetValue().empty());
}

TEST_F(SettingListTest, AChangeOfTheElementsIsProposedAsOne)
{
  RecordingCallback callback;
  auto list = Read("integer", "<default>1|2</default>");
  ASSERT_NE(nullptr, list);
  list->SetCallback(&callback);

  EXPECT_TRUE(list->FromString("1|2"));
  EXPECT_TRUE(list->FromString("01|2")); // the same elements
  EXPECT_TRUE(callback.changing.empty());

  EXPECT_TRUE(list->FromString("2|1")); // another order is a change
  EXPECT_TRUE(list->IsChanged());
  EXPECT_EQ((std::vector<std::string>{"2|1"}), callback.changed);

  callback.accept = false;
  EXPECT_FALSE(list->FromString("3"));
  EXPECT_EQ("2|1", list->ToString());
  EXPECT_EQ((std::vector<std::string>{"2|1", "3", "2|1"}), callback.changing);

  callback.accept = true;
  EXPECT_TRUE(list->FromString("1|2"));
  EXPECT_FALSE(list->IsChanged()); // equal to the defaults again
  list->FromString("7");
  list->Reset();
  EXPECT_EQ("1|2", list->ToString());
  EXPECT_FALSE(list->IsChanged());

  // Elements of another type are refused.
  SettingList strings{std::make_shared<CSettingString>("x.y.0", -1, "a")};
  EXPECT_FALSE(list->SetValue(strings));
}

TEST_F(SettingListTest, SetDefaultMovesOnlyAnUnchangedList)
{
  auto list = Read("string", "<default>a</default>");
  ASSERT_NE(nullptr, list);
  SettingList other{std::make_shared<CSettingString>("x.y.0", -1, "b"),
                    std::make_shared<CSettingString>("x.y.1", -1, "c")};
  list->SetDefault(other);
  EXPECT_EQ("b|c", list->ToString());

  ASSERT_TRUE(list->FromString("d"));
  list->SetDefault(SettingList{std::make_shared<CSettingString>("x.y.0", -1, "e")});
  EXPECT_EQ("d", list->ToString());
  list->Reset();
  EXPECT_EQ("e", list->ToString());
}

TEST_F(SettingListTest, ACloneCopiesElementsAndConstraints)
{
  auto list = Read("integer", "<default>4;5</default><constraints><delimiter>;</delimiter>"
                              "<maximumitems>3</maximumitems></constraints>");
  ASSERT_NE(nullptr, list);
  std::unique_ptr<CSetting> clone(list->Clone("x.z"));
  ASSERT_NE(nullptr, clone);
  auto* copy = static_cast<CSettingList*>(clone.get());
  EXPECT_EQ("4;5", copy->ToString());
  EXPECT_EQ(3, copy->GetMaximumItems());
  EXPECT_EQ("x.z.definition", copy->GetDefinition()->GetId());
  EXPECT_NE(list->GetValue()[0], copy->GetValue()[0]);
  EXPECT_FALSE(copy->FromString("1;2;3;4"));

  CSettingList bare("x.w", nullptr);
  EXPECT_EQ(nullptr, bare.Clone("x.v"));
  EXPECT_EQ(SettingTypeNone, bare.GetElementType());
  EXPECT_FALSE(bare.FromString("1"));
}
