// A plug-in that makes 5,000 list items with ten info labels each and hands
// them over in one addDirectoryItems, listed through plugin:// by the real
// folder and script thread, against the same script run by Debian's
// python3.11 with pure-Python stand-ins for the two modules (a ListItem
// keeping dicts, a list collecting the items). The difference is the
// conversion into file items and the hand-over, which the program needs.

#include "core/Context.h"
#include "filesystem/protocols/AddonServices.h"
#include "filesystem/protocols/PluginDirectory.h"
#include "items/FileItemList.h"
#include "music/MusicWiring.h"
#include "paths/URL.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/ScriptingWiring.h"
#include "scripting/VNPython.h"
#include "scripting/bindings/BindingsWiring.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoWiring.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

namespace
{

constexpr int Items = 5000;

// This is a printf format: the single %d takes the item count, and every percent sign meant for
// Python is doubled, so 'Item %%d' %% i is written out as 'Item %d' % i. A percent sign added to
// the script must be doubled as well.
const char* const Script = R"(import sys, vrinplugin, vringui
handle = int(sys.argv[1])
items = []
for i in range(%d):
    li = vringui.ListItem('Item %%d' %% i)
    li.setInfo('video', {'title': 'Item %%d' %% i, 'year': 2000 + i %% 20, 'genre': 'Drama',
                         'plot': 'A plot.', 'rating': 7.5, 'duration': 5400, 'mpaa': 'PG',
                         'studio': 'Studio', 'tagline': 'A tag line.', 'director': 'Someone'})
    items.append(('plugin://plugin.video.bench/item?id=%%d' %% i, li, False))
vrinplugin.addDirectoryItems(handle, items, len(items))
vrinplugin.endOfDirectory(handle)
)";

struct Fixture
{
  testsupport::CTempFolder folder{"pemtar-pluginbench"};
  CScriptInvocationManager manager;

  Fixture()
  {
    // Finished before the static fixture that is being built, so it is destroyed after it at exit.
    static VRIN::Context context;
    testsupport::WireVfs();
    WireBindings();
    WireScripting();
    WireVideo();
    WireMusic();
    CAdvancedSettings::GetInstance().Initialize();
    manager.AddLanguageHandler(&VNPython::Get(), ".PY");

    // snprintf cuts off what does not fit, so the expanded script has to stay under 4096 bytes.
    char text[4096];
    std::snprintf(text, sizeof(text), Script, Items);
    std::ofstream(folder.Folder() + "main.py") << text;
    // The stand-ins keep what the real modules take and do nothing else.
    std::ofstream(folder.Folder() + "vringui.py")
        << "class ListItem:\n"
           "    def __init__(self, label='', label2='', iconImage='', thumbnailImage='', "
           "path=''):\n"
           "        self.label = label\n"
           "        self.info = {}\n"
           "    def setInfo(self, type, infoLabels):\n"
           "        self.info[type] = dict(infoLabels)\n";
    // Python puts the script's own folder first on its module path, so the plain run imports these
    // files from beside main.py. The count printed in endOfDirectory is the output that Plain
    // reads back.
    std::ofstream(folder.Folder() + "vrinplugin.py")
        << "collected = []\n"
           "def addDirectoryItems(handle, items, totalItems=0):\n"
           "    collected.extend(items)\n"
           "    return True\n"
           "def endOfDirectory(handle, succeeded=True, updateListing=False, cacheToDisc=True):\n"
           "    print(len(collected))\n";

    auto record = std::make_shared<AddonRecord>();
    record->id = "plugin.video.bench";
    record->name = "Bench";
    record->path = folder.Folder();
    record->libPath = folder.Folder() + "main.py";
    record->isPluginSource = true;
    // Only the bench add-on's id is answered; any other id gets null. The lambda holds its own
    // shared pointer, which keeps the record alive after the constructor returns.
    CServiceStore<AddonServices>::Update([record](AddonServices& table) {
      table.getAddon = [record](const std::string& id, int, bool) {
        return id == record->id ? AddonRecordPtr(record) : nullptr;
      };
    });
  }

  long Plain()
  {
    std::string output;
    // The "1" arrives as sys.argv[1], which the script turns into its handle.
    testsupport::RunToolForOutput({"/usr/bin/python3.11", folder.Folder() + "main.py", "1", ""},
                                  output);
    // Output that does not start with a number gives 0, the same value Ours returns for a failed
    // listing.
    return std::atol(output.c_str());
  }

  long Ours()
  {
    // A fresh directory and list on each call, so no items carry over from the previous one.
    XFILE::CPluginDirectory directory;
    CFileItemList items;
    if (!directory.GetDirectory(CURL("plugin://plugin.video.bench/"), items))
      return 0;
    return items.Size();
  }
};

// Kept at namespace scope so that the summary lambda in main can read it without a capture; it
// stays 0 if the benchmark is filtered out.
double ratio = 0;

void BM_PluginListing(benchmark::State& state)
{
  // Built on the first call only, so repetitions reuse the wiring and the files.
  static Fixture fixture;
  ratio = bench::TimeSideBySide(
      state, [&] { return fixture.Plain(); }, [&] { return fixture.Ours(); }, "ours_over_python");
}
BENCHMARK(BM_PluginListing)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("a listing of %d items through plugin://: %.3f x the same script on python3.11 "
                "with stand-ins (goal <= 2)\n",
                Items, ratio);
  });
}
