// The file browser opened on a folder of 10,000 files at 1920x1080: each
// iteration lists the folder, sorts it and draws a frame one row further,
// against bare readdir, std::sort and the bare GLES program drawing the
// same frames' quads, in the same run (goal: at most 1.3 times the bare
// path).

#include "bench/ListScrollFrames.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "gui/lib/WindowIDs.h"
#include "items/MediaSource.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using namespace listbench;

// The browser with its list view built here rather than read from a
// window file, so that both paths draw the same font.
class CBenchBrowser : public CGUIDialogFileBrowser
{
public:
  void TakeList(CGUIListContainer* list)
  {
    AddControl(list);
    m_isLoaded = true;
    OnWindowLoaded();
  }
  using CGUIDialogFileBrowser::Update;
};

std::vector<std::string> BareListing(const std::string& folder)
{
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str()))
  {
    while (const dirent* entry = readdir(dir))
    {
      if (entry->d_name[0] != '.')
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void BM_FileBrowserVersusBare(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  testsupport::CTempFolder files{"pemtar-browserbench-files"};
  // Created out of order, so that the listing has something to sort.
  for (int i = 0; i < kItems; ++i)
    std::ofstream(files.Folder() + TextUtils::Format("file-%05d.txt", (i * 7919) % kItems));
  const std::string folder = files.Folder();
  CBenchBrowser* browser = nullptr;

  CListFrames list(WindowDialogFileBrowser, 450, "pemtar-browserbench",
                   [&](CGUIListContainer& view, CGUIWindowManager& manager) {
                     browser = new CBenchBrowser();
                     browser->TakeList(&view);
                     CMediaSource source;
                     source.FromNameAndPaths("Files", {folder});
                     browser->SetSources({source});
                     auto* window = new CGUIWindow(10000, "");
                     window->SetLoadType(CGUIWindow::KEEP_IN_MEMORY);
                     manager.Add(window);
                     manager.Add(browser);
                     manager.ActivateWindow(10000);
                     CScopedLock lock(CGraphicContext::GetInstance());
                     browser->Open_Internal(false, "");
                     browser->Update(folder);
                   });
  if (!list.Ok() || browser == nullptr)
  {
    state.SkipWithError("the browser could not be set up");
    return;
  }
  std::vector<FrameQuads> frames;
  for (int frame = 0; frame < kFrames; ++frame)
    frames.push_back(list.Record());
  CBareFrames bare(std::move(frames));
  if (!bare.Ok())
  {
    state.SkipWithError("the bare program could not be set up");
    return;
  }

  using Clock = std::chrono::steady_clock;
  Clock::duration browserTime{};
  Clock::duration bareTime{};
  std::size_t index = 0;
  std::size_t listed = 0;
  for (auto _ : state)
  {
    const auto start = Clock::now();
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      browser->Update(folder);
    }
    list.Step();
    const auto middle = Clock::now();
    listed += BareListing(folder).size();
    bare.Frame(index++);
    const auto end = Clock::now();
    browserTime += middle - start;
    bareTime += end - middle;
  }
  state.counters["files"] = static_cast<double>(listed) / static_cast<double>(state.iterations());
  state.counters["ratio"] = bareTime.count() != 0
                                ? double(browserTime.count()) / double(bareTime.count())
                                : 0.0;
  state.counters["browser_ms"] = std::chrono::duration<double, std::milli>(browserTime).count() /
                                 double(state.iterations());
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() /
                              double(state.iterations());
}
BENCHMARK(BM_FileBrowserVersusBare)->Iterations(60)->Unit(benchmark::kMillisecond);

} // namespace
