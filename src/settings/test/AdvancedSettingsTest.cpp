#include "settings/AdvancedSettings.h"

#include "core/LanguageCodes.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/RegExp.h"
#include "core/Variant.h"
#include "filesystem/util/Util.h"
#include "paths/PathUtils.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"

#include <algorithm>
#include <filesystem>

namespace
{

std::string Doc(const std::string& body, const char* root = "advancedsettings")
{
  return std::string("<") + root + ">" + body + "</" + root + ">";
}

// The advanced settings over the application settings from the project's
// definitions, initialised and not loaded (as while advancedsettings.xml is
// read into them).
class AdvancedSettingsTest : public settingstest::ShippedSettingsTest
{
protected:
  void SetUp() override
  {
    ShippedSettingsTest::SetUp();

    // The collected lists survive a reload by design; tests start from none.
    a.OnSettingsUnloaded();
    a.settingsFiles.clear();
    a.videoAdjustRefreshOverrides.clear();
    a.videoRefreshLatency.clear();
    a.musicTagsFromFileFilters.clear();
    a.Initialize();
  }
  void TearDown() override
  {
    CLog::SetLogLevel(0);
    ShippedSettingsTest::TearDown();
  }

  static CSetting& Setting(const std::string& id) { return *CSettings::Get().GetSetting(id); }

  void LoadProfile(const std::string& body)
  {
    Write("profile/advancedsettings.xml", Doc(body));
    a.Load();
  }

  CAdvancedSettings& a = CAdvancedSettings::GetInstance();
};

TEST_F(AdvancedSettingsTest, InitialExpressionsCompileAndMatch)
{
  std::vector<std::string> all = a.moviesExcludeFromScanRegExps;
  for (const auto* list : {&a.tvshowExcludeFromScanRegExps, &a.videoCleanStringRegExps,
                           &a.videoStackRegExps, &a.folderStackRegExps})
    all.insert(all.end(), list->begin(), list->end());
  for (const TVShowRegexp& entry : a.tvshowEnumRegExps)
    all.push_back(entry.regexp);
  all.push_back(a.videoCleanDateTimeRegExp);
  all.push_back(a.tvshowMultiPartEnumRegExp);
  for (const std::string& pattern : all)
  {
    CRegExp re(true);
    EXPECT_TRUE(re.RegComp(pattern)) << pattern;
  }

  struct Case
  {
    std::string pattern;
    const char* text;
  } matches[] = {
      {a.moviesExcludeFromScanRegExps[1], "/movies/x.sample.mkv"},
      {a.tvshowEnumRegExps[0].regexp, "Show.S01E02.mkv"},
      {a.tvshowEnumRegExps[4].regexp, "/tv/Show 1x02.avi"},
      {a.videoStackRegExps[0], "Movie-cd1.avi"},
  };
  for (const Case& c : matches)
  {
    CRegExp re(true);
    ASSERT_TRUE(re.RegComp(c.pattern));
    EXPECT_GE(re.RegFind(c.text), 0) << c.text;
  }
}

TEST_F(AdvancedSettingsTest, ScalarValuesConvertAndBound)
{
  Write("vrin/system/advancedsettings.xml",
        Doc("<videolibrary><usefasthash>no</usefasthash></videolibrary>"));
  LoadProfile("<audio><headroom>20</headroom><ac3downmixgain> -3.5xyz</ac3downmixgain></audio>"
              "<video><timeseekbackward>15</timeseekbackward><subsdelayrange>7</subsdelayrange>"
              "<stagefright><useavccodec>9</useavccodec></stagefright></video>"
              "<network><buffermode>-1</buffermode><curlretries>abc</curlretries></network>"
              "<videolibrary><usefasthash></usefasthash></videolibrary>"
              "<musiclibrary><prioritiseapetags>maybe</prioritiseapetags></musiclibrary>"
              "<samba><doscodepage></doscodepage></samba>"
              "<musiclibrary><albumformat urlencoded=\"YES\">a%20b</albumformat></musiclibrary>"
              "<fanartres>5000</fanartres><cachepath>/tmp/cache</cachepath>"
              "<playlistretries>-7</playlistretries><imagescalingalgorithm/>");

  EXPECT_EQ(a.audioHeadroom, 12);
  EXPECT_FLOAT_EQ(a.audioAc3DownmixGain, -3.5f);
  EXPECT_EQ(a.videoTimeSeekBackward, 0);
  EXPECT_FLOAT_EQ(a.videoSubsDelayRange, 10.0f);
  EXPECT_EQ(a.stagefrightConfigAvc, 1);
  EXPECT_EQ(a.networkBufferMode, 3u);
  EXPECT_EQ(a.curlRetries, 0);
  EXPECT_FALSE(a.videoLibraryUseFastHash); // the empty element keeps the system file's value
  EXPECT_TRUE(a.prioritiseAPEv2tags);
  EXPECT_EQ(a.sambaDosCodepage, "");
  EXPECT_EQ(a.musicLibraryAlbumFormat, "");
  EXPECT_EQ(a.fanartRes, 1080u);
  EXPECT_EQ(a.cachePath, "/tmp/cache/");
  EXPECT_EQ(a.playlistRetries, -1);
  EXPECT_EQ(a.imageScalingAlgorithm, 0);
  // Untouched values keep their initial ones.
  EXPECT_EQ(a.videoDefaultPlayer, "dvdplayer");
  EXPECT_EQ(a.jsonTcpPort, 9090u);
  EXPECT_EQ(a.imageRes, 720u);
}

TEST_F(AdvancedSettingsTest, UrlEncodedStringIsDecoded)
{
  LoadProfile("<musiclibrary><albumformat urlencoded=\"YES\">a%20b</albumformat></musiclibrary>");
  EXPECT_EQ(a.musicLibraryAlbumFormat, "a b");
}

TEST_F(AdvancedSettingsTest, FilesApplyInOrderAndBadRootsAreSkipped)
{
  struct Case
  {
    const char* systemFile;
    const char* commandLineFile; // nullptr: none given
    const char* profileFile;
    unsigned int port;
  } cases[] = {
      {"<jsonrpc><tcpport>9091</tcpport></jsonrpc>", nullptr, "", 9091},
      {"<jsonrpc><tcpport>9091</tcpport></jsonrpc>", nullptr,
       "<jsonrpc><tcpport>9999</tcpport></jsonrpc>", 9999},
      {"<jsonrpc><tcpport>9091</tcpport></jsonrpc>", "<jsonrpc><tcpport>9092</tcpport></jsonrpc>",
       "", 9092},
      {"", "<jsonrpc><tcpport>9092</tcpport></jsonrpc>",
       "<jsonrpc><tcpport>9999</tcpport></jsonrpc>", 9999},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.systemFile);
    a.OnSettingsUnloaded();
    a.settingsFiles.clear();
    Write("vrin/system/advancedsettings.xml", Doc(c.systemFile));
    if (c.commandLineFile != nullptr)
      a.AddSettingsFile(Write("cmdline.xml", Doc(c.commandLineFile)));
    Write("profile/advancedsettings.xml", Doc(c.profileFile));
    a.Load();
    EXPECT_EQ(a.jsonTcpPort, c.port);
  }

  // The application settings a file holds are loaded and hidden from the
  // settings windows, from the accepted file only.
  a.OnSettingsUnloaded();
  a.settingsFiles.clear();
  CaptureLog();
  Write("vrin/system/advancedsettings.xml",
        Doc("<jsonrpc><tcpport>1</tcpport></jsonrpc><videoplayer><seekdelay>250</seekdelay>"
            "</videoplayer>",
            "AdvancedSettings"));
  Write("profile/advancedsettings.xml",
        Doc("<jsonrpc><tcpport>2</tcpport></jsonrpc><videoplayer><seekdelay>500</seekdelay>"
            "</videoplayer>",
            "other"));
  a.Load();
  EXPECT_EQ(a.jsonTcpPort, 1u);
  const std::string log = LogText();
  EXPECT_NE(log.find("no <advancedsettings> node"), std::string::npos);
  EXPECT_EQ(CSettings::Get().GetInt(CSettings::SETTING_VIDEOPLAYER_SEEKDELAY), 250);
  EXPECT_FALSE(Setting(CSettings::SETTING_VIDEOPLAYER_SEEKDELAY).IsVisible());
}

TEST_F(AdvancedSettingsTest, ProfileFileFallsBackToMasterProfile)
{
  Write("master/advancedsettings.xml", Doc("<airplayport>1234</airplayport>"));
  a.Load();
  EXPECT_EQ(a.airPlayPort, 1234);
  EXPECT_FALSE(a.handleMounting);

  a.SetStandalone(true);
  EXPECT_TRUE(a.handleMounting);
  a.OnSettingsUnloaded();
  a.Load();
  EXPECT_TRUE(a.handleMounting);
  a.SetStandalone(false);
}

TEST_F(AdvancedSettingsTest, LogLevelHintAndVisibility)
{
  struct Case
  {
    const char* element;
    int hint;
    bool hidden;
  } cases[] = {
      {"<loglevel hide=\"FALSE\">2</loglevel>", 2, false},
      {"<loglevel>5</loglevel>", 2, true},
      {"<loglevel hide=\"no\">-3</loglevel>", -1, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.element);
    a.OnSettingsUnloaded();
    Setting("debug.showloginfo").SetVisible(true);
    LoadProfile(c.element);
    EXPECT_EQ(a.logLevelHint, c.hint);
    EXPECT_EQ(!Setting("debug.showloginfo").IsVisible(), c.hidden);
  }
}

TEST_F(AdvancedSettingsTest, SettingsLoadedChoosesTheLogLevel)
{
  struct Case
  {
    bool showLogInfo;
    const char* hint;
    int level;
  } cases[] = {{true, "2", 2}, {true, "0", 2}, {false, "2", 1}, {false, "-1", -1}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.hint);
    a.OnSettingsUnloaded();
    ASSERT_TRUE(CSettings::Get().SetBool("debug.showloginfo", c.showLogInfo));
    Write("profile/advancedsettings.xml", Doc(std::string("<loglevel>") + c.hint + "</loglevel>"));
    a.OnSettingsLoaded();
    EXPECT_EQ(a.logLevel, c.level);
    EXPECT_EQ(CLog::GetLogLevel(), c.level);
  }

  ASSERT_TRUE(Setting("debug.setextraloglevel").FromString("32|4096"));
  ASSERT_TRUE(CSettings::Get().SetBool("debug.extralogging", true));
  a.OnSettingsLoaded();
  EXPECT_EQ(a.extraLogLevels, 4128);
  EXPECT_TRUE(a.extraLogEnabled);
  a.SetExtraLogLevels({});
  EXPECT_EQ(a.extraLogLevels, 0);
}

TEST_F(AdvancedSettingsTest, LoggingComponentsFillerKeepsItsOrder)
{
  const testsupport::CScopedServices<LocalizedStringServices> strings(
      testsupport::NumberedStrings("#"));
  std::vector<std::pair<std::string, int>> list;
  int current = 0;
  CAdvancedSettings::SettingOptionsLoggingComponentsFiller(nullptr, list, current, nullptr);
  std::vector<int> flags;
  for (const auto& option : list)
    flags.push_back(option.second);
  EXPECT_EQ(flags, (std::vector<int>{32, 64, 128, 2048, 32768, 256, 1024, 4096, 8192, 16384}));
  EXPECT_EQ(list.front().first, "#669");
}

TEST_F(AdvancedSettingsTest, RegexpListEditing)
{
  struct Case
  {
    const char* body;
    std::vector<std::string> expected;
  } cases[] = {
      {"<video><cleanstrings><regexp>A</regexp></cleanstrings></video>", {"A"}},
      {"<video><cleanstrings><regexp>A</regexp></cleanstrings>"
       "<cleanstrings action=\"append\"><regexp>B</regexp><regexp/></cleanstrings></video>",
       {"A", "B"}},
      {"<video><cleanstrings><regexp>X</regexp><regexp>Y</regexp></cleanstrings>"
       "<cleanstrings action=\"PREPEND\"><regexp>A</regexp><regexp>B</regexp></cleanstrings>"
       "</video>",
       {"A", "B", "X", "Y"}},
      {"<video><cleanstrings><regexp>X</regexp></cleanstrings>"
       "<cleanstrings append=\"YES\"><regexp>B</regexp></cleanstrings></video>",
       {"X", "B"}},
      {"<video><cleanstrings><regexp>X</regexp></cleanstrings>"
       "<cleanstrings action=\"other\" append=\"yes\"><regexp>B</regexp></cleanstrings></video>",
       {"B"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.body);
    a.OnSettingsUnloaded();
    LoadProfile(c.body);
    EXPECT_EQ(a.videoCleanStringRegExps, c.expected);
  }

  LoadProfile("<tvshowmatching><regexp bydate=\"TRUE\" defaultseason=\"\">a</regexp>"
              "<regexp bydate=\"true\" defaultseason=\"3\">b</regexp></tvshowmatching>");
  ASSERT_EQ(a.tvshowEnumRegExps.size(), 2u);
  EXPECT_FALSE(a.tvshowEnumRegExps[0].byDate);
  EXPECT_EQ(a.tvshowEnumRegExps[0].defaultSeason, 1);
  EXPECT_TRUE(a.tvshowEnumRegExps[1].byDate);
  EXPECT_EQ(a.tvshowEnumRegExps[1].defaultSeason, 3);
}

TEST_F(AdvancedSettingsTest, TrailerExpressionsJoinScanExclusionsOnce)
{
  // The system file names a trailer expression, the profile's file none;
  // loading twice (a reload) must not repeat it either.
  Write("vrin/system/advancedsettings.xml",
        Doc("<video><excludefromscan><regexp>only</regexp></excludefromscan></video>"
            "<trailermatching><regexp>-trailer2</regexp></trailermatching>"));
  Write("profile/advancedsettings.xml", Doc("<splash>false</splash>"));
  const std::vector<std::string> expected{"only", "-trailer2"};
  a.Load();
  EXPECT_EQ(a.moviesExcludeFromScanRegExps, expected);
  a.Load();
  EXPECT_EQ(a.moviesExcludeFromScanRegExps, expected);
  a.OnSettingsUnloaded();
  a.Load();
  EXPECT_EQ(a.moviesExcludeFromScanRegExps, expected);
}

TEST_F(AdvancedSettingsTest, ExtensionListsAndLowerLibraries)
{
  LoadProfile("<videoextensions><add>.abc</add><remove>.rar|.nosuch||.pvr</remove>"
              "</videoextensions><musicextensions><add>.xyz</add></musicextensions>"
              "<discstubextensions><remove>.disc</remove></discstubextensions>");
  EXPECT_EQ(a.videoExtensions.find(".rar|"), std::string::npos);
  EXPECT_NE(a.videoExtensions.find(".001|.wpl"), std::string::npos);
  EXPECT_TRUE(a.videoExtensions.ends_with(".wtv|.abc"));
  EXPECT_TRUE(a.GetMusicExtensions().ends_with(".cdda|.xyz"));
  EXPECT_TRUE(a.subtitleExtensions.starts_with(".utf|"));

  a.OnSettingsUnloaded();
  LoadProfile("");
  EXPECT_TRUE(a.videoExtensions.ends_with(".wtv|.pvr|.disc")); // the disc stubs join the video list
  a.Load();
  EXPECT_TRUE(a.videoExtensions.ends_with(".pvr|.disc"));
}

TEST_F(AdvancedSettingsTest, RefreshRulesLatencyAndCollectedLists)
{
  LoadProfile("<video><adjustrefreshrate>"
              "<override><fps>23.976</fps><refresh>24</refresh></override>"
              "<override><fps>0</fps><refresh>24</refresh></override>"
              "<fallback><refreshmin>50</refreshmin><refreshmax>60</refreshmax></fallback>"
              "</adjustrefreshrate><latency><delay>20</delay>"
              "<refresh><min>49.99</min><max>50.01</max><delay>100</delay></refresh>"
              "<refresh><min>45</min><max>55</max><delay>40</delay></refresh>"
              "<refresh><rate>60</rate><delay>1000</delay></refresh>"
              "<refresh><delay>5</delay></refresh></latency></video>"
              "<musicfilenamefilters><filter>%A - %T</filter></musicfilenamefilters>");
  ASSERT_EQ(a.videoAdjustRefreshOverrides.size(), 2u);
  EXPECT_NEAR(a.videoAdjustRefreshOverrides[0].fpsMin, 23.966f, 1e-4);
  EXPECT_NEAR(a.videoAdjustRefreshOverrides[0].fpsMax, 23.986f, 1e-4);
  EXPECT_NEAR(a.videoAdjustRefreshOverrides[0].refreshMin, 23.99f, 1e-4);
  EXPECT_TRUE(a.videoAdjustRefreshOverrides[1].fallback);
  ASSERT_EQ(a.videoRefreshLatency.size(), 3u);
  EXPECT_FLOAT_EQ(a.videoRefreshLatency[2].delay, 600.0f);
  EXPECT_FLOAT_EQ(a.GetDisplayLatency(50.0f), 0.04f);
  EXPECT_FLOAT_EQ(a.GetDisplayLatency(30.0f), 0.02f);
  EXPECT_EQ(a.musicTagsFromFileFilters, std::vector<std::string>{"%A - %T"});
}

TEST_F(AdvancedSettingsTest, StructuredRootElements)
{
  LoadProfile("<seeksteps>5, 15,60</seeksteps>"
              "<sorttokens><token>the</token><token separators=\"'\">l</token>"
              "<token separators=\"\">a</token></sorttokens>"
              "<pathsubstitution><substitute><from>special://temp/x/</from>"
              "<to>smb://u:p@host/x/</to></substitute>"
              "<substitute><from>/only/</from></substitute></pathsubstitution>"
              "<languagecodes><code><short>XX</short><long>Exlang</long></code></languagecodes>"
              "<musicdatabase><type>mysql</type><pass urlencoded=\"yes\">p%21</pass>"
              "<compression>true</compression></musicdatabase>"
              "<adspdatabase><host>h</host><compression>true</compression></adspdatabase>");
  EXPECT_EQ(a.seekSteps, (std::vector<int>{5, 15, 60}));
  EXPECT_EQ(a.sortTokens, (std::set<std::string>{"the ", "the.", "the_", "l'", "a"}));
  ASSERT_EQ(a.pathSubstitutions.size(), 1u);
  EXPECT_EQ(a.pathSubstitutions[0].first, Path("temp") + "/x/");
  EXPECT_EQ(a.pathSubstitutions[0].second, "smb://u:p@host/x/");
  std::string name;
  EXPECT_TRUE(CLanguageCodes::GetInstance().LookupUserCode("xx", name));
  EXPECT_EQ(name, "Exlang");
  EXPECT_EQ(a.databaseMusic.type, "mysql");
  EXPECT_EQ(a.databaseMusic.pass, "p!");
  EXPECT_TRUE(a.databaseMusic.compression);
  EXPECT_EQ(a.databaseADSP.host, "h");
  EXPECT_FALSE(a.databaseADSP.compression);

  // A later file without "sorttokens" still empties them.
  a.Load();
  EXPECT_FALSE(a.sortTokens.empty());
  Write("profile/advancedsettings.xml", Doc("<splash>true</splash>"));
  a.Load();
  EXPECT_TRUE(a.sortTokens.empty());
  CLanguageCodes::GetInstance().ClearUserCodes();
}

TEST_F(AdvancedSettingsTest, LoggedContentsHideSecrets)
{
  CaptureLog();
  LoadProfile("<network><httpproxypassword>hunter2</httpproxypassword>"
              "<httpproxyusername>alice</httpproxyusername></network>"
              "<services><webserverpassword>s3cret</webserverpassword></services>"
              "<masterlock><pin>4711</pin></masterlock><apikey>k-123</apikey>"
              "<token>t-456</token><clientsecret>c-789</clientsecret>"
              "<videodatabase><pass>dbpass</pass><user>bob</user><host>dbhost</host>"
              "</videodatabase><pathsubstitution><substitute><from>/a/</from>"
              "<to>smb://carol:pw999@srv/share/</to></substitute></pathsubstitution>");
  const std::string log = LogText();
  ASSERT_NE(log.find("Contents of"), std::string::npos);
  for (const char* secret : {"hunter2", "alice", "s3cret", "4711", "k-123", "t-456", "c-789",
                             "dbpass", "bob", "carol", "pw999"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  EXPECT_NE(log.find("dbhost"), std::string::npos);
  EXPECT_NE(log.find("<webserverpassword"), std::string::npos);
  EXPECT_EQ(a.databaseVideo.pass, "dbpass"); // the values themselves are read
}

// A URL may stand in any element; the copy in the log shows none of its
// user details, whichever element holds it and however it is written.
TEST_F(AdvancedSettingsTest, LoggedContentsHideTheUserDetailsOfEveryUrl)
{
  const char* const url = "smb://planteduser:Pl4ntedPw@nas/share/";
  struct Case
  {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"cachepath", std::string("<cachepath>") + url + "</cachepath>"},
      {"cddbaddress", "<cddbaddress>http://planteduser:Pl4ntedPw@cddb.example/</cddbaddress>"},
      {"hosts entry", std::string("<hosts><entry name=\"nas\">") + url + "</entry></hosts>"},
      {"substitution from", std::string("<pathsubstitution><substitute><from>") + url +
                                "</from><to>/mnt/</to></substitute></pathsubstitution>"},
      {"substitution to", std::string("<pathsubstitution><substitute><from>/a/</from><to>") + url +
                              "</to></substitute></pathsubstitution>"},
      {"database host", std::string("<musicdatabase><host>") + url + "</host></musicdatabase>"},
      {"temperature command",
       std::string("<cputempcommand>curl -s ") + url + " | head</cputempcommand>"},
      {"section string", std::string("<audio><defaultplayer>") + url + "</defaultplayer></audio>"},
      {"attribute",
       std::string("<sorttokens><token separators=\"") + url + "\">a</token></sorttokens>"},
      {"without a protocol", "<hosts><entry name=\"n\">planteduser:Pl4ntedPw@nas</entry></hosts>"},
      {"mixed with text", std::string("<video><excludefromscan><regexp>") + url +
                              " or ftp://planteduser:Pl4ntedPw@ftp/</regexp>"
                              "</excludefromscan></video>"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CaptureLog();
    LoadProfile(c.body);
    const std::string log = LogText();
    ASSERT_NE(log.find("Contents of"), std::string::npos);
    EXPECT_EQ(log.find("Pl4ntedPw"), std::string::npos) << log;
    EXPECT_EQ(log.find("planteduser"), std::string::npos) << log;
  }
  EXPECT_EQ(a.cachePath, std::string(url)); // the values themselves are read
}

// A large or deep file costs the log a bounded copy, cut with a line that
// says so, in time linear in the file.
TEST_F(AdvancedSettingsTest, LoggedContentsAreBounded)
{
  struct Case
  {
    const char* name;
    std::string body;
    bool cut;
  };
  std::string wide;
  for (int i = 0; i < 200000; ++i)
    wide += "<a>value</a>";
  std::string deep;
  for (int i = 0; i < 250; ++i)
    deep += "<d>";
  for (int i = 0; i < 2000; ++i)
    deep += "<e>x</e>";
  for (int i = 0; i < 250; ++i)
    deep += "</d>";
  const Case cases[] = {
      {"small", "<splash>true</splash>", false},
      {"many elements", wide, true},
      {"deep with many elements", deep, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CaptureLog();
    LoadProfile(c.body);
    const std::string log = LogText();
    ASSERT_NE(log.find("Contents of"), std::string::npos);
    EXPECT_LT(log.size(), 128u * 1024u);
    EXPECT_EQ(log.find("... (cut: the copy stops after 1000 lines or 65536 bytes)") !=
                  std::string::npos,
              c.cut)
        << log.substr(0, 4000);
  }
}

} // namespace
