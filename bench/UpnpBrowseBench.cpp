// A 2,000-song minidlna folder listed through the upnp:// folder (Browse
// pages through the kit's control point, DIDL-Lite read into media
// objects, each made a file item), against a bare GUPnP control point
// making the same Browse calls (same object, start index, count 0, paging
// until the total) with the pages parsed by GUPnP-AV, in the same run
// against the same server. Runs in a network namespace of its own
// (loopback and upnp0, 192.0.2.30, multicast on); needs root.

#include "application/ServiceWiring.h"
#include "filesystem/Directory.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "network/upnp/UPnP.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/ToolRunner.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <libgupnp-av/gupnp-av.h>
#include <libgupnp/gupnp.h>

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

namespace
{
constexpr const char* Address = "192.0.2.30";
constexpr int Songs = 2000;
// minidlna's container of every song.
constexpr const char* AllMusic = "1$4";
double g_ratio = 0;
std::string g_folder;
GUPnPServiceProxy* g_directory = nullptr;
// The bare side's own loop, made the default of the thread that runs it,
// as GUPnP wants.
GMainContext* g_loop = nullptr;

long PlainOnItsLoop();

// A main context belongs to one thread at a time, so the thread pushes g_loop, browses and pops it
// before it ends. The join makes items readable here and leaves the loop free for the next call.
long Plain()
{
  long items = 0;
  std::thread([&] {
    g_main_context_push_thread_default(g_loop);
    items = PlainOnItsLoop();
    g_main_context_pop_thread_default(g_loop);
  }).join();
  return items;
}

// Asks for page after page until index reaches the total. A RequestedCount of 0 leaves the page
// size to the server: if it sent 800 items at a time, the 2,000 songs would take start indexes 0,
// 800 and 1600. A call that fails returns 0 and drops what was counted so far.
long PlainOnItsLoop()
{
  long items = 0;
  guint index = 0;
  for (;;)
  {
    GUPnPServiceProxyAction* action = gupnp_service_proxy_action_new(
        "Browse", "ObjectID", G_TYPE_STRING, AllMusic, "BrowseFlag", G_TYPE_STRING,
        "BrowseDirectChildren", "Filter", G_TYPE_STRING, "*", "StartingIndex", G_TYPE_UINT, index,
        "RequestedCount", G_TYPE_UINT, 0u, "SortCriteria", G_TYPE_STRING, "", nullptr);
    GError* error = nullptr;
    if (!gupnp_service_proxy_call_action(g_directory, action, nullptr, &error))
    {
      g_clear_error(&error);
      gupnp_service_proxy_action_unref(action);
      return 0;
    }
    // These start values matter: if nothing is read into them, no item is parsed, page stays 0 and
    // the loop ends.
    char* didl = nullptr;
    guint returned = 0;
    guint total = 0;
    gupnp_service_proxy_action_get_result(action, &error, "Result", G_TYPE_STRING, &didl,
                                          "NumberReturned", G_TYPE_UINT, &returned, "TotalMatches",
                                          G_TYPE_UINT, &total, nullptr);
    gupnp_service_proxy_action_unref(action);
    g_clear_error(&error);
    long page = 0;
    GUPnPDIDLLiteParser* parser = gupnp_didl_lite_parser_new();
    // The signal fires once for each item while the parser runs, so page can live on the stack.
    // The unary plus turns the lambda into the plain function pointer that G_CALLBACK casts.
    g_signal_connect(parser, "item-available",
                     G_CALLBACK(+[](GUPnPDIDLLiteParser*, GUPnPDIDLLiteObject*, gpointer data) {
                       ++*static_cast<long*>(data);
                     }),
                     &page);
    if (didl)
      gupnp_didl_lite_parser_parse_didl(parser, didl, nullptr);
    g_object_unref(parser);
    g_free(didl);
    items += page;
    // The start index moves on by the items parsed, not by NumberReturned. The test for page == 0
    // keeps an empty or unreadable answer from being requested again without end.
    index += static_cast<guint>(page);
    if (page == 0 || returned == 0 || index >= total)
      break;
  }
  return items;
}

// Gives 0 for a failed listing. SetUp also polls this function to learn when the server knows all
// the songs.
long Ours()
{
  CFileItemList items;
  if (!XFILE::CDirectory::GetDirectory(g_folder, items, "", XFILE::LIST_NO_FILE_FOLDERS))
    return 0;
  return items.Size();
}

void BM_BrowseFolder(benchmark::State& state)
{
  g_ratio = bench::TimeSideBySide(state, Plain, Ours, "upnp_folder_over_gupnp");
}
BENCHMARK(BM_BrowseFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

bool Run(const std::vector<std::string>& command)
{
  return testsupport::RunTool(command) == 0;
}

// The link, minidlna over the songs, and both sides' view of it.
bool SetUp(const std::string& root, testsupport::CServerProcess& server)
{
  // unshare moves the calling thread into a new network namespace, and threads and child processes
  // started later inherit it. It therefore has to precede the ip commands, the server and all the
  // program's network code.
  if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0)
    return false;
  // The new namespace starts with its loopback device down. Discovery relies on multicast, so the
  // flag is set on upnp0 as well.
  if (!Run({"ip", "link", "set", "lo", "up"}) ||
      !Run({"ip", "link", "add", "upnp0", "type", "ifb"}) ||
      !Run({"ip", "addr", "add", std::string(Address) + "/24", "dev", "upnp0"}) ||
      !Run({"ip", "link", "set", "upnp0", "multicast", "on", "up"}))
    return false;
  namespace fs = std::filesystem;
  fs::create_directories(root + "/music");
  fs::create_directories(root + "/db");
  const std::string first = root + "/music/song0000.mp3";
  if (!Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
            "-metadata", "title=Song", "-c:a", "libmp3lame", first}))
    return false;
  // Only the first song is encoded. The other 1,999 are copies, song0001 to song1999, and so carry
  // the same title and length.
  for (int i = 1; i < Songs; ++i)
  {
    char name[32];
    std::snprintf(name, sizeof(name), "/music/song%04d.mp3", i);
    fs::copy_file(first, root + name);
  }
  const std::string conf = root + "/minidlna.conf";
  FILE* out = std::fopen(conf.c_str(), "w");
  if (!out)
    return false;
  // The songs are all in place before the server starts, so it need not watch the folder, and
  // inotify is off.
  std::fprintf(out,
               "port=8203\nnetwork_interface=upnp0\nmedia_dir=A,%s/music\ndb_dir=%s/db\n"
               "log_dir=%s/db\nfriendly_name=Bench Shelf\ninotify=no\n",
               root.c_str(), root.c_str(), root.c_str());
  std::fclose(out);
  // With -d minidlnad stays in the foreground, so the spawned process is the server itself and not
  // a parent that exits at once.
  const std::vector<std::string> args = {"/usr/sbin/minidlnad",    "-f", conf, "-d", "-R", "-P",
                                         root + "/db/minidlna.pid"};
  if (!server.Spawn(args, "/dev/null"))
    return false;

  WireServices();
  CAdvancedSettings::GetInstance().Initialize();
  XFILE::RegisterBuiltinProtocols();
  std::string uuid;
  // Lists the servers until the configured friendly name turns up, for at most about a minute. The
  // host part of that entry's path serves twice: in the folder URL, and with "uuid:" in front to
  // recognise the same server from the bare client.
  const bool found = testsupport::Eventually(
      [&] {
        CFileItemList servers;
        XFILE::CDirectory::GetDirectory("upnp://", servers, "", XFILE::LIST_NO_FILE_FOLDERS);
        for (int i = 0; i < servers.Size(); ++i)
        {
          if (servers[i]->GetLabel() == "Bench Shelf")
            uuid = CURL(servers[i]->GetPath()).GetHostName();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return !uuid.empty();
      },
      std::chrono::seconds(60));
  if (!found)
    return false;
  // The container id holds a $, so it is encoded before it becomes part of the path. Plain sends
  // the same id as it stands.
  g_folder = "upnp://" + uuid + "/" + CURL::Encode(AllMusic) + "/";
  // Until minidlna has read every song.
  if (!testsupport::Eventually(
          [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return Ours() == Songs;
          },
          std::chrono::seconds(120)))
    return false;

  // The bare control point, on the same link, on its own loop.
  g_loop = g_main_context_new();
  // GUPnP ties its objects to the context that is the thread's default when they are made, so
  // g_loop is pushed first. Plain pushes the same context later to make its calls.
  std::thread([&] {
    g_main_context_push_thread_default(g_loop);
    GInetAddress* address = g_inet_address_new_from_string(Address);
    GUPnPContext* context = GUPNP_CONTEXT(g_initable_new(GUPNP_TYPE_CONTEXT, nullptr, nullptr,
                                                         "address", address, "port", 0u, nullptr));
    g_object_unref(address);
    if (!context)
    {
      g_main_context_pop_thread_default(g_loop);
      return;
    }
    GUPnPControlPoint* point = gupnp_control_point_new(
        context, "urn:schemas-upnp-org:service:ContentDirectory:1");
    // Told again whenever the server announces itself: kept for the run.
    static const std::string udn = "uuid:" + uuid;
    static struct Wanted
    {
      const std::string* udn;
      GUPnPServiceProxy** proxy;
    } wanted{&udn, &g_directory};
    g_signal_connect(point, "service-proxy-available",
                     G_CALLBACK(+[](GUPnPControlPoint*, GUPnPServiceProxy* proxy, gpointer data) {
                       auto* w = static_cast<Wanted*>(data);
                       // The first match is kept, and later announcements leave the proxy in use
                       // alone. The handler is only lent the proxy, so it takes a reference of its
                       // own.
                       if (!*w->proxy &&
                           *w->udn == gupnp_service_info_get_udn(GUPNP_SERVICE_INFO(proxy)))
                         *w->proxy = GUPNP_SERVICE_PROXY(g_object_ref(proxy));
                     }),
                     &wanted);
    // The browser is activated after the handler is connected, so that no answer arrives unheard.
    gssdp_resource_browser_set_active(GSSDP_RESOURCE_BROWSER(point), TRUE);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The iterations do not block. A blocking one could wait past the deadline on a silent
    // network; instead the loop naps 10 ms when there was nothing to do.
    while (!g_directory && std::chrono::steady_clock::now() < deadline)
    {
      if (!g_main_context_iteration(g_loop, FALSE))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    g_main_context_pop_thread_default(g_loop);
  }).join();
  return g_directory != nullptr;
}
} // namespace

int main(int argc, char** argv)
{
  // mkdtemp writes the folder's name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char pattern[] = "/tmp/pemtar-upnpbench-XXXXXX";
  if (!mkdtemp(pattern))
    return 1;
  const std::string root = pattern;
  testsupport::CServerProcess server;
  const bool ready = SetUp(root, server);
  // Stays 1 when the setup failed, while the cleanup below runs in both cases.
  int result = 1;
  if (ready)
    result = bench::RunThenSummarise(argc, argv, [] {
      std::printf("upnp:// folder of %d songs: %.2f x a bare GUPnP Browse (goal <= 1.5)\n", Songs,
                  g_ratio);
    });
  else
    std::fprintf(stderr, "no private link or no minidlna: needs root and minidlna\n");
  // The program's UPnP side is released while the server is still up, and the server is stopped
  // before the folder with its songs and database is deleted.
  UPNP::CUPnP::ReleaseInstance(true);
  server.Stop();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return result;
}
