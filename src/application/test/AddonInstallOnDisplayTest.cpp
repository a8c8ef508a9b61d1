// Installing from a repository in the built program on a display of its
// own: Home's Add-ons entry, Install from repository, the repository's video
// category and an add-on's information dialog start the install; the item
// shows its percentage while a python3 server sends the package slowly, the
// root offers the downloading folder only while an install runs, and a
// downloading item answered with yes stops its install.

#include "application/test/AddonBrowserOnDisplay.h"
#include "testsupport/LoopbackListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-addoninstall";

// The repository's tree, and a server that sends each package's body in
// fifty pieces over the seconds given for it.
constexpr const char* Server = R"(
import hashlib, http.server, io, os, sys, time, zipfile
root, portfile = sys.argv[1], sys.argv[2]
paces = {}
def descriptor(id, name, version):
    return ('<addon id="%s" version="%s" name="%s" provider-name="Tester">'
            '<extension point="vrin.python.pluginsource" library="default.py">'
            '<provides>video</provides></extension>'
            '<extension point="vrin.addon.metadata"><platform>all</platform>'
            '<summary>Offered for tests</summary></extension></addon>' % (id, version, name))
def package(id, name, version, seconds):
    folder = os.path.join(root, 'data', id)
    os.makedirs(folder, exist_ok=True)
    zipname = '%s-%s.zip' % (id, version)
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, 'w', zipfile.ZIP_STORED) as z:
        z.writestr(id + '/addon.xml', descriptor(id, name, version))
        z.writestr(id + '/default.py', '# ' + id + '\n')
        z.writestr(id + '/resources/filler.bin', os.urandom(512 * 1024))
    data = buffer.getvalue()
    open(os.path.join(folder, zipname), 'wb').write(data)
    open(os.path.join(folder, zipname + '.md5'), 'w').write(
        hashlib.md5(data).hexdigest() + '  ' + zipname + '\n')
    paces['/data/%s/%s' % (id, zipname)] = seconds
    return descriptor(id, name, version)
offered = [package('plugin.video.alpha', 'Alpha', '1.0.0', 12),
           package('plugin.video.beta', 'Beta', '1.0.0', 300)]
index = '<?xml version="1.0" encoding="UTF-8"?>\n<addons>\n' + '\n'.join(offered) + '\n</addons>\n'
open(os.path.join(root, 'addons.xml'), 'w').write(index)
open(os.path.join(root, 'addons.xml.md5'), 'w').write(hashlib.md5(index.encode()).hexdigest())
class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)
    def log_message(self, *args):
        pass
    def do_GET(self):
        seconds = paces.get(self.path.split('?')[0])
        if seconds is None:
            return super().do_GET()
        data = open(os.path.join(root, self.path.split('?')[0].lstrip('/')), 'rb').read()
        self.send_response(200)
        self.send_header('Content-Type', 'application/zip')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        piece = (len(data) + 49) // 50
        try:
            for at in range(0, len(data), piece):
                self.wfile.write(data[at:at + piece])
                self.wfile.flush()
                time.sleep(seconds / 50)
        except (BrokenPipeError, ConnectionResetError):
            pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
open(portfile + '.part', 'w').write(str(server.server_address[1]))
os.rename(portfile + '.part', portfile)
server.serve_forever()
)";

class AddonInstallOnDisplayTest : public AddonBrowserOnDisplayTest
{
protected:
  void SetUp() override
  {
    AddonBrowserOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    fs::create_directories(Shots);
  }

  bool Bool(const std::string& condition)
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_port,
        {R"({"jsonrpc":"2.0","id":1,"method":"VRIN.GetInfoBooleans","params":{"booleans":[")" +
         condition + "\"]}}"},
        m_root.Path("requests.json"));
    return apptest::Json(replies[0u].asString())["result"][condition].asBoolean();
  }
  bool LabelIs(const std::string& info, const std::string& value,
               std::chrono::milliseconds limit = 20s)
  {
    return testsupport::Eventually([&] { return Label(info) == value; }, limit);
  }

  // Right until the control has the focus, which most presses reach. Each
  // press waits for the focus to move; one that a dialog still opening
  // drops is pressed again.
  bool FocusByRight(int control, int most)
  {
    const std::string focused = "Control.HasFocus(" + std::to_string(control) + ")";
    return apptest::PressUntil(
        m_port, m_root.Path("requests.json"), [&] { Key("Right"); }, [&] { return Bool(focused); },
        2 * most + 1);
  }

  // The listing's item shows the info's value.
  bool Shows(int item, const std::string& info, const std::string& value)
  {
    return LabelIs("Container.ListItemAbsolute(" + std::to_string(item) + ")." + info, value);
  }

  // Only the root listing has no parent item.
  bool AtRoot(std::chrono::milliseconds limit = 2s)
  {
    return testsupport::Eventually(
        [&] {
          return Label("Container.NumItems") != "0" &&
                 Label("Container.ListItemAbsolute(0).Label") != "..";
        },
        limit);
  }

  // Back to the root listing.
  bool Root()
  {
    for (int i = 0; i < 6; ++i)
    {
      if (AtRoot())
        return true;
      Key("BackSpace");
    }
    return false;
  }

  bool RootShowsDownloading()
  {
    for (int i = 0; i < 8; ++i)
      if (Label("Container.ListItemAbsolute(" + std::to_string(i) + ").Label") == "Downloading")
        return true;
    return false;
  }

  // From the root into the repository's video category, focused on the add-on.
  void OpenOffer(const std::string& id)
  {
    Key("Home");
    ASSERT_TRUE(FocusItem("Label", "Add-on repositories"))
        << Label("Container.ListItem.Label") << " " << Label("Container.ListItem.FolderPath") << " "
        << Label("Container.NumItems") << " " << Label("System.CurrentControlId");
    // With one repository its categories show at once.
    ASSERT_TRUE(Enter("addons://repos/")) << Log();
    // The repository's listing has a parent item, unlike the root.
    ASSERT_TRUE(Shows(0, "Label", "..")) << Log();
    ASSERT_TRUE(FocusItem("Label", "Video add-ons"))
        << Label("Container.ListItem.Label") << " " << Label("Container.NumItems") << Log();
    ASSERT_TRUE(Enter("addons://repository.test/vrin.addon.video/")) << Log();
    ASSERT_TRUE(Shows(1, "Property(Addon.ID)", "plugin.video.alpha")) << Log();
    ASSERT_TRUE(FocusItem("Property(Addon.ID)", id)) << Label("Container.ListItem.Label");
  }

  // Return opens the information dialog, whose install button starts it.
  void InstallFromInfo(size_t opened)
  {
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogAddonInfo.xml) ------", opened)) << Log();
    ASSERT_TRUE(FocusByRight(6, 4)) << Label("System.CurrentControlId");
    Capture(m_xvfb.Display(), Shots / ("info-" + std::to_string(opened) + ".png"));
    ASSERT_TRUE(Bool("Control.HasFocus(6)")) << Label("System.CurrentControlId");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Deinit (DialogAddonInfo.xml) ------", opened)) << Log();
  }

  fs::path Installed(const std::string& id) const
  {
    return m_root / "home/.local/share/Mivo/addons" / id / "addon.xml";
  }

  // The repository served, the program started and Home's Add-ons entry
  // (its sixth) opened.
  void OpenTheBrowser()
  {
    const fs::path served = m_root / "served";
    fs::create_directories(served);
    m_root.Write("server.py", Server);
    m_server.emplace(std::vector<std::string>{"/usr/bin/python3", m_root.Path("server.py"),
                                              served.string(), m_root.Path("port")});
    ASSERT_TRUE(m_server->Started());
    ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(m_root / "port"); },
                                        std::chrono::seconds(30)));
    const std::string url = "http://127.0.0.1:" + ReadFile(m_root / "port") + "/";
    const fs::path repository = m_root / "home/.local/share/Mivo/addons/repository.test";
    fs::create_directories(repository);
    testsupport::WriteFile(
        repository / "addon.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addon id=\"repository.test\" "
        "version=\"1.0.0\" "
        "name=\"Test Repository\" provider-name=\"Tester\">"
        "<extension point=\"vrin.addon.repository\" name=\"Test\"><dir>"
        "<info compressed=\"false\">" +
            url + "addons.xml</info><checksum>" + url +
            "addons.xml.md5</checksum><datadir zip=\"true\">" + url +
            "data</datadir><hashes>true</hashes></dir></extension>"
            "<extension point=\"vrin.addon.metadata\"><platform>all</platform></extension>"
            "</addon>");

    m_program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(m_program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
    // The repository is checked at the start, in the background.
    ASSERT_TRUE(LogShows("CRepositoryUpdater: done.", 1, 60s)) << Log();

    // Home's sixth entry is Add-ons.
    for (int i = 0; i < 5; ++i)
      Key("Down");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (AddonBrowser.xml) ------")) << Log();
    ASSERT_TRUE(AtRoot(20s)) << Log();
    EXPECT_FALSE(RootShowsDownloading());
  }

  std::optional<CRunning> m_server;
  std::optional<CRunning> m_program;
};
TEST_F(AddonInstallOnDisplayTest, HomeOpensTheBrowserOverTheRepositoryCheckedAtStartUp)
{
  ASSERT_NO_FATAL_FAILURE(OpenTheBrowser());
  // User, repositories, install from zip, search and manage; nothing downloads.
  EXPECT_TRUE(LabelIs("Container.NumItems", "5"));
  EXPECT_FALSE(RootShowsDownloading());
  std::string offered;
  testsupport::RunToolForOutput({"sqlite3", (UserData() / "Database/Addons20.db").string(),
                                 "SELECT addonID FROM addon ORDER BY addonID"},
                                offered, true);
  EXPECT_EQ("plugin.video.alpha\nplugin.video.beta\n", offered);
  Key("Home");
  ASSERT_TRUE(FocusItem("Label", "Add-on repositories"));
  Key("Return");
  EXPECT_TRUE(LogShows("CGUIMediaWindow::GetDirectory (addons://repos/)")) << Log();
}

TEST_F(AddonInstallOnDisplayTest, InstallsFromTheRepositoryShowingProgressAndCancels)
{
  ASSERT_NO_FATAL_FAILURE(OpenTheBrowser());
  ASSERT_NO_FATAL_FAILURE(OpenOffer("plugin.video.alpha"));
  ASSERT_NO_FATAL_FAILURE(InstallFromInfo(1));

  // The item shows the percentage while the package arrives, and then the
  // add-on is installed.
  std::vector<int> seen;
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        const std::string status = Label("Container.ListItem.Label2");
        int percent = -1;
        char sign = 0;
        if (std::sscanf(status.c_str(), "Downloading %d%c", &percent, &sign) == 2 && sign == '%' &&
            (seen.empty() || seen.back() != percent))
          seen.push_back(percent);
        return fs::exists(Installed("plugin.video.alpha"));
      },
      90s))
      << Log();
  Capture(m_xvfb.Display(), Shots / "installed.png");
  ASSERT_GE(seen.size(), 2U) << Log();
  // The fetch's percentages rise; the dependency phase after it counts from 0.
  const auto peak = std::max_element(seen.begin(), seen.end());
  EXPECT_TRUE(std::is_sorted(seen.begin(), peak + 1)) << testing::PrintToString(seen);
  EXPECT_GE(*peak, 50) << testing::PrintToString(seen);
  EXPECT_LT(seen.front(), 100);
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return Label("Container.ListItem.Label2").find("Downloading") == std::string::npos; },
      20s));
  ASSERT_TRUE(Root()) << Log();
  EXPECT_FALSE(RootShowsDownloading());

  // The second package comes too slowly to finish: the root offers the
  // downloading folder, and its item answered with yes stops the install.
  ASSERT_NO_FATAL_FAILURE(OpenOffer("plugin.video.beta"));
  ASSERT_NO_FATAL_FAILURE(InstallFromInfo(2));
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return Label("Container.ListItem.Label2").starts_with("Downloading"); }, 30s))
      << Log();
  ASSERT_TRUE(Root()) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return RootShowsDownloading(); }, 10s));
  Capture(m_xvfb.Display(), Shots / "downloading.png");
  Key("End");
  ASSERT_TRUE(LabelIs("Container.ListItem.Label", "Downloading"));
  Key("Return");
  // The downloading folder is the window's own listing, with its parent item.
  ASSERT_TRUE(LabelIs("Container.ListItemAbsolute(0).Label", "..")) << Log();
  ASSERT_TRUE(Shows(1, "Property(Addon.ID)", "plugin.video.beta")) << Log();
  ASSERT_TRUE(FocusItem("Property(Addon.ID)", "plugin.video.beta"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------")) << Log();
  ASSERT_TRUE(FocusByRight(11, 2)) << Label("System.CurrentControlId");
  Capture(m_xvfb.Display(), Shots / "cancel.png");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogYesNo.xml) ------")) << Log();
  ASSERT_TRUE(Root()) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return !RootShowsDownloading(); }, 20s)) << Log();
  EXPECT_FALSE(fs::exists(Installed("plugin.video.beta")));
  EXPECT_TRUE(fs::exists(Installed("plugin.video.alpha")));
}

} // namespace
