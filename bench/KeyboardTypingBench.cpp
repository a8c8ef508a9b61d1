// The on-screen keyboard of the default skin over Home at 1920 x 1080 on
// headless EGL: 2,000 characters typed through the keyboard dialog's
// actions with one whole frame drawn after each, against a bare GLES
// program replaying the same frames' recorded quads and glyph runs in the
// same run (goal: at most 1.3 times the bare frames).
//
// The characters go in blocks: a block is typed once while its frames are
// recorded, the text is put back, and the block is typed again timed; the
// bare side then draws the recorded frames of that block.

#include "bench/SkinFrames.h"
#include "dialogs/GUIDialogKeyboardGeneric.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/lib/GUIMessage.h"
#include "input/keyboard/KeyboardLayoutManager.h"
#include "input/lib/Action.h"
#include "settings/Settings.h"
#include "testsupport/TempFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{

constexpr int kCharacters = 2000;
constexpr int kBlock = 100;
const std::string kText = "the quick brown fox jumps over the lazy dog 0123456789 ";

class CKeyboardFrames
{
public:
  CKeyboardFrames()
  {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(m_vrin.Root() / "system", error);
    for (const char* folder : {"settings", "keyboardlayouts"})
      fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / folder,
                                   m_vrin.Root() / "system" / folder, error);
    CSpecialPaths::SetVrinPath(m_vrin.Folder());
    CSettings::SetComponents({});
    if (!m_home.Ok() || !CSettings::Get().Initialize() ||
        !CKeyboardLayoutManager::GetInstance().Load())
      return;
    m_keyboard = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogKeyboardGeneric>(
        WindowDialogKeyboard);
    if (m_keyboard == nullptr)
      return;
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      m_keyboard->Initialize();
      m_keyboard->Open_Internal(false, "");
    }
    // Textures load and the opening animations end first.
    for (int frame = 0; frame < 50; ++frame)
      m_home.Frame(true);
    m_ok = m_keyboard->IsDialogRunning();
  }
  ~CKeyboardFrames()
  {
    CKeyboardLayoutManager::GetInstance().Unload();
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
  }

  bool Ok() const { return m_ok; }
  CHomeFrames& Home() { return m_home; }
  std::string Text() const { return m_keyboard->GetText(); }

  void SetText(const std::string& text)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage message(GuiMsgSetText, 0, 0, 0);
    message.SetLabel(text);
    m_keyboard->OnMessage(message);
  }

  // The i-th character typed, then the frame.
  void Type(int i)
  {
    const char c = kText[static_cast<size_t>(i) % kText.size()];
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      m_keyboard->OnAction(CAction(ActionTypedCharacter | c, static_cast<uint16_t>(c)));
    }
    m_home.Frame(true);
  }

private:
  testsupport::CTempFolder m_vrin{"pemtar-kbbench"};
  CHomeFrames m_home;
  CGUIDialogKeyboardGeneric* m_keyboard = nullptr;
  bool m_ok = false;
};

void BM_KeyboardTypingVersusBare(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  WireOnce();
  CKeyboardFrames keyboard;
  if (!keyboard.Ok())
  {
    state.SkipWithError("the keyboard of the default skin could not be opened");
    return;
  }
  g_hook.shader = keyboard.Home().RenderSystem().GetGUIShader();

  using Clock = std::chrono::steady_clock;
  Clock::duration typedTime{};
  Clock::duration bareTime{};
  for (auto _ : state)
  {
    keyboard.SetText("");
    for (int first = 0; first < kCharacters; first += kBlock)
    {
      const std::string before = keyboard.Text();
      std::vector<std::unique_ptr<CBareHome>> bare;
      for (int i = first; i < first + kBlock; ++i)
      {
        g_hook.recorded.clear();
        g_hook.unreadable = 0;
        g_hook.recording = true;
        keyboard.Type(i);
        g_hook.recording = false;
        bare.push_back(std::make_unique<CBareHome>(keyboard.Home().RenderSystem(),
                                                   std::move(g_hook.recorded)));
        if (!bare.back()->Ok() || g_hook.unreadable != 0)
        {
          state.SkipWithError("the frames' draws could not be recorded");
          return;
        }
      }
      keyboard.SetText(before);
      keyboard.Home().Frame(true);

      const auto start = Clock::now();
      for (int i = first; i < first + kBlock; ++i)
        keyboard.Type(i);
      const auto middle = Clock::now();
      for (const auto& frame : bare)
        frame->Frame();
      const auto end = Clock::now();
      typedTime += middle - start;
      bareTime += end - middle;
    }
  }
  state.counters["ratio"] = bareTime.count() ? double(typedTime.count()) / double(bareTime.count())
                                             : 0.0;
  const double frames = double(state.iterations()) * kCharacters;
  state.counters["typed_ms"] = std::chrono::duration<double, std::milli>(typedTime).count() /
                               frames;
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() / frames;
  state.counters["text_length"] = static_cast<double>(keyboard.Text().size());
}
BENCHMARK(BM_KeyboardTypingVersusBare)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
