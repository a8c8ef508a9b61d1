/*
 * Runs the real DSP manager for tests and records what it tells the rest of the program. SetUp
 * puts recording callbacks into the service tables, wires the process-wide manager, opens the
 * database and switches DSP on; TearDown stops the manager before the database closes. A test
 * calls StartWithAddon before StoreModes, ModeId or chain creation, because those go by the
 * add-on's id and the loaded mode lists. Application messages land in the static recorders,
 * dialogs and windows in lists guarded by m_mutex, and CBuffers carries audio through a chain.
 */
#pragma once

// The DSP manager over the test add-on: settings from the project's own
// definitions, the database in a fresh folder, the add-on listed by a fake
// add-on manager and loaded with dlopen, and recorders for the messages the
// manager sends.

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/DialogHelper.h"
#include "application/lib/IMessageTarget.h"
#include "application/lib/MessengerServices.h"
#include "audio/dsp/ActiveAEDSP.h"
#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "audio/dsp/ActiveAEDSPMode.h"
#include "audio/dsp/ActiveAEDSPProcess.h"
#include "audio/dsp/AudioDSPManagerServices.h"
#include "audio/dsp/AudioDSPWiring.h"
#include "audio/dsp/test/DSPTestAddon.h"
#include "audio/streams/AESampleBuffer.h"
#include "audio/streams/AEUtil.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "database/test/SqliteTool.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "testsupport/Eventually.h"
#include "testsupport/FakeAddonManager.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dsptest
{

using namespace MIVO::MESSAGING;

// Records the messages of one mask and answers the yes/no question.
class CRecorder : public IMessageTarget
{
public:
  explicit CRecorder(int mask) : m_mask(mask) {}
  int GetMessageMask() override { return m_mask; }
  void OnApplicationMessage(AppMessage* message) override
  {
    messages.push_back({message->dwMessage, message->param1});
    if (message->dwMessage == AppMsgYesNoDialog && message->result)
      *message->result = answer;
  }

  std::vector<std::pair<uint32_t, int>> messages;
  // 1 yes, 0 no, -1 cancelled.
  int answer = -1;

private:
  int m_mask;
};

// What the test add-on counts of its streams; 0 while it is not loaded.
inline int AddonCount(const char* name)
{
  // RTLD_NOLOAD yields a handle only if the library is already in the process, so asking for a
  // count does not load the add-on. A successful call still takes a reference, which the dlclose
  // below gives back; otherwise the library would stay loaded after the manager lets go of it.
  void* handle = dlopen(PEMTAR_TEST_DSP_ADDON, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr)
    return 0;
  auto* counter = reinterpret_cast<int (*)()>(dlsym(handle, name));
  const int value = counter != nullptr ? counter() : 0;
  dlclose(handle);
  return value;
}

inline AEDSPModeInfo ModeInfo(int type, unsigned int number, const char* name)
{
  // Zeroed first, so that the strncpy calls, which copy at most size - 1 characters, leave a
  // terminating zero; longer names are cut.
  AEDSPModeInfo info{};
  info.modeId = -1;
  info.modeType = type;
  std::strncpy(info.modeName, name, sizeof(info.modeName) - 1);
  info.modeNumber = number;
  info.streamTypeFlags = AE_DSP_PRSNT_ASTREAM_BASIC | AE_DSP_PRSNT_ASTREAM_MUSIC;
  info.modeNameId = 30001;
  std::strncpy(info.ownIconPath, "own.png", sizeof(info.ownIconPath) - 1);
  return info;
}

class DSPManagerTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    LoadedSettingsTest::SetUpTestSuite();
    // Static because the messenger keeps the pointers after this function has returned.
    static CRecorder application(AppMsgMaskApplication);
    static CRecorder playlist(AppMsgMaskPlaylistPlayer);
    static CRecorder windows(AppMsgMaskWindowManager);
    CAppMessenger::Get().RegisterReceiver(&application);
    CAppMessenger::Get().RegisterReceiver(&playlist);
    CAppMessenger::Get().RegisterReceiver(&windows);
    s_application = &application;
    s_playlist = &playlist;
    s_windows = &windows;
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    CAppMessenger::Get().Cleanup();
    m_audioSettings = CMediaSettings::Get().GetCurrentAudioSettings();
    // The recorders outlive a single test, so messages of earlier tests are dropped here. Their
    // answer is not reset: a test that depends on it sets it.
    for (CRecorder* recorder : {s_application, s_playlist, s_windows})
      recorder->messages.clear();
    // Sends are carried out on the sending thread, as on the main thread.
    m_messenger.Update(
        [](MessengerServices& services) { services.isApplicationThread = [] { return true; }; });
    m_dialogs.Update([this](AudioDSPManagerServices& services) {
      services.queueOkDialog = [this](int heading, int, int, int) {
        // The manager may call this from another thread while the test reads the list.
        std::lock_guard lock(m_mutex);
        m_okDialogs.push_back(heading);
        return true;
      };
      services.activateWindow = [this](int window, const std::vector<std::string>& params) {
        std::lock_guard lock(m_mutex);
        m_windows.push_back({window, params});
        return window != 0;
      };
    });
    WireAudioDSP();
    // The database folder already points to the fresh m_folder, as members are constructed before
    // SetUp runs.
    CDatabaseManager::GetInstance().Initialize(false);
    CSettings::Get().SetBool(CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED, true);
  }

  void TearDown() override
  {
    // The audio settings are the process's: a master mode a test chose
    // would join the next test's chains.
    CMediaSettings::Get().SetCurrentAudioSettings(m_audioSettings);
    // The manager is stopped while the database is still open, since its mode lists and add-on ids
    // come from there.
    Manager().Deactivate();
    CDatabaseManager::GetInstance().Deinitialize();
    CAppMessenger::Get().Cleanup();
    LoadedSettingsTest::TearDown();
  }

  static ActiveAE::CActiveAEDSP& Manager() { return ActiveAE::CActiveAEDSP::GetInstance(); }

  AddonRecordPtr AddTestAddon(const std::string& libPath = PEMTAR_TEST_DSP_ADDON)
  {
    AddonRecord record;
    record.id = "adsp.test";
    record.name = "Test add-on";
    record.type = 4;
    record.path = "/addons/adsp.test";
    record.libPath = libPath;
    return m_addons.Add(record);
  }

  // Starts the manager and waits until the add-on is created.
  bool StartWithAddon()
  {
    m_record = AddTestAddon();
    Manager().Activate(false);
    // Being active is not enough, as the add-on may be created later; a timeout gives false, so
    // callers assert on the result.
    return testsupport::Eventually(
        [this] { return Manager().IsActive() && Manager().IsReadyAudioDSPAddon(m_record); });
  }

  // Stores the test add-on's modes (all enabled) and reloads the lists.
  void StoreModes(std::vector<AEDSPModeInfo> infos)
  {
    const int addonId = Manager().FindAudioDSPAddonId(m_record);
    // FindAudioDSPAddonId gives -1 for an add-on that is not registered, so StartWithAddon has to
    // come first.
    ASSERT_GT(addonId, 0);
    ActiveAE::CActiveAEDSPDatabase db;
    ASSERT_TRUE(db.Open());
    // Runs on across mode types: with the four modes of DSPChainTest, Gain gets 0, Swap 1, Delay 2
    // and Resample 3. Modes from an earlier call stay stored.
    int position = 0;
    for (AEDSPModeInfo& info : infos)
    {
      ActiveAE::CActiveAEDSPMode mode(info, addonId);
      ASSERT_GT(mode.AddUpdate(db), 0);
      ASSERT_TRUE(db.UpdateMode(info.modeType, true, addonId, static_cast<int>(info.modeNumber),
                                position++));
    }
    db.Close();
    Manager().TriggerModeUpdate(false);
  }

  int ModeId(int type, int number)
  {
    // Searches the manager's loaded lists, so a mode is found after the reload in StoreModes; -1
    // means not listed.
    for (const auto& [mode, addon] : Manager().GetAvailableModes(type))
      if (mode->AddonModeNumber() == number)
        return mode->ModeID();
    return -1;
  }

  // The master mode of the Basic stream row and a base type.
  static void SelectMaster(int modeId, int baseType = AE_DSP_ABASE_STEREO)
  {
    // Copies the settings, changes one cell and stores them back, which keeps the other choices.
    // The change is process-wide until TearDown puts m_audioSettings back.
    CAudioSettings settings = CMediaSettings::Get().GetCurrentAudioSettings();
    settings.masterProcess[AE_DSP_ASTREAM_BASIC][baseType] = modeId;
    CMediaSettings::Get().SetCurrentAudioSettings(settings);
  }

  std::string DatabaseFile() const { return m_folder.Path("ADSP.db"); }

  // Returns a copy made under the lock; a caller that already holds m_mutex would deadlock.
  std::vector<int> OkDialogs()
  {
    std::lock_guard lock(m_mutex);
    return m_okDialogs;
  }

  static inline CRecorder* s_application = nullptr;
  static inline CRecorder* s_playlist = nullptr;
  static inline CRecorder* s_windows = nullptr;

  // Declared before m_addonServices, which is built from its table, and so destroyed after it;
  // m_folder and m_databases below depend on their order in the same way.
  testsupport::CFakeAddonManager m_addons;
  testsupport::CScopedServices<AddonServices> m_addonServices{m_addons.Table()};
  testsupport::CScopedServices<MessengerServices> m_messenger;
  testsupport::CScopedServices<AudioDSPManagerServices> m_dialogs;
  testsupport::CTempFolder m_folder{"pemtar-adspmgr"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  CScopedLoader m_loader;
  testsupport::CLogCapture m_log;
  AddonRecordPtr m_record;
  CAudioSettings m_audioSettings;
  std::mutex m_mutex;
  std::vector<int> m_okDialogs;
  std::vector<std::pair<int, std::vector<std::string>>> m_windows;
};

// Interleaved float buffers in and out of a chain.
class CBuffers
{
public:
  CBuffers(const AEAudioFormat& in, const AEAudioFormat& out, int inFrames, int outFrames)
      : m_inPacket(Config(in), inFrames), m_outPacket(Config(out), outFrames)
  {
    m_in.pkt = &m_inPacket;
    m_out.pkt = &m_outPacket;
    // The input is full from the start, while the frame count of the output is left for Process to
    // set.
    m_inPacket.nbSamples = inFrames;
  }
  ~CBuffers()
  {
    // The packets are members of this class, so the pointers are taken back before the sample
    // buffers are destroyed and cannot be released through them.
    m_in.pkt = nullptr;
    m_out.pkt = nullptr;
  }

  static ActiveAE::AESampleConfig Config(const AEAudioFormat& format)
  {
    ActiveAE::AESampleConfig config;
    config.fmt = CAEUtil::ToFFmpegSampleFormat(format.m_dataFormat);
    config.channelLayout = CAEUtil::ToFFmpegChannelMask(format.m_channelLayout);
    config.channels = static_cast<int>(format.m_channelLayout.Count());
    config.sampleRate = static_cast<int>(format.m_sampleRate);
    // Goes with 32-bit float, which is what FloatFormat gives; In and Out rely on the same by
    // reading plane 0 as interleaved floats.
    config.bitsPerSample = 32;
    return config;
  }

  float* In() { return reinterpret_cast<float*>(m_inPacket.data[0]); }
  const float* Out() const { return reinterpret_cast<const float*>(m_outPacket.data[0]); }
  int OutFrames() const { return m_outPacket.nbSamples; }
  const ActiveAE::AESampleBuffer* InBuffer() const { return &m_in; }
  ActiveAE::AESampleBuffer* OutBuffer() { return &m_out; }

private:
  ActiveAE::AEPacket m_inPacket;
  ActiveAE::AEPacket m_outPacket;
  ActiveAE::AESampleBuffer m_in;
  ActiveAE::AESampleBuffer m_out;
};

inline AEAudioFormat FloatFormat(unsigned rate, AEStdChLayout layout, unsigned frames)
{
  AEAudioFormat format;
  format.m_dataFormat = AE_FMT_FLOAT;
  format.m_sampleRate = rate;
  format.m_channelLayout = CAEChannelInfo(layout);
  format.m_frames = frames;
  return format;
}

} // namespace dsptest
