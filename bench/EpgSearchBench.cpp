// A text search of two words over a week's guide of 200 channels (40,000
// broadcasts) through the guide container's search with its filter, against
// a plain loop in the same run that runs the same text search over the same
// titles and plot outlines held in a vector. The difference is walking the
// guides, the other criteria and making the result items.
// Goal: at most 1.5.

#include "core/TextSearch.h"
#include "items/FileItemList.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgSearchFilter.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "BenchMain.h"
#include "SideBySide.h"

namespace
{

constexpr int Channels = 200;
constexpr int PerChannel = 200; // 7 days of 50-minute slots
const char* const Search = "news weather";
double ratio = 0.0;

// Forty words; a title or outline holds two or three of them, so a search
// for two finds about one broadcast in eight, as a real guide would.
const char* const Words[] = {
    "Morning", "News",   "Film",    "Weather", "Sport",    "Quiz",   "Late",    "Music",
    "Talk",    "Kids",   "Drama",   "Live",    "Garden",   "Travel", "Cooking", "History",
    "Science", "Nature", "Comedy",  "Crime",   "Family",   "World",  "Local",   "Classic",
    "Star",    "Game",   "Island",  "City",    "Road",     "River",  "Winter",  "Summer",
    "Home",    "Market", "Country", "Ocean",   "Mountain", "Story",  "Night",   "Dream"};
constexpr int WordCount = sizeof(Words) / sizeof(Words[0]);
long matches = 0;

std::vector<std::pair<std::string, std::string>> Fill()
{
  std::vector<std::pair<std::string, std::string>> texts;
  EPG::CEpgContainer& container = EPG::CEpgContainer::GetInstance();
  const int64_t first = std::time(nullptr) / 3600 * 3600 - 86400;
  for (int c = 0; c < Channels; ++c)
  {
    container.AddFromDatabase(c + 1, "Channel " + std::to_string(c + 1), "client");
    const auto guide = container.GetById(c + 1);
    for (int n = 0; n < PerChannel; ++n)
    {
      const std::string title = std::string(Words[(c + n) % WordCount]) + " " +
                                Words[(c * 7 + n * 3) % WordCount] + " " + std::to_string(n);
      const std::string outline = std::string("About ") + Words[(n * 5 + c) % WordCount] + " and " +
                                  Words[(n * 11 + c * 3 + 3) % WordCount] + " for everyone";
      PVR_BROADCAST_INFO record{};
      record.startTime = static_cast<int32_t>(first + n * 3000);
      record.endTime = static_cast<int32_t>(first + (n + 1) * 3000);
      record.strTitle = title.c_str();
      record.strPlotOutline = outline.c_str();
      record.iUniqueBroadcastId = static_cast<unsigned int>(c * PerChannel + n + 1);
      guide->AddEntry(EPG::CEpgInfoTag(record));
      texts.emplace_back(title, outline);
    }
  }
  return texts;
}

void BM_Search(benchmark::State& state)
{
  const auto texts = Fill();
  EPG::EpgSearchFilter filter;
  filter.m_strSearchTerm = Search;
  // The whole week.
  filter.m_startDateTime = CDateTime();
  filter.m_endDateTime = CDateTime();
  ratio = bench::TimeSideBySide(
      state,
      [&] {
        const CTextSearch search(Search, false);
        long found = 0;
        for (const auto& [title, outline] : texts)
          if (search.Search(title) || search.Search(outline))
            ++found;
        matches = found;
        return found;
      },
      [&] {
        CFileItemList results;
        return static_cast<long>(EPG::CEpgContainer::GetInstance().GuideSearch(results, filter));
      },
      "program/plain");
}

} // namespace

BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("EpgSearch: %ld of %d found, program/plain %.2f (goal <= 1.5)\n", matches,
                Channels * PerChannel, ratio);
  });
}
