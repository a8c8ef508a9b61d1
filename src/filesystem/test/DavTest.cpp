#include "filesystem/DAVCommon.h"
#include "filesystem/DAVDirectory.h"
#include "filesystem/DAVFile.h"

#include "core/TextUtils.h"
#include "filesystem/CurlFile.h"
#include "filesystem/CurlServices.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/test/VfsTestSupport.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

using testsupport::CLogCapture;
using XFILE::CFile;

namespace
{

const char DavModule[] = "load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;\n";
const char DavLocation[] =
    "    location /dav/ { dav_methods PUT DELETE MKCOL COPY MOVE; dav_ext_methods PROPFIND "
    "OPTIONS; create_full_put_path on; }\n";

struct Servers
{
  Servers()
      : nginx(DavLocation, true, DavModule),
        handlers(std::string(PEMTAR_TEST_DATA) + "/dav_handlers.py")
  {}
  testsupport::CNginxServer nginx;
  testsupport::CPythonServer handlers;
};

Servers& TheServers()
{
  static Servers servers;
  return servers;
}

std::string DavUrl(const std::string& path)
{
  return "dav://127.0.0.1:" + std::to_string(TheServers().nginx.Port()) + "/dav/" + path;
}

std::string DavsUrl(const std::string& path)
{
  return "davs://127.0.0.1:" + std::to_string(TheServers().nginx.TlsPort()) + "/dav/" + path;
}

std::string HandlerUrl(const std::string& path)
{
  return "dav://127.0.0.1:" + std::to_string(TheServers().handlers.Port()) + "/" + path;
}

std::filesystem::path DavRoot()
{
  return TheServers().nginx.Root() / "dav";
}

void SetModified(const std::filesystem::path& path, time_t when)
{
  const timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

struct Entry
{
  bool folder = false;
  int64_t size = 0;
  // "YYYY-MM-DD HH:MM:SS", local time.
  std::string date;
  bool operator==(const Entry& other) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
  return out << (entry.folder ? "folder " : "file ") << entry.size << " " << entry.date;
}

using Listing = std::map<std::string, Entry>;

// "ls -la" lines: mode, links, owner, group, size, date, time, name. Folders
// have no length in a listing.
Listing FromLs(const std::string& text)
{
  Listing listing;
  for (const std::string& line : TextUtils::Split(text, "\n"))
  {
    std::vector<std::string> fields;
    size_t pos = 0;
    for (int i = 0; i < 7 && pos != std::string::npos; ++i)
    {
      pos = line.find_first_not_of(' ', pos);
      const size_t end = pos == std::string::npos ? pos : line.find(' ', pos);
      if (end == std::string::npos)
        break;
      fields.push_back(line.substr(pos, end - pos));
      pos = end;
    }
    if (fields.size() != 7 || pos == std::string::npos)
      continue;
    const std::string name = line.substr(pos + 1);
    if (name == "." || name == "..")
      continue;
    const bool folder = fields[0][0] == 'd';
    listing[name] = {folder, folder ? 0 : std::atoll(fields[4].c_str()),
                     fields[5] + " " + fields[6]};
  }
  return listing;
}

Listing FromItems(const CFileItemList& items)
{
  Listing listing;
  for (int i = 0; i < items.Size(); ++i)
  {
    const auto item = items[i];
    listing[item->GetLabel()] = {item->m_bIsFolder, item->m_dwSize,
                                 item->m_dateTime.GetAsDBDateTime()};
  }
  return listing;
}

class DavTest : public vfstest::CVfsTest
{
protected:
  void SetUp() override
  {
    // HTTP dates are GMT: a zone far from it shows a misreading.
    const char* zone = std::getenv("TZ");
    m_hadZone = zone != nullptr;
    m_zone = zone ? zone : "";
    setenv("TZ", "America/New_York", 1);
    tzset();

    CVfsTest::SetUp();
    ASSERT_TRUE(m_temp.IsValid());
    CSpecialPaths::SetTempPath(m_temp.Folder());
    ASSERT_TRUE(TheServers().nginx.Running()) << "nginx did not start";
    ASSERT_TRUE(TheServers().handlers.Running()) << "the python3 handlers did not start";
    m_curl.Update([](CurlServices& curl) {
      curl.getRetries = [] { return 1; };
      curl.getCaInfo = [] { return TheServers().nginx.CaFile(); };
    });
  }

  void TearDown() override
  {
    CVfsTest::TearDown();
    if (m_hadZone)
      setenv("TZ", m_zone.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

  // The requests the handlers saw, as JSON text.
  static std::string HandlerRequests()
  {
    XFILE::CCurlFile file;
    std::string text;
    file.FetchToString(TheServers().handlers.Url("requests"), text);
    return text;
  }

  testsupport::CTempFolder m_temp{"pemtar-dav"};
  testsupport::CScopedServices<CurlServices> m_curl;
  bool m_hadZone = false;
  std::string m_zone;
};

} // namespace

TEST(DavCommonTest, ElementNamesWithoutTheirPrefix)
{
  TiXmlDocument document;
  document.Parse("<r><D:href/><lp1:href/><href/><a:b:href/><D:hrefs/><Dhref/><D:status/></r>");
  const TiXmlElement* root = document.RootElement();
  ASSERT_NE(root, nullptr);
  std::vector<bool> matches;
  for (const TiXmlElement* child = root->FirstChildElement(); child;
       child = child->NextSiblingElement())
    matches.push_back(XFILE::CDAVCommon::ValueWithoutNamespace(child, "href"));
  EXPECT_EQ(matches, (std::vector<bool>{true, true, true, false, false, false, false}));
  EXPECT_FALSE(XFILE::CDAVCommon::ValueWithoutNamespace(nullptr, "href"));

  // Text is no element, whatever it says.
  TiXmlText text("href");
  EXPECT_FALSE(XFILE::CDAVCommon::ValueWithoutNamespace(&text, "href"));

  TiXmlDocument propstat;
  propstat.Parse("<p><x:prop/><x:status>HTTP/1.1 404 Not Found</x:status><status>two</status></p>");
  EXPECT_EQ(XFILE::CDAVCommon::PropstatStatus(propstat.RootElement()), "HTTP/1.1 404 Not Found");
  TiXmlDocument none;
  none.Parse("<p><prop/><status/></p>");
  EXPECT_EQ(XFILE::CDAVCommon::PropstatStatus(none.RootElement()), "");
}

TEST_F(DavTest, ListingsEqualTheServedFolder)
{
  std::filesystem::remove_all(DavRoot());
  std::filesystem::create_directories(DavRoot() / "Music");
  std::filesystem::create_directories(DavRoot() / "two words");
  testsupport::WriteFile(DavRoot() / "a b.txt", "blanks");
  testsupport::WriteFile(DavRoot() / "ünïcöde.txt", "utf-8");
  testsupport::WriteFile(DavRoot() / "big.bin", std::string(123457, 'x'));
  testsupport::WriteFile(DavRoot() / "Music" / "track.mp3", "track");
  time_t when = 1236990030; // 14 March 2009 00:20:30 UTC: the day differs in New York.
  for (const auto& entry : std::filesystem::directory_iterator(DavRoot()))
    SetModified(entry.path(), when += 3607);

  for (const std::string& url : {DavUrl(""), DavsUrl("")})
  {
    SCOPED_TRACE(url);
    CFileItemList items;
    ASSERT_TRUE(XFILE::CDirectory::GetDirectory(url, items, "", XFILE::LIST_BYPASS_CACHE));

    std::string ls;
    ASSERT_EQ(testsupport::RunToolForOutput({"ls", "-la", "--quoting-style=literal",
                                             "--time-style=+%Y-%m-%d %H:%M:%S", DavRoot().string()},
                                            ls),
              0);
    EXPECT_EQ(FromItems(items), FromLs(ls));

    // Paths keep the server's encoding; folders end in a slash.
    std::map<std::string, std::string> paths;
    for (int i = 0; i < items.Size(); ++i)
      paths[items[i]->GetLabel()] = items[i]->GetPath();
    EXPECT_EQ(paths["two words"], url + "two%20words/");
    EXPECT_EQ(paths["Music"], url + "Music/");
    EXPECT_EQ(paths["a b.txt"], url + "a%20b.txt");
  }

  // Read through the listed path, over TLS too.
  for (const std::string& url : {DavUrl("a%20b.txt"), DavsUrl("a%20b.txt")})
  {
    XFILE::CCurlFile file;
    std::string content;
    EXPECT_TRUE(file.FetchToString(url, content)) << url;
    EXPECT_EQ(content, "blanks") << url;
  }
}

TEST_F(DavTest, ChangesShowOnDisk)
{
  std::filesystem::remove_all(DavRoot());
  std::filesystem::create_directories(DavRoot());

  // MKCOL and folder existence.
  EXPECT_FALSE(XFILE::CDirectory::Exists(DavUrl("made/"), false));
  ASSERT_TRUE(XFILE::CDirectory::Create(DavUrl("made/")));
  EXPECT_TRUE(std::filesystem::is_directory(DavRoot() / "made"));
  EXPECT_TRUE(XFILE::CDirectory::Exists(DavUrl("made/"), false));
  EXPECT_TRUE(XFILE::CDirectory::Exists(DavsUrl("made/"), false));
  // A second MKCOL of the same folder is refused (405).
  CLogCapture log;
  EXPECT_FALSE(XFILE::CDirectory::Create(DavUrl("made/")));
  EXPECT_TRUE(log.Has("Unable to create dav directory")) << log.Text();

  // PUT.
  std::string data;
  for (int i = 0; i < 200000; ++i)
    data.push_back(static_cast<char>(i * 31 + (i >> 8)));
  {
    CFile upload;
    ASSERT_TRUE(upload.OpenForWrite(DavUrl("made/sent.bin"), true));
    ASSERT_EQ(upload.Write(data.data(), data.size()), static_cast<ssize_t>(data.size()));
    upload.Close();
  }
  EXPECT_TRUE(testsupport::ReadFile(DavRoot() / "made" / "sent.bin") == data);
  EXPECT_TRUE(CFile::Exists(DavUrl("made/sent.bin"), false));

  // MOVE, which never replaces a taken name.
  testsupport::WriteFile(DavRoot() / "made" / "taken.txt", "keep me");
  EXPECT_FALSE(CFile::Rename(DavUrl("made/sent.bin"), DavUrl("made/taken.txt")));
  EXPECT_EQ(testsupport::ReadFile(DavRoot() / "made" / "taken.txt"), "keep me");
  EXPECT_TRUE(std::filesystem::exists(DavRoot() / "made" / "sent.bin"));
  ASSERT_TRUE(CFile::Rename(DavUrl("made/sent.bin"), DavUrl("made/moved%20here.bin")));
  EXPECT_FALSE(std::filesystem::exists(DavRoot() / "made" / "sent.bin"));
  EXPECT_TRUE(testsupport::ReadFile(DavRoot() / "made" / "moved here.bin") == data);
  ASSERT_TRUE(CFile::Rename(DavsUrl("made/moved%20here.bin"), DavsUrl("made/over-tls.bin")));
  EXPECT_TRUE(std::filesystem::exists(DavRoot() / "made" / "over-tls.bin"));

  // DELETE of a file and of a folder.
  ASSERT_TRUE(CFile::Delete(DavUrl("made/over-tls.bin")));
  EXPECT_FALSE(std::filesystem::exists(DavRoot() / "made" / "over-tls.bin"));
  EXPECT_FALSE(CFile::Delete(DavUrl("made/over-tls.bin")));
  ASSERT_TRUE(XFILE::CDirectory::Remove(DavUrl("made/")));
  EXPECT_FALSE(std::filesystem::exists(DavRoot() / "made"));
  EXPECT_FALSE(XFILE::CDirectory::Exists(DavUrl("made/"), false));
}

TEST_F(DavTest, MultiStatusAnswers)
{
  // Another prefix, a 404 propstat, an encoded folder name without a display
  // name, and the folder itself first.
  CFileItemList items;
  ASSERT_TRUE(XFILE::CDAVDirectory().GetDirectory(CURL(HandlerUrl("prefix/")), items));
  ASSERT_EQ(items.Size(), 3);
  std::map<std::string, std::shared_ptr<CFileItem>> byLabel;
  for (int i = 0; i < items.Size(); ++i)
    byLabel[items[i]->GetLabel()] = items[i];

  const auto song = byLabel["song.mp3"];
  ASSERT_TRUE(song);
  EXPECT_FALSE(song->m_bIsFolder);
  EXPECT_EQ(song->m_dwSize, 9007199254740993LL);
  EXPECT_EQ(song->m_dateTime.GetAsUTCDateTime().GetAsDBDateTime(), "2009-03-14 10:20:30");
  EXPECT_EQ(song->GetPath(), HandlerUrl("prefix/song.mp3"));

  const auto missing = byLabel["missing-props.bin"];
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->m_dwSize, 0);
  EXPECT_FALSE(missing->m_dateTime.IsValid());

  const auto folder = byLabel["My Folder"];
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->m_bIsFolder);
  EXPECT_EQ(folder->GetPath(), HandlerUrl("prefix/My%20Folder/"));
  EXPECT_EQ(folder->m_dateTime.GetAsUTCDateTime().GetAsDBDateTime(), "2010-01-02 03:04:05");

  // The request: depth 1, the property request as an XML body.
  const std::string requests = HandlerRequests();
  EXPECT_NE(requests.find("\"depth\": \"1\""), std::string::npos) << requests;
  EXPECT_NE(requests.find("text/xml; charset=\\\"utf-8\\\""), std::string::npos) << requests;
  EXPECT_NE(requests.find("<D:getlastmodified/>"), std::string::npos) << requests;

  // Protocol options carry on to the items.
  CFileItemList withOptions;
  ASSERT_TRUE(
      XFILE::CDAVDirectory().GetDirectory(CURL(HandlerUrl("prefix/|X-Test=1")), withOptions));
  for (int i = 0; i < withOptions.Size(); ++i)
    EXPECT_NE(withOptions[i]->GetPath().find("|X-Test=1"), std::string::npos);

  // A 207 whose member failed fails as a whole, with the member's code.
  CLogCapture log;
  XFILE::CDAVFile locked;
  locked.SetCustomRequest("DELETE");
  EXPECT_FALSE(locked.Execute(CURL(HandlerUrl("locked/"))));
  EXPECT_EQ(locked.GetLastResponseCode(), 423);
  EXPECT_FALSE(CFile::Delete(HandlerUrl("locked/member.txt")));
  EXPECT_FALSE(XFILE::CDirectory::Remove(HandlerUrl("locked/")));
  EXPECT_TRUE(log.Has("Unable to delete dav directory")) << log.Text();
  EXPECT_TRUE(log.Has("- 423")) << log.Text();
  EXPECT_FALSE(XFILE::CDirectory::Create(HandlerUrl("new/")));
  EXPECT_TRUE(log.Has("Unable to create dav directory")) << log.Text();

  XFILE::CDAVFile fine;
  fine.SetCustomRequest("DELETE");
  EXPECT_TRUE(fine.Execute(CURL(HandlerUrl("fine/"))));
  EXPECT_EQ(fine.GetLastResponseCode(), 204);
  fine.Close();

  // Entries naming another server are not mapped onto this one.
  CFileItemList hosts;
  ASSERT_TRUE(XFILE::CDAVDirectory().GetDirectory(CURL(HandlerUrl("hosts/")), hosts));
  ASSERT_EQ(hosts.Size(), 1);
  EXPECT_EQ(hosts[0]->GetPath(), HandlerUrl("hosts/same.txt"));
  EXPECT_EQ(log.Count("names another server, not listed"), 2u) << log.Text();

  // Entries with a "." or ".." segment are no children of the folder: one
  // warning for the listing.
  CFileItemList dots;
  ASSERT_TRUE(XFILE::CDAVDirectory().GetDirectory(CURL(HandlerUrl("dots/")), dots));
  ASSERT_EQ(dots.Size(), 1);
  EXPECT_EQ(dots[0]->GetPath(), HandlerUrl("dots/..hidden.txt"));
  EXPECT_EQ(log.Count("segment, such as"), 1u) << log.Text();
  EXPECT_TRUE(log.Has("4 entries with a")) << log.Text();

  // An answer without end is cut off at the listing limit.
  CFileItemList endless;
  EXPECT_FALSE(XFILE::CDAVDirectory().GetDirectory(CURL(HandlerUrl("endless/")), endless));
  EXPECT_EQ(log.Count("is larger than"), 1u) << log.Text();
  EXPECT_EQ(endless.Size(), 0);

  // Broken XML gives no partial listing.
  CFileItemList broken;
  EXPECT_FALSE(XFILE::CDAVDirectory().GetDirectory(CURL(HandlerUrl("broken/")), broken));
  EXPECT_TRUE(log.Has("Unable to process dav directory")) << log.Text();
  EXPECT_EQ(broken.Size(), 0);

  // Nothing answering is no success.
  const int closed = testsupport::FreeLoopbackPort();
  EXPECT_FALSE(XFILE::CDirectory::Create("dav://127.0.0.1:" + std::to_string(closed) + "/x/"));
}

TEST_F(DavTest, RenameSendsTheHttpFormWithoutOverwriting)
{
  const std::string from = "dav://user:secret@127.0.0.1:" +
                           std::to_string(TheServers().handlers.Port()) + "/old.txt";
  const std::string to = "dav://user:secret@127.0.0.1:" +
                         std::to_string(TheServers().handlers.Port()) + "/new%20name.txt";
  ASSERT_TRUE(CFile::Rename(from, to));
  const std::string requests = HandlerRequests();
  EXPECT_NE(requests.find("\"destination\": \"http://127.0.0.1:" +
                          std::to_string(TheServers().handlers.Port()) + "/new%20name.txt\""),
            std::string::npos)
      << requests;
  EXPECT_NE(requests.find("\"overwrite\": \"F\""), std::string::npos) << requests;
  EXPECT_EQ(requests.find("secret"), std::string::npos) << requests;

  // An open object renames nothing.
  XFILE::CDAVFile open;
  ASSERT_TRUE(open.Open(CURL(HandlerUrl("requests"))));
  EXPECT_FALSE(open.Rename(CURL(from), CURL(to)));
  EXPECT_FALSE(open.Delete(CURL(from)));
}
