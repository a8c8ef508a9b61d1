// The program as a user starts it: the built binary under a private home,
// runtime folder and installation folder, on a private X server.

#include "addons/test/AddonDatabaseSchema.h"
#include "application/ServiceWiring.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/ScriptAddon.h"
#include "filesystem/protocols/ScriptInvocationServices.h"
#include "platform/win32/SoundDeviceMonitor.h"
#include "platform/win32/test/SoundEventQueue.h"
#include "testsupport/AddonFixtures.h"
#include "testsupport/EventServerPort.h"
#include "testsupport/Eventually.h"
#include "testsupport/JsonRpcPort.h"
#include "testsupport/LogCapture.h"
#include "testsupport/LoopbackListener.h"
#include "testsupport/MariaDbServer.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/Xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <ifaddrs.h>
#include <initializer_list>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <optional>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using apptest::Hex;
using testsupport::CountOf;
using testsupport::ReadFile;

namespace
{

// The machine's name as the start-up report must give it.
std::string HostName()
{
  char name[129] = {};
  gethostname(name, sizeof(name) - 1);
  return name;
}

std::string BinaryPath()
{
#ifdef PEMTAR_BINARY
  return PEMTAR_BINARY;
#else
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / "../../pemtar").lexically_normal().string();
#endif
}

// One start of the program; killed by its pid if a test leaves it running.
class CProgram
{
public:
  // blockStopSignals: the program starts with SIGTERM and SIGINT blocked, so
  // that one sent while it is still being loaded waits for its own code.
  CProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment,
           const fs::path& outputFolder, const std::string& name, bool blockStopSignals = false,
           const std::string& binary = BinaryPath())
      : m_stdout(outputFolder / (name + ".out")), m_stderr(outputFolder / (name + ".err"))
  {
    for (const std::string& variable : environment)
    {
      if (variable.starts_with("HOME="))
      {
        testsupport::LetJsonRpcTakeAnyPort(std::filesystem::path(variable.substr(5)) /
                                           ".local/share/Mivo/userdata");
      }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_stdout.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_stderr.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argv = {binary};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& arg : argv)
      argp.push_back(arg.data());
    argp.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (std::string& entry : env)
      envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (blockStopSignals)
    {
      sigset_t blocked;
      sigemptyset(&blocked);
      sigaddset(&blocked, SIGTERM);
      sigaddset(&blocked, SIGINT);
      posix_spawnattr_setsigmask(&attributes, &blocked);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    if (posix_spawn(&m_pid, argp[0], &actions, &attributes, argp.data(), envp.data()) != 0)
      m_pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }

  ~CProgram()
  {
    if (m_pid > 0 && !m_exitCode)
    {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }

  CProgram(const CProgram&) = delete;
  CProgram& operator=(const CProgram&) = delete;

  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }

  // The exit code (a killed process gives 128 + signal); none on time-out.
  std::optional<int> Wait(std::chrono::milliseconds limit = 60s)
  {
    if (m_exitCode || m_pid <= 0)
      return m_exitCode;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (true)
    {
      const pid_t done = waitpid(m_pid, &status, WNOHANG);
      if (done == m_pid)
        break;
      if (done < 0 || std::chrono::steady_clock::now() > deadline)
        return std::nullopt;
      std::this_thread::sleep_for(10ms);
    }
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m_exitCode;
  }

  std::string Out() const { return ReadFile(m_stdout); }
  std::string Err() const { return ReadFile(m_stderr); }

private:
  fs::path m_stdout;
  fs::path m_stderr;
  pid_t m_pid = -1;
  std::optional<int> m_exitCode;
};

// What a window manager's close button does: WM_DELETE_WINDOW to the window.
// libX11 is loaded at run time so the test binary links nothing of X.
bool SendDeleteWindow(const std::string& display, unsigned long window)
{
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr)
    return false;
  auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto internAtom = reinterpret_cast<Atom (*)(Display*, const char*, int)>(
      dlsym(x11, "XInternAtom"));
  auto sendEvent = reinterpret_cast<int (*)(Display*, Window, int, long, XEvent*)>(
      dlsym(x11, "XSendEvent"));
  auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
  auto closeDisplay = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
  bool sent = false;
  if (openDisplay && internAtom && sendEvent && flush && closeDisplay)
  {
    if (Display* connection = openDisplay(display.c_str()))
    {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = internAtom(connection, "WM_PROTOCOLS", 0);
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(internAtom(connection, "WM_DELETE_WINDOW", 0));
      event.xclient.data.l[1] = CurrentTime;
      sent = sendEvent(connection, window, 0, NoEventMask, &event) != 0;
      flush(connection);
      closeDisplay(connection);
    }
  }
  dlclose(x11);
  return sent;
}

// A skin whose Home window holds two buttons (2 above 3) that light up when
// focused and open user window 11234, a red screen, when clicked.
void WriteKeyTestSkin(const fs::path& addons)
{
  std::error_code ignored;
  fs::remove_all(addons / "skin.pemtar", ignored);
  const std::string button = R"(<control type="button" id="%ID%">
      <left>160</left><top>%TOP%</top><width>320</width><height>160</height>
      <texturefocus>focus.png</texturefocus><texturenofocus>nofocus.png</texturenofocus>
      <onup>%OTHER%</onup><ondown>%OTHER%</ondown><onclick>ActivateWindow(11234)</onclick>
    </control>)";
  const auto make = [&](const char* id, const char* top, const char* other) {
    std::string text = button;
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"%ID%", id}, {"%TOP%", top}, {"%OTHER%", other}})
      for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
        text.replace(at, key.size(), value);
    return text;
  };
  const fs::path skin = testsupport::WriteSkin(
      addons, "skin.pemtar",
      {{"720p/custom_second.xml",
        R"(<window id="1234"><controls><control type="image"><left>0</left><top>0</top>)"
        R"(<width>1280</width><height>720</height><texture>second.png</texture>)"
        "</control></controls></window>"}});
  testsupport::WriteAddonFile(skin / "720p/Home.xml",
                              "<window><defaultcontrol>2</defaultcontrol><controls>" +
                                  make("2", "120", "3") + make("3", "440", "2") +
                                  "</controls></window>");
  testsupport::WriteAddonFile(skin / "media/focus.png", testsupport::SolidPng(8, 8, 255, 255, 255));
  testsupport::WriteAddonFile(skin / "media/nofocus.png", testsupport::SolidPng(8, 8, 64, 64, 64));
  testsupport::WriteAddonFile(skin / "media/second.png", testsupport::SolidPng(8, 8, 200, 0, 0));
}

// The screen of the display as RGB bytes, row by row.
struct CScreen
{
  int width = 0;
  int height = 0;
  std::string rgb;

  // What shows at a point given as fractions of the screen: "lit" (a
  // focused button, pulsing), "dark" (an unfocused one), "red" (the second
  // window), "black" (nothing) or "other".
  std::string At(double x, double y) const
  {
    const std::optional<std::array<int, 3>> pixel = Pixel(x, y);
    if (!pixel)
      return "none";
    const auto [r, g, b] = *pixel;
    if (r > 150 && g > 150 && b > 150)
      return "lit";
    if (r > 150 && g < 40 && b < 40)
      return "red";
    if (r < 20 && g < 20 && b < 20)
      return "black";
    if (r < 100 && g < 100 && b < 100)
      return "dark";
    return "other";
  }

  // Red, green and blue at a point given as fractions of the screen.
  std::optional<std::array<int, 3>> Pixel(double x, double y) const
  {
    const size_t offset =
        (static_cast<size_t>(y * height) * width + static_cast<size_t>(x * width)) * 3;
    if (offset + 2 >= rgb.size())
      return std::nullopt;
    return std::array<int, 3>{static_cast<unsigned char>(rgb[offset]),
                              static_cast<unsigned char>(rgb[offset + 1]),
                              static_cast<unsigned char>(rgb[offset + 2])};
  }
};

CScreen Capture(const std::string& display, const fs::path& shot)
{
  CScreen screen;
  testsupport::RunTool({"/usr/bin/import", "-display", display, "-window", "root", shot.string()},
                       "", "", true);
  std::string size;
  testsupport::RunToolForOutput({"/usr/bin/identify", "-format", "%w %h", shot.string()}, size,
                                true);
  std::sscanf(size.c_str(), "%d %d", &screen.width, &screen.height);
  testsupport::RunToolForOutput({"/usr/bin/convert", shot.string(), "-depth", "8", "rgb:-"},
                                screen.rgb, true);
  return screen;
}

class ProcessEntryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_root.IsValid());
    fs::create_directories(m_root / "home");
    fs::create_directories(m_root / "run");
    fs::permissions(m_root / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(m_root / "install/system");
    testsupport::InstallTestSettingDefinitions(fs::path(PEMTAR_DATA_DIR) / "settings",
                                               m_root / "install/system/settings");
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "keymaps",
                                 m_root / "install/system/keymaps");
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "keyboardlayouts",
                                 m_root / "install/system/keyboardlayouts");
    fs::create_symlink(fs::path(PEMTAR_DATA_DIR) / "IRSSmap.xml",
                       m_root / "install/system/IRSSmap.xml");
    fs::create_symlink(fs::path(PEMTAR_DATA_DIR) / "playercorefactory.xml",
                       m_root / "install/system/playercorefactory.xml");
    fs::create_symlink(fs::path(PEMTAR_DATA_DIR) / "peripherals.xml",
                       m_root / "install/system/peripherals.xml");
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "shaders",
                                 m_root / "install/system/shaders");
    InstallAddons(m_root / "install/addons");
  }

  // The shipped skin and language when the tree has them, else fixtures.
  static void InstallAddons(const fs::path& addons)
  {
    fs::create_directories(addons);
    const fs::path shipped = ShippedAddons();
    for (const char* id : {"skin.pemtar", "resource.language.en_gb"})
    {
      if (fs::exists(shipped / id / "addon.xml"))
        fs::create_directory_symlink(shipped / id, addons / id);
    }
    if (!fs::exists(addons / "skin.pemtar"))
      testsupport::WriteSkin(addons, "skin.pemtar");
    if (!fs::exists(addons / "resource.language.en_gb"))
      testsupport::WriteLanguage(addons, "resource.language.en_gb", "en_GB", {{513, "Home"}});
  }

  // The add-ons as the build assembles them, when it does.
  static fs::path ShippedAddons()
  {
#ifdef PEMTAR_ADDONS_DIR
    return PEMTAR_ADDONS_DIR;
#else
    return fs::path(PEMTAR_DATA_DIR) / "addons";
#endif
  }

  static bool ShippedSkin()
  {
    return fs::exists(ShippedAddons() / "skin.pemtar/addon.xml");
  }

  std::vector<std::string> Environment(const std::string& display = "") const
  {
    std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",
        "HOME=" + m_root.Path("home"),
        "XDG_RUNTIME_DIR=" + m_root.Path("run"),
        "MIVO_HOME=" + m_root.Path("install"),
    };
    // The program draws through Mesa, whose llvmpipe threads are still about
    // at exit: the leak checker's stop-the-world tracer can crash on them and
    // fail a clean run. The in-process tests check the program's code for leaks.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                  "detect_leaks=0");
    if (const char* ubsan = std::getenv("UBSAN_OPTIONS"))
      env.push_back(std::string("UBSAN_OPTIONS=") + ubsan);
    if (!display.empty())
      env.push_back("DISPLAY=" + display);
    return env;
  }

  fs::path UserFolder() const
  {
    return m_root / "home/.local/share/Mivo";
  }
  // An advancedsettings.xml whose database element of that name sends that
  // database to the server.
  void WriteServerDatabaseSettings(const testsupport::CMariaDbServer& server,
                                   const std::string& element) const
  {
    fs::create_directories(UserFolder() / "userdata");
    testsupport::WriteFile(UserFolder() / "userdata/advancedsettings.xml",
                           "<advancedsettings><" + element + "><type>mysql</type><host>" +
                               server.Host() + "</host><port>" + server.Port() + "</port><user>" +
                               server.User() + "</user><pass>" + server.Password() + "</pass></" +
                               element + "></advancedsettings>\n");
  }

  std::string Log() const
  {
    return ReadFile(UserFolder() / "pemtar.log");
  }

  // One start as a user makes it, on the embedded defaults: up to the main
  // loop, then the stop signal, which must end it with 0.
  void StartAndStop(const std::string& name)
  {
    CProgram program({}, Environment(), m_root.Root(), name);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
    ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
    ASSERT_EQ(0, program.Wait()) << program.Err() << Log();
  }

  bool WaitForLog(const std::string& text, std::chrono::milliseconds limit = 60s) const
  {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A log that ends with the stop is the previous run's, not yet renamed.
    const auto seen = [&] {
      const std::string log = Log();
      return log.find(text) != std::string::npos &&
             log.find("application stopped...") == std::string::npos;
    };
    while (!seen())
    {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  // Window ids of the program's window (title "Pemtar") on the display.
  static std::vector<unsigned long> FindWindows(const std::string& display, bool onlyVisible)
  {
    std::vector<std::string> args = {"env", "DISPLAY=" + display, "xdotool", "search"};
    if (onlyVisible)
      args.push_back("--onlyvisible");
    args.insert(args.end(), {"--name", "^Pemtar$"});
    std::string output;
    testsupport::RunToolForOutput(args, output, true);
    std::vector<unsigned long> ids;
    size_t pos = 0;
    while (pos < output.size())
    {
      const size_t end = output.find('\n', pos);
      const std::string line = output.substr(pos, end - pos);
      if (!line.empty())
        ids.push_back(std::stoul(line));
      if (end == std::string::npos)
        break;
      pos = end + 1;
    }
    return ids;
  }

  testsupport::CTempFolder m_root{"pemtar-process"};
};

TEST_F(ProcessEntryTest, HelpAndVersionPrintAndEndBeforeAnythingStarts)
{
  struct Case
  {
    const char* option;
    const char* expected;
  };
  const Case cases[] = {
      {"--help", "Usage: pemtar [OPTION]... [FILE]...\n"},
      {"-h", "  --settings=<filename>"},
      {"--version", "16.1 Git:20161028-40bf0ca Media Center Pemtar\n"},
      {"-v", "Pemtar: a media center for the living-room screen\n"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.option);
    CProgram program({c.option}, Environment(), m_root.Root(), "info");
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(0, program.Wait());
    EXPECT_NE(std::string::npos, program.Out().find(c.expected)) << program.Out();
    EXPECT_FALSE(fs::exists(UserFolder() / "pemtar.log"));
  }
}

TEST_F(ProcessEntryTest, FailingStageShowsItsErrorAndEnds)
{
  struct Case
  {
    const char* name;
    const char* error;
    const char* detail; // on standard error, or in the log when it exists
  };
  // The terminal names the stage and the error that ended it.
  const Case cases[] = {
      {"user folder is a file", "ERROR: Unable to create application. Exiting\n",
       "Could not init logging classes. Permission errors on /"},
      {"no settings definitions", "ERROR: Unable to create application. Exiting\n",
       "Reason: Unable to load settings definitions (/"},
      {"no installation folder", "ERROR: Unable to create application. Exiting\n",
       "Reason: CApplication::Create: the installation folder /nonexistent/pemtar/ does not "
       "exist\n"},
      {"no video driver", "ERROR: Unable to create GUI. Exiting\n",
       "CApplication::Create: Unable to init windowing system"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove_all(m_root / "home", ec);
    fs::create_directories(UserFolder().parent_path());
    std::vector<std::string> env = Environment();
    const std::string which = c.name;
    if (which == "user folder is a file")
      testsupport::WriteFile(UserFolder(), "not a folder");
    if (which == "no settings definitions")
    {
      fs::create_directories(m_root / "empty-install");
      env[3] = "MIVO_HOME=" + m_root.Path("empty-install");
    }
    if (which == "no installation folder")
      env[3] = "MIVO_HOME=/nonexistent/pemtar";
    if (which == "no video driver")
      env.push_back("SDL_VIDEODRIVER=no-such-driver");

    CProgram program({}, env, m_root.Root(), "failing");
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(255, program.Wait()) << program.Err();
    EXPECT_NE(std::string::npos, program.Err().find(c.error)) << program.Err();
    const std::string seen = program.Err() + Log();
    EXPECT_NE(std::string::npos, seen.find(c.detail)) << seen;
    // One error line for the stage, and a missing file is not a parse error.
    EXPECT_EQ(std::string::npos, Log().find("ERROR: ERROR:")) << Log();
    EXPECT_EQ(std::string::npos, Log().find("Line 1")) << Log();
    if (which == "no settings definitions")
    {
      EXPECT_NE(std::string::npos, Log().find("settings.xml not found")) << Log();
    }
    // Nothing of the later stages runs.
    EXPECT_EQ(std::string::npos, Log().find("initialize done")) << Log();
    EXPECT_EQ(std::string::npos, Log().find("Running the application...")) << Log();
  }
}

TEST_F(ProcessEntryTest, WithoutADisplayItRunsOffScreenAndSaysSo)
{
  CProgram program({}, Environment(), m_root.Root(), "offscreen");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  EXPECT_NE(std::string::npos,
            Log().find("NOTICE: No display found (DISPLAY and WAYLAND_DISPLAY are not set): "
                       "drawing with the offscreen video driver"))
      << Log();
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
  EXPECT_NE(std::string::npos, Log().find("application stopped...")) << Log();
}

bool HasLeftovers(const fs::path& folder)
{
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
  {
    if (entry.path().filename().string().find(".atomic-") != std::string::npos)
      return true;
  }
  return false;
}

fs::perms PermissionsOf(const fs::path& path)
{
  return fs::status(path).permissions() & fs::perms::mask;
}

// A session's logout or a terminal's Ctrl+C may come at any moment of the
// start: before the application exists the process simply ends, after it
// the ordered stop runs; both end with 0 and leave no half-written file.
// (While the program is still being loaded no code of its own can answer.)
// A UDP socket on the SSDP port that has joined the SSDP group on each IPv4
// interface of the calling thread's namespace; -1 when none could be made.
int JoinSsdpGroup()
{
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0)
    return -1;
  const int on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(1900);
  timeval wait{0, 200000};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  bool joined = false;
  ifaddrs* interfaces = nullptr;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getifaddrs(&interfaces) == 0)
  {
    for (const ifaddrs* at = interfaces; at != nullptr; at = at->ifa_next)
    {
      if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET)
        continue;
      ip_mreq group{};
      inet_pton(AF_INET, "239.255.255.250", &group.imr_multiaddr);
      group.imr_interface = reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr;
      joined = setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof(group)) == 0 || joined;
    }
    freeifaddrs(interfaces);
  }
  if (!joined)
  {
    close(s);
    return -1;
  }
  return s;
}

// What the function makes (a socket), made in the network namespace of
// another process; -1 when the test may not enter it.
int MadeInNetworkOf(pid_t process, const std::function<int()>& make)
{
  const int other = open(("/proc/" + std::to_string(process) + "/ns/net").c_str(),
                         O_RDONLY | O_CLOEXEC);
  int s = -1;
  // A thread of its own enters the namespace, so the test's threads stay.
  std::thread maker([&] {
    if (other >= 0 && setns(other, CLONE_NEWNET) == 0)
      s = make();
  });
  maker.join();
  if (other >= 0)
    close(other);
  return s;
}

// A packet socket that reads the IPv4 packets of every interface of the
// process's namespace, sent and received. It joins no group and binds no
// port, so the machine announces nothing on its networks for it.
int WatchIpv4Of(pid_t process)
{
  return MadeInNetworkOf(process, [] {
    const int s = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
    if (s < 0)
      return -1;
    timeval wait{0, 200000};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    return s;
  });
}

// The UDP payloads to the port among the packets a watch has read, read
// until the stop flag is set.
class UdpWatch
{
public:
  UdpWatch(int s, uint16_t port)
      : m_reader([this, s, port] {
          unsigned char packet[65536];
          while (!m_stop)
          {
            const ssize_t got = recv(s, packet, sizeof(packet), 0);
            if (got < 20 || (packet[0] >> 4) != 4 || packet[9] != IPPROTO_UDP)
              continue;
            const size_t header = static_cast<size_t>(packet[0] & 0x0f) * 4;
            if (static_cast<size_t>(got) < header + 8 ||
                ((packet[header + 2] << 8) | packet[header + 3]) != port)
              continue;
            std::lock_guard<std::mutex> lock(m_lock);
            m_payloads.emplace_back(reinterpret_cast<const char*>(packet) + header + 8,
                                    static_cast<size_t>(got) - header - 8);
          }
        })
  {}
  ~UdpWatch()
  {
    m_stop = true;
    m_reader.join();
  }
  std::vector<std::string> Payloads()
  {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_payloads;
  }

private:
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::vector<std::string> m_payloads;
  std::thread m_reader;
};

std::vector<std::string> Datagrams(int s)
{
  std::vector<std::string> texts;
  char buffer[2048];
  ssize_t got = 0;
  while ((got = recv(s, buffer, sizeof(buffer), 0)) > 0)
    texts.emplace_back(buffer, static_cast<size_t>(got));
  return texts;
}

std::string NetworkOf(const std::string& process)
{
  std::error_code ec;
  return fs::read_symlink("/proc/" + process + "/ns/net", ec).string();
}

// Every test runs in a namespace of its own (tools/private-net) that holds
// loopback and a link that drops what is sent to it: the program it starts
// searches for UPnP devices there, and the machine's own interfaces never see
// a packet of it.
TEST_F(ProcessEntryTest, ItsSearchesStayInTheTestsOwnNetwork)
{
  const char* made = std::getenv("PEMTAR_PRIVATE_NETWORK");
  ASSERT_NE(nullptr, made) << "not run through tools/private-net";
  ASSERT_EQ(made, NetworkOf("self"));
  // The test was started from the machine's network (ctest or a shell).
  const std::string outside = std::to_string(getppid());
  ASSERT_NE(NetworkOf(outside), NetworkOf("self"));
  struct if_nameindex* names = if_nameindex();
  ASSERT_NE(nullptr, names);
  std::vector<std::string> interfaces;
  for (const struct if_nameindex* at = names; at->if_index != 0; ++at)
    interfaces.emplace_back(at->if_name);
  if_freenameindex(names);
  EXPECT_EQ((std::vector<std::string>{"lo", "ns0"}), interfaces);

  const int here = JoinSsdpGroup();
  ASSERT_GE(here, 0);
  // Outside is watched, never joined: a join would have the kernel report
  // the membership on the machine's own networks.
  const int host = WatchIpv4Of(getppid());
  ASSERT_GE(host, 0) << "no watch in the namespace the test was started from";
  std::optional<UdpWatch> watch(std::in_place, host, 1900);
  CProgram program({}, Environment(), m_root.Root(), "searching");
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(NetworkOf("self"), NetworkOf(std::to_string(program.Pid())));

  std::vector<std::string> searches;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (searches.empty() && std::chrono::steady_clock::now() < deadline)
  {
    for (const std::string& text : Datagrams(here))
      if (text.starts_with("M-SEARCH") && text.find("Mivo") != std::string::npos)
        searches.push_back(text);
  }
  ASSERT_FALSE(searches.empty()) << "no search of the program on loopback\n" << Log();
  // The program searches again within a second; outside would have it by now.
  std::this_thread::sleep_for(2s);
  // The watch sees what is sent outside: a datagram of the test's own on
  // the outside loopback.
  const int probe = MadeInNetworkOf(getppid(), [] {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(1900);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const char text[] = "probe of the outside watch";
    if (s >= 0)
      sendto(s, text, sizeof(text) - 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    return s;
  });
  ASSERT_GE(probe, 0);
  close(probe);
  const auto probeSeen = [&] {
    const std::vector<std::string> seen = watch->Payloads();
    return std::find(seen.begin(), seen.end(), "probe of the outside watch") != seen.end();
  };
  EXPECT_TRUE(testsupport::Eventually(probeSeen, 10s));
  for (const std::string& text : watch->Payloads())
    EXPECT_EQ(std::string::npos, text.find("Mivo")) << "outside saw: " << text;
  watch.reset();
  close(host);
  close(here);
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

TEST_F(ProcessEntryTest, AnInstalledProgramFindsItsDataWithoutMivoHome)
{
  // The layout "cmake --install" makes: bin/pemtar beside share/pemtar.
  const fs::path prefix = m_root / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share");
  std::error_code linked;
  fs::create_hard_link(BinaryPath(), prefix / "bin/pemtar", linked);
  if (linked)
    fs::copy_file(BinaryPath(), prefix / "bin/pemtar");
  fs::rename(m_root / "install", prefix / "share/pemtar");

  std::vector<std::string> environment;
  for (const std::string& entry : Environment())
    if (entry.rfind("MIVO_HOME=", 0) != 0)
      environment.push_back(entry);
  CProgram program({}, environment, m_root.Root(), "installed", false,
                   (prefix / "bin/pemtar").string());
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  EXPECT_NE(Log().find("special://vrin/ is mapped to: " + (prefix / "share/pemtar/").string()),
            std::string::npos)
      << Log();
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

TEST_F(ProcessEntryTest, StopSignalsAtAnyMomentEndWithZero)
{
  struct Case
  {
    const char* name;
    std::vector<std::string> args;
    int signal;
    std::chrono::milliseconds after;
    bool running; // sent once the main loop runs: the stop is the ordered one
  };
  const Case cases[] = {
      {"SIGTERM at once", {}, SIGTERM, 0ms, false},
      {"SIGTERM after 5 ms", {}, SIGTERM, 5ms, false},
      {"SIGINT after 15 ms", {}, SIGINT, 15ms, false},
      {"SIGTERM after 50 ms", {}, SIGTERM, 50ms, false},
      {"SIGTERM after 300 ms", {}, SIGTERM, 300ms, false},
      {"SIGTERM during the start delay", {"-d", "30"}, SIGTERM, 300ms, false},
      {"SIGINT in the main loop", {}, SIGINT, 0ms, true},
      {"SIGTERM in the main loop", {}, SIGTERM, 0ms, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CProgram program(c.args, Environment(), m_root.Root(), "signal", true);
    ASSERT_TRUE(program.Started());
    if (c.running)
    {
      ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
    }
    std::this_thread::sleep_for(c.after);
    ASSERT_EQ(0, kill(program.Pid(), c.signal));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
    if (c.args.size() == 2)
    {
      EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    }
    if (c.running)
    {
      EXPECT_NE(std::string::npos, Log().find("application stopped...")) << Log();
    }
    EXPECT_FALSE(HasLeftovers(m_root / "home")) << c.name;
  }
}

// A new user's first start: no error for the settings file it has yet to
// write, and the profile, the log and the settings are the user's alone,
// also after a second start found them open to others.
TEST_F(ProcessEntryTest, AFirstStartIsQuietAndKeepsTheProfilePrivate)
{
  for (int start = 0; start < 2; ++start)
  {
    SCOPED_TRACE(start == 0 ? "first start" : "second start");
    ASSERT_NO_FATAL_FAILURE(StartAndStop("private"));

    const std::string log = Log();
    EXPECT_EQ(std::string::npos, log.find("unable to load settings")) << log;
    // Every options filler the definitions name has its owner here (the
    // language information, the audio engine, the renderer, the skin ...).
    EXPECT_EQ(std::string::npos, log.find("unknown options filler")) << log;
    if (start == 0)
    {
      EXPECT_NE(std::string::npos, log.find("NOTICE: CSettings: no settings file")) << log;
    }
    for (const char* folder : {"", "userdata"})
    {
      EXPECT_EQ(fs::perms(0700), PermissionsOf(UserFolder() / folder)) << folder;
    }
    for (const char* file : {"pemtar.log", "userdata/guisettings.xml"})
    {
      EXPECT_EQ(fs::perms(0600), PermissionsOf(UserFolder() / file)) << file;
    }
    // The database manager made the video library in the profile.
    EXPECT_TRUE(fs::exists(UserFolder() / "userdata/Database/ZeVozora100.db")) << log;

    fs::permissions(UserFolder(), fs::perms(0755));
    fs::permissions(UserFolder() / "userdata", fs::perms(0755));
    fs::permissions(UserFolder() / "userdata/guisettings.xml", fs::perms(0644));
  }
}

// A settings file that parses keeps what it holds when a section the
// program writes is missing: the section gets its defaults with one WARNING
// naming it, and nothing is set aside.
TEST_F(ProcessEntryTest, ASettingsFileWithoutASectionKeepsItsSettings)
{
  ASSERT_NO_FATAL_FAILURE(StartAndStop("first"));
  const fs::path file = UserFolder() / "userdata/guisettings.xml";
  std::string settings = ReadFile(file);
  // A section is an empty element or one with its end tag.
  const auto cut = [&settings](const std::string& name) {
    const size_t from = settings.find("<" + name);
    ASSERT_NE(std::string::npos, from) << name;
    const std::string empty = "<" + name + " />";
    const std::string end = "</" + name + ">";
    const size_t to = settings.compare(from, empty.size(), empty) == 0
                          ? from + empty.size()
                          : settings.find(end, from) + end.size();
    settings.erase(from, to - from);
  };
  ASSERT_NO_FATAL_FAILURE(cut("resolutions"));
  ASSERT_NO_FATAL_FAILURE(cut("viewstates"));
  const size_t port = settings.find("<webserverport");
  ASSERT_NE(std::string::npos, port) << settings;
  settings.replace(port, settings.find("</webserverport>", port) - port, "<webserverport>8089");
  testsupport::WriteFile(file, settings);

  ASSERT_NO_FATAL_FAILURE(StartAndStop("second"));
  const std::string log = Log();
  EXPECT_EQ(1u, CountOf(log, "WARNING: CDisplaySettings: settings file doesn't contain "
                             "<resolutions>"))
      << log;
  EXPECT_EQ(1u, CountOf(log, "WARNING: CViewStateSettings: no <viewstates> tag found")) << log;
  EXPECT_EQ(std::string::npos, log.find("creating new default settings")) << log;
  EXPECT_NE(std::string::npos, ReadFile(file).find("<webserverport>8089</webserverport>"));
  for (const auto& entry : fs::directory_iterator(UserFolder() / "userdata"))
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find("unreadable"))
        << entry.path();
}

// Every start leaves the JSON-RPC service description to the first request,
// which builds it once, without a refused text, every method with its
// handler.
TEST_F(ProcessEntryTest, EveryStartBuildsTheJsonRpcDescription)
{
  const std::string port = std::to_string(testsupport::FreeLoopbackPort());
  fs::create_directories(UserFolder() / "userdata");
  testsupport::WriteFile(UserFolder() / "userdata/advancedsettings.xml",
                         "<advancedsettings><loglevel>1</loglevel><jsonrpc><tcpport>" + port +
                             "</tcpport></jsonrpc></advancedsettings>\n");
  const std::string built = "INFO: JSONRPC v6.32.5: Successfully initialized";
  const std::string ping = Hex(R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":1})");
  for (int start = 0; start < 2; ++start)
  {
    SCOPED_TRACE(start == 0 ? "first start" : "second start");
    CProgram program({}, Environment(), m_root.Root(), "jsonrpc");
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitForLog("JSONRPC Server: Successfully initialized")) << program.Err() << Log();
    ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
    EXPECT_EQ(0u, CountOf(Log(), built)) << Log();

    // Two pings: the second is answered from the description the first built.
    std::string heard;
    testsupport::RunToolForOutput(
        {"/usr/bin/python3",
         std::string(PEMTAR_SOURCE_DIR) + "/src/application/test/JsonRpcTcpClient.py", "plain",
         port, ping, ping},
        heard);
    EXPECT_EQ(heard, R"([{"id": 1, "jsonrpc": "2.0", "result": "pong"}, )"
                     R"({"id": 1, "jsonrpc": "2.0", "result": "pong"}])"
                     "\n");
    ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
    ASSERT_EQ(0, program.Wait()) << program.Err() << Log();
    const std::string log = Log();
    EXPECT_EQ(1u, CountOf(log, built)) << log;
    EXPECT_EQ(0u, CountOf(log, "ERROR: JSONRPC")) << log;
    EXPECT_EQ(0u, CountOf(log, "JSONRPC: Missing implementation for ")) << log;
  }
}

// The running program serves JSON-RPC on the port of its advanced settings,
// on loopback only by default, and tells a connected client it quits
// before the socket closes.
TEST_F(ProcessEntryTest, TheTcpPortServesAndHearsTheQuit)
{
  const std::string port = std::to_string(testsupport::FreeLoopbackPort());
  fs::create_directories(UserFolder() / "userdata");
  testsupport::WriteFile(UserFolder() / "userdata/advancedsettings.xml",
                         "<advancedsettings><loglevel>1</loglevel><jsonrpc><tcpport>" + port +
                             "</tcpport></jsonrpc></advancedsettings>\n");
  CProgram program({}, Environment(), m_root.Root(), "tcp");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("JSONRPC Server: Successfully initialized")) << program.Err() << Log();

  std::string sockets;
  testsupport::RunToolForOutput({"ss", "-Hltn", "sport", "=", ":" + port}, sockets);
  EXPECT_NE(sockets.find("127.0.0.1:" + port), std::string::npos) << sockets;
  EXPECT_EQ(sockets.find("0.0.0.0:" + port), std::string::npos) << sockets;
  EXPECT_EQ(sockets.find("*:" + port), std::string::npos) << sockets;

  std::string heard;
  std::thread client([&] {
    testsupport::RunToolForOutput(
        {"/usr/bin/python3",
         std::string(PEMTAR_SOURCE_DIR) + "/src/application/test/JsonRpcTcpClient.py", "hold", port,
         "30"},
        heard);
  });
  ASSERT_TRUE(WaitForLog("JSONRPC Server: New connection added")) << Log();
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  client.join();
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
  EXPECT_NE(heard.find(R"({"jsonrpc":"2.0","method":"System.OnQuit","params":{"data":)"
                       R"({"exitcode":0},"sender":"vrin"}})"),
            std::string::npos)
      << heard;
}

// A settings file cut short, so that it no longer parses, is set aside
// whole: none of its values (here debug logging and extra logging) reaches
// the start or the new file. (One that still parses keeps its values.)
TEST_F(ProcessEntryTest, ACutShortSettingsFileIsSetAsideUnapplied)
{
  const std::string values = "<settings>\n  <debug>\n    <showloginfo>true</showloginfo>\n"
                             "    <extralogging>true</extralogging>\n  </debug>\n";
  const struct
  {
    const char* name;
    std::string text;
  } cases[] = {
      {"cut inside an element", values + "  <lookandfeel>\n    <sk"},
      {"cut before the end tag", values},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    fs::remove_all(UserFolder());
    fs::create_directories(UserFolder() / "userdata");
    testsupport::WriteAddonFile(UserFolder() / "userdata/guisettings.xml", c.text);
    ASSERT_NO_FATAL_FAILURE(StartAndStop("cut"));

    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("kept the unreadable settings file as")) << log;
    EXPECT_EQ(std::string::npos, log.find("Enabled debug logging")) << log;
    EXPECT_EQ(std::string::npos, log.find(" DEBUG: ")) << log;
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(UserFolder() / "userdata"))
    {
      if (entry.path().filename().string().starts_with("guisettings.xml.unreadable-"))
        aside.push_back(entry.path());
    }
    ASSERT_EQ(1u, aside.size());
    EXPECT_EQ(c.text, ReadFile(aside.front()));
    const std::string fresh = ReadFile(UserFolder() / "userdata/guisettings.xml");
    EXPECT_NE(std::string::npos, fresh.find("<showloginfo default=\"true\">false</showloginfo>"))
        << fresh;
    EXPECT_NE(std::string::npos, fresh.find("<extralogging default=\"true\">false</extralogging>"))
        << fresh;
  }
}

// The start makes the add-on database in the profile, with its whole schema.
TEST_F(ProcessEntryTest, TheStartMakesTheAddonDatabase)
{
  ASSERT_NO_FATAL_FAILURE(StartAndStop("addondb"));

  std::string schema;
  EXPECT_EQ(0,
            testsupport::RunToolForOutput(
                {"sqlite3", (UserFolder() / "userdata/Database/Addons20.db").string(), ".schema"},
                schema))
      << Log();
  EXPECT_EQ(addontest::AddonDatabaseSchema, schema);
}

// The live-TV store is made at the start with the other stores: its three
// tables and indices, and no column an old store's upgrade left behind.
TEST_F(ProcessEntryTest, TheStartMakesTheTvDatabase)
{
  ASSERT_NO_FATAL_FAILURE(StartAndStop("tvdb"));

  std::string schema;
  EXPECT_EQ(
      0, testsupport::RunToolForOutput(
             {"sqlite3", (UserFolder() / "userdata/Database/TV29.db").string(), ".schema"}, schema))
      << Log();
  EXPECT_EQ(
      "CREATE TABLE version (idVersion integer, iCompressCount integer);\n"
      "CREATE TABLE channels (idChannel integer primary key, iUniqueId integer, bIsRadio bool, "
      "bIsHidden bool, bIsUserSetIcon bool, bIsUserSetName bool, bIsLocked bool, sIconPath "
      "varchar(255), sChannelName varchar(64), bIsVirtual bool, bEPGEnabled bool, sEPGScraper "
      "varchar(32), iLastWatched integer, iClientId integer, idEpg integer);\n"
      "CREATE TABLE channelgroups (idGroup integer primary key, bIsRadio bool, iGroupType "
      "integer, sName varchar(64), iLastWatched integer, bIsHidden bool, iPosition integer);\n"
      "CREATE TABLE map_channelgroups_channels (idChannel integer, idGroup integer, "
      "iChannelNumber integer, iSubChannelNumber integer);\n"
      "CREATE UNIQUE INDEX idx_channels_iClientId_iUniqueId on channels(iClientId, iUniqueId);\n"
      "CREATE INDEX idx_channelgroups_bIsRadio on channelgroups(bIsRadio);\n"
      "CREATE UNIQUE INDEX idx_idGroup_idChannel on map_channelgroups_channels(idGroup, "
      "idChannel);\n",
      schema);
}

// An advancedsettings.xml that sends the video database to a server makes
// it there at the start; the add-on database stays a local file.
TEST_F(ProcessEntryTest, AVideoDatabaseOnAServerLeavesTheAddonDatabaseLocal)
{
  const testsupport::CMariaDbServer server;
  ASSERT_TRUE(server.Running()) << server.ErrorLog();
  WriteServerDatabaseSettings(server, "videodatabase");
  ASSERT_NO_FATAL_FAILURE(StartAndStop("mariadb"));

  const std::string databases = server.Query("SHOW DATABASES");
  EXPECT_NE(std::string::npos, databases.find("ZeVozora")) << databases << Log();
  EXPECT_EQ(std::string::npos, databases.find("Addons")) << databases;
  const fs::path folder = UserFolder() / "userdata/Database";
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_NE(0u, entry.path().filename().string().rfind("ZeVozora", 0)) << entry.path();
  std::string schema;
  EXPECT_EQ(0, testsupport::RunToolForOutput(
                   {"sqlite3", (folder / "Addons20.db").string(), ".schema"}, schema))
      << Log();
  EXPECT_EQ(addontest::AddonDatabaseSchema, schema);
}

// A "musicdatabase" element of type mysql makes the music library on the
// server at the start.
TEST_F(ProcessEntryTest, AMusicDatabaseOnAServerIsMadeThere)
{
  const testsupport::CMariaDbServer server;
  ASSERT_TRUE(server.Running()) << server.ErrorLog();
  WriteServerDatabaseSettings(server, "musicdatabase");
  ASSERT_NO_FATAL_FAILURE(StartAndStop("musicmariadb"));

  EXPECT_EQ("15\n", server.Query("SELECT count(*) FROM information_schema.TABLES WHERE "
                                 "TABLE_SCHEMA='ZeZovod56' AND TABLE_TYPE='BASE TABLE'"))
      << Log();
  EXPECT_EQ("56\n", server.Query("SELECT idVersion FROM version", "ZeZovod56"));
  EXPECT_FALSE(fs::exists(UserFolder() / "userdata/Database/ZeZovod56.db"));
}

// Closing the profile to others takes nothing from its owner: a folder the
// owner made read-only stays read-only.
TEST_F(ProcessEntryTest, AProfileItsOwnerMadeReadOnlyStaysReadOnly)
{
  const auto start = [this] { StartAndStop("readonly"); };
  start(); // makes the profile

  const struct
  {
    fs::perms before;
    fs::perms after;
  } cases[] = {
      {fs::perms(0555), fs::perms(0500)},
      {fs::perms(0500), fs::perms(0500)},
      {fs::perms(0775), fs::perms(0700)},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(static_cast<int>(c.before));
    fs::permissions(UserFolder(), fs::perms(0755));
    fs::permissions(UserFolder() / "userdata", c.before);
    start();
    EXPECT_EQ(fs::perms(0700), PermissionsOf(UserFolder()));
    EXPECT_EQ(c.after, PermissionsOf(UserFolder() / "userdata"));
  }
  fs::permissions(UserFolder() / "userdata", fs::perms(0755));
}

// An option the program does not know is named on the terminal and, once the
// log is open, in the log; the start goes on.
TEST_F(ProcessEntryTest, AnUnknownOptionIsNamedAndIgnored)
{
  CProgram program({"--nosuchoption"}, Environment(), m_root.Root(), "unknown");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  ASSERT_EQ(0, program.Wait()) << program.Err() << Log();
  EXPECT_NE(std::string::npos,
            program.Err().find("pemtar: unknown option --nosuchoption, ignored\n"))
      << program.Err();
  EXPECT_EQ(1u, CountOf(Log(), "WARNING: pemtar: unknown option --nosuchoption, ignored")) << Log();
}

// A DISPLAY that names no server leaves the window off screen: the log says why.
TEST_F(ProcessEntryTest, ADisplayWithoutAServerIsNamedInTheLog)
{
  CProgram program({}, Environment(":97"), m_root.Root(), "nodisplay");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  EXPECT_NE(std::string::npos,
            Log().find("WARNING: CWinSystemWin32::InitWindowSystem - no display server answers "
                       "(DISPLAY=:97, WAYLAND_DISPLAY=): drawing with the offscreen video driver"))
      << Log();
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

class ProcessOnDisplayTest : public ProcessEntryTest
{
protected:
  void SetUp() override
  {
    ProcessEntryTest::SetUp();
    if (!testsupport::HaveTool("xdotool"))
      GTEST_SKIP() << "xdotool is not installed";
    ASSERT_TRUE(m_xvfb.Running());
  }

  // The program's one mapped window once it shows; "" when it never does.
  std::string OnlyWindow()
  {
    std::vector<unsigned long> windows;
    if (!testsupport::Eventually([&] {
          windows = FindWindows(m_xvfb.Display(), true);
          return windows.size() == 1;
        }))
      return "";
    return std::to_string(windows[0]);
  }

  // Each key in turn, typed into the window, with a pause after each for
  // the program to act on it.
  void Press(const std::string& window, std::initializer_list<const char*> keys,
             std::chrono::milliseconds pause = std::chrono::milliseconds(300))
  {
    const std::string display = "DISPLAY=" + m_xvfb.Display();
    for (const char* key : keys)
    {
      testsupport::RunTool({"env", display, "xdotool", "windowfocus", "--sync", window}, "", "",
                           true);
      testsupport::RunTool({"env", display, "xdotool", "key", key}, "", "", true);
      std::this_thread::sleep_for(pause);
    }
  }

  // Home's first entry is Videos; its last entry is Files, whose only item
  // after ".." adds a source; the source dialog's path list types the path
  // on the keyboard and Return confirms it.
  void TypeANewVideoSourcePath(const std::string& window, const std::string& typed)
  {
    Press(window, {"Return"});
    ASSERT_TRUE(WaitForLog("CGUIMediaWindow::GetDirectory ()")) << Log();
    Press(window, {"End", "Return"});
    ASSERT_TRUE(WaitForLog("GetDirectory (library://video/files.xml/)")) << Log();
    Press(window, {"Down", "Return"});
    ASSERT_TRUE(WaitForLog("------ Window Init (DialogMediaSource.xml) ------")) << Log();
    Press(window, {"Return"});
    ASSERT_TRUE(WaitForLog("------ Window Init (DialogKeyboard.xml) ------")) << Log();
    const std::string display = "DISPLAY=" + m_xvfb.Display();
    testsupport::RunTool({"env", display, "xdotool", "type", "--delay", "60", typed}, "", "", true);
    Press(window, {"Return"});
    ASSERT_TRUE(WaitForLog("------ Window Deinit (DialogKeyboard.xml) ------")) << Log();
  }

  // The main thread's voluntary switches over three seconds outside the
  // clock's minute turn: every sleep is one; a frame pace of 40 ms would
  // make 75.
  static long MainThreadSleepsIn3s(pid_t pid)
  {
    const fs::path status = "/proc/" + std::to_string(pid) + "/status";
    const auto switches = [&] {
      std::istringstream lines(ReadFile(status));
      std::string line;
      while (std::getline(lines, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
          return std::stol(line.substr(24));
      return -1L;
    };
    // The clock label's minute is a frame of its own: the span waits for it.
    const auto intoMinute = std::chrono::system_clock::now().time_since_epoch() % 60s;
    if (intoMinute > 56s)
      std::this_thread::sleep_for(61s - intoMinute);
    const long before = switches();
    EXPECT_GE(before, 0);
    std::this_thread::sleep_for(3s);
    return switches() - before;
  }

  testsupport::CXvfb m_xvfb{"1280x720x24"};
};

// The running program watches the sound cards for the audio engine on a
// thread of its own; closing the window ends it with the rest.
TEST_F(ProcessOnDisplayTest, TheMainLoopWatchesTheSoundCards)
{
  CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "sound");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  EXPECT_EQ(
      1, soundtest::ThreadsNamed(CSoundDeviceMonitor::ThreadName, std::to_string(program.Pid())));
  const std::vector<unsigned long> windows = FindWindows(m_xvfb.Display(), false);
  ASSERT_EQ(1u, windows.size());
  ASSERT_TRUE(SendDeleteWindow(m_xvfb.Display(), windows[0]));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

// A language that is not installed falls back to the default one, whose
// setting change reloads the skin: with the render device there, so every
// glyph and texture of it is made, and the fallback is saved.
TEST_F(ProcessOnDisplayTest, AMissingLanguageFallsBackWithTheSkinWhole)
{
  fs::create_directories(UserFolder() / "userdata");
  testsupport::WriteFile(UserFolder() / "userdata/guisettings.xml",
                         "<settings><resolutions/><locale><language>resource.language.xx_zz"
                         "</language></locale></settings>\n");
  CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "fallback");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  ASSERT_EQ(0, program.Wait()) << program.Err() << Log();

  const std::string log = Log();
  EXPECT_EQ(1u, CountOf(log, "unable to find an installed language addon matching")) << log;
  for (const char* fault : {"Unable to cache character", "unsupported texture format"})
    EXPECT_EQ(0u, CountOf(log, fault)) << fault << "\n" << log;
  const std::string saved = testsupport::ReadFile(UserFolder() / "userdata/guisettings.xml");
  EXPECT_EQ(std::string::npos, saved.find("resource.language.xx_zz")) << saved;
}

// The start makes the music library beside the video library, logging each
// step; the next start opens it as it is.
TEST_F(ProcessOnDisplayTest, TheStartMakesTheMusicLibraryAndTheNextKeepsIt)
{
  fs::create_directories(UserFolder() / "userdata");
  testsupport::WriteFile(UserFolder() / "userdata/advancedsettings.xml",
                         "<advancedsettings><loglevel>1</loglevel></advancedsettings>\n");
  const auto start = [this] {
    CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "musicdb");
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
    ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
    ASSERT_EQ(0, program.Wait()) << program.Err() << Log();
  };
  ASSERT_NO_FATAL_FAILURE(start());
  const fs::path folder = UserFolder() / "userdata/Database";
  const std::string file = (folder / "ZeZovod56.db").string();
  ASSERT_TRUE(fs::exists(file)) << Log();
  EXPECT_TRUE(fs::exists(folder / "ZeVozora100.db"));
  const std::string log = Log();
  const size_t first = log.find("INFO: create artist table");
  const size_t last = log.find("INFO: create songartist view");
  EXPECT_NE(std::string::npos, first) << log;
  EXPECT_NE(std::string::npos, last) << log;
  EXPECT_LT(first, last);
  const auto sqlite = [&file](const std::string& sql) {
    std::string output;
    EXPECT_EQ(0, testsupport::RunToolForOutput({"sqlite3", file, sql}, output));
    return output;
  };
  EXPECT_EQ("56\n", sqlite("SELECT idVersion FROM version"));
  // The schema's 27 indices and the unique keys of folders and genres.
  EXPECT_EQ("index|29\ntable|15\ntrigger|4\nview|5\n",
            sqlite("SELECT type, count(*) FROM sqlite_master GROUP BY type ORDER BY type"));
  const std::string schema = sqlite(".schema");
  sqlite("INSERT INTO genre (strGenre) VALUES ('Kept')");

  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(std::string::npos, Log().find("create artist table")) << Log();
  EXPECT_EQ(schema, sqlite(".schema"));
  EXPECT_EQ("Kept\n", sqlite("SELECT strGenre FROM genre"));
}

// A first start on a machine without sound devices or a sound server: the
// device list is built quietly, the terminal gets none of the sound
// libraries' lines and the log names the devices found, once.
TEST_F(ProcessOnDisplayTest, AFirstStartWithoutSoundDevicesKeepsTheTerminalClean)
{
  std::vector<std::string> env = Environment(m_xvfb.Display());
  env.push_back("PULSE_SERVER=unix:" + m_root.Path("run/no-sound-server"));
  CProgram program({}, env, m_root.Root(), "nosound");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  ASSERT_EQ(0, program.Wait()) << program.Err() << Log();

  EXPECT_EQ("", program.Err());
  EXPECT_EQ("", program.Out());
  const std::string log = Log();
  EXPECT_EQ(1u, CountOf(log, "Enumerated ALSA devices:")) << log;
  EXPECT_EQ(1u, CountOf(log, "m_deviceName      : null")) << log;
  for (const char* plugin : {"m_deviceName      : jack", "m_deviceName      : oss"})
    EXPECT_EQ(0u, CountOf(log, plugin)) << log;
}

TEST_F(ProcessOnDisplayTest, QuitRunsTheStopSequenceAndEndsWithZero)
{
  // The installation's default user files, copied on the first start only.
  const std::string shipped = "<rss>shipped</rss>";
  for (const char* file : {"RssFeeds.xml", "favourites.xml", "Lircmap.xml"})
    m_root.Write(std::string("install/userdata/") + file, shipped);
  const fs::path copied = UserFolder() / "userdata/RssFeeds.xml";

  struct Case
  {
    const char* name;
    bool closeWindow; // else the quit request of the session (SIGTERM)
  };
  // The first start meets an empty home, the second the first one's files.
  const Case cases[] = {{"window closed on the first start", true},
                        {"quit requested on the second start", false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "quit");
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();

    if (c.closeWindow)
    {
      const std::vector<unsigned long> windows = FindWindows(m_xvfb.Display(), false);
      ASSERT_EQ(1u, windows.size());
      ASSERT_TRUE(SendDeleteWindow(m_xvfb.Display(), windows[0]));
    }
    else
    {
      ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
    }
    ASSERT_EQ(0, program.Wait()) << program.Err() << Log();

    const std::string log = Log();
    // The start-up report, framed by dashes, then the stages in order.
    const std::string dashes(71, '-');
    const std::vector<std::string> startup = {
        " NOTICE: " + dashes + "\r\n",
        " NOTICE: Starting Pemtar (16.1 Git:20161028-40bf0ca). Platform: Linux ",
        " NOTICE: Using ",
        " NOTICE: Pemtar compiled ",
        " NOTICE: Running on ",
        " NOTICE: special://vrin/ is mapped to: " + m_root.Path("install") + "/",
        " NOTICE: The executable running is: ",
        " NOTICE: Local hostname: " + HostName() + "\r\n",
        " NOTICE: Log File is located: " + UserFolder().string() + "/pemtar.log\r\n",
        " NOTICE: " + dashes + "\r\n",
        " NOTICE: load settings...",
        " NOTICE: Checking resolution ",
        " NOTICE: initialize done",
        " NOTICE: Running the application...",
    };
    size_t at = 0;
    for (const std::string& line : startup)
    {
      at = log.find(line, at);
      ASSERT_NE(std::string::npos, at) << line << "\n" << log;
    }
    // The stop runs the clean-up; the end of the main loop does not again.
    const size_t saving = log.find("Saving settings");
    const size_t stopped = log.find("NOTICE: stopped\r\n");
    const size_t done = log.find("application stopped...");
    ASSERT_NE(std::string::npos, saving) << log;
    ASSERT_NE(std::string::npos, stopped) << log;
    ASSERT_NE(std::string::npos, done) << log;
    EXPECT_LT(saving, stopped);
    EXPECT_LT(stopped, done);
    EXPECT_EQ(1u, CountOf(log.substr(stopped), "NOTICE: destroy\r\n")) << log;
    EXPECT_TRUE(fs::exists(UserFolder() / "userdata/guisettings.xml"));

    for (const char* folder :
         {"userdata", "cache", "cache/temp", "addons", "addons/packages", "media", "system"})
      EXPECT_TRUE(fs::is_directory(UserFolder() / folder)) << folder;
    for (const char* file : {"RssFeeds.xml", "favourites.xml", "Lircmap.xml"})
      EXPECT_TRUE(fs::exists(UserFolder() / "userdata" / file)) << file;
    // The user's edit must survive the next start.
    if (ReadFile(copied) == shipped)
      testsupport::WriteFile(copied, "<rss>edited</rss>");
    else
      EXPECT_EQ("<rss>edited</rss>", ReadFile(copied));
  }
  EXPECT_TRUE(fs::exists(UserFolder() / "pemtar.old.log"));
}

TEST_F(ProcessOnDisplayTest, SecondStartRaisesTheFirstWindowAndEndsWithZero)
{
  CProgram first({}, Environment(m_xvfb.Display()), m_root.Root(), "first");
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << first.Err() << Log();
  const std::vector<unsigned long> windows = FindWindows(m_xvfb.Display(), true);
  ASSERT_EQ(1u, windows.size());

  // Hidden, as a minimised window is without a window manager to keep icons.
  testsupport::RunTool({"env", "DISPLAY=" + m_xvfb.Display(), "xdotool", "windowunmap", "--sync",
                        std::to_string(windows[0])},
                       "", "", true);
  ASSERT_TRUE(FindWindows(m_xvfb.Display(), true).empty());

  CProgram second({}, Environment(m_xvfb.Display()), m_root.Root(), "second");
  ASSERT_TRUE(second.Started());
  EXPECT_EQ(0, second.Wait());
  EXPECT_TRUE(testsupport::Eventually([&] {
    std::this_thread::sleep_for(20ms);
    return FindWindows(m_xvfb.Display(), true).size() == 1;
  }));
  EXPECT_NE(std::string::npos, second.Out().find("Pemtar is already running")) << second.Out();
  // The second start opened no window of its own and left the log alone.
  EXPECT_EQ(1u, FindWindows(m_xvfb.Display(), false).size());
  EXPECT_EQ(1u, CountOf(Log(), "Running the application..."));

  // Help and version still answer while a copy runs, and leave it alone.
  CProgram version({"--version"}, Environment(m_xvfb.Display()), m_root.Root(), "version");
  ASSERT_TRUE(version.Started());
  EXPECT_EQ(0, version.Wait());
  EXPECT_NE(std::string::npos,
            version.Out().find("16.1 Git:20161028-40bf0ca Media Center Pemtar\n"))
      << version.Out();
  EXPECT_EQ(1u, FindWindows(m_xvfb.Display(), false).size());

  ASSERT_EQ(0, kill(first.Pid(), SIGTERM));
  EXPECT_EQ(0, first.Wait());
}

// Left windowed at a size of the user's, the program starts the next time
// in that window, not full screen over the stored choice.
TEST_F(ProcessOnDisplayTest, WindowedModeAndSizeOutliveARestart)
{
  const std::string display = "DISPLAY=" + m_xvfb.Display();
  const auto geometry = [&](unsigned long window) {
    std::string output;
    testsupport::RunToolForOutput(
        {"env", display, "xdotool", "getwindowgeometry", std::to_string(window)}, output, true);
    const size_t at = output.find("Geometry: ");
    return at == std::string::npos ? output
                                   : output.substr(at + 10, output.find('\n', at) - at - 10);
  };

  CProgram first({}, Environment(m_xvfb.Display()), m_root.Root(), "first");
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << first.Err() << Log();
  std::vector<unsigned long> windows = FindWindows(m_xvfb.Display(), true);
  ASSERT_EQ(1u, windows.size());
  const std::string window = std::to_string(windows[0]);
  testsupport::RunTool({"env", display, "xdotool", "windowfocus", "--sync", window}, "", "", true);
  // The window's default size is this display's: the switch shows only in
  // the stored mode, checked below.
  testsupport::RunTool({"env", display, "xdotool", "key", "F11"}, "", "", true);
  std::this_thread::sleep_for(1s);
  testsupport::RunTool({"env", display, "xdotool", "windowsize", window, "640", "360"}, "", "",
                       true);
  ASSERT_TRUE(testsupport::Eventually([&] {
    std::this_thread::sleep_for(50ms);
    return geometry(windows[0]) == "640x360";
  })) << Log();
  // The resize reaches the program as an event of its own.
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(0, kill(first.Pid(), SIGTERM));
  ASSERT_EQ(0, first.Wait()) << first.Err() << Log();
  const std::string stored = ReadFile(UserFolder() / "userdata/guisettings.xml");
  ASSERT_NE(std::string::npos, stored.find("<screenmode>WINDOW</screenmode>")) << stored;

  CProgram second({}, Environment(m_xvfb.Display()), m_root.Root(), "second");
  ASSERT_TRUE(second.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << second.Err() << Log();
  windows = FindWindows(m_xvfb.Display(), true);
  ASSERT_EQ(1u, windows.size());
  EXPECT_EQ("640x360", geometry(windows[0])) << Log();
  ASSERT_EQ(0, kill(second.Pid(), SIGTERM));
  ASSERT_EQ(0, second.Wait()) << second.Err() << Log();
  EXPECT_NE(
      std::string::npos,
      ReadFile(UserFolder() / "userdata/guisettings.xml").find("<screenmode>WINDOW</screenmode>"));
}

// Settled on Home, the main thread sleeps instead of pacing empty frames,
// and still answers at once what another thread or the user asks of it.
TEST_F(ProcessOnDisplayTest, AnIdleHomeSleepsYetAnswersAtOnce)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the build has not assembled the shipped skin";
  CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "idle");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  std::vector<unsigned long> windows;
  ASSERT_TRUE(testsupport::Eventually([&] {
    windows = FindWindows(m_xvfb.Display(), true);
    return windows.size() == 1;
  }));
  // Home's opening fades are long over by then.
  std::this_thread::sleep_for(6s);

  // Mesa's software rasteriser would start a thread per core and wake each
  // for every frame, a minute turn of the clock too: two draw the frames.
  int rasterisers = 0;
  for (const auto& task :
       fs::directory_iterator("/proc/" + std::to_string(program.Pid()) + "/task"))
    if (ReadFile(task.path() / "comm").rfind("llvmpipe-", 0) == 0)
      ++rasterisers;
  EXPECT_EQ(rasterisers, 2);

  EXPECT_LE(MainThreadSleepsIn3s(program.Pid()), 10);

  // Another thread's request: the second start's raise.
  const std::string display = "DISPLAY=" + m_xvfb.Display();
  testsupport::RunTool(
      {"env", display, "xdotool", "windowunmap", "--sync", std::to_string(windows[0])}, "", "",
      true);
  ASSERT_TRUE(FindWindows(m_xvfb.Display(), true).empty());
  CProgram second({}, Environment(m_xvfb.Display()), m_root.Root(), "second");
  ASSERT_TRUE(second.Started());
  EXPECT_EQ(0, second.Wait());
  EXPECT_TRUE(
      testsupport::Eventually([&] { return FindWindows(m_xvfb.Display(), true).size() == 1; }, 5s))
      << "the request waited for the next timer";

  // A key moves the focus, and the change is drawn without delay.
  std::this_thread::sleep_for(1s);
  const fs::path shot = m_root / "idle.png";
  const std::string home = Capture(m_xvfb.Display(), shot).rgb;
  testsupport::RunTool(
      {"env", display, "xdotool", "windowfocus", "--sync", std::to_string(windows[0])}, "", "",
      true);
  testsupport::RunTool({"env", display, "xdotool", "key", "Down"}, "", "", true);
  EXPECT_TRUE(
      testsupport::Eventually([&] { return Capture(m_xvfb.Display(), shot).rgb != home; }, 5s))
      << "the key's change waited for the next timer";

  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

// The shipped dim screensaver is a dialog over Home: once its fade is over
// the main thread sleeps as at Home, and a key still ends it at once.
TEST_F(ProcessOnDisplayTest, TheDimScreensaverSleepsOnceFadedIn)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the build has not assembled the shipped skin";
  fs::create_directories(UserFolder() / "userdata");
  testsupport::WriteFile(UserFolder() / "userdata/guisettings.xml",
                         "<settings><resolutions/><screensaver><time>1</time></screensaver>"
                         "</settings>");

  CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "dim");
  ASSERT_TRUE(program.Started());
  const std::string window = OnlyWindow();
  ASSERT_FALSE(window.empty()) << program.Err() << Log();
  const fs::path shot = m_root / "dim.png";
  const auto brightness = [](const std::string& rgb) {
    double sum = 0;
    for (const char byte : rgb)
      sum += static_cast<unsigned char>(byte);
    return rgb.empty() ? 0.0 : sum / static_cast<double>(rgb.size());
  };
  std::this_thread::sleep_for(3s);
  const double home = brightness(Capture(m_xvfb.Display(), shot).rgb);
  ASSERT_GT(home, 0.0);
  // The veil is at the shipped level, 80 %, once its fade is over.
  std::string veiled;
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        const std::string now = Capture(m_xvfb.Display(), shot).rgb;
        const bool settled = now == veiled && brightness(now) < home * 0.5;
        veiled = now;
        return settled;
      },
      150s))
      << Log();

  EXPECT_LE(MainThreadSleepsIn3s(program.Pid()), 10);

  Press(window, {"Down"}, 0ms);
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return brightness(Capture(m_xvfb.Display(), shot).rgb) > home * 0.8; }, 5s))
      << "the key waited for the next timer";

  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

// A small change (the clock's minute, a focus move) is drawn alone into the
// frame the window kept: what the screen shows then is, pixel for pixel,
// what a whole frame of the same state shows, drawn when the window is
// mapped again.
TEST_F(ProcessOnDisplayTest, ASmallChangeShowsWhatAWholeFrameShows)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the build has not assembled the shipped skin";
  CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "parts");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  const std::string window = OnlyWindow();
  ASSERT_FALSE(window.empty());
  const std::string display = "DISPLAY=" + m_xvfb.Display();
  const fs::path shot = m_root / "parts.png";
  // The screen once three captures a moment apart agree, unlike the one
  // given.
  const auto settled = [&](const std::string& unlike) {
    std::string last;
    std::string screen;
    int agreeing = 0;
    const bool still = testsupport::Eventually(
        [&] {
          // A capture holds the X server; the program needs it between two.
          std::this_thread::sleep_for(250ms);
          screen = Capture(m_xvfb.Display(), shot).rgb;
          agreeing = !screen.empty() && screen == last && screen != unlike ? agreeing + 1 : 0;
          last = screen;
          return agreeing == 2;
        },
        70s);
    EXPECT_TRUE(still) << "the screen never settled";
    return screen;
  };
  // The box of the pixels that differ, as a share of the screen.
  const auto changedShare = [](const std::string& a, const std::string& b) {
    constexpr int width = 1280;
    int left = width, top = 720, right = 0, bottom = 0;
    for (size_t i = 0; i + 2 < std::min(a.size(), b.size()); i += 3)
      if (a.compare(i, 3, b, i, 3) != 0)
      {
        const int x = static_cast<int>(i / 3 % width);
        const int y = static_cast<int>(i / 3 / width);
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
    return right <= left ? 0.0 : (right - left) * (bottom - top) / (1280.0 * 720.0);
  };
  const auto differing = [](const std::string& a, const std::string& b) {
    long count = 0;
    for (size_t i = 0; i + 2 < std::min(a.size(), b.size()); i += 3)
      count += a.compare(i, 3, b, i, 3) != 0;
    return count;
  };
  // Unmapped and mapped again, the window is drawn whole.
  const auto redrawnWhole = [&](const std::string& shown) {
    testsupport::RunTool({"env", display, "xdotool", "windowunmap", "--sync", window}, "", "",
                         true);
    const std::string blank = Capture(m_xvfb.Display(), shot).rgb;
    EXPECT_NE(blank, shown) << "the unmapped window still shows";
    testsupport::RunTool({"env", display, "xdotool", "windowmap", "--sync", window}, "", "", true);
    return settled(blank);
  };

  // The clock's next minute is the first change at an idle Home; the
  // focus move follows within that minute.
  const std::string home = settled("");
  const std::string turned = settled(home);
  EXPECT_GT(changedShare(home, turned), 0.0);
  EXPECT_LE(changedShare(home, turned), 0.05) << "more than the clock changed";
  const std::string whole = redrawnWhole(turned);
  EXPECT_EQ(0, differing(turned, whole)) << "after the minute turned";

  testsupport::RunTool({"env", display, "xdotool", "windowfocus", "--sync", window}, "", "", true);
  testsupport::RunTool({"env", display, "xdotool", "key", "Down"}, "", "", true);
  const std::string moved = settled(whole);
  EXPECT_EQ(0, differing(moved, redrawnWhole(moved))) << "after the focus move";

  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

// The profile's autoexec.py runs when the program starts, in Debian's
// Python with its standard library and packages; a key mapped to RunScript
// starts another script of an add-on with arguments and one mapped to
// StopScript ends it, and a key runs a script of the user's own by its path:
// the key map is the user's. The stop signal still ends the program in
// order afterwards.
TEST_F(ProcessOnDisplayTest, ScriptsRunAtStartAndFromKeys)
{
  const fs::path userdata = UserFolder() / "userdata";
  const fs::path probe = m_root / "autoexec.json";
  const fs::path keyed = m_root / "keyed.json";
  m_root.Write("home/.local/share/Mivo/userdata/autoexec.py",
               "import sys, json, requests\n"
               "json.dump({'version': list(sys.version_info[:2]), 'argv': sys.argv,\n"
               "           'file': __file__, 'path': sys.path}, open(r'" +
                   probe.string() + "', 'w'))\n");
  // A script that a key runs lies in an add-on of the user's.
  const fs::path script = apptest::ScriptAddonOf(m_root.Root() / "home", "script.test.keyed") /
                          "b.py";
  testsupport::WriteFile(script, "import sys, json, time\n"
                                 "json.dump(sys.argv, open(r'" +
                                     keyed.string() +
                                     "', 'w'))\n"
                                     "while True:\n  time.sleep(0.05)\n");
  const fs::path stranger = m_root / "home/bin/mine.py";
  const fs::path strangerRan = m_root / "mine.ran";
  fs::create_directories(stranger.parent_path());
  testsupport::WriteFile(stranger, "open(r'" + strangerRan.string() + "', 'w')\n");
  // The script outcomes are logged at INFO.
  m_root.Write("home/.local/share/Mivo/userdata/advancedsettings.xml",
               "<advancedsettings><loglevel>1</loglevel></advancedsettings>");
  m_root.Write("home/.local/share/Mivo/userdata/keymaps/scripts.xml",
               "<keymap><global><keyboard>"
               "<f5>RunScript(" +
                   script.string() +
                   ",x,y)</f5>"
                   "<f6>StopScript(" +
                   script.string() +
                   ")</f6>"
                   "<f7>RunScript(" +
                   stranger.string() +
                   ")</f7>"
                   "</keyboard></global></keymap>");

  CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "scripts");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("autoexec.py): script successfully run")) << program.Err() << Log();
  // Read back by Python's own json module.
  std::string seen;
  testsupport::RunToolForOutput(
      {"/usr/bin/python3", "-c",
       "import json, sys\n"
       "d = json.load(open(sys.argv[1]))\n"
       "p = d['path']\n"
       "print(d['version'], d['argv'], d['file'], p[0],\n"
       "      '/usr/lib/python3.11' in p, '/usr/lib/python3/dist-packages' in p)\n",
       probe.string()},
      seen);
  EXPECT_EQ("[3, 11] [''] " + (userdata / "autoexec.py").string() + " " + userdata.string() +
                " True True\n",
            seen);

  const std::string window = OnlyWindow();
  ASSERT_NE("", window);
  Press(window, {"F7"});
  EXPECT_TRUE(testsupport::Eventually([&] { return fs::exists(strangerRan); }, 30s)) << Log();
  EXPECT_EQ(std::string::npos, Log().find("runscript: refused")) << Log();
  Press(window, {"F5"});
  ASSERT_TRUE(WaitForLog("b.py): entering source directory")) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(keyed); }));
  std::this_thread::sleep_for(200ms);
  testsupport::RunToolForOutput({"/usr/bin/python3", "-c",
                                 "import json, sys\nprint(json.load(open(sys.argv[1])))",
                                 keyed.string()},
                                seen);
  EXPECT_EQ("['" + script.string() + "', 'x', 'y']\n", seen);

  Press(window, {"F6"});
  ASSERT_TRUE(WaitForLog("b.py): script aborted", 20s)) << Log();
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

// The profile's autoexec.py asks the core module what the running program
// knows, opens the settings window through a waited built-in, and writes
// its answers; Debian's python3 checks them against the shipped strings
// (polib), the thumbnail hash (crcmod), the shipped regions and the memory
// the kernel reports.
TEST_F(ProcessOnDisplayTest, TheCoreModuleAnswersAScriptFromTheRunningProgram)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the settings window is a window of the shipped skin";
  if (testsupport::RunTool({"/usr/bin/python3", "-c", "import polib, crcmod"}, "", "", true) != 0)
    GTEST_SKIP() << "python3-polib and python3-crcmod are not installed";
  const fs::path probe = m_root / "module.json";
  m_root.Write("home/.local/share/Mivo/userdata/autoexec.py", R"(import json, vrin
out = {}
out['profile'] = vrin.translatePath('special://profile/')
out['strings'] = {str(i): vrin.getLocalizedString(i) for i in (5, 10, 513, 1000, 13000, 20000, 24000, 999999)}
paths = ['C:\\Movies\\Heat.avi', 'smb://Server/Share/Film.MKV', '/home/user/caf\u00e9.mkv', '']
out['thumbs'] = {p: vrin.getCacheThumbName(p) for p in paths}
for i in range(300):
    if vrin.getCondVisibility('Window.IsActive(Home)'):
        break
    vrin.sleep(100)
out['home'] = vrin.getCondVisibility('Window.IsActive(Home)')
out['region'] = {k: vrin.getRegion(k) for k in ('datelong', 'dateshort', 'time', 'meridiem', 'tempunit', 'DateShort', 'other')}
out['language'] = [vrin.getLanguage(), vrin.getLanguage(vrin.ISO_639_1), vrin.getLanguage(vrin.ISO_639_2),
                   vrin.getLanguage(vrin.ENGLISH_NAME, True), vrin.getLanguage(vrin.ISO_639_1, True), vrin.getLanguage(7)]
out['convert'] = [vrin.convertLanguage('English', vrin.ISO_639_1), vrin.convertLanguage('en', vrin.ISO_639_2),
                  vrin.convertLanguage('ger', vrin.ENGLISH_NAME), vrin.convertLanguage('fr', vrin.ENGLISH_NAME),
                  vrin.convertLanguage('xx', vrin.ISO_639_2), vrin.convertLanguage('en', 5)]
out['media'] = {k: vrin.getSupportedMedia(k) for k in ('video', 'Video', 'music', 'picture', 'other')}
out['freeMem'] = vrin.getFreeMem()
out['titles'] = [vrin.getCleanMovieTitle('/movies/Heat (1995).avi'),
                 vrin.getCleanMovieTitle('/movies/The Thing (1982)/movie.avi', True)]
out['legal'] = vrin.makeLegalFilename('/tmp/a:b?c.avi')
out['skin'] = vrin.getSkinDir()
out['idle'] = vrin.getGlobalIdleTime()
out['address'] = vrin.getIPAddress()
vrin.executebuiltin('ActivateWindow(Settings)', True)
out['settings'] = vrin.getCondVisibility('Window.IsActive(Settings)')
out['jsonrpc'] = vrin.executeJSONRPC('{"jsonrpc": "2.0", "method": "JSONRPC.Ping", "id": 1}')
out['meminfo'] = [l for l in open('/proc/meminfo') if l.startswith('MemAvailable:')][0]
json.dump(out, open(r')" + probe.string() + R"(', 'w'))
)");
  m_root.Write("home/.local/share/Mivo/userdata/advancedsettings.xml",
               "<advancedsettings><loglevel>1</loglevel></advancedsettings>");

  CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "module");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("autoexec.py): script successfully run", 120s)) << program.Err() << Log();
  const fs::path shots = "/tmp/shots-vrinmod";
  fs::create_directories(shots);
  // A frame or two for the window the script opened.
  std::this_thread::sleep_for(1500ms);
  testsupport::RunTool({"import", "-display", m_xvfb.Display(), "-window", "root",
                        (shots / "settings-from-script.png").string()},
                       "", "", true);

  const fs::path language = ShippedAddons() / "resource.language.en_gb";
  std::string verdict;
  testsupport::RunToolForOutput({"/usr/bin/python3", "-c", R"(import json, sys, polib, crcmod
import xml.etree.ElementTree as ET
d = json.load(open(sys.argv[1]))
bad = []
def check(what, got, want):
    if got != want:
        bad.append('%s: %r, not %r' % (what, got, want))
check('profile', d['profile'], sys.argv[3])
po = {e.msgctxt: (e.msgstr or e.msgid) for e in polib.pofile(sys.argv[2] + '/resources/strings.po')}
for i, text in d['strings'].items():
    check('string %s' % i, text, po.get('#' + i, ''))
crc = crcmod.mkCrcFun(0x104C11DB7, initCrc=0xFFFFFFFF, rev=False, xorOut=0)
for path, name in d['thumbs'].items():
    check('thumb %r' % path, name, '%08x.tbn' % crc(path.lower().encode('utf-8')))
check('home', d['home'], 1)
lang, iso1, iso2, named, iso1region, other = d['language']
check('language', [lang, iso1, iso2, other], ['English', 'en', 'eng', ''])
regions = ET.parse(sys.argv[2] + '/langinfo.xml').getroot().find('regions')
region = [r for r in regions if named == 'English-' + r.get('name')]
check('region name', len(region), 1)
if region:
    r = region[0]
    def replaced(text, pairs):
        for a, b in pairs:
            text = text.replace(a, b)
        return text
    time = r.find('time')
    check('datelong', d['region']['datelong'], replaced(r.findtext('datelong'), [('DDDD', '%A'), ('MMMM', '%B'), ('D', '%d'), ('YYYY', '%Y')]))
    check('dateshort', d['region']['dateshort'], replaced(r.findtext('dateshort'), [('MM', '%m'), ('DD', '%d'), ('M', '%#m'), ('D', '%#d'), ('YYYY', '%Y')]))
    check('DateShort', d['region']['DateShort'], d['region']['dateshort'])
    check('time', d['region']['time'], replaced(time.text, [('H', '%H'), ('h', '%I'), ('mm', '%M'), ('ss', '%S'), ('xx', '%p')]))
    check('meridiem', d['region']['meridiem'], '/' if 'H' in time.text else po['#378'] + '/' + po['#379'])
check('other region', d['region']['other'], '')
check('language with region', iso1region[:3] == 'en-' and len(iso1region) == 5, True)
check('convert', d['convert'], ['en', 'eng', 'German', 'French', '', ''])
m = d['media']
check('Video', m['Video'], m['video'])
check('kinds', ['.mkv' in m['video'].split('|'), '.mp3' in m['music'].split('|'), '.jpg' in m['picture'].split('|'), m['other']], [True, True, True, ''])
available = int(d['meminfo'].split()[1]) >> 10
check('free memory', abs(d['freeMem'] - available) <= available * 0.05, True)
check('titles', d['titles'], [['Heat', '1995'], ['The Thing', '1982']])
check('legal', d['legal'], '/tmp/a_b_c.avi')
check('skin', d['skin'], 'skin.pemtar')
check('idle', type(d['idle']) is int and d['idle'] >= 0, True)
import ipaddress
check('address', ipaddress.ip_address(d['address']).version, 4)
check('settings open when the built-in returned', d['settings'], 1)
reply = json.loads(d['jsonrpc'])
check('reply', [reply.get('jsonrpc'), reply.get('result')], ['2.0', 'pong'])
print('\n'.join(bad) or 'ok')
)",
                                 probe.string(), language.string(),
                                 (UserFolder() / "userdata").string() + "/"},
                                verdict);
  EXPECT_EQ("ok\n", verdict) << ReadFile(probe);
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

// The description the running program gives a client holds to jsonschema's
// draft 3 validator: every type, and the methods whose handlers have landed.
TEST_F(ProcessOnDisplayTest, TheRunningProgramsDescriptionPassesTheSchemaCheck)
{
  const fs::path document = m_root / "introspect.json";
  m_root.Write("home/.local/share/Mivo/userdata/autoexec.py", R"(import vrin
reply = vrin.executeJSONRPC('{"jsonrpc": "2.0", "method": "JSONRPC.Introspect", "params": {"filterbytransport": false}, "id": 1}')
open(r')" + document.string() + R"(', 'w').write(reply)
)");
  m_root.Write("home/.local/share/Mivo/userdata/advancedsettings.xml",
               "<advancedsettings><loglevel>1</loglevel></advancedsettings>");
  CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "introspect");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("autoexec.py): script successfully run", 120s)) << program.Err() << Log();
  const fs::path shots = "/tmp/shots-jsondesc";
  fs::create_directories(shots);
  testsupport::RunTool({"import", "-display", m_xvfb.Display(), "-window", "root",
                        (shots / "running-program.png").string()},
                       "", "", true);

  // The document is the reply's result.
  const std::string source = PEMTAR_SOURCE_DIR;
  std::string report;
  EXPECT_EQ(0, testsupport::RunToolForOutput(
                   {"/usr/bin/python3", "-c",
                    "import json, sys; d = json.load(open(sys.argv[1]))['result']; "
                    "json.dump(d, open(sys.argv[1] + '.result', 'w')); "
                    "print(len(d['types']), len(d['notifications']))",
                    document.string()},
                   report))
      << report << ReadFile(document);
  EXPECT_EQ("174 35\n", report);
  EXPECT_EQ(0, testsupport::RunToolForOutput({"/usr/bin/python3",
                                              source + "/src/jsonrpc/test/DescriptionCheck.py",
                                              document.string() + ".result", "-1"},
                                             report))
      << report;
  EXPECT_NE(std::string::npos, report.find(" 0 faults")) << report;
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

// A script stuck in a native call ignores abortRequested and SystemExit:
// the stop signal still ends the program with 0, leaving the script behind.
TEST_F(ProcessOnDisplayTest, AScriptThatNeverEndsDoesNotHoldUpTheStop)
{
  m_root.Write("home/.local/share/Mivo/userdata/advancedsettings.xml",
               "<advancedsettings><loglevel>1</loglevel></advancedsettings>");
  m_root.Write("home/.local/share/Mivo/userdata/autoexec.py", "import time\ntime.sleep(600)\n");
  CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "stuck");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("autoexec.py): entering source directory")) << program.Err() << Log();
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait(90s)) << program.Err() << Log();
  EXPECT_NE(std::string::npos, Log().find("did not stop, leaving it")) << Log();
}

TEST_F(ProcessOnDisplayTest, KeysAndThePointerDriveTheHomeWindow)
{
  WriteKeyTestSkin(m_root / "install/addons");
  CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "keys");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("initialize done")) << program.Err() << Log();
  std::vector<unsigned long> windows;
  ASSERT_TRUE(testsupport::Eventually([&] {
    windows = FindWindows(m_xvfb.Display(), true);
    return windows.size() == 1;
  }));
  const std::string window = std::to_string(windows[0]);
  const std::string display = "DISPLAY=" + m_xvfb.Display();
  const auto xdotool = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"env", display, "xdotool"});
    return testsupport::RunTool(args, "", "", true);
  };
  // Without a window manager the keyboard focus is the test's to give.
  const auto key = [&](const std::string& name) {
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", name});
  };

  // Points of button 2, button 3 and the space beside them.
  struct Look
  {
    const char* step;
    std::string upper;
    std::string lower;
    std::string beside;
  };
  const std::string lit = "lit";
  const std::string dark = "dark";
  const std::string black = "black";
  const std::string red = "red";
  const fs::path shot = m_root / "shot.png";
  const auto shows = [&](const Look& look) {
    CScreen screen;
    const bool seen = testsupport::Eventually(
        [&] {
          // A capture holds the X server; the program needs it between two.
          std::this_thread::sleep_for(250ms);
          screen = Capture(m_xvfb.Display(), shot);
          return screen.At(0.25, 0.28) == look.upper && screen.At(0.25, 0.72) == look.lower &&
                 screen.At(0.75, 0.5) == look.beside;
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(seen) << look.step << ": " << screen.At(0.25, 0.28) << " " << screen.At(0.25, 0.72)
                      << " " << screen.At(0.75, 0.5) << "\n"
                      << Log();
    return seen;
  };

  // Home starts with its default control focused, whatever the resting
  // pointer is over.
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(shows({"Home, the default button focused", lit, dark, black}));
  key("Down");
  shows({"Down focuses the second button", dark, lit, black});
  key("Up");
  shows({"Up focuses the first again", lit, dark, black});
  key("Return");
  shows({"Enter runs the button's action", red, red, red});
  key("Escape");
  shows({"Escape goes back", lit, dark, black});
  xdotool({"mousemove", "--window", window, "320", "520"});
  shows({"the pointer focuses what it is over", dark, lit, black});
  xdotool({"click", "1"});
  shows({"a click activates it", red, red, red});
  key("BackSpace");
  shows({"Backspace goes back", dark, lit, black});

  key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
  EXPECT_NE(std::string::npos, Log().find("Saving settings")) << Log();
}

// A quit that arrives while a modal dialog runs its own frames waits for
// that dialog to close: the stop destroys the windows the dialog's frames
// still stand on.
TEST_F(ProcessOnDisplayTest, QuitWithTheOnScreenDisplayOpenEndsCleanly)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the on-screen display is a window of the shipped skin";
  ASSERT_TRUE(testsupport::HaveTool("ffmpeg"));
  const std::string movie = m_root.Path("long.mkv");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "testsrc=size=160x120:rate=25:duration=30", "-c:v", "mpeg4",
                                     "-y", movie}));
  CProgram program({"--debug", movie}, Environment(m_xvfb.Display()), m_root.Root(), "osd-quit");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("------ Window Init (VideoFullScreen.xml) ------"))
      << program.Err() << Log();
  std::vector<unsigned long> windows;
  ASSERT_TRUE(testsupport::Eventually([&] {
    windows = FindWindows(m_xvfb.Display(), true);
    return windows.size() == 1;
  }));
  const std::string window = std::to_string(windows[0]);
  const std::string display = "DISPLAY=" + m_xvfb.Display();
  ASSERT_TRUE(testsupport::Eventually([&] {
    testsupport::RunTool({"env", display, "xdotool", "windowfocus", "--sync", window}, "", "",
                         true);
    testsupport::RunTool({"env", display, "xdotool", "key", "Return"}, "", "", true);
    return WaitForLog("------ Window Init (VideoOSD.xml) ------", 2s);
  })) << Log();
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("application stopped...")) << log;
  EXPECT_EQ(std::string::npos, program.Err().find("ERROR: AddressSanitizer")) << program.Err();
}

// A path typed on the keyboard into the on-screen keyboard is confirmed by
// Return: the source is added with the typed path, not with the focused key.
TEST_F(ProcessOnDisplayTest, ReturnConfirmsAPathTypedForANewSource)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the build has not assembled the shipped skin";
  // The library's node files, which the videos window lists first.
  fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "library",
                               m_root / "install/system/library");
  fs::create_directories(m_root / "films");
  const std::string typed = m_root.Path("films") + "/";
  CProgram program({"--debug"}, Environment(m_xvfb.Display()), m_root.Root(), "typing");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("------ Window Init (Home.xml) ------")) << program.Err() << Log();
  const std::string window = OnlyWindow();
  ASSERT_FALSE(window.empty());

  ASSERT_NO_FATAL_FAILURE(TypeANewVideoSourcePath(window, typed));
  const CScreen dialog = Capture(m_xvfb.Display(), m_root / "typed-path.png");
  EXPECT_GT(dialog.width, 0);

  // The path typed, OK has the focus; the content dialog that follows is
  // left with Escape, which keeps the source.
  Press(window, {"Return"});
  ASSERT_TRUE(WaitForLog("------ Window Init (DialogContentSettings.xml) ------")) << Log();
  Press(window, {"Escape"});
  ASSERT_TRUE(WaitForLog("GetDirectory (sources://video/)")) << Log();
  const std::string sources = ReadFile(UserFolder() / "userdata/sources.xml");
  EXPECT_NE(std::string::npos, sources.find("<path pathversion=\"1\">" + typed + "</path>"))
      << sources;
  EXPECT_EQ(std::string::npos, sources.find(typed + "1")) << sources;

  Press(window, {"ctrl+q"});
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

// A new user's way to a film library: a source added from the Files
// entry, its content set to movies with the shipped local scraper, and the
// films listed under Movies: the one with an NFO beside it by the NFO's
// title, the others by the titles and years of their file names. A folder
// that had no content is scanned at once, without a question to answer.
TEST_F(ProcessOnDisplayTest, ANewUserFillsTheMovieLibraryWithAndWithoutNfoFiles)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the build has not assembled the shipped skin";
  ASSERT_TRUE(testsupport::HaveTool("ffmpeg"));
  ASSERT_TRUE(testsupport::HaveTool("sqlite3"));
  fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "library",
                               m_root / "install/system/library");
  // Every add-on the program ships, as a new user's installation has them.
  for (const auto& entry : fs::directory_iterator(ShippedAddons()))
    if (!fs::exists(m_root / "install/addons" / entry.path().filename()))
      fs::create_directory_symlink(entry.path(),
                                   m_root / "install/addons" / entry.path().filename());
  fs::create_directories(m_root / "films");
  for (const char* name : {"Big Blue Sky (2019)", "Night Train (2021)", "orchard"})
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "testsrc=size=160x120:rate=25:duration=1", "-c:v", "mpeg4",
                                       "-y", m_root.Path(std::string("films/") + name + ".mkv")}));
  testsupport::WriteFile(m_root / "films/orchard.nfo",
                         "<movie><title>An Orchard in Winter</title><year>2018</year></movie>\n");
  const std::string typed = m_root.Path("films") + "/";
  CProgram program({"--debug"}, Environment(m_xvfb.Display()), m_root.Root(), "new-library");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("------ Window Init (Home.xml) ------")) << program.Err() << Log();
  const std::string window = OnlyWindow();
  ASSERT_FALSE(window.empty());

  ASSERT_NO_FATAL_FAILURE(TypeANewVideoSourcePath(window, typed));
  Press(window, {"Return"});
  ASSERT_TRUE(WaitForLog("------ Window Init (DialogContentSettings.xml) ------")) << Log();

  // The content spinner steps from "None" to movies; the shipped local
  // scraper is the movies' default. Down three times reaches OK.
  Press(window, {"Return"});
  Capture(m_xvfb.Display(), m_root / "content-movies.png");
  Press(window, {"Down", "Down", "Down", "Return"});
  ASSERT_TRUE(WaitForLog("VideoInfoScanner: Finished scan.", 60s)) << Log();
  EXPECT_EQ(std::string::npos, Log().find("------ Window Init (DialogYesNo.xml) ------")) << Log();

  const std::string database = (UserFolder() / "userdata/Database/ZeVozora100.db").string();
  // The films' frames are stored after the scan: a read meanwhile waits for
  // the writer.
  std::string titles;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"sqlite3", "-cmd", ".timeout 30000", database,
                                              "SELECT c00, c07 FROM movie ORDER BY c00"},
                                             titles));
  EXPECT_EQ("An Orchard in Winter|2018\nBig Blue Sky|2019\nNight Train|2021\n", titles) << Log();
  std::string scraper;
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {"sqlite3", "-cmd", ".timeout 30000", database,
                    "SELECT strContent, strScraper FROM path WHERE strPath = '" + typed + "'"},
                   scraper));
  EXPECT_EQ("movies|metadata.pemtar.local.movies\n", scraper);

  // Back to the library's root, then Movies and its titles.
  Press(window, {"BackSpace", "Home", "Return"});
  ASSERT_TRUE(WaitForLog("GetDirectory (library://video/movies/")) << Log();
  Press(window, {"Home", "Down", "Return"});
  ASSERT_TRUE(WaitForLog("GetDirectory (library://video/movies/titles.xml/)")) << Log();
  std::this_thread::sleep_for(1s);
  const CScreen movies = Capture(m_xvfb.Display(), m_root / "movies.png");
  EXPECT_GT(movies.width, 0);
  fs::create_directories("/tmp/shots-videos-new-user");
  fs::copy_file(m_root / "movies.png", "/tmp/shots-videos-new-user/movies-named.png",
                fs::copy_options::overwrite_existing);

  Press(window, {"ctrl+q"});
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

TEST_F(ProcessOnDisplayTest, TheDefaultSkinStartsOnHome)
{
  std::printf("start-up with the %s skin\n", ShippedSkin() ? "shipped" : "fixture");
  RecordProperty("skin", ShippedSkin() ? "shipped" : "fixture");
  const auto started = std::chrono::steady_clock::now();
  CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "home");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  const std::string log = Log();
  size_t at = 0;
  for (const char* line : {"Checking resolution", "initialize done", "Running the application..."})
  {
    at = log.find(line, at);
    ASSERT_NE(std::string::npos, at) << line << "\n" << log;
  }
  EXPECT_EQ(std::string::npos, log.find("not found! Terminating")) << log;
  // Home's labels name the skin's variables, built from its includes, and
  // a start with the shipped files has nothing to warn about.
  if (ShippedSkin())
  {
    EXPECT_EQ(std::string::npos, log.find("is not defined")) << log;
    // Without a sound device the engine's own null sink plays, and says
    // that its period is shortened; that is no fault of the shipped files.
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
      if (line.find(" WARNING: ") != std::string::npos &&
          line.find("sink returned large buffer") == std::string::npos)
        ADD_FAILURE() << line;
    EXPECT_EQ(std::string::npos, log.find(" ERROR: ")) << log;
  }
  // The back-ends of shares, discs, a MySQL library, MPEG-2 video, styled
  // subtitles and video filters are opened when first used, not by a start;
  // FFmpeg's demuxers and decoders too, the interface sounds being WAV.
  const std::string maps = ReadFile("/proc/" + std::to_string(program.Pid()) + "/maps");
  ASSERT_FALSE(maps.empty());
  for (const char* library : {"/libsmbclient.so", "/libnfs.so", "/libmariadb.so", "/libcdio.so",
                              "/libiso9660.so", "/libdvdnav.so", "/libdvdread.so", "/libmpeg2.so",
                              "/libass.so", "/libavfilter.so", "/libavformat.so", "/libavcodec.so"})
    EXPECT_EQ(std::string::npos, maps.find(library)) << library;
  std::printf("interface ready after %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - started)
                                         .count()));
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

// FFmpeg is opened at run time: with none of its libraries loadable (each
// name found first in a folder of files that are no libraries), the program
// still comes up on Home, names the library the audio engine needs in an
// ERROR line and stops cleanly; the engine's buffers fail as they fail.
TEST_F(ProcessOnDisplayTest, WithoutFFmpegTheProgramStillStartsOnHome)
{
  std::string cache;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"/sbin/ldconfig", "-p"}, cache, true));
  const fs::path broken = m_root / "no-ffmpeg";
  fs::create_directories(broken);
  std::istringstream lines(cache);
  std::string line;
  std::vector<std::string> names;
  while (std::getline(lines, line))
  {
    std::istringstream words(line);
    std::string name;
    words >> name;
    for (const char* stem : {"libavutil.so.", "libswresample.so.", "libswscale.so.",
                             "libpostproc.so.", "libavcodec.so.", "libavformat.so."})
      if (name.rfind(stem, 0) == 0 && name.find('.', std::strlen(stem)) == std::string::npos)
        names.push_back(name);
  }
  ASSERT_GE(names.size(), 6u) << cache;
  for (const std::string& name : names)
    testsupport::WriteFile(broken / name, "not a library");

  std::vector<std::string> env = Environment(m_xvfb.Display());
  env.push_back("LD_LIBRARY_PATH=" + broken.string());
  CProgram program({}, env, m_root.Root(), "no-ffmpeg");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  ASSERT_TRUE(testsupport::Eventually([&] {
    return Log().find("ERROR: FFmpeg: cannot load libavutil.so.") != std::string::npos;
  })) << Log();
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("application stopped...")) << log;
  EXPECT_EQ(std::string::npos, program.Err().find("ERROR: AddressSanitizer")) << program.Err();
}

// The skin's pictures come from its texture bundle in the loaded skin's
// media folder: Home shows its background, the plates of the menu and the
// entries' icons, not only its texts on black.
TEST_F(ProcessOnDisplayTest, HomeShowsTheSkinsPictures)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the build has not assembled the shipped skin";
  CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "pictures");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();

  using Rgb = std::array<int, 3>;
  struct Spot
  {
    const char* what;
    double x;
    double y;
    bool (*shows)(const Rgb&);
  };
  const Spot spots[] = {
      {"background", 0.47, 0.83, [](const Rgb& p) { return p[2] >= 30 && p[2] > p[0] + 10; }},
      {"plate of the second entry", 0.078, 0.289,
       [](const Rgb& p) { return p[0] >= 25 && p[0] <= 90 && p[2] > p[0]; }},
      {"icon of Favourites", 0.0875, 0.6625,
       [](const Rgb& p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; }},
  };
  CScreen screen;
  const auto allShown = [&] {
    for (const Spot& spot : spots)
    {
      const auto pixel = screen.Pixel(spot.x, spot.y);
      if (!pixel || !spot.shows(*pixel))
        return false;
    }
    return true;
  };
  const bool shown = testsupport::Eventually(
      [&] {
        std::this_thread::sleep_for(250ms);
        screen = Capture(m_xvfb.Display(), m_root / "pictures.png");
        return allShown();
      },
      std::chrono::seconds(10));
  for (const Spot& spot : spots)
  {
    const auto pixel = screen.Pixel(spot.x, spot.y);
    ASSERT_TRUE(pixel.has_value()) << spot.what;
    EXPECT_TRUE(spot.shows(*pixel))
        << spot.what << ": " << (*pixel)[0] << " " << (*pixel)[1] << " " << (*pixel)[2];
  }
  EXPECT_TRUE(shown) << Log();
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

// An add-on's own strings in a skin label: the shipped skin with a Home of
// four $ADDON labels in white on black, and a user-installed add-on whose
// English strings give a long text and a short one. The long label draws far
// more than the short one; an unknown number and an unknown add-on nothing.
TEST_F(ProcessOnDisplayTest, AddonStringsShowInSkinLabels)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the build has not assembled the shipped skin";
  const fs::path skin = m_root / "install/addons/skin.pemtar";
  fs::remove(skin);
  fs::copy(ShippedAddons() / "skin.pemtar", skin, fs::copy_options::recursive);
  const auto label = [](int top, const std::string& text) {
    return "<control type=\"label\"><left>100</left><top>" + std::to_string(top) +
           "</top><width>1700</width><height>120</height><font>font_title</font>"
           "<textcolor>FFFFFFFF</textcolor><label>" +
           text + "</label></control>";
  };
  fs::remove(skin / "1080i/Home.xml");
  testsupport::WriteAddonFile(
      skin / "1080i/Home.xml",
      "<window><controls>" + label(60, "$ADDON[script.labels 30000]") +
          label(300, "$ADDON[script.labels 30002]") + label(540, "$ADDON[script.labels 30001]") +
          label(780, "$ADDON[script.nowhere 30000]") + "</controls></window>");
  const fs::path addon = UserFolder() / "addons/script.labels";
  testsupport::WriteAddonFile(addon / "addon.xml",
                              "<addon id=\"script.labels\" version=\"1.0.0\" name=\"Labels\">"
                              "<extension point=\"vrin.python.script\" library=\"default.py\"/>" +
                                  testsupport::MetadataExtension() + "</addon>");
  testsupport::WriteAddonFile(
      addon / "resources/language/resource.language.en_gb/strings.po",
      "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
      "msgctxt \"#30000\"\nmsgid \"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM\"\nmsgstr \"\"\n\n"
      "msgctxt \"#30002\"\nmsgid \"I\"\nmsgstr \"\"\n");

  CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "addonlabels");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  // Bright pixels in the band of a label (its top, in the skin's 1080 rows),
  // left of the pointer that rests in the middle of the screen.
  CScreen screen;
  const auto lit = [&screen](int top) {
    size_t count = 0;
    for (double y = top / 1080.0; y < (top + 120) / 1080.0; y += 1.0 / 720)
      for (double x = 0.0; x < 0.45; x += 1.0 / 1280)
        count += screen.At(x, y) == "lit" ? 1 : 0;
    return count;
  };
  const bool drawn = testsupport::Eventually(
      [&] {
        std::this_thread::sleep_for(250ms);
        screen = Capture(m_xvfb.Display(), m_root / "addonlabels.png");
        return lit(300) > 0;
      },
      std::chrono::seconds(10));
  EXPECT_TRUE(drawn) << Log();
  const size_t longText = lit(60);
  const size_t shortText = lit(300);
  EXPECT_GT(longText, 10 * shortText);
  EXPECT_GT(shortText, 0u);
  EXPECT_EQ(0u, lit(540));
  EXPECT_EQ(0u, lit(780));
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

// A second skin in the user's add-ons, a copy of the shipped one with its
// own id and a red panel on Home: chosen in the settings (as the settings
// dialog stores it), the program comes up in it, and the next start keeps
// it; without it the shipped skin's panel is not red.
TEST_F(ProcessOnDisplayTest, ASecondSkinInTheUsersAddonsIsLoadedAndKept)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the build has not assembled the shipped skin";
  const fs::path second = UserFolder() / "addons/skin.second";
  fs::create_directories(second.parent_path());
  fs::copy(ShippedAddons() / "skin.pemtar", second, fs::copy_options::recursive);
  std::string descriptor = ReadFile(second / "addon.xml");
  descriptor.replace(descriptor.find("id=\"skin.pemtar\""), 16, "id=\"skin.second\"");
  fs::remove(second / "addon.xml");
  testsupport::WriteAddonFile(second / "addon.xml", descriptor);
  std::string home = ReadFile(second / "1080i/Home.xml");
  const size_t panel = home.find("colordiffuse=\"panel\"");
  ASSERT_NE(std::string::npos, panel);
  home.replace(panel, 20, "colordiffuse=\"FFFF0000\"");
  fs::remove(second / "1080i/Home.xml");
  testsupport::WriteAddonFile(second / "1080i/Home.xml", home);

  const char* shots = std::getenv("PEMTAR_SHOTS");
  const fs::path folder = shots != nullptr ? fs::path(shots) : m_root.Root();
  fs::create_directories(folder);
  // The panel lies left of the middle, where the pointer rests; Home fades
  // in, so its colour counts once two screens in a row agree.
  const auto panelColour = [&](const std::string& name) {
    std::string colour, previous;
    testsupport::Eventually(
        [&] {
          std::this_thread::sleep_for(250ms);
          previous = colour;
          colour = Capture(m_xvfb.Display(), folder / (name + ".png")).At(0.3, 0.6);
          return colour == previous && colour != "none" && colour != "black";
        },
        std::chrono::seconds(10));
    return colour;
  };
  const auto run = [&](const std::string& name) {
    CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), name);
    EXPECT_TRUE(program.Started());
    EXPECT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
    const std::string colour = panelColour(name);
    EXPECT_EQ(0, kill(program.Pid(), SIGTERM));
    EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
    return colour;
  };

  EXPECT_NE("red", run("skin-shipped")) << Log();
  // The choice as the settings dialog stores it.
  std::string settings = ReadFile(UserFolder() / "userdata/guisettings.xml");
  const size_t look = settings.find("<lookandfeel>");
  ASSERT_NE(std::string::npos, look) << settings;
  const size_t chosen = settings.find("<skin", look);
  ASSERT_NE(std::string::npos, chosen) << settings;
  settings.replace(chosen, settings.find("</skin>", chosen) - chosen, "<skin>skin.second");
  fs::remove(UserFolder() / "userdata/guisettings.xml");
  testsupport::WriteAddonFile(UserFolder() / "userdata/guisettings.xml", settings);

  EXPECT_EQ("red", run("skin-second")) << Log();
  EXPECT_EQ(std::string::npos, Log().find("failed to load requested skin")) << Log();
  EXPECT_EQ("red", run("skin-second-again")) << Log();
  EXPECT_NE(std::string::npos,
            ReadFile(UserFolder() / "userdata/guisettings.xml").find(">skin.second</skin>"));
}

// Skin.SetString from a key of the user's key map lands in the skin's own
// user settings file, read back by xmllint, and a restart keeps it there.
TEST_F(ProcessOnDisplayTest, ASkinStringSetFromAKeyOutlivesARestart)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the build has not assembled the shipped skin";
  if (!testsupport::HaveTool("xmllint"))
    GTEST_SKIP() << "xmllint is missing";
  m_root.Write("home/.local/share/Mivo/userdata/keymaps/skin.xml",
               "<keymap><global><keyboard><f7>Skin.SetString(foo,bar)</f7></keyboard></global>"
               "</keymap>");
  const fs::path file = UserFolder() / "userdata/addon_data/skin.pemtar/settings.xml";
  const auto value = [&] {
    std::string text;
    testsupport::RunToolForOutput(
        {"xmllint", "--xpath", "string(//setting[@id=\"foo\"])", file.string()}, text, true);
    while (!text.empty() && text.back() == '\n')
      text.pop_back();
    return text;
  };

  {
    CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "skinstring");
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
    const std::string window = OnlyWindow();
    ASSERT_NE("", window);
    Press(window, {"F7"});
    EXPECT_TRUE(testsupport::Eventually([&] { return value() == "bar"; })) << Log();
    ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
    EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
  }
  EXPECT_EQ(std::string::npos,
            ReadFile(UserFolder() / "userdata/guisettings.xml").find("skin.pemtar.foo"));

  CProgram again({}, Environment(m_xvfb.Display()), m_root.Root(), "skinstring-again");
  ASSERT_TRUE(again.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << again.Err() << Log();
  ASSERT_EQ(0, kill(again.Pid(), SIGTERM));
  EXPECT_EQ(0, again.Wait()) << again.Err() << Log();
  EXPECT_EQ("bar", value());
}

// The add-on browser as a user reaches it, from keys of their own key map:
// the add-on folders indexed at start without a complaint of the indexer,
// the look-and-feel types of the shipped add-ons under their localized
// names with their default icons, and every shipped add-on under its name.
// Each entry is made a favourite, which keeps the label and icon it showed.
TEST_F(ProcessOnDisplayTest, TheAddonBrowserListsTheShippedAddonsByType)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the build has not assembled the shipped skin";
  for (const fs::directory_entry& shipped : fs::directory_iterator(ShippedAddons()))
  {
    const fs::path installed = m_root / "install/addons" / shipped.path().filename();
    if (!fs::exists(installed))
      fs::create_directory_symlink(shipped.path(), installed);
  }
  fs::create_directories(UserFolder() / "userdata/keymaps");
  testsupport::WriteFile(
      UserFolder() / "userdata/keymaps/addons.xml",
      "<keymap><global><keyboard>"
      "<a mod=\"ctrl\">ActivateWindow(Programs,addons://user/category.lookandfeel/,return)</a>"
      "<b mod=\"ctrl\">ActivateWindow(Programs,addons://user/all/,return)</b>"
      "</keyboard></global></keymap>");
  CProgram program({"--debug"}, Environment(m_xvfb.Display()), m_root.Root(), "addons");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  const std::string window = OnlyWindow();
  ASSERT_FALSE(window.empty());
  const auto key = [&](const char* name) { Press(window, {name}, std::chrono::milliseconds(0)); };
  const auto logShows = [&](const std::string& text, size_t times) {
    return testsupport::Eventually([&] { return CountOf(Log(), text) >= times; }, 20s);
  };
  // Each entry in turn, from the one after "..", through the context menu.
  size_t menus = 0;
  const auto addEachToFavourites = [&](const char* next, size_t entries) {
    for (size_t i = 0; i < entries; ++i)
    {
      key(next);
      std::this_thread::sleep_for(300ms);
      key("Menu");
      ASSERT_TRUE(logShows("------ Window Init (DialogContextMenu.xml) ------", ++menus)) << Log();
      std::this_thread::sleep_for(300ms);
      key("Down"); // past "Go to root"
      key("Return");
      ASSERT_TRUE(logShows("------ Window Deinit (DialogContextMenu.xml) ------", menus)) << Log();
    }
  };

  // The types show as icons, the add-ons as a list.
  key("ctrl+a");
  ASSERT_TRUE(logShows("CGUIMediaWindow::GetDirectory (addons://user/category.lookandfeel/)", 1))
      << Log();
  std::this_thread::sleep_for(500ms);
  ASSERT_NO_FATAL_FAILURE(addEachToFavourites("Right", 4));
  key("ctrl+b");
  ASSERT_TRUE(logShows("CGUIMediaWindow::GetDirectory (addons://user/all/)", 1)) << Log();
  std::this_thread::sleep_for(500ms);
  ASSERT_NO_FATAL_FAILURE(addEachToFavourites("Down", 15));
  key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();

  const std::string favourites = ReadFile(UserFolder() / "userdata/favourites.xml");
  for (const char* entry :
       {"<favourite name=\"Interface sounds\" thumb=\"DefaultAddonUISounds.png\">",
        "<favourite name=\"Languages\" thumb=\"DefaultAddonLanguage.png\">",
        "<favourite name=\"Screensaver\" thumb=\"DefaultAddonScreensaver.png\">",
        "<favourite name=\"Skin\" thumb=\"DefaultAddonSkin.png\">", "<favourite name=\"Black\">",
        "<favourite name=\"Dim\">", "<favourite name=\"English\">", "<favourite name=\"File TV\">",
        "<favourite name=\"Pemtar\">", "<favourite name=\"Pemtar interface sounds\">",
        "<favourite name=\"AAC encoder\">", "<favourite name=\"FLAC encoder\">",
        "<favourite name=\"MP3 encoder\">", "<favourite name=\"Ogg Vorbis encoder\">",
        "<favourite name=\"WMA encoder\">", "<favourite name=\"Pemtar web interface\">",
        // The three local scrapers share their name.
        "addons://user/metadata.pemtar.local.movies", "addons://user/metadata.pemtar.local.tvshows",
        "addons://user/metadata.pemtar.local.musicvideos"})
    EXPECT_NE(std::string::npos, favourites.find(entry)) << entry << "\n" << favourites;
  const std::string log = Log();
  for (const char* complaint : {"ADDON: cpluff", "ADDONS: ", "add-on descriptors could not"})
    EXPECT_EQ(std::string::npos, log.find(complaint)) << complaint << "\n" << log;
}

// A PVR client in the user's add-on folder (the library need not exist for
// it to be listed).
void WritePvrClient(const fs::path& addons, const std::string& id, const std::string& name)
{
  testsupport::WriteAddonFile(addons / id / "addon.xml",
                              "<addon id=\"" + id + "\" name=\"" + name +
                                  "\" version=\"1.0.0\"><extension point=\"vrin.pvrclient\" "
                                  "library_linux=\"" +
                                  id + ".so\"/>" + testsupport::MetadataExtension() + "</addon>");
}

// A profile's add-on database as an earlier run left it, with these ids
// disabled.
void WriteAddonDatabase(const fs::path& folder, const std::vector<std::string>& disabled)
{
  fs::create_directories(folder);
  std::string sql = std::string(addontest::AddonDatabaseSchema) +
                    "INSERT INTO version VALUES (20, 0);";
  for (const std::string& id : disabled)
    sql += "INSERT INTO disabled (addonID) VALUES ('" + id + "');";
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", (folder / "Addons20.db").string(), sql}));
}

std::string DisabledIn(const fs::path& folder)
{
  std::string rows;
  testsupport::RunToolForOutput({"sqlite3", (folder / "Addons20.db").string(),
                                 "SELECT addonID FROM disabled ORDER BY addonID"},
                                rows);
  return rows;
}

// Service add-ons the user installed run as the program starts: the one
// that starts with the program and the one that starts at login (no login
// screen here), each writing its marker; a disabled one does not run, and a
// service that is no script is named in the log.
TEST_F(ProcessOnDisplayTest, ServiceAddonsRunAtStart)
{
  WireServices();
  if (!GetServices<ScriptInvocationServices>()->executeAsync.IsFilled())
    GTEST_SKIP() << "no script runner is wired: service add-ons cannot start";
  const auto service = [&](const std::string& id, const std::string& attributes) {
    const fs::path folder = UserFolder() / "addons" / id;
    testsupport::WriteAddonFile(folder / "addon.xml",
                                "<addon id=\"" + id + "\" version=\"1.0.0\" name=\"" + id +
                                    "\"><extension point=\"vrin.service\" " + attributes + "/>" +
                                    testsupport::MetadataExtension() + "</addon>");
    testsupport::WriteAddonFile(
        folder / "default.py", "open(r'" + (m_root / (id + ".ran")).string() + "', 'w').close()\n");
    return folder;
  };
  service("service.boot", "library=\"default.py\" start=\"startup\"");
  service("service.user", "library=\"default.py\"");
  service("service.off", "library=\"default.py\" start=\"startup\"");
  service("service.shell", "library=\"run.sh\"");
  ASSERT_NO_FATAL_FAILURE(WriteAddonDatabase(UserFolder() / "userdata/Database", {"service.off"}));

  CProgram program({"--debug"}, Environment(m_xvfb.Display()), m_root.Root(), "services");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  EXPECT_TRUE(testsupport::Eventually([&] {
    return fs::exists(m_root / "service.boot.ran") && fs::exists(m_root / "service.user.ran");
  })) << Log();
  EXPECT_FALSE(fs::exists(m_root / "service.off.ran"));
  EXPECT_NE(std::string::npos,
            Log().find("ADDON: extension 'sh' is not currently supported for service addon"));
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
  EXPECT_NE(std::string::npos, Log().find("ADDON: Stopping service addons."));
}

// An add-on the profile's database holds as disabled before the start is
// listed with the disabled ones of its type, and an enabled one of the same
// type is not: "Alpha TV" would come first.
TEST_F(ProcessOnDisplayTest, AnAddonDisabledBeforeTheStartIsListedAsDisabled)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the build has not assembled the shipped skin";
  WritePvrClient(UserFolder() / "addons", "pvr.alpha", "Alpha TV");
  WritePvrClient(UserFolder() / "addons", "pvr.mine", "Mine TV");
  ASSERT_NO_FATAL_FAILURE(WriteAddonDatabase(UserFolder() / "userdata/Database", {"pvr.mine"}));
  fs::create_directories(UserFolder() / "userdata/keymaps");
  testsupport::WriteFile(
      UserFolder() / "userdata/keymaps/addons.xml",
      "<keymap><global><keyboard>"
      "<d mod=\"ctrl\">ActivateWindow(Programs,addons://disabled/vrin.pvrclient/,return)</d>"
      "</keyboard></global></keymap>");
  CProgram program({"--debug"}, Environment(m_xvfb.Display()), m_root.Root(), "disabled");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  const std::string window = OnlyWindow();
  ASSERT_FALSE(window.empty());
  Press(window, {"ctrl+d"});
  ASSERT_TRUE(WaitForLog("CGUIMediaWindow::GetDirectory (addons://disabled/vrin.pvrclient/)"))
      << Log();
  std::this_thread::sleep_for(500ms);
  Press(window, {"Down", "Menu"});
  ASSERT_TRUE(WaitForLog("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  Press(window, {"Down", "Return"}); // past "Go to root"
  ASSERT_TRUE(WaitForLog("------ Window Deinit (DialogContextMenu.xml) ------")) << Log();
  Press(window, {"ctrl+q"});
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();

  const std::string favourites = ReadFile(UserFolder() / "userdata/favourites.xml");
  EXPECT_NE(std::string::npos, favourites.find("<favourite name=\"Mine TV\"")) << favourites;
  EXPECT_EQ(std::string::npos, favourites.find("Alpha TV")) << favourites;
  EXPECT_EQ("pvr.mine\n", DisabledIn(UserFolder() / "userdata/Database"));
}

// Loading another profile reads that profile's add-on database: each
// profile lists the PVR client its own database holds as disabled, and the
// other one as enabled; each database keeps what it held.
TEST_F(ProcessOnDisplayTest, TheAddonsFollowTheProfileThatIsLoaded)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the profiles window is a window of the shipped skin";
  const fs::path master = UserFolder() / "userdata";
  const fs::path kids = master / "profiles/kids";
  const std::string loggedIn = "<lastdate>01/02/2020 10:00</lastdate>";
  WritePvrClient(UserFolder() / "addons", "pvr.mine", "Mine TV");
  WritePvrClient(UserFolder() / "addons", "pvr.other", "Other TV");
  ASSERT_NO_FATAL_FAILURE(WriteAddonDatabase(master / "Database", {"pvr.mine"}));
  ASSERT_NO_FATAL_FAILURE(WriteAddonDatabase(kids / "Database", {"pvr.other"}));
  testsupport::WriteFile(master / "profiles.xml",
                         "<profiles><lastloaded>0</lastloaded>"
                         "<profile><id>0</id><name>Master user</name>"
                         "<directory>special://masterprofile/</directory>" +
                             loggedIn +
                             "</profile><profile><id>1</id><name>Kids</name>"
                             "<directory>profiles/kids/</directory>"
                             "<hasdatabases>true</hasdatabases>" +
                             loggedIn + "</profile></profiles>");
  const std::string keys =
      "<keymap><global><keyboard><f5>ActivateWindow(profiles)</f5>"
      "<d mod=\"ctrl\">ActivateWindow(Programs,addons://disabled/vrin.pvrclient/,return)</d>"
      "</keyboard></global></keymap>";
  for (const fs::path& profile : {master, kids})
  {
    fs::create_directories(profile / "keymaps");
    testsupport::WriteFile(profile / "keymaps/keys.xml", keys);
  }
  CProgram program({"--debug"}, Environment(m_xvfb.Display()), m_root.Root(), "profileaddons");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("------ Window Init (Home.xml) ------")) << program.Err() << Log();
  const std::string window = OnlyWindow();
  ASSERT_FALSE(window.empty());

  // Settings, Profiles: Kids loaded from its context menu.
  Press(window, {"F5"});
  ASSERT_TRUE(WaitForLog("------ Window Init (SettingsProfile.xml) ------")) << Log();
  Press(window, {"Down", "Menu"});
  ASSERT_TRUE(WaitForLog("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  Press(window, {"Return"});
  ASSERT_TRUE(WaitForLog("special://profile/ is mapped to: special://masterprofile/profiles/kids/"))
      << Log();
  // The kids' settings switch debugging lines off: from here the steps are
  // paced, not read from the log.
  std::this_thread::sleep_for(3s);

  // The kids' disabled PVR client, made a favourite of the kids' profile.
  Press(window, {"ctrl+d"});
  std::this_thread::sleep_for(2s);
  Press(window, {"Down", "Menu"});
  std::this_thread::sleep_for(1s);
  Press(window, {"Down", "Return"}); // past "Go to root"
  std::this_thread::sleep_for(1s);
  Press(window, {"ctrl+q"});
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();

  const std::string favourites = ReadFile(kids / "favourites.xml");
  EXPECT_NE(std::string::npos, favourites.find("<favourite name=\"Other TV\"")) << favourites;
  EXPECT_EQ(std::string::npos, favourites.find("Mine TV")) << favourites;
  EXPECT_EQ("pvr.mine\n", DisabledIn(master / "Database"));
  EXPECT_EQ("pvr.other\n", DisabledIn(kids / "Database"));
}

// A user's key map may name a command with a parameter: Ctrl+S set to
// "SetStereoMode(split_vertical)" puts the GUI side by side (Home's left
// half shows again in the right half of the screen), and the mode is kept
// in the settings.
TEST_F(ProcessOnDisplayTest, AUserKeyMapSetsTheStereoMode)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the build has not assembled the shipped skin";
  fs::create_directories(UserFolder() / "userdata/keymaps");
  testsupport::WriteFile(UserFolder() / "userdata/keymaps/stereo.xml",
                         "<keymap><global><keyboard>"
                         "<s mod=\"ctrl\">SetStereoMode(split_vertical)</s>"
                         "</keyboard></global></keymap>");
  CProgram program({}, Environment(m_xvfb.Display()), m_root.Root(), "stereo");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  std::vector<unsigned long> windows;
  ASSERT_TRUE(testsupport::Eventually([&] {
    windows = FindWindows(m_xvfb.Display(), true);
    return windows.size() == 1;
  }));
  // The Favourites icon of Home, and where the right eye's copy of it lies.
  const auto iconAt = [&](double x) {
    const CScreen screen = Capture(m_xvfb.Display(), m_root / "stereo.png");
    return screen.At(x, 0.6625) == "lit";
  };
  const auto eventually = [](const std::function<bool()>& seen) {
    return testsupport::Eventually(
        [&] {
          std::this_thread::sleep_for(250ms);
          return seen();
        },
        std::chrono::seconds(10));
  };
  ASSERT_TRUE(eventually([&] { return iconAt(0.0875) && !iconAt(0.54375); })) << Log();

  const std::string display = "DISPLAY=" + m_xvfb.Display();
  const std::string window = std::to_string(windows[0]);
  testsupport::RunTool({"env", display, "xdotool", "windowfocus", "--sync", window}, "", "", true);
  testsupport::RunTool({"env", display, "xdotool", "key", "ctrl+s"}, "", "", true);
  EXPECT_TRUE(eventually([&] { return iconAt(0.54375); })) << Log();
  EXPECT_EQ(std::string::npos, Log().find("no such action")) << Log();

  testsupport::RunTool({"env", display, "xdotool", "key", "ctrl+q"}, "", "", true);
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
  EXPECT_NE(std::string::npos, ReadFile(UserFolder() / "userdata/guisettings.xml")
                                   .find("<stereoscopicmode>2</stereoscopicmode>"))
      << ReadFile(UserFolder() / "userdata/guisettings.xml");
}

// With two profiles and the login screen asked for, the program starts on
// the login screen instead of Home; the profile chosen with the keys loads,
// with its own folder and settings, and opens its start window.
TEST_F(ProcessOnDisplayTest, TheLoginScreenStartsAndLoadsTheChosenProfile)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the login screen is a window of the shipped skin";
  const fs::path profiles = UserFolder() / "userdata/profiles.xml";
  // As the profile dialog leaves a new profile: its folder made, still empty.
  fs::create_directories(UserFolder() / "userdata/profiles/kids");
  // Both logged in before: a first login would open the profile's settings.
  const std::string loggedIn = "<lastdate>01/02/2020 10:00</lastdate>";
  testsupport::WriteFile(profiles,
                         "<profiles><lastloaded>0</lastloaded><useloginscreen>true</useloginscreen>"
                         "<profile><id>0</id><name>Master user</name>"
                         "<directory>special://masterprofile/</directory>" +
                             loggedIn +
                             "</profile><profile><id>1</id><name>Kids</name>"
                             "<directory>profiles/kids/</directory>" +
                             loggedIn + "</profile></profiles>");
  CProgram program({"--debug"}, Environment(m_xvfb.Display()), m_root.Root(), "login");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("Running the application...")) << program.Err() << Log();
  ASSERT_TRUE(WaitForLog("------ Window Init (LoginScreen.xml) ------")) << Log();
  const std::string window = OnlyWindow();
  ASSERT_FALSE(window.empty());
  // Home's Favourites icon: lit only once Home shows.
  const auto homeShows = [&] {
    return Capture(m_xvfb.Display(), m_root / "login.png").At(0.0875, 0.6625) == "lit";
  };
  const auto eventually = [](const std::function<bool()>& seen) {
    return testsupport::Eventually(
        [&] {
          std::this_thread::sleep_for(250ms);
          return seen();
        },
        std::chrono::seconds(10));
  };
  // The list stays until a profile is chosen: nothing opened Home meanwhile.
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(homeShows());
  EXPECT_EQ(std::string::npos, Log().find("------ Window Init (Home.xml) ------")) << Log();

  Press(window, {"Down", "Return"});
  ASSERT_TRUE(WaitForLog("special://profile/ is mapped to: special://masterprofile/profiles/kids/"))
      << Log();
  EXPECT_TRUE(eventually(homeShows)) << Log();
  EXPECT_TRUE(fs::exists(UserFolder() / "userdata/profiles/kids/guisettings.xml")) << Log();
  // The list names the profile chosen and its new log-in.
  const std::string stored = ReadFile(profiles);
  EXPECT_NE(std::string::npos, stored.find("<lastloaded>1</lastloaded>")) << stored;
  EXPECT_EQ(1u, CountOf(stored, loggedIn)) << stored;

  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

// A profile whose settings cannot be had is not entered from the profiles
// window: the master is loaded again and the login screen takes the place of
// the profiles window, which is the master's alone. Chosen on the login
// screen it fails the same way and the screen stays; the master still logs
// in from there.
TEST_F(ProcessOnDisplayTest, AProfileThatCannotLoadLeavesTheMasterAtTheLoginScreen)
{
  if (!ShippedSkin())
    GTEST_SKIP() << "the profiles window is a window of the shipped skin";
  const fs::path profiles = UserFolder() / "userdata/profiles.xml";
  // A folder where its settings file belongs: neither that file nor fresh
  // defaults can be had.
  fs::create_directories(UserFolder() / "userdata/profiles/kids/guisettings.xml");
  const std::string loggedIn = "<lastdate>01/02/2020 10:00</lastdate>";
  testsupport::WriteFile(profiles, "<profiles><lastloaded>0</lastloaded>"
                                   "<profile><id>0</id><name>Master user</name>"
                                   "<directory>special://masterprofile/</directory>" +
                                       loggedIn +
                                       "</profile><profile><id>1</id><name>Kids</name>"
                                       "<directory>profiles/kids/</directory>" +
                                       loggedIn + "</profile></profiles>");
  fs::create_directories(UserFolder() / "userdata/keymaps");
  testsupport::WriteFile(UserFolder() / "userdata/keymaps/profiles.xml",
                         "<keymap><global><keyboard><f5>ActivateWindow(profiles)</f5>"
                         "</keyboard></global></keymap>");
  CProgram program({"--debug"}, Environment(m_xvfb.Display()), m_root.Root(), "loadfails");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForLog("------ Window Init (Home.xml) ------")) << program.Err() << Log();
  const std::string window = OnlyWindow();
  ASSERT_FALSE(window.empty());
  const auto press = [&](std::initializer_list<const char*> keys) { Press(window, keys); };
  // Home's Favourites icon: lit only once Home shows.
  const auto homeShows = [&] {
    return Capture(m_xvfb.Display(), m_root / "loadfails.png").At(0.0875, 0.6625) == "lit";
  };
  const std::string failed = "CProfilesManager: unable to load settings for profile \"Kids\"";
  const std::string master = "special://profile/ is mapped to: special://masterprofile/";

  press({"F5"});
  ASSERT_TRUE(WaitForLog("------ Window Init (SettingsProfile.xml) ------")) << Log();
  press({"Down", "Menu"});
  ASSERT_TRUE(WaitForLog("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  press({"Return"});
  ASSERT_TRUE(WaitForLog(failed)) << Log();
  const auto masterAfter = [&](size_t count) {
    const std::string log = Log();
    size_t at = 0;
    for (size_t i = 0; i < count; ++i)
    {
      at = log.find(failed, at);
      if (at == std::string::npos)
        return false;
      ++at;
    }
    // The master's own folder, not one below it.
    for (at = log.find(master, at); at != std::string::npos; at = log.find(master, at + 1))
    {
      const char next = log[at + master.size()];
      if (next == '\r' || next == '\n')
        return true;
    }
    return false;
  };
  ASSERT_TRUE(testsupport::Eventually([&] { return masterAfter(1); })) << Log();

  // Only the login screen takes Kids on a select; the profiles window would
  // open its settings dialog instead.
  press({"Down", "Return"});
  ASSERT_TRUE(testsupport::Eventually([&] { return masterAfter(2); })) << Log();
  EXPECT_FALSE(homeShows());
  press({"Up", "Return"});
  EXPECT_TRUE(testsupport::Eventually(homeShows)) << Log();
  // Nothing of Kids was recorded as a log-in, nor saved into it on leaving.
  EXPECT_EQ(std::string::npos, ReadFile(profiles).find("<lastloaded>1</lastloaded>"))
      << ReadFile(profiles);
  EXPECT_EQ(std::string::npos, Log().find("CSkinSettingsStore: the settings of")) << Log();

  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}

} // namespace

// "--test" with a file plays it through the command line's playlist and ends
// the program when it ends; a missing file ends it as well, once stopped.
TEST_F(ProcessEntryTest, TestModePlaysTheNamedFileToItsEndAndExits)
{
  ASSERT_TRUE(testsupport::HaveTool("ffmpeg"));
  const std::string movie = m_root.Path("clip.mkv");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=2", "-c:v", "mpeg4", "-c:a",
                                     "pcm_s16le", "-shortest", "-y", movie}));
  struct Case
  {
    std::string file;
    const char* logged;
  };
  const Case cases[] = {
      {movie, "CApplication::PlayFile: OpenFile succeed, play state"},
      {m_root.Path("missing.mkv"), "CApplication::OnPlayBackStopped: play state was"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    CProgram program({"--debug", "--test", c.file}, Environment(), m_root.Root(), "test-mode");
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
    // A report made while the file opened is only recorded ("starting 1").
    size_t handled = 0;
    for (const char* report : {"OnPlayBackStopped", "OnPlayBackEnded"})
      for (const char* state : {"1", "2", "3", "4"})
        handled += CountOf(log, std::string("CApplication::") + report + ": play state was " +
                                    state + ", starting 0");
    EXPECT_EQ(1u, handled) << log;
    EXPECT_NE(std::string::npos, log.find("application stopped...")) << log;
  }
}

// Without "--test" the end of the named file leaves the program running.
TEST_F(ProcessEntryTest, WithoutTestModeTheProgramStaysAfterTheEnd)
{
  ASSERT_TRUE(testsupport::HaveTool("ffmpeg"));
  const std::string movie = m_root.Path("short.mkv");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "testsrc=size=160x120:rate=25:duration=1", "-c:v", "mpeg4",
                                     "-y", movie}));
  CProgram program({"--debug", movie}, Environment(), m_root.Root(), "no-test-mode");
  ASSERT_TRUE(program.Started());
  // The end is handled once the open is over: at once, or replayed after it
  // when the one-second file ended while it was still opening.
  const auto ended = [&] {
    const std::string log = Log();
    return log.find("CApplication::OnPlayBackEnded: play state was 2, starting 0") !=
               std::string::npos ||
           log.find("CApplication::OnPlayBackEnded: play state was 4, starting 0") !=
               std::string::npos;
  };
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!ended() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(ended()) << program.Err() << Log();
  EXPECT_EQ(std::nullopt, program.Wait(2s)) << Log();
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait()) << program.Err() << Log();
}
