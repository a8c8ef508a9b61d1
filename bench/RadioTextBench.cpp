// 100,000 UECP frames of RadioText with RadioText+ news and sport tags,
// decoded by the radio data player into the live-TV radio-data tag, against
// the same decoder feeding a plain tag (no lock, no cleaning, no lists, no
// notification), in the same run. BM_RadioTextVersusPlainTag alternates the
// two and reports their ratio.

#include "player/videoplayer/DVDRadioRDSData.h"
#include "player/videoplayer/RadioDataServices.h"
#include "pvr/channels/PVRRadioRDSInfoTag.h"
#include "testsupport/UecpFrames.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr int kFrames = 100000;

using namespace testsupport::uecp;

// RadioText "News <n> and sport <n>" with RT+ news (12) over the first
// words and sport (15) over the rest.
Bytes NewsAndSport(int n)
{
  const std::string news = "News " + std::to_string(n % 977);
  const std::string text = news + " and sport " + std::to_string(n % 983);
  const int sportStart = static_cast<int>(news.size()) + 1;
  return Frame(Concat(
      {RadioText(text), RTPlus(n % 2 == 1, true, 12, 0, static_cast<int>(news.size()) - 1, 15,
                               sportStart, static_cast<int>(text.size()) - sportStart - 1)}));
}

// What a tag needs no more of than keeping what it is told.
class CPlainTag : public IRadioRDSInfoTag
{
public:
  void SetField(const std::string& key, const std::string& value) override { fields[key] = value; }
  std::string GetField(const std::string& key) const override
  {
    const auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  }
  void SetAlbumTrackNumber(int number) override { track = number; }
  void SetComment(const std::string& text) override { comment = text; }
  void SetSpeechActive(bool) override {}
  void SetPlayingRadioText(bool) override {}
  void SetPlayingRadioTextPlus(bool) override {}
  void ResetSongInformation() override {}
  void AddLine(InfoList list, const std::string& line) override
  {
    last[static_cast<size_t>(list)] = line;
  }

  std::map<std::string, std::string> fields;
  std::string last[10];
  std::string comment;
  int track = 0;
};

std::atomic<int> g_notes{0};

double Decode(const std::vector<Bytes>& frames, bool real)
{
  CServiceStore<RadioDataServices>::Update([real](RadioDataServices& radio) {
    if (real)
      radio.createPlayingInfoTag = []() -> std::shared_ptr<IRadioRDSInfoTag> {
        return PVR::CPVRRadioRDSInfoTag::CreateDefaultTag();
      };
    else
      radio.createPlayingInfoTag = []() -> std::shared_ptr<IRadioRDSInfoTag> {
        return std::make_shared<CPlainTag>();
      };
    radio.playingChannelName = [] { return std::optional<std::string>("Radio"); };
    radio.notifyRadioDataChanged = [] { g_notes.fetch_add(1, std::memory_order_relaxed); };
  });
  CDVDRadioRDSData rds;
  rds.ResetRDSCache();
  const auto start = std::chrono::steady_clock::now();
  for (const Bytes& frame : frames)
    rds.ProcessUECP(frame.data(), static_cast<int>(frame.size()));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RadioTextVersusPlainTag(benchmark::State& state)
{
  std::vector<Bytes> frames;
  frames.reserve(kFrames);
  for (int n = 0; n < kFrames; ++n)
    frames.push_back(NewsAndSport(n));
  double ours = 0;
  double plain = 0;
  for (auto _ : state)
  {
    ours += Decode(frames, true);
    plain += Decode(frames, false);
  }
  state.counters["pemtar_s"] = ours / static_cast<double>(state.iterations());
  state.counters["plain_s"] = plain / static_cast<double>(state.iterations());
  state.counters["ratio"] = plain > 0 ? ours / plain : 0;
  // The real tag's list additions told the GUI: the frames were decoded.
  state.counters["notes"] = static_cast<double>(g_notes.load()) / state.iterations();
}
BENCHMARK(BM_RadioTextVersusPlainTag)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
