#include "paths/URL.h"
#include "paths/URLServices.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct ParseCase
{
  const char* url;
  const char* protocol;
  const char* domain;
  const char* user;
  const char* password;
  const char* host;
  int port;
  const char* fileName;
  const char* fileType;
  const char* shareName;
  const char* options;
  const char* protocolOptions;
  const char* redacted;
};

const ParseCase kParseCases[] = {
    {"/home/user/Movies/A B.mkv", "", "", "", "", "", 0, "/home/user/Movies/A B.mkv", "mkv", "", "",
     "", "/home/user/Movies/A B.mkv"},
    {"C:\\Movies\\Film.AVI", "", "", "", "", "", 0, "C:\\Movies\\Film.AVI", "avi", "C:", "", "",
     "C:\\Movies\\Film.AVI"},
    {"://host/a.mp3", "", "", "", "", "", 0, "://host/a.mp3", "mp3", ":", "", "", "://host/a.mp3"},
    // A dot in a folder's name is no type; with a protocol a backslash is no separator.
    {"/media/v1.2/README", "", "", "", "", "", 0, "/media/v1.2/README", "", "", "", "",
     "/media/v1.2/README"},
    {"smb://nas/v1.2\\notes", "smb", "", "", "", "nas", 0, "v1.2\\notes", "2\\notes", "v1.2\\notes",
     "", "", "smb://nas/v1.2\\notes"},
    {"\\\\server\\share\\song.mp3", "", "", "", "", "", 0, "\\\\server\\share\\song.mp3", "mp3", "",
     "", "", "\\\\server\\share\\song.mp3"},
    {"smb://WORKGROUP;john:secret@nas/Movies/film.mkv", "smb", "WORKGROUP", "john", "secret", "nas",
     0, "Movies/film.mkv", "mkv", "Movies", "", "", "smb://USERNAME:PASSWORD@nas/Movies/film.mkv"},
    {"smb://nas/share/Track #1;b.mp3", "smb", "", "", "", "nas", 0, "share/Track #1;b.mp3", "mp3",
     "share", "", "", "smb://nas/share/Track #1;b.mp3"},
    {"nfs://192.168.1.5:2049/export/music/", "nfs", "", "", "", "192.168.1.5", 2049,
     "export/music/", "", "export", "", "", "nfs://192.168.1.5:2049/export/music/"},
    {"ftp://me%40example.com:p%40ss%2fw%3f@ftp.example.com:21/pub/a.txt", "ftp", "",
     "me@example.com", "p@ss/w?", "ftp.example.com", 21, "pub/a.txt", "txt", "pub", "", "",
     "ftp://USERNAME:PASSWORD@ftp.example.com:21/pub/a.txt"},
    {"ftp://anonymous@host/", "ftp", "", "anonymous", "", "host", 0, "", "", "", "", "",
     "ftp://USERNAME@host/"},
    {"zip://%2fhome%2fa.zip/inner/file.txt", "zip", "", "", "", "/home/a.zip", 0, "inner/file.txt",
     "txt", "inner", "", "", "zip://%2fhome%2fa.zip/inner/file.txt"},
    {"zip://smb%3a%2f%2fbob%3apw%40nas%2fa.zip/x.nfo", "zip", "", "", "", "smb://bob:pw@nas/a.zip",
     0, "x.nfo", "nfo", "x.nfo", "", "",
     "zip://smb%3a%2f%2fUSERNAME%3aPASSWORD%40nas%2fa.zip/x.nfo"},
    {"image://music@%2fpath%2fcover.jpg/", "image", "", "music", "", "/path/cover.jpg", 0, "", "",
     "", "", "", "image://USERNAME@%2fpath%2fcover.jpg/"},
    {"stack://smb://u:p@h/a,,b cd1.avi , smb://u:p@h/a,,b cd2.avi", "stack", "", "", "", "", 0,
     "smb://u:p@h/a,,b cd1.avi , smb://u:p@h/a,,b cd2.avi", "avi", "smb:", "", "",
     "stack://smb://USERNAME:PASSWORD@h/a,,b cd1.avi , smb://USERNAME:PASSWORD@h/a,,b cd2.avi"},
    {"multipath://%2fmnt%2fa%2f/smb%3a%2f%2fu%3ap%40h%2fb%2f/", "multipath", "", "", "", "", 0,
     "%2fmnt%2fa%2f/smb%3a%2f%2fu%3ap%40h%2fb%2f/", "", "%2fmnt%2fa%2f", "", "",
     "multipath://%2fmnt%2fa%2f/smb%3a%2f%2fUSERNAME%3aPASSWORD%40h%2fb%2f/"},
    {"plugin://plugin.video.example/?action=list&page=2", "plugin", "", "", "",
     "plugin.video.example", 0, "", "", "", "?action=list&page=2", "",
     "plugin://plugin.video.example/?action=list&page=2"},
    {"http://u:pw9@example.com/v.mp4?a=1|User-Agent=Test%2f1.0&Referer=x", "http", "", "u", "pw9",
     "example.com", 0, "v.mp4", "mp4", "v.mp4", "?a=1", "User-Agent=Test%2f1.0&Referer=x",
     "http://USERNAME:PASSWORD@example.com/v.mp4?a=1|User-Agent=Test%2f1.0&Referer=x"},
    {"videodb://movies/titles/?xsp=abc", "videodb", "", "", "", "", 0, "movies/titles/", "",
     "movies", "?xsp=abc", "", "videodb://movies/titles/?xsp=abc"},
    {"pvr://channels/tv/News/", "pvr", "", "", "", "", 0, "channels/tv/News/", "", "channels", "",
     "", "pvr://channels/tv/News/"},
    {"special://home/addons/x.py?y|z", "special", "", "", "", "", 0, "home/addons/x.py?y|z",
     "py?y|z", "home", "", "", "special://home/addons/x.py?y|z"},
    {"smb://nas/share/A%20B.mkv", "smb", "", "", "", "nas", 0, "share/A%20B.mkv", "mkv", "share",
     "", "", "smb://nas/share/A%20B.mkv"},
};

TEST(URLTest, ParsesRebuildsAndRedacts)
{
  for (const ParseCase& c : kParseCases)
  {
    SCOPED_TRACE(c.url);
    const CURL url(c.url);
    EXPECT_EQ(c.protocol, url.GetProtocol());
    EXPECT_EQ(c.domain, url.GetDomain());
    EXPECT_EQ(c.user, url.GetUserName());
    EXPECT_EQ(c.password, url.GetPassWord());
    EXPECT_EQ(c.host, url.GetHostName());
    EXPECT_EQ(c.port, url.GetPort());
    EXPECT_EQ(c.fileName, url.GetFileName());
    EXPECT_EQ(c.fileType, url.GetFileType());
    EXPECT_EQ(c.shareName, url.GetShareName());
    EXPECT_EQ(c.options, url.GetOptions());
    EXPECT_EQ(c.protocolOptions, url.GetProtocolOptionsString());
    EXPECT_EQ(c.url, url.Get());
    EXPECT_EQ(c.redacted, url.GetRedacted());
    EXPECT_EQ(c.redacted, CURL::GetRedacted(c.url));

    const std::string redacted = url.GetRedacted();
    if (*c.password != '\0')
    {
      EXPECT_EQ(std::string::npos, redacted.find(c.password));
    }
  }
}

TEST(URLTest, ProtocolIsLowerCasedButTheRestIsKept)
{
  const CURL url("HTTP://Example.COM/Dir/Clip.MKV");
  EXPECT_EQ("http", url.GetProtocol());
  EXPECT_EQ("Example.COM", url.GetHostName());
  EXPECT_EQ("mkv", url.GetFileType());
  EXPECT_EQ("http://Example.COM/Dir/Clip.MKV", url.Get());
  EXPECT_TRUE(url.IsProtocol("http"));
  EXPECT_FALSE(url.IsProtocol("HTTP"));
  EXPECT_TRUE(url.IsFileType("mkv"));
  EXPECT_FALSE(url.IsFileType("MKV"));
  EXPECT_FALSE(url.IsProtocol(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(CURL::IsProtocolEqual("http", nullptr));
  EXPECT_TRUE(CURL::IsProtocolEqual("http", "http"));
}

TEST(URLTest, MalformedTextKeepsWhatItCan)
{
  struct Case
  {
    const char* url;
    const char* host;
    int port;
    const char* rebuilt;
  };
  const Case cases[] = {
      {"ftp://host:99999/x", "host:99999", 0, "ftp://host:99999/x"},
      {"ftp://host:abc/x", "host:abc", 0, "ftp://host:abc/x"},
      {"ftp://host:0080/x", "host", 80, "ftp://host:80/x"},
      {"ftp://host:0/x", "host:0", 0, "ftp://host:0/x"},
      {"smb://", "", 0, "smb:///"},
      {"://nothing", "", 0, "://nothing"},
      {"ftp://@/", "", 0, "ftp:///"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.url);
    const CURL url(c.url);
    EXPECT_EQ(c.host, url.GetHostName());
    EXPECT_EQ(c.port, url.GetPort());
    EXPECT_EQ(c.rebuilt, url.Get());
    EXPECT_EQ(c.rebuilt, CURL(url.Get()).Get());
  }
  EXPECT_EQ("", CURL("://nothing").GetProtocol());
}

TEST(URLTest, BuildsFromPartsAndEncodesUserDetails)
{
  CURL url;
  EXPECT_EQ("", url.Get());
  EXPECT_EQ(0, url.GetPort());

  url.SetProtocol("FTP");
  url.SetHostName("files.example");
  url.SetPort(2121);
  url.SetUserName("a user");
  url.SetPassword("p@ss:/?|w");
  url.SetFileName("dir/Report.PDF");
  EXPECT_EQ("ftp", url.GetProtocol());
  EXPECT_EQ("pdf", url.GetFileType());
  EXPECT_EQ("dir", url.GetShareName());
  EXPECT_EQ("ftp://a%20user:p%40ss%3a%2f%3f%7cw@files.example:2121/dir/Report.PDF", url.Get());

  const CURL reparsed(url.Get());
  EXPECT_EQ("a user", reparsed.GetUserName());
  EXPECT_EQ("p@ss:/?|w", reparsed.GetPassWord());
  EXPECT_EQ("files.example", reparsed.GetHostName());
  EXPECT_EQ(2121, reparsed.GetPort());
  EXPECT_EQ("dir/Report.PDF", reparsed.GetFileName());

  CURL archive;
  archive.SetProtocol("zip");
  archive.SetHostName("/media/disk/a b.zip");
  archive.SetFileName("");
  EXPECT_EQ("zip://%2fmedia%2fdisk%2fa%20b.zip/", archive.Get());
}

TEST(URLTest, PartialForms)
{
  struct Case
  {
    const char* url;
    const char* withoutOptions;
    const char* withoutUser;
    const char* withoutFilename;
    const char* fileNameWithoutPath;
  };
  const Case cases[] = {
      {"smb://dom;u:p@nas:445/share/dir/?x=1|k=v", "smb://dom;u:p@nas:445/share/dir/",
       "smb://nas:445/share/dir/?x=1|k=v", "smb://dom;u:p@nas:445/", "dir"},
      {"videodb://movies/titles/?xsp=1", "videodb://movies/titles/",
       "videodb://movies/titles/?xsp=1", "videodb://", "titles"},
      {"zip://%2fhome%2fa%2fbooks.zip/", "zip://%2fhome%2fa%2fbooks.zip/",
       "zip://%2fhome%2fa%2fbooks.zip/", "zip://%2fhome%2fa%2fbooks.zip/", "books.zip"},
      {"zip://smb%3a%2f%2fu%3ap%40h%2fb.zip/", "zip://smb%3a%2f%2fu%3ap%40h%2fb.zip/",
       "zip://smb%3a%2f%2fh%2fb.zip/", "zip://smb%3a%2f%2fu%3ap%40h%2fb.zip/", "b.zip"},
      {"/home/x/clip.mkv", "/home/x/clip.mkv", "/home/x/clip.mkv", "", "clip.mkv"},
      {"C:\\Video\\Dir\\", "C:\\Video\\Dir\\", "C:\\Video\\Dir\\", "", "Dir"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.url);
    const CURL url(c.url);
    EXPECT_EQ(c.withoutOptions, url.GetWithoutOptions());
    EXPECT_EQ(c.withoutUser, url.GetWithoutUserDetails());
    EXPECT_EQ(c.withoutFilename, url.GetWithoutFilename());
    EXPECT_EQ(c.fileNameWithoutPath, url.GetFileNameWithoutPath());
  }
}

TEST(URLTest, OptionsAreParsedAndRewritten)
{
  CURL url("plugin://plugin.video.x/list?b=2&a=hello%20world");
  EXPECT_TRUE(url.HasOption("a"));
  EXPECT_EQ("hello world", url.GetOption("a"));
  EXPECT_EQ("", url.GetOption("missing"));
  EXPECT_FALSE(url.HasOption("missing"));

  url.SetOption("c", "x y");
  EXPECT_EQ("?a=hello%20world&b=2&c=x%20y", url.GetOptions());
  url.RemoveOption("a");
  url.RemoveOption("b");
  url.RemoveOption("c");
  EXPECT_EQ("", url.GetOptions());
  EXPECT_EQ("plugin://plugin.video.x/list", url.Get());

  url.SetOptions("#frag=1");
  EXPECT_EQ("1", url.GetOption("frag"));
  EXPECT_EQ("plugin://plugin.video.x/list#frag=1", url.Get());
  url.SetOptions("");
  EXPECT_EQ("", url.GetOptions());
  EXPECT_FALSE(url.HasOption("frag"));
}

TEST(URLTest, InvalidOptionsAreRefusedAndLoggedWithoutSecrets)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  CURL url("smb://user:hunter2@nas/share/?keep=1");
  url.SetOptions("bad=1");
  EXPECT_EQ("?keep=1", url.GetOptions());
  EXPECT_EQ("1", url.GetOption("keep"));

  const std::string text = log.Text();
  EXPECT_NE(std::string::npos, text.find("CURL::SetOptions - Invalid options specified for url "
                                         "smb://USERNAME:PASSWORD@nas/share/"));
  EXPECT_EQ(std::string::npos, text.find("hunter2"));
}

TEST(URLTest, ProtocolOptions)
{
  CURL url("http://host/v.mp4|User-Agent=Test%2f1.0&Referer=x");
  EXPECT_EQ("Test/1.0", url.GetProtocolOption("User-Agent"));
  EXPECT_TRUE(url.HasProtocolOption("Referer"));
  EXPECT_EQ("", url.GetProtocolOption("Cookie"));
  ASSERT_EQ(2u, url.GetProtocolOptions().size());
  EXPECT_EQ("Referer", url.GetProtocolOptions().begin()->first);

  url.SetProtocolOption("Cookie", "a=b");
  url.RemoveProtocolOption("Referer");
  EXPECT_EQ("http://host/v.mp4|Cookie=a%3db&User-Agent=Test%2f1.0", url.Get());
  EXPECT_EQ("a=b", CURL(url.Get()).GetProtocolOption("Cookie"));

  url.SetProtocolOptions("|seekable=0");
  EXPECT_EQ("http://host/v.mp4|seekable=0", url.Get());
  url.RemoveProtocolOption("seekable");
  EXPECT_EQ("http://host/v.mp4", url.Get());
}

TEST(URLTest, CopiesAreIndependentAndResetClears)
{
  CURL original("smb://u:p@nas:139/share/f.avi?o=1|p=2");
  CURL copy(original);
  CURL assigned;
  assigned = original;
  copy.SetHostName("other");
  copy.SetOption("o", "9");
  copy.SetProtocolOption("p", "9");
  EXPECT_EQ("smb://u:p@nas:139/share/f.avi?o=1|p=2", original.Get());
  EXPECT_EQ(original.Get(), assigned.Get());
  EXPECT_EQ("2", assigned.GetProtocolOption("p"));

  original.Reset();
  EXPECT_EQ("", original.Get());
  EXPECT_EQ(0, original.GetPort());
  EXPECT_FALSE(original.HasOption("o"));
  EXPECT_TRUE(original.GetProtocolOptions().empty());

  original.Parse("nfs://h/x");
  EXPECT_EQ("nfs://h/x", original.Get());
}

TEST(URLTest, EncodeAndDecode)
{
  EXPECT_EQ("AZaz09-_.!()", CURL::Encode("AZaz09-_.!()"));
  EXPECT_EQ("%20%2f%3a%40%25%2b%7e%c3%a9%00", CURL::Encode(std::string(" /:@%+~\xc3\xa9\0", 10)));

  struct Case
  {
    const char* encoded;
    const char* decoded;
  };
  const Case cases[] = {
      {"a+b", "a b"},   {"%41%62", "Ab"}, {"%2F%2f", "//"}, {"100%", "100%"},       {"%4", "%4"},
      {"%zz1", "%zz1"}, {"%1z", "%1z"},   {"%%41", "%A"},   {"%c3%a9", "\xc3\xa9"}, {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.decoded, CURL::Decode(c.encoded)) << c.encoded;

  const std::string every = [] {
    std::string all;
    for (int i = 0; i < 256; ++i)
      all += static_cast<char>(i);
    return all;
  }();
  EXPECT_EQ(every, CURL::Decode(CURL::Encode(every)));
}

TEST(URLTest, TranslatedProtocol)
{
  const std::pair<const char*, const char*> cases[] = {
      {"shout://h/", "http"}, {"dav://h/", "http"}, {"rss://h/", "http"},
      {"davs://h/", "https"}, {"ftp://h/", "ftp"},  {"/local", ""},
  };
  for (const auto& [url, expected] : cases)
    EXPECT_EQ(expected, CURL(url).GetTranslatedProtocol()) << url;
}

TEST(URLTest, IsFullPath)
{
  const std::pair<const char*, bool> cases[] = {
      {"/home", true}, {"smb://h/s", true},  {"C:\\x", true},
      {"c:", true},    {"\\\\srv\\s", true}, {"relative/x", false},
      {"", false},     {"\\single", false},  {"1:\\x", false},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(expected, CURL::IsFullPath(path)) << path;
}

TEST(URLTest, HostFormTests)
{
  struct Case
  {
    const char* protocol;
    bool archive;
    bool encoded;
  };
  const Case cases[] = {
      {"zip", true, true},          {"rar", true, true},    {"apk", true, true},
      {"bluray", true, true},       {"udf", true, true},    {"tpk", true, true},
      {"musicsearch", false, true}, {"image", false, true}, {"smb", false, false},
      {"", false, false},
  };
  for (const Case& c : cases)
  {
    CURL url;
    url.SetProtocol(c.protocol);
    EXPECT_EQ(c.archive, url.HasArchiveHost()) << c.protocol;
    EXPECT_EQ(c.encoded, url.IsHostEncoded()) << c.protocol;
  }
}

bool OnlyLoopbackName(const std::string& host)
{
  return host == "localhost";
}

TEST(URLTest, IsLocalAsksTheNetworkLayer)
{
  EXPECT_TRUE(CURL("/home/x").IsLocal());
  EXPECT_FALSE(CURL("smb://localhost/x").IsLocal());

  {
    testsupport::CScopedServices<URLServices> network;
    network.Update([](URLServices& url) { url.isLocalHost = &OnlyLoopbackName; });
    EXPECT_TRUE(CURL("smb://localhost/x").IsLocal());
    EXPECT_FALSE(CURL("smb://nas/x").IsLocal());
  }
  EXPECT_FALSE(CURL("smb://localhost/x").IsLocal());
}

// A derived record keeps working through a base pointer.
class CPeerUrl : public CURL
{
public:
  explicit CPeerUrl(const std::string& url) : CURL(url) {}
  std::string m_extra = "peer";
};

TEST(URLTest, CanBeDerivedFrom)
{
  CURL* url = new CPeerUrl("http://h:3689/");
  EXPECT_EQ(3689, url->GetPort());
  delete url;
}

} // namespace
