// A back-end's channel list through the program: File TV hands 5,000
// channels of its lineup to the program through GetChannels and the
// transfer callback into a list, against the same loaded back-end filling
// the same 5,000 records into a plain array by a direct call of its own
// export, from the same lineup in memory, in the same run. Goal: at most 1.5.

#include "addons/AddonProps.h"
#include "core/Log.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "pvr/PVRWiring.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/addons/PVRListTarget.h"
#include "testsupport/VfsWiring.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "SideBySide.h"

namespace
{

constexpr int Channels = 5000;
double ratio = 0.0;

// Keeps each record as an array would.
class CArrayList : public PVR::IPVRListTarget
{
public:
  explicit CArrayList(std::vector<PVR_CHANNEL_INFO>& into) : m_into(into) {}
  bool TakeChannel(int, const PVR_CHANNEL_INFO& channel) override
  {
    m_into[m_count++] = channel;
    return true;
  }
  size_t m_count = 0;

private:
  std::vector<PVR_CHANNEL_INFO>& m_into;
};

void BM_GetChannels(benchmark::State& state)
{
  testsupport::WireVfs();
  WirePVR();
  CLog::SetLogLevel(-1);

  char folder[] = "/tmp/pemtar-bench-filetv-XXXXXX";
  if (mkdtemp(folder) == nullptr)
  {
    state.SkipWithError("no folder");
    return;
  }
  const std::filesystem::path root(folder);
  const std::filesystem::path source = root / "tv";
  std::filesystem::create_directories(source);
  {
    std::ofstream lineup(source / "lineup.xml");
    std::ofstream guide(source / "guide.xml");
    lineup << "<lineup>\n";
    guide << "<tv>\n";
    for (int i = 0; i < Channels; ++i)
    {
      lineup << "<channel id=\"c" << i << "\" number=\"" << i + 1 << "\" file=\"c" << i
             << ".ts\"><group>All</group></channel>\n";
      guide << "<channel id=\"c" << i << "\"><display-name>Channel " << i
            << "</display-name><icon src=\"http://127.0.0.1/" << i << ".png\"/></channel>\n";
    }
    lineup << "</lineup>\n";
    guide << "</tv>\n";
  }
  CSpecialPaths::SetProfilePath(root.string() + "/");
  std::filesystem::create_directories(root / "addon_data" / "pvr.pemtar.filetv");
  std::ofstream(root / "addon_data" / "pvr.pemtar.filetv" / "settings.xml")
      << "<settings><setting id=\"source\" value=\"" << source.string() << "\"/></settings>";

  // The add-on's folder: its settings as written, its library as built.
  const std::filesystem::path addon = root / "addon";
  std::filesystem::create_directories(addon / "resources");
  std::filesystem::copy_file(std::filesystem::path(PEMTAR_FILETV_SOURCE) / "resources" /
                                 "settings.xml",
                             addon / "resources" / "settings.xml");
  std::filesystem::copy_file(std::filesystem::path(PEMTAR_FILETV_DIR) / "pvr.pemtar.filetv.so",
                             addon / "pvr.pemtar.filetv.so");
  ADDON::AddonProps props("pvr.pemtar.filetv", ADDON::ADDON_PVRCLIENT, "0.1.0", "0.1.0");
  props.name = "File TV";
  props.path = addon.string();
  props.libname = "pvr.pemtar.filetv.so";
  PVR::CPVRClient client(props);
  // Its settings read as the add-on manager reads them, so the source is
  // handed over at creation.
  client.HasSettings();
  if (client.Create(1) != ADDON_STATUS_OK || client.GetChannelsAmount() != Channels)
  {
    state.SkipWithError("File TV did not serve the lineup");
    std::filesystem::remove_all(root);
    return;
  }

  // The library the client loaded: one handle, one lineup in memory.
  void* library = dlopen((addon / "pvr.pemtar.filetv.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  using Fill = int32_t (*)(PVR_CHANNEL_INFO*, int32_t, bool);
  const auto fill = library != nullptr
                        ? reinterpret_cast<Fill>(dlsym(library, "FileTv_FillChannels"))
                        : nullptr;
  if (fill == nullptr)
  {
    state.SkipWithError("the back-end's own export is missing");
    client.Destroy();
    std::filesystem::remove_all(root);
    return;
  }
  std::vector<PVR_CHANNEL_INFO> plainRecords(Channels), ourRecords(Channels);

  ratio = bench::TimeSideBySide(
      state, [&] { return static_cast<long>(fill(plainRecords.data(), Channels, false)); },
      [&] {
        CArrayList list(ourRecords);
        client.GetChannels(list, false);
        return static_cast<long>(list.m_count);
      },
      "program/direct");
  dlclose(library);
  client.Destroy();
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_GetChannels)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("PVRChannelTransfer: program/direct %.2f (goal <= 1.5)\n", ratio);
  });
}
