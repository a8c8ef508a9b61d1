/*
 * Starts a browser process, writes JSON commands to it on one pipe and reads answers and events
 * from another. Callers go through Call, which sends a numbered command and sleeps until the
 * reader thread files the answer under that number. The reader also handles events: it lets paused
 * requests go, answers login prompts and collects reports. Start must succeed before pages can be
 * opened, and Stop, which the destructor also calls, ends the process before it joins the reader.
 * One mutex guards sending and another guards what the reader shares with callers; no code here
 * holds both at once.
 */
#pragma once

// Headless chromium driven over the DevTools protocol on a pipe, so that no
// debugging port opens: a page opened, script evaluated in it, screenshots
// taken. The browser's own Basic authentication is answered from a list of
// logins, as a user types them at its prompt, and what the page's console
// and network reported is kept.

#include "core/Base64Codec.h"
#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace apptest
{

class CHeadlessBrowser
{
public:
  // What the console or the network said at level warning or error, or an
  // exception the page did not catch.
  struct CReport
  {
    std::string source; // "console", "exception" or the log entry's source
    std::string level;
    std::string text;
    std::string url;
  };

  CHeadlessBrowser() = default;
  CHeadlessBrowser(const CHeadlessBrowser&) = delete;
  CHeadlessBrowser& operator=(const CHeadlessBrowser&) = delete;
  ~CHeadlessBrowser() { Stop(); }

  // Chromium on a fresh profile in the folder, one page of the size given
  // (a phone's screen when mobile); empty once it answers, else what failed.
  std::string Start(const std::filesystem::path& folder, int width, int height, bool mobile)
  {
    std::filesystem::create_directories(folder / "profile");
    int toBrowser[2];
    int fromBrowser[2];
    if (pipe2(toBrowser, O_CLOEXEC) != 0 || pipe2(fromBrowser, O_CLOEXEC) != 0)
      return "no pipes";
    // Above the numbers the browser reads them at, so no dup2 lands on its
    // own source.
    m_write = fcntl(toBrowser[1], F_DUPFD_CLOEXEC, 10);
    m_read = fcntl(fromBrowser[0], F_DUPFD_CLOEXEC, 10);
    const int theirRead = fcntl(toBrowser[0], F_DUPFD_CLOEXEC, 10);
    const int theirWrite = fcntl(fromBrowser[1], F_DUPFD_CLOEXEC, 10);
    for (const int fd : {toBrowser[0], toBrowser[1], fromBrowser[0], fromBrowser[1]})
      close(fd);

    // env changes the environment for the child alone: it drops DISPLAY and points HOME at the
    // folder, then runs chromium. The test process keeps its own settings.
    std::vector<std::string> args = {"env",
                                     "-u",
                                     "DISPLAY",
                                     "HOME=" + folder.string(),
                                     "chromium",
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + (folder / "profile").string(),
                                     "--remote-debugging-pipe"};
    // Chromium refuses to run as root with its sandbox on.
    if (geteuid() == 0)
      args.push_back("--no-sandbox");
    args.push_back("about:blank");
    // The pointers lead into the strings of args, so args must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string log = (folder / "chromium.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // With the pipe switch given, chromium reads commands from descriptor 3 and writes to 4. A
    // descriptor made by dup2 does not carry the close-on-exec flag, so these two survive the exec
    // while the originals, numbered 10 or higher, are closed by it.
    posix_spawn_file_actions_adddup2(&actions, theirRead, 3);
    posix_spawn_file_actions_adddup2(&actions, theirWrite, 4);
    // A group of its own, so that a browser that does not close goes with
    // its helpers.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 gives the child a group numbered like its own process id, which is what lets Stop
    // signal the whole group through -m_pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned = posix_spawnp(&m_pid, "env", &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copies must go. While it held the write end itself, the reader would never see
    // the end of the pipe after the browser is gone.
    close(theirRead);
    close(theirWrite);
    // Success tells only that env was started; env then looks for chromium by itself.
    if (spawned != 0)
    {
      m_pid = -1;
      return "chromium did not start";
    }
    m_reader = std::thread([this] { ReadMessages(); });

    // Sent to the browser and not to a page, since no session exists yet.
    const CVariant target = Call("Target.createTarget", Object({{"url", "about:blank"}}), false);
    const std::string targetId = target["result"]["targetId"].asString();
    if (targetId.empty())
      return "no page: " + CJsonWriter::Write(target, true);
    CVariant attach = Object({{"targetId", targetId}});
    // Flattened, the session's messages travel on this same pipe, told apart by a sessionId
    // member, which Send adds for page commands.
    attach["flatten"] = true;
    m_session = Call("Target.attachToTarget", attach, false)["result"]["sessionId"].asString();
    if (m_session.empty())
      return "no session";
    // OnEvent gets its console messages and exceptions from the first of these domains and its log
    // entries from the second.
    for (const char* domain : {"Runtime.enable", "Log.enable", "Page.enable"})
      if (!Call(domain).isMember("result"))
        return std::string("refused: ") + domain;
    // Every request pauses until it is let go, so that the prompts for
    // credentials come here.
    CVariant fetch(CVariant::VariantTypeObject);
    fetch["handleAuthRequests"] = true;
    fetch["patterns"].push_back(Object({{"urlPattern", "*"}}));
    // From here on a request stays paused until the reader thread answers it. Those answers need
    // the session, so this has to come after m_session is set.
    if (!Call("Fetch.enable", fetch).isMember("result"))
      return "refused: Fetch.enable";
    CVariant metrics(CVariant::VariantTypeObject);
    metrics["width"] = width;
    metrics["height"] = height;
    // A factor of 2 draws a 400 by 800 page with 800 by 1600 pixels, while the page still measures
    // itself as 400 wide.
    metrics["deviceScaleFactor"] = mobile ? 2 : 1;
    metrics["mobile"] = mobile;
    if (!Call("Emulation.setDeviceMetricsOverride", metrics).isMember("result"))
      return "refused: Emulation.setDeviceMetricsOverride";
    if (mobile)
    {
      CVariant touch(CVariant::VariantTypeObject);
      touch["enabled"] = true;
      touch["maxTouchPoints"] = 5;
      if (!Call("Emulation.setTouchEmulationEnabled", touch).isMember("result"))
        return "refused: Emulation.setTouchEmulationEnabled";
    }
    return "";
  }

  // Asks the browser to close, gives it 10 seconds and then kills its group. It can be called
  // again, as the destructor does: the process id, both descriptors and the thread are each
  // checked first and reset once dealt with.
  void Stop()
  {
    if (m_pid > 0)
    {
      // Sent without waiting for an answer, because the browser may be gone before it gives one;
      // its exit is what counts.
      Send("Browser.close", CVariant(CVariant::VariantTypeObject), false);
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      int status = 0;
      while (waitpid(m_pid, &status, WNOHANG) == 0)
      {
        if (std::chrono::steady_clock::now() > end)
        {
          kill(-m_pid, SIGKILL);
          // The killed process is still waited for, so that no zombie is left behind.
          waitpid(m_pid, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      m_pid = -1;
    }
    m_stopping = true;
    {
      // Taken so that the descriptor is not closed under a Send in progress; a later Send sees -1
      // and writes nothing.
      std::lock_guard<std::mutex> lock(m_sending);
      if (m_write >= 0)
        close(m_write);
      m_write = -1;
    }
    // The reader polls m_read, so it must have ended before that descriptor is closed. It notices
    // m_stopping within about 200 ms even if nothing arrives.
    if (m_reader.joinable())
      m_reader.join();
    if (m_read >= 0)
      close(m_read);
    m_read = -1;
  }

  // The logins typed at the next prompts, one a prompt; with none left the
  // prompt is cancelled and the page gets the server's 401.
  void TypeAtPrompts(std::vector<std::pair<std::string, std::string>> logins)
  {
    // Replaces what is left of an earlier list and does not add to it. With a wrong login followed
    // by a right one, the first prompt gets the wrong one and the prompt after it the right one.
    std::lock_guard<std::mutex> lock(m_lock);
    m_logins.assign(logins.begin(), logins.end());
  }

  // Counts the prompts since the start, cancelled ones included; a new list of logins does not
  // reset it.
  int Prompts() const
  {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_prompts;
  }

  std::vector<CReport> Reports() const
  {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_reports;
  }

  // The answer to one command (with "result" or "error"), to the page
  // unless told otherwise; null when none came.
  CVariant Call(const std::string& method,
                const CVariant& params = CVariant(CVariant::VariantTypeObject), bool page = true,
                std::chrono::milliseconds limit = std::chrono::seconds(60))
  {
    // Must not be called on the reader thread, which would then wait for an answer that only it
    // can deliver.
    const int id = Send(method, params, page);
    std::unique_lock<std::mutex> lock(m_lock);
    // The answer may already be there before the wait begins; the condition is tested first, so it
    // is not missed. The end of the reader wakes the wait too, instead of letting it run out its
    // limit.
    m_answered.wait_for(lock, limit, [&] { return m_answers.count(id) > 0 || m_ended; });
    const auto found = m_answers.find(id);
    if (found == m_answers.end())
      return CVariant();
    CVariant answer = std::move(found->second);
    m_answers.erase(found);
    return answer;
  }

  // False when the navigation is refused or when no finished document is there after 30 seconds.
  bool Open(const std::string& url)
  {
    if (!Call("Page.navigate", Object({{"url", url}})).isMember("result"))
      return false;
    return WaitFor("document.readyState === 'complete'", std::chrono::seconds(30));
  }

  // The expression's value, awaited when it is a promise; null when it
  // threw (kept as a report unless quiet: a page between two documents).
  CVariant Evaluate(const std::string& expression, bool quiet = false)
  {
    CVariant params = Object({{"expression", expression}});
    // Asks for the value itself as JSON; otherwise an object would come back only as a handle.
    params["returnByValue"] = true;
    params["awaitPromise"] = true;
    const CVariant answer = Call("Runtime.evaluate", params);
    const CVariant& result = answer["result"];
    if (result.isMember("exceptionDetails"))
    {
      if (quiet)
        return CVariant();
      // Locked only now, after Call has returned: Call takes the same mutex, which is not
      // recursive.
      std::lock_guard<std::mutex> lock(m_lock);
      m_reports.push_back({"evaluate", "error", Described(result["exceptionDetails"]), ""});
      return CVariant();
    }
    return result["result"]["value"];
  }

  std::string Text(const std::string& expression) { return Evaluate(expression).asString(); }

  bool WaitFor(const std::string& expression,
               std::chrono::milliseconds limit = std::chrono::seconds(20))
  {
    // The limit is looked at between evaluations, so the expression is tried at least once, and a
    // slow evaluation can carry the wait past it.
    const auto end = std::chrono::steady_clock::now() + limit;
    // The double negation turns the result into a plain boolean, so an expression may yield an
    // element or null, as querySelector does. Quiet, because failures while a page is changing are
    // expected here.
    while (!Evaluate("!!(" + expression + ")", true).asBoolean())
    {
      if (std::chrono::steady_clock::now() > end)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  // A finger's tap on the middle of the first element the selector finds,
  // scrolled into view; false when there is none or another element lies
  // over that point.
  bool Tap(const std::string& selector)
  {
    // Written as JSON, the selector becomes a quoted script string, so quotes inside it do not end
    // it early. The point is measured after scrolling and in viewport coordinates: a box at left
    // 20 and 100 wide gives x = 70.
    const CVariant point = Evaluate(
        "(() => { const e = document.querySelector(" +
        CJsonWriter::Write(CVariant(selector), true) +
        "); if (!e) return null; e.scrollIntoView({block: 'center', inline: 'center'});"
        " const r = e.getBoundingClientRect(); const x = r.left + r.width / 2,"
        " y = r.top + r.height / 2; const hit = document.elementFromPoint(x, y);"
        " return hit && (hit === e || e.contains(hit)) ? [x, y] : null; })()");
    if (!point.isArray() || point.size() != 2)
      return false;
    CVariant finger(CVariant::VariantTypeObject);
    finger["x"] = point[0].asDouble();
    finger["y"] = point[1].asDouble();
    CVariant down(CVariant::VariantTypeObject);
    down["type"] = "touchStart";
    down["touchPoints"].push_back(finger);
    CVariant up(CVariant::VariantTypeObject);
    up["type"] = "touchEnd";
    // An explicit empty list says that no finger is left on the screen, which is what ends the
    // touch.
    up["touchPoints"] = CVariant(CVariant::VariantTypeArray);
    return Call("Input.dispatchTouchEvent", down).isMember("result") &&
           Call("Input.dispatchTouchEvent", up).isMember("result");
  }

  // Text typed into the element that has the focus.
  bool Type(const std::string& text)
  {
    // The text goes in as one piece without key presses, so a page that listens for keys sees
    // none.
    CVariant insert(CVariant::VariantTypeObject);
    insert["text"] = text;
    return Call("Input.insertText", insert).isMember("result");
  }

  bool Screenshot(const std::filesystem::path& file)
  {
    // The picture arrives as base64 text inside the JSON answer and is decoded before it is
    // written.
    const std::string data =
        Call("Page.captureScreenshot", Object({{"format", "png"}}))["result"]["data"].asString();
    if (data.empty())
      return false;
    std::ofstream(file, std::ios::binary)
        << Base64Codec::Decode(data.data(), static_cast<unsigned>(data.size()));
    return true;
  }

private:
  // Builds an object whose members are all strings; callers add numbers, booleans and nested
  // objects afterwards.
  static CVariant Object(const std::vector<std::pair<std::string, std::string>>& members)
  {
    CVariant object(CVariant::VariantTypeObject);
    for (const auto& [key, value] : members)
      object[key] = value;
    return object;
  }

  // Takes the exception's own description where there is one. A thrown string has none, so the
  // general text stands in.
  static std::string Described(const CVariant& details)
  {
    const std::string description = details["exception"]["description"].asString();
    return description.empty() ? details["text"].asString() : description;
  }

  int Send(const std::string& method, const CVariant& params, bool page)
  {
    // Held for the whole message, so that commands from a caller and replies from the reader
    // thread do not mix on the pipe. The numbers are given out under it too, which keeps them
    // unique.
    std::lock_guard<std::mutex> lock(m_sending);
    const int id = ++m_lastId;
    CVariant message(CVariant::VariantTypeObject);
    message["id"] = id;
    message["method"] = method;
    message["params"] = params;
    if (page && !m_session.empty())
      message["sessionId"] = m_session;
    std::string text = CJsonWriter::Write(message, true);
    // Each message ends with a zero byte, in both directions; that byte is the only boundary
    // between them.
    text.push_back('\0');
    for (size_t sent = 0; sent < text.size() && m_write >= 0;)
    {
      // A pipe may take only part of the text, so the rest is sent from where it stopped. After a
      // failure the number is returned all the same, and a Call on it ends without an answer.
      const ssize_t n = write(m_write, text.data() + sent, text.size() - sent);
      if (n <= 0)
        break;
      sent += static_cast<size_t>(n);
    }
    return id;
  }

  // Runs on the thread made in Start until the pipe ends, a read fails or Stop sets the flag.
  void ReadMessages()
  {
    std::string buffer;
    char chunk[65536];
    // The browser's helpers may hold the pipe after it went: a stop ends
    // the wait too.
    while (!m_stopping)
    {
      pollfd ready{m_read, POLLIN, 0};
      if (poll(&ready, 1, 200) == 0)
        continue;
      const ssize_t n = read(m_read, chunk, sizeof(chunk));
      if (n <= 0)
        break;
      buffer.append(chunk, static_cast<size_t>(n));
      size_t end;
      // One read may bring several messages or part of one. With two whole messages and half a
      // third in the buffer, two are handled here and the half waits for the next read.
      while ((end = buffer.find('\0')) != std::string::npos)
      {
        const CVariant message = CJsonParser::Parse(buffer.data(), end);
        buffer.erase(0, end + 1);
        if (message.isMember("id"))
        {
          std::lock_guard<std::mutex> lock(m_lock);
          m_answers[static_cast<int>(message["id"].asInteger())] = message;
          m_answered.notify_all();
        }
        else
          OnEvent(message["method"].asString(), message["params"]);
      }
    }
    std::lock_guard<std::mutex> lock(m_lock);
    // Set on the way out so that a Call now waiting, or made later, returns at once with no
    // answer.
    m_ended = true;
    m_answered.notify_all();
  }

  // Runs on the reader thread, so replies go out through Send, which does not wait for their
  // answers.
  void OnEvent(const std::string& method, const CVariant& params)
  {
    if (method == "Fetch.requestPaused")
    {
      Send("Fetch.continueRequest", Object({{"requestId", params["requestId"].asString()}}), true);
      return;
    }
    if (method == "Fetch.authRequired")
    {
      CVariant answer(CVariant::VariantTypeObject);
      {
        // The lock covers only the choice of login and is released before Send, so a slow write
        // does not keep callers from their answers.
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_prompts;
        if (m_logins.empty())
          answer["response"] = "CancelAuth";
        else
        {
          answer["response"] = "ProvideCredentials";
          answer["username"] = m_logins.front().first;
          answer["password"] = m_logins.front().second;
          m_logins.pop_front();
        }
      }
      CVariant reply = Object({{"requestId", params["requestId"].asString()}});
      reply["authChallengeResponse"] = answer;
      Send("Fetch.continueWithAuth", reply, true);
      return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    if (method == "Runtime.exceptionThrown")
      m_reports.push_back({"exception", "error", Described(params["exceptionDetails"]),
                           params["exceptionDetails"]["url"].asString()});
    else if (method == "Runtime.consoleAPICalled")
    {
      const std::string type = params["type"].asString();
      // Ordinary log and info output is dropped; a failed console.assert arrives under the type
      // "assert".
      if (type == "error" || type == "warning" || type == "assert")
      {
        std::string text;
        // Joins the arguments with spaces. Plain values are taken as they are and objects by their
        // description, so an error object after the word "bad" gives "bad" followed by the error's
        // text.
        for (auto it = params["args"].arrayBegin(); it != params["args"].arrayEnd(); ++it)
          text += (text.empty() ? "" : " ") + ((*it).isMember("value")
                                                   ? (*it)["value"].asString()
                                                   : (*it)["description"].asString());
        m_reports.push_back({"console", type, text, ""});
      }
    }
    else if (method == "Log.entryAdded")
    {
      const CVariant& entry = params["entry"];
      const std::string level = entry["level"].asString();
      if (level == "error" || level == "warning")
        m_reports.push_back(
            {entry["source"].asString(), level, entry["text"].asString(), entry["url"].asString()});
    }
  }

  pid_t m_pid = -1;
  int m_write = -1;
  int m_read = -1;
  std::thread m_reader;
  // Atomic, because Stop sets it while the reader thread tests it.
  std::atomic<bool> m_stopping{false};
  std::string m_session;

  // Guards m_lastId, the writes to m_write and its closing in Stop.
  std::mutex m_sending;
  int m_lastId = 0;

  // Guards the members below, which the reader thread fills and callers read. Mutable so that the
  // const getters can lock it.
  mutable std::mutex m_lock;
  std::condition_variable m_answered;
  // Answers by command number, held until the Call that waits for one takes it out.
  std::map<int, CVariant> m_answers;
  bool m_ended = false;
  std::deque<std::pair<std::string, std::string>> m_logins;
  int m_prompts = 0;
  std::vector<CReport> m_reports;
};

} // namespace apptest
