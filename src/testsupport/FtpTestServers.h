#pragma once

// Private FTP servers for tests, on 127.0.0.1, a free control port and
// passive ports on loopback, with their configuration, logs and served tree in
// a folder of their own: vsftpd for anonymous reading and upload (optionally
// with TLS from a test CA), and pure-ftpd with one virtual user from a puredb
// file (no system account). Both list dot files, pure-ftpd with "." and
// "..". Each lives as long as its object. pure-ftpd lists times in the zone
// of the test process, vsftpd in UTC: tests that compare dates run with
// TZ=UTC.

#include "testsupport/HttpTestServers.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <pwd.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testsupport
{

// The first port of a passive range of 31, below the kernel's range of
// local ports: a data port in that range can also be the local end of a
// connection going out, and a client's connect then goes astray. Free when
// chosen; a server skips any that are taken later when it binds.
inline int PassivePortBase()
{
  std::random_device random;
  for (int attempt = 0; attempt < 50; ++attempt)
  {
    const int base = 20000 + static_cast<int>(random() % 12000);
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
      break;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(base));
    const bool free = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(s);
    if (free)
      return base;
  }
  return 30000;
}

// Where the tests find pure-ftpd: Debian lets one FTP server package be
// installed at a time, so tools/install-deps unpacks pure-ftpd beside vsftpd.
inline std::string PureFtpdPrefix()
{
  for (const char* prefix : {"/opt/pemtar-test/pure-ftpd/usr", "/usr"})
  {
    if (access((std::string(prefix) + "/sbin/pure-ftpd").c_str(), X_OK) == 0)
      return prefix;
  }
  return "";
}

class CVsftpdServer
{
public:
  // maxRate, when above 0, bounds what a session sends a second (bytes).
  explicit CVsftpdServer(bool withTls = false, int maxRate = 0) : m_folder("pemtar-vsftpd")
  {
    Start(withTls, maxRate);
  }
  // Each session is a process of its own that outlives the listener, so the
  // whole tree goes; stopped first, so that none forks past the look-up.
  ~CVsftpdServer()
  {
    Freeze();
    Signal(SIGKILL);
    StopProcess(m_pid);
  }
  CVsftpdServer(const CVsftpdServer&) = delete;
  CVsftpdServer& operator=(const CVsftpdServer&) = delete;

  bool Running() const { return m_pid > 0; }
  int Port() const { return m_port; }
  // ftp://127.0.0.1:PORT/ followed by path (anonymous).
  std::string Url(const std::string& path) const
  {
    return "ftp://127.0.0.1:" + std::to_string(m_port) + "/" + path;
  }
  // The served tree; its folder "upload" takes anonymous uploads.
  std::filesystem::path Root() const { return m_folder / "root"; }
  // The test CA's certificate (withTls).
  std::string CaFile() const { return (m_folder / "vsftpd-ca.pem").string(); }
  std::string Log() const { return ReadFile(m_folder / "vsftpd.log"); }
  // Stops the server and its sessions where they are (connections open,
  // nothing answered), as a server that hangs; Thaw lets them go on.
  void Freeze() { Signal(SIGSTOP); }
  void Thaw() { Signal(SIGCONT); }

private:
  void Signal(int signal)
  {
    if (m_pid > 0)
      CServerProcess::SignalTreeOf(m_pid, signal);
  }

  void Start(bool withTls, int maxRate)
  {
    if (!m_folder.IsValid() || access("/usr/sbin/vsftpd", X_OK) != 0)
      return;
    const std::string dir = m_folder.Folder();
    // vsftpd chroots into the tree and wants the chroot folder empty and
    // not writable; anonymous users read only what all may read.
    chmod(m_folder.Root().c_str(), 0755);
    std::filesystem::create_directories(Root() / "upload");
    std::filesystem::create_directories(m_folder / "empty");
    chmod(Root().c_str(), 0755);
    chmod((Root() / "upload").c_str(), 0777);
    chmod((m_folder / "empty").c_str(), 0755);
    if (withTls && !MakeTestCertificates(m_folder.Root(), "vsftpd"))
      return;

    for (int attempt = 0; attempt < 5 && m_pid <= 0; ++attempt)
    {
      m_port = FreeLoopbackPort();
      const int passive = PassivePortBase();
      std::string config = "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
                           "listen_port=" +
                           std::to_string(m_port) +
                           "\nbackground=NO\n"
                           "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=YES\n"
                           "anon_root=" +
                           Root().string() +
                           "\nwrite_enable=YES\nanon_upload_enable=YES\n"
                           "anon_mkdir_write_enable=YES\nanon_umask=022\n"
                           "pasv_enable=YES\npasv_address=127.0.0.1\n"
                           "pasv_min_port=" +
                           std::to_string(passive) +
                           "\npasv_max_port=" + std::to_string(passive + 30) +
                           "\nsecure_chroot_dir=" + dir +
                           "empty\n"
                           "xferlog_enable=YES\nvsftpd_log_file=" +
                           dir +
                           "vsftpd.log\n"
                           "seccomp_sandbox=NO\nmax_per_ip=0\nforce_dot_files=YES\n";
      if (maxRate > 0)
        config += "anon_max_rate=" + std::to_string(maxRate) + "\n";
      if (withTls)
        config += "ssl_enable=YES\nallow_anon_ssl=YES\nrequire_ssl_reuse=NO\n"
                  "rsa_cert_file=" +
                  dir + "vsftpd-server.pem\nrsa_private_key_file=" + dir + "vsftpd-server.key\n";
      WriteFile(m_folder / "vsftpd.conf", config);
      const pid_t pid = Spawn({"/usr/sbin/vsftpd", dir + "vsftpd.conf"});
      if (pid <= 0)
        return;
      m_pid = pid;
      if (AcceptsOn(m_port, std::chrono::seconds(10)))
        break;
      StopProcess(m_pid);
    }
  }

  CTempFolder m_folder;
  pid_t m_pid = -1;
  int m_port = -1;
};

class CPureFtpdServer
{
public:
  CPureFtpdServer(const std::string& user, const std::string& password)
      : m_folder("pemtar-pureftpd"), m_user(user), m_password(password)
  {
    Start();
  }
  ~CPureFtpdServer() { StopProcess(m_pid); }
  CPureFtpdServer(const CPureFtpdServer&) = delete;
  CPureFtpdServer& operator=(const CPureFtpdServer&) = delete;

  bool Running() const { return m_pid > 0; }
  int Port() const { return m_port; }
  // ftp://USER:PASSWORD@127.0.0.1:PORT/ followed by path.
  std::string Url(const std::string& path) const
  {
    return "ftp://" + m_user + ":" + m_password + "@127.0.0.1:" + std::to_string(m_port) + "/" +
           path;
  }
  // The virtual user's tree, writable by it.
  std::filesystem::path Root() const { return m_folder / "root"; }

private:
  void Start()
  {
    const std::string prefix = PureFtpdPrefix();
    if (!m_folder.IsValid() || prefix.empty())
      return;
    const std::string dir = m_folder.Folder();
    chmod(m_folder.Root().c_str(), 0755);
    std::filesystem::create_directories(Root());

    // The virtual user acts as an unprivileged account of the system; a
    // process that is no root can only lend its own.
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (uid == 0)
    {
      const passwd* nobody = getpwnam("nobody");
      if (!nobody)
        return;
      uid = nobody->pw_uid;
      gid = nobody->pw_gid;
    }
    if (chown(Root().c_str(), uid, gid) != 0 && getuid() == 0)
      return;

    WriteFile(m_folder / "password", m_password + "\n" + m_password + "\n");
    if (RunTool({prefix + "/bin/pure-pw", "useradd", m_user, "-f", dir + "pureftpd.passwd", "-u",
                 std::to_string(uid), "-g", std::to_string(gid), "-d", Root().string()},
                dir + "password", "", true) != 0)
      return;
    // pure-pw hashes with an argon2 that costs seconds a login, which runs
    // into the client's time-outs on a busy machine; a SHA-512 crypt hash is
    // as good for a test account.
    std::string hash;
    if (RunToolForOutput({"openssl", "passwd", "-6", m_password}, hash, true) != 0)
      return;
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r'))
      hash.pop_back();
    std::string entry = ReadFile(m_folder / "pureftpd.passwd");
    const size_t from = entry.find(':');
    const size_t to = from == std::string::npos ? from : entry.find(':', from + 1);
    if (hash.empty() || to == std::string::npos)
      return;
    entry.replace(from + 1, to - from - 1, hash);
    WriteFile(m_folder / "pureftpd.passwd", entry);
    if (RunTool(
            {prefix + "/bin/pure-pw", "mkdb", dir + "pureftpd.pdb", "-f", dir + "pureftpd.passwd"},
            "", "", true) != 0)
      return;

    for (int attempt = 0; attempt < 5 && m_pid <= 0; ++attempt)
    {
      m_port = FreeLoopbackPort();
      const int passive = PassivePortBase();
      const pid_t pid = Spawn({prefix + "/sbin/pure-ftpd", "-S",
                               "127.0.0.1," + std::to_string(m_port), "-l",
                               "puredb:" + dir + "pureftpd.pdb", "-E", "-A", "-H", "-D", "-u", "1",
                               "-p", std::to_string(passive) + ":" + std::to_string(passive + 30),
                               "-P", "127.0.0.1", "-g", dir + "pureftpd.pid"});
      if (pid <= 0)
        return;
      m_pid = pid;
      if (AcceptsOn(m_port, std::chrono::seconds(10)))
        break;
      StopProcess(m_pid);
    }
  }

  CTempFolder m_folder;
  std::string m_user;
  std::string m_password;
  pid_t m_pid = -1;
  int m_port = -1;
};

} // namespace testsupport
