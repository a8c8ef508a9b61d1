// The media server as the program wires it, on a private link (a network
// namespace of the bench thread's own: loopback and upnp0, 192.0.2.30),
// over a library of 500 movies, each pair in the same run:
// - 200 Browse calls of the movie titles folder (direct children, filter
//   "*") through the SOAP interface with bare libcurl, against the same
//   listing made in process by the directory layer and the DIDL-Lite writer
//   with the same media objects: goal at most 2x. The difference is SOAP,
//   the kit and the request context.
// - a 200 MB file fetched from its served res URL against the same file
//   from nginx on the same link, both with bare libcurl: goal at least 0.7x
//   the throughput.
// Needs root for the namespace; without it the bench says so and stops.

#include "application/ServiceWiring.h"
#include "database/DatabaseManager.h"
#include "filesystem/Directory.h"
#include "filesystem/library/LibraryDirectory.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/sources/SourcesDirectory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "network/NetworkInstance.h"
#include "network/services/NetworkServices.h"
#include "network/upnp/UPnP.h"
#include "network/upnp/UPnPSettings.h"
#include "network/upnp/server/UPnPObjects.h"
#include "network/upnp/server/UPnPServer.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/MulticastLink.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/UPnPServerServices.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/thumbs/VideoThumbLoader.h"

// libcurl's handle type has the name of the program's URL class.
#define CURL CURL_HANDLE
#include <curl/curl.h>
#undef CURL

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchMain.h"
#include "SideBySide.h"

namespace
{

namespace fs = std::filesystem;

constexpr int Movies = 500;
constexpr int64_t FileSize = int64_t(200) << 20;
constexpr const char* LinkAddress = "192.0.2.30";
constexpr const char* Folder = "videodb://movies/titles/";
double browseRatio = 0.0;
double throughputRatio = 0.0;
std::string skipped;

using Clock = std::chrono::steady_clock;

void Write(const fs::path& path, const std::string& content)
{
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

long Count(const std::string& text, const std::string& what)
{
  long count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

size_t ToString(char* data, size_t size, size_t count, void* out)
{
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

size_t Discard(char*, size_t size, size_t count, void* total)
{
  *static_cast<int64_t*>(total) += static_cast<int64_t>(size * count);
  return size * count;
}

// The program's side of the link: settings, databases, the library and
// the UPnP server started by the network services, as the program does.
class CServerSide
{
public:
  explicit CServerSide(const fs::path& base) : m_base(base)
  {
    for (const char* dir : {"vrin/system", "master", "profile", "home", "temp", "media"})
      fs::create_directories(base / dir);
    for (const char* folder : {"settings", "library"})
      fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / folder,
                                   base / "vrin/system" / folder);
    CSpecialPaths::SetVrinPath((base / "vrin").string() + "/");
    CSpecialPaths::SetMasterProfilePath((base / "master").string() + "/");
    CSpecialPaths::SetProfilePath((base / "profile").string() + "/");
    CSpecialPaths::SetHomePath((base / "home").string() + "/");
    CSpecialPaths::SetTempPath((base / "temp").string() + "/");
    if (!testsupport::StartUPnPServerServices())
      return;
    Write(base / "master/upnpserver.xml", "<upnpserver><MaxReturnedItems>" +
                                              std::to_string(Movies) +
                                              "</MaxReturnedItems></upnpserver>");
    if (!FillLibrary())
      return;
    Write(base / "master/sources.xml", "<sources><video><source><name>Media</name><path>" +
                                           (base / "media").string() +
                                           "/</path></source></video></sources>");
    if (!CMediaSourceSettings::Get().Load() ||
        !CSettings::Get().SetBool(CSettings::SETTING_SERVICES_UPNPSERVER, true))
      return;
    CNetworkServices::GetInstance().Start();
    if (!UPNP::CUPnP::GetInstance()->IsServerStarted())
      return;
    std::ifstream in(base / "master/upnpserver.xml");
    const std::string settings((std::istreambuf_iterator<char>(in)), {});
    const size_t at = settings.find("<Port>");
    if (at == std::string::npos)
      return;
    m_control = "http://" + std::string(LinkAddress) + ":" +
                std::to_string(std::atoi(settings.c_str() + at + 6)) + "/ContentDirectory/control";
  }

  ~CServerSide() { testsupport::StopUPnPServerServices(); }

  bool Ready() const { return !m_control.empty(); }
  const std::string& Control() const { return m_control; }
  std::string BigFile() const { return (m_base / "media/Big (2020).mkv").string(); }

private:
  // 500 movies; the first is a sparse 200 MB file, the others need not
  // exist to be listed.
  bool FillLibrary()
  {
    const int fd = open(BigFile().c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, FileSize) != 0)
      return false;
    close(fd);
    CVideoDatabase db;
    if (!db.Open())
      return false;
    db.BeginTransaction();
    for (int i = 0; i < Movies; ++i)
    {
      CVideoInfoTag movie;
      movie.m_strTitle = i == 0 ? "Big" : "Movie " + std::to_string(1000 + i);
      movie.m_iYear = 2000 + i % 20;
      movie.m_genre = {"Drama", "Comedy"};
      movie.m_strPlot = "The plot of movie " + std::to_string(i) + " & its <ending>.";
      const std::string path =
          i == 0 ? BigFile() : (m_base / ("media/movie" + std::to_string(i) + ".mkv")).string();
      if (db.SetDetailsForMovie(path, movie, {}) <= 0)
        return false;
    }
    return db.CommitTransaction();
  }

  fs::path m_base;
  std::string m_control;
};

std::string BrowseEnvelope()
{
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                     "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                     "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
                     "<u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">"
                     "<ObjectID>") +
         Folder +
         "</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter>"
         "<StartingIndex>0</StartingIndex><RequestedCount>0</RequestedCount>"
         "<SortCriteria></SortCriteria></u:Browse></s:Body></s:Envelope>";
}

// One Browse over SOAP on a kept connection: the items in the escaped
// result.
long BrowseOverSoap(CURL_HANDLE* curl, const std::string& envelope)
{
  std::string reply;
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(envelope.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  if (curl_easy_perform(curl) != CURLE_OK)
    return -1;
  return Count(reply, "&lt;item ");
}

// The same listing in process: the folder from the directory layer, each
// item as the server makes its media object, written as DIDL-Lite.
long BrowseInProcess(UPNP::CUPnPServer& server)
{
  CFileItemList items(Folder);
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  const std::string mask = advanced.pictureExtensions + "|" + advanced.videoExtensions + "|" +
                           advanced.GetMusicExtensions() + "|" + advanced.discStubExtensions;
  if (!XFILE::CDirectory::GetDirectory(Folder, items, mask))
    return -1;
  CVideoThumbLoader loader;
  std::string didl = PLT_Didl::Header();
  for (int i = 0; i < items.Size(); ++i)
  {
    std::string filePath;
    std::unique_ptr<PLT_MediaObject> object = UPNP::MakeMediaObject(
        *items[i], filePath, &loader, nullptr, &server, UPNP::UPnPContentDirectory);
    if (!object)
      continue;
    object->parentId = Folder;
    std::string text;
    if (PLT_Didl::ToDidl(*object, "*", text) != NPT_SUCCESS)
      return -1;
    didl += text;
  }
  didl += PLT_Didl::Footer();
  return Count(didl, "<item ");
}

// Seconds for the whole file over a fresh connection; negative when short.
double Fetch(const std::string& url)
{
  CURL_HANDLE* curl = curl_easy_init();
  int64_t total = 0;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &total);
  const Clock::time_point start = Clock::now();
  const CURLcode result = curl_easy_perform(curl);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  curl_easy_cleanup(curl);
  return result == CURLE_OK && total == FileSize ? seconds : -1.0;
}

// The first res URL of the reply's first item (escaped in the SOAP body).
std::string FirstResource(const std::string& reply)
{
  const size_t res = reply.find("&lt;res ");
  const size_t open = res == std::string::npos ? res : reply.find("&gt;", res);
  const size_t close = open == std::string::npos ? open : reply.find("&lt;/res&gt;", open);
  if (close == std::string::npos)
    return "";
  std::string url = reply.substr(open + 4, close - open - 4);
  for (size_t at = url.find("&amp;amp;"); at != std::string::npos; at = url.find("&amp;amp;"))
    url.replace(at, 9, "&");
  for (size_t at = url.find("&amp;"); at != std::string::npos; at = url.find("&amp;"))
    url.replace(at, 5, "&");
  return url;
}

void BM_UpnpServer(benchmark::State& state)
{
  testsupport::CMulticastLink link;
  if (!link.Enter(LinkAddress).empty())
  {
    skipped = "needs root for a private network namespace";
    state.SkipWithError(skipped.c_str());
    return;
  }
  testsupport::WireVfs();
  curl_global_init(CURL_GLOBAL_ALL);
  const testsupport::CTempFolder root("pemtar-bench-upnp");
  CServerSide side(root.Folder());
  if (!side.Ready())
  {
    state.SkipWithError("the UPnP server did not start");
    return;
  }
  UPNP::CUPnPServer writer("bench", "uuid:bench", 0);

  CURL_HANDLE* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: text/xml; charset=\"utf-8\"");
  headers = curl_slist_append(
      headers, "SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"");
  curl_easy_setopt(curl, CURLOPT_URL, side.Control().c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ToString);
  const std::string envelope = BrowseEnvelope();

  // The first Browse also names the big file's served URL.
  std::string first;
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &first);
  if (curl_easy_perform(curl) != CURLE_OK || Count(first, "&lt;item ") != Movies ||
      BrowseInProcess(writer) != Movies)
  {
    state.SkipWithError("the folder does not list every movie");
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return;
  }
  const size_t big = first.find("&gt;Big&lt;");
  const std::string served = FirstResource(first.substr(big == std::string::npos ? 0 : big));

  browseRatio = bench::TimeSideBySide(
      state, [&] { return BrowseInProcess(writer); },
      [&] { return BrowseOverSoap(curl, envelope); }, "soap/in-process");
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);

  testsupport::CNginxServer nginx;
  std::error_code linked;
  fs::create_hard_link(side.BigFile(), nginx.Root() / "big.mkv", linked);
  if (!nginx.Running() || linked || served.empty())
  {
    state.SkipWithError("no nginx or no served URL for the big file");
    return;
  }
  double fromServer = 0.0;
  double fromNginx = 0.0;
  for (int round = 0; round < 3; ++round)
  {
    const double n = Fetch(nginx.Url("big.mkv"));
    const double s = Fetch(served);
    if (n <= 0.0 || s <= 0.0)
    {
      state.SkipWithError("a fetch of the big file fell short");
      return;
    }
    fromNginx += n;
    fromServer += s;
  }
  throughputRatio = fromNginx / fromServer;
  state.counters["served/nginx throughput"] = throughputRatio;
}
BENCHMARK(BM_UpnpServer)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    if (!skipped.empty())
    {
      std::printf("UPnP server: %s\n", skipped.c_str());
      return;
    }
    std::printf("UPnP Browse of %d movies: %.2f x the in-process listing (goal <= 2)\n", Movies,
                browseRatio);
    std::printf("UPnP file serving: %.2f x nginx's throughput (goal >= 0.7)\n", throughputRatio);
  });
}
