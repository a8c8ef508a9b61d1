#pragma once

// A private MariaDB server for tests: a fresh data folder made by
// mariadb-install-db, mariadbd on 127.0.0.1 and a free port with its own
// socket, real accounts with passwords (a test user with every privilege,
// root only over the socket), gone with the object. The server dies with
// the test process, so a crashed test leaves none behind.

#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport
{

class CMariaDbServer
{
public:
  // serverArguments go to mariadbd after the helper's own (TLS files, modes).
  explicit CMariaDbServer(std::vector<std::string> serverArguments = {})
      : m_folder("pemtar-mariadb"), m_serverArguments(std::move(serverArguments))
  {
    m_password = RandomText();
    m_rootPassword = RandomText();
    if (!m_folder.IsValid() || !Install())
      return;
    for (int attempt = 0; attempt < 3 && m_pid <= 0; ++attempt)
    {
      m_port = FreePort();
      Start();
    }
    if (m_pid > 0 && !CreateAccounts())
      Stop();
  }

  ~CMariaDbServer() { Stop(); }

  CMariaDbServer(const CMariaDbServer&) = delete;
  CMariaDbServer& operator=(const CMariaDbServer&) = delete;

  // One server per test process, started on first use.
  static CMariaDbServer& Shared()
  {
    static CMariaDbServer server;
    return server;
  }

  bool Running() const { return m_pid > 0 && m_ready; }
  std::string Host() const { return "127.0.0.1"; }
  std::string Port() const { return std::to_string(m_port); }
  std::string User() const { return "pemtar"; }
  const std::string& Password() const { return m_password; }
  // A database that exists from the start.
  std::string Database() const { return "pemtar"; }
  const CTempFolder& Folder() const { return m_folder; }
  // What the install and the server wrote, for a failure message.
  std::string ErrorLog() const
  {
    return ReadFile(m_folder / "install.log") + ReadFile(m_folder / "error.log");
  }

  // Ends the server; its data stays for Start.
  void Stop()
  {
    m_ready = false;
    if (m_pid <= 0)
      return;
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0)
    {
      if (std::chrono::steady_clock::now() > deadline)
      {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_pid = -1;
  }

  // Starts the stopped server again, on the same port; true once it answers.
  bool Start()
  {
    if (m_pid > 0)
      return m_ready;
    Spawn();
    m_ready = m_pid > 0 && WaitUntilReady();
    if (!m_ready)
      Stop();
    return m_ready;
  }

  // The command-line client as root over the socket, batch mode without
  // column names ("mariadb -N -B -e"): its exit code, with what it printed.
  int Client(const std::string& statement, std::string& output,
             const std::string& database = "") const
  {
    std::vector<std::string> args = {
        "mariadb", "--defaults-file=" + m_folder.Path("client.cnf"), "-N", "-B", "-e", statement};
    if (!database.empty())
      args.push_back(database);
    return RunToolForOutput(args, output, true);
  }

  // What the client printed; "" when it failed.
  std::string Query(const std::string& statement, const std::string& database = "") const
  {
    std::string output;
    return Client(statement, output, database) == 0 ? output : std::string();
  }

private:
  static std::string RandomText()
  {
    std::random_device device;
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 24; ++i)
      text += hex[device() % 16];
    return text;
  }

  static int FreePort()
  {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
      return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    close(s);
    return port;
  }

  static std::string ServerBinary()
  {
    return access("/usr/sbin/mariadbd", X_OK) == 0 ? "/usr/sbin/mariadbd" : "mariadbd";
  }

  // Small InnoDB files and no syncing: a test server starts and stops in
  // about a second.
  static std::vector<std::string> StorageOptions()
  {
    return {"--innodb-buffer-pool-size=16M", "--innodb-log-file-size=4M",
            "--innodb-data-file-path=ibdata1:4M:autoextend", "--innodb-flush-log-at-trx-commit=0",
            "--skip-innodb-doublewrite"};
  }

  std::vector<std::string> UserOption() const
  {
    // The server refuses to run as root unless told to (CI runs as root).
    if (geteuid() == 0)
      return {"--user=root"};
    return {};
  }

  bool Install()
  {
    std::vector<std::string> args = {"mariadb-install-db",
                                     "--no-defaults",
                                     "--datadir=" + m_folder.Path("data"),
                                     "--auth-root-authentication-method=normal",
                                     "--skip-test-db",
                                     "--skip-name-resolve",
                                     "--tmpdir=" + m_folder.Folder()};
    for (const std::string& option : UserOption())
      args.push_back(option);
    for (const std::string& option : StorageOptions())
      args.push_back(option);
    return RunTool(args, "", m_folder.Path("install.log"), false, std::chrono::seconds(120)) == 0;
  }

  void Spawn()
  {
    std::vector<std::string> args = {ServerBinary(),
                                     "--no-defaults",
                                     "--datadir=" + m_folder.Path("data"),
                                     "--socket=" + m_folder.Path("mysqld.sock"),
                                     "--port=" + std::to_string(m_port),
                                     "--bind-address=127.0.0.1",
                                     "--skip-name-resolve",
                                     "--pid-file=" + m_folder.Path("mysqld.pid"),
                                     "--log-error=" + m_folder.Path("error.log"),
                                     "--tmpdir=" + m_folder.Folder()};
    for (const std::string& option : UserOption())
      args.push_back(option);
    for (const std::string& option : StorageOptions())
      args.push_back(option);
    for (const std::string& option : m_serverArguments)
      args.push_back(option);
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
      return;
    if (pid == 0)
    {
      // Only async-signal-safe calls until exec.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent)
        _exit(127);
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0)
      {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
      }
      execvp(argv[0], argv.data());
      _exit(127);
    }
    m_pid = pid;
  }

  bool Exited()
  {
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) != m_pid)
      return false;
    m_pid = -1;
    return true;
  }

  bool SocketAccepts() const
  {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
      return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    m_folder.Path("mysqld.sock").copy(address.sun_path, sizeof(address.sun_path) - 1);
    const bool connected = connect(s, reinterpret_cast<const sockaddr*>(&address),
                                   sizeof(address)) == 0;
    close(s);
    return connected;
  }

  bool WaitUntilReady()
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline)
    {
      if (Exited())
        return false;
      if (SocketAccepts())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void WriteClientOptions(const std::string& password) const
  {
    const std::string path = m_folder.Path("client.cnf");
    WriteFile(path, "[client]\nuser=root\nsocket=" + m_folder.Path("mysqld.sock") +
                        "\npassword=" + password + "\n");
    chmod(path.c_str(), 0600);
  }

  bool CreateAccounts()
  {
    // Only root over the socket stays, with a password; the test user
    // connects over TCP as the program does.
    WriteClientOptions("");
    const std::string setup = "DELETE FROM mysql.global_priv WHERE Host != 'localhost';"
                              "DELETE FROM mysql.proxies_priv WHERE Host != 'localhost';"
                              "FLUSH PRIVILEGES;"
                              "ALTER USER 'root'@'localhost' IDENTIFIED BY '" +
                              m_rootPassword +
                              "';"
                              "CREATE USER '" +
                              User() + "'@'127.0.0.1' IDENTIFIED BY '" + m_password +
                              "';"
                              "GRANT ALL PRIVILEGES ON *.* TO '" +
                              User() +
                              "'@'127.0.0.1';"
                              "CREATE DATABASE " +
                              Database() + " CHARACTER SET utf8 COLLATE utf8_general_ci;";
    std::string output;
    if (Client(setup, output) != 0)
      return false;
    WriteClientOptions(m_rootPassword);
    return true;
  }

  CTempFolder m_folder;
  std::vector<std::string> m_serverArguments;
  std::string m_password;
  std::string m_rootPassword;
  int m_port = 0;
  pid_t m_pid = -1;
  bool m_ready = false;
};

} // namespace testsupport
