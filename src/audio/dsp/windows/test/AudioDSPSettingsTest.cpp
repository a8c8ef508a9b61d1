// The DSP settings dialog over the running DSP manager with the test add-on
// loaded and a real chain for a 5.1 stream, reached through the program's
// wiring; the player is a scripted one behind the OSD dialogs' slots.

#include "audio/dsp/ActiveAEDSP.h"
#include "audio/dsp/ActiveAEDSPAddon.h"
#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "audio/dsp/ActiveAEDSPMode.h"
#include "audio/dsp/ActiveAEDSPProcess.h"
#include "audio/dsp/AudioDSPManagerServices.h"
#include "audio/dsp/AudioDSPWiring.h"
#include "audio/dsp/test/DSPManagerFixture.h"
#include "audio/dsp/windows/AudioDSPWindowsServices.h"
#include "audio/dsp/windows/AudioDSPWindowsWiring.h"
#include "audio/dsp/windows/GUIDialogAudioDSPSettings.h"
#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/AudioEngineWiring.h"
#include "audio/engine/IAE.h"
#include "audio/engine/IAEStream.h"
#include "audio/engine/test/EngineTestSupport.h"
#include "audio/sinks/test/SinkTestSupport.h"
#include "core/LocalizedStringServices.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "database/test/SqliteTool.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/controls/GUISettingsSliderControl.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "items/FileItem.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "settings/lib/SettingSection.h"
#include "settings/lib/SettingsManager.h"
#include "settings/windows/GUIControlSettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/FakeAddonManager.h"
#include "testsupport/ProgramSettings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "video/windows/GUIDialogAudioSubtitleSettings.h"
#include "video/windows/PlaybackSettingsServices.h"
#include "video/windows/test/Toasts.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using ActiveAE::CActiveAEDSP;
using ActiveAE::CActiveAEDSPProcessPtr;
using ActiveAE::CGUIDialogAudioDSPSettings;
using dsptest::ModeInfo;

namespace
{

// The skin file of the settings dialog, also used for the audio OSD dialog. Label 2 is the heading
// that the tests read to tell which page is shown.
const char* const WindowFile = R"(<defaultcontrol>5</defaultcontrol><controls>
  <control type="label" id="2"><width>400</width><height>40</height></control>
  <control type="grouplist" id="3"><width>300</width><height>600</height></control>
  <control type="grouplist" id="5"><width>800</width><height>4000</height></control>
  <control type="button" id="7"><width>800</width><height>40</height></control>
  <control type="radiobutton" id="8"><width>800</width><height>40</height></control>
  <control type="spincontrolex" id="9"><width>800</width><height>40</height></control>
  <control type="image" id="11"><width>800</width><height>4</height></control>
  <control type="sliderex" id="13"><width>800</width><height>40</height></control>
  <control type="label" id="14"><width>800</width><height>40</height></control>
</controls>)";

// Texts that make results readable. The ids whose text is a format get a real one, so that values
// can be checked; another id comes back as its number, and "#15028" in a heading then names the
// string that was asked for.
LocalizedStringServices Strings()
{
  LocalizedStringServices strings;
  strings.getLocalizedString = [](uint32_t id) -> std::string {
    static const std::map<uint32_t, std::string> texts = {
        {14054, "%2.1f dB"},       {22003, "%2.3f s"},     {22004, "%2.3f s ahead"},
        {22005, "%2.3f s behind"}, {15082, "in at %i Hz"}, {15083, "out at %i Hz"}};
    const auto found = texts.find(id);
    return found != texts.end() ? found->second : "#" + std::to_string(id);
  };
  return strings;
}

// The dialog's steps and state, reached by the test.
class CTestDialog : public CGUIDialogAudioDSPSettings
{
public:
  using CGUIDialogAudioDSPSettings::FindSetting;
  using CGUIDialogAudioDSPSettings::GetSettingControl;
  using CGUIDialogAudioDSPSettings::GetSettingLabelText;
  using CGUIDialogAudioDSPSettings::m_iCategory;
  using CGUIDialogAudioDSPSettings::m_modeInfos;

  // The id of the category shown, or an empty text while the index points at none, for instance
  // before the first opening.
  std::string Category() const
  {
    return m_iCategory >= 0 && m_iCategory < static_cast<int>(m_categories.size())
               ? m_categories[static_cast<size_t>(m_iCategory)]->GetId()
               : "";
  }
  // The settings shown on the current page, visible ones only.
  std::vector<std::string> Rows() const
  {
    // Kept in the order of the page, so comparing the result checks the order of the rows as well
    // as their presence. Entries without a setting or a control are passed over.
    std::vector<std::string> ids;
    for (const auto& row : m_settingControls)
      if (row->GetSetting() != nullptr && row->GetGUIControl() != nullptr &&
          row->GetGUIControl()->IsVisible())
        ids.push_back(row->GetSetting()->GetId());
    return ids;
  }
  // Gives 0 for a setting without a row on the page, which ClickRow treats as a failure. Row ids
  // are worth asking for only while their page is shown.
  int RowId(const std::string& id) const
  {
    const auto row = GetSettingControl(id);
    return row ? row->GetID() : 0;
  }
  std::string Label(const std::string& id)
  {
    const CSetting* setting = FindSetting(id);
    return setting != nullptr ? GetSettingLabelText(setting) : "<none>";
  }
  std::string Value(const std::string& id)
  {
    const CSetting* setting = FindSetting(id);
    return setting != nullptr ? setting->ToString() : "<none>";
  }
  std::string SliderText(const std::string& id)
  {
    const auto row = GetSettingControl(id);
    auto* slider = row ? dynamic_cast<CGUISettingsSliderControl*>(row->GetGUIControl()) : nullptr;
    // The qualified call goes past the settings slider's own override and reads the text the plain
    // slider displays, which is the formatted volume or delay.
    return slider != nullptr ? slider->CGUISliderControl::GetDescription() : "<none>";
  }
  // Setting a value through the manager takes the same road as a user's change: the dialog's
  // OnSettingChanged gets it and passes it on.
  CSettingsManager& Manager() { return *m_settingsManager; }
};

class CAudioOsd : public CGUIDialogAudioSubtitleSettings
{
public:
  using CGUIDialogAudioSubtitleSettings::FindSetting;
};

// The scripted player. It reports the capabilities and volume a test puts here, and notes each
// call made to it as text with the value, in order. std::to_string writes floats with six
// decimals, so 0.25 is logged as "volume 0.250000".
struct Player
{
  std::vector<int> caps;
  float volume = 0.5f;
  std::vector<std::string> calls;
};

// What the test add-on records of its menus.
int AddonValue(const char* name)
{
  return dsptest::AddonCount(name);
}

// Runs the real DSP manager with a test add-on and gives the tests short ways to store modes,
// build a chain, open the dialog and press its rows. The usual order is StoreModes, AddHook,
// Chain, then Open, as the dialog collects modes and menus when it opens.
class AudioDSPSettingsTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    ASSERT_TRUE(m_data.IsValid());
    std::filesystem::create_directories(m_data.Path("temp"));
    CSpecialPaths::SetTempPath(m_data.Path("temp") + "/");
    testsupport::LoadProgramSettings(m_data, "profile");
    // A fatal failure inside the helper returns from the helper alone, so it is looked for here
    // before the rest builds on missing settings.
    if (HasFatalFailure())
      return;
    CAdvancedSettings::GetInstance().videoAudioDelayRange = 10.0f;
    // The media settings are shared by the whole program. They are reset here and again in
    // TearDown, so no test inherits the stream type or delay of another.
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    CMediaSettings::Get().SetDefaultAudioSettings(CAudioSettings());
    CMediaSettings::Get().SetCurrentAudioSettings(CAudioSettings());

    // The application's side of the DSP manager: something plays.
    m_application.Update([this](AudioDSPManagerServices& table) {
      table.hasPlayer = [] { return true; };
      table.playerHasVideo = [this] { return m_playerHasVideo; };
    });
    // The slots read the members of p at the time of the call, so a test can change capabilities
    // or volume while the dialog is open and see it follow.
    m_playback.Update([this](PlaybackSettingsServices& s) {
      s.hasPlayer = [] { return true; };
      s.getAudioCapabilities = [this] { return p.caps; };
      s.getVolume = [this] { return p.volume; };
      s.setVolume = [this](float v) {
        p.volume = v;
        p.calls.push_back("volume " + std::to_string(v));
      };
      s.setAVDelay = [this](float v) { p.calls.push_back("avdelay " + std::to_string(v)); };
      s.setVolumeAmplification = [this](int v) {
        p.calls.push_back("amplification " + std::to_string(v));
      };
    });
    WireAudioDSP();
    WireAudioDSPWindows();
    // Nothing fills the add-on strings yet.
    m_dsp.Update([](AudioDSPWindowsServices& table) {
      table.getAddonString = [](const ActiveAE::CActiveAEDSPAddon& addon, uint32_t id) {
        return addon.Record().ID() + "#" + std::to_string(id);
      };
    });
    CDatabaseManager::GetInstance().Initialize(false);
    // Has to be on before the manager is activated below.
    CSettings::Get().SetBool(CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED, true);

    AddonRecord record;
    record.id = "adsp.test";
    record.name = "Test add-on";
    record.type = 4;
    record.path = "/addons/adsp.test";
    record.libPath = PEMTAR_TEST_DSP_ADDON;
    m_record = m_addons.Add(record);
    // The manager gets ready some time after this call returns, so it is polled until it is active
    // and has the add-on loaded. Looking up the add-on's id earlier could find nothing.
    Dsp().Activate(false);
    ASSERT_TRUE(testsupport::Eventually(
        [this] { return Dsp().IsActive() && Dsp().IsReadyAudioDSPAddon(m_record); }));

    WriteWindow("DialogAudioDSPSettings.xml", WindowFile);
    WriteWindow("DialogKaiToast.xml", videowindowstest::ToastWindow);
    WriteWindow("DialogYesNo.xml", R"(<controls>
      <control type="label" id="1"><width>400</width><height>40</height></control>
      <control type="button" id="10"><width>100</width><height>40</height></control>
      <control type="button" id="11"><width>100</width><height>40</height></control></controls>)");
    WriteWindow("Plain.xml", "<controls/>");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(new CGUIDialogYesNo());
    manager.Add(m_dialog = new CTestDialog());
  }

  void TearDown() override
  {
    // SetUp can stop before the dialog exists, hence the null check. A dialog left open by a
    // failed test is closed at once, while the chain and the manager it uses are still there.
    if (m_dialog != nullptr && m_dialog->IsDialogRunning())
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      m_dialog->Close(true);
    }
    DialogTest::TearDown();
    // Chains go before the manager is deactivated, and the database after both.
    for (int id : m_streams)
      Dsp().DestroyDSPs(id);
    Dsp().Deactivate();
    CDatabaseManager::GetInstance().Deinitialize();
    // Settings may not have been loaded if SetUp ended early.
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    CMediaSettings::Get().SetDefaultAudioSettings(CAudioSettings());
    CMediaSettings::Get().SetCurrentAudioSettings(CAudioSettings());
  }

  static CActiveAEDSP& Dsp() { return CActiveAEDSP::GetInstance(); }
  int AddonId() { return Dsp().FindAudioDSPAddonId(m_record); }

  // Stores the modes (all enabled) in place of any before and reloads the
  // manager's lists.
  void StoreModes(std::vector<AEDSPModeInfo> infos)
  {
    ActiveAE::CActiveAEDSPDatabase db;
    ASSERT_TRUE(db.Open());
    ASSERT_TRUE(db.DeleteModes());
    // One count over the whole list and not per type: two master modes and a pre-processing mode
    // given in that order get 0, 1 and 2.
    int position = 0;
    for (AEDSPModeInfo& info : infos)
    {
      ActiveAE::CActiveAEDSPMode mode(info, AddonId());
      ASSERT_GT(mode.AddUpdate(db), 0);
      ASSERT_TRUE(db.UpdateMode(info.modeType, true, AddonId(), static_cast<int>(info.modeNumber),
                                position++));
    }
    db.Close();
    // The manager keeps its own lists of modes, so without this it would go on using those from
    // before.
    Dsp().TriggerModeUpdate(false);
  }

  // Describes a master mode whose texts follow from its number: mode 2 is named "Master 2" and
  // shown as "adsp.test#30002". The stream types are a set of flag bits, combined with |, that say
  // for which streams the mode may be chosen.
  static AEDSPModeInfo Master(unsigned int number, unsigned int streamTypes,
                              bool settingsDialog = false)
  {
    AEDSPModeInfo info = ModeInfo(AE_DSP_MODE_TYPE_MASTER_PROCESS, number, "Master");
    std::snprintf(info.modeName, sizeof(info.modeName), "Master %u", number);
    info.modeNameId = 30000 + number;
    info.streamTypeFlags = streamTypes;
    info.hasSettingsDialog = settingsDialog;
    return info;
  }

  // Gives the add-on a menu for the named mode. The label id is 30100 plus the hook's id, so hook
  // 7 reads "adsp.test#30107" and can be recognised both by its text and by the id the add-on
  // records when called.
  void AddHook(int hookId, int category, unsigned int modeNumber)
  {
    ActiveAE::AE_DSP_ADDON addon;
    ASSERT_TRUE(Dsp().GetAudioDSPAddon(AddonId(), addon));
    addon->AddMenuHook(
        AEDSPMenuHook{hookId, static_cast<uint32_t>(30100 + hookId), category, modeNumber, 0, {}});
  }

  // The chain of a 48 kHz 5.1 stream played on stereo, the manager's
  // active one. The stream type comes from the default audio settings.
  // A stereo stream instead with upmix, which offers the stereo up-mix.
  CActiveAEDSPProcessPtr Chain(bool upmix = false)
  {
    int id = -1;
    CActiveAEDSPProcessPtr chain;
    EXPECT_TRUE(Dsp().CreateDSPs(
        id, chain, dsptest::FloatFormat(48000, upmix ? AE_CH_LAYOUT_2_0 : AE_CH_LAYOUT_5_1, 1024),
        dsptest::FloatFormat(48000, AE_CH_LAYOUT_2_0, 1024), upmix, 30, 0, 0, 0));
    // Noted so that TearDown destroys it. A test that ends the stream itself must take the id out
    // again. On failure the pointer returned is null, which the callers assert.
    if (chain)
      m_streams.push_back(id);
    return chain;
  }

  // One period through the chain: pending switches take effect.
  static void Process(const CActiveAEDSPProcessPtr& chain)
  {
    // The buffers have the format of the 5.1 chain, so this does not fit a chain made with upmix.
    dsptest::CBuffers buffers(dsptest::FloatFormat(48000, AE_CH_LAYOUT_5_1, 1024),
                              dsptest::FloatFormat(48000, AE_CH_LAYOUT_2_0, 1024), 1024, 1024);
    chain->Process(buffers.InBuffer(), buffers.OutBuffer());
  }

  CTestDialog& Open()
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // An open dialog is closed first, so the pages are built anew from the modes and settings of
    // the moment.
    if (m_dialog->IsDialogRunning())
      m_dialog->Close(true);
    // Opens without the modal loop and returns while the dialog is up. Nothing advances it from
    // then on except the frames a test runs.
    m_dialog->Open_Internal(false);
    return *m_dialog;
  }

  // Focuses the row, then selects it, as the remote does.
  void ClickRow(const std::string& id)
  {
    const int row = m_dialog->RowId(id);
    ASSERT_NE(0, row) << id;
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      // The focus is set first because the dialog gives it back to the button that opened a page
      // when Back returns.
      CGUIMessage focus(GuiMsgSetfocus, WindowDialogAudioDspOsdSettings, row);
      m_dialog->OnMessage(focus);
    }
    Click(WindowDialogAudioDspOsdSettings, row);
  }

  static bool Back() { return Act(WindowDialogAudioDspOsdSettings, ActionNavBack); }

  // Answers each yes/no question from the frames of its modal loop and counts it. The handler
  // stays until it is replaced or cleared, so a later question in the same test gets the same
  // answer.
  void AnswerYesNo(bool yes)
  {
    m_frames.onFrame = [this, yes](int) {
      CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
      if (!manager.IsWindowActive(WindowDialogYesNo))
        return;
      ++m_questions;
      CScopedLock lock(CGraphicContext::GetInstance());
      CGUIMessage click(GuiMsgClicked, yes ? 11 : 10, WindowDialogYesNo);
      manager.GetWindow(WindowDialogYesNo)->OnMessage(click);
    };
  }

  testsupport::CTempFolder m_data{"pemtar-dspsettings"};
  dbtest::CScopedDatabaseFolder m_databases{m_data};
  // Declared before the windows and services that ask for texts, so the strings are in place when
  // SetUp builds them.
  testsupport::CScopedServices<LocalizedStringServices> m_texts{Strings()};
  dsptest::CScopedLoader m_loader;
  testsupport::CFakeAddonManager m_addons;
  testsupport::CScopedServices<AddonServices> m_addonServices{m_addons.Table()};
  testsupport::CScopedServices<AudioDSPManagerServices> m_application;
  testsupport::CScopedServices<PlaybackSettingsServices> m_playback;
  testsupport::CScopedServices<AudioDSPWindowsServices> m_dsp;
  AddonRecordPtr m_record;
  std::vector<int> m_streams;
  CTestDialog* m_dialog = nullptr;
  // Decides the stream type the chain detects: with video it is Movie.
  bool m_playerHasVideo = false;
  int m_questions = 0;
  Player p;
};

// Flag bits for Master, not to be mixed up with the AE_DSP_ASTREAM values, which are plain
// indexes: Music is index 1 in the settings and the spinner.
constexpr unsigned Basic = AE_DSP_PRSNT_ASTREAM_BASIC;
constexpr unsigned Music = AE_DSP_PRSNT_ASTREAM_MUSIC;
constexpr unsigned Movie = AE_DSP_PRSNT_ASTREAM_MOVIE;
constexpr unsigned App = AE_DSP_PRSNT_ASTREAM_APP;
constexpr unsigned Phone = AE_DSP_PRSNT_ASTREAM_PHONE;
constexpr unsigned Message = AE_DSP_PRSNT_ASTREAM_MESSAGE;

} // namespace

// A stream type is listed when it has at least two master modes to choose from. With modes 1 and 2
// for Basic alone, Basic has three with the pass-through and is shown, while Music and Movie have
// the pass-through alone and are not. Value 7 is the automatic entry.
TEST_F(AudioDSPSettingsTest, StreamTypeSpinnerAndModeOptions)
{
  // The internal pass-through (id 0) counts as a master mode of the Basic,
  // Music and Movie streams.
  const struct
  {
    const char* name;
    unsigned int flags1;
    unsigned int flags2;
    int streamType;
    TranslatableIntegerSettingOptions types;
    IntegerSettingOptions modes;
    bool upmix = false;
  } cases[] = {
      {"one type",
       Basic,
       Basic,
       0,
       {{15004, 0}},
       {{"#16039", 0}, {"adsp.test#30001", 1}, {"adsp.test#30002", 2}}},
      {"two types",
       Basic | Music,
       Basic | Music,
       0,
       {{14061, 7}, {15004, 0}, {249, 1}},
       {{"#16039", 0}, {"adsp.test#30001", 1}, {"adsp.test#30002", 2}}},
      // Message is listed before Phone; the current type has one mode, so
      // no automatic entry.
      {"message first",
       Phone | Message,
       Phone | Message,
       0,
       {{15007, 6}, {15006, 5}},
       {{"#16039", 0}}},
      {"none", App, 0, 3, {}, {{"#231", -1}}},
      // The up-mix is the program's own, labelled from its own strings.
      {"up-mix",
       Basic,
       0,
       0,
       {{14061, 7}, {15004, 0}, {249, 1}, {157, 2}},
       {{"#16039", 0}, {"#252", 65280}, {"adsp.test#30001", 1}},
       true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    StoreModes({Master(1, c.flags1), Master(2, c.flags2)});
    CAudioSettings defaults;
    // The chain takes its stream type from the default settings when it is created, so they are
    // set before Chain.
    defaults.masterStreamTypeSel = c.streamType;
    CMediaSettings::Get().SetDefaultAudioSettings(defaults);
    ASSERT_TRUE(Chain(c.upmix));
    CTestDialog& dialog = Open();
    ASSERT_TRUE(dialog.IsDialogRunning());

    const auto* types = dynamic_cast<const CSettingInt*>(
        dialog.FindSetting("audiodsp.main.streamtype"));
    // Without any type to choose the setting is not created at all, rather than shown empty.
    if (c.types.empty())
      EXPECT_EQ(nullptr, types);
    else
    {
      ASSERT_NE(nullptr, types);
      EXPECT_EQ(c.types, types->GetTranslatableOptions());
    }
    IntegerSettingOptions modes;
    // A value that is in none of the lists. It must come back untouched, except where the single
    // entry -1 says that there is no mode and the current value becomes -1 too.
    int current = 5;
    // A void pointer gives back just the pointer type that went in, so the dialog is first
    // converted to the base class and passed as that.
    CGUIDialogAudioDSPSettings::FillMasterModeOptions(
        nullptr, modes, current, static_cast<CGUIDialogSettingsManualBase*>(&dialog));
    EXPECT_EQ(c.modes, modes);
    EXPECT_EQ(c.modes.front().second == -1 ? -1 : 5, current);
    // The next case needs its own chain to be the active one. The id is dropped as well, so
    // TearDown does not destroy it a second time.
    Dsp().DestroyDSPs(m_streams.back());
    m_streams.pop_back();
  }
}

TEST_F(AudioDSPSettingsTest, RowsFollowTheCapabilitiesAndTheOsdDialog)
{
  // Pass-through and one more mode: Basic streams have a choice.
  StoreModes({Master(1, Basic)});
  const std::string types = "audiodsp.main.streamtype";
  const std::string modes = "audiodsp.main.modetype";
  const std::string volume = "audiodsp.main.volume";
  const std::string amplification = "audiodsp.main.volumeamplification";
  const std::string post = "audiodsp.main.menupostproc";
  const std::string info = "audiodsp.main.menuinfo";
  const std::string makeDefault = "audiodsp.main.makedefault";
  // Capability 1 brings the delay and with it the post-processing page, 2 brings the
  // amplification, and 0 stands for everything, so it brings both. The volume does not depend on
  // them but on whether the audio settings dialog is open.
  const struct
  {
    std::vector<int> caps;
    bool osdShown;
    std::vector<std::string> main;
    bool delay;
  } cases[] = {
      {{}, false, {types, modes, volume, info, makeDefault}, false},
      {{1}, false, {types, modes, volume, post, info, makeDefault}, true},
      {{2}, false, {types, modes, volume, amplification, info, makeDefault}, false},
      // The audio settings dialog under it has the volume already.
      {{0}, true, {types, modes, amplification, post, info, makeDefault}, true},
  };
  ASSERT_TRUE(Chain());
  // An empty dialog under the audio settings' window id is enough here, as what matters is whether
  // that window runs.
  CGUIDialog* osd = new CGUIDialog(WindowDialogAudioOsdSettings, "Plain.xml");
  CGUIWindowManager::GetInstance().Add(osd);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.caps.size() << " " << c.osdShown);
    p.caps = c.caps;
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      if (c.osdShown)
        osd->Open_Internal(false);
      else if (osd->IsDialogRunning())
        osd->Close(true);
    }
    CTestDialog& dialog = Open();
    EXPECT_EQ(c.main, dialog.Rows());
    EXPECT_EQ("#15028", Text(dialog, 2));
    // Looks for the setting itself, since its row is on a page that is not open.
    EXPECT_EQ(c.delay, dialog.FindSetting("audiodsp.postproc.delay") != nullptr);
  }
  CScopedLock lock(CGraphicContext::GetInstance());
  osd->Close(true);
}

TEST_F(AudioDSPSettingsTest, VolumeAndDelayTextsChangesAndReadBack)
{
  StoreModes({Master(1, Basic)});
  ASSERT_TRUE(Chain());
  p.caps = {0};
  p.volume = 1.0f;
  CVideoSettings video;
  // Less than half a step, which is 0.0125 s, so the text further down reads "0.000 s" although
  // the stored delay is not zero.
  video.audioDelay = 0.01f;
  CMediaSettings::Get().SetCurrentVideoSettings(video);
  CTestDialog& dialog = Open();
  EXPECT_EQ("0.0 dB", dialog.SliderText("audiodsp.main.volume"));

  ClickRow("audiodsp.main.menupostproc");
  EXPECT_EQ("audiodsppostsettings", dialog.Category());
  EXPECT_EQ("#15030", Text(dialog, 2));
  // Below half a step of 0.025 s the delay reads as none.
  EXPECT_EQ("0.000 s", dialog.SliderText("audiodsp.postproc.delay"));

  // Changed elsewhere: the rows follow at the next frame.
  p.volume = 0.0f;
  video.audioDelay = -0.5f;
  CMediaSettings::Get().SetCurrentVideoSettings(video);
  Frames(2);
  // A negative delay means the sound is ahead; the text shows the amount without its sign.
  EXPECT_EQ("0.500 s ahead", dialog.SliderText("audiodsp.postproc.delay"));
  // Compares the first character because the number's text may carry decimals.
  EXPECT_EQ("0", dialog.Value("audiodsp.main.volume").substr(0, 1));
  ASSERT_TRUE(Back());
  Frames(1);
  // The volume's slider is on the main page, so its text can be read again after Back. Silence is
  // shown as the lower end of the scale, -60 dB, and full volume 1.0 as 0 dB.
  EXPECT_EQ("-60.0 dB", dialog.SliderText("audiodsp.main.volume"));

  // A change of a row shown goes at once to the player.
  p.calls.clear();
  CSettingsManager& manager = dialog.Manager();
  // The slider works in dB and the player takes hundredths of a dB: 12.5 becomes 1250. The video
  // settings keep the 12.5.
  ASSERT_TRUE(manager.SetNumber("audiodsp.main.volumeamplification", 12.5));
  ASSERT_TRUE(manager.SetNumber("audiodsp.main.volume", 0.25));
  // The delay's row has to be on the page before it is changed. Opening the page must not send
  // anything to the player, as the list of calls below would show.
  ClickRow("audiodsp.main.menupostproc");
  ASSERT_TRUE(manager.SetNumber("audiodsp.postproc.delay", 0.2));
  EXPECT_EQ(p.calls, (std::vector<std::string>{"amplification 1250", "volume 0.250000",
                                               "avdelay 0.200000"}));
  EXPECT_FLOAT_EQ(12.5f, CMediaSettings::Get().GetCurrentVideoSettings().volumeAmplification);
  EXPECT_FLOAT_EQ(0.2f, CMediaSettings::Get().GetCurrentVideoSettings().audioDelay);
  // The text is made from the value and the step, so no control is needed. 0.2 lies above half a
  // step of 0.0125 and is positive, hence "behind".
  EXPECT_EQ("0.200 s behind",
            CGUIDialogAudioDSPSettings::FormatDelay(nullptr, CVariant(0.2), CVariant(-1.0),
                                                    CVariant(0.025), CVariant(1.0)));
}

TEST_F(AudioDSPSettingsTest, SubMenusOpenFromTheMenuAndBackReturnsToIt)
{
  StoreModes({Master(1, Basic, true), Master(2, Basic),
              ModeInfo(AE_DSP_MODE_TYPE_PRE_PROCESS, 10, "Delay")});
  AddHook(7, 2, 1); // the settings of master mode 1
  AddHook(8, 5, 0); // a miscellaneous menu, always offered
  AddHook(9, 3, 99); // a post-processing menu of a mode not in the chain
  AddHook(11, 1, 10); // the menu of the pre-processing mode in the chain
  ASSERT_TRUE(Chain());
  CTestDialog& dialog = Open();
  // There is no button for post-processing: the player reports no capability for the delay, and
  // hook 9 belongs to mode 99, which the chain does not hold.
  EXPECT_EQ((std::vector<std::string>{"audiodsp.main.streamtype", "audiodsp.main.modetype",
                                      "audiodsp.main.volume", "audiodsp.main.menumaster",
                                      "audiodsp.main.menupreproc", "audiodsp.main.menumisc",
                                      "audiodsp.main.menuinfo", "audiodsp.main.makedefault"}),
            dialog.Rows());

  // The number at the end of a row's id counts through the menus of all pages in the order they
  // are built, not per page: master has 0, pre-processing 1 and miscellaneous 2. It is neither the
  // hook's id nor the order in which the hooks were added.
  const struct
  {
    const char* button;
    const char* category;
    const char* heading;
    std::vector<std::string> rows;
  } pages[] = {
      {"audiodsp.main.menumaster", "audiodspmastersettings", "#15029", {"audiodsp.master.menu_0"}},
      {"audiodsp.main.menupreproc", "audiodsppresettings", "#15037", {"audiodsp.proc.menu_1"}},
      {"audiodsp.main.menumisc", "audiodspmiscsettings", "#15038", {"audiodsp.proc.menu_2"}},
  };
  for (const auto& page : pages)
  {
    SCOPED_TRACE(page.button);
    // Remembered while the main page is shown, as the row cannot be asked for once the sub page
    // has replaced it.
    const int button = dialog.RowId(page.button);
    ClickRow(page.button);
    EXPECT_EQ(page.category, dialog.Category());
    EXPECT_EQ(page.heading, Text(dialog, 2));
    EXPECT_EQ(page.rows, dialog.Rows());
    ASSERT_TRUE(Back());
    EXPECT_EQ("audiodspmainsettings", dialog.Category());
    EXPECT_EQ("#15028", Text(dialog, 2));
    // The button that opened the page has the focus again.
    EXPECT_EQ(button, dialog.GetFocusedControlID());
  }
  // An add-on's button reads the add-on's own string and calls its menu.
  ClickRow("audiodsp.main.menumaster");
  EXPECT_EQ("adsp.test#30107", dialog.Label("audiodsp.master.menu_0"));
  ClickRow("audiodsp.master.menu_0");
  // The add-on is told both which of its menus was chosen and for which stream, so a menu can act
  // on the right chain.
  EXPECT_EQ(7, AddonValue("pemtar_test_dsp_last_menu_hook"));
  EXPECT_EQ(m_streams.back(), AddonValue("pemtar_test_dsp_last_menu_stream"));
  ASSERT_TRUE(Back());
  ClickRow("audiodsp.main.menupreproc");
  ClickRow("audiodsp.proc.menu_1");
  EXPECT_EQ(11, AddonValue("pemtar_test_dsp_last_menu_hook"));
  ASSERT_TRUE(Back());

  // Back on the menu closes the dialog.
  ASSERT_TRUE(Back());
  // The close is not immediate; frames are needed before the dialog stops running.
  Frames(2);
  EXPECT_FALSE(dialog.IsDialogRunning());
}

TEST_F(AudioDSPSettingsTest, ProcessingInformationPage)
{
  StoreModes({Master(1, Basic), ModeInfo(AE_DSP_MODE_TYPE_PRE_PROCESS, 10, "Delay")});
  AddHook(5, 6, 1); // the information of master mode 1
  const CActiveAEDSPProcessPtr chain = [&] {
    // The master mode the chain starts with.
    CAudioSettings settings;
    settings.masterStreamTypeSel = 0;
    int modeId = -1;
    for (const auto& [mode, addon] : Dsp().GetAvailableModes(AE_DSP_MODE_TYPE_MASTER_PROCESS))
      if (mode->AddonModeNumber() == 1)
        modeId = mode->ModeID();
    // Fills each cell of the table, so the chain starts with mode 1 whatever stream type and
    // channel base it looks up. The id is searched for by the add-on's mode number, because the
    // database hands it out.
    for (auto& row : settings.masterProcess)
      for (int& cell : row)
        cell = modeId;
    CMediaSettings::Get().SetDefaultAudioSettings(settings);
    return Chain();
  }();
  ASSERT_TRUE(chain);
  // The page lists the modes in use, and a master mode becomes active with the first period
  // processed.
  Process(chain);
  CTestDialog& dialog = Open();
  ClickRow("audiodsp.main.menuinfo");
  EXPECT_EQ("audiodspprocinfo", dialog.Category());
  EXPECT_EQ("#15031", Text(dialog, 2));
  // The channel names are compared with the chain's own text, which leaves the spelling to the
  // chain. The check for "FL" after the loop makes sure that this text is not empty.
  const std::map<std::string, std::string> values = {
      {"audiodsp.info.inputchannels", "6"},
      {"audiodsp.info.inputchannelnames", chain->InputLayoutText()},
      {"audiodsp.info.inputsamplerate", "48000 Hz"},
      {"audiodsp.info.outputchannels", "2"},
      {"audiodsp.info.outputchannelnames", chain->OutputLayoutText()},
      {"audiodsp.info.outputsamplerate", "48000 Hz"}};
  for (const auto& [id, value] : values)
    EXPECT_EQ(value, dialog.Value(id)) << id;
  EXPECT_NE(std::string::npos, dialog.Value("audiodsp.info.inputchannelnames").find("FL"));
  // Pre-process, then master: one line each, the master one with its
  // information menu.
  EXPECT_EQ("adsp.test#30001", dialog.Label("audiodsp.info.modecpuusage_0"));
  EXPECT_EQ("adsp.test#30001 ...", dialog.Label("audiodsp.info.modecpuusage_1"));
  EXPECT_TRUE(dialog.Value("audiodsp.info.cpuusage").ends_with(" %"));

  // The CPU figures follow while the page is shown.
  Process(chain);
  Frames(1);
  // The load depends on the machine, so the row is compared with the figure the dialog holds, not
  // with a fixed number.
  EXPECT_EQ(dialog.Value("audiodsp.info.modecpuusage_1"), dialog.m_modeInfos[1].cpuUsage);

  // A line with a menu opens it; one without shows that there is none.
  ClickRow("audiodsp.info.modecpuusage_1");
  EXPECT_EQ(5, AddonValue("pemtar_test_dsp_last_menu_hook"));
  ClickRow("audiodsp.info.modecpuusage_0");
  EXPECT_EQ((std::vector<std::string>{"#15031|#416"}), videowindowstest::TakeToasts(m_frames));
}

TEST_F(AudioDSPSettingsTest, AutomaticStreamTypeTakesTheDetectedOne)
{
  m_playerHasVideo = true;
  StoreModes({Master(1, Basic | Music | Movie), Master(2, Basic | Music | Movie)});
  CAudioSettings defaults;
  defaults.masterStreamTypeSel = 1;
  CMediaSettings::Get().SetDefaultAudioSettings(defaults);
  const CActiveAEDSPProcessPtr chain = Chain();
  ASSERT_TRUE(chain);
  // Both must hold before the change below means anything: were the chain already on Movie,
  // choosing automatic would prove nothing.
  ASSERT_EQ(AE_DSP_ASTREAM_MUSIC, chain->StreamType());
  ASSERT_EQ(AE_DSP_ASTREAM_MOVIE, chain->DetectedStreamType());
  CTestDialog& dialog = Open();

  // Automatic is stored as two values: the selection stays 7, so the spinner keeps showing it, and
  // the type beside it is the detected one, Movie.
  ASSERT_TRUE(dialog.Manager().SetInt("audiodsp.main.streamtype", 7));
  CAudioSettings audio = CMediaSettings::Get().GetCurrentAudioSettings();
  EXPECT_EQ(7, audio.masterStreamTypeSel);
  EXPECT_EQ(AE_DSP_ASTREAM_MOVIE, audio.masterStreamType);
  // The chain changes over at the start of a period, not at the call, so the new type can be read
  // after one has been processed.
  Process(chain);
  EXPECT_EQ(AE_DSP_ASTREAM_MOVIE, chain->StreamType());

  // The frame after the switch stores the type in use.
  Frames(1);
  audio = CMediaSettings::Get().GetCurrentAudioSettings();
  EXPECT_EQ(AE_DSP_ASTREAM_MOVIE, audio.masterStreamType);

  // A mode chosen in the spinner goes to the chain and the table.
  int swap = -1;
  for (const auto& [mode, addon] : Dsp().GetAvailableModes(AE_DSP_MODE_TYPE_MASTER_PROCESS))
    if (mode->AddonModeNumber() == 2)
      swap = mode->ModeID();
  ASSERT_TRUE(dialog.Manager().SetInt("audiodsp.main.modetype", swap));
  Process(chain);
  ASSERT_TRUE(chain->ActiveMasterMode());
  EXPECT_EQ(swap, chain->ActiveMasterMode()->ModeID());
  audio = CMediaSettings::Get().GetCurrentAudioSettings();
  // The table is indexed by stream type and then by channel base. The chosen mode is stored for
  // Movie, the type in use, and not under the selection 7, which is no stream type of its own.
  EXPECT_EQ(swap, audio.masterProcess[AE_DSP_ASTREAM_MOVIE][audio.masterStreamBase]);
}

TEST_F(AudioDSPSettingsTest, MakeDefaultAsksUnlessTheMasterLockRefuses)
{
  StoreModes({Master(1, Basic)});
  ASSERT_TRUE(Chain());
  {
    ActiveAE::CActiveAEDSPDatabase db;
    ASSERT_TRUE(db.Open());
    db.SetActiveDSPSettings(CFileItem("/music/song.flac", false), CAudioSettings());
    db.Close();
  }
  const auto rows = [this] {
    return dbtest::Sqlite3Rows(m_data.Path("ADSP.db"), "SELECT count(*) FROM settings");
  };
  ASSERT_EQ(rows(), (std::vector<std::vector<std::string>>{{"1"}}));
  CAudioSettings current;
  current.masterStreamTypeSel = 1;
  current.masterStreamType = 1;
  current.masterProcess[1][0] = 4;
  CTestDialog& dialog = Open();
  // Put in after the dialog has opened, so these values are what the button finds to make default.
  CMediaSettings::Get().SetCurrentAudioSettings(current);

  // The question is modal and runs its frames inside this call, so AnswerYesNo has to be set
  // before it. When it returns, the answer has been carried out.
  const auto press = [&dialog] {
    CScopedLock lock(CGraphicContext::GetInstance());
    dialog.OnSettingAction(dialog.FindSetting("audiodsp.main.makedefault"));
  };
  {
    // A locked master whose settings level the user cannot reach.
    testsupport::CScopedServices<GUIPasswordServices> locked;
    locked.Update([](GUIPasswordServices& table) {
      table.getProfile = [](int index, ProfileLocks& locks, std::string& lastLogin) {
        locks = ProfileLocks();
        locks.lockMode = 1;
        locks.settingsLevel = 1;
        lastLogin = "-";
        return index == 0;
      };
      table.getCurrentProfileIndex = [] { return 0; };
    });
    // Yes is prepared on purpose: if the question did appear it would be counted and would change
    // the defaults, so a count of 0 shows that the lock refused first.
    AnswerYesNo(true);
    press();
    EXPECT_EQ(0, m_questions);
    EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"1"}}));
    EXPECT_EQ(7, CMediaSettings::Get().GetDefaultAudioSettings().masterStreamTypeSel);
  }

  // The lock's services are restored at the end of the block above, so from here on the question
  // is asked. No leaves the stored rows alone.
  AnswerYesNo(false);
  press();
  EXPECT_EQ(1, m_questions);
  EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"1"}}));

  AnswerYesNo(true);
  press();
  m_frames.onFrame = nullptr;
  EXPECT_EQ(2, m_questions);
  EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"0"}}));
  const CAudioSettings defaults = CMediaSettings::Get().GetDefaultAudioSettings();
  // The selection and the table of modes are copied as they are, but the stream type is set from 1
  // to 7, automatic, as one found for a single stream is no default for others.
  EXPECT_EQ(1, defaults.masterStreamTypeSel);
  EXPECT_EQ(7, defaults.masterStreamType);
  EXPECT_EQ(4, defaults.masterProcess[1][0]);
  std::string saved;
  // Reads the settings file with an outside tool to show that the defaults are on disk and not
  // just in memory.
  ASSERT_EQ(0, testsupport::RunToolForOutput({"xmllint", "--xpath",
                                              "string(//defaultaudiosettings/masterstreamtype)",
                                              m_data.Path("profile/guisettings.xml")},
                                             saved));
  // Cuts the line ends the tool adds. If there is nothing else, the search gives npos, and adding
  // 1 wraps to 0 and leaves an empty text.
  EXPECT_EQ("7", saved.substr(0, saved.find_last_not_of('\n') + 1));
}

TEST_F(AudioDSPSettingsTest, NoProcessedStreamClosesTheDialog)
{
  // Covers both ways to be without a chain: none when the dialog opens, and one that ends while
  // the information page is shown.
  StoreModes({Master(1, Basic), ModeInfo(AE_DSP_MODE_TYPE_PRE_PROCESS, 10, "Delay")});
  // Nothing processed: it does not stay open.
  Open();
  Frames(1);
  EXPECT_FALSE(m_dialog->IsDialogRunning());

  CActiveAEDSPProcessPtr chain = Chain();
  ASSERT_TRUE(chain);
  CTestDialog& dialog = Open();
  ASSERT_TRUE(dialog.IsDialogRunning());
  ClickRow("audiodsp.main.menuinfo");
  const std::string label = dialog.Label("audiodsp.info.modecpuusage_0");
  // The stream ends and the manager lets go of its chain and modes.
  Dsp().DestroyDSPs(m_streams.back());
  // Already destroyed, so TearDown must not do it again.
  m_streams.clear();
  // Drops the test's own share as well, so that the chain is kept by nobody here but the dialog.
  chain.reset();
  // The dialog's own shares keep what it shows readable until it closes.
  EXPECT_EQ(label, dialog.Label("audiodsp.info.modecpuusage_0"));
  Frames(1);
  EXPECT_FALSE(dialog.IsDialogRunning());
}

TEST_F(AudioDSPSettingsTest, TheAudioSettingsDspEntryOpensTheDialog)
{
  StoreModes({Master(1, Basic)});
  ASSERT_TRUE(Chain());
  WriteWindow("VideoOSDSettings.xml", WindowFile);
  auto* osd = new CAudioOsd();
  CGUIWindowManager::GetInstance().Add(osd);
  // The dialog runs modally: it is looked at, then closed, from its frames.
  bool shown = false;
  // Starts as true, the opposite of what is expected, so a dialog that was not looked at cannot
  // pass.
  bool volume = true;
  m_frames.onFrame = [&](int) {
    if (shown || !m_dialog->IsDialogRunning())
      return;
    // Set before Back, as that call can bring further frames through this handler.
    shown = true;
    // The volume is the audio settings' row there.
    volume = m_dialog->FindSetting("audiodsp.main.volume") != nullptr;
    Back();
  };
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    osd->Open_Internal(false);
    ASSERT_NE(nullptr, osd->FindSetting("audio.dsp"));
    // Returns once the settings dialog it opened has closed, which the frame handler brings about
    // with Back on the main menu.
    osd->OnSettingAction(osd->FindSetting("audio.dsp"));
  }
  // The handler refers to locals of this test, so it is removed before they go.
  m_frames.onFrame = nullptr;
  EXPECT_TRUE(shown);
  EXPECT_FALSE(volume);
  CScopedLock lock(CGraphicContext::GetInstance());
  osd->Close(true);
}

// The same dialog with the chain made by the audio engine, whose own thread processes it. Nothing
// here calls Process, so results of a change are waited for instead of read at once.
TEST_F(AudioDSPSettingsTest, TheChainOfAnEngineStreamFollowsTheDialogUntilTheStreamEnds)
{
  sinktest::CFileSinkFolder sink;
  StoreModes({Master(1, Basic), Master(2, Basic)});
  WireAudioEngine();
  CSettings& settings = CSettings::Get();
  settings.SetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG, 1);
  settings.SetInt(CSettings::SETTING_AUDIOOUTPUT_SAMPLERATE, 48000);
  settings.SetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS, 1);
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE, "FILE:dsp.raw"));
  ASSERT_TRUE(CAEEngineAccess::LoadEngine());
  ASSERT_TRUE(CAEEngineAccess::StartEngine());
  // Unloads the engine however the test is left, a failed assertion included. It is declared
  // before the feeding thread and its guard, so it is destroyed after them and the stream is not
  // fed into an engine that is gone.
  struct CUnload
  {
    ~CUnload() { CAEEngineAccess::UnloadEngine(); }
  } unload;

  // A 5.1 stream, fed in real time until told to stop.
  const enginetest::Signal input = enginetest::Sine(48000, 6, 1000, 0.25, 0.1);
  IAEStream* stream = CAEEngineAccess::GetEngine()->MakeStream(AE_FMT_FLOAT, 48000, 0,
                                                               CAEChannelInfo(AE_CH_LAYOUT_5_1), 0);
  ASSERT_NE(nullptr, stream);
  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    double pts = 0;
    while (feeding)
    {
      size_t done = 0;
      while (feeding && done < input.Frames())
      {
        // The samples are interleaved in a single plane, so skipping the frames already taken
        // means skipping that many times the channel count.
        const uint8_t* planes[1] = {
            reinterpret_cast<const uint8_t*>(input.samples.data() + done * input.channels)};
        const unsigned added = stream->AddData(planes, 0,
                                               static_cast<unsigned>(input.Frames() - done), pts);
        done += added;
        // The time is in milliseconds: 480 frames at 48000 Hz move it on by 10. It counts the
        // frames accepted, which may be fewer than were offered.
        pts += added * 1000.0 / 48000;
        // A full stream takes nothing; the short pause keeps the loop from spinning until there is
        // room.
        if (added == 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  });
  // Can be called twice, by the test and then by the guard, since a thread that has been joined is
  // not joinable any more.
  const auto stopFeeding = [&] {
    feeding = false;
    if (feeder.joinable())
      feeder.join();
  };
  // A std::thread destroyed while joinable ends the program, so a failed assertion below must
  // still stop and join it. Declared after the thread, the guard is destroyed before it.
  struct CJoin
  {
    const decltype(stopFeeding)& stop;
    ~CJoin() { stop(); }
  } join{stopFeeding};

  // The engine makes the chain on its own thread after the stream is created, so its id is waited
  // for.
  ASSERT_TRUE(testsupport::Eventually([] { return Dsp().GetActiveStreamId() >= 0; }));
  const CActiveAEDSPProcessPtr chain = Dsp().GetDSPProcess(Dsp().GetActiveStreamId());
  ASSERT_TRUE(chain);
  CTestDialog& dialog = Open();
  ASSERT_TRUE(dialog.IsDialogRunning());

  // The engine's thread switches the mode the dialog chose.
  int swap = -1;
  for (const auto& [mode, addon] : Dsp().GetAvailableModes(AE_DSP_MODE_TYPE_MASTER_PROCESS))
    if (mode->AddonModeNumber() == 2)
      swap = mode->ModeID();
  ASSERT_TRUE(dialog.Manager().SetInt("audiodsp.main.modetype", swap));
  EXPECT_TRUE(RunUntil([&] {
    // One copy for both checks: the engine's thread may change the active mode between two calls.
    const auto master = chain->ActiveMasterMode();
    return master && master->ModeID() == swap;
  }));

  ClickRow("audiodsp.main.menuinfo");
  EXPECT_EQ("6", dialog.Value("audiodsp.info.inputchannels"));
  EXPECT_EQ("2", dialog.Value("audiodsp.info.outputchannels"));
  EXPECT_EQ("48000 Hz", dialog.Value("audiodsp.info.outputsamplerate"));
  // The master mode is the chain's only one, so the first line is already the mode chosen above.
  EXPECT_EQ("adsp.test#30002", dialog.Label("audiodsp.info.modecpuusage_0"));

  // The stream ends: the next frames close the dialog. The feeder may be
  // inside AddData, so it is joined before the stream goes.
  stopFeeding();
  CAEEngineAccess::GetEngine()->FreeStream(stream);
  EXPECT_TRUE(RunUntil([&] { return !dialog.IsDialogRunning(); }));
}
