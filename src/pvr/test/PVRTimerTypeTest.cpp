// Timer types made from a back-end's records: the built-in value lists,
// equality, and finding a type by attributes or id.
#include "pvr/timers/PVRTimerType.h"

#include "gui/LocalizeStrings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ShippedStrings.h"
#include "testsupport/VfsWiring.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using PVR::CPVRTimerType;

// The record is value-initialised, so list sizes and fields not set here start at zero and a test
// states just what it changes. snprintf cuts a long description to the array and still terminates
// it.
PVR_TIMER_KIND_INFO Record(uint32_t id, uint32_t attributes, const char* description = "")
{
  auto record = std::make_unique<PVR_TIMER_KIND_INFO>();
  record->iId = id;
  record->iAttributes = attributes;
  std::snprintf(record->strDescription, sizeof(record->strDescription), "%s", description);
  return *record;
}

class PVRTimerTypeTest : public ::testing::Test
{
protected:
  // Labels such as "1 days" and "Record all episodes" come from the strings file, so it is loaded
  // before a type is built.
  void SetUp() override
  {
    // The strings file is read through the file system.
    testsupport::WireVfs();
    CLocalizeStrings::GetApplicationStrings().LoadPoFile(testsupport::ShippedEnglishFile(), true);
  }
  testsupport::CLogCapture m_log;
};

TEST_F(PVRTimerTypeTest, BuiltInListsFollowTheAttributeBits)
{
  // The two types differ in their attribute bits and carry no lists of their own, so what a list
  // holds beyond nothing comes from the built-in values.
  const CPVRTimerType none(Record(1, 0), 1);
  const CPVRTimerType all(Record(2, PVR_TIMER_KIND_SUPPORTS_PRIORITY |
                                        PVR_TIMER_KIND_SUPPORTS_LIFETIME |
                                        PVR_TIMER_KIND_SUPPORTS_NEW_EPISODES_ONLY |
                                        PVR_TIMER_KIND_SUPPORTS_MAX_RECORDINGS |
                                        PVR_TIMER_KIND_SUPPORTS_RECORDING_GROUP),
                          1);
  // The getters share one signature, so a member pointer lets one loop run them against both
  // types. The two sizes are those expected without and with the attribute bit.
  struct Case
  {
    const char* name;
    void (CPVRTimerType::*list)(CPVRTimerType::Values&) const;
    size_t without, with;
    std::pair<std::string, int> first;
  };
  const Case cases[] = {
      {"priority", &CPVRTimerType::GetPriorityValues, 0, 100, {"1", 1}},
      {"lifetime", &CPVRTimerType::GetLifetimeValues, 0, 365, {"1 days", 1}},
      {"duplicates",
       &CPVRTimerType::GetPreventDuplicateEpisodesValues,
       0,
       2,
       {"Record all episodes", 0}},
      // No built-in list: only the back-end's own.
      {"max recordings", &CPVRTimerType::GetMaxRecordingsValues, 0, 0, {}},
      {"recording group", &CPVRTimerType::GetRecordingGroupValues, 0, 0, {}},
  };
  for (const Case& c : cases)
  {
    CPVRTimerType::Values values;
    (none.*c.list)(values);
    EXPECT_EQ(c.without, values.size()) << c.name;
    // Cleared between the calls so the second count stands alone, whether a getter replaces or
    // appends.
    values.clear();
    (all.*c.list)(values);
    ASSERT_EQ(c.with, values.size()) << c.name;
    if (!values.empty())
    {
      // The first entry is compared only when there is one; the two rows that expect an empty list
      // leave it blank.
      EXPECT_EQ(c.first, values.front()) << c.name;
    }
  }
}

TEST_F(PVRTimerTypeTest, ListsClaimingMoreThanTheirArrayAreReadWithinIt)
{
  PVR_TIMER_KIND_INFO record = Record(1, 0);
  // The claimed sizes go far past the fixed arrays. The type must stop at the array's end, so the
  // counts below are the array sizes and not the claims. With no attribute bits set, no built-in
  // list is involved.
  record.iPrioritiesSize = 0xFFFFFFFFu;
  record.iMaxRecordingsSize = 1000;
  record.priorities[0].iValue = 3;
  const CPVRTimerType type(record, 1);
  CPVRTimerType::Values values;
  type.GetPriorityValues(values);
  ASSERT_EQ(size_t{PVR_ADDON_TIMERTYPE_VALUES_ARRAY_SIZE}, values.size());
  // The entry has a value but no description, so its number serves as the label.
  EXPECT_EQ(std::make_pair(std::string("3"), 3), values.front());
  values.clear();
  type.GetMaxRecordingsValues(values);
  EXPECT_EQ(size_t{PVR_ADDON_TIMERTYPE_VALUES_ARRAY_SIZE_SMALL}, values.size());
}

TEST_F(PVRTimerTypeTest, TypesAreEqualOnlyForTheSameClientAndValues)
{
  PVR_TIMER_KIND_INFO record = Record(4, PVR_TIMER_KIND_SUPPORTS_PRIORITY, "Once");
  // This copy differs from the first record by a single lifetime entry, which is enough to make
  // the types unequal.
  PVR_TIMER_KIND_INFO otherDefault = record;
  otherDefault.iLifetimesSize = 1;
  otherDefault.lifetimes[0].iValue = 7;
  struct Case
  {
    const char* name;
    PVR_TIMER_KIND_INFO record;
    int client;
    bool equal;
  };
  const Case cases[] = {
      {"same", record, 1, true},
      {"other client", record, 2, false},
      {"other list", otherDefault, 1, false},
      {"other text", Record(4, PVR_TIMER_KIND_SUPPORTS_PRIORITY, "Twice"), 1, false},
  };
  const CPVRTimerType base(record, 1);
  // The base type belongs to client 1, so the row with an identical record from client 2 shows
  // that the client id takes part in the comparison.
  for (const Case& c : cases)
    EXPECT_EQ(c.equal, base == CPVRTimerType(c.record, c.client)) << c.name;
}

TEST_F(PVRTimerTypeTest, TypesAreFoundByAttributesAndIds)
{
  // Order matters: when several types match, the first in the list is returned, as the row with no
  // conditions shows.
  const std::vector<PVR::CPVRTimerTypePtr> types = {
      std::make_shared<CPVRTimerType>(Record(1, 0x2001), 4),
      std::make_shared<CPVRTimerType>(Record(2, 0x10000), 4),
      std::make_shared<CPVRTimerType>(Record(3, 0x6), 4)};
  struct Case
  {
    unsigned int mustHave, mustNotHave;
    int found;
  };
  // A match has the mustHave bits and none of the mustNotHave bits. For {0, 0xB}, 0x2001 shares
  // bit 0x1 and is ruled out, while 0x10000 shares none, so type 2 is found. For {0x3, 0x8} no
  // type has both low bits.
  const Case cases[] = {{0, 0, 1}, {0x1, 0xA, 1}, {0x2, 0x9, 3}, {0, 0xB, 2}, {0x3, 0x8, 0}};
  for (const Case& c : cases)
  {
    // Earlier text is taken out first, so a message found below was logged by this lookup.
    m_log.TakeText();
    const auto type = CPVRTimerType::CreateFromAttributes(types, c.mustHave, c.mustNotHave, 4);
    // No type has id 0 here, so 0 can stand for a null result.
    EXPECT_EQ(c.found, type ? static_cast<int>(type->GetTypeId()) : 0) << c.mustHave;
    if (c.found == 0)
    {
      // The expected message spells out the bits of the one row that finds nothing; another such
      // row would need its own text.
      EXPECT_NE(std::string::npos,
                m_log.TakeText().find("CPVRTimerType::CreateFromAttributes unable to resolve "
                                      "timer type (0x3, 0x8, 4)"));
    }
  }
  // Comparing shared pointers checks identity: the lookup returns the list's own object, not an
  // equal copy.
  EXPECT_EQ(types[1], CPVRTimerType::CreateFromIds(types, 2, 4));
  m_log.TakeText();
  EXPECT_EQ(nullptr, CPVRTimerType::CreateFromIds(types, 9, 4));
  EXPECT_NE(std::string::npos,
            m_log.TakeText().find("CPVRTimerType::CreateFromIds unable to resolve numeric timer "
                                  "type (9, 4)"));
}

} // namespace
