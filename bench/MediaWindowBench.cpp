// One keystroke of the text filter over 10,000 items in the programs window,
// against a plain loop applying the same word-start match to the labels
// (goal: at most 2 times the loop).

#include "core/Log.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "windows/GUIWindowPrograms.h"
#include "windows/WindowsWiring.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Times a window subclass and a hand-written loop on separate but equally labelled items, one
// after the other in each iteration. Fill loads the window's unfiltered list, Keystroke applies
// the text, and Shown reads how many items the window then holds. The ratio comes from clocks kept
// inside the loop, because the benchmark's own time covers both sides together.
constexpr int Items = 10000;

std::string Label(int i)
{
  static const std::array<const char*, 8> words = {"Alpha", "Bravo",   "Charlie", "Delta",
                                                   "Echo",  "Foxtrot", "Golf",    "Hotel"};
  // The first word changes with every item, the second with every eighth: item 10 is "Charlie
  // Bravo 10". "Bravo" is in 15 of each 64 labels, so "br" matches 2349 of the 10,000.
  return std::string(words[i % 8]) + " " + words[(i / 8) % 8] + " " + std::to_string(i);
}

class CBenchPrograms : public CGUIWindowPrograms
{
public:
  void Fill()
  {
    m_vecItems->SetPath("/bench/");
    for (int i = 0; i < Items; ++i)
    {
      auto item = std::make_shared<CFileItem>("/bench/" + std::to_string(i) + ".xbe", false);
      item->SetLabel(Label(i));
      m_unfilteredItems->Add(item);
    }
  }
  void Keystroke(const std::string& text) { ApplyTextFilter(text); }
  int Shown() const { return m_vecItems->Size(); }
};

// The same match the window makes: the lower-cased text at a word start.
std::vector<const CFileItem*> PlainFilter(const std::vector<std::shared_ptr<CFileItem>>& items,
                                          const std::string& text)
{
  std::vector<const CFileItem*> kept;
  for (const auto& item : items)
  {
    std::string label = item->GetLabel();
    std::transform(label.begin(), label.end(), label.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The text must already be lower case, as only the label is lowered. A hit counts at the start
    // or after a character that is no letter or digit; otherwise the search moves on by one. An
    // empty text matches at 0 and keeps everything.
    for (size_t at = label.find(text); at != std::string::npos; at = label.find(text, at + 1))
    {
      if (at == 0 || !std::isalnum(static_cast<unsigned char>(label[at - 1])))
      {
        kept.push_back(item.get());
        // Keeps an item once, however many of its words match.
        break;
      }
    }
  }
  return kept;
}

void BM_TextFilterKeystrokeVersusLoop(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  WireWindows();
  CBenchPrograms window;
  window.Fill();
  // The loop gets its own items, so it does not touch those the window works on.
  std::vector<std::shared_ptr<CFileItem>> plain;
  for (int i = 0; i < Items; ++i)
  {
    plain.push_back(std::make_shared<CFileItem>("/bench/" + std::to_string(i) + ".xbe", false));
    plain.back()->SetLabel(Label(i));
  }

  using Clock = std::chrono::steady_clock;
  Clock::duration windowTime{};
  Clock::duration plainTime{};
  size_t kept = 0;
  for (auto _ : state)
  {
    const auto start = Clock::now();
    window.Keystroke("br");
    const auto middle = Clock::now();
    kept = PlainFilter(plain, "br").size();
    const auto end = Clock::now();
    windowTime += middle - start;
    plainTime += end - middle;
    benchmark::DoNotOptimize(kept);
  }
  state.counters["shown"] = window.Shown();
  state.counters["kept"] = static_cast<double>(kept);
  // Total window time over total loop time, with 0 standing in when the loop's time is zero.
  state.counters["ratio"] = plainTime.count()
                                ? double(windowTime.count()) / double(plainTime.count())
                                : 0.0;
}
BENCHMARK(BM_TextFilterKeystrokeVersusLoop)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace
