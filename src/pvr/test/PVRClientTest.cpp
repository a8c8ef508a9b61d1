// The client over the test back-end library as the add-on manager makes it:
// creation with the API version checks, the back-end's properties and
// timer types, the faults of a back-end and the guarded calls.
#include "pvr/addons/PVRClient.h"

#include "addons/AddonMgr.h"
#include "addons/binary/test/BinaryAddonFixture.h"
#include "core/Variant.h"
#include "gui/LocalizeStrings.h"
#include "pvr/PVRWiring.h"
#include "pvr/test/PVRClientFixture.h"
#include "settings/Settings.h"
#include "testsupport/ShippedStrings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using PVR::CPVRClient;
using pvrtest::PVRClientTest;

// Takes a client through construction, Create, its getters and Destroy over a back-end library
// whose behaviour is set by the switch text passed to Client(). Several tests are tables in which
// a row pairs such switches with the expected state and a piece of the expected log line. The
// status from Create and the answer of IsReady are separate results: a client can report OK and
// still not be ready, so the tests check both. The captured log is emptied right before the step
// under test, which ties the line found to that step. Clients get their own id from NextId, so one
// case doesn't reuse another's add-on.
TEST_F(PVRClientTest, ApiVersionsBelowTheMinimumsAreRefused)
{
  struct Case
  {
    const char* pvr;
    const char* gui;
    ADDON_STATUS status;
    // A piece of the log line to look for; null means that no message is checked for the row.
    const char* line;
  };
  // Version parts compare as numbers: 5.9.0 is below the minimum 5.10.0, though a text comparison
  // would put "5.9" after "5.10". The second row shows that a higher major version is accepted for
  // both interfaces.
  const Case cases[] = {
      {"4.1.0", "5.10.0", ADDON_STATUS_OK, nullptr},
      {"5.0.0", "6.0.0", ADDON_STATUS_OK, nullptr},
      {"4.0.9", "5.10.0", ADDON_STATUS_PERMANENT_FAILURE,
       "is using an incompatible API version. VRIN minimum API version = '4.1.0', add-on API "
       "version '4.0.9'"},
      {"4.1.0", "5.9.0", ADDON_STATUS_PERMANENT_FAILURE,
       "is using an incompatible GUI API version. VRIN minimum GUI API version = '5.10.0', "
       "add-on GUI API version '5.9.0'"},
  };
  for (const Case& c : cases)
  {
    auto client = Client(NextId(), std::string("pvr=") + c.pvr + "\ngui=" + c.gui + "\n");
    ASSERT_NE(nullptr, client) << c.pvr;
    // Drops what making the client logged, so that the searches below see only the lines of
    // Create.
    m_log.TakeText();
    EXPECT_EQ(c.status, client->Create(1)) << c.pvr << " " << c.gui;
    const std::string log = m_log.TakeText();
    EXPECT_EQ(c.status == ADDON_STATUS_OK, client->IsReady()) << c.pvr;
    EXPECT_NE(std::string::npos, log.find("creating PVR add-on instance")) << log;
    if (c.line != nullptr)
    {
      EXPECT_NE(std::string::npos, log.find(c.line)) << log;
    }
    // Holds for refused rows too: after the refusal of 4.0.9 the client still reports 4.0.9 and
    // not the minimum.
    EXPECT_EQ(ADDON::AddonVersion(c.pvr), client->GetAPIVersion());
  }
}

// A property call that fails or throws doesn't change the status of Create, which stays OK in each
// row; only IsReady tells the two outcomes apart. The properties are kept as a whole or not at
// all, so a late failure also discards what the earlier calls returned.
TEST_F(PVRClientTest, PropertiesAreKeptOnlyWhenEveryCallSucceeds)
{
  struct Case
  {
    const char* switches;
    bool ready;
    const char* line;
  };
  // The add-on name quoted in a line shows how far creation had come. A failure in the
  // capabilities still says 'unknown', while types=error already says 'test back-end:local', so
  // the name and connection had been read by then. The checks below nevertheless expect "unknown"
  // from the getters afterwards.
  const Case cases[] = {
      {"", true, nullptr},
      {"host=null\n", true, nullptr},
      {"caps=fail\n", false,
       "couldn't get the capabilities for add-on 'unknown'. Please contact the developer"},
      {"throw=caps\n", false, "while trying to call 'GetAddonCapabilities()' on add-on 'unknown'"},
      {"throw=name\n", false, "while trying to call 'GetBackendName()'"},
      {"throw=conn\n", false, "while trying to call 'GetConnectionString()'"},
      {"throw=version\n", false, "while trying to call 'GetBackendVersion()'"},
      {"throw=host\n", false, "while trying to call 'GetBackendHostname()'"},
      {"throw=types\n", false, "while trying to call 'GetTimerTypes()'"},
      {"types=error\n", false,
       "couldn't get the timer types for add-on 'test back-end:local'. Please contact"},
  };
  for (const Case& c : cases)
  {
    auto client = Client(NextId(), c.switches);
    ASSERT_NE(nullptr, client);
    m_log.TakeText();
    EXPECT_EQ(ADDON_STATUS_OK, client->Create(3)) << c.switches;
    const std::string log = m_log.TakeText();
    EXPECT_EQ(c.ready, client->IsReady()) << c.switches << log;
    // The id passed to Create is kept even when the client doesn't become ready.
    EXPECT_EQ(3, client->GetID());
    if (c.line != nullptr)
    {
      EXPECT_NE(std::string::npos, log.find(c.line)) << c.switches << log;
    }
    if (c.ready)
    {
      EXPECT_EQ("test back-end", client->GetBackendName());
      EXPECT_EQ("local", client->GetConnectionString());
      EXPECT_EQ("test back-end:local", client->GetFriendlyName());
      EXPECT_EQ("1.2.3", client->GetBackendVersion());
      // Of the two ready rows, the one without switches expects the address and host=null expects
      // an empty host name: a back-end without one is accepted, not failed.
      EXPECT_EQ(std::string(c.switches).empty() ? "127.0.0.1" : "", client->GetBackendHostname());
      EXPECT_TRUE(client->GetAddonCapabilities().bSupportsTV);
      EXPECT_TRUE(client->GetAddonCapabilities().bSupportsTimers);
      EXPECT_FALSE(client->GetAddonCapabilities().bSupportsEPG);
    }
    else
    {
      for (const std::string& text : {client->GetBackendName(), client->GetBackendVersion(),
                                      client->GetConnectionString(), client->GetFriendlyName()})
        EXPECT_EQ("unknown", text) << c.switches;
      EXPECT_EQ("", client->GetBackendHostname());
      EXPECT_TRUE(client->GetTimerTypes().empty());
    }
  }
}

TEST_F(PVRClientTest, ATypeListIsReadWithinItsArrayAndItsFields)
{
  // The defaults come from the program's settings definitions.
  std::filesystem::create_directories(m_folders.Root("vrin") + "system");
  std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                            m_folders.Root("vrin") + "system/settings");
  CSettings::SetComponents({});
  // Unloads the settings on each way out of the test, including the early return of a failed
  // ASSERT. It is declared before Initialize is called, hence the check for IsInitialized. The
  // client is declared later and so is destroyed first, while the settings are still loaded.
  struct CLoaded
  {
    ~CLoaded()
    {
      if (CSettings::Get().IsInitialized())
        CSettings::Get().Uninitialize();
    }
  } loaded;
  ASSERT_TRUE(CSettings::Get().Initialize());
  CSettings::Get().SetLoaded();

  auto client = Client(NextId(), "");
  ASSERT_EQ(ADDON_STATUS_OK, client->Create(4));
  const auto& types = client->GetTimerTypes();
  // An ASSERT, because the lines below index the first three types without further checks.
  ASSERT_EQ(3u, types.size());

  // A manual type with the priority bit and no list: 1 to 100, the
  // setting's default; its description from the manual-once text.
  EXPECT_EQ(1u, types[0]->GetTypeId());
  EXPECT_EQ(4, types[0]->GetClientId());
  EXPECT_EQ(CLocalizeStrings::GetApplicationStrings().Get(820), types[0]->GetDescription());
  PVR::CPVRTimerType::Values priorities;
  types[0]->GetPriorityValues(priorities);
  ASSERT_EQ(100u, priorities.size());
  EXPECT_EQ(std::make_pair(std::string("1"), 1), priorities.front());
  EXPECT_EQ(std::make_pair(std::string("100"), 100), priorities.back());
  // Pins the setting to 50 before it is compared with the type's default. Without this the next
  // check would also pass if both sides held the same wrong number, such as 0.
  EXPECT_EQ(50, CSettings::Get().GetInt(CSettings::SETTING_PVRRECORD_DEFAULTPRIORITY));
  EXPECT_EQ(CSettings::Get().GetInt(CSettings::SETTING_PVRRECORD_DEFAULTPRIORITY),
            types[0]->GetPriorityDefault());

  // A recording group without text gets the group text and its value.
  PVR::CPVRTimerType::Values groups;
  types[1]->GetRecordingGroupValues(groups);
  // The order of the back-end's list is kept, and only the group without text gets a made-up one:
  // 7 becomes "Recording group 7", while 9 keeps its own "Nine".
  const PVR::CPVRTimerType::Values expected = {{"Recording group 7", 7}, {"Nine", 9}};
  EXPECT_EQ(expected, groups);
  EXPECT_EQ(9, types[1]->GetRecordingGroupDefault());
  EXPECT_EQ("Guide once", types[1]->GetDescription());

  // A description that fills its field without a terminator stops there.
  EXPECT_EQ(std::string(PVR_ADDON_TIMERTYPE_STRING_LENGTH, 'x'), types[2]->GetDescription());
  EXPECT_TRUE(types[2]->IsReadOnly());
}

// A back-end without timer types still leads to a ready client: the client supplies types of its
// own, numbered from 1, with descriptions from the program's strings. A faulty entry costs only
// itself and a log line, not the rest of the list.
TEST_F(PVRClientTest, TimerTypesOfBackEndsWithoutThemOrWithFaultyOnes)
{
  const std::string manualOnce = CLocalizeStrings::GetApplicationStrings().Get(820);
  struct Type
  {
    unsigned int id;
    unsigned int attributes;
    std::string description;
  };
  struct Case
  {
    const char* switches;
    std::vector<Type> types;
    const char* line;
  };
  // The second row differs from the first by its capabilities and gets a third type, so the
  // supplied list depends on what the back-end says it can do. With types=id0 the faulty entry is
  // logged and dropped, and type 5 stays with its own id and attributes. The last row expects an
  // empty list from a client that is ready all the same.
  const Case cases[] = {
      {"types=none\n",
       {{1, 0x2E071, manualOnce}, {2, 0x2E673, CLocalizeStrings::GetApplicationStrings().Get(822)}},
       "does not support timer types. It will work"},
      {"types=none\ncaps=0,1,5\n",
       {{1, 0x2E071, manualOnce},
        {2, 0x2E673, CLocalizeStrings::GetApplicationStrings().Get(822)},
        {3, 0x22E070, CLocalizeStrings::GetApplicationStrings().Get(821)}},
       nullptr},
      {"types=id0\n",
       {{5, 0x1, "kept"}},
       "PVR - invalid timer type supplied by add-on 'test back-end:local'. Please contact the "
       "developer of this add-on:"},
      {"caps=1\n", {}, nullptr},
  };
  for (const Case& c : cases)
  {
    auto client = Client(NextId(), c.switches);
    m_log.TakeText();
    ASSERT_EQ(ADDON_STATUS_OK, client->Create(2));
    const std::string log = m_log.TakeText();
    ASSERT_TRUE(client->IsReady()) << c.switches << log;
    const auto& types = client->GetTimerTypes();
    // An ASSERT, as the loop reads c.types with the index of the client's list.
    ASSERT_EQ(c.types.size(), types.size()) << c.switches;
    for (size_t i = 0; i < types.size(); ++i)
    {
      EXPECT_EQ(c.types[i].id, types[i]->GetTypeId()) << c.switches << i;
      EXPECT_EQ(c.types[i].attributes, types[i]->GetAttributes()) << c.switches << i;
      EXPECT_EQ(c.types[i].description, types[i]->GetDescription()) << c.switches << i;
    }
    if (c.line != nullptr)
    {
      EXPECT_NE(std::string::npos, log.find(c.line)) << log;
    }
  }
  // The expected texts come from the same string table as the client's. If the table had no entry
  // 820, both sides would be empty and the comparisons above would pass without proving a thing.
  EXPECT_FALSE(manualOnce.empty());

  // A back-end that claims more types than it was handed is read within
  // the array, with one line.
  auto client = Client(NextId(), "types=many\n");
  m_log.TakeText();
  ASSERT_EQ(ADDON_STATUS_OK, client->Create(2));
  const std::string log = m_log.TakeText();
  // The claimed count is cut to the array size: 33 claimed, 32 read. The client still becomes
  // ready with those 32, and the log line gives both numbers.
  EXPECT_EQ(size_t{PVR_ADDON_TIMERTYPE_ARRAY_SIZE}, client->GetTimerTypes().size());
  EXPECT_NE(std::string::npos, log.find("returned 33 timer types; 32 are read")) << log;
}

// A guarded call answers a fixed failure value, here -22, whenever it can't give the back-end's
// answer: before Create, after Destroy, without the needed capability or when the back-end throws.
// Callers thus never see the exception.
TEST_F(PVRClientTest, GuardedCallsAnswerTheirFailureValue)
{
  struct Case
  {
    const char* switches;
    int channels;
    bool timeshifting;
    const char* line;
  };
  // Rows two and three both set five channels and differ only in the capabilities. The third
  // expects -22 and not 5, so the capability is what decides, not the number the back-end would
  // give.
  const Case cases[] = {
      {"channels=5\n", 5, true, nullptr},
      {"channels=5\ncaps=2\n", 5, true, nullptr},
      {"channels=5\ncaps=5\n", -22, true, nullptr},
      {"notimeshift\n", 0, false, nullptr},
      {"throw=channels\n", -22, true,
       "PVR - exception 'the back-end failed in channels' caught while trying to call "
       "'GetChannelsAmount()' on add-on 'test back-end:local'"},
  };
  for (const Case& c : cases)
  {
    auto client = Client(NextId(), c.switches);
    EXPECT_EQ(-22, client->GetChannelsAmount()) << "before creation";
    ASSERT_EQ(ADDON_STATUS_OK, client->Create(1));
    // Empties the log after Create, so that the line looked for can only come from the calls that
    // follow.
    m_log.TakeText();
    EXPECT_EQ(c.channels, client->GetChannelsAmount()) << c.switches;
    // Nothing plays, so no back-end is asked about its timeshift.
    EXPECT_FALSE(client->IsTimeshifting()) << c.switches;
    if (c.line != nullptr)
    {
      EXPECT_NE(std::string::npos, m_log.TakeText().find(c.line));
    }
    // A throw in a call leaves the library loaded and the client ready.
    EXPECT_TRUE(client->IsReady()) << c.switches;
    EXPECT_TRUE(client->DllLoaded()) << c.switches;
    client->Destroy();
    // Destroy brings the client back to its answers from before creation: not ready, -22 for the
    // channels and "unknown" as the friendly name.
    EXPECT_FALSE(client->IsReady());
    EXPECT_EQ(-22, client->GetChannelsAmount()) << "after destruction";
    EXPECT_EQ("unknown", client->GetFriendlyName());
  }
}

// Unlike a throw in a later call, which leaves the library loaded, one during the library's own
// creation unloads it. The client object lives on, so its methods have to cope with having no
// library.
TEST_F(PVRClientTest, AThrowDuringCreationUnloadsTheLibraryForGood)
{
  auto client = Client(NextId(), "throw=create\n");
  m_log.TakeText();
  EXPECT_EQ(ADDON_STATUS_UNKNOWN, client->Create(1));
  const std::string log = m_log.TakeText();
  EXPECT_NE(std::string::npos, log.find("throws an exception 'the back-end failed in create' "
                                        "during m_pDll->Create"))
      << log;
  EXPECT_FALSE(client->IsReady());
  EXPECT_FALSE(client->DllLoaded());
  // None of these reaches the unloaded library.
  EXPECT_EQ(ADDON_STATUS_UNKNOWN, client->GetStatus());
  // Stop, Announce and Destroy return nothing that could be checked here; getting past them
  // without a crash is the check.
  client->Stop();
  client->Announce(ANNOUNCEMENT::System, "test", "OnQuit", CVariant());
  client->Destroy();
  EXPECT_EQ(-22, client->GetChannelsAmount());
}

TEST_F(PVRClientTest, CreationFailsForMissingLibrariesAndInvalidIds)
{
  // A library named outside the add-on's folder is never looked for.
  for (const char* name : {"../pvr.so", "sub/pvr.so", "..", "a\\b.so"})
  {
    auto outside = Client(NextId(), "", "", name);
    // A name may be turned down as early as the making of the client, which then is null. That
    // counts as refused too, so only a client that was made has to fail in Create.
    if (outside == nullptr)
      continue;
    m_log.TakeText();
    EXPECT_EQ(ADDON_STATUS_PERMANENT_FAILURE, outside->Create(1)) << name;
    EXPECT_NE(std::string::npos, m_log.TakeText().find("is not a file of its folder")) << name;
  }

  auto client = Client(NextId(), "");
  // A negative id is turned down with the status UNKNOWN, not with a permanent failure, and leaves
  // the client with the invalid id. The same client is then used again below.
  EXPECT_EQ(ADDON_STATUS_UNKNOWN, client->Create(-2));
  EXPECT_EQ(CPVRClient::INVALID_CLIENT_ID, client->GetID());

  // Removes the copy in the add-on's own folder. filename() matters: joining a path with an
  // absolute one yields the absolute one, so without it the call could delete the test library
  // itself, which other tests copy from.
  std::filesystem::remove(std::filesystem::path(client->Path()) /
                          std::filesystem::path(PEMTAR_TEST_PVR_ADDON).filename());
  m_log.TakeText();
  EXPECT_EQ(ADDON_STATUS_PERMANENT_FAILURE, client->Create(1));
  EXPECT_NE(std::string::npos, m_log.TakeText().find("ADDON: Could not locate"));
  EXPECT_FALSE(client->IsReady());
}

TEST_F(PVRClientTest, MenuHooksAreOfferedForTheirCategoryOrForAll)
{
  struct Case
  {
    std::vector<int> hooks;
    int asked;
    bool offered;
  };
  // A hook of category 0 is offered for whatever category is asked, here 3. Otherwise the
  // categories have to be equal, and one match among several hooks is enough.
  const Case cases[] = {
      {{}, 3, false}, {{0}, 3, true}, {{1}, 3, false}, {{1, 3}, 3, true}, {{-1}, -1, true},
  };
  auto client = Client(NextId(), "");
  EXPECT_FALSE(client->OffersMenuHooks(3)) << "not ready";
  for (const Case& c : cases)
  {
    // One client serves all rows, so Create has to start with an empty hook list. Row three shows
    // it: if the category 0 hook of row two were still there, category 3 would be offered and the
    // expected false would fail.
    ASSERT_EQ(ADDON_STATUS_OK, client->Create(1));
    for (int category : c.hooks)
      client->AddMenuHook(PVR_MENU_ENTRY{1, 30000, category});
    EXPECT_EQ(c.offered, client->OffersMenuHooks(c.asked)) << c.asked;
  }
}

// These values come from the descriptor's attributes, so they can be read without Create. Left
// out, the Zeroconf type is empty and the add-on counts as needing configuration.
TEST_F(PVRClientTest, TheDescriptorNamesTheZeroconfSettings)
{
  auto described = Client(NextId(), "",
                          "avahi_type=\"_pemtartv._tcp\" avahi_ip_setting=\"host\" "
                          "avahi_port_setting=\"port\" needs_configuration=\"false\"");
  ASSERT_NE(nullptr, described);
  EXPECT_EQ("_pemtartv._tcp", described->ZeroconfType());
  EXPECT_EQ("host", described->ZeroconfAddressSetting());
  EXPECT_EQ("port", described->ZeroconfPortSetting());
  EXPECT_FALSE(described->NeedsConfiguration());

  auto plain = Client(NextId(), "");
  EXPECT_EQ("", plain->ZeroconfType());
  EXPECT_TRUE(plain->NeedsConfiguration());
}

TEST_F(PVRClientTest, ChildrenRunPrivateCopiesWithTheirOwnState)
{
  const std::string id = NextId();
  auto parent = Client(id, "channels=5\n");
  ASSERT_EQ(ADDON_STATUS_OK, parent->Create(1));
  ASSERT_EQ(5, parent->GetChannelsAmount());

  // Each child loads its own copy, so one library's globals are not the
  // other's: a second load of one path would share them.
  std::vector<std::shared_ptr<CPVRClient>> children;
  std::vector<std::string> files;
  for (int channels : {7, 9})
  {
    // The switch file is rewritten for each child before its Create, so that each library starts
    // with a different count. The stream is a temporary and closes at the end of the statement,
    // which puts the text on disk before the child is made.
    std::ofstream(m_switchFile, std::ios::trunc) << "channels=" << channels << "\n";
    auto child = std::dynamic_pointer_cast<CPVRClient>(parent->Clone());
    ASSERT_NE(nullptr, child);
    ASSERT_EQ(ADDON_STATUS_OK, child->Create(2)) << m_log.TakeText();
    EXPECT_EQ(channels, child->GetChannelsAmount());
    // The path is noted while the child lives, since the files are looked for again once the
    // children are gone.
    files.push_back(CSpecialPaths::TranslatePath(child->DllFile()));
    children.push_back(child);
  }
  EXPECT_EQ(5, parent->GetChannelsAmount());
  const std::string extension = std::filesystem::path(PEMTAR_TEST_PVR_ADDON).extension().string();
  ASSERT_EQ(2u, files.size());
  // Copies are numbered in the order of cloning, after the parent's id: "-000" for the first child
  // and "-001" for the second.
  EXPECT_EQ((Temp() / (id + "-000" + extension)).string(), files[0]);
  EXPECT_EQ((Temp() / (id + "-001" + extension)).string(), files[1]);
  for (const std::string& file : files)
  {
    const auto permissions = std::filesystem::status(file).permissions();
    // Only the owner may read, write or run a copy; group and others get nothing. The mask leaves
    // out bits beyond the nine permission bits, such as set-uid.
    EXPECT_EQ(std::filesystem::perms::owner_all, permissions & (std::filesystem::perms::all))
        << file;
  }
  for (auto& child : children)
    child->Destroy();
  // Drops the last references to the children before their files are checked.
  children.clear();
  for (const std::string& file : files)
    EXPECT_FALSE(std::filesystem::exists(file)) << file;
  // The parent must still answer from its own library after the children's copies were unloaded
  // and deleted.
  EXPECT_EQ(5, parent->GetChannelsAmount());
}

} // namespace
