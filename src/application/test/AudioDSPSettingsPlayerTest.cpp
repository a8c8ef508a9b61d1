// The DSP settings dialog while the real player plays an ffmpeg-made 5.1
// file through the engine, on a file sink, and the DSP chain of the test
// add-on, everything reached through the program's own wiring: the volume
// goes both ways between the dialog and the engine, the information page
// shows the played stream, and the end of playback closes the dialog.
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ServiceWiring.h"
#include "audio/dsp/ActiveAEDSP.h"
#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "audio/dsp/ActiveAEDSPMode.h"
#include "audio/dsp/ActiveAEDSPProcess.h"
#include "audio/dsp/AudioDSPWiring.h"
#include "audio/dsp/test/DSPTestAddon.h"
#include "audio/dsp/windows/GUIDialogAudioDSPSettings.h"
#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/IAE.h"
#include "core/LocalizedStringServices.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "player/selection/PlayerCoreFactory.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "settings/lib/SettingsManager.h"
#include "settings/windows/GUIControlSettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/FakeAddonManager.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

// A window body without a root element, which SetUp hands to WriteWindow before the dialog is
// added.
const char* const WindowFile = R"(<defaultcontrol>5</defaultcontrol><controls>
  <control type="label" id="2"><width>400</width><height>40</height></control>
  <control type="grouplist" id="5"><width>800</width><height>4000</height></control>
  <control type="button" id="7"><width>800</width><height>40</height></control>
  <control type="spincontrolex" id="9"><width>800</width><height>40</height></control>
  <control type="image" id="11"><width>800</width><height>4</height></control>
  <control type="sliderex" id="13"><width>800</width><height>40</height></control>
  <control type="label" id="14"><width>800</width><height>40</height></control>
</controls>)";

// Only widens access: the using declarations make inherited members public and nothing is
// overridden, so the tests drive the real dialog code.
class CShownDialog : public ActiveAE::CGUIDialogAudioDSPSettings
{
public:
  using CGUIDialogAudioDSPSettings::FindSetting;
  using CGUIDialogAudioDSPSettings::GetSettingControl;
  CSettingsManager& Manager() { return *m_settingsManager; }
  std::string Value(const std::string& id)
  {
    const CSetting* setting = FindSetting(id);
    return setting != nullptr ? setting->ToString() : "<none>";
  }
};

class AudioDSPSettingsPlayerTest : public dialogtest::DialogTest
{
protected:
  // Runs once before the first test of the suite, as these registrations are process-wide.
  static void SetUpTestSuite()
  {
    WireServices();
    XFILE::RegisterBuiltinProtocols();
    CFFmpegRegistration::Register();
  }

  void SetUp() override
  {
    // GoogleTest still calls TearDown after a skip or a fatal failure here, so TearDown must cope
    // with a null dialog and uninitialised settings.
    if (!testsupport::HaveTool("ffmpeg"))
      GTEST_SKIP() << "ffmpeg is needed";
    DialogTest::SetUp();
    ASSERT_TRUE(m_data.IsValid());
    for (const char* dir : {"vrin/system", "profile", "temp"})
      fs::create_directories(m_data.Path(dir));
    // The special paths all point into the temporary folder, so the test does not touch a real
    // profile.
    CSpecialPaths::SetVrinPath(m_data.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(m_data.Path("profile") + "/");
    CSpecialPaths::SetProfilePath(m_data.Path("profile") + "/");
    CSpecialPaths::SetTempPath(m_data.Path("temp") + "/");
    // The settings definitions and the player rules are linked from the data folder and must be
    // reachable before CSettings is initialised below.
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                                 m_data.Path("vrin/system/settings"));
    fs::create_symlink(fs::path(PEMTAR_DATA_DIR) / "playercorefactory.xml",
                       m_data.Path("vrin/system/playercorefactory.xml"));
    CSettings::SetComponents({});
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
    CAdvancedSettings::GetInstance().Initialize();
    fs::create_directories(m_data.Path("sink"));
    // The file sink's folder is set before the engine loads; TearDown clears it again because the
    // advanced settings are a singleton.
    CAdvancedSettings::GetInstance().audioFileSinkFolder = m_data.Path("sink");
    CPlayerCoreFactory::GetInstance().OnSettingsLoaded();
    // The media settings are process-wide too; defaults are set here and again in TearDown, so
    // values do not leak between tests.
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    CMediaSettings::Get().SetDefaultAudioSettings(CAudioSettings());

    // The DSP system on, over the test add-on.
    // Again: the database folder's table starts blank.
    WireAudioDSP();
    CDatabaseManager::GetInstance().Initialize(false);
    CSettings& settings = CSettings::Get();
    // Switched on before Activate() is called on the DSP system.
    settings.SetBool(CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED, true);
    AddonRecord record;
    record.id = "adsp.test";
    record.name = "Test add-on";
    record.type = 4;
    record.path = "/addons/adsp.test";
    record.libPath = PEMTAR_TEST_DSP_ADDON;
    m_record = m_addons.Add(record);
    Dsp().Activate(false);
    // Polls until the add-on is ready, because the code below needs its id for the mode row. The
    // log text is printed if that does not happen in time.
    ASSERT_TRUE(testsupport::Eventually([this] {
      return Dsp().IsActive() && Dsp().IsReadyAudioDSPAddon(m_record);
    })) << m_log.Text();
    {
      ActiveAE::CActiveAEDSPDatabase db;
      ASSERT_TRUE(db.Open());
      const int addonId = Dsp().FindAudioDSPAddonId(m_record);
      // Value-initialised, so the strncpy below, which copies at most size - 1 bytes, leaves a
      // terminating zero.
      AEDSPModeInfo info{};
      // The mode has no row id yet; AddUpdate must come back with a positive one.
      info.modeId = -1;
      info.modeType = AE_DSP_MODE_TYPE_MASTER_PROCESS;
      std::strncpy(info.modeName, "Gain", sizeof(info.modeName) - 1);
      info.modeNumber = 1;
      info.streamTypeFlags = 0x7f;
      info.modeNameId = 30001;
      ActiveAE::CActiveAEDSPMode mode(info, addonId);
      ASSERT_GT(mode.AddUpdate(db), 0);
      // Enables the mode just stored; the 1 repeats its modeNumber, so both have to change
      // together.
      ASSERT_TRUE(db.UpdateMode(info.modeType, true, addonId, 1, 0));
      db.Close();
      // The row was written straight to the database, so the running DSP system is told to update
      // its modes, after the connection is closed.
      Dsp().TriggerModeUpdate(false);
    }

    // The engine on a file sink, stereo out.
    settings.SetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG, 1);
    settings.SetInt(CSettings::SETTING_AUDIOOUTPUT_SAMPLERATE, 48000);
    settings.SetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS, 1);
    ASSERT_TRUE(settings.SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE, "FILE:out.raw"));
    // Loaded only after the output settings are complete and the DSP mode is enabled.
    ASSERT_TRUE(CAEEngineAccess::LoadEngine());
    ASSERT_TRUE(CAEEngineAccess::StartEngine());

    m_file = m_data.Path("surround.mkv");
    // Makes 20 seconds of test picture with a 440 Hz tone, encoded as six-channel AC-3 at 48000
    // Hz. The length lets playback outlast the steps of the test, which ends it explicitly.
    ASSERT_EQ(
        0, testsupport::RunTool({"ffmpeg", "-v",    "error", "-y",
                                 "-f",     "lavfi", "-i",    "testsrc=size=64x48:rate=25",
                                 "-f",     "lavfi", "-i",    "sine=frequency=440:sample_rate=48000",
                                 "-t",     "20",    "-map",  "0",
                                 "-map",   "1",     "-c:v",  "mpeg4",
                                 "-c:a",   "ac3",   "-ac",   "6",
                                 m_file}));

    WriteWindow("DialogAudioDSPSettings.xml", WindowFile);
    // Done last, so a non-null m_dialog tells TearDown that the setup got this far.
    CGUIWindowManager::GetInstance().Add(m_dialog = new CShownDialog());
  }

  // Undoes the setup from the user inward: dialog, player, engine, DSP system, then database and
  // settings. The player has to close before the engine it plays through is unloaded.
  void TearDown() override
  {
    if (m_dialog != nullptr && m_dialog->IsDialogRunning())
    {
      // The dialog is closed under the graphics lock, just as the test opens it and sends it
      // messages.
      CScopedLock lock(CGraphicContext::GetInstance());
      m_dialog->Close(true);
    }
    // Looks for an application that already exists, so that a skipped test does not create one
    // merely to close its player.
    if (CApplication* application = CApplication::GetCreatedInstance())
      application->GetAppPlayer().ClosePlayer();
    CAEEngineAccess::UnloadEngine();
    CAdvancedSettings::GetInstance().audioFileSinkFolder.clear();
    Dsp().Deactivate();
    DialogTest::TearDown();
    CDatabaseManager::GetInstance().Deinitialize();
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    CMediaSettings::Get().SetDefaultAudioSettings(CAudioSettings());
    CMediaSettings::Get().SetCurrentAudioSettings(CAudioSettings());
  }

  static ActiveAE::CActiveAEDSP& Dsp() { return ActiveAE::CActiveAEDSP::GetInstance(); }

  // The order of these members matters: the database folder is built from m_data and the services
  // from m_addons. Destruction runs in reverse, so m_data outlives what was built on it.
  testsupport::CTempFolder m_data{"pemtar-dspplayer"};
  dbtest::CScopedDatabaseFolder m_databases{m_data};
  dsptest::CScopedLoader m_loader;
  testsupport::CFakeAddonManager m_addons;
  testsupport::CScopedServices<AddonServices> m_addonServices{m_addons.Table()};
  AddonRecordPtr m_record;
  std::string m_file;
  CShownDialog* m_dialog = nullptr;
};

} // namespace

TEST_F(AudioDSPSettingsPlayerTest, TheVolumeReachesTheEngineAndThePlayedStreamIsShown)
{
  CApplication& app = CApplication::GetInstance();
  ASSERT_EQ(1, app.PlayFile(CFileItem(m_file, false)));
  // Playback starts in the background; the stream id is polled until it is no longer negative, and
  // only then can the chain be fetched.
  ASSERT_TRUE(testsupport::Eventually([] { return Dsp().GetActiveStreamId() >= 0; }));
  const auto chain = Dsp().GetDSPProcess(Dsp().GetActiveStreamId());
  ASSERT_TRUE(chain);
  // The chain receives the six channels of the file; the reduction to stereo shows only in the
  // output count checked later.
  EXPECT_EQ(6u, chain->InputFormat().m_channelLayout.Count());

  {
    // Held just for this block, so the lock is free again before the frames and polls that follow.
    CScopedLock lock(CGraphicContext::GetInstance());
    m_dialog->Open_Internal(false);
  }
  ASSERT_TRUE(m_dialog->IsDialogRunning());
  CSettingsManager& manager = m_dialog->Manager();

  // The dialog's volume is the engine's.
  ASSERT_TRUE(manager.SetNumber("audiodsp.main.volume", 0.5));
  // Polled with a tolerance, as the engine need not report the new level at once.
  EXPECT_TRUE(testsupport::Eventually(
      [] { return std::fabs(CAEEngineAccess::GetEngine()->GetVolume() - 0.5f) < 1e-3f; }));
  // A volume set elsewhere shows at the next frame.
  app.GetAppVolume().SetVolume(0.25f, false);
  Frames(2);
  EXPECT_EQ(0.25, std::stod(m_dialog->Value("audiodsp.main.volume")));

  // The demux player offers every audio feature: the amplification and
  // delay rows are there.
  EXPECT_NE(nullptr, m_dialog->FindSetting("audiodsp.main.volumeamplification"));
  EXPECT_NE(nullptr, m_dialog->FindSetting("audiodsp.postproc.delay"));

  // The information page shows the played stream.
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // Imitates a press of the information button by sending the message with that control's id and
    // the dialog's window id.
    CGUIMessage click(GuiMsgClicked, m_dialog->GetSettingControl("audiodsp.main.menuinfo")->GetID(),
                      WindowDialogAudioDspOsdSettings);
    m_dialog->OnMessage(click);
  }
  // These values follow from the setup: six channels at 48000 Hz from the ffmpeg call, two
  // channels from the stereo output.
  EXPECT_EQ("6", m_dialog->Value("audiodsp.info.inputchannels"));
  EXPECT_EQ("48000 Hz", m_dialog->Value("audiodsp.info.inputsamplerate"));
  EXPECT_EQ("2", m_dialog->Value("audiodsp.info.outputchannels"));

  // The playback ends: the dialog closes itself.
  app.GetAppPlayer().ClosePlayer();
  // The test never closes the dialog itself, so only the end of playback can make this condition
  // true.
  EXPECT_TRUE(RunUntil([this] { return !m_dialog->IsDialogRunning(); }));
}
