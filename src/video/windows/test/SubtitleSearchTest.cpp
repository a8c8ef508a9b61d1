// The subtitle search over two stand-in services: plug-ins run through the
// plug-in folder's real seams, answering searches with results and
// downloads with subtitle files made here; where the files land, what the
// player is given, and the search URL as a URL parser reads it.
#include "core/LocalizedStringServices.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/protocols/AddonServices.h"
#include "filesystem/protocols/PluginDirectory.h"
#include "filesystem/protocols/ScriptInvocationServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/FakeAddonManager.h"
#include "testsupport/ProgramSettings.h"
#include "testsupport/ToolRunner.h"
#include "video/windows/GUIDialogSubtitles.h"
#include "video/windows/PlaybackSettingsServices.h"
#include "video/windows/VideoWindowsServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using XFILE::CPluginDirectory;

// Control ids the tests rely on: label 100 shows the service's name, list 120 takes the click that
// picks a result, and label 140 holds the status text that Status() reads.
const char* const WindowFile = R"(<controls>
  <control type="label" id="100"><width>400</width><height>40</height></control>
  <control type="image" id="110"><width>40</width><height>40</height></control>
  <control type="list" id="120"><width>800</width><height>400</height>
    <itemlayout width="800" height="40"><control type="label"><width>800</width>
    <height>40</height><label>$INFO[ListItem.Label]</label></control></itemlayout>
    <focusedlayout width="800" height="40"><control type="label"><width>800</width>
    <height>40</height><label>$INFO[ListItem.Label]</label></control></focusedlayout></control>
  <control type="label" id="130"><width>400</width><height>40</height></control>
  <control type="label" id="140"><width>400</width><height>40</height></control>
  <control type="list" id="150"><width>400</width><height>400</height>
    <itemlayout width="400" height="40"><control type="label"><width>400</width>
    <height>40</height><label>$INFO[ListItem.Label]</label></control></itemlayout>
    <focusedlayout width="400" height="40"><control type="label"><width>400</width>
    <height>40</height><label>$INFO[ListItem.Label]</label></control></focusedlayout></control>
  <control type="button" id="160"><width>200</width><height>40</height></control>
</controls>)";

// Turns a string id into "#id", so a test names a message by its number and depends on no
// translation.
LocalizedStringServices Strings()
{
  LocalizedStringServices strings;
  strings.getLocalizedString = [](uint32_t id) -> std::string {
    // This one needs a real format, because the dialog puts the number of results into it: one
    // result reads "1 found", the text DownloadFirst() waits for.
    if (id == 24108)
      return "%i found";
    return "#" + std::to_string(id);
  };
  return strings;
}

// The stand-in service: searches list one result per language given, a
// download lists the files of its "files" option (joined by ",").
class CStandInService
{
public:
  // A std::thread destroyed while still joinable ends the process, and the workers use this
  // object's members, so they are joined before any member goes.
  ~CStandInService() { Join(); }

  // Takes the threads out under the lock and joins them outside it. A worker locks m_mutex once
  // more to clear its running flag, so joining with the lock held would deadlock. A second call
  // finds an empty list and returns at once.
  void Join()
  {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(m_mutex);
      threads.swap(m_threads);
    }
    for (std::thread& thread : threads)
      thread.join();
  }

  // Returns a copy made under the lock, since a script may be started while the test looks at the
  // list.
  std::vector<std::string> Calls()
  {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

  // The functions of this table capture this, so the service must outlive whatever holds the
  // table. The fixture declares m_service ahead of m_scriptServices for that reason.
  ScriptInvocationServices Table()
  {
    ScriptInvocationServices table;
    // Starts one worker per call and returns without waiting for the answer. args[1] is the
    // directory handle as text; args[0] and args[2] joined give the URL asked for. The call is
    // noted as "service.two ?action=...", the add-on's id, a space and the options.
    table.executeAsync = [this](const std::string&, const AddonRecordPtr& addon, const Args& args) {
      std::lock_guard lock(m_mutex);
      const int id = m_next++;
      m_calls.push_back(addon->id + " " + args[2]);
      // The lock is held until the id is returned, so the worker's closing write of false cannot
      // come before this true.
      m_running[id] = true;
      // args and the add-on's id are copied into the worker, because the references handed to
      // executeAsync need not last beyond the call.
      m_threads.emplace_back([this, args, id, addonId = addon->id] {
        Answer(addonId, args);
        // Locked only after Answer() is done, so a stalling answer holds up neither Calls() nor
        // isRunning. The script counts as running until its listing has been handed over.
        std::lock_guard done(m_mutex);
        m_running[id] = false;
      });
      return id;
    };
    table.isRunning = [this](int id) {
      std::lock_guard lock(m_mutex);
      // An id that was never given out is entered as false here and so reads as not running.
      return m_running[id];
    };
    // Reports success but interrupts nothing: the worker still finishes its answer, and Join()
    // waits for it.
    table.stop = [](int, bool) { return true; };
    return table;
  }

  // Results of a search: (language label, path of the download).
  std::vector<std::pair<std::string, std::string>> results;
  // Atomic because the test sets it on its own thread while workers read it. Zero means an answer
  // without delay.
  std::atomic<int> stallMs{0};

private:
  // Plays the plug-in's part on the worker thread: reads the handle and the URL, builds a listing
  // and passes it to the plug-in folder under that handle.
  void Answer(const std::string& addonId, const Args& args)
  {
    const int handle = std::stoi(args[1]);
    const CURL url(args[0] + args[2]);
    if (stallMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(stallMs.load()));
    CFileItemList items;
    const std::string action = url.GetOption("action");
    // The download URLs of these tests carry no action option, so they fall through to the branch
    // that lists files.
    if (action == "search" || action == "manualsearch")
    {
      // Read without the lock, so a test has to set results before it opens the dialog.
      for (const auto& [label, path] : results)
      {
        auto item = std::make_shared<CFileItem>(path, false);
        item->SetLabel(label);
        item->SetLabel2(addonId);
        items.Add(item);
      }
    }
    else
    {
      // Splits at commas. For "a.srt,b.srt" the first comma is at 5, giving "a.srt" and a new
      // start of 6; the next find gives npos, substr takes the rest, and start becomes the size,
      // which ends the loop. An empty option never enters the loop and gives an empty listing.
      std::string files = url.GetOption("files");
      size_t start = 0;
      while (start < files.size())
      {
        const size_t end = files.find(',', start);
        items.Add(std::make_shared<CFileItem>(files.substr(start, end - start), false));
        start = end == std::string::npos ? files.size() : end + 1;
      }
    }
    // The items go in first, as EndOfDirectory finishes the listing for this handle.
    CPluginDirectory::AddItems(handle, &items, items.Size());
    CPluginDirectory::EndOfDirectory(handle, true, false, false);
    // Counted last, so a test that sees the number rise knows the listing was handed over
    // completely.
    ++answered;
  }

public:
  std::atomic<int> answered{0};

private:
  // Guards m_calls, m_running, m_threads and m_next. The results are outside it, and the two
  // atomics need no lock.
  std::mutex m_mutex;
  std::vector<std::string> m_calls;
  std::map<int, bool> m_running;
  std::vector<std::thread> m_threads;
  int m_next = 1;
};

// Runs the real dialog against CStandInService and a player made of plain members. Tests set what
// is playing through Play(), drive frames, and then read the status, the calls the service noted
// and the subtitle paths the player was given.
class SubtitleSearchTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    ASSERT_TRUE(m_data.IsValid());
    for (const char* dir : {"temp", "films", "readonly", "offered"})
      fs::create_directories(m_data.Path(dir));
    CSpecialPaths::SetTempPath(m_data.Path("temp") + "/");
    testsupport::LoadProgramSettings(m_data, "profile");
    // An ASSERT inside a helper returns from the helper alone, so SetUp has to ask whether it
    // failed before going on.
    if (HasFatalFailure())
      return;
    // Switched on so that opening the dialog pauses the player and closing it resumes, which the
    // first test checks through paused.
    ASSERT_TRUE(CSettings::Get().SetBool("subtitles.pauseonsearch", true));
    CAdvancedSettings::GetInstance().Initialize();
    WireSettings();

    WriteWindow("DialogSubtitles.xml", WindowFile);
    CGUIWindowManager::GetInstance().Add(m_dialog = new CGUIDialogSubtitles());

    for (const char* id : {"service.one", "service.two"})
    {
      AddonRecord record;
      record.id = id;
      record.name = std::string("Name of ") + id;
      record.type = 7;
      record.path = m_data.Path(id);
      record.libPath = m_data.Path(id) + "/service.py";
      m_addons.Add(record);
    }
    m_addonServices.Update([this](AddonServices& table) { table = m_addons.Table(); });
    m_scriptServices.Update([this](ScriptInvocationServices& t) { t = m_service.Table(); });
    m_video.Update([this](VideoWindowsServices& s) {
      s.getCurrentItem = [this] {
        // The strings playing and part are changed by the test and may be read from another
        // thread, so each access takes the lock.
        std::lock_guard lock(m_mutex);
        return CFileItem(playing, false);
      };
    });
    m_player.Update([this](PlaybackSettingsServices& s) {
      s.hasPlayer = [] { return true; };
      s.getSubtitleCount = [this] { return subtitleStreams.load(); };
      s.isPaused = [this] { return paused.load(); };
      s.togglePause = [this] { paused = !paused; };
      s.getCurrentUnstackedPath = [this] {
        std::lock_guard lock(m_mutex);
        return part.empty() ? playing : part;
      };
      // Notes the path and loads nothing, so added lists in order what the dialog gave the player.
      s.addSubtitle = [this](const std::string& path) {
        std::lock_guard lock(m_mutex);
        added.push_back(path);
      };
    });
  }

  void TearDown() override
  {
    if (m_dialog->IsDialogRunning())
    {
      // The graphics lock covers the close alone. It is released before Join(), which may have to
      // wait out a stalling worker.
      CScopedLock lock(CGraphicContext::GetInstance());
      m_dialog->Close(true);
    }
    m_dialog->CancelJobs();
    // The workers still call into the plug-in folder, so they must end before the base fixture and
    // the settings are taken down.
    m_service.Join();
    DialogTest::TearDown();
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
  }

  void Open()
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_dialog->Open_Internal(false);
  }

  std::string Status() { return Text(*m_dialog, 140); }

  void Play(const std::string& path, const std::string& playingPart = "")
  {
    std::lock_guard lock(m_mutex);
    playing = path;
    part = playingPart;
  }

  std::vector<std::string> Added()
  {
    std::lock_guard lock(m_mutex);
    return added;
  }

  // A subtitle file as a service would hand it over.
  std::string Offered(const std::string& name)
  {
    const std::string path = m_data.Path("offered/" + name);
    std::ofstream(path) << "1\n00:00:01,000 --> 00:00:02,000\n" << name << "\n";
    return path;
  }

  // Gives the whole file as a string, and an empty string if it cannot be opened. The offered
  // files are never empty, so comparing with one of them also shows that the copy exists.
  static std::string Read(const std::string& path)
  {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Opens the dialog, waits for its search, picks the first result and
  // waits until the dialog closed.
  bool DownloadFirst()
  {
    Open();
    Frames(1);
    // Waits for exactly one result, so a caller must have set one entry in results.
    if (!RunUntil([this] { return Status() == "1 found"; }))
    {
      // The two numbers tell a service that was never called from one that was called but has not
      // answered.
      ADD_FAILURE() << Status() << " answered " << m_service.answered << " calls "
                    << m_service.Calls().size();
      return false;
    }
    Click(WindowDialogSubtitles, 120);
    return RunUntil([this] { return !m_dialog->IsDialogRunning(); });
  }

  testsupport::CTempFolder m_data{"pemtar-subtitles"};
  testsupport::CScopedServices<LocalizedStringServices> m_texts{Strings()};
  testsupport::CFakeAddonManager m_addons;
  CStandInService m_service;
  // Members are destroyed in reverse order, so these two tables go before m_addons and m_service,
  // which their functions use.
  testsupport::CScopedServices<AddonServices> m_addonServices;
  testsupport::CScopedServices<ScriptInvocationServices> m_scriptServices;
  testsupport::CScopedServices<VideoWindowsServices> m_video;
  testsupport::CScopedServices<PlaybackSettingsServices> m_player;
  CGUIDialogSubtitles* m_dialog = nullptr;

  std::mutex m_mutex;
  std::string playing;
  std::string part;
  std::vector<std::string> added;
  // One stream by default, so that "subtitles.downloadfirst" is tested only where a test sets this
  // to 0.
  std::atomic<int> subtitleStreams{1};
  std::atomic<bool> paused{false};
};

TEST_F(SubtitleSearchTest, WithoutServicesNothingIsSearched)
{
  // Lies over the fixture's table for the length of this test, so the dialog finds no subtitle
  // service to ask.
  testsupport::CScopedServices<AddonServices> none;
  Open();
  Frames(2);
  EXPECT_EQ("#24114", Status());
  EXPECT_TRUE(m_service.Calls().empty());
  EXPECT_TRUE(paused) << "paused on open";
  CScopedLock lock(CGraphicContext::GetInstance());
  m_dialog->Close(true);
  EXPECT_FALSE(paused) << "resumed on close";
}

TEST_F(SubtitleSearchTest, TheSearchAsksTheDefaultServiceWithItsOptions)
{
  Play(m_data.Path("films/film.mkv"));
  // The second service is made the default, so a dialog that simply took the first one would show
  // the wrong name and record the wrong call.
  ASSERT_TRUE(CSettings::Get().SetString("subtitles.movie", "service.two"));
  ASSERT_TRUE(CSettings::Get().SetString("locale.subtitlelanguage", "OriginaL"));
  Open();
  ASSERT_TRUE(RunUntil([this] { return Status() == "#24109"; }));
  EXPECT_EQ("Name of service.two", Text(*m_dialog, 100));

  const std::vector<std::string> calls = m_service.Calls();
  ASSERT_EQ(1u, calls.size());
  // Found at position 0, which means the call went to service.two and its options start with the
  // question mark.
  ASSERT_EQ(0u, calls[0].find("service.two ?"));
  std::string parsed;
  // Python's parser decodes the options independently of CURL. Sorting makes their order
  // irrelevant, and parse_qsl leaves out options with an empty value, so the comparison covers the
  // ones that have a value.
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {"/usr/bin/python3", "-c",
                    "import sys, urllib.parse\n"
                    "for k, v in sorted(urllib.parse.parse_qsl(sys.argv[1][1:])):\n"
                    "  print(k + '=' + v)",
                    calls[0].substr(calls[0].find('?'))},
                   parsed));
  const std::string languages = CSettings::Get().GetSetting("subtitles.languages")->ToString();
  EXPECT_EQ("action=search\nlanguages=" + languages + "\npreferredlanguage=Unknown\n", parsed);
}

TEST_F(SubtitleSearchTest, DownloadsAreNamedAfterTheVideoAndLanguageAndLoaded)
{
  const std::string srt = Offered("any.srt");
  // The service lists pic.sub and not the pic.idx beside it. The German case still expects the
  // index to be copied and given to the player.
  const std::string sub = Offered("pic.sub");
  Offered("pic.idx");
  const std::string films = m_data.Path("films/");
  const struct
  {
    std::string name;
    std::string video;
    std::string language;
    std::string files;
    std::string customFolder;
    // The path the player must be given. A language without a two-letter code leaves its place
    // empty, as in "film..srt".
    std::string loaded;
    std::string stored;
  } cases[] = {
      {"beside the video", films + "film.mkv", "English", srt, "", films + "film.en.srt", ""},
      {"no two-letter code", films + "film.mkv", "Klingon", srt, "", films + "film..srt", ""},
      {"with its index", films + "film.mkv", "German", sub, "", films + "film.de.idx", ""},
      // A folder that cannot be written: the subtitle folder, else temp.
      {"read-only folder", "ftp://127.0.0.1/film.mkv", "English", srt, "",
       "special://temp/film.en.srt", "temp/film.en.srt"},
      {"subtitle folder", "ftp://127.0.0.1/film.mkv", "English", srt, m_data.Path("readonly/"),
       m_data.Path("readonly/film.en.srt"), ""},
      {"a stream", "http://127.0.0.1:1/film.mkv", "English", srt, "",
       "special://temp/TempSubtitle.en.srt", "temp/TempSubtitle.en.srt"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Set for every case, also to an empty value, so the folder of one case does not carry over to
    // the next.
    ASSERT_TRUE(CSettings::Get().SetString("subtitles.custompath", c.customFolder));
    Play(c.video);
    m_service.results = {{c.language, "plugin://service.one/?files=" + c.files}};
    {
      std::lock_guard lock(m_mutex);
      added.clear();
    }
    ASSERT_TRUE(DownloadFirst());
    EXPECT_EQ(Added(), std::vector<std::string>{c.loaded});
    EXPECT_TRUE(fs::exists(c.stored.empty() ? c.loaded : m_data.Path(c.stored)));
  }
  // The player was given the .idx, so the .sub it belongs to is checked here by its content.
  EXPECT_EQ(Read(sub), Read(films + "film.de.sub"));
  for (const char* folder : {"films", "temp", "readonly"})
    for (const auto& entry : fs::directory_iterator(m_data.Path(folder)))
      EXPECT_EQ(std::string::npos, entry.path().string().find(".part")) << entry.path();
}

TEST_F(SubtitleSearchTest, AStackGetsOneFilePerPartAndOnlyThePlayingPartIsLoaded)
{
  const std::string part1 = m_data.Path("films/part1.avi");
  const std::string part2 = m_data.Path("films/part2.avi");
  // A stack of two parts with the second one playing, so a subtitle loaded for the first part
  // would show up as an error.
  Play("stack://" + part1 + " , " + part2, part2);
  const std::string a = Offered("a.srt");
  const std::string b = Offered("b.srt");
  // Removes what the previous round copied, so each round proves its own copies. Removing a file
  // that does not exist is no error for fs::remove.
  const auto clear = [this] {
    fs::remove(m_data.Path("films/part1.en.srt"));
    fs::remove(m_data.Path("films/part2.en.srt"));
    std::lock_guard lock(m_mutex);
    added.clear();
  };
  m_service.results = {{"English", "plugin://service.one/?files=" + a + "," + b}};
  ASSERT_TRUE(DownloadFirst());
  EXPECT_EQ(Read(a), Read(m_data.Path("films/part1.en.srt")));
  EXPECT_EQ(Read(b), Read(m_data.Path("films/part2.en.srt")));
  EXPECT_EQ(Added(), std::vector<std::string>{m_data.Path("films/part2.en.srt")});
  // The first call noted is the search, and it must tell the service that the video is a stack.
  EXPECT_NE(std::string::npos, m_service.Calls().front().find("stack=1"));

  // The first file cannot be copied: the second still lands.
  clear();
  // gone.srt was never written. The second file must still go to part2, so a file's place in the
  // listing decides its part, not the number of copies that worked.
  m_service.results = {
      {"English", "plugin://service.one/?files=" + m_data.Path("gone.srt") + "," + b}};
  ASSERT_TRUE(DownloadFirst());
  EXPECT_FALSE(fs::exists(m_data.Path("films/part1.en.srt")));
  EXPECT_EQ(Added(), std::vector<std::string>{m_data.Path("films/part2.en.srt")});

  // One file: only the playing part gets it.
  clear();
  m_service.results = {{"English", "plugin://service.one/?files=" + a}};
  ASSERT_TRUE(DownloadFirst());
  EXPECT_FALSE(fs::exists(m_data.Path("films/part1.en.srt")));
  EXPECT_EQ(Added(), std::vector<std::string>{m_data.Path("films/part2.en.srt")});
}

TEST_F(SubtitleSearchTest, AFailedCopyKeepsGoingAndAnEmptyAnswerKeepsTheDialogOpen)
{
  Play(m_data.Path("films/film.mkv"));
  // The files option is empty, so the download answers with a listing without items.
  m_service.results = {{"English", "plugin://service.one/?files="}};
  Open();
  Frames(1);
  ASSERT_TRUE(RunUntil([this] { return Status() == "1 found"; }));
  Click(WindowDialogSubtitles, 120);
  // The status alone would already hold before the click took effect. Two answers, the search and
  // the download, show that the empty listing has arrived.
  ASSERT_TRUE(RunUntil([this] { return m_service.answered == 2 && Status() == "1 found"; }));
  // A few more frames, so that a dialog closing late would be noticed.
  Frames(5);
  EXPECT_TRUE(m_dialog->IsDialogRunning());
  EXPECT_TRUE(Added().empty());
}

TEST_F(SubtitleSearchTest, TheFirstResultIsFetchedOnceWhenTheVideoHasNoSubtitles)
{
  ASSERT_TRUE(CSettings::Get().SetBool("subtitles.downloadfirst", true));
  // Together with the setting above, no subtitle stream makes the dialog fetch the first result by
  // itself; nothing is clicked in this test.
  subtitleStreams = 0;
  Play(m_data.Path("films/film.mkv"));
  m_service.results = {{"English", "plugin://service.one/?files=" + Offered("auto.srt")}};
  Open();
  ASSERT_TRUE(RunUntil([this] { return !m_dialog->IsDialogRunning(); }));
  EXPECT_EQ(Added(), std::vector<std::string>{m_data.Path("films/film.en.srt")});

  // Not again for the same video.
  Open();
  Frames(1);
  ASSERT_TRUE(RunUntil([this] { return Status() == "1 found"; }));
  Frames(5);
  EXPECT_TRUE(m_dialog->IsDialogRunning());
  // The stream count is still 0 and the setting still on, so what holds back a second download is
  // that this video was served before.
  EXPECT_EQ(1u, Added().size());
}

TEST_F(SubtitleSearchTest, AStallingServiceLeavesTheGuiDrawing)
{
  Play(m_data.Path("films/film.mkv"));
  // Five seconds, far longer than the fifty frames below should take.
  m_service.stallMs = 5000;
  Open();
  // The call is noted before the worker starts its sleep, so from here on the frames run while the
  // service stalls.
  ASSERT_TRUE(RunUntil([this] { return m_service.Calls().size() == 1; }));
  Frames(50);
  // Still the text shown during a search. Had the frames waited for the answer, the status would
  // have moved on to "#24109", the text for no results.
  EXPECT_EQ("#24107", Status()) << "the frames waited for the service";
  ASSERT_TRUE(RunUntil([this] { return Status() == "#24109"; }));
}

} // namespace
