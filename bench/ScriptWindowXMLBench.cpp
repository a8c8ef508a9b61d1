// A script's window from a skin file over Home at 1920 x 1080 on headless
// EGL: 2,000 texts added one addItem at a time to its list container, each
// add re-binding the list and updating the window's buttons, then one frame
// drawn, against C++ doing the same 2,000 CFileItemList::Add steps, each
// with the view control's re-bind and the buttons' update, on a media
// window loaded from the same skin file, and drawing one frame, in the same
// run. The list, the re-binds and the frame are the same; the difference is
// the ListItem objects, the bindings and the locks per call. Goal: at most
// 1.5.

#include "bench/BenchMain.h"
#include "bench/ScriptWindowRounds.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "windows/GUIMediaWindow.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{

constexpr int Items = 2000;
constexpr int Window = 13000;
constexpr int PlainWindow = 13050;

const std::filesystem::path Folder = "/tmp/pemtar-bench-windowxml-script";

constexpr const char* Layout = R"(<?xml version="1.0" encoding="UTF-8"?>
<window>
  <defaultcontrol always="true">50</defaultcontrol>
  <controls>
    <control type="list" id="50">
      <left>20</left>
      <top>20</top>
      <width>1200</width>
      <height>660</height>
      <itemlayout width="1200" height="30">
        <control type="label">
          <width>1200</width>
          <height>30</height>
          <label>$INFO[ListItem.Label]</label>
        </control>
      </itemlayout>
      <focusedlayout width="1200" height="30">
        <control type="label">
          <width>1200</width>
          <height>30</height>
          <label>$INFO[ListItem.Label]</label>
        </control>
      </focusedlayout>
    </control>
  </controls>
</window>
)";

// Waits for GO, times its calls, writes the time and waits for END.
constexpr const char* Steps = R"(import os, time, traceback, vringui
try:
    w = vringui.WindowXML('benchlist.xml', FOLDER)
    w.show()
    open(READY, 'w').close()
    while not os.path.exists(GO):
        time.sleep(0.001)
    start = time.thread_time()
    for i in range(2000):
        w.addItem('entry %d' % i)
    spent = time.thread_time() - start
    open(RESULT + '.tmp', 'w').write(repr(spent))
    os.rename(RESULT + '.tmp', RESULT)
    while not os.path.exists(END):
        time.sleep(0.001)
    w.close()
    del w
except Exception:
    open(RESULT + '.err', 'w').write(traceback.format_exc())
)";

// The media window with the script window's list steps, done in C++.
class CPlainListWindow : public CGUIMediaWindow
{
public:
  CPlainListWindow(int id, const std::string& file) : CGUIMediaWindow(id, file.c_str()) {}

  void Fill()
  {
    m_vecItems->Clear();
    char label[32];
    for (int i = 0; i < Items; ++i)
    {
      std::snprintf(label, sizeof(label), "entry %d", i);
      auto item = std::make_shared<CFileItem>();
      item->SetLabel(label);
      m_vecItems->Add(std::move(item));
      m_viewControl.SetItems(*m_vecItems);
      UpdateButtons();
    }
  }

protected:
  // Lists no folder, as the script's window does not.
  bool Update(const std::string&, bool) override { return true; }
  void SetupShares() override { UpdateButtons(); }
};

double ratio = 0;

void BM_ScriptWindowXML(benchmark::State& state)
{
  const std::filesystem::path file = Folder / "resources/skins/Default/720p/benchlist.xml";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file.string()) << Layout;
  const std::string script = "FOLDER = r'" + Folder.string() + "'\n" + Steps;
  CPlainListWindow* plain = nullptr;
  ratio = bench::ScriptAgainstPlain(state, "windowxml", script.c_str(), Window,
                                    [&](CGUIWindowManager& manager) {
                                      if (!plain)
                                      {
                                        plain = new CPlainListWindow(PlainWindow, file.string());
                                        manager.Add(plain);
                                        plain->AllocResources(true);
                                        CGUIMessage init(GuiMsgWindowInit, 0, 0);
                                        plain->OnMessage(init);
                                      }
                                      plain->Fill();
                                    });
  if (plain)
    CGUIWindowManager::GetInstance().Delete(PlainWindow);
  state.counters["script_over_native"] = ratio;
}
BENCHMARK(BM_ScriptWindowXML)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("%d texts added one by one to a script's skin-file window and one frame: %.2f x "
                "the same steps on a media window from C++ (goal <= 1.5)\n",
                Items, ratio);
  });
}
