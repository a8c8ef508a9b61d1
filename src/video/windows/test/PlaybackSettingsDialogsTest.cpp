// The audio and subtitle settings and the video settings over the OSD, over
// a scripted player and a renderer reporting chosen features: which rows
// they offer, what a change reaches, the texts of their sliders, and making
// the settings the default.
#include "core/LocalizedStringServices.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "database/test/SqliteTool.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUISettingsSliderControl.h"
#include "gui/lib/WindowIDs.h"
#include "player/video/BaseRenderer.h"
#include "player/video/RenderManager.h"
#include "player/video/WinRenderer.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingControl.h"
#include "settings/lib/SettingsManager.h"
#include "settings/windows/GUIControlSettings.h"
#include "testsupport/ProgramSettings.h"
#include "testsupport/ToolRunner.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/windows/GUIDialogAudioSubtitleSettings.h"
#include "video/windows/GUIDialogVideoSettings.h"
#include "video/windows/PlaybackSettingsServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

// SetUp writes this text out as VideoOSDSettings.xml. Label 2 is where the row tests read the
// heading, so its id must stay in step with the GetControl(2) checks.
const char* const WindowFile = R"(<defaultcontrol>5</defaultcontrol><controls>
  <control type="label" id="2"><width>400</width><height>40</height></control>
  <control type="grouplist" id="3"><width>300</width><height>600</height></control>
  <control type="grouplist" id="5"><width>800</width><height>2000</height></control>
  <control type="button" id="7"><width>800</width><height>40</height></control>
  <control type="radiobutton" id="8"><width>800</width><height>40</height></control>
  <control type="spincontrolex" id="9"><width>800</width><height>40</height></control>
  <control type="button" id="10"><width>300</width><height>40</height></control>
  <control type="image" id="11"><width>800</width><height>4</height></control>
  <control type="sliderex" id="13"><width>800</width><height>40</height></control>
  <control type="label" id="14"><width>800</width><height>40</height></control>
</controls>)";

// Only the ids whose wording the tests compare have a real text here. Any other id comes back as
// its number, which lets a test check which string was asked for without knowing its wording.
LocalizedStringServices Strings()
{
  LocalizedStringServices strings;
  strings.getLocalizedString = [](uint32_t id) -> std::string {
    // The printf patterns decide the expected slider texts: "%2.3f s ahead" turns 0.0125 into
    // "0.013 s ahead", and "%2.1f dB" turns -6 into "-6.0 dB". Changing a pattern here changes
    // what SliderTextsAndTheirHalfStepRule must expect.
    static const std::map<uint32_t, std::string> texts = {{231, "None"},
                                                          {13205, "Unknown"},
                                                          {14054, "%2.1f dB"},
                                                          {22003, "%2.3f s"},
                                                          {22004, "%2.3f s ahead"},
                                                          {22005, "%2.3f s behind"},
                                                          {14047, "%i %%"},
                                                          {168, "%s%s"}};
    const auto found = texts.find(id);
    // For example, id 13396 is not in the map and gives "#13396", the heading that the audio
    // dialog test compares.
    return found != texts.end() ? found->second : "#" + std::to_string(id);
  };
  return strings;
}

// Opens up a dialog for inspection: it inherits the dialog's constructors, republishes FindSetting
// and GetSettingControl as public, and adds two readers of the rows the dialog has built. It
// changes no behaviour of the dialog itself.
template<class Base>
class CShown : public Base
{
public:
  using Base::Base;
  using Base::FindSetting;
  using Base::GetSettingControl;

  // Collects the setting ids of the rows as they are now, so it has to be called after the dialog
  // is opened. Rows without a setting are skipped, and because the result is a set, the order of
  // the rows is not checked.
  std::set<std::string> Ids()
  {
    std::set<std::string> ids;
    // The explicit this-> is needed because Base is a template parameter; a bare m_settingControls
    // would not be looked up in it.
    for (const auto& row : this->m_settingControls)
      if (row->GetSetting() != nullptr)
        ids.insert(row->GetSetting()->GetId());
    return ids;
  }
  std::string SliderText(const std::string& id)
  {
    const auto row = GetSettingControl(id);
    auto* slider = row ? dynamic_cast<CGUISettingsSliderControl*>(row->GetGUIControl()) : nullptr;
    // The qualified call runs CGUISliderControl's own GetDescription directly, whatever a derived
    // class overrides.
    return slider != nullptr ? slider->CGUISliderControl::GetDescription() : "<none>";
  }
};

using CAudioDialog = CShown<CGUIDialogAudioSubtitleSettings>;
using CVideoDialog = CShown<CGUIDialogVideoSettings>;

// A renderer that supports exactly what the test chose.
class CChosenRenderer : public CWinRenderer
{
public:
  std::set<int> features;
  std::set<int> deinterlaceModes;
  std::set<int> interlaceMethods;
  std::set<int> scalingMethods;

  // The two Supports overloads differ only in parameter type: an ERENDERFEATURE argument is looked
  // up in features, a plain int in scalingMethods. A feature passed as an int would therefore be
  // checked against the wrong set.
  bool Supports(ERENDERFEATURE feature) override { return features.count(feature) != 0; }
  bool Supports(int scalingMethod) override { return scalingMethods.count(scalingMethod) != 0; }
  bool SupportsInterlaceMethod(int method) override { return interlaceMethods.count(method) != 0; }
  bool SupportsDeinterlaceMode(int mode) override { return deinterlaceModes.count(mode) != 0; }
};

AudioStreamInfo Audio(const std::string& language, const std::string& name = "")
{
  AudioStreamInfo info;
  info.language = language;
  info.name = name;
  return info;
}

SubtitleStreamInfo Subtitle(const std::string& language)
{
  SubtitleStreamInfo info;
  info.language = language;
  return info;
}

// The scripted player's state together with a log of what it was told. Of the setters wired in
// SetUp, only the volume one writes back here; the others just log, so audioStream stays 0 after
// "audio 1" is recorded.
struct Player
{
  bool exists = true;
  std::vector<int> audioCaps;
  std::vector<int> subtitleCaps;
  float volume = 0.5f;
  std::vector<AudioStreamInfo> audio;
  std::vector<SubtitleStreamInfo> subtitles;
  int audioStream = 0;
  int subtitle = 0;
  bool subtitlesVisible = true;
  // One text per setter call, in the order of arrival. Tests compare the whole list, so an extra,
  // missing or reordered call fails.
  std::vector<std::string> calls;
};

// Brings up both dialogs over the scripted player and the chosen renderer. A test normally fills p
// or m_renderer first and then calls Open, since the rows offered depend on what both report at
// that moment.
class PlaybackSettingsDialogsTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    ASSERT_TRUE(m_data.IsValid());
    std::filesystem::create_directories(m_data.Path("temp"));
    CSpecialPaths::SetTempPath(m_data.Path("temp") + "/");
    testsupport::LoadProgramSettings(m_data, "profile");
    // A fatal assertion inside the helper only leaves the helper, so SetUp has to look for the
    // failure itself before going on without settings.
    if (HasFatalFailure())
      return;
    // The delay ranges are fixed here so that the values the tests set, such as -0.25 for audio
    // and 1.5 for subtitles, lie inside them.
    CAdvancedSettings::GetInstance().videoAudioDelayRange = 10.0f;
    CAdvancedSettings::GetInstance().videoSubsDelayRange = 60.0f;
    WireVideoDatabase();
    CDatabaseManager::GetInstance().Initialize(false);

    WriteWindow("VideoOSDSettings.xml", WindowFile);
    WriteWindow("DialogYesNo.xml", R"(<controls>
      <control type="label" id="1"><width>400</width><height>40</height></control>
      <control type="button" id="10"><width>100</width><height>40</height></control>
      <control type="button" id="11"><width>100</width><height>40</height></control></controls>)");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(new CGUIDialogYesNo());
    // The fixture keeps plain pointers to the dialogs it hands to the window manager and never
    // deletes them itself.
    manager.Add(m_audio = new CAudioDialog());
    manager.Add(m_video = new CVideoDialog(&m_renderManager));
    m_renderManager.PreInit();

    // The callbacks capture the fixture and read p when they are called, so a test may change p at
    // any time after SetUp and the dialog sees the new state.
    m_services.Update([this](PlaybackSettingsServices& s) {
      s.hasPlayer = [this] { return p.exists; };
      s.getAudioCapabilities = [this] { return p.audioCaps; };
      s.getSubtitleCapabilities = [this] { return p.subtitleCaps; };
      s.getVolume = [this] { return p.volume; };
      s.setVolume = [this](float v) {
        // The volume is stored as well as logged, so a following getVolume returns what was set.
        p.volume = v;
        p.calls.push_back("volume " + std::to_string(v));
      };
      s.getAudioStreamCount = [this] { return static_cast<int>(p.audio.size()); };
      s.getSubtitleCount = [this] { return static_cast<int>(p.subtitles.size()); };
      s.getAudioStream = [this] { return p.audioStream; };
      s.getSubtitle = [this] { return p.subtitle; };
      s.getSubtitleVisible = [this] { return p.subtitlesVisible; };
      // The at() calls throw std::out_of_range for a bad index, so a dialog asking for a stream
      // that does not exist fails the test instead of reading past the list.
      s.getAudioStreamInfo = [this](int i) { return p.audio.at(i); };
      s.getSubtitleStreamInfo = [this](int i) { return p.subtitles.at(i); };
      s.setAudioStream = [this](int i) { p.calls.push_back("audio " + std::to_string(i)); };
      s.setSubtitle = [this](int i) { p.calls.push_back("subtitle " + std::to_string(i)); };
      s.setAVDelay = [this](float v) { p.calls.push_back("avdelay " + std::to_string(v)); };
      s.setSubTitleDelay = [this](float v) { p.calls.push_back("subdelay " + std::to_string(v)); };
      s.setVolumeAmplification = [this](int v) {
        p.calls.push_back("amplification " + std::to_string(v));
      };
      // A bool is promoted to int by std::to_string, so hiding the subtitles is logged as "visible
      // 0".
      s.setSubtitleVisible = [this](bool v) { p.calls.push_back("visible " + std::to_string(v)); };
      s.restart = [this] { p.calls.push_back("restart"); };
    });
    // The media settings are a singleton shared by the tests in this process, so they start from
    // default values here and are put back in TearDown.
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    CMediaSettings::Get().SetDefaultVideoSettings(CVideoSettings());
  }

  void TearDown() override
  {
    // The casts give both pointers one common type, which the braced list needs. Running dialogs
    // are closed before the base class tears down, while the pointers are still good to use.
    for (CGUIDialog* dialog :
         {static_cast<CGUIDialog*>(m_audio), static_cast<CGUIDialog*>(m_video)})
      if (dialog->IsDialogRunning())
      {
        CScopedLock lock(CGraphicContext::GetInstance());
        dialog->Close(true);
      }
    DialogTest::TearDown();
    // The video dialog was built with the address of this render manager, so the manager is shut
    // down only after the dialogs are closed.
    m_renderManager.UnInit();
    CDatabaseManager::GetInstance().Deinitialize();
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    CMediaSettings::Get().SetDefaultVideoSettings(CVideoSettings());
  }

  // Closes the dialog first if it is still running, so that each opening builds its rows from the
  // present capabilities and features. The table tests depend on this when they reopen one dialog
  // for case after case. The concrete type is returned so that calls such as Ids() can be chained.
  template<class Dialog>
  Dialog& Open(Dialog* dialog)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    if (dialog->IsDialogRunning())
      dialog->Close(true);
    dialog->Open_Internal(false);
    return *dialog;
  }

  // Answers the yes/no question, once, when it comes up.
  void AnswerYesNo(bool yes)
  {
    // The hook captures the answer by value because it outlives this call. It does nothing on
    // frames where the question is not active, and it stays installed until onFrame is replaced or
    // cleared.
    m_frames.onFrame = [yes](int) {
      CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
      if (!manager.IsWindowActive(WindowDialogYesNo))
        return;
      CScopedLock lock(CGraphicContext::GetInstance());
      // Button 11 stands for yes and button 10 for no, matching the buttons that SetUp writes into
      // DialogYesNo.xml.
      CGUIMessage click(GuiMsgClicked, yes ? 11 : 10, WindowDialogYesNo);
      manager.GetWindow(WindowDialogYesNo)->OnMessage(click);
    };
  }

  // Runs the row's action directly instead of sending a click through its control. The null check
  // ends only this function, so the calling test goes on after a missing setting.
  static void Press(CGUIDialogSettingsManualBase& dialog, CSetting* setting)
  {
    ASSERT_NE(nullptr, setting);
    CScopedLock lock(CGraphicContext::GetInstance());
    dialog.OnSettingAction(setting);
  }

  CVideoSettings Current() const { return CMediaSettings::Get().GetCurrentVideoSettings(); }

  // The declaration order matters: m_databases is built from m_data, so the folder has to be
  // created before it and is destroyed after it.
  testsupport::CTempFolder m_data{"pemtar-osdsettings"};
  dbtest::CScopedDatabaseFolder m_databases{m_data};
  testsupport::CScopedServices<LocalizedStringServices> m_texts{Strings()};
  testsupport::CScopedServices<PlaybackSettingsServices> m_services;
  CChosenRenderer* m_renderer = new CChosenRenderer();
  // The factory hands out the same m_renderer on each call, which is why a test can change that
  // object's sets between two openings.
  CVRINRenderManager m_renderManager{[this] { return m_renderer; }};
  CAudioDialog* m_audio = nullptr;
  CVideoDialog* m_video = nullptr;
  Player p;
};

TEST_F(PlaybackSettingsDialogsTest, AudioRowsFollowTheCapabilitiesAndTheDspSwitch)
{
  // Rows expected in each case, even with no player. The sets are compared for equality, so a row
  // too many fails just like a missing one.
  const std::set<std::string> always = {"audio.volume", "subtitles.enable", "audio.makedefault"};
  // Capability 0 brings the full list of rows for its side. In the third case the audio values 3
  // and 1 bring the stream and delay rows, and the subtitle value 2 brings the browser. The last
  // case has no subtitle capabilities, so of the subtitle rows only subtitles.enable remains.
  const struct
  {
    bool player;
    std::vector<int> audioCaps;
    std::vector<int> subtitleCaps;
    bool dsp;
    std::set<std::string> more;
  } cases[] = {
      // Capabilities without a player are never asked for.
      {false, {0}, {0}, false, {}},
      {true, {}, {}, false, {}},
      {true, {3, 1}, {2}, false, {"audio.stream", "audio.delay", "subtitles.browser"}},
      {true,
       {0},
       {0},
       false,
       {"audio.volumeamplification", "audio.delay", "audio.stream", "audio.outputtoallspeakers",
        "audio.digitalanalog", "subtitles.delay", "subtitles.stream", "subtitles.browser"}},
      // DSP add-ons take over amplification, delay and the speaker switch.
      {true, {0}, {}, true, {"audio.dsp", "audio.stream", "audio.digitalanalog"}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.player << " " << c.audioCaps.size() << " " << c.dsp);
    p.exists = c.player;
    p.audioCaps = c.audioCaps;
    p.subtitleCaps = c.subtitleCaps;
    // Set for each case, including the false ones, so the switch never carries over from the case
    // before.
    ASSERT_TRUE(CSettings::Get().SetBool("audiooutput.dspaddonsenabled", c.dsp));
    std::set<std::string> expected = always;
    expected.insert(c.more.begin(), c.more.end());
    EXPECT_EQ(expected, Open(m_audio).Ids());
  }
  EXPECT_EQ("#13396", m_audio->GetControl(2)->GetDescription());
}

TEST_F(PlaybackSettingsDialogsTest, StreamLabelsNameLanguageAndStreamOrSayNone)
{
  p.audioCaps = {3};
  p.subtitleCaps = {1};
  // "eng" resolves to a language name, while "qqx" lies in the ISO 639-2 range reserved for local
  // use and falls back to string 13205, "Unknown". A stream name is appended after a dash only
  // where there is one.
  p.audio = {Audio("eng", "Commentary"), Audio("qqx")};
  p.audioStream = 1;
  Open(m_audio);
  IntegerSettingOptions list;
  int current = 1;
  // The filler is called without a setting, so the list comes from the player services alone.
  // Labels count from 1 while values count from 0: stream 1 of two reads "(2/2)".
  CGUIDialogAudioSubtitleSettings::AudioStreamsOptionFiller(nullptr, list, current, nullptr);
  EXPECT_EQ((IntegerSettingOptions{{"English - Commentary (1/2)", 0}, {"Unknown (2/2)", 1}}), list);
  EXPECT_EQ(1, current);
  EXPECT_EQ("Unknown (2/2)", dynamic_cast<CGUIButtonControl*>(
                                 m_audio->GetSettingControl("audio.stream")->GetGUIControl())
                                 ->GetLabel2());

  list.clear();
  // Starts at 0 to show that the filler overwrites it: with no subtitle streams the only option is
  // "None" with value -1, and the current value has to move there too.
  current = 0;
  CGUIDialogAudioSubtitleSettings::SubtitleStreamsOptionFiller(nullptr, list, current, nullptr);
  EXPECT_EQ((IntegerSettingOptions{{"None", -1}}), list);
  EXPECT_EQ(-1, current);
}

TEST_F(PlaybackSettingsDialogsTest, AudioChangesReachThePlayerAndTheCurrentSettings)
{
  p.audioCaps = {0};
  p.subtitleCaps = {0};
  p.audio = {Audio("eng"), Audio("deu")};
  p.subtitles = {Subtitle("eng"), Subtitle("fra")};
  Open(m_audio);
  // The rows of a dialog share one settings manager, so any row will do to reach it. Setting
  // values through it follows the same change path as the controls.
  CSettingsManager& manager = *m_audio->FindSetting("audio.volume")->GetSettingsManager();

  // The stream already playing is no switch.
  ASSERT_TRUE(manager.SetInt("audio.stream", 0));
  EXPECT_EQ(p.calls, std::vector<std::string>{});
  // -1 is the default, so the ignored switch left no trace in the current settings either.
  EXPECT_EQ(-1, Current().audioStream);

  ASSERT_TRUE(manager.SetInt("audio.stream", 1));
  ASSERT_TRUE(manager.SetNumber("audio.volumeamplification", 12.5));
  ASSERT_TRUE(manager.SetNumber("audio.delay", -0.25));
  ASSERT_TRUE(manager.SetNumber("subtitles.delay", 1.5));
  ASSERT_TRUE(manager.SetInt("subtitles.stream", 1));
  ASSERT_TRUE(manager.SetBool("subtitles.enable", false));
  ASSERT_TRUE(manager.SetBool("audio.outputtoallspeakers", true));
  ASSERT_TRUE(manager.SetNumber("audio.volume", 0.25));
  // The amplification is passed on as a whole number of hundredths, 12.5 becoming 1250, while the
  // settings below keep 12.5. The speaker switch reaches the player as a restart. Floats are
  // logged with six decimals by std::to_string.
  EXPECT_EQ(p.calls, (std::vector<std::string>{"audio 1", "amplification 1250", "avdelay -0.250000",
                                               "subdelay 1.500000", "subtitle 1", "visible 0",
                                               "restart", "volume 0.250000"}));
  const CVideoSettings current = Current();
  EXPECT_EQ(1, current.audioStream);
  EXPECT_FLOAT_EQ(12.5f, current.volumeAmplification);
  EXPECT_FLOAT_EQ(-0.25f, current.audioDelay);
  EXPECT_FLOAT_EQ(1.5f, current.subtitleDelay);
  EXPECT_EQ(1, current.subtitleStream);
  EXPECT_FALSE(current.showSubtitles);
  EXPECT_TRUE(current.outputToAllSpeakers);

  // This row writes to the program's own settings instead of the current video settings.
  ASSERT_TRUE(manager.SetBool("audio.digitalanalog", true));
  EXPECT_TRUE(CSettings::Get().GetBool("audiooutput.passthrough"));
}

TEST_F(PlaybackSettingsDialogsTest, SliderTextsAndTheirHalfStepRule)
{
  using D = CGUIDialogAudioSubtitleSettings;
  // A delay closer to zero than half a step reads as zero: with step 0.025 the limit is 0.0125, so
  // 0.01 gives "0.000 s". Exactly half a step, -0.0125, already counts as a delay. The sign is
  // told by "ahead" for negative and "behind" for positive values, and the number is shown without
  // it.
  const struct
  {
    float value;
    float step;
    std::string text;
  } delays[] = {
      {0.01f, 0.025f, "0.000 s"},
      {-0.0125f, 0.025f, "0.013 s ahead"},
      {-0.5f, 0.025f, "0.500 s ahead"},
      {0.2f, 0.1f, "0.200 s behind"},
  };
  for (const auto& c : delays)
  {
    EXPECT_EQ(c.text, D::FormatDelay(c.value, c.step)) << c.value;
    // The variant form takes value, minimum, step and maximum, and has to agree with the direct
    // call.
    EXPECT_EQ(c.text, D::SettingFormatterDelay(nullptr, CVariant(c.value), CVariant(-1.0),
                                               CVariant(c.step), CVariant(1.0)))
        << c.value;
  }
  // An integer value with no minimum, step or maximum gives an empty text.
  EXPECT_EQ("", D::SettingFormatterDelay(nullptr, CVariant(1), CVariant(), CVariant(), CVariant()));
  EXPECT_EQ("-6.0 dB", D::FormatDecibel(-6.0f));

  // On the rows: the volume reads -60 to 0 dB, the delay by the rule.
  p.audioCaps = {1};
  p.volume = 0.0f;
  CMediaSettings::Get().SetCurrentVideoSettings([] {
    CVideoSettings settings;
    settings.audioDelay = 0.01f;
    return settings;
  }());
  Open(m_audio);
  EXPECT_EQ("-60.0 dB", m_audio->SliderText("audio.volume"));
  EXPECT_EQ("0.000 s", m_audio->SliderText("audio.delay"));
  // Written straight into p, without setVolume, so the dialog can learn of it only by asking the
  // player again.
  p.volume = 1.0f;
  // A changed volume and delay elsewhere reach the rows at the next frame.
  CVideoSettings current = Current();
  current.audioDelay = 0.3f;
  CMediaSettings::Get().SetCurrentVideoSettings(current);
  Frames(2);
  EXPECT_EQ("0.0 dB", m_audio->SliderText("audio.volume"));
  EXPECT_EQ("0.300 s behind", m_audio->SliderText("audio.delay"));
  // Refreshing the row must not send its value back as a volume change.
  EXPECT_FLOAT_EQ(1.0f, p.volume);
}

TEST_F(PlaybackSettingsDialogsTest, MakeDefaultAsksThenErasesPerFileSettingsAndSaves)
{
  {
    // Stores settings for one file, so there is a row for the default action to erase. The block
    // closes the database before the file is read from outside.
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    db.SetVideoSettings("/films/film.mkv", CVideoSettings());
    db.Close();
  }
  const auto rows = [this] {
    // Counts through the sqlite3 tool instead of the database class, so the check sees what is
    // really in the file. The answer is one row with one text column, hence {{"1"}}.
    return dbtest::Sqlite3Rows(m_data.Path("ZeVozora100.db"), "SELECT count(*) FROM settings");
  };
  ASSERT_EQ(rows(), (std::vector<std::vector<std::string>>{{"1"}}));
  CVideoSettings current;
  // The stream indices differ from their default of -1 so that the test can tell that they are
  // dropped, while the delay of 0.5 is carried over.
  current.audioStream = 2;
  current.subtitleStream = 1;
  current.subtitleDelay = 0.5f;
  CMediaSettings::Get().SetCurrentVideoSettings(current);
  Open(m_audio);

  AnswerYesNo(false);
  Press(*m_audio, m_audio->FindSetting("audio.makedefault"));
  // Answering no leaves both the stored row and the default settings as they were.
  EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"1"}}));
  EXPECT_EQ(CVideoSettings(), CMediaSettings::Get().GetDefaultVideoSettings());

  AnswerYesNo(true);
  Press(*m_audio, m_audio->FindSetting("audio.makedefault"));
  // Removes the hook so that later frames no longer answer questions.
  m_frames.onFrame = nullptr;
  EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"0"}}));
  const CVideoSettings defaults = CMediaSettings::Get().GetDefaultVideoSettings();
  // A stream index only makes sense for the file it was chosen in, so the defaults go back to -1.
  EXPECT_EQ(-1, defaults.audioStream);
  EXPECT_EQ(-1, defaults.subtitleStream);
  EXPECT_FLOAT_EQ(0.5f, defaults.subtitleDelay);
  // The file keeps the values; stream indices are not part of it.
  std::string saved;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"xmllint", "--xpath",
                                              "string(//defaultvideosettings/subtitledelay)",
                                              m_data.Path("profile/guisettings.xml")},
                                             saved));
  // Cuts the newline that the tool prints after the value. If the output were nothing but
  // newlines, npos + 1 wraps to 0 and an empty string is compared.
  EXPECT_EQ("0.500000", saved.substr(0, saved.find_last_not_of('\n') + 1));
}

TEST_F(PlaybackSettingsDialogsTest, VideoRowsFollowTheRendererFeatures)
{
  const std::set<std::string> always = {"video.stereoscopicmode", "video.stereoscopicinvert",
                                        "video.save", "video.calibration"};
  // Stretch alone is enough for the view mode row, and the third case gets that row without
  // stretch. The deinterlace mode and interlace method rows depend on their own sets, so either
  // can appear without the other. In the last case each feature brings exactly one row.
  const struct
  {
    std::set<int> features;
    std::set<int> deinterlace;
    std::set<int> interlace;
    std::set<std::string> more;
  } cases[] = {
      {{}, {}, {}, {}},
      {{RENDERFEATURE_STRETCH}, {2}, {}, {"video.viewmode", "video.deinterlacemode"}},
      {{RENDERFEATURE_PIXEL_RATIO, RENDERFEATURE_ZOOM, RENDERFEATURE_VERTICAL_SHIFT},
       {},
       {1, 3},
       {"video.viewmode", "video.pixelratio", "video.zoom", "video.verticalshift",
        "video.interlacemethod"}},
      {{RENDERFEATURE_GAMMA, RENDERFEATURE_BRIGHTNESS, RENDERFEATURE_CONTRAST, RENDERFEATURE_NOISE,
        RENDERFEATURE_SHARPNESS, RENDERFEATURE_NONLINSTRETCH, RENDERFEATURE_POSTPROCESS},
       {},
       {},
       {"video.gamma", "video.brightness", "video.contrast", "vdpau.noise", "vdpau.sharpness",
        "video.nonlinearstretch", "video.postprocess"}},
  };
  // Set once for all cases, which is why video.scalingmethod is added to the expected rows in each
  // of them.
  m_renderer->scalingMethods = {1};
  for (const auto& c : cases)
  {
    // The number of extra rows is 0, 2, 5 or 7, so it tells the cases apart in a failure message.
    SCOPED_TRACE(c.more.size());
    m_renderer->features = c.features;
    m_renderer->deinterlaceModes = c.deinterlace;
    m_renderer->interlaceMethods = c.interlace;
    std::set<std::string> expected = always;
    expected.insert("video.scalingmethod");
    expected.insert(c.more.begin(), c.more.end());
    EXPECT_EQ(expected, Open(m_video).Ids());
  }
  EXPECT_EQ("#13395", m_video->GetControl(2)->GetDescription());

  // Only the supported deinterlace mode is offered.
  m_renderer->deinterlaceModes = {2};
  Open(m_video);
  const auto* mode = static_cast<const CSettingInt*>(m_video->FindSetting("video.deinterlacemode"));
  // Each option pairs a string id with a mode value, so 16041 is the label and 2 the mode.
  EXPECT_EQ((TranslatableIntegerSettingOptions{{16041, 2}}), mode->GetTranslatableOptions());
}

TEST_F(PlaybackSettingsDialogsTest, InterlaceMethodIsDisabledWhileDeinterlacingIsOff)
{
  m_renderer->deinterlaceModes = {0, 1, 2};
  m_renderer->interlaceMethods = {1};
  CVideoSettings current;
  current.deinterlaceMode = 0;
  // The fraction is there to show that the integer row truncates: 50.7 reads as 50, not 51.
  current.brightness = 50.7f;
  CMediaSettings::Get().SetCurrentVideoSettings(current);
  m_renderer->features = {RENDERFEATURE_BRIGHTNESS};
  Open(m_video);
  CSetting* method = m_video->FindSetting("video.interlacemethod");
  ASSERT_NE(nullptr, method);
  EXPECT_FALSE(method->IsEnabled());
  // The dialog stays open here, so the interlace method row has to be enabled by the change
  // itself, not by rebuilding the rows.
  ASSERT_TRUE(method->GetSettingsManager()->SetInt("video.deinterlacemode", 1));
  EXPECT_TRUE(method->IsEnabled());
  EXPECT_EQ(1, Current().deinterlaceMode);

  EXPECT_EQ(50,
            static_cast<const CSettingInt*>(m_video->FindSetting("video.brightness"))->GetValue());
  ASSERT_TRUE(method->GetSettingsManager()->SetInt("video.brightness", 70));
  EXPECT_FLOAT_EQ(70.0f, Current().brightness);
}

TEST_F(PlaybackSettingsDialogsTest, ZoomSwitchesToCustomOnceAndAViewModeMovesTheShapeRows)
{
  m_renderer->features = {RENDERFEATURE_STRETCH, RENDERFEATURE_ZOOM, RENDERFEATURE_PIXEL_RATIO,
                          RENDERFEATURE_VERTICAL_SHIFT, RENDERFEATURE_NONLINSTRETCH};
  Open(m_video);
  CSettingsManager& manager = *m_video->FindSetting("video.zoom")->GetSettingsManager();
  // The cast is unchecked, so pass only ids of number settings, as with the zoom and pixel ratio
  // here.
  const auto value = [&manager](const std::string& id) {
    return static_cast<const CSettingNumber*>(manager.GetSetting(id))->GetValue();
  };

  // Changing the zoom by hand selects the custom view mode, and that mode change must not in turn
  // reset the zoom of 1.2.
  ASSERT_TRUE(manager.SetNumber("video.zoom", 1.2));
  EXPECT_EQ(ViewModeCustom, manager.GetInt("video.viewmode"));
  EXPECT_EQ(ViewModeCustom, Current().viewMode);
  EXPECT_NEAR(1.2, value("video.zoom"), 1e-6) << "the custom mode keeps the zoom";
  // The mode is already custom this time, so only the zoom changes.
  ASSERT_TRUE(manager.SetNumber("video.zoom", 1.4));
  EXPECT_EQ(ViewModeCustom, manager.GetInt("video.viewmode"));
  EXPECT_NEAR(1.4, Current().zoomAmount, 1e-6);

  // A mode moves the shape rows to its values and stays.
  ASSERT_TRUE(manager.SetInt("video.viewmode", ViewModeNormal));
  EXPECT_EQ(ViewModeNormal, manager.GetInt("video.viewmode"));
  EXPECT_EQ(ViewModeNormal, Current().viewMode);
  EXPECT_NEAR(Current().zoomAmount, value("video.zoom"), 1e-6);
  EXPECT_NEAR(Current().pixelRatio, value("video.pixelratio"), 1e-6);
  EXPECT_NEAR(1.0, value("video.zoom"), 1e-6);
}

TEST_F(PlaybackSettingsDialogsTest, CalibrationOpensTheCalibrationWindow)
{
  WriteWindow("SettingsScreenCalibration.xml", "<controls/>");
  // A plain window under the calibration id is enough, since only its activation is checked.
  CGUIWindowManager::GetInstance().Add(
      new CGUIWindow(WindowScreenCalibration, "SettingsScreenCalibration.xml"));
  Open(m_video);
  Press(*m_video, m_video->FindSetting("video.calibration"));
  EXPECT_EQ(WindowScreenCalibration, CGUIWindowManager::GetInstance().GetActiveWindow());
}

} // namespace
