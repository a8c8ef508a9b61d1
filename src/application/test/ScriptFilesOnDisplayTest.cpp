// An add-on's script in the built program, started from a key: its add-on
// object, the file module on local files, zip://, http:// and smb://, and
// the window it sees on top, each checked against Python's own answer.

#include "application/test/PlaybackOnDisplay.h"
#include "filesystem/Directory.h"
#include "paths/URL.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/SambaServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace playbacktest;

namespace
{

// Drives the built program from outside: a fixture lays out files, servers and two add-ons, then
// starts the program twice and presses F5 to run the probe script. Test and script talk only
// through files. config.json tells the script where everything is, .ready and .done files keep the
// two in step for the pictures, and probe.json carries the answers back. A separate Python run of
// check.py then judges those answers, and its printed verdict is what the test compares.
// Everything the script reads has to be in place before the second start.
const fs::path Data = fs::path(PEMTAR_TEST_DATA) / "scriptfiles";

void Put(const fs::path& path, const std::string& content)
{
  // Folders that exist already are left as they are, so callers can write to any depth under the
  // work or add-on folder without preparing it.
  fs::create_directories(path.parent_path());
  testsupport::WriteFile(path, content);
}

class ScriptFilesOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  // The last folder carries the same name as the id given to WriteAddon and to RunScript in the
  // keymap; change them together.
  fs::path AddonFolder() const { return m_root / "home/.local/share/Mivo/addons/script.probe"; }

  void WriteAddon(const fs::path& folder, const std::string& id, const std::string& version)
  {
    // The id and version go into the XML unescaped, so they must hold no quotes, ampersands or
    // angle brackets.
    Put(folder / "addon.xml",
        "<addon id=\"" + id + "\" version=\"" + version + "\" name=\"Probe " + id +
            "\" provider-name=\"Probe Maker\">"
            "<extension point=\"vrin.python.script\" library=\"probe.py\"/>"
            "<extension point=\"vrin.addon.metadata\"><platform>all</platform>"
            "<summary>Asks the modules</summary><description>Compares answers</description>"
            "<disclaimer>Test only</disclaimer></extension></addon>");
  }

  // Each state's picture, taken when the script says it shows, lets it on.
  void Shoot(const fs::path& shots, const std::string& state) const
  {
    // For the state "videos" this waits for videos.ready, and the script's side of the exchange
    // ends with videos.done. A failed ASSERT leaves only this helper, which is why callers wrap it
    // in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(testsupport::Eventually(
        [&] { return fs::exists(m_root / "work" / (state + ".ready")); }, 60s))
        << Log();
    std::this_thread::sleep_for(1500ms);
    Capture(m_xvfb.Display(), shots / (state + ".png"));
    // Written only after the capture: an earlier .done would let the script move on while the
    // picture is still being taken.
    Put(m_root / "work" / (state + ".done"), "");
  }
};

TEST_F(ScriptFilesOnDisplayTest, AnAddonScriptReadsItsAddonAndFilesAsPythonDoes)
{
  // These are run as separate programs, so a machine without one skips the test instead of failing
  // it.
  for (const char* tool : {"sqlite3", "xmllint", "truncate"})
    if (!testsupport::HaveTool(tool))
      GTEST_SKIP() << tool << " is not installed";
  const fs::path work = m_root / "work";
  fs::create_directories(work / "tree/alpha");
  fs::create_directories(work / "tree/beta");
  Put(work / "tree/gamma.txt", "g");
  // A file of 4 GiB and 4 bytes that takes no room (cut to 32 bits its
  // length would be 4), and one owned by ids above 16 bits.
  ASSERT_EQ(0,
            testsupport::RunTool({"truncate", "-s", "4294967300", (work / "sparse.bin").string()}));
  std::string tail = "tail";
  {
    // Opened with r+b because w would cut the file to nothing. Four bytes before the end is offset
    // 4294967296, exactly 4 GiB, so a reader whose position is cut to 32 bits would land at 0 and
    // find zeros instead of "tail".
    std::FILE* file = std::fopen((work / "sparse.bin").c_str(), "r+b");
    ASSERT_NE(nullptr, file);
    std::fseek(file, -4, SEEK_END);
    std::fwrite(tail.data(), 1, tail.size(), file);
    std::fclose(file);
  }
  Put(work / "owned.bin", "owned");
  // Only root may give a file away. Cut to 16 bits, 100000 would read as 34464 and 100001 as
  // 34465; without root the file keeps the ids of the user running the test.
  const bool root = geteuid() == 0;
  if (root)
  {
    ASSERT_EQ(0, chown((work / "owned.bin").c_str(), 100000, 100001));
  }

  // One source, served three ways: zipped by Python, by nginx, by Samba.
  std::string source;
  // The low byte of each value is kept: 0, then 989 gives 221, then 1979 gives 187. The content so
  // has zero bytes and bytes above 127, which text handling would spoil.
  for (int i = 0; i < 3000; ++i)
    source.push_back(static_cast<char>((i * 7919) >> 3));
  Put(work / "source.bin", source);
  const std::string zipper = "import zipfile, sys\n"
                             "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                             "  z.write(sys.argv[2], 'inner/source.bin')\n";
  ASSERT_EQ(0,
            testsupport::RunTool({"/usr/bin/python3", "-c", zipper, (work / "source.zip").string(),
                                  (work / "source.bin").string()}));
  // The slow folder's 48 KiB take three seconds.
  testsupport::CNginxServer nginx("location /slow/ { limit_rate 16k; }");
  ASSERT_TRUE(nginx.Running());
  Put(nginx.Root() / "source.bin", source);
  Put(nginx.Root() / "slow/data.bin", std::string(48 << 10, 's'));
  testsupport::CSambaServer& samba = testsupport::CSambaServer::Shared();
  // The archive's own path is encoded so that its slashes stay apart from those of the entry
  // inside it, inner/source.bin, the name the zipper gave it.
  std::string urls = "{\"zip\": \"zip://" + CURL::Encode((work / "source.zip").string()) +
                     "/inner/source.bin\", \"http\": \"" + nginx.Url("source.bin") + "\"";
  std::string share;
  // Without Samba the smb and share keys are left out of the configuration and the rest of the
  // test still runs.
  if (samba.Running())
  {
    Put(samba.GuestFolder() / "source.bin", source);
    fs::create_directories(samba.GuestFolder() / "one");
    fs::create_directories(samba.GuestFolder() / "two");
    urls += ", \"smb\": \"" + samba.Url(samba.GuestShare() + "/source.bin") + "\"";
    // Begins with a comma because it is pasted into the middle of config.json's object; left
    // empty, it adds nothing there. It names one folder twice, by URL and by local path.
    share = ", \"share\": \"" + samba.Url(samba.GuestShare() + "/") + "\", \"shareFolder\": \"" +
            samba.GuestFolder().string() + "\"";
  }
  urls += "}";

  const std::string secret = "pass-3f9a1c";
  WriteAddon(AddonFolder(), "script.probe", "2:1.4.0-3");
  fs::copy_file(Data / "probe.py", AddonFolder() / "probe.py");
  Put(AddonFolder() / "resources/settings.xml",
      "<settings><setting id=\"k\" type=\"text\" default=\"default\"/>"
      "<setting id=\"secret\" type=\"text\" option=\"hidden\"/></settings>");
  // The bytes ff and fe can't occur in valid UTF-8, so string 30001 makes the program deal with a
  // broken language file.
  Put(AddonFolder() / "resources/language/resource.language.en_gb/strings.po",
      "msgid \"\"\nmsgstr \"\"\n\n"
      "msgctxt \"#30000\"\nmsgid \"Probe text\"\nmsgstr \"\"\n\n"
      "msgctxt \"#30001\"\nmsgid \"bad \xff\xfe bytes\"\nmsgstr \"\"\n");
  Put(AddonFolder() / "config.json",
      "{\"work\": \"" + work.string() + "\", \"sparse\": \"" + (work / "sparse.bin").string() +
          "\", \"owned\": \"" + (work / "owned.bin").string() + "\", \"source\": \"" +
          (work / "source.bin").string() + "\", \"slow\": \"" + nginx.Url("slow/data.bin") +
          "\", \"urls\": " + urls + share +
          ", \"id\": \"script.probe\", \"disabled\": \"script.off\", "
          "\"secret\": \"" +
          secret + "\"}");
  WriteAddon(m_root / "home/.local/share/Mivo/addons/script.off", "script.off", "1.0.0");
  // autoexec.py belongs to no add-on and asks for one without an id. Whatever comes of it, an
  // object or an exception, is written down for check.py.
  Put(UserData() / "autoexec.py",
      "import json, vrinaddon\n"
      "try:\n  vrinaddon.Addon()\n  seen = 'made'\n"
      "except Exception as e:\n  seen = ['raised', type(e).__name__, str(e)]\n"
      "json.dump(seen, open(r'" +
          (work / "autoexec.json").string() + "', 'w'))\n");
  Put(UserData() / "keymaps/probe.xml", "<keymap><global><keyboard><f5>RunScript(script.probe)</f5>"
                                        "</keyboard></global></keymap>");

  // A first start makes the add-on database, in which one add-on is then
  // disabled as the add-on browser would.
  ASSERT_EQ(0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true,
                                    std::chrono::seconds(60)));
  const fs::path database = UserData() / "Database/Addons20.db";
  ASSERT_TRUE(fs::exists(database)) << Log();
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", database.string(),
                                     "INSERT INTO disabled (addonID) VALUES ('script.off')"}));
  // A copy left by the first start would satisfy the wait below before the second start's
  // autoexec.py has run.
  fs::remove(work / "autoexec.json");

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(work / "autoexec.json"); }, 30s))
      << Log();
  ASSERT_TRUE(FindWindow());
  Key("F5");
  const fs::path shots = "/tmp/shots-pyaddon";
  fs::create_directories(shots);
  // The order of the two states must be the order in which the script shows them, as each waits
  // for its own .done.
  ASSERT_NO_FATAL_FAILURE(Shoot(shots, "videos"));
  ASSERT_NO_FATAL_FAILURE(Shoot(shots, "yesno"));
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(work / "probe.json"); }, 60s))
      << Log();

  std::string verdict;
  testsupport::RunToolForOutput(
      {"/usr/bin/python3", (Data / "check.py").string(), (work / "probe.json").string(),
       AddonFolder().string(), "special://profile/addon_data/script.probe/",
       (UserData() / "addon_data/script.probe/settings.xml").string(),
       (work / "owned.bin").string(), secret, (work / "autoexec.json").string()},
      verdict);
  EXPECT_EQ("ok\n", verdict);
  // Setting values may be passwords: never in the log.
  EXPECT_EQ(std::string::npos, Log().find(secret));
  // Reading and writing for the owner and nothing for anyone else, since the file can hold the
  // hidden setting.
  EXPECT_EQ(0600,
            static_cast<int>(
                fs::status(UserData() / "addon_data/script.probe/settings.xml").permissions() &
                fs::perms::all));
  EXPECT_EQ("keep", ReadFile(work / "outside/keep.txt"));
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

} // namespace
