// Arbitrary bytes as each of the four side files (".edl", Comskip ".txt",
// VideoReDo ".Vprj", Beyond TV ".chapters.xml"): reading must run clean and
// leave an ordered list without overlaps, whatever the file says.

#include "player/dvdplayer/Edl.h"

#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // A static of its own, not a leaked pointer: libFuzzer ends by exit(), so
  // its destructor removes the folder.
  static const testsupport::CTempFolder folder = [] {
    testsupport::WireVfs();
    CAdvancedSettings::GetInstance().Initialize();
    return testsupport::CTempFolder("pemtar-edl-fuzz");
  }();
  if (size < 1)
    return 0;

  // The first byte picks the reader and, for frame numbers, the rate.
  static const char* const sideFiles[] = {"show.edl", "show.txt", "show.Vprj",
                                          "show.ts.chapters.xml"};
  static const float rates[] = {0.0f, 25.0f, 59.94f, 50.0f};
  const std::string side = sideFiles[data[0] & 3];
  for (const char* name : sideFiles)
    std::remove(folder.Path(name).c_str());
  folder.Write(side, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  CAdvancedSettings::GetInstance().edlMergeShortCommBreaks = (data[0] & 0x10) != 0;

  CEdl edl;
  edl.ReadEditDecisionLists(folder.Path("show.ts"), rates[(data[0] >> 2) & 3], 576);
  const auto& cuts = edl.GetCuts();
  for (size_t i = 0; i < cuts.size(); ++i)
  {
    if (cuts[i].start < 0 || cuts[i].start >= cuts[i].end)
      std::abort();
    if (i > 0 && cuts[i - 1].end >= cuts[i].start)
      std::abort();
  }
  edl.Describe();
  return 0;
}
