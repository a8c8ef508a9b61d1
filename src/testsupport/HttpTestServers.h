/*
 * Starts real server processes for tests and gives out the URLs to reach them. Spawn starts a
 * child and StopProcess ends and reaps it; both server classes keep the pid in between, where 0 or
 * less means no process. Their constructors do the whole start, block until the server is ready or
 * has failed, and report failure only through Running, so a test asks that before it uses a port
 * or URL. nginx shows it is ready by its pid file and a connection, a Python script by a line on
 * its stdout pipe.
 */
#pragma once

// Private HTTP servers for tests, on 127.0.0.1 and a free port each: nginx
// (config, pid, logs and the served tree in a folder of its own, optionally
// HTTPS with a test CA made by openssl) and small /usr/bin/python3 handler
// scripts for answers nginx does not give. Each lives as long as its object;
// a test binary keeps one of each for its run.

#include "testsupport/LoopbackListener.h"

#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport
{

// Retries a TCP connect about every 10 ms until one succeeds or limit runs out. The first try
// comes before the clock is checked, so even a limit of 0 gives one attempt.
inline bool AcceptsOn(int port, std::chrono::milliseconds limit)
{
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do
  {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(s);
    if (connected)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// args[0] has to be a full path, because posix_spawn does not search PATH. A negative stdoutFd
// sends the child's stdout to /dev/null; its stderr stays the test's own. The caller has to reap
// the returned pid; -1 means nothing was started.
inline pid_t Spawn(const std::vector<std::string>& args, int stdoutFd = -1)
{
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The copy dup2 makes does not carry close-on-exec, so a pipe opened with O_CLOEXEC still
  // reaches the child as its stdout.
  if (stdoutFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // These pointers borrow the strings in args, which outlive the posix_spawn call.
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Asks with SIGTERM, waits about 10 seconds, then sends SIGKILL. The early return matters: kill
// with 0 or -1 would signal many processes instead of one. The caller's pid ends as -1, so a
// second call does nothing.
inline void StopProcess(pid_t& pid)
{
  if (pid <= 0)
    return;
  kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  // waitpid gives 0 only while the child still runs; once it has ended, the same call reaps it and
  // the loop ends.
  while (waitpid(pid, &status, WNOHANG) == 0)
  {
    if (std::chrono::steady_clock::now() > deadline)
    {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid = -1;
}

// A test CA and a server certificate it signed for IP:127.0.0.1, in folder.
inline bool MakeTestCertificates(const std::filesystem::path& folder, const std::string& name)
{
  const std::string ca = (folder / (name + "-ca")).string();
  const std::string server = (folder / (name + "-server")).string();
  const std::string ext = (folder / (name + "-san.cnf")).string();
  WriteFile(ext, "subjectAltName=IP:127.0.0.1\n");
  // The order is fixed: the CA's key and certificate, the server's key and request, then the
  // signing that needs both. The first step that fails ends the chain. The address enters at the
  // signing through -extfile, since clients match an IP against subjectAltName.
  return RunTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                  "/CN=" + name + " test CA", "-keyout", ca + ".key", "-out", ca + ".pem"},
                 "", "", true) == 0 &&
         RunTool({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                  "-keyout", server + ".key", "-out", server + ".csr"},
                 "", "", true) == 0 &&
         RunTool({"openssl", "x509", "-req", "-in", server + ".csr", "-CA", ca + ".pem", "-CAkey",
                  ca + ".key", "-CAcreateserial", "-days", "2", "-extfile", ext, "-out",
                  server + ".pem"},
                 "", "", true) == 0;
}

class CNginxServer
{
public:
  // extraLocations: further location blocks of the server; mainContext:
  // directives before all others (load_module).
  explicit CNginxServer(const std::string& extraLocations = "", bool withTls = false,
                        const std::string& mainContext = "")
      : m_folder("pemtar-nginx")
  {
    Start(extraLocations, withTls, mainContext);
  }
  // This body runs before m_folder is destroyed, so nginx is stopped while its folder object still
  // exists.
  ~CNginxServer() { StopProcess(m_pid); }
  CNginxServer(const CNginxServer&) = delete;
  CNginxServer& operator=(const CNginxServer&) = delete;

  bool Running() const { return m_pid > 0; }
  int Port() const { return m_port; }
  int TlsPort() const { return m_tlsPort; }
  // http://127.0.0.1:PORT/ followed by path.
  std::string Url(const std::string& path) const
  {
    // path comes without a leading slash: with port 8080, "a.txt" ends up as ":8080/a.txt", while
    // "/a.txt" would double the slash.
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path;
  }
  std::string TlsUrl(const std::string& path) const
  {
    return "https://127.0.0.1:" + std::to_string(m_tlsPort) + "/" + path;
  }
  // The served tree.
  std::filesystem::path Root() const { return m_folder / "www"; }
  std::string Folder() const { return m_folder.Folder(); }
  // The test CA's certificate (withTls).
  std::string CaFile() const { return (m_folder / "nginx-ca.pem").string(); }
  // One line a request: "METHOD URI STATUS".
  std::string AccessLog() const { return ReadFile(m_folder / "access.log"); }

private:
  void Start(const std::string& extraLocations, bool withTls, const std::string& mainContext)
  {
    if (!m_folder.IsValid() || !HaveTool("nginx"))
      return;
    std::filesystem::create_directories(Root());
    std::filesystem::create_directories(m_folder / "temp");
    if (withTls && !MakeTestCertificates(m_folder.Root(), "nginx"))
      return;

    // Each try takes new ports and rewrites the config. After a failed start m_port keeps the last
    // port tried, so only m_pid tells whether a server runs.
    for (int attempt = 0; attempt < 5 && m_pid <= 0; ++attempt)
    {
      m_port = FreeLoopbackPort();
      m_tlsPort = withTls ? FreeLoopbackPort() : -1;
      // File names are appended to dir directly, so it has to end in a slash.
      const std::string dir = m_folder.Folder();
      std::string tls;
      if (withTls)
        tls = "    listen 127.0.0.1:" + std::to_string(m_tlsPort) + " ssl;\n" +
              "    ssl_certificate " + dir + "nginx-server.pem;\n" + "    ssl_certificate_key " +
              dir + "nginx-server.key;\n";
      std::filesystem::remove(m_folder / "nginx.pid");
      // With daemon and master process off, the spawned process is itself the server, so the pid
      // in nginx.pid can equal m_pid. The temp paths keep nginx out of system folders, and a body
      // size of 0 lifts the upload limit.
      WriteFile(m_folder / "nginx.conf",
                mainContext +
                    "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                    "pid " +
                    dir + "nginx.pid;\nerror_log " + dir +
                    "error.log info;\n"
                    "events { worker_connections 256; }\n"
                    "http {\n"
                    "  log_format tests '$request_method $request_uri $status';\n"
                    "  access_log " +
                    dir +
                    "access.log tests;\n"
                    "  client_body_temp_path " +
                    dir +
                    "temp/body;\n"
                    "  proxy_temp_path " +
                    dir +
                    "temp/proxy;\n"
                    "  fastcgi_temp_path " +
                    dir +
                    "temp/fastcgi;\n"
                    "  uwsgi_temp_path " +
                    dir +
                    "temp/uwsgi;\n"
                    "  scgi_temp_path " +
                    dir +
                    "temp/scgi;\n"
                    "  types { text/html html; text/plain txt; application/json json; }\n"
                    "  default_type application/octet-stream;\n"
                    "  charset utf-8;\n"
                    "  client_max_body_size 0;\n"
                    "  server {\n"
                    "    listen 127.0.0.1:" +
                    std::to_string(m_port) + ";\n" + tls + "    root " + dir +
                    "www;\n"
                    "    location / { autoindex on; autoindex_exact_size on; }\n"
                    "    location /upload/ { dav_methods PUT; create_full_put_path on; }\n"
                    "    location /gzip/ { gzip on; gzip_types *; gzip_min_length 0; }\n"
                    "    location = /status500 { return 500; }\n" +
                    extraLocations + "  }\n}\n");
      const pid_t pid = Spawn(
          {"/usr/sbin/nginx", "-p", dir, "-e", dir + "error.log", "-c", dir + "nginx.conf"});
      if (pid <= 0)
        return;
      m_pid = pid;
      if (Listening())
        break;
      // Ends an nginx that runs but never got ready; if it had already exited, m_pid is -1 and
      // this does nothing. Either way the loop may try again.
      StopProcess(m_pid);
    }
  }

  // True once this nginx holds its ports. A port found free may be taken by
  // another test's server before nginx binds it; nginx then keeps retrying
  // and exits while the other server answers on the port, so an answer alone
  // proves nothing. nginx writes its pid file only after it has bound every
  // port.
  bool Listening()
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid)
      {
        // The child is reaped here, so its pid must not be signalled or waited for again.
        m_pid = -1;
        return false;
      }
      // A half-written file does not match: for pid 1234, "12" reads as 12, and empty text reads
      // as 0.
      if (std::atoi(ReadFile(m_folder / "nginx.pid").c_str()) == m_pid)
        return AcceptsOn(m_port, std::chrono::seconds(10)) &&
               (m_tlsPort < 0 || AcceptsOn(m_tlsPort, std::chrono::seconds(10)));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  CTempFolder m_folder;
  pid_t m_pid = -1;
  int m_port = -1;
  int m_tlsPort = -1;
};

// A python3 script that serves HTTP on 127.0.0.1 and prints "PORT <n>" once
// it listens; its arguments follow the script's path.
class CPythonServer
{
public:
  explicit CPythonServer(const std::string& script, const std::vector<std::string>& args = {})
  {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
      return;
    // With -u Python does not buffer its output; otherwise the port line could sit in the script
    // while this constructor waits.
    std::vector<std::string> argv = {"/usr/bin/python3", "-u", script};
    argv.insert(argv.end(), args.begin(), args.end());
    m_pid = Spawn(argv, fds[1]);
    // Once the parent's write end is closed, a script that exits early makes read return 0, which
    // ends the wait before the 20 seconds are up.
    close(fds[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
      pollfd p{fds[0], POLLIN, 0};
      // The 200 ms limit brings a silent script back to the deadline check.
      if (poll(&p, 1, 200) <= 0)
        continue;
      char buffer[64];
      const ssize_t got = read(fds[0], buffer, sizeof(buffer));
      if (got <= 0)
        break;
      // A read may cut the line, as in "PO" and then "RT 8080", so pieces are joined until a
      // newline arrives.
      text.append(buffer, static_cast<size_t>(got));
    }
    // Later writes by the script to stdout meet a broken pipe, so the port line should be the last
    // thing it prints there.
    close(fds[0]);
    // rfind from position 0 tests the prefix only. "PORT 8080" is then read from offset 5, giving
    // 8080.
    if (text.rfind("PORT ", 0) == 0)
      m_port = std::atoi(text.c_str() + 5);
    // A script that gave no usable port is stopped at once, so no process stays behind a server
    // that counts as not running.
    if (m_port <= 0)
      StopProcess(m_pid);
  }
  ~CPythonServer() { StopProcess(m_pid); }
  CPythonServer(const CPythonServer&) = delete;
  CPythonServer& operator=(const CPythonServer&) = delete;

  // Reflects how the start went; a script that dies later still counts as running.
  bool Running() const { return m_pid > 0 && m_port > 0; }
  int Port() const { return m_port; }
  std::string Url(const std::string& path) const
  {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path;
  }

private:
  pid_t m_pid = -1;
  int m_port = -1;
};

} // namespace testsupport
