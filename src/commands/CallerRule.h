#pragma once

#include <string>
#include <vector>

// Who asks: the program's own callers are the user at the screen and the
// user's own files (key maps, skins, the favourites the user made, alarms,
// installed add-ons); every other caller is a client, known by the door it
// came in by.
enum class CallerDoor
{
  Own,
  // JSON-RPC over raw TCP and over WebSocket: they ask for no password.
  Tcp,
  WebSocket,
  // JSON-RPC over the web server, with or without its password.
  Http,
  // A greeted event-server remote: its HELO proves nothing.
  EventServer,
  // A UPnP control point or renderer browsing the media server, or fetching
  // what it published: it names no one.
  UPnP,
};

// The libraries whose items a client lists and names by their ids.
enum class CallerLibrary
{
  Video,
  Music,
};

struct CCaller
{
  CallerDoor door = CallerDoor::Own;
  // The request carried the web server's password.
  bool withPassword = false;
  // As the log names it ("a JSON-RPC client over TCP", "the remote Phone").
  std::string name;

  bool IsClient() const { return door != CallerDoor::Own; }
  // The name for the log: the client's, or the program's own.
  std::string Shown() const;

  // The caller as the text list of an application message, and back: a
  // command handed on to another thread keeps its caller. An empty list is
  // the program's own.
  std::vector<std::string> AsWords() const;
  static CCaller FromWords(const std::vector<std::string>& words);
};

// What each caller may do, decided here for every door, built-in and
// method: which built-ins a client runs and what their parameters are held
// to, which settings change only for the program's own callers and for a
// client that proved itself, which paths a client reads and where the
// program scans and writes for one. The program's own callers may do
// everything. Guarding the next built-in or setting is one row of the
// tables in CallerRule.cpp. Any thread; what it asks of the sources and the
// add-ons goes through CallerRuleServices.
class CCallerRule
{
public:
  // The caller this thread works for; the program's own when none is set.
  static const CCaller& Current();

  // Sets the thread's caller while it lives; scopes nest.
  class CScope
  {
  public:
    explicit CScope(CCaller caller);
    ~CScope();
    CScope(const CScope&) = delete;
    CScope& operator=(const CScope&) = delete;

  private:
    CCaller m_outer;
  };

  // Whether the caller may run the built-in (name lower-cased, parameters
  // as split): a client only a command of the table whose parameters pass
  // their rows. A refusal is logged once, as a WARNING naming the caller.
  static bool MayRun(const CCaller& caller, const std::string& name,
                     const std::vector<std::string>& parameters);
  // Whether the table lets clients run the command at all, whatever its
  // parameters.
  static bool IsClientCommand(const std::string& name);
  // Whether the command's parameters are held to the windows' rule, which
  // the command itself asks (it knows the windows): clients open only what
  // stands alone, never on a folder outside the sources.
  static bool HeldToWindowRule(const std::string& name);

  // The tables' names (a guarded setting's id ends in '.' when it stands for
  // every setting it begins), for the checks against the program's own.
  static std::vector<std::string> ClientCommandNames();
  static std::vector<std::string> GuardedSettingIds();
  // The settings a client that proved nothing may change.

  static std::vector<std::string> RemoteSettingIds();

  // The names of the JSON-RPC permissions the caller holds: every one for
  // the program's own callers and a client that proved itself, what a
  // remote needs for one that proved nothing.
  static std::vector<std::string> GrantedPermissions(const CCaller& caller);

  // The heading (a localized string id) a guarded setting's notice names
  // it under when a client changed it; 0 for any other setting.
  static int GuardedSettingHeading(const std::string& settingId);
  // Whether the caller may change the setting. `onScreenOnly` is the
  // definitions' mark (CSetting::OnScreenOnly): a marked setting changes
  // only for the program's own callers; any other for a client that proved
  // itself; a client that proved nothing changes only a remote's own. A
  // refusal is logged once, as a WARNING naming the client, the method and
  // the setting.
  static bool MayChangeSetting(const CCaller& caller, const std::string& settingId,
                               const std::string& onScreenOnly, const char* method);
  // The same for putting the setting back to its default, which a client
  // that proved nothing may not do at all.
  static bool MayResetSetting(const CCaller& caller, const std::string& settingId,
                              const std::string& onScreenOnly, const char* method);

  // The kinds of media source a client may reach, and whether it reaches
  // one: shared with the network and not locked.
  static constexpr const char* ClientSourceTypes[] = {"programs", "files", "video", "music",
                                                      "pictures"};
  static bool ClientReachesSource(bool shared, bool locked);

  // Whether the caller may read the file or folder: a client only inside a
  // shared media source that is not locked (made canonical, its links
  // resolved), or one of the libraries' own paths.
  static bool MayRead(const CCaller& caller, const std::string& path);
  // Whether the program may scan or write into the folder for the caller:
  // for a client only inside a shared media source that is not locked.
  static bool MayUseFolder(const CCaller& caller, const std::string& folder);
  // Whether the caller may play, queue, browse or look up what the path
  // names (a file, a folder, a library item's file): a client anything but
  // what lies in a locked source, as a player fetches the URLs it is given;
  // the program's own callers everything. A refusal is logged once, as a
  // WARNING naming the caller.
  static bool MayPlay(const CCaller& caller, const std::string& path);
  // Whether the caller's library listings may leave anything out now: a
  // client's while a media source is locked or the master lock holds. The
  // program's own callers see what the libraries' own locked mode shows.
  static bool FiltersLibraries(const CCaller& caller);
  // Whether the caller's listings of the library show the items that lie in
  // the folder: a client's none of a locked source and, under the master
  // lock, none that lies in no open source of the library's kind, as the
  // video library's listings leave them out. Quiet: a listing asks it of
  // each of its folders.
  static bool ShowsLibraryFolder(const CCaller& caller, CallerLibrary library,
                                 const std::string& folder);
  // Whether the caller may look up, change, refresh or remove the library
  // item (named for the log) by its id: a client one that its listings show,
  // through one of its folders (an album's or an artist's are those of its
  // songs), and whose file lies in no locked source. A refusal is logged
  // once, as a WARNING naming the caller.
  static bool MayReachLibraryItem(const CCaller& caller, CallerLibrary library,
                                  const std::string& item, const std::vector<std::string>& folders,
                                  const std::string& file = "");
  // Whether the caller may run code by naming it: a client names an
  // installed, enabled add-on by its id; the program's own callers may also
  // name a script's file.
  static bool MayRunCode(const CCaller& caller, const std::string& parameter);
};
