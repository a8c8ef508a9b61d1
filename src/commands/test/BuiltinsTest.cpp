#include "commands/Builtins.h"
#include "commands/BuiltinsServices.h"
#include "commands/CallerRule.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// A module of test commands that records what reached them.
class BuiltinsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_commands = {
        {"Test.Record", {1, [this](const std::vector<std::string>& p) { return Record(p); }}},
        {"test.two", {2, [this](const std::vector<std::string>& p) { return Record(p); }}},
        {"test.fails", {0, [](const std::vector<std::string>&) { return 7; }}},
        {"test.window", {0, [this](const std::vector<std::string>& p) { return Record(p); }, true}},
    };
    CBuiltins::GetInstance().RegisterCommands(m_commands);
  }
  void TearDown() override { CBuiltins::GetInstance().UnregisterCommands(m_commands); }

  int Record(const std::vector<std::string>& parameters)
  {
    m_runs.push_back(parameters);
    m_threads.push_back(std::this_thread::get_id());
    m_clients.push_back(CCallerRule::Current().name);
    return 0;
  }

  BuiltinCommandMap m_commands;
  std::vector<std::vector<std::string>> m_runs;
  std::vector<std::thread::id> m_threads;
  std::vector<std::string> m_clients;
  testsupport::CScopedServices<BuiltinsServices> m_services;
};

TEST_F(BuiltinsTest, TextsAreSplitAndCountedBeforeTheyRun)
{
  struct Case
  {
    const char* text;
    int result;
    std::vector<std::string> parameters; // what the command got, when it ran
  };
  const std::vector<Case> cases = {
      {"test.record(a)", 0, {"a"}},
      {"TEST.RECORD( a , b )", 0, {"a", "b"}},
      {"vrin.Test.Record(x)", 0, {"x"}},
      // A quoted path keeps its commas and brackets: one parameter.
      {R"(Test.Record("/media/a, b (c).mkv"))", 0, {"/media/a, b (c).mkv"}},
      {R"(Test.Record("quote \" inside"))", 0, {R"(quote " inside)"}},
      // A parameter cannot add a parameter or a second command.
      {R"(test.two("a),test.fails(","b"))", 0, {"a),test.fails(", "b"}},
      {"test.record", -1, {}},
      {"test.record()", -1, {}},
      {"test.two(a)", -1, {}},
      {"test.fails", 7, {}},
  };
  for (const Case& c : cases)
  {
    m_runs.clear();
    EXPECT_EQ(CBuiltins::GetInstance().Execute(c.text), c.result) << c.text;
    if (c.parameters.empty())
      EXPECT_TRUE(m_runs.empty()) << c.text;
    else
      EXPECT_EQ(m_runs, std::vector<std::vector<std::string>>{c.parameters}) << c.text;
  }
}

TEST_F(BuiltinsTest, TooFewParametersAndUnknownNamesAreRefusedWithALogLine)
{
  testsupport::CLogCapture log;
  EXPECT_EQ(CBuiltins::GetInstance().Execute("Test.Two(only)"), -1);
  EXPECT_TRUE(log.Has("test.two called with invalid number of parameters (should be: 2, is 1)"));

  EXPECT_EQ(CBuiltins::GetInstance().Execute("NoSuch.Command(1)"), -1);
  EXPECT_EQ(log.Count("WARNING"), 1u);
  EXPECT_TRUE(log.Has("nosuch.command"));

  // The input manager's hook takes what no module registered.
  std::vector<std::string> seen;
  m_services.Update([&](BuiltinsServices& table) {
    table.executeRemoteCommand = [&](const std::string& name,
                                     const std::vector<std::string>& parameters) {
      seen.push_back(name);
      seen.insert(seen.end(), parameters.begin(), parameters.end());
      return name == "lirc.send";
    };
  });
  EXPECT_EQ(CBuiltins::GetInstance().Execute("LIRC.Send(menu, 2)"), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"lirc.send", "menu", "2"}));
  EXPECT_EQ(CBuiltins::GetInstance().Execute("lirc.other"), -1);
  EXPECT_EQ(log.Count("WARNING"), 2u);
}

TEST_F(BuiltinsTest, QueriesAnswerByNameCountAndFlag)
{
  const CBuiltins& builtins = CBuiltins::GetInstance();
  EXPECT_TRUE(builtins.IsKnownCommand("TEST.TWO"));
  EXPECT_FALSE(builtins.HasCommand("test.two(a)"));
  EXPECT_TRUE(builtins.HasCommand("test.two(a,b)"));
  EXPECT_FALSE(builtins.IsKnownCommand("test"));

  // Registered first, kept.
  BuiltinCommandMap again = {
      {"TEST.FAILS", {0, [](const std::vector<std::string>&) { return 1; }}}};
  CBuiltins::GetInstance().RegisterCommands(again);
  EXPECT_EQ(CBuiltins::GetInstance().Execute("test.fails"), 7);
}

TEST_F(BuiltinsTest, PowerDownCommandsFollowTheShutdownState)
{
  for (const char* text : {"Reboot", "restart", "Reset", "powerdown", "Hibernate", "suspend"})
    EXPECT_TRUE(CBuiltins::GetInstance().IsPowerDownCommand(text)) << text;
  EXPECT_FALSE(CBuiltins::GetInstance().IsPowerDownCommand("quit"));

  for (int state = 0; state <= 6; ++state)
  {
    m_services.Update(
        [state](BuiltinsServices& table) { table.getShutdownState = [state] { return state; }; });
    EXPECT_EQ(CBuiltins::GetInstance().IsPowerDownCommand("ShutDown"), state >= 1 && state <= 3)
        << state;
    // State 0 is "quit": it ends the program as the quit command does.
    EXPECT_EQ(CBuiltins::GetInstance().IsQuitCommand("ShutDown"), state == 0) << state;
  }
  EXPECT_TRUE(CBuiltins::GetInstance().IsQuitCommand("Quit"));
  EXPECT_FALSE(CBuiltins::GetInstance().IsQuitCommand("reboot"));
}

TEST_F(BuiltinsTest, WindowCommandsRunWhereTheGuiThreadSays)
{
  // Empty: run here.
  EXPECT_EQ(CBuiltins::GetInstance().Execute("test.window(here)"), 0);
  ASSERT_EQ(m_threads.size(), 1u);
  EXPECT_EQ(m_threads[0], std::this_thread::get_id());

  std::vector<std::string> sent;
  m_services.Update([&](BuiltinsServices& table) {
    table.runOnGuiThread = [&](const std::string& text,
                               const CCaller& caller) -> std::optional<int> {
      sent.push_back(text + " for " + caller.Shown());
      return 5;
    };
  });
  EXPECT_EQ(CBuiltins::GetInstance().Execute("Test.Window(there)"), 5);
  EXPECT_EQ(sent, std::vector<std::string>{
                      "Test.Window(there) for the program (a key map, skin or favourite)"});
  EXPECT_EQ(m_runs.size(), 1u) << "the GUI thread ran it, not the caller";

  // Commands that need no window never go there.
  EXPECT_EQ(CBuiltins::GetInstance().Execute("test.record(a)"), 0);
  EXPECT_EQ(sent.size(), 1u);
}

// A command runs for the caller given, and so does one it runs in turn;
// afterwards the thread serves the program again. A client's command that
// the caller rule does not list never runs, whatever its module.
TEST_F(BuiltinsTest, ACommandRunsForItsCallerAndAClientOnlyForTheRule)
{
  const BuiltinCommandMap nesting = {{"test.nest", {0, [](const std::vector<std::string>&) {
                                                      return CBuiltins::GetInstance().Execute(
                                                          "test.record(inner)");
                                                    }}}};
  CBuiltins::GetInstance().RegisterCommands(nesting);
  const CCaller own;
  const CCaller phone{CallerDoor::EventServer, false, "phone"};
  testsupport::CLogCapture log;
  EXPECT_EQ(CBuiltins::GetInstance().Execute("test.record(own)"), 0);
  EXPECT_EQ(CBuiltins::GetInstance().Execute("test.record(theirs)", phone), -1);
  EXPECT_TRUE(log.Has("WARNING: test.record: refused theirs, asked for by phone: it runs only for "
                      "the program's own callers"));
  EXPECT_EQ(CBuiltins::GetInstance().Execute("test.nest", own), 0);
  EXPECT_EQ(CBuiltins::GetInstance().Execute("test.nest", phone), -1);
  CBuiltins::GetInstance().UnregisterCommands(nesting);
  EXPECT_EQ(m_clients, (std::vector<std::string>{"", ""}));
  EXPECT_FALSE(CCallerRule::Current().IsClient());
}

} // namespace
