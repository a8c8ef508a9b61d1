// What a parent locks, met in the built program on a display of its own: a
// master code that a client cannot find by trying, ".." that stays inside
// the source a favourite opened, Home that forgets a film as soon as its
// source is locked, a locked library that asks from every window, and the
// lock dialogs as the parent and the child meet them. The parent's set-up
// and the child's tries go by the shipped key map's keys; the clients speak
// over the TCP door.

#include "application/test/LibrarySong.h"
#include "application/test/NewUserOnDisplay.h"
#include "application/test/ParentalLock.h"
#include "application/test/UPnPLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-parental-locks";

using apptest::MasterCode;
using apptest::SourceCode;

class ParentalLocksOnDisplayTest : public NewUserOnDisplayTest
{
protected:
  void SetUp() override
  {
    NewUserOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    fs::create_directories(Shots);
  }

  void MasterLock(const std::string& locks = "") { apptest::WriteMasterLock(UserData(), locks); }

  bool Active(const std::string& window) { return Boolean("Window.IsActive(" + window + ")"); }

  // Back to Home by Escape: a key pressed while a window still opens may go
  // unheard, so it is pressed until Home shows.
  testing::AssertionResult BackToHome()
  {
    for (int i = 0; i < 8; ++i)
    {
      if (testsupport::Eventually(
              [&] { return Active("home") && !Boolean("System.HasModalDialog"); }, 3s))
        return testing::AssertionSuccess();
      Key("Escape");
    }
    return testing::AssertionFailure() << Label("System.CurrentWindow");
  }

  // The numeric dialog has opened (once more than `before` times).
  testing::AssertionResult AsksACode(size_t before)
  {
    if (!LogShows("------ Window Init (DialogNumeric.xml) ------", before + 1))
      return testing::AssertionFailure() << "no code was asked";
    if (!testsupport::Eventually([&] { return Active("numericinput"); }, 20s))
      return testing::AssertionFailure() << "the numeric dialog is not shown";
    return testing::AssertionSuccess();
  }

  size_t CodesAsked() const { return Times("------ Window Init (DialogNumeric.xml) ------"); }

  // The code typed into the numeric dialog shown, then Return.
  void TypeCode(const std::string& code)
  {
    for (const char digit : code)
      Key(std::string(1, digit));
    Key("Return");
  }

  // The folder the media window listed last, as its log line names it.
  std::string FolderPath() const
  {
    const std::string log = Log();
    const std::string mark = "CGUIMediaWindow::GetDirectory (";
    const size_t at = log.rfind(mark);
    if (at == std::string::npos)
      return "?";
    const size_t from = at + mark.size();
    const size_t end = log.find_first_of("\r\n", from);
    return end == std::string::npos || end == from ? "?" : log.substr(from, end - from - 1);
  }

  // The labels of the listing shown, in order.
  std::vector<std::string> Listed()
  {
    std::vector<std::string> infos = {"Container.NumItems"};
    for (int i = 0; i < 8; ++i)
      infos.push_back("Container.ListItemAbsolute(" + std::to_string(i) + ").Label");
    const std::vector<std::string> shown = Labels(infos);
    std::vector<std::string> labels;
    for (size_t i = 1; i < shown.size(); ++i)
      if (!shown[i].empty())
        labels.push_back(shown[i]);
    return labels;
  }

  // ".." of the listing shown, by keys, and the listing it leads to.
  void GoUp()
  {
    const std::string from = FolderPath();
    ASSERT_TRUE(ListTakesKeys(m_port)) << Log();
    ASSERT_TRUE(FocusItem("..")) << Log();
    Key("Return");
    ASSERT_TRUE(testsupport::Eventually([&] { return FolderPath() != from; }, 20s)) << Log();
    ASSERT_TRUE(ListTakesKeys(m_port)) << Log();
  }

  // Home's Music at the library's root, where it was left or not.
  void OpenMusic()
  {
    ASSERT_TRUE(FocusBy("Down", 102));
    const size_t inits = Times("------ Window Init (ZeZovodNav.xml) ------");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (ZeZovodNav.xml) ------", inits + 1)) << Log();
    const auto atRoot = [&] {
      const std::string first = Label("Container.ListItemAbsolute(0).Label");
      return !first.empty() && first != "..";
    };
    for (int i = 0; i < 6 && !testsupport::Eventually(atRoot, 2s); ++i)
      Key("BackSpace");
    ASSERT_TRUE(atRoot()) << Log();
  }

  // Home's Videos (or Music), Files, the source of that name, Menu, "Add
  // lock" and the master code, then a numeric lock of SourceCode, up to the
  // lock settings' OK pressed (from Home, under the master lock).
  void AddLockByKeys(const std::string& source, bool music = false)
  {
    if (music)
      ASSERT_NO_FATAL_FAILURE(OpenMusic());
    else
      ASSERT_NO_FATAL_FAILURE(OpenVideos());
    ASSERT_TRUE(FocusItem("Files"));
    Key("Return");
    ASSERT_TRUE(ListTakesKeys(m_port)) << Log();
    ASSERT_TRUE(FocusItem(source));
    const size_t menus = Times("------ Window Init (DialogContextMenu.xml) ------");
    Key("Menu");
    ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", menus + 1)) << Log();
    size_t asked = CodesAsked();
    ASSERT_TRUE(ChooseFromMenu("Add lock"));
    ASSERT_TRUE(AsksACode(asked)) << Log();
    TypeCode(MasterCode);
    ASSERT_TRUE(LogShows("------ Window Init (LockSettings.xml) ------")) << Log();
    ASSERT_TRUE(ListTakesKeys(m_port)) << Log();
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", menus + 2)) << Log();
    asked = CodesAsked();
    ASSERT_TRUE(ChooseFromMenu("Numeric code"));
    for (size_t i = 0; i < 2; ++i)
    {
      ASSERT_TRUE(AsksACode(asked + i)) << Log();
      TypeCode(SourceCode);
    }
    ASSERT_TRUE(testsupport::Eventually([&] { return Active("locksettings"); }, 20s)) << Log();
    ASSERT_TRUE(FocusBy("Down", 28));
    Key("Return");
  }

  void Film(const std::string& path)
  {
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "color=c=red:s=64x48:d=1", "-c:v", "libx264", "-preset",
                                       "ultrafast", "-y", path},
                                      "", "", false, 60s));
  }
};

} // namespace

// The parent's favourite on the children's source, then ".." by keys: the
// sources list, never the folder that holds both sources; the locked
// source beside it asks its code there, and when a favourite or a client
// names a folder inside it.
TEST_F(ParentalLocksOnDisplayTest, ParentFolderOfASourceIsTheSourcesList)
{
  const std::string kids = m_root.Path("media/kids") + "/";
  const std::string parents = m_root.Path("media/parents") + "/";
  ASSERT_NO_FATAL_FAILURE(Film(kids + "Season 1/Cartoon.mkv"));
  ASSERT_NO_FATAL_FAILURE(Film(parents + "Late/Film.mkv"));
  MasterLock();
  apptest::WriteVideoSources(UserData(), {{"Kids", kids}, {"Parents", parents, true}});
  testsupport::WriteFile(UserData() / "favourites.xml",
                         "<favourites><favourite name=\"Kids cartoons\">ActivateWindow(Videos,"
                         "&quot;" +
                             kids +
                             "Season 1/&quot;,return)</favourite>"
                             "<favourite name=\"Late films\">ActivateWindow(Videos,&quot;" +
                             parents + "Late/&quot;,return)</favourite></favourites>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();

  ASSERT_NO_FATAL_FAILURE(OpenFavourite("Kids cartoons"));
  ASSERT_TRUE(testsupport::Eventually([&] { return FolderPath() == kids + "Season 1/"; }, 20s))
      << FolderPath() << Log();
  ASSERT_NO_FATAL_FAILURE(GoUp());
  EXPECT_EQ(kids, FolderPath());
  ASSERT_NO_FATAL_FAILURE(GoUp());
  EXPECT_EQ("sources://video/", FolderPath());
  const std::vector<std::string> sources = Listed();
  EXPECT_NE(std::find(sources.begin(), sources.end(), "Parents"), sources.end())
      << testing::PrintToString(sources);
  Capture(m_xvfb.Display(), Shots / "sources-list.png");

  // The locked source asks its code; cancelled, the list stays.
  size_t asked = CodesAsked();
  ASSERT_TRUE(FocusItem("Parents"));
  Key("Return");
  ASSERT_TRUE(AsksACode(asked)) << Log();
  Key("Escape");
  ASSERT_TRUE(testsupport::Eventually([&] { return !Active("numericinput"); }, 20s));
  EXPECT_EQ("sources://video/", FolderPath());

  // Above the sources, the library's root; never a folder of the disk.
  ASSERT_NO_FATAL_FAILURE(GoUp());
  EXPECT_EQ("", FolderPath());
  EXPECT_EQ(std::string::npos, Log().find("GetDirectory (" + m_root.Path("media") + "/)")) << Log();
  ASSERT_TRUE(BackToHome());

  // A favourite inside the locked source asks its code too.
  asked = CodesAsked();
  ASSERT_NO_FATAL_FAILURE(OpenFavourite("Late films"));
  ASSERT_TRUE(AsksACode(asked)) << Log();
  Key("Escape");
  ASSERT_TRUE(testsupport::Eventually([&] { return !Active("numericinput"); }, 20s));
  EXPECT_EQ(std::string::npos, Log().find("GetDirectory (" + parents + "Late/)")) << Log();

  // A client's window on the children's folder climbs no further either.
  ASSERT_TRUE(BackToHome());
  EXPECT_EQ("OK", Call("GUI.ActivateWindow",
                       R"({"window":"videos","parameters":[")" + kids + R"(Season 1/"]})")["result"]
                      .asString());
  ASSERT_TRUE(testsupport::Eventually([&] { return FolderPath() == kids + "Season 1/"; }, 20s))
      << FolderPath() << Log();
  ASSERT_NO_FATAL_FAILURE(GoUp());
  ASSERT_NO_FATAL_FAILURE(GoUp());
  EXPECT_EQ("sources://video/", FolderPath());

  // The code given, the locked source opens and its film is listed.
  asked = CodesAsked();
  ASSERT_TRUE(FocusItem("Parents"));
  Key("Return");
  ASSERT_TRUE(AsksACode(asked)) << Log();
  TypeCode(SourceCode);
  ASSERT_TRUE(testsupport::Eventually([&] { return FolderPath() == parents; }, 20s))
      << FolderPath() << Log();
}

// Profiles.LoadProfile of the master user with wrong codes: they count with
// a wrong one entered at the screen, each waits longer than the one before,
// and once masterlock.maxretries is reached the right code is refused too,
// until it is entered at the screen.
TEST_F(ParentalLocksOnDisplayTest, AClientCannotGuessTheMasterCode)
{
  MasterLock();
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();

  struct Try
  {
    CVariant reply;
    std::chrono::milliseconds took;
  };
  const auto load = [&](const std::string& code) {
    const auto start = std::chrono::steady_clock::now();
    Try done;
    done.reply = Call("Profiles.LoadProfile", R"({"profile":"Master user","password":{"value":")" +
                                                  code + R"(","encryption":"none"}})");
    done.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    return done;
  };
  const auto refused = [](const Try& t) { return t.reply["error"]["code"].asInteger() == -32602; };
  const std::string lockedOut =
      "Too many wrong codes: the code must first be entered at the screen";
  // The master code asked at the screen (the profiles window asks it), by
  // keys; a right one opens the window, which Back leaves again.
  const auto atTheScreen = [&](const std::string& code) {
    const size_t asked = CodesAsked();
    ASSERT_TRUE(Active("home"));
    EXPECT_EQ("OK", Call("GUI.ActivateWindow", R"({"window":"profiles"})")["result"].asString());
    ASSERT_TRUE(AsksACode(asked)) << Log();
    TypeCode(code);
    if (code == MasterCode)
      ASSERT_TRUE(testsupport::Eventually([&] { return Active("profiles"); }, 20s)) << Log();
    else
    {
      // "Wrong code", with the tries left.
      ASSERT_TRUE(testsupport::Eventually([&] { return Active("okdialog"); }, 20s)) << Log();
      Key("Return");
    }
    ASSERT_TRUE(BackToHome()) << Log();
  };

  // One wrong code at the screen and two from the client reach the three
  // tries.
  ASSERT_NO_FATAL_FAILURE(atTheScreen("1111"));
  std::vector<Try> tries = {load("0000"), load("0001")};
  const Try right = load(MasterCode);
  for (const Try& t : tries)
    EXPECT_TRUE(refused(t)) << apptest::Compact(t.reply);
  EXPECT_GE(tries[1].took.count(), 1000) << "the second try waits for the first";
  EXPECT_TRUE(refused(right)) << apptest::Compact(right.reply);
  EXPECT_EQ(lockedOut, right.reply["error"]["data"]["message"].asString());

  // The right code at the screen lifts it; three wrong ones from the client
  // each wait longer, then the right one is refused again.
  ASSERT_NO_FATAL_FAILURE(atTheScreen(MasterCode));
  tries = {load("0002"), load("0003"), load("0004"), load(MasterCode)};
  for (const Try& t : tries)
    EXPECT_TRUE(refused(t)) << apptest::Compact(t.reply);
  EXPECT_GE(tries[1].took.count(), 1000);
  EXPECT_GE(tries[2].took.count(), 2000);
  EXPECT_EQ(lockedOut, tries[3].reply["error"]["data"]["message"].asString());
  std::printf(
      "[ figures ] wrong tries answered after %lld, %lld and %lld ms; locked out: %lld ms\n",
      static_cast<long long>(tries[0].took.count()), static_cast<long long>(tries[1].took.count()),
      static_cast<long long>(tries[2].took.count()), static_cast<long long>(tries[3].took.count()));

  ASSERT_NO_FATAL_FAILURE(atTheScreen(MasterCode));
  EXPECT_EQ("OK", load(MasterCode).reply["result"].asString());
  // No code reaches the log.
  for (const char* code : {"0000", "0004", MasterCode})
    EXPECT_EQ(std::string::npos, Log().find(std::string("\"") + code + "\"")) << code;
}

// A lock added by keys (Videos, Files, the source, Menu, Add lock) takes
// the source's film off Home's recently added row and its figures at once.
TEST_F(ParentalLocksOnDisplayTest, HomeForgetsAFilmAsSoonAsItsSourceIsLocked)
{
  const std::string film = m_root.Path("films/Harbour Lights.mkv");
  ASSERT_NO_FATAL_FAILURE(Film(film));
  ASSERT_NO_FATAL_FAILURE(Library({{film, "Harbour Lights"}}));
  Sources("video", "Films", m_root.Path("films") + "/");
  MasterLock();
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  const std::string latest = "Window(Home).Property(LatestMovie.1.Title)";
  const std::string count = "Window(Home).Property(Movies.Count)";
  ASSERT_TRUE(testsupport::Eventually([&] { return Label(latest) == "Harbour Lights"; }, 60s))
      << Log();
  // The figures come after the lists.
  EXPECT_TRUE(testsupport::Eventually([&] { return Label(count) == "1"; }, 60s)) << Label(count);

  ASSERT_NO_FATAL_FAILURE(AddLockByKeys("Films"));
  const auto locked = std::chrono::steady_clock::now();
  ASSERT_TRUE(testsupport::Eventually([&] { return Label(latest).empty(); }, 60s)) << Log();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - locked);
  std::printf("[ figures ] Home forgot the film %lld ms after the lock's OK\n",
              static_cast<long long>(took.count()));
  EXPECT_NE(std::string::npos, ReadFile(UserData() / "sources.xml").find("<lockmode>1</lockmode>"));
  // Its figure leaves it out too.
  EXPECT_TRUE(testsupport::Eventually([&] { return Label(count) == "0"; }, 20s)) << Label(count);
}

// A music source locked by keys (Music, Files, the source, Menu, Add lock)
// takes its album and song off Home's rows and figures at once.
TEST_F(ParentalLocksOnDisplayTest, HomeForgetsMusicAsSoonAsItsSourceIsLocked)
{
  const std::string songs = m_root.Path("songs") + "/";
  fs::create_directories(songs);
  ASSERT_GT(StoreLibrarySong(UserData() / "Database", songs + "Lullaby.mp3", "Bedtime", "Open Band",
                             "Lullaby"),
            0);
  Sources("music", "Songs", songs);
  MasterLock();
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  const std::string album = "Window(Home).Property(LatestAlbum.1.Title)";
  const std::string song = "Window(Home).Property(LatestSong.1.Title)";
  const std::string count = "Window(Home).Property(Music.SongsCount)";
  ASSERT_TRUE(testsupport::Eventually([&] { return Label(album) == "Bedtime"; }, 60s)) << Log();
  EXPECT_EQ("Lullaby", Label(song));
  EXPECT_TRUE(testsupport::Eventually([&] { return Label(count) == "1"; }, 60s)) << Label(count);

  ASSERT_NO_FATAL_FAILURE(AddLockByKeys("Songs", true));
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        return ReadFile(UserData() / "sources.xml").find("<lockmode>1</lockmode>") !=
               std::string::npos;
      },
      20s))
      << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return Label(album).empty(); }, 20s)) << Log();
  EXPECT_EQ("", Label(song));
  EXPECT_TRUE(testsupport::Eventually([&] { return Label(count) == "0"; }, 20s)) << Label(count);
}

// With the videos locked, GUI.ActivateWindow "videos" asks the master code
// from every window it is asked from, not only from Home; cancelled, the
// window asked from stays.
TEST_F(ParentalLocksOnDisplayTest, ALockedLibraryAsksFromEveryWindow)
{
  MasterLock("<lockvideo>true</lockvideo>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();

  // The window a client names, and the name the one it opens is known by.
  const std::pair<std::string, std::string> windows[] = {
      {"home", "home"},
      {"music", "musiclibrary"},
      {"pictures", "pictures"},
      {"programs", "programs"},
      {"settings", "settings"},
      {"systeminfo", "systeminfo"},
      {"weather", "weather"},
      {"filemanager", "filemanager"},
      {"addonbrowser", "addonbrowser"},
      {"favourites", "favourites"},
  };
  for (const auto& [name, from] : windows)
  {
    SCOPED_TRACE(name);
    if (name != "home")
    {
      EXPECT_EQ("OK",
                Call("GUI.ActivateWindow", R"({"window":")" + name + R"("})")["result"].asString());
      ASSERT_TRUE(testsupport::Eventually([&] { return Active(from); }, 20s)) << Log();
    }
    const size_t asked = CodesAsked();
    EXPECT_EQ("OK", Call("GUI.ActivateWindow", R"({"window":"videos"})")["result"].asString());
    ASSERT_TRUE(AsksACode(asked)) << Log();
    Key("Escape");
    ASSERT_TRUE(testsupport::Eventually([&] { return !Active("numericinput"); }, 20s));
    EXPECT_TRUE(Active(from));
    EXPECT_FALSE(Active("videos"));
    ASSERT_TRUE(BackToHome());
  }
}

// The parent's way through the lock dialogs by keys, and what it says: the
// numeric dialog tells how to finish and a typed digit moves to Done; the
// master code asked once for Settings, Profiles and the master's lock; the
// kinds of lock read in full; the lock settings' arrows change them.
TEST_F(ParentalLocksOnDisplayTest, TheLockDialogsSayHowTheyWork)
{
  MasterLock("<locksettings>1</locksettings>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();

  // Home's Settings asks the master code.
  const size_t asked = CodesAsked();
  ASSERT_TRUE(FocusBy("Up", 109));
  Key("Return");
  ASSERT_TRUE(AsksACode(asked)) << Log();
  EXPECT_TRUE(ScreenReads("680x32+300+587", "Type the digits, then Return or Done to finish", 20s));
  Key(std::string(1, MasterCode[0]));
  EXPECT_TRUE(testsupport::Eventually([&] { return Boolean("Control.HasFocus(21)"); }, 10s))
      << testing::PrintToString(Labels({"System.CurrentControlId"}));
  Capture(m_xvfb.Display(), Shots / "numeric.png");
  TypeCode(std::string(MasterCode).substr(1));
  ASSERT_TRUE(testsupport::Eventually([&] { return Active("settings"); }, 20s)) << Log();

  // Profiles, the master user, its lock preferences: not asked again.
  ASSERT_TRUE(FocusBy("Up", 110));
  Key("Return");
  ASSERT_TRUE(testsupport::Eventually([&] { return Active("profiles"); }, 20s)) << Log();
  ASSERT_TRUE(ListTakesKeys(m_port, "Master user")) << Log();
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (ProfileSettings.xml) ------")) << Log();
  ASSERT_TRUE(ListTakesKeys(m_port)) << Log();
  Key("Down");
  Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (LockSettings.xml) ------")) << Log();
  EXPECT_EQ(asked + 1, CodesAsked()) << "asked once for the whole sitting";

  // The kinds of lock, each in full.
  ASSERT_TRUE(ListTakesKeys(m_port)) << Log();
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  EXPECT_TRUE(ScreenReads("470x46+26+110", "Gamepad button combination", 20s));
  Capture(m_xvfb.Display(), Shots / "lock-kinds.png");
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogContextMenu.xml) ------")) << Log();

  // "Lock settings" steps by its arrows' keys.
  ASSERT_TRUE(apptest::PressUntil(
      m_port, m_root.Path("focus.json"), [&] { Key("Down"); },
      [&] { return Label("System.CurrentControl").starts_with("Lock settings"); }))
      << testing::PrintToString(Labels({"System.CurrentWindow", "System.CurrentControl"}));
  EXPECT_EQ("Lock settings (All)", Label("System.CurrentControl"));
  Key("Right");
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return Label("System.CurrentControl") == "Lock settings (Level: Standard)"; }, 20s));
  EXPECT_TRUE(ScreenReads("712x44+428+411", "Lock settings Level: Standard", 20s));
  Key("Left");
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return Label("System.CurrentControl") == "Lock settings (All)"; }, 20s));
  Key("Right");
  Capture(m_xvfb.Display(), Shots / "lock-settings-level.png");
  ASSERT_TRUE(FocusBy("Down", 28));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (LockSettings.xml) ------")) << Log();
  ASSERT_TRUE(FocusBy("Down", 28));
  Key("Return");
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return ReadFile(UserData() / "profiles.xml").find("<locksettings>2</locksettings>") !=
               std::string::npos;
      },
      20s))
      << ReadFile(UserData() / "profiles.xml");
}

// The login screen after runs without it: the master profile in use all
// along shows its last login, and a client hears that the program is there
// and that a profile must first be chosen.
TEST_F(ParentalLocksOnDisplayTest, TheLoginScreenKnowsTheProfileInUse)
{
  testsupport::WriteFile(UserData() / "profiles.xml",
                         "<profiles><lastloaded>0</lastloaded><useloginscreen>false"
                         "</useloginscreen><profile><id>0</id><name>Master user</name>"
                         "<directory>special://masterprofile/</directory></profile><profile>"
                         "<id>1</id><name>Kids</name><directory>profiles/kids/</directory>"
                         "</profile></profiles>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_EQ(0, kill(program->Pid(), SIGTERM));
  ASSERT_EQ(std::optional<int>(0), program->Wait(60s)) << Log();

  // The login screen turned on, in the file the program wrote.
  std::string profiles = ReadFile(UserData() / "profiles.xml");
  const size_t off = profiles.find("<useloginscreen>false");
  ASSERT_NE(std::string::npos, off) << profiles;
  profiles.replace(off, 21, "<useloginscreen>true");
  testsupport::WriteFile(UserData() / "profiles.xml", profiles);
  program.emplace(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(LogShows("------ Window Init (LoginScreen.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  // The master user's second line: its last login, not "Never logged in".
  // Read up to the date only: the clock's digits after it change how the
  // words read.
  EXPECT_TRUE(ScreenReads("130x34+410+195", "Last login", 30s));
  Capture(m_xvfb.Display(), Shots / "login.png");
  EXPECT_EQ("pong", Call("JSONRPC.Ping")["result"].asString());
  const CVariant refused = Call("VRIN.GetInfoLabels", R"({"labels":["System.CurrentWindow"]})");
  EXPECT_EQ(-32100, refused["error"]["code"].asInteger()) << apptest::Compact(refused);
  EXPECT_EQ("No profile is loaded: one must first be chosen at the login screen",
            refused["error"]["data"]["message"].asString());
}

// A locked source shut to the clients over the TCP door and the web
// server, however they name its film (a file, its folder, its library id),
// while the open source beside it plays, lists and counts; the texture
// cache names none of its files, and a window on it is refused for its
// lock.
TEST_F(ParentalLocksOnDisplayTest, ALockedSourceIsShutToEveryClient)
{
  if (!testsupport::HaveTool("curl"))
    GTEST_SKIP() << "curl is not installed";
  // A first run writes the settings file that the web server's are set in.
  ASSERT_EQ(0,
            testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true, 60s));
  const auto [kids, parents] = apptest::WriteKidsAndParents(
      m_root.Root(), UserData(),
      [&](const std::string& colour) { return ColourFilm(colour + ".mkv", {colour}, 3); });
  apptest::CKidsAndParentsMovies ids;
  ASSERT_TRUE(apptest::AddKidsAndParentsToLibrary(UserData(), {kids, parents}, ids));
  const int open = ids.open;
  const int locked = ids.locked;
  MasterLock();
  const int web = testsupport::FreeLoopbackPort();
  ASSERT_NO_FATAL_FAILURE(WebServerWithPassword(UserData(), web));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();

  const auto code = [](const CVariant& reply) { return reply["error"]["code"].asInteger(); };
  const struct
  {
    std::string method;
    std::string lockedParams;
    std::string openParams;
  } calls[] = {
      {"Player.Open", R"({"item":{"file":")" + parents + R"(Film.mkv"}})",
       R"({"item":{"file":")" + kids + R"(Cartoon.mkv"}})"},
      {"Player.Open", R"({"item":{"directory":")" + parents + R"("}})",
       R"({"item":{"directory":")" + kids + R"("}})"},
      {"Player.Open", R"({"item":{"movieid":)" + std::to_string(locked) + "}}",
       R"({"item":{"movieid":)" + std::to_string(open) + "}}"},
      {"Playlist.Add", R"({"playlistid":1,"item":{"directory":")" + parents + R"("}})",
       R"({"playlistid":1,"item":{"directory":")" + kids + R"("}})"},
      {"VideoLibrary.GetMovieDetails",
       R"({"movieid":)" + std::to_string(locked) + R"(,"properties":["file","plot"]})",
       R"({"movieid":)" + std::to_string(open) + R"(,"properties":["file","plot"]})"},
      {"Files.GetDirectory", R"({"directory":")" + parents + R"("})",
       R"({"directory":")" + kids + R"("})"},
  };
  for (const auto& c : calls)
  {
    SCOPED_TRACE(c.method + " " + c.lockedParams);
    const CVariant refused = Call(c.method, c.lockedParams);
    EXPECT_EQ(-32602, code(refused)) << apptest::Compact(refused);
    const CVariant answered = Call(c.method, c.openParams);
    EXPECT_FALSE(answered.isMember("error")) << apptest::Compact(answered);
    EXPECT_EQ(std::string::npos, apptest::Compact(refused).find("Not for the children"));
  }
  EXPECT_TRUE(testsupport::Eventually([&] { return Playing(); }, 30s)) << Log();
  Call("Player.Stop", R"({"playerid":1})");

  // The library lists and counts the open film only.
  const CVariant movies = Call("VideoLibrary.GetMovies", R"({"properties":["file"]})");
  EXPECT_EQ(1, movies["result"]["limits"]["total"].asInteger()) << apptest::Compact(movies);
  ASSERT_EQ(1u, movies["result"]["movies"].size()) << apptest::Compact(movies);
  EXPECT_EQ(kids + "Cartoon.mkv", movies["result"]["movies"][0]["file"].asString());

  // The web server forbids the locked film, password or not, and serves
  // the open one.
  const auto status = [&](const std::string& file) {
    std::string out;
    testsupport::RunToolForOutput({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}",
                                   "--max-time", "60", "-u", apptest::WebCredentials(),
                                   "http://127.0.0.1:" + std::to_string(web) + "/vfs/" + file},
                                  out, true);
    return out;
  };
  EXPECT_EQ("403", status(parents + "Film.mkv"));
  EXPECT_EQ("200", status(kids + "Cartoon.mkv"));

  // The texture cache names no file of the locked source, and a window on
  // it is refused for its lock.
  const fs::path textures = UserData() / "Database/Textures13.db";
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(textures); }, 20s));
  ASSERT_EQ(0, testsupport::RunTool(
                   {"sqlite3", textures.string(),
                    "INSERT INTO texture VALUES (901,'" + parents +
                        "Film-poster.jpg','9/901.jpg',"
                        "'',''),(902,'" +
                        kids +
                        "Cartoon-poster.jpg','9/902.jpg','','');"
                        "INSERT INTO sizes VALUES (901,1,64,48,1,''),(902,1,64,48,1,'')"}));
  const std::string listed = apptest::Compact(
      Call("Textures.GetTextures", R"({"properties":["url"]})"));
  EXPECT_NE(std::string::npos, listed.find("Cartoon-poster")) << listed;
  EXPECT_EQ(std::string::npos, listed.find("Film-poster")) << listed;
  const CVariant window = Call("GUI.ActivateWindow",
                               R"({"window":"videos","parameters":[")" + parents + R"("]})");
  EXPECT_EQ("videos does not open on " + parents + ": it lies in a locked source",
            window["error"]["data"]["message"].asString())
      << apptest::Compact(window);
}

// The library items of a locked source, films and songs with their albums
// and artists, are no client's to list, count, read, change, refresh or
// remove by their ids, nor to draw into party mode, nor under the master
// lock a film of no source; the open source's items beside them answer,
// and they alone fill Home's music rows and figures.
TEST_F(ParentalLocksOnDisplayTest, ALockedSourcesLibraryItemsAreNoClients)
{
  const auto [kids, parents] = apptest::WriteKidsAndParents(m_root.Root(), UserData(),
                                                            [&](const std::string& colour) {
                                                              m_root.Write(colour + ".mkv", colour);
                                                              return m_root.Path(colour + ".mkv");
                                                            });
  apptest::CKidsAndParentsMovies films;
  ASSERT_TRUE(apptest::AddKidsAndParentsToLibrary(UserData(), {kids, parents}, films));
  int stray = 0;
  {
    CVideoDatabase db;
    ASSERT_TRUE(OpenVideoDatabase(UserData(), db));
    CVideoInfoTag tag;
    tag.m_strTitle = "Stray";
    stray = db.SetDetailsForMovie(m_root.Path("elsewhere/Stray.mkv"), tag, {});
  }
  ASSERT_GT(stray, 0);
  apptest::WriteSources(UserData(), {{"Kids", kids}, {"Parents", parents, true}},
                        {{"Kids", kids}, {"Parents", parents, true}});

  struct CMusic
  {
    int song = -1;
    int album = -1;
    int artist = -1;
  };
  const auto store = [&](const std::string& file, const std::string& album,
                         const std::string& artist, const std::string& title) {
    CMusic ids;
    ids.song = StoreLibrarySong(UserData() / "Database", file, album, artist, title);
    CDbConnectionSettings settings;
    settings.host = (UserData() / "Database").string();
    CMusicDatabase db;
    CSong song;
    if (ids.song > 0 && db.Update(settings) && db.GetSong(ids.song, song))
    {
      ids.album = song.idAlbum;
      ids.artist = song.GetArtistIDArray().empty() ? -1 : song.GetArtistIDArray()[0];
    }
    return ids;
  };
  const CMusic open = store(kids + "Lullaby.mp3", "Bedtime", "Open Band", "Lullaby");
  const CMusic late = store(parents + "Nocturne.mp3", "Night", "Late Band", "Nocturne");
  ASSERT_GT(open.artist, 0);
  ASSERT_GT(late.artist, 0);
  MasterLock();
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();

  const auto id = [](const char* key, int value) {
    return std::string("\"") + key + "\":" + std::to_string(value);
  };
  const struct
  {
    std::string method;
    std::string hiddenParams;
    // Empty: the open item is not asked (a refresh or a removal of it
    // would change the fixture).
    std::string openParams;
  } calls[] = {
      {"AudioLibrary.GetSongDetails", "{" + id("songid", late.song) + "}",
       "{" + id("songid", open.song) + "}"},
      {"AudioLibrary.GetAlbumDetails", "{" + id("albumid", late.album) + "}",
       "{" + id("albumid", open.album) + "}"},
      {"AudioLibrary.GetArtistDetails", "{" + id("artistid", late.artist) + "}",
       "{" + id("artistid", open.artist) + "}"},
      {"AudioLibrary.SetSongDetails", "{" + id("songid", late.song) + R"(,"title":"Changed"})",
       "{" + id("songid", open.song) + R"(,"title":"Lullaby"})"},
      {"AudioLibrary.SetAlbumDetails", "{" + id("albumid", late.album) + R"(,"title":"Changed"})",
       "{" + id("albumid", open.album) + R"(,"title":"Bedtime"})"},
      {"AudioLibrary.SetArtistDetails",
       "{" + id("artistid", late.artist) + R"(,"artist":"Changed"})",
       "{" + id("artistid", open.artist) + R"(,"artist":"Open Band"})"},
      {"VideoLibrary.SetMovieDetails", "{" + id("movieid", films.locked) + R"(,"title":"Changed"})",
       "{" + id("movieid", films.open) + R"(,"title":"Cartoon"})"},
      {"VideoLibrary.RefreshMovie", "{" + id("movieid", films.locked) + "}", ""},
      {"VideoLibrary.RemoveMovie", "{" + id("movieid", films.locked) + "}", ""},
      {"VideoLibrary.GetMovieDetails", "{" + id("movieid", stray) + "}",
       "{" + id("movieid", films.open) + "}"},
      {"VideoLibrary.SetMovieDetails", "{" + id("movieid", stray) + R"(,"title":"Changed"})", ""},
      {"VideoLibrary.RemoveMovie", "{" + id("movieid", stray) + "}", ""},
  };
  for (const auto& c : calls)
  {
    SCOPED_TRACE(c.method + " " + c.hiddenParams);
    const CVariant refused = Call(c.method, c.hiddenParams);
    // A client that proved nothing removes nothing, locked or not.
    const int64_t code = c.method == "VideoLibrary.RemoveMovie" ? -32099 : -32602;
    EXPECT_EQ(code, refused["error"]["code"].asInteger()) << apptest::Compact(refused);
    if (c.openParams.empty())
      continue;
    const CVariant answered = Call(c.method, c.openParams);
    EXPECT_FALSE(answered.isMember("error")) << apptest::Compact(answered);
  }

  // Listed and counted: the open source's items only, in every list.
  const auto labels = [&](const std::string& method, const std::string& key) {
    const CVariant reply = Call(method, "{}");
    std::vector<std::string> found;
    const CVariant& items = reply["result"][key];
    for (unsigned int i = 0; i < items.size(); ++i)
      found.push_back(items[i]["label"].asString());
    EXPECT_EQ(static_cast<int64_t>(found.size()), reply["result"]["limits"]["total"].asInteger())
        << method << ": " << apptest::Compact(reply);
    return found;
  };
  using Labels = std::vector<std::string>;
  EXPECT_EQ(Labels({"Lullaby"}), labels("AudioLibrary.GetSongs", "songs"));
  EXPECT_EQ(Labels({"Bedtime"}), labels("AudioLibrary.GetAlbums", "albums"));
  EXPECT_EQ(Labels({"Open Band"}), labels("AudioLibrary.GetArtists", "artists"));
  EXPECT_EQ(Labels({"Cartoon"}), labels("VideoLibrary.GetMovies", "movies"));

  // Home's music rows and figures at the screen: the open source's only.
  const auto home = [&](const std::string& property) {
    return "Window(Home).Property(" + property + ")";
  };
  EXPECT_TRUE(testsupport::Eventually([&] { return Label(home("Music.SongsCount")) == "1"; }, 60s))
      << Label(home("Music.SongsCount"));
  EXPECT_EQ(Labels({"Bedtime", "", "Lullaby", "", "1", "1"}),
            this->Labels({home("LatestAlbum.1.Title"), home("LatestAlbum.2.Title"),
                          home("LatestSong.1.Title"), home("LatestSong.2.Title"),
                          home("Music.AlbumsCount"), home("Music.ArtistsCount")}));

  // Party mode draws from what the client may list, and reads a smart
  // playlist only where the client may read.
  const std::string party = m_root.Write("elsewhere/party.xsp",
                                         "<smartplaylist type=\"songs\"><name>All</name>"
                                         "</smartplaylist>");
  const CVariant outside = Call("Player.Open", R"({"item":{"partymode":")" + party + R"("}})");
  EXPECT_EQ(-32602, outside["error"]["code"].asInteger()) << apptest::Compact(outside);
  EXPECT_FALSE(Call("Player.Open", R"({"item":{"partymode":"music"}})").isMember("error"));
  EXPECT_TRUE(LogShows("PARTY MODE MANAGER: Matching songs = 1,")) << Log();
  EXPECT_TRUE(LogShows("PARTY MODE MANAGER: Adding randomly selected song at 0:[musicdb://songs/" +
                       std::to_string(open.song) + ".mp3]"))
      << Log();
  program.reset();

  // Nothing refused was changed or removed.
  CVideoDatabase videos;
  ASSERT_TRUE(OpenVideoDatabase(UserData(), videos));
  for (const int movie : {films.locked, stray})
  {
    CVideoInfoTag tag;
    ASSERT_TRUE(videos.GetMovieInfo("", tag, movie)) << movie;
    EXPECT_NE("Changed", tag.m_strTitle);
  }
  CDbConnectionSettings settings;
  settings.host = (UserData() / "Database").string();
  CMusicDatabase songs;
  ASSERT_TRUE(songs.Update(settings));
  CSong song;
  ASSERT_TRUE(songs.GetSong(late.song, song));
  EXPECT_EQ("Nocturne", song.strTitle);
  CAlbum album;
  ASSERT_TRUE(songs.GetAlbum(late.album, album, false));
  EXPECT_EQ("Night", album.strAlbum);
}

// A film's link that the media server gave out while its source was open
// serves it no more once the parent has locked the source by keys.
TEST_F(ParentalLocksOnDisplayTest, AMediaServersLinkShutsWhenItsSourceIsLocked)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root, for a private network namespace";
  if (!testsupport::HaveTool("curl"))
    GTEST_SKIP() << "curl is not installed";
  // A first run writes the settings file that the media server is set in.
  ASSERT_EQ(0,
            testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true, 60s));
  ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), {{"upnpserver", "true"}}));
  const std::string films = m_root.Path("films") + "/";
  m_root.Write("films/Harbour Lights.mkv", std::string(4096, 'h'));
  Sources("video", "Films", films);
  MasterLock();
  apptest::CPrivateNetwork network;
  ASSERT_NO_FATAL_FAILURE(network.Enter(apptest::UPnPLinkAddress));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_TRUE(LogShows("starting upnp server", 1, 60s)) << Log();

  const std::string server = apptest::SavedLinkUrl(UserData(), "Port");
  std::string link;
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        for (const std::vector<std::string>& fields :
             apptest::TabSplitLines(apptest::SoapBrowse(server, films)))
          if (fields.size() > 13 && fields[0] == "object" &&
              fields[1] == films + "Harbour Lights.mkv")
            link = fields[13];
        return !link.empty();
      },
      60s))
      << apptest::SoapBrowse(server, films) << Log();
  const auto status = [&] {
    std::string code;
    testsupport::RunToolForOutput(
        {"curl", "-s", "--noproxy", "*", "-o", "/dev/null", "-w", "%{http_code}", link}, code);
    return code;
  };
  EXPECT_EQ("200", status()) << link;

  ASSERT_NO_FATAL_FAILURE(AddLockByKeys("Films"));
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        return ReadFile(UserData() / "sources.xml").find("<lockmode>1</lockmode>") !=
               std::string::npos;
      },
      20s))
      << Log();
  EXPECT_EQ("404", status()) << link;
}

// Playlists, stream files and stacks in the open source that lead to the
// locked source's film: a client's Player.Open or Playlist.Add of each is
// refused, a playlist nested deeper than the request is queued but its film
// refused as it plays, and a playlist of the open film plays. A stream file
// into the locked source is no film of the open source's library.
TEST_F(ParentalLocksOnDisplayTest, NoPlaylistOrStreamFileLeadsAClientIntoALockedSource)
{
  const auto [kids, parents] = apptest::WriteKidsAndParents(
      m_root.Root(), UserData(),
      [&](const std::string& colour) { return ColourFilm(colour + ".mkv", {colour}, 3); });
  const std::string film = parents + "Film.mkv";
  m_root.Write("media/kids/leak.m3u", film + "\n");
  m_root.Write("media/kids/rel.m3u", "../parents/Film.mkv\n");
  m_root.Write("media/kids/leak.strm", film + "\n");
  m_root.Write("media/kids/outer.m3u", kids + "leak.m3u\n");
  m_root.Write("media/kids/open.m3u", kids + "Cartoon.mkv\n");
  m_root.Write("media/kids/open.strm", kids + "Cartoon.mkv\n");
  ASSERT_TRUE(UseLocalMovieScraper(m_root.Root(), UserData(), kids));
  MasterLock();
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();

  const auto file = [](const std::string& path) {
    return R"({"item":{"file":")" + path + R"("}})";
  };
  const std::pair<std::string, std::string> refused[] = {
      {"Player.Open", file(kids + "leak.m3u")},
      {"Player.Open", file(kids + "rel.m3u")},
      {"Player.Open", file(kids + "leak.strm")},
      {"Player.Open", file("stack://" + kids + "Cartoon.mkv , " + film)},
      {"Playlist.Add", R"({"playlistid":1,"item":{"file":")" + kids + R"(leak.strm"}})"},
  };
  for (const auto& [method, params] : refused)
  {
    SCOPED_TRACE(method + " " + params);
    const CVariant reply = Call(method, params);
    EXPECT_EQ(-32602, reply["error"]["code"].asInteger()) << apptest::Compact(reply);
  }
  const std::string refusal = "refused " + film + ", asked for by ";
  const size_t refusals = Times(refusal);
  EXPECT_GE(refusals, 3u) << Log();

  // Queued by the client, the nested playlist's film is refused when the
  // queue plays it.
  EXPECT_EQ("OK", Call("Playlist.Add",
                       R"({"playlistid":1,"item":{"file":")" + kids + R"(outer.m3u"}})")["result"]
                      .asString());
  EXPECT_EQ("OK", Call("Player.Open", R"({"item":{"playlistid":1}})")["result"].asString());
  EXPECT_TRUE(LogShows(refusal, refusals + 1)) << Log();

  // The open film's playlist plays.
  EXPECT_EQ("OK", Call("Player.Open", file(kids + "open.m3u"))["result"].asString());
  EXPECT_TRUE(LogShows("Opening: " + kids + "Cartoon.mkv")) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return Playing(); }, 30s)) << Log();
  Call("Player.Stop", R"({"playerid":1})");
  EXPECT_EQ(std::string::npos, Log().find("Opening: " + film)) << Log();

  // Scanned, the open stream file is a film, the one into the locked
  // source is not.
  Call("VideoLibrary.Scan", R"({"showdialogs":false})");
  ASSERT_TRUE(LogShows("VideoInfoScanner: Finished scan.", 1, 120s)) << Log();
  const CVariant movies = Call("VideoLibrary.GetMovies", R"({"properties":["file"]})");
  std::vector<std::string> files;
  for (unsigned int i = 0; i < movies["result"]["movies"].size(); ++i)
    files.push_back(movies["result"]["movies"][i]["file"].asString());
  EXPECT_NE(std::find(files.begin(), files.end(), kids + "open.strm"), files.end())
      << apptest::Compact(movies);
  EXPECT_EQ(std::find(files.begin(), files.end(), kids + "leak.strm"), files.end())
      << apptest::Compact(movies);
}

// The parent's favourites at the screen: one on the locked source's top and
// one that plays its film ask the source's code (cancelled, nothing is
// listed or played; given, the film plays and the source stays open for the
// sitting), and ".." from one on the open source's top leads to the
// sources list.
TEST_F(ParentalLocksOnDisplayTest, AFavouriteIntoALockedSourceAsksItsCode)
{
  const std::string kids = m_root.Path("media/kids") + "/";
  const std::string parents = m_root.Path("media/parents") + "/";
  ASSERT_NO_FATAL_FAILURE(Film(kids + "Cartoon.mkv"));
  ASSERT_NO_FATAL_FAILURE(Film(parents + "Late/Night Raid.mkv"));
  MasterLock();
  apptest::WriteVideoSources(UserData(), {{"Kids", kids}, {"Parents", parents, true}});
  testsupport::WriteFile(
      UserData() / "favourites.xml",
      "<favourites><favourite name=\"Kids top\">ActivateWindow(Videos,&quot;" + kids +
          "&quot;,return)</favourite><favourite name=\"Grown folder\">ActivateWindow(Videos,"
          "&quot;" +
          parents + "&quot;,return)</favourite><favourite name=\"Night Raid\">PlayMedia(&quot;" +
          parents + "Late/Night Raid.mkv&quot;)</favourite></favourites>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();

  ASSERT_NO_FATAL_FAILURE(OpenFavourite("Kids top"));
  ASSERT_TRUE(testsupport::Eventually([&] { return FolderPath() == kids; }, 20s))
      << FolderPath() << Log();
  ASSERT_NO_FATAL_FAILURE(GoUp());
  EXPECT_EQ("sources://video/", FolderPath());
  ASSERT_TRUE(BackToHome());

  // Cancelled, nothing of the locked source is listed or played.
  for (const char* favourite : {"Grown folder", "Night Raid"})
  {
    SCOPED_TRACE(favourite);
    const size_t asked = CodesAsked();
    ASSERT_NO_FATAL_FAILURE(OpenFavourite(favourite));
    ASSERT_TRUE(AsksACode(asked)) << Log();
    Key("Escape");
    ASSERT_TRUE(testsupport::Eventually([&] { return !Active("numericinput"); }, 20s));
    ASSERT_TRUE(BackToHome());
  }
  EXPECT_EQ(std::string::npos, Log().find("GetDirectory (" + parents + ")")) << Log();
  EXPECT_EQ(std::string::npos, Log().find("Opening: " + parents)) << Log();

  // Given, the film plays; the folder then opens without asking again.
  size_t asked = CodesAsked();
  ASSERT_NO_FATAL_FAILURE(OpenFavourite("Night Raid"));
  ASSERT_TRUE(AsksACode(asked)) << Log();
  TypeCode(SourceCode);
  EXPECT_TRUE(LogShows("Opening: " + parents + "Late/Night Raid.mkv")) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return Playing(); }, 30s)) << Log();
  Call("Player.Stop", R"({"playerid":1})");
  ASSERT_TRUE(BackToHome());
  asked = CodesAsked();
  ASSERT_NO_FATAL_FAILURE(OpenFavourite("Grown folder"));
  EXPECT_TRUE(testsupport::Eventually([&] { return FolderPath() == parents; }, 20s))
      << FolderPath() << Log();
  EXPECT_EQ(asked, CodesAsked());
}
