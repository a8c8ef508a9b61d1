// Playlist.Add of 1,000 files and Playlist.GetItems of all of them with
// "title" and "file" through the request path, against the same 1,000 items,
// each looked up once on disk, handed to the playlist player through the
// same messenger send and the writing of hand-built item objects into the
// same bytes: the difference is the parameter gathering, the item filler and
// the request path. A thread of the bench plays the main thread and carries
// the messages out.

#include "application/ServiceWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/RpcCore.h"
#include "playlists/PlayListPlayer.h"
#include "settings/AdvancedSettings.h"

#include "BenchMain.h"
#include "MessagePump.h"
#include "SideBySide.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

using MIVO::MESSAGING::AppMsgMaskPlaylistPlayer;
using MIVO::MESSAGING::CAppMessenger;

constexpr int Files = 1000;
constexpr uint32_t MsgAdd = AppMsgMaskPlaylistPlayer + 0x03;
constexpr uint32_t MsgClear = AppMsgMaskPlaylistPlayer + 0x04;
constexpr int VideoPlaylist = 1;

long Rows(const std::string& text)
{
  long rows = 0;
  for (size_t at = text.find("\"file\""); at != std::string::npos;
       at = text.find("\"file\"", at + 1))
    ++rows;
  return rows;
}

// The clips, in a folder of their own that goes with the bench.
class CClipFolder
{
public:
  CClipFolder()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "pemtar-playlistbench-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr)
      std::abort();
    m_folder = pattern;
    for (int i = 0; i < Files; ++i)
    {
      const std::filesystem::path file = m_folder / ("clip" + std::to_string(i) + ".mkv");
      std::ofstream(file) << i;
      m_paths.push_back(file.string());
    }
  }
  ~CClipFolder()
  {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  CClipFolder(const CClipFolder&) = delete;
  CClipFolder& operator=(const CClipFolder&) = delete;

  const std::vector<std::string>& Paths() const { return m_paths; }

private:
  std::filesystem::path m_folder;
  std::vector<std::string> m_paths;
};

const std::vector<std::string>& Paths()
{
  static const CClipFolder folder;
  static const bool wired = [] {
    XFILE::RegisterBuiltinProtocols();
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    JSONRPC::CRpcCore::Initialize();
    CAppMessenger::Get().RegisterReceiver(&PLAYLIST::CPlayListPlayer::GetInstance());
    return true;
  }();
  (void)wired;
  return folder.Paths();
}

using bench::CMessagePump;

double g_ratio = 0.0;

void BM_AddAndGetItems(benchmark::State& state)
{
  const std::vector<std::string>& paths = Paths();
  CMessagePump pump;
  std::string add = R"({"jsonrpc":"2.0","method":"Playlist.Add","id":1,)"
                    R"("params":{"playlistid":1,"item":[)";
  for (size_t i = 0; i < paths.size(); ++i)
    add += std::string(i ? "," : "") + R"({"file":")" + paths[i] + R"("})";
  add += "]}}";
  const std::string get = R"({"jsonrpc":"2.0","method":"Playlist.GetItems","id":2,)"
                          R"("params":{"playlistid":1,"properties":["title","file"]}})";
  JSONRPC::CLocalTransport transport;

  // The last texts of each side: they must be the same bytes.
  std::string plainText;
  std::string ourText;
  const auto plain = [&paths, &plainText] {
    CAppMessenger::Get().SendMsg(MsgClear, VideoPlaylist);
    auto* list = new CFileItemList;
    // The answer to an Add tells a missing file or a folder from a file:
    // each path is looked at once, as the request path must.
    for (const std::string& path : paths)
      if (std::filesystem::is_regular_file(path))
        list->Add(std::make_shared<CFileItem>(path, false));
    CAppMessenger::Get().SendMsg(MsgAdd, VideoPlaylist, -1, list);
    CVariant reply(CVariant::VariantTypeObject);
    reply["id"] = 2;
    reply["jsonrpc"] = "2.0";
    CVariant& items = reply["result"]["items"];
    for (const std::string& path : paths)
    {
      CVariant object(CVariant::VariantTypeObject);
      object["file"] = path;
      // File names are shown without their extension.
      object["label"] = std::filesystem::path(path).stem().string();
      object["title"] = "";
      object["type"] = "unknown";
      items.push_back(std::move(object));
    }
    reply["result"]["limits"]["start"] = 0;
    reply["result"]["limits"]["end"] = Files;
    reply["result"]["limits"]["total"] = Files;
    plainText = CJsonWriter::Write(reply, true);
    return Rows(plainText);
  };
  const auto ours = [&] {
    CAppMessenger::Get().SendMsg(MsgClear, VideoPlaylist);
    if (transport.Handle(add).find("\"OK\"") == std::string::npos)
      return 0L;
    ourText = transport.Handle(get);
    return Rows(ourText);
  };
  g_ratio = bench::TimeSideBySide(state, plain, ours, "playlist_over_queue_write_time");
  if (plainText != ourText)
    state.SkipWithError("the two sides wrote different answers");
}
BENCHMARK(BM_AddAndGetItems)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("Playlist.Add and GetItems of %d files: %.2f x queueing and writing them "
                "(goal <= 1.5)\n",
                Files, g_ratio);
  });
}
