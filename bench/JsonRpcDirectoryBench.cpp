// Files.GetDirectory of a 5,000-file folder with "title", "size" and
// "lastmodified" through the request path, against the plain listing of the
// same folder and the writing of a hand-built array with the same members
// per file: the difference is the item filler and the request path.

#include "application/ServiceWiring.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/RpcCore.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

namespace
{

// The size of the folder and so the row count expected from both sides.
constexpr int Files = 5000;

// Counts entries by a key that each file object holds once. The quotes are part of the search, so
// the key "file" does not match.
long Rows(const std::string& text)
{
  long rows = 0;
  for (size_t at = text.find("\"filetype\""); at != std::string::npos;
       at = text.find("\"filetype\"", at + 1))
    ++rows;
  return rows;
}

const std::string& Folder()
{
  static const std::string folder = [] {
    // mkdtemp replaces the six X characters in place, so the string must be writable and end in
    // them. Each run gets a directory of its own.
    std::string pattern = (std::filesystem::temp_directory_path() / "pemtar-dirbench-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr)
      std::abort();
    const std::filesystem::path root = pattern;
    std::filesystem::create_directory(root / "media");
    // The temporary stream closes at the end of the statement. Each file holds its own number, so
    // sizes run from 1 byte (file0.txt) to 4 bytes (file4999.txt).
    for (int i = 0; i < Files; ++i)
      std::ofstream(root / "media" / ("file" + std::to_string(i) + ".txt")) << i;
    // Names the media folder as a source for files. It must be on disk before the Load below reads
    // it.
    std::ofstream(root / "sources.xml")
        << "<sources><files><source><name>Media</name><path>" << (root / "media").string()
        << "/</path></source></files></sources>";
    XFILE::RegisterBuiltinProtocols();
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    CMediaSourceSettings::Get().Load((root / "sources.xml").string());
    JSONRPC::CRpcCore::Initialize();
    // Ends in a slash, just like the path written to sources.xml.
    return (root / "media").string() + "/";
  }();
  return folder;
}

double g_ratio = 0.0;

void BM_GetDirectory(benchmark::State& state)
{
  // The first call creates the files and wires the services, so it has to come before the timing.
  const std::string& folder = Folder();
  // The path is pasted in without escaping, so the request is valid JSON only while the path holds
  // no quote or backslash.
  const std::string request = R"({"jsonrpc":"2.0","method":"Files.GetDirectory","id":1,)"
                              R"("params":{"directory":")" +
                              folder + R"(","properties":["title","size","lastmodified"]}})";
  JSONRPC::CLocalTransport transport;
  const auto plain = [&folder] {
    CFileItemList items;
    XFILE::CDirectory::GetDirectory(folder, items, "", 0);
    CVariant reply(CVariant::VariantTypeObject);
    // A reference into the reply, so the objects pushed below land in the tree that is written
    // out.
    CVariant& files = reply["result"]["files"];
    for (int i = 0; i < items.Size(); ++i)
    {
      const CFileItem& item = *items.Get(i);
      CVariant object(CVariant::VariantTypeObject);
      object["file"] = item.GetPath();
      object["filetype"] = item.m_bIsFolder ? "directory" : "file";
      object["label"] = item.GetLabel();
      object["type"] = "unknown";
      object["title"] = item.GetTitle();
      object["size"] = static_cast<long long>(item.m_dwSize);
      // An invalid date becomes an empty string, so the member is present for every file.
      object["lastmodified"] = item.m_dateTime.IsValid() ? item.m_dateTime.GetAsDBDateTime()
                                                         : std::string();
      // Moved, so that the plain side is not charged for copying each object.
      files.push_back(std::move(object));
    }
    reply["result"]["limits"]["total"] = items.Size();
    return Rows(CJsonWriter::Write(reply, true));
  };
  // Handles the request in process, with no network in the figure, and counts rows in the reply
  // text just as the plain side does.
  const auto ours = [&transport, &request] { return Rows(transport.Handle(request)); };
  g_ratio = bench::TimeSideBySide(state, plain, ours, "getdirectory_over_list_write_time");
}
BENCHMARK(BM_GetDirectory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    // The ratio is set by the benchmark, so it prints as 0.00 if a filter leaves that out.
    std::printf("Files.GetDirectory of %d files: %.2f x listing and writing them (goal <= 1.5)\n",
                Files, g_ratio);
  });
}
