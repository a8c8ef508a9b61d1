// A script adds 20,000 paths to the video playlist and reads each entry back
// by index as a list item; against C++ doing the same inserts (one item list
// of a new file item labelled with its path, at the end) and the same reads
// (the shared entry wrapped as a list item) on the same playlist in the
// same process and run. The ratio is what the bindings and the list item
// objects cost per entry.

#include "core/Context.h"
#include "core/JsonParser.h"
#include "core/Variant.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/VNPython.h"
#include "scripting/bindings/BindingsWiring.h"
#include "scripting/lib/ListItem.h"
#include "testsupport/VfsWiring.h"

#include "BenchMain.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace
{

constexpr int Entries = 20000;

constexpr const char* Script = R"(import json, os, time, vrin, vringui
N = 20000
pl = vrin.PlayList(vrin.PLAYLIST_VIDEO)
paths = ['/media/film%05d.mkv' % i for i in range(N)]
start = time.perf_counter()
for path in paths:
    pl.add(path)
read = 0
for i in range(N):
    read += len(pl[i].getfilename())
ours = time.perf_counter() - start
json.dump({'ours': ours, 'size': len(pl), 'read': read}, open(RESULT + '.part', 'w'))
os.rename(RESULT + '.part', RESULT)
)";

std::string PathOf(int i)
{
  char path[32];
  std::snprintf(path, sizeof(path), "/media/film%05d.mkv", i);
  return path;
}

// The same work without the script.
double Plain(PLAYLIST::CPlayList& playlist, size_t& read)
{
  std::vector<std::string> paths;
  paths.reserve(Entries);
  for (int i = 0; i < Entries; ++i)
    paths.push_back(PathOf(i));
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& path : paths)
  {
    CFileItemList items;
    auto item = std::make_shared<CFileItem>(path, false);
    item->SetLabel(path);
    items.Add(item);
    playlist.Insert(items, -1);
  }
  for (int i = 0; i < Entries; ++i)
  {
    auto* entry = new VRINAddon::vringui::ListItem(playlist[i]);
    entry->Acquire();
    read += entry->getfilename().size();
    entry->Release();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double ratio = 0;

void BM_ScriptFillsAndReadsThePlaylist(benchmark::State& state)
{
  static VRIN::Context context;
  testsupport::WireVfs();
  WireBindings();
  CScriptInvocationManager manager;
  manager.AddLanguageHandler(&VNPython::Get(), ".PY");
  char pattern[] = "/tmp/pemtar-script-playlist-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern);
  PLAYLIST::CPlayList& playlist = PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(
      PLAYLIST::PlaylistVideo);
  double plain = 0;
  double ours = 0;
  int round = 0;
  for (auto _ : state)
  {
    playlist.Clear();
    size_t read = 0;
    plain += Plain(playlist, read);
    playlist.Clear();

    const std::string result = (folder / ("fill" + std::to_string(round) + ".json")).string();
    const std::string script = (folder / ("fill" + std::to_string(round++) + ".py")).string();
    std::ofstream(script) << "RESULT = r'" << result << "'\n" << Script;
    const int id = manager.ExecuteAsync(script);
    while (id >= 0 && manager.IsRunning(id))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    manager.ProcessFrame();
    std::ifstream in(result);
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    const CVariant out = CJsonParser::Parse(json.data(), json.size());
    if (out["size"].asInteger() != Entries || out["read"].asUnsignedInteger() != read)
      state.SkipWithError("the script's playlist differs");
    ours += out["ours"].asDouble();
  }
  playlist.Clear();
  manager.ShutdownAll();
  std::filesystem::remove_all(folder);
  ratio = plain > 0 ? ours / plain : 0;
  state.counters["script_over_cpp"] = ratio;
}
BENCHMARK(BM_ScriptFillsAndReadsThePlaylist)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("%d paths added to the video playlist by a script and read back by index: "
                "%.3f x the same through the C++ playlist (goal <= 2)\n",
                Entries, ratio);
  });
}
