#include "PeripheralFolders.h"
#include "PluggedDevices.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "commands/AnnouncementManager.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "input/lib/Action.h"
#include "peripherals/PeripheralBusCEC.h"
#include "peripherals/PeripheralCecAdapter.h"
#include "peripherals/Peripherals.h"
#include "peripherals/PeripheralsServices.h"
#include "testsupport/CecStandInServer.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace PERIPHERALS;
using namespace std::chrono_literals;

namespace
{
// Polls every 5 ms until the condition holds. The condition is tested before the clock, so one
// that is already true returns without sleeping and even a zero timeout gives it one try. A
// condition that itself blocks can overrun the timeout.
template<class Condition>
bool Eventually(Condition condition, std::chrono::milliseconds timeout = 20s)
{
  // The steady clock keeps the deadline right when the system time is changed during a test.
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// What the adapter asks of the player and the application, for the
// process: the messenger keeps its receivers for good.
class CRecordingTarget : public MIVO::MESSAGING::IMessageTarget
{
public:
  explicit CRecordingTarget(uint32_t mask) : m_mask(mask) {}
  int GetMessageMask() override { return static_cast<int>(m_mask); }
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override
  {
    // The number kept is the offset from the mask, so the expectations can be short: offset 14
    // with no parameter is recorded as "14 ", with the blank at the end.
    received.push_back(std::to_string(message->dwMessage - m_mask) + " " + message->strParam);
  }
  // Lets the messenger process what is queued before it takes the list. The swap leaves the member
  // empty, so a second call gives only what arrived since the first.
  std::vector<std::string> Take()
  {
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    std::vector<std::string> taken;
    taken.swap(received);
    return taken;
  }

private:
  uint32_t m_mask;
  std::vector<std::string> received;
};

// The first call makes and registers the target, later calls return the same one. It is never
// deleted, because the messenger would be left with a dangling receiver. A test that checks
// messages calls Take() before it starts the adapter: that registers the target in time and drops
// what an earlier test left.
CRecordingTarget& Player()
{
  static CRecordingTarget* target = [] {
    auto* made = new CRecordingTarget(MIVO::MESSAGING::AppMsgMaskPlaylistPlayer);
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(made);
    return made;
  }();
  return *target;
}

// Works as Player() does, for messages under the application's mask; the language change arrives
// here.
CRecordingTarget& Application()
{
  static CRecordingTarget* target = [] {
    auto* made = new CRecordingTarget(MIVO::MESSAGING::AppMsgMaskApplication);
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(made);
    return made;
  }();
  return *target;
}

// The data stays an empty variant except for OnQuit, which carries the exit code.
void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const char* message,
              const CVariant& data = CVariant())
{
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(flag, "vrin", message, data);
}
} // namespace

// The CEC bus and adapter over the stand-in libcec, found where the program
// looks first: its own system library folder.
class CecAdapterTest : public PeripheralFolders
{
protected:
  void SetUp() override
  {
    PeripheralFolders::SetUp();
    ASSERT_TRUE(m_log.IsOpen());
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    WriteMappings(
        testsupport::ReadFile(std::filesystem::path(PEMTAR_DATA_DIR) / "peripherals.xml"));
    std::filesystem::create_directories(m_folder / "bin/system");
    std::filesystem::create_symlink(PEMTAR_CEC_STANDIN, m_folder / "bin/system/libcec.so.6");
    CSpecialPaths::SetVrinBinPath(m_folder.Path("bin") + "/");
    m_server = std::make_unique<CCecStandInServer>(m_folder.Path("cec.sock"));
    ASSERT_TRUE(m_server->IsValid());

    // Each localized string becomes its own id, so expected texts show ids instead of words:
    // "#36000: #36023" is a toast with caption 36000 and text 36023.
    m_strings.Update([](LocalizedStringServices& s) {
      s.getLocalizedString = [](uint32_t id) { return "#" + std::to_string(id); };
    });
    // These services can be called from the adapter's threads while the test reads the results,
    // hence the lock around the lists and the atomic counters.
    m_services.Update([this](PeripheralsServices& s) {
      s.notify = [this](const std::string& caption, const std::string& text) {
        Record(m_toasts, caption + ": " + text);
      };
      s.notifyError = [this](const std::string& caption, const std::string& text) {
        Record(m_errors, caption + ": " + text);
      };
      s.executeAction = [this](const std::string& command) {
        Record(m_commands, command);
        return true;
      };
      s.playbackState = [this] { return m_playback.load(); };
      s.handOverVolume = [this] { ++m_handOvers; };
    });
  }

  // The manager must go first, while the server still answers and the fixture is whole. The lock
  // and the lists are declared after m_manager, so without this reset they would be destroyed
  // before it and a late toast would be recorded into dead members.
  void TearDown() override
  {
    m_manager.reset();
    m_server.reset();
  }

  // One lock serves the three lists. It is not recursive, so neither this nor Copy() may be called
  // by code that already holds it.
  void Record(std::vector<std::string>& list, const std::string& text)
  {
    std::lock_guard lock(m_lock);
    list.push_back(text);
  }
  // Hands out a copy, so the caller can search it without the lock while more entries arrive.
  std::vector<std::string> Copy(const std::vector<std::string>& list)
  {
    std::lock_guard lock(m_lock);
    return list;
  }

  // The bus over the test's USB devices, a Pulse-Eight adapter among them
  // unless `adapter` is false.
  void Start(bool adapter = true)
  {
    m_manager = std::make_unique<CPeripherals>([this, adapter](IPeripheralBusOwner& owner) {
      auto devices = std::make_unique<CPluggedDevices>();
      // The pointer is taken before ownership moves to the bus. It lets a test plug and unplug
      // devices later, and is valid only as long as this manager lives.
      m_devices = devices.get();
      if (adapter)
        m_devices->Set({PulseEight()}, false);
      std::vector<std::unique_ptr<CPeripheralBus>> buses;
      buses.push_back(std::make_unique<CPeripheralBusCEC>(owner, "/dev", 5000, std::move(devices)));
      return buses;
    });
    m_manager->Initialise();
  }

  // The same vendor and product ids appear in the name of the adapter's settings file,
  // cec_2548_1001.xml.
  static UsbDeviceRecord PulseEight() { return Usb("1-2", "2548", "1001"); }

  // Asks the manager afresh on each call, so polling it shows adapters coming and going. The
  // pointers belong to the manager and must not be used after it is reset or the device is
  // removed.
  std::vector<CPeripheralCecAdapter*> Adapters() const
  {
    std::vector<CPeripheral*> peripherals;
    m_manager->GetPeripheralsWithFeature(peripherals, FEATURE_CEC);
    std::vector<CPeripheralCecAdapter*> adapters;
    for (CPeripheral* peripheral : peripherals)
      adapters.push_back(dynamic_cast<CPeripheralCecAdapter*>(peripheral));
    return adapters;
  }

  // Started and through the start-up sequence with the TV: the toast that
  // names the TV follows the one of the opening.
  CPeripheralCecAdapter* StartReady()
  {
    Start();
    const auto adapters = Adapters();
    if (adapters.empty())
      return nullptr;
    // Counts toasts since the list was last emptied, not since this start. A test that starts a
    // second time must clear m_toasts first, or the old toasts would pass for the new ones. On a
    // timeout the caller gets null and is expected to assert on it.
    if (!Eventually([this] { return Copy(m_toasts).size() >= 2; }))
      return nullptr;
    return adapters.front();
  }

  // A successful call takes the key out of the queue, so two calls in a row give two different
  // presses.
  bool NextKey(uint32_t& button, uint32_t& hold)
  {
    return Eventually([&] { return m_manager->GetNextKeypress(0.0f, button, hold); }, 5s);
  }

  testsupport::CLogCapture m_log;
  testsupport::CScopedServices<PeripheralsServices> m_services;
  testsupport::CScopedServices<LocalizedStringServices> m_strings;
  std::unique_ptr<CCecStandInServer> m_server;
  // Not owned; set by Start() and dangling once the manager is reset.
  CPluggedDevices* m_devices = nullptr;
  std::unique_ptr<CPeripherals> m_manager;
  std::mutex m_lock;
  std::vector<std::string> m_toasts;
  std::vector<std::string> m_errors;
  std::vector<std::string> m_commands;
  // What the playbackState service answers. The tests use 0 for no playback, 1 for playing and 2
  // for paused.
  std::atomic<int> m_playback{0};
  std::atomic<int> m_handOvers{0};
};

// A TV that is not on holds back the start-up sequence, and keys pressed meanwhile wait in the
// queue instead of being lost or delivered early.
TEST_F(CecAdapterTest, KeysOnlyOnceTheTvIsOnAndMenuLanguage)
{
  m_server->Set("power", "1");
  m_server->Set("language", "ger");
  Start();
  ASSERT_EQ(1u, Adapters().size());
  // The power query shows that the sequence has reached the point where it waits for the TV.
  ASSERT_TRUE(m_server->WaitFor("call GetDevicePowerStatus 0"));
  m_server->SendToAdapter("key 1 0");
  m_server->SendToAdapter("key 34 0");
  // Without the Sync the keys might still be on their way, and an empty queue would prove nothing.
  ASSERT_TRUE(m_server->Sync());
  uint32_t button = 0;
  uint32_t hold = 0;
  EXPECT_FALSE(m_manager->GetNextKeypress(0.0f, button, hold));

  // The TV comes on: the start-up sequence ends and the queued key goes.
  m_server->SendToAdapter("set power 0");
  ASSERT_TRUE(NextKey(button, hold));
  EXPECT_EQ(166u, button);
  m_server->SendToAdapter("key 5 0");
  ASSERT_TRUE(NextKey(button, hold));
  // One key code can give two buttons: code 5 yields 168 and then 166, the button that code 1 gave
  // alone.
  EXPECT_EQ(168u, button);
  ASSERT_TRUE(NextKey(button, hold));
  EXPECT_EQ(166u, button);
  // 0x34 gave nothing.
  EXPECT_FALSE(m_manager->GetNextKeypress(0.0f, button, hold));

  EXPECT_TRUE(
      Eventually([this] { return m_log.Has("language set to 'resource.language.de_de'"); }));
  // A code outside the table never names a language.
  m_server->SendToAdapter("command 0 32 2e 2e 2f");
  ASSERT_TRUE(m_server->Sync());
  // The operands are character codes: 2e 2e 2f is "../", text that would change a path if it were
  // put into an add-on name unchecked.
  EXPECT_TRUE(m_log.Has("TV menu language set to unknown value '../'"));
}

// With an audio system present the adapter takes over volume and mute, and tells the application
// so exactly once.
TEST_F(CecAdapterTest, AmplifierTakesTheVolume)
{
  m_server->Set("audio", "1");
  CPeripheralCecAdapter* adapter = StartReady();
  ASSERT_NE(nullptr, adapter);
  // Audio control is polled separately because being ready with the TV does not say that the
  // amplifier has answered.
  ASSERT_TRUE(Eventually([&] { return adapter->HasAudioControl(); }));
  EXPECT_EQ(1, m_handOvers.load());

  // Ten quick volume steps must reach the amplifier, address 5, as one held key: a single press
  // and then a release. The release is awaited first, since the number of presses is final only
  // then.
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(m_manager->OnAction(CAction(ActionVolumeUp, 1.0f)));
  ASSERT_TRUE(m_server->WaitFor("call SendKeyRelease 5 0"));
  EXPECT_EQ(1u, m_server->Count("call SendKeypress 5 65 0"));

  EXPECT_TRUE(m_manager->OnAction(CAction(ActionMute)));
  ASSERT_TRUE(m_server->WaitFor("call SendKeypress 5 67 0"));
  // The muted state is polled, as it may follow the key press with a delay.
  EXPECT_TRUE(Eventually([this] { return m_manager->IsMuted(); }));
}

// A false result from OnAction leaves the action to the application, so nothing may be claimed,
// muted or handed over here.
TEST_F(CecAdapterTest, WithoutAmplifierTheApplicationKeepsTheVolume)
{
  CPeripheralCecAdapter* adapter = StartReady();
  ASSERT_NE(nullptr, adapter);
  EXPECT_FALSE(m_manager->OnAction(CAction(ActionVolumeUp, 1.0f)));
  EXPECT_FALSE(m_manager->OnAction(CAction(ActionMute)));
  EXPECT_FALSE(m_manager->IsMuted());
  EXPECT_EQ(0, m_handOvers.load());
}

// Counts activations from a baseline, because the start-up sequence already makes one of its own.
TEST_F(CecAdapterTest, PlaybackActivatesTheSourceOnce)
{
  m_server->Set("active", "0");
  CPeripheralCecAdapter* adapter = StartReady();
  ASSERT_NE(nullptr, adapter);
  // The start-up sequence made the program the active source once; the
  // adapter may be ready before its call reached the stand-in.
  ASSERT_TRUE(m_server->WaitFor("call SetActiveSource 2"));
  const size_t initial = m_server->Count("call SetActiveSource 2");
  EXPECT_EQ(1u, initial);

  Announce(ANNOUNCEMENT::Player, "OnPlay");
  Announce(ANNOUNCEMENT::Player, "OnPlay");
  ASSERT_TRUE(m_server->WaitFor("call SetActiveSource 2", initial + 1));
  // Within 2 s of a stop, playing again does not take the TV.
  Announce(ANNOUNCEMENT::Player, "OnStop");
  Announce(ANNOUNCEMENT::Player, "OnPlay");
  // A call that must not come cannot be awaited, so it gets 300 ms to show up. The count after it
  // covers both the second OnPlay and the one after the stop.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(initial + 1, m_server->Count("call SetActiveSource 2"));
}

// Exit code 0 sends the TV to standby, while 65 and 66 leave it on.
TEST_F(CecAdapterTest, QuitStandsTheTvByUnlessRestarting)
{
  const struct
  {
    int exitCode;
    // How many standby calls the quit should add.
    size_t standby;
  } cases[] = {{0, 1}, {65, 0}, {66, 0}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.exitCode);
    // The server lives through all three rounds and its counts keep growing, so each round
    // compares with the counts at its own start.
    const size_t closes = m_server->Count("call Close");
    const size_t before = m_server->Count("call StandbyDevices 15");
    ASSERT_NE(nullptr, StartReady());
    CVariant data(CVariant::VariantTypeObject);
    data["exitcode"] = c.exitCode;
    Announce(ANNOUNCEMENT::System, "OnQuit", data);
    // Standby has to be sent before the connection closes, so its count is final once the close is
    // recorded.
    ASSERT_TRUE(m_server->WaitFor("call Close", closes + 1));
    EXPECT_EQ(before + c.standby, m_server->Count("call StandbyDevices 15"));
    // Start() builds the new manager before the assignment destroys the old one; without this
    // reset two would run at once. Clearing the toasts afterwards means no late one can slip in,
    // and StartReady() counts from zero again.
    m_manager.reset();
    std::lock_guard lock(m_lock);
    m_toasts.clear();
  }
}

// The same standby command from the TV, opcode 36 from address 0, suspends the computer the first
// time and is ignored the second time, because the program had just sent the TV to standby itself.
TEST_F(CecAdapterTest, TvStandbySuspendsUnlessItEchoesOurOwn)
{
  CPeripheralCecAdapter* adapter = StartReady();
  ASSERT_NE(nullptr, adapter);
  m_server->SendToAdapter("command 0 36");
  ASSERT_TRUE(m_server->Sync());
  EXPECT_EQ(std::vector<std::string>{"Suspend"}, Copy(m_commands));

  // The program stands the TV by; the TV's standby echo within 20 s is ours.
  EXPECT_FALSE(m_manager->ToggleDeviceState(2, 0));
  // The program's own standby must be on record before the echo is sent, or the order under test
  // would not be certain.
  ASSERT_TRUE(m_server->WaitFor("call StandbyDevices 15"));
  m_server->SendToAdapter("command 0 36");
  ASSERT_TRUE(m_server->Sync());
  EXPECT_EQ(1u, Copy(m_commands).size());
}

TEST_F(CecAdapterTest, SettingChangeReachesLibCecWithoutReconnecting)
{
  CPeripheralCecAdapter* adapter = StartReady();
  ASSERT_NE(nullptr, adapter);
  adapter->SetSetting("device_name", "Living room big TV!!");
  adapter->PersistSettings(false);
  // The name is cut to 12 characters, "Living room " with its blank. The separator follows, hence
  // two blanks before type.
  ASSERT_TRUE(m_server->WaitFor("call SetConfiguration name=Living room  type=1"));
  // Still the one opening from the start: the new name went over the existing connection.
  EXPECT_EQ(1u, m_server->Count("call Open"));
  EXPECT_TRUE(Eventually([this] {
    const auto toasts = Copy(m_toasts);
    return std::find(toasts.begin(), toasts.end(), "#36000: #36023") != toasts.end();
  }));
}

// The error text carries the found and the required version in decimal: 0x20000 is 131072 and
// 0x30000 is 196608.
TEST_F(CecAdapterTest, LibCecTooOldDropsTheFeature)
{
  m_server->Set("version", "0x20000");
  Start();
  EXPECT_TRUE(Adapters().empty());
  ASSERT_EQ(1u, Copy(m_errors).size());
  EXPECT_EQ("#36000: #36040 131072 196608", Copy(m_errors).front());
  EXPECT_EQ(0u, m_server->Count("call Open"));
  // The device stays with its error: rescans neither make it nor toast again.
  CPeripheral* device = m_manager->GetPeripheralAtLocation("/dev/cec-stand-in0");
  ASSERT_NE(nullptr, device);
  EXPECT_TRUE(device->HasError());
  // Waiting for one detection more than before makes sure that a rescan really took place before
  // the errors are counted again.
  const size_t scans = m_server->Count("call DetectAdapters");
  m_manager->TriggerDeviceScan();
  ASSERT_TRUE(m_server->WaitFor("call DetectAdapters", scans + 1));
  EXPECT_EQ(1u, Copy(m_errors).size());
}

// A node coming or going is what asks libcec again: at once while the
// device folder is watched, and then nothing else scans at all; unwatched,
// at the next timed rescan.
TEST_F(CecAdapterTest, TimedRescansAskLibCecOnlyOnceADeviceNodeComesOrGoes)
{
  for (const bool watched : {false, true})
  {
    SCOPED_TRACE(watched ? "watched" : "timed");
    // Each round has its own folder, so the node made in the first is not already there in the
    // second.
    const std::filesystem::path nodes = m_folder / (watched ? "watched" : "dev");
    std::filesystem::create_directories(nodes);
    // Points into the manager of this round and is used only until the reset at the end of the
    // loop.
    CPluggedDevices* plugged = nullptr;
    m_manager = std::make_unique<CPeripherals>([&](IPeripheralBusOwner& owner) {
      // Without udev's monitor.
      auto devices = std::make_unique<CPluggedDevices>(false);
      devices->Set({PulseEight()}, false);
      plugged = devices.get();
      std::vector<std::unique_ptr<CPeripheralBus>> buses;
      buses.push_back(std::make_unique<CPeripheralBusCEC>(owner, nodes.string(), 20,
                                                          std::move(devices), watched));
      return buses;
    });
    m_manager->Initialise();
    ASSERT_EQ(1u, Adapters().size());
    // The baseline for both modes; how many detections the start itself needs is left open, as
    // long as there is at least one.
    const size_t detections = m_server->Count("call DetectAdapters");
    EXPECT_GE(detections, 1u);
    // The bus thread's own first scan follows the one made at the start.
    ASSERT_TRUE(Eventually([&] { return plugged->scans >= 2; }));
    const int scans = plugged->scans;
    if (watched)
    {
      // No rescan at all while no node is made or removed.
      std::this_thread::sleep_for(300ms);
      EXPECT_EQ(scans, plugged->scans);
    }
    else
    {
      // Timed rescans that do not ask libcec.
      EXPECT_TRUE(Eventually([&] { return plugged->scans >= scans + 5; }));
    }
    // Holds in both modes: timed scans went on without asking libcec, or there were no scans.
    EXPECT_EQ(detections, m_server->Count("call DetectAdapters"));

    // A node appears: libcec is asked, once.
    testsupport::WriteFile(nodes / "ttyACM1", "");
    ASSERT_TRUE(m_server->WaitFor("call DetectAdapters", detections + 1));
    // Leaves time for a surplus detection to appear, so that the exact count below means one and
    // not just one so far.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(1u, Adapters().size());
    EXPECT_EQ(detections + 1, m_server->Count("call DetectAdapters"));
    // An asked-for scan always asks libcec.
    m_manager->TriggerDeviceScan();
    EXPECT_TRUE(m_server->WaitFor("call DetectAdapters", detections + 2));
    m_manager.reset();
  }
}

// Without a device that can be an adapter libcec is not asked at all (its
// client would wake a few times a second); a Pulse-Eight plugged in starts
// it and finds the adapter, its removal ends both, and a second plugging
// starts them again.
TEST_F(CecAdapterTest, LibCecRunsOnlyWhileAnAdapterIsPlugged)
{
  Start(false);
  // The bus exists without an adapter, as it has to notice one being plugged in later.
  ASSERT_NE(nullptr, m_manager->GetBusByType(PERIPHERAL_BUS_CEC));
  EXPECT_TRUE(Adapters().empty());
  EXPECT_EQ(0u, m_server->Count("init"));

  m_devices->Set({PulseEight()}, true);
  ASSERT_TRUE(Eventually([this] { return Adapters().size() == 1; })) << m_server->Count("init");
  // The number of clients a start takes is not fixed, so the second plugging is checked only for
  // having added to it.
  const size_t clients = m_server->Count("init");
  EXPECT_GE(clients, 1u);

  m_devices->Set({}, true);
  EXPECT_TRUE(Eventually([this] { return Adapters().empty(); }));
  m_devices->Set({PulseEight()}, true);
  ASSERT_TRUE(Eventually([this] { return Adapters().size() == 1; }));
  EXPECT_GT(m_server->Count("init"), clients);
}

// The error is shown once, and a manager destroyed while the port has not opened must return
// within 5 s. The counts are read after that, when nothing can add to them.
TEST_F(CecAdapterTest, PortThatNeverOpensToastsOnceAndStopsAtOnce)
{
  m_server->Set("open", "0");
  Start();
  ASSERT_TRUE(m_server->WaitFor("call Open"));
  ASSERT_TRUE(Eventually([this] { return !Copy(m_errors).empty(); }));
  const auto start = std::chrono::steady_clock::now();
  m_manager.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(1u, Copy(m_errors).size());
  EXPECT_EQ(1u, m_server->Count("call Open"));
}

// Alert 1 stands for a lost connection. The adapter opens the port a second time and must not send
// the TV to standby on the way.
TEST_F(CecAdapterTest, ConnectionLostReconnectsWithoutStandby)
{
  CPeripheralCecAdapter* adapter = StartReady();
  ASSERT_NE(nullptr, adapter);
  m_server->SendToAdapter("alert 1");
  ASSERT_TRUE(m_server->WaitFor("call Open", 2));
  EXPECT_TRUE(Eventually([&] { return adapter->IsRunning(); }));
  EXPECT_EQ(0u, m_server->Count("call StandbyDevices"));
}

TEST_F(CecAdapterTest, DeviceStateByIndex)
{
  m_server->Set("adapters", "2");
  m_server->Set("active", "0");
  Start();
  ASSERT_EQ(2u, Adapters().size());
  ASSERT_TRUE(
      Eventually([this] { return Adapters()[0]->IsRunning() && Adapters()[1]->IsRunning(); }));
  // The index counts adapters from 0: with two of them, 1 is the second and 2 is past the end,
  // which gives false.
  EXPECT_TRUE(m_manager->ToggleDeviceState(1, 1));
  EXPECT_FALSE(m_manager->ToggleDeviceState(1, 2));
  // Not the active source: standby asks nothing.
  EXPECT_FALSE(m_manager->ToggleDeviceState(2, 0));
}

TEST_F(CecAdapterTest, DisabledAtStartLoadsNothingUntilSwitchedOn)
{
  // Has to be written before Start(), so that the adapter finds itself disabled when its settings
  // are first read.
  WriteData("cec_2548_1001.xml", R"(<settings><setting id="enabled" value="0" /></settings>)");
  Start();
  ASSERT_EQ(1u, Adapters().size());
  CPeripheralCecAdapter* adapter = Adapters().front();
  std::this_thread::sleep_for(200ms);
  // The adapter is listed although disabled, but it must not have opened its port in the 200 ms it
  // was given.
  EXPECT_EQ(0u, m_server->Count("call Open"));
  EXPECT_FALSE(adapter->IsRunning());

  ASSERT_TRUE(adapter->SetSetting("enabled", true));
  adapter->PersistSettings(false);
  ASSERT_TRUE(m_server->WaitFor("call Open"));
  EXPECT_TRUE(Eventually([&] { return adapter->IsRunning(); }));
}

TEST_F(CecAdapterTest, SleepStandsByAndWakeActivatesAgain)
{
  CPeripheralCecAdapter* adapter = StartReady();
  ASSERT_NE(nullptr, adapter);
  const size_t activations = m_server->Count("call SetActiveSource 2");
  Announce(ANNOUNCEMENT::System, "OnSleep");
  // Checked without polling: the adapter has to be stopped by the time the announcement returns,
  // since the computer may go to sleep right after it.
  EXPECT_FALSE(adapter->IsRunning());
  EXPECT_TRUE(m_server->WaitFor("call StandbyDevices 15"));

  Announce(ANNOUNCEMENT::System, "OnWake");
  ASSERT_TRUE(m_server->WaitFor("call Open", 2));
  // The start-up sequence and the remembered active source.
  EXPECT_TRUE(m_server->WaitFor("call SetActiveSource 2", activations + 2));
}

TEST_F(CecAdapterTest, SleepWithoutStandbySettingLeavesTheTvOn)
{
  CPeripheralCecAdapter* adapter = StartReady();
  ASSERT_NE(nullptr, adapter);
  adapter->SetSetting("standby_tv_on_pc_standby", false);
  Announce(ANNOUNCEMENT::System, "OnSleep");
  EXPECT_FALSE(adapter->IsRunning());
  // The adapter no longer runs at this point, so no wait is needed before the count.
  EXPECT_EQ(0u, m_server->Count("call StandbyDevices"));
}

TEST_F(CecAdapterTest, ScreensaverStandsByOnlyWithoutPlayback)
{
  CPeripheralCecAdapter* adapter = StartReady();
  ASSERT_NE(nullptr, adapter);
  adapter->SetSetting("cec_standby_screensaver", true);
  adapter->PersistSettings(false);
  // The new setting has reached libcec before the screensaver is announced, so the absence of a
  // standby below is due to the playback state and not to a setting still under way.
  ASSERT_TRUE(m_server->WaitFor("call SetConfiguration"));

  // A paused video keeps the TV on.
  m_playback = 2;
  Announce(ANNOUNCEMENT::GUI, "OnScreensaverActivated");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(0u, m_server->Count("call StandbyDevices"));

  m_playback = 0;
  Announce(ANNOUNCEMENT::GUI, "OnScreensaverActivated");
  EXPECT_TRUE(m_server->WaitFor("call StandbyDevices 15"));
}

// libcec's thread delivers keys while the adapter stops under it.
TEST_F(CecAdapterTest, StopWhileKeysArrive)
{
  CPeripheralCecAdapter* adapter = StartReady();
  ASSERT_NE(nullptr, adapter);
  m_server->SendToAdapter("keys 200000 1");
  // Takes keys from a second thread while libcec's thread adds them. It is joined before the reset
  // because it uses m_manager, which has no lock of its own.
  std::thread taker([this] {
    uint32_t button = 0;
    uint32_t hold = 0;
    for (int i = 0; i < 2000; ++i)
      m_manager->GetNextKeypress(0.0f, button, hold);
  });
  taker.join();
  const auto start = std::chrono::steady_clock::now();
  m_manager.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

// The order of the cases matters, since they share one adapter: the second resumes only because
// the first paused, and the third gives nothing because that pause is already used up.
TEST_F(CecAdapterTest, SourceDeactivationPausesOrStops)
{
  Player().Take();
  CPeripheralCecAdapter* adapter = StartReady();
  ASSERT_NE(nullptr, adapter);
  const struct
  {
    // The value of the setting is a string id: 36045 pauses, 36044 stops and 231 does nothing.
    int setting;
    int playback;
    // The last number tells whether the source was deactivated, 0, or activated, 1.
    const char* source;
    std::vector<std::string> messages;
  } cases[] = {
      // Pause (toggle 14) on deactivation, and again to resume on activation.
      {36045, 1, "source 4 0", {"14 "}},
      {36045, 2, "source 4 1", {"14 "}},
      // Resumed already: nothing more.
      {36045, 1, "source 4 1", {}},
      // Stop (13) on any change of source.
      {36044, 1, "source 4 1", {"13 "}},
      {36044, 1, "source 4 0", {"13 "}},
      {231, 1, "source 4 0", {}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.source + std::string(" with ") + std::to_string(c.setting));
    adapter->SetSetting("pause_or_stop_playback_on_deactivate", c.setting);
    m_playback = c.playback;
    m_server->SendToAdapter(c.source);
    ASSERT_TRUE(m_server->Sync());
    EXPECT_EQ(c.messages, Player().Take());
  }
}

// The language is applied as application message 18 with the add-on's id, both from the answer at
// start-up and from a later command by the TV.
TEST_F(CecAdapterTest, TvMenuLanguageBecomesTheLanguageAddon)
{
  Application().Take();
  m_server->Set("language", "ger");
  ASSERT_NE(nullptr, StartReady());
  EXPECT_EQ(std::vector<std::string>{"18 resource.language.de_de"}, Application().Take());
  // From the TV later, and only through the table.
  m_server->SendToAdapter("command 0 32 73 77 65");
  m_server->SendToAdapter("command 0 32 78 79 7a");
  ASSERT_TRUE(m_server->Sync());
  // Two commands were sent but one message came. 73 77 65 spells swe, which the table knows; 78 79
  // 7a spells xyz, which it does not.
  EXPECT_EQ(std::vector<std::string>{"18 resource.language.sv_se"}, Application().Take());
}

// A TV that is not on keeps the start-up sequence waiting, which gives time to change a setting in
// the middle of it.
TEST_F(CecAdapterTest, ChangeDuringStartUpIsSentAfterIt)
{
  m_server->Set("power", "1");
  Start();
  ASSERT_EQ(1u, Adapters().size());
  CPeripheralCecAdapter* adapter = Adapters().front();
  ASSERT_TRUE(m_server->WaitFor("call GetDevicePowerStatus 0"));
  ASSERT_TRUE(Eventually([&] { return adapter->IsRunning(); }));
  adapter->SetSetting("device_name", "Den");
  adapter->PersistSettings(false);
  // A second power query after the change proves that the sequence is still waiting, so the
  // missing SetConfiguration means it was held back.
  ASSERT_TRUE(m_server->WaitFor("call GetDevicePowerStatus 0", 2));
  EXPECT_EQ(0u, m_server->Count("call SetConfiguration"));

  m_server->SendToAdapter("set power 0");
  // The blank after Den ends the name, so a longer name that begins the same would not match.
  ASSERT_TRUE(m_server->WaitFor("call SetConfiguration name=Den "));
  EXPECT_EQ(1u, m_server->Count("call Open"));
}
