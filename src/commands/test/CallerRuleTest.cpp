#include "commands/CallerRule.h"
#include "commands/CallerRuleServices.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// The rule over stand-in sources: a client reads below /media/ (but for
// the locked /media/locked/) and the library's own paths, uses folders
// below /media/, and runs the add-on script.ok.
class CallerRuleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_services.Update([](CallerRuleServices& rule) {
      rule.isClientReadable = [](const std::string& path) {
        return (path.rfind("/media/", 0) == 0 && path.find("/locked/") == std::string::npos) ||
               path.rfind("videodb://", 0) == 0;
      };
      rule.isInLockedSource = [](const std::string& path) {
        return path.find("/locked/") != std::string::npos;
      };
      rule.isInSharedSource = [](const std::string& folder) {
        return folder.rfind("/media/", 0) == 0;
      };
      rule.isEnabledAddon = [](const std::string& id) { return id == "script.ok"; };
    });
  }

  testsupport::CScopedServices<CallerRuleServices> m_services;
  const CCaller m_own;
  const CCaller m_tcp{CallerDoor::Tcp, false, "a JSON-RPC client over TCP"};
  const CCaller m_remote{CallerDoor::EventServer, false, "event-server remote \"Sofa\""};
  const CCaller m_http{CallerDoor::Http, false, "a JSON-RPC client over HTTP"};
  const CCaller m_httpWithPassword{CallerDoor::Http, true, "a JSON-RPC client over HTTP"};
  const CCaller m_upnp{CallerDoor::UPnP, false, "a UPnP client"};
};

TEST_F(CallerRuleTest, AClientRunsTheCommandsOfTheTableWithTheirParametersHeld)
{
  struct Case
  {
    const char* name;
    std::vector<std::string> parameters;
    bool client;
  };
  const Case cases[] = {
      {"playercontrol", {"stop"}, true},
      {"setvolume", {"40"}, true},
      {"playmedia", {"/media/film.mkv"}, true},
      {"playmedia", {"/home/user/.ssh/id_rsa"}, false},
      {"playmedia", {"plugin://plugin.video.elsewhere/"}, false},
      {"updatelibrary", {"video"}, true},
      {"updatelibrary", {"video", "/media/new/"}, true},
      {"updatelibrary", {"video", "/home/user/"}, false},
      {"exportlibrary", {"video", "false", "/media/exports/"}, true},
      {"exportlibrary", {"video", "false", "/tmp/"}, false},
      {"exportlibrary", {"music", "False", "/tmp/"}, false},
      // Files beside the media, where the library's items lie.
      {"exportlibrary", {"video", "true", "true", "false", "false"}, true},
      {"runscript", {"script.ok", "argument"}, true},
      {"runscript", {"/home/user/script.py"}, false},
      {"runaddon", {"script.disabled"}, false},
      // The windows' rule is the command's own.
      {"activatewindow", {"videos", "/etc/"}, true},
      {"quit", {}, false},
      {"skin.setstring", {"a", "b"}, false},
      {"setproperty", {"a", "b"}, false},
      {"lirc.send", {"menu"}, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name + (" " + (c.parameters.empty() ? "" : c.parameters.back())));
    testsupport::CLogCapture log;
    EXPECT_TRUE(CCallerRule::MayRun(m_own, c.name, c.parameters));
    for (const CCaller* client : {&m_tcp, &m_remote, &m_httpWithPassword})
      EXPECT_EQ(CCallerRule::MayRun(*client, c.name, c.parameters), c.client) << client->name;
    // Each refusal is one warning that names the client.
    EXPECT_EQ(log.Count("WARNING"), c.client ? 0u : 3u) << log.Text();
    if (!c.client)
    {
      EXPECT_TRUE(log.Has(std::string(c.name) + ": refused")) << log.Text();
      EXPECT_TRUE(log.Has("asked for by event-server remote \"Sofa\"")) << log.Text();
    }
  }
  EXPECT_TRUE(CCallerRule::HeldToWindowRule("replacewindow"));
  EXPECT_FALSE(CCallerRule::HeldToWindowRule("playmedia"));
}

TEST_F(CallerRuleTest, ASettingChangesAsTheCallersDoorAndProofGrant)
{
  struct Case
  {
    const char* id;
    // The definitions' mark.
    const char* onScreen;
    bool withPassword;
    bool withoutProof;
  };
  const Case cases[] = {
      {"services.esinitialdelay", "", true, true},
      {"services.webserverport", "", true, false},
      {"network.httpproxypassword", "", true, false},
      {"filelists.allowfiledeletion", "", true, false},
      {"weather.addon", "", true, false},
      {"pvrpowermanagement.setwakeupcmd", "command", false, false},
      {"masterlock.maxretries", "lock", false, false},
      {"pvrparental.enabled", "lock", false, false},
  };
  const CCaller websocket{CallerDoor::WebSocket, false, "a JSON-RPC client over WebSocket"};
  const std::vector<const CCaller*> withoutProof = {&m_tcp, &websocket, &m_http, &m_remote,
                                                    &m_upnp};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.id);
    testsupport::CLogCapture log;
    EXPECT_TRUE(CCallerRule::MayChangeSetting(m_own, c.id, c.onScreen, "Settings.SetSettingValue"));
    EXPECT_TRUE(
        CCallerRule::MayResetSetting(m_own, c.id, c.onScreen, "Settings.ResetSettingValue"));
    EXPECT_EQ(c.withPassword, CCallerRule::MayChangeSetting(m_httpWithPassword, c.id, c.onScreen,
                                                            "Settings.SetSettingValue"));
    EXPECT_EQ(c.withPassword, CCallerRule::MayResetSetting(m_httpWithPassword, c.id, c.onScreen,
                                                           "Settings.ResetSettingValue"));
    for (const CCaller* client : withoutProof)
    {
      EXPECT_EQ(c.withoutProof, CCallerRule::MayChangeSetting(*client, c.id, c.onScreen,
                                                              "Settings.SetSettingValue"))
          << client->name;
      // Without proof nothing is put back to its default.
      EXPECT_FALSE(
          CCallerRule::MayResetSetting(*client, c.id, c.onScreen, "Settings.ResetSettingValue"))
          << client->name;
    }
    // Each refusal is one warning that names the client and the setting.
    const size_t refusals = (c.withPassword ? 0 : 2) +
                            (c.withoutProof ? 1 : 2) * withoutProof.size();
    EXPECT_EQ(refusals, log.Count("WARNING")) << log.Text();
    EXPECT_TRUE(log.Has(std::string("JSONRPC: Settings.ResetSettingValue - refused ") + c.id +
                        ", asked for by event-server remote \"Sofa\""))
        << log.Text();
    EXPECT_EQ(*c.onScreen != '\0', log.Has("it changes only on the screen")) << log.Text();
  }
}

TEST_F(CallerRuleTest, ClientsHoldWhatTheirDoorAndProofGrant)
{
  const std::vector<std::string> every = {
      "ReadData",    "ControlPlayback", "ControlNotify", "ControlPower",  "UpdateData",
      "RemoveData",  "Navigate",        "WriteFile",     "ControlSystem", "ControlGUI",
      "ManageAddon", "ExecuteAddon",    "ControlPVR"};
  EXPECT_EQ(every, CCallerRule::GrantedPermissions(m_own));
  EXPECT_EQ(every, CCallerRule::GrantedPermissions(m_httpWithPassword));
  // What a remote needs: reading, playback and live TV, keys, windows,
  // notifications and the watched marks; nothing written to files, removed,
  // powered, or done to the add-ons.
  const std::vector<std::string> remote = {"ReadData",     "ControlPlayback", "ControlNotify",
                                           "UpdateData",   "Navigate",        "ControlGUI",
                                           "ExecuteAddon", "ControlPVR"};
  const CCaller websocket{CallerDoor::WebSocket, false, "a JSON-RPC client over WebSocket"};
  for (const CCaller* client : {&m_tcp, &websocket, &m_http, &m_remote, &m_upnp})
    EXPECT_EQ(remote, CCallerRule::GrantedPermissions(*client)) << client->name;
}

TEST_F(CallerRuleTest, AGuardedSettingIsNamedUnderItsHeading)
{
  bool locked = false;
  m_services.Update([&locked](CallerRuleServices& rule) {
    rule.isUnderMasterLock = [&locked](const std::string& id) {
      return locked && id == "videoplayer.stretch";
    };
  });
  for (const char* id : {"services.webserverport", "services.upnpserver", "services.zeroconf",
                         "network.httpproxyserver", "debug.screenshotpath", "masterlock.maxretries",
                         "masterlock.startuplock", "services.webskin"})
    EXPECT_NE(0, CCallerRule::GuardedSettingHeading(id)) << id;
  // Neither a look-alike name nor an open setting is guarded.
  for (const char* id : {"services.webserverportal", "masterlock", "network.httpproxypassword",
                         "videoplayer.stretch"})
    EXPECT_EQ(0, CCallerRule::GuardedSettingHeading(id)) << id;
  // What the master lock holds is guarded as long as it holds it.
  locked = true;
  EXPECT_EQ(CCallerRule::GuardedSettingHeading("masterlock.lockcode"),
            CCallerRule::GuardedSettingHeading("videoplayer.stretch"));
}

TEST_F(CallerRuleTest, PathsAreTheSourcesForAClientAndAnyForTheProgram)
{
  EXPECT_TRUE(CCallerRule::MayRead(m_own, "/etc/passwd"));
  EXPECT_TRUE(CCallerRule::MayUseFolder(m_own, "/tmp/"));
  EXPECT_TRUE(CCallerRule::MayRunCode(m_own, "/home/user/script.py"));
  EXPECT_TRUE(CCallerRule::MayRead(m_tcp, "videodb://movies/titles/"));
  EXPECT_FALSE(CCallerRule::MayUseFolder(m_tcp, "videodb://movies/titles/"));
  EXPECT_FALSE(CCallerRule::MayRead(m_tcp, ""));
  EXPECT_FALSE(CCallerRule::MayRunCode(m_tcp, "/home/user/script.py"));
  EXPECT_TRUE(CCallerRule::MayRunCode(m_remote, "script.ok"));

  // Without the owners a client reaches nothing.
  testsupport::CScopedServices<CallerRuleServices> empty;
  EXPECT_FALSE(CCallerRule::MayRead(m_tcp, "/media/film.mkv"));
  EXPECT_FALSE(CCallerRule::MayUseFolder(m_tcp, "/media/"));
  EXPECT_FALSE(CCallerRule::MayRunCode(m_tcp, "script.ok"));
  EXPECT_TRUE(CCallerRule::ClientReachesSource(true, false));
  EXPECT_FALSE(CCallerRule::ClientReachesSource(true, true));
  EXPECT_FALSE(CCallerRule::ClientReachesSource(false, false));
}

// Nothing of a locked source is any client's, whatever it names and by
// whatever door, while a player still fetches what else it is given; the
// WARNING names the client, never a URL's password.
TEST_F(CallerRuleTest, ALockedSourceIsNoClientsByAnyDoor)
{
  EXPECT_TRUE(CCallerRule::MayPlay(m_own, "/media/locked/film.mkv"));
  for (const CCaller* client : {&m_tcp, &m_remote, &m_httpWithPassword, &m_upnp})
  {
    SCOPED_TRACE(client->name);
    testsupport::CLogCapture log;
    EXPECT_FALSE(CCallerRule::MayPlay(*client, "/media/locked/film.mkv"));
    EXPECT_TRUE(CCallerRule::MayPlay(*client, "http://example.org/film.mkv"));
    EXPECT_TRUE(CCallerRule::MayPlay(*client, "/media/film.mkv"));
    EXPECT_EQ(1u, log.Count("WARNING")) << log.Text();
    EXPECT_TRUE(log.Has("refused /media/locked/film.mkv, asked for by " + client->name +
                        ": it lies in a locked source"))
        << log.Text();
  }
  testsupport::CLogCapture log;
  EXPECT_FALSE(CCallerRule::MayPlay(m_tcp, "smb://user:secret@nas/locked/film.mkv"));
  EXPECT_TRUE(log.Has("refused smb://nas/locked/film.mkv")) << log.Text();
  EXPECT_FALSE(log.Has("secret"));
  // A command that names it says why.
  EXPECT_FALSE(CCallerRule::MayRun(m_remote, "playmedia", {"/media/locked/film.mkv"}));
  EXPECT_TRUE(log.Has("/media/locked/film.mkv lies in a locked source")) << log.Text();

  // Without the owners a client plays nothing.
  testsupport::CScopedServices<CallerRuleServices> empty;
  EXPECT_FALSE(CCallerRule::MayPlay(m_tcp, "/media/film.mkv"));
}

// A caller handed to another thread as words comes back the same; words
// of no known door read as the strictest client, none as the program.
TEST_F(CallerRuleTest, ACallerCrossesThreadsAsWordsAndScopesNest)
{
  for (const CCaller& caller : {m_own, m_tcp, m_remote, m_httpWithPassword, m_upnp})
  {
    const CCaller back = CCaller::FromWords(caller.AsWords());
    EXPECT_EQ(back.door, caller.door) << caller.name;
    EXPECT_EQ(back.withPassword, caller.withPassword) << caller.name;
    EXPECT_EQ(back.name, caller.name);
  }
  const CCaller odd = CCaller::FromWords({"someone", "99", "password"});
  EXPECT_EQ(odd.door, CallerDoor::Tcp);
  EXPECT_TRUE(CCaller::FromWords({"a JSON-RPC client"}).IsClient());
  EXPECT_FALSE(CCaller::FromWords({}).IsClient());

  EXPECT_FALSE(CCallerRule::Current().IsClient());
  {
    const CCallerRule::CScope outer(m_remote);
    {
      const CCallerRule::CScope inner(m_tcp);
      EXPECT_EQ(CCallerRule::Current().door, CallerDoor::Tcp);
    }
    EXPECT_EQ(CCallerRule::Current().door, CallerDoor::EventServer);
  }
  EXPECT_FALSE(CCallerRule::Current().IsClient());
}

} // namespace
