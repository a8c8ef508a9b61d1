#include "commands/CallerRule.h"

#include "commands/Builtins.h"
#include "commands/CallerRuleServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"

#include <algorithm>
#include <utility>

namespace
{

// What a parameter of a client's command is held to.
enum class Held
{
  Nothing,
  // A file or folder the client reads: MayRead.
  ReadPath,
  // A folder the program scans or writes into for the client: MayUseFolder.
  Folder,
  // The folder of a single-file export (parameter 2), unless parameter 1
  // asks for files beside the media.
  ExportFolder,
  // Code named by the client: MayRunCode.
  Code,
  // The windows' rule, which the command asks itself.
  Windows,
};

struct ClientCommand
{
  const char* name;
  Held held = Held::Nothing;
  // The parameter held, for the kinds that hold one.
  size_t at = 0;
};

// The built-ins a client may run (a JSON-RPC method's command, a greeted
// event-server remote's, a favourite a client added); every other runs
// only for the program's own callers. What a remote needs: playback, the
// volume and the disc tray, the libraries' upkeep, the windows that stand
// alone, add-ons by their id.
constexpr ClientCommand ClientCommands[] = {
    {"playercontrol"},
    {"seek"},
    {"playdvd"},
    {"playmedia", Held::ReadPath, 0},
    {"showpicture", Held::ReadPath, 0},
    {"setvolume"},
    {"mute"},
    {"ejecttray"},
    {"updatelibrary", Held::Folder, 1},
    {"cleanlibrary"},
    {"exportlibrary", Held::ExportFolder, 2},
    {"activatewindow", Held::Windows},
    {"replacewindow", Held::Windows},
    {"dialog.close"},
    {"action"},
    {"setfocus"},
    {"sendclick"},
    {"runaddon", Held::Code, 0},
    {"runscript", Held::Code, 0},
};

// The settings that change only for the program's own callers and for a
// client that proved itself (over HTTP with the web server's password),
// with the heading their notice names them under: those that open, close
// or move a door, send the program's traffic or credentials elsewhere, name
// a folder the program writes into or reads for clients, choose the code
// the web server serves, or guard the screen (the master lock). An id
// ending in '.' stands for every setting it begins.
struct GuardedSetting
{
  const char* id;
  int heading;
};
constexpr int WebServer = 39337;
constexpr int RemoteControl = 39343;
constexpr int UPnP = 39331;
constexpr int Zeroconf = 39350;
constexpr int AirPlay = 39352;
constexpr int Network = 39401;
constexpr int Logging = 39413;
constexpr int MasterLock = 39421;
constexpr int System = 39360;
constexpr int AudioCds = 39308;
constexpr int Subtitles = 39206;
constexpr GuardedSetting GuardedSettings[] = {
    {"services.webserver", WebServer},
    {"services.webserverport", WebServer},
    {"services.webserverusername", WebServer},
    {"services.webserverpassword", WebServer},
    {"services.webskin", WebServer},
    {"services.esenabled", RemoteControl},
    {"services.esport", RemoteControl},
    {"services.esportrange", RemoteControl},
    {"services.esallinterfaces", RemoteControl},
    {"services.upnpserver", UPnP},
    {"services.upnprenderer", UPnP},
    {"services.upnpcontroller", UPnP},
    {"services.zeroconf", Zeroconf},
    {"services.airplay", AirPlay},
    {"services.useairplaypassword", AirPlay},
    {"services.airplaypassword", AirPlay},
    {"network.usehttpproxy", Network},
    {"network.httpproxytype", Network},
    {"network.httpproxyserver", Network},
    {"network.httpproxyport", Network},
    {"network.httpproxyusername", Network},
    {"debug.screenshotpath", Logging},
    {"system.playlistspath", System},
    {"audiocds.recordingpath", AudioCds},
    {"subtitles.custompath", Subtitles},
    {"masterlock.", MasterLock},
};

// What a client holds, by its door and proof: every JSON-RPC permission, or
// what a remote needs (the libraries read and the watched and resume marks
// set, playback and live TV, keys and windows, notifications); every
// setting but those the definitions mark for the screen, or only the
// remote's own below. A door missing here holds what a remote does.
struct Grant
{
  CallerDoor door;
  bool withPassword;
  bool everyPermission;
  bool everySetting;
};
constexpr Grant Grants[] = {
    {CallerDoor::Tcp, false, false, false},         {CallerDoor::WebSocket, false, false, false},
    {CallerDoor::Http, false, false, false},        {CallerDoor::Http, true, true, true},
    {CallerDoor::EventServer, false, false, false}, {CallerDoor::UPnP, false, false, false},
};
constexpr const char* EveryPermission[] = {
    "ReadData",    "ControlPlayback", "ControlNotify", "ControlPower",  "UpdateData",
    "RemoveData",  "Navigate",        "WriteFile",     "ControlSystem", "ControlGUI",
    "ManageAddon", "ExecuteAddon",    "ControlPVR",
};
// Not the files the program writes, what it removes, the power, the disc
// tray's system call or the add-ons' state.
constexpr const char* RemotePermissions[] = {
    "ReadData", "ControlPlayback", "ControlNotify", "UpdateData",
    "Navigate", "ControlGUI",      "ExecuteAddon",  "ControlPVR",
};
// The settings a client that proved nothing may change: how the remote's
// own keys repeat. A new setting stays closed to such clients until it is
// named here.
constexpr const char* RemoteSettings[] = {
    "services.esinitialdelay",
    "services.escontinuousdelay",
};

thread_local CCaller currentCaller;

const Grant* GrantOf(const CCaller& caller)
{
  for (const Grant& grant : Grants)
  {
    if (grant.door == caller.door && grant.withPassword == caller.withPassword)
      return &grant;
  }
  return nullptr;
}

bool HoldsEverything(const CCaller& caller)
{
  const Grant* grant = GrantOf(caller);
  return !caller.IsClient() || (grant != nullptr && grant->everyPermission);
}

bool MayChangeEverySetting(const CCaller& caller)
{
  const Grant* grant = GrantOf(caller);
  return grant != nullptr && grant->everySetting;
}

bool IsRemoteSetting(const std::string& id)
{
  return std::find(std::begin(RemoteSettings), std::end(RemoteSettings), id) !=
         std::end(RemoteSettings);
}

bool RefuseSetting(const CCaller& caller, const std::string& id, const char* method,
                   const char* why)
{
  CLog::Log(LOGWARNING, "JSONRPC: %s - refused %s, asked for by %s: %s", method, id.c_str(),
            CBuiltins::Shown(caller.name).c_str(), why);
  return false;
}

const ClientCommand* ClientCommandOf(const std::string& name)
{
  for (const ClientCommand& command : ClientCommands)
  {
    if (name == command.name)
      return &command;
  }
  return nullptr;
}

const GuardedSetting* GuardedSettingOf(const std::string& id)
{
  for (const GuardedSetting& setting : GuardedSettings)
  {
    const std::string guarded = setting.id;
    if (guarded.back() == '.' ? TextUtils::StartsWith(id, guarded) : id == guarded)
      return &setting;
  }
  return nullptr;
}

bool ClientMayRead(const std::string& path)
{
  return !path.empty() && GetServices<CallerRuleServices>()->isClientReadable(path);
}

bool ClientMayUseFolder(const std::string& folder)
{
  return !folder.empty() && GetServices<CallerRuleServices>()->isInSharedSource(folder);
}

bool ClientMayRunCode(const std::string& parameter)
{
  return !parameter.empty() && GetServices<CallerRuleServices>()->isEnabledAddon(parameter);
}

// The path as the log may show it: a URL without its user name and
// password.
std::string WithoutUserDetails(std::string path)
{
  const size_t scheme = path.find("://");
  if (scheme == std::string::npos)
    return path;
  const size_t host = scheme + 3;
  const size_t at = path.rfind('@', path.find('/', host));
  if (at != std::string::npos && at >= host)
    path.erase(host, at + 1 - host);
  return path;
}

// Why a client may not run the command with these parameters; empty when
// it may.
std::string Refusal(const ClientCommand& command, const std::vector<std::string>& parameters)
{
  if (command.at >= parameters.size())
    return "";
  const std::string& parameter = parameters[command.at];
  switch (command.held)
  {
    case Held::ReadPath:
      if (ClientMayRead(parameter))
        return "";
      return parameter + (GetServices<CallerRuleServices>()->isInLockedSource(parameter)
                              ? " lies in a locked source"
                              : " lies outside the media sources");
    case Held::ExportFolder:
      if (parameters.size() > 1 && TextUtils::EqualsNoCase(parameters[1], "true"))
        return "";
      [[fallthrough]];
    case Held::Folder:
      // None: every source, or the screen's choice.
      return parameter.empty() || ClientMayUseFolder(parameter)
                 ? ""
                 : parameter + " lies outside the media sources";
    case Held::Code:
      return ClientMayRunCode(parameter) ? "" : "only an enabled add-on runs, named by its id";
    case Held::Nothing:
    case Held::Windows:
      break;
  }
  return "";
}

} // namespace

std::string CCaller::Shown() const
{
  return IsClient() ? name : "the program (a key map, skin or favourite)";
}

std::vector<std::string> CCaller::AsWords() const
{
  if (!IsClient())
    return {};
  return {name, std::to_string(static_cast<int>(door)), withPassword ? "password" : ""};
}

CCaller CCaller::FromWords(const std::vector<std::string>& words)
{
  CCaller caller;
  if (words.empty())
    return caller;
  caller.name = words[0];
  // Anything but a known door reads as the strictest one.
  caller.door = CallerDoor::Tcp;
  if (words.size() > 1)
  {
    for (const CallerDoor door : {CallerDoor::Tcp, CallerDoor::WebSocket, CallerDoor::Http,
                                  CallerDoor::EventServer, CallerDoor::UPnP})
    {
      if (words[1] == std::to_string(static_cast<int>(door)))
        caller.door = door;
    }
  }
  caller.withPassword = words.size() > 2 && words[2] == "password";
  return caller;
}

const CCaller& CCallerRule::Current()
{
  return currentCaller;
}

CCallerRule::CScope::CScope(CCaller caller)
    : m_outer(std::exchange(currentCaller, std::move(caller)))
{}

CCallerRule::CScope::~CScope()
{
  currentCaller = std::move(m_outer);
}

bool CCallerRule::MayRun(const CCaller& caller, const std::string& name,
                         const std::vector<std::string>& parameters)
{
  if (!caller.IsClient())
    return true;
  const ClientCommand* command = ClientCommandOf(name);
  const std::string why = command == nullptr ? "it runs only for the program's own callers"
                                             : Refusal(*command, parameters);
  if (why.empty())
    return true;
  CLog::Log(LOGWARNING, "%s: refused %s, asked for by %s: %s", name.c_str(),
            CBuiltins::Shown(TextUtils::Join(parameters, ",")).c_str(),
            CBuiltins::Shown(caller.name).c_str(), CBuiltins::Shown(why).c_str());
  return false;
}

bool CCallerRule::IsClientCommand(const std::string& name)
{
  return ClientCommandOf(name) != nullptr;
}

bool CCallerRule::HeldToWindowRule(const std::string& name)
{
  const ClientCommand* command = ClientCommandOf(name);
  return command != nullptr && command->held == Held::Windows;
}

std::vector<std::string> CCallerRule::ClientCommandNames()
{
  std::vector<std::string> names;
  for (const ClientCommand& command : ClientCommands)
    names.emplace_back(command.name);
  return names;
}

std::vector<std::string> CCallerRule::GuardedSettingIds()
{
  std::vector<std::string> ids;
  for (const GuardedSetting& setting : GuardedSettings)
    ids.emplace_back(setting.id);
  return ids;
}

int CCallerRule::GuardedSettingHeading(const std::string& settingId)
{
  if (const GuardedSetting* setting = GuardedSettingOf(settingId))
    return setting->heading;
  return GetServices<CallerRuleServices>()->isUnderMasterLock(settingId) ? MasterLock : 0;
}

bool CCallerRule::MayChangeSetting(const CCaller& caller, const std::string& settingId,
                                   const std::string& onScreenOnly, const char* method)
{
  if (!caller.IsClient())
    return true;
  if (onScreenOnly == "command")
    return RefuseSetting(caller, settingId, method,
                         "the program runs its text as a command; it changes only on the screen");
  if (!onScreenOnly.empty())
    return RefuseSetting(caller, settingId, method,
                         "it guards a lock; it changes only on the screen");
  if (MayChangeEverySetting(caller) || IsRemoteSetting(settingId))
    return true;
  return RefuseSetting(caller, settingId, method,
                       "a remote's own settings change without the web server's password; this "
                       "one on the screen, or over HTTP with the password");
}

bool CCallerRule::MayResetSetting(const CCaller& caller, const std::string& settingId,
                                  const std::string& onScreenOnly, const char* method)
{
  if (caller.IsClient() && onScreenOnly.empty() && !MayChangeEverySetting(caller))
    return RefuseSetting(caller, settingId, method,
                         "only a client with the web server's password resets a setting");
  return MayChangeSetting(caller, settingId, onScreenOnly, method);
}

std::vector<std::string> CCallerRule::RemoteSettingIds()
{
  return {std::begin(RemoteSettings), std::end(RemoteSettings)};
}

std::vector<std::string> CCallerRule::GrantedPermissions(const CCaller& caller)
{
  if (HoldsEverything(caller))
    return {std::begin(EveryPermission), std::end(EveryPermission)};
  return {std::begin(RemotePermissions), std::end(RemotePermissions)};
}

bool CCallerRule::ClientReachesSource(bool shared, bool locked)
{
  return shared && !locked;
}

bool CCallerRule::MayRead(const CCaller& caller, const std::string& path)
{
  return !caller.IsClient() || ClientMayRead(path);
}

bool CCallerRule::MayUseFolder(const CCaller& caller, const std::string& folder)
{
  return !caller.IsClient() || ClientMayUseFolder(folder);
}

bool CCallerRule::MayPlay(const CCaller& caller, const std::string& path)
{
  if (!caller.IsClient() || !GetServices<CallerRuleServices>()->isInLockedSource(path))
    return true;
  CLog::Log(LOGWARNING, "refused %s, asked for by %s: it lies in a locked source",
            CBuiltins::Shown(WithoutUserDetails(path)).c_str(),
            CBuiltins::Shown(caller.name).c_str());
  return false;
}

bool CCallerRule::FiltersLibraries(const CCaller& caller)
{
  return caller.IsClient() && GetServices<CallerRuleServices>()->isLibraryLocked();
}

bool CCallerRule::ShowsLibraryFolder(const CCaller& caller, CallerLibrary library,
                                     const std::string& folder)
{
  if (!caller.IsClient())
    return true;
  const auto services = GetServices<CallerRuleServices>();
  return !services->isInLockedSource(folder) &&
         !services->isHiddenByMasterLock(library == CallerLibrary::Video ? "video" : "music",
                                         folder);
}

bool CCallerRule::MayReachLibraryItem(const CCaller& caller, CallerLibrary library,
                                      const std::string& item,
                                      const std::vector<std::string>& folders,
                                      const std::string& file)
{
  if (!caller.IsClient())
    return true;
  const char* why = nullptr;
  if (!file.empty() && GetServices<CallerRuleServices>()->isInLockedSource(file))
    why = "it lies in a locked source";
  else if (std::none_of(folders.begin(), folders.end(), [&](const std::string& folder) {
             return ShowsLibraryFolder(caller, library, folder);
           }))
    why = "its library listings leave it out under the lock";
  if (why == nullptr)
    return true;
  CLog::Log(LOGWARNING, "refused %s, asked for by %s: %s", CBuiltins::Shown(item).c_str(),
            CBuiltins::Shown(caller.name).c_str(), why);
  return false;
}

bool CCallerRule::MayRunCode(const CCaller& caller, const std::string& parameter)
{
  return !caller.IsClient() || ClientMayRunCode(parameter);
}
