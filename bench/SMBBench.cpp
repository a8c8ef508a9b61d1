// Reading a 512 MiB file from the guest share of a private Samba server
// through XFILE::CFile against `smbclient -c 'get FILE /dev/null'` of the
// same file from the same server, in the same run: the cost of the front
// object and the SMB file class over Samba's own client. The file is sparse
// on the server's side, so its disk stays out of it. Needs root (the server
// does).

#include "bench/WholeReads.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SMBClient.h"
#include "testsupport/SambaServer.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace
{

constexpr int64_t FileSize = int64_t(512) << 20;
constexpr size_t BlockSize = 128 * 1024;

using Clock = std::chrono::steady_clock;

// Seconds for one whole read; negative when the read fell short.
double ThroughCFile(const std::string& url, char* buffer)
{
  return bench::TimedWholeRead(url, 0, buffer, BlockSize, FileSize);
}

double ThroughSmbclient(const testsupport::CSambaServer& server, const std::string& name)
{
  const Clock::time_point start = Clock::now();
  std::string output;
  if (server.Client(
          {"//" + server.Host() + "/" + server.GuestShare(), "-c", "get " + name + " /dev/null"},
          output) != 0)
    return -1.0;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ReadHalfGiBFromShareThroughCFileAgainstSmbclient(benchmark::State& state)
{
  testsupport::WireVfs();
  testsupport::CSambaServer& server = testsupport::CSambaServer::Shared();
  if (!server.Running())
  {
    state.SkipWithError("no Samba server (it needs root)");
    return;
  }
  const std::string name = "bench.bin";
  {
    const int fd = open((server.GuestFolder() / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, FileSize) != 0)
    {
      if (fd >= 0)
        close(fd);
      state.SkipWithError("cannot create the sparse file on the share");
      return;
    }
    close(fd);
  }
  const std::string url = server.Url(server.GuestShare() + "/" + name);
  std::unique_ptr<char[]> buffer(new char[BlockSize]);

  // One warm-up of each, so that neither pays for first connections.
  if (ThroughCFile(url, buffer.get()) < 0 || ThroughSmbclient(server, name) < 0)
  {
    state.SkipWithError("a warm-up read failed");
    return;
  }

  double cfileSeconds = 0;
  double clientSeconds = 0;
  for (auto _ : state)
  {
    const double cfile = ThroughCFile(url, buffer.get());
    const double client = ThroughSmbclient(server, name);
    if (cfile < 0 || client < 0)
    {
      state.SkipWithError("a read failed");
      return;
    }
    cfileSeconds += cfile;
    clientSeconds += client;
  }

  const double runs = static_cast<double>(state.iterations());
  const double mebibytes = static_cast<double>(FileSize) / (1024.0 * 1024.0);
  const double cfileRate = mebibytes * runs / cfileSeconds;
  const double clientRate = mebibytes * runs / clientSeconds;
  state.counters["cfile_MiB_per_s"] = cfileRate;
  state.counters["smbclient_MiB_per_s"] = clientRate;
  state.counters["cfile_over_smbclient"] = cfileRate / clientRate;
  state.SetBytesProcessed(state.iterations() * FileSize * 2);
  std::printf("CFile: %.0f MiB/s, smbclient: %.0f MiB/s, ratio CFile/smbclient: %.3f (goal >= "
              "0.8)\n",
              cfileRate, clientRate, cfileRate / clientRate);
  XFILE::CSMBClient::Get().Close();
}
BENCHMARK(BM_ReadHalfGiBFromShareThroughCFileAgainstSmbclient)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
