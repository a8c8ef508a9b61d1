// The recordings tree as a window lists it: 5,000 recordings in 200
// folders three levels deep, "pvr://recordings/active/" and one of its
// deepest folders listed from the recordings collection, against a plain
// loop in the same run grouping the same (directory, title) pairs with
// std::map into the same items (folders with their newest date and
// watched overlay, recordings with label, path, date and overlay). The
// difference is the records, the lock and the path handling. Goal: at
// most 1.5.

#include "core/Log.h"
#include "core/TextUtils.h"
#include "gui/LocalizeStrings.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/recordings/PVRRecording.h"
#include "pvr/recordings/PVRRecordings.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "testsupport/VfsWiring.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "SideBySide.h"

namespace
{

constexpr int Recordings = 5000;

struct Pair
{
  std::string directory;
  std::string title;
  std::string path;
  CDateTime time;
  int playCount = 0;
};

double topRatio = 0.0;
double folderRatio = 0.0;

// 5 x 5 x 8 folders, 25 recordings in each.
std::vector<Pair> MakePairs(PVR::CPVRRecordings& collection)
{
  std::vector<Pair> pairs;
  for (int i = 0; i < Recordings; ++i)
  {
    const int folder = i % 200;
    auto record = std::make_unique<PVR_RECORDING_INFO>();
    const std::string directory = TextUtils::Format("Series %d/Season %d/Part %d", folder / 40,
                                                    folder / 8 % 5, folder % 8);
    std::snprintf(record->strRecordingId, sizeof(record->strRecordingId), "r%05d", i);
    std::snprintf(record->strTitle, sizeof(record->strTitle), "Title %d", i);
    std::snprintf(record->strDirectory, sizeof(record->strDirectory), "%s", directory.c_str());
    record->recordingTime = 1700000000 + i * 60;
    record->iDuration = 1800;
    record->iPlayCount = i % 3 == 0 ? 1 : 0;
    collection.AddOrUpdate(std::make_shared<PVR::CPVRRecording>(*record, 1));
    const auto merged = collection.FindRecording(1, record->strRecordingId);
    pairs.push_back({directory, merged->m_strTitle, merged->m_strFileNameAndPath,
                     merged->LocalRecordingTime(), merged->m_playCount});
  }
  return pairs;
}

// The plain side: the sub-folders of base by std::map, then the recordings
// directly in it.
long PlainListing(const std::vector<Pair>& pairs, const std::string& base)
{
  struct Folder
  {
    CDateTime newest;
    bool unwatched = false;
  };
  std::map<std::string, Folder> folders;
  CFileItemList items;
  const std::string prefix = base.empty() ? "" : base + "/";
  for (const Pair& pair : pairs)
  {
    if (pair.directory.compare(0, prefix.size(), prefix) != 0 ||
        pair.directory.size() <= prefix.size())
      continue;
    const std::string rest = pair.directory.substr(prefix.size());
    Folder& folder = folders[rest.substr(0, rest.find('/'))];
    if (folder.newest < pair.time)
      folder.newest = pair.time;
    folder.unwatched = folder.unwatched || pair.playCount == 0;
  }
  for (const auto& [name, folder] : folders)
  {
    auto item = std::make_shared<CFileItem>("pvr://recordings/active/" + prefix + name + "/", true);
    item->SetLabel(name);
    item->m_dateTime = folder.newest;
    item->SetOverlayImage(folder.unwatched ? CGUIListItem::ICON_OVERLAY_UNWATCHED
                                           : CGUIListItem::ICON_OVERLAY_WATCHED);
    items.Add(item);
  }
  for (const Pair& pair : pairs)
  {
    if (pair.directory != base)
      continue;
    auto item = std::make_shared<CFileItem>(pair.title);
    item->SetPath(pair.path);
    item->m_dateTime = pair.time;
    item->SetLabel2(pair.time.GetAsLocalizedDateTime(true, false));
    item->SetOverlayImage(pair.playCount > 0 ? CGUIListItem::ICON_OVERLAY_WATCHED
                                             : CGUIListItem::ICON_OVERLAY_UNWATCHED);
    items.Add(item);
  }
  return items.Size();
}

void Run(benchmark::State& state, const std::string& base, double& ratio)
{
  testsupport::WireVfs();
  CLog::SetLogLevel(-1);
  PVR::CPVRRecordings collection;
  const std::vector<Pair> pairs = MakePairs(collection);
  const std::string url = "pvr://recordings/active/" + (base.empty() ? "" : base + "/");
  ratio = bench::TimeSideBySide(
      state, [&] { return PlainListing(pairs, base); },
      [&] {
        CFileItemList items;
        collection.GetDirectory(url, items);
        return static_cast<long>(items.Size());
      },
      "program/plain");
}

void BM_ActiveTop(benchmark::State& state)
{
  Run(state, "", topRatio);
}

void BM_DeepFolder(benchmark::State& state)
{
  Run(state, "Series 2/Season 3/Part 4", folderRatio);
}

BENCHMARK(BM_ActiveTop)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_DeepFolder)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("PVRRecordingsTree: program/plain top %.2f, folder %.2f (goal <= 1.5)\n", topRatio,
                folderRatio);
  });
}
