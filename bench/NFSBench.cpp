// Reading a 1 GiB file from a private nfs-ganesha through XFILE::CFile
// against a bare libnfs nfs_pread loop on the same export, in the same run:
// the cost of the front object, the NFS file class and the connection over
// libnfs itself. CFile is read as callers open it (the front object buffers
// the NFS file in reads of the server's read size) and, for comparison,
// with FILE_OPEN_NO_BUFFER (reads handed to libnfs whole). The
// file is sparse on the server's side, so its disk stays out of it. Needs
// root (the server's network namespace does).

#include "bench/WholeReads.h"
#include "filesystem/File.h"
#include "filesystem/IFile.h"
#include "filesystem/protocols/NfsConnection.h"
#include "testsupport/NfsServer.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

extern "C"
{
#include <nfsc/libnfs.h>
}

namespace
{

constexpr int64_t FileSize = int64_t(1) << 30;
constexpr size_t BlockSize = 1024 * 1024;

using Clock = std::chrono::steady_clock;

// Seconds for one whole read; negative when the read fell short.
double ThroughCFile(const std::string& url, char* buffer, uint32_t flags)
{
  return bench::TimedWholeRead(url, flags, buffer, BlockSize, FileSize);
}

// The same read with libnfs alone: mount, open, nfs_pread to the end.
double ThroughLibnfs(const std::string& host, const std::string& exportPath,
                     const std::string& name, char* buffer)
{
  const Clock::time_point start = Clock::now();
  nfs_context* context = nfs_init_context();
  if (context == nullptr)
    return -1.0;
  nfsfh* handle = nullptr;
  int64_t total = 0;
  if (nfs_mount(context, host.c_str(), exportPath.c_str()) == 0 &&
      nfs_open(context, ("/" + name).c_str(), O_RDONLY, &handle) == 0)
  {
    for (;;)
    {
      const int read = nfs_pread(context, handle, static_cast<uint64_t>(total), BlockSize, buffer);
      if (read <= 0)
        break;
      total += read;
    }
    nfs_close(context, handle);
  }
  nfs_destroy_context(context);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return total == FileSize ? seconds : -1.0;
}

void BM_ReadGiBFromExportThroughCFileAgainstLibnfs(benchmark::State& state)
{
  testsupport::WireVfs();
  testsupport::CNfsServer server(PEMTAR_SOURCE_DIR);
  if (!server.Running())
  {
    state.SkipWithError("no NFS server (it needs root)");
    return;
  }
  const std::string name = "bench.bin";
  {
    const std::string path = server.ExportFolder() + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, FileSize) != 0)
    {
      if (fd >= 0)
        close(fd);
      state.SkipWithError("cannot create the sparse file on the export");
      return;
    }
    close(fd);
  }
  const std::string url = server.Url(server.ExportFolder() + "/" + name);
  std::unique_ptr<char[]> buffer(new char[BlockSize]);

  // One warm-up of each, so that neither pays for first connections.
  if (ThroughCFile(url, buffer.get(), 0) < 0 ||
      ThroughLibnfs(server.Host(), server.ExportFolder(), name, buffer.get()) < 0)
  {
    state.SkipWithError("a warm-up read failed");
    CNfsConnection::Get().CloseAll();
    return;
  }

  double cfileSeconds = 0;
  double unbufferedSeconds = 0;
  double libnfsSeconds = 0;
  for (auto _ : state)
  {
    const double cfile = ThroughCFile(url, buffer.get(), 0);
    const double unbuffered = ThroughCFile(url, buffer.get(), XFILE::FILE_OPEN_NO_BUFFER);
    const double bare = ThroughLibnfs(server.Host(), server.ExportFolder(), name, buffer.get());
    if (cfile < 0 || unbuffered < 0 || bare < 0)
    {
      state.SkipWithError("a read failed");
      CNfsConnection::Get().CloseAll();
      return;
    }
    cfileSeconds += cfile;
    unbufferedSeconds += unbuffered;
    libnfsSeconds += bare;
  }

  const double runs = static_cast<double>(state.iterations());
  const double mebibytes = static_cast<double>(FileSize) / (1024.0 * 1024.0);
  const double cfileRate = mebibytes * runs / cfileSeconds;
  const double unbufferedRate = mebibytes * runs / unbufferedSeconds;
  const double libnfsRate = mebibytes * runs / libnfsSeconds;
  state.counters["cfile_MiB_per_s"] = cfileRate;
  state.counters["cfile_unbuffered_MiB_per_s"] = unbufferedRate;
  state.counters["libnfs_MiB_per_s"] = libnfsRate;
  state.counters["cfile_over_libnfs"] = cfileRate / libnfsRate;
  state.SetBytesProcessed(state.iterations() * FileSize * 3);
  std::printf("CFile: %.0f MiB/s, CFile unbuffered: %.0f MiB/s, libnfs nfs_pread: %.0f MiB/s, "
              "ratio CFile/libnfs: %.3f (goal >= 0.9), unbuffered/libnfs: %.3f\n",
              cfileRate, unbufferedRate, libnfsRate, cfileRate / libnfsRate,
              unbufferedRate / libnfsRate);
  CNfsConnection::Get().CloseAll();
}
BENCHMARK(BM_ReadGiBFromExportThroughCFileAgainstLibnfs)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
