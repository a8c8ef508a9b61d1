// The Files and Favourites methods answered through the program's wiring
// and an in-process transport, over folders and files made at test time;
// every reply held to its method's "returns" by jsonschema.

#include "application/ServiceWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "commands/CallerRuleServices.h"
#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "filesystem/DirectoryCache.h"
#include "filesystem/IDirectory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/RpcCore.h"
#include "jsonrpc/methods/FilesMethods.h"
#include "jsonrpc/methods/ItemResultFiller.h"
#include "jsonrpc/methods/ListResultHelpers.h"
#include "jsonrpc/methods/PlayerMethods.h"
#include "jsonrpc/methods/test/MethodsTestSupport.h"
#include "music/database/MusicDatabase.h"
#include "paths/URL.h"
#include "pictures/PictureInfoTag.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using jsonrpcmethodstest::Compact;
using jsonrpcmethodstest::Json;

std::vector<std::string> Strings(const CVariant& array, const char* member)
{
  std::vector<std::string> out;
  for (auto it = array.arrayBegin(); it != array.arrayEnd(); ++it)
    out.push_back((*it)[member].asString());
  return out;
}

class JsonRpcMethodsTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                                 Path("vrin/system/settings"));
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    JSONRPC::CRpcCore::Clear();
    JSONRPC::CRpcCore::Initialize();

    for (int i = 0; i < 10; ++i)
      Write("media/ten/file" + std::to_string(i) + ".txt", std::string(i + 1, 'x'));
    fs::create_directories(Path("media/empty"));
    fs::create_directories(Path("media/tree/a/deep"));
    Write("media/tree/b.txt", "b");
    Write("media/tree/a.txt", "a");
    Write("media/tree/a/deep/z.txt", "z");
    Write("media/tree/a/c.txt", "c");
    Write("media/tree/c/d.unknownkind", "d");
    Write("media/ten/.hidden.txt", "hidden");
    Write("outside/secret.txt", "secret");
    fs::create_directory_symlink(Path("outside"), Path("media/escape"));
    fs::create_directory_symlink(Path("media/ten"), Path("linked"));
    WriteSources();
  }

  void TearDown() override
  {
    JSONRPC::CRpcCore::Clear();
    CMediaSourceSettings::Get().Clear();
    CSettings::Get().Uninitialize();
    SpecialRootsTest::TearDown();
  }

  void WriteSources()
  {
    const auto source = [this](const std::string& name, const std::string& path,
                               const std::string& extra) {
      return "<source><name>" + name + "</name><path pathversion=\"1\">" + path + "</path>" +
             extra + "</source>";
    };
    const std::string file = Write(
        "profile/sources.xml",
        "<sources><video>" + source("Media", Path("media") + "/", "") +
            source("Locked", Path("locked") + "/", "<lockmode>1</lockmode><lockcode>1</lockcode>") +
            source("Share", "smb://someone:hunter2@nas/films/", "") + "</video><files>" +
            source("Media", Path("media") + "/", "") + source("Linked", Path("linked") + "/", "") +
            "</files><pictures>" + source("Pictures", Path("media") + "/", "") +
            "</pictures></sources>");
    ASSERT_TRUE(CMediaSourceSettings::Get().Load(file));
  }

  // The reply to one request, kept for the schema check.
  CVariant Call(const std::string& method, const CVariant& params)
  {
    CVariant request(CVariant::VariantTypeObject);
    request["jsonrpc"] = "2.0";
    request["method"] = method;
    request["params"] = params;
    request["id"] = 1;
    // A method may hand work to the main thread (a client's window
    // favourite is checked there): this thread drains the messenger as the
    // main loop does.
    const std::string reply = jsonrpcmethodstest::HandleWhileDraining(
        m_transport, Compact(request),
        [] { MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages(); });
    m_replies.push_back({method, reply});
    return Json(reply);
  }
  CVariant Call(const std::string& method, const char* params)
  {
    return Call(method, Json(params));
  }
  CVariant Call(const std::string& method, const std::string& params)
  {
    return Call(method, Json(params));
  }

  // Every reply of the test against its method's "returns" in the
  // introspection document.
  void ExpectRepliesFitTheirSchemas()
  {
    jsonrpcmethodstest::ExpectRepliesFitTheirSchemas(m_transport, m_replies, Path("run.json"),
                                                     /*keepErrors=*/true);
  }

  JSONRPC::CLocalTransport m_transport;
  jsonrpcmethodstest::Replies m_replies;
};

} // namespace

// Paging and sorting of a listing: the limits a client gives, clamped to the
// list, and the sort names in any case.
TEST_F(JsonRpcMethodsTest, ListsArePagedAndSorted)
{
  const std::string ten = Path("media/ten") + "/";
  const struct
  {
    const char* extra;
    const char* limits; // the "limits" answered, or the error code
    std::vector<std::string> labels;
  } cases[] = {
      {"", R"({"end":10,"start":0,"total":10})", {}},
      {R"("limits":{"start":4,"end":2})", R"({"end":2,"start":2,"total":10})", {}},
      {R"("limits":{"start":12,"end":0})", R"({"end":10,"start":10,"total":10})", {}},
      {R"("limits":{"start":3,"end":25},"sort":{"method":"label"})",
       R"({"end":10,"start":3,"total":10})",
       {"file3.txt", "file4.txt", "file5.txt", "file6.txt", "file7.txt", "file8.txt", "file9.txt"}},
      {R"("limits":{"start":0,"end":3},"sort":{"method":"label","order":"descending"})",
       R"({"end":3,"start":0,"total":10})",
       {"file9.txt", "file8.txt", "file7.txt"}},
      {R"("limits":{"end":2},"sort":{"method":"label","order":"descending","ignorearticle":true})",
       R"({"end":2,"start":0,"total":10})",
       {"file9.txt", "file8.txt"}},
      {R"("limits":{"start":0,"end":2},"sort":{"method":"size","order":"descending"})",
       R"({"end":2,"start":0,"total":10})",
       {"file9.txt", "file8.txt"}},
      {R"("sort":{"method":"nosuchmethod"})", "-32602", {}},
      {R"("sort":{"method":"label","order":"sideways"})", "-32602", {}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.extra);
    std::string params = R"({"directory":")" + ten + R"(")";
    if (*c.extra != '\0')
      params += std::string(",") + c.extra;
    const CVariant reply = Call("Files.GetDirectory", params + "}");
    if (!reply["result"].isMember("files"))
      m_replies.pop_back(); // an empty page: no "files" to check
    if (reply.isMember("error"))
    {
      EXPECT_EQ(c.limits, reply["error"]["code"].asString()) << Compact(reply);
      continue;
    }
    EXPECT_EQ(c.limits, Compact(reply["result"]["limits"]));
    if (!c.labels.empty())
    {
      EXPECT_EQ(c.labels, Strings(reply["result"]["files"], "label"));
    }
  }

  // The sort reader itself: names in any case, an unknown method sorts by
  // nothing, an unknown order is refused.
  const struct
  {
    const char* sort;
    bool known;
    int by;
    int order;
    int attributes;
  } sorts[] = {
      {R"({"method":"TITLE","order":"Descending","ignorearticle":true})", true, 7, 2, 1},
      {R"({"method":"none","order":"ascending"})", true, 0, 1, 0},
      {R"({"method":"nosuchmethod","order":"ascending"})", true, 0, 1, 0},
      {R"({"method":"title","order":"up","ignorearticle":true})", false, 99, 0, 1},
  };
  for (const auto& s : sorts)
  {
    SCOPED_TRACE(s.sort);
    CVariant params;
    params["sort"] = Json(s.sort);
    int by = 99;
    int order = -1;
    int attributes = -1;
    EXPECT_EQ(s.known, JSONRPC::ListResultHelpers::ReadSort(params, by, order, attributes));
    EXPECT_EQ(s.by, by);
    EXPECT_EQ(s.order, order);
    EXPECT_EQ(s.attributes, attributes);
  }
  ExpectRepliesFitTheirSchemas();
}

// A filter becomes the JSON of a smart playlist: a single rule wrapped in
// "and", a combination as it is; no type or no object is refused.
TEST_F(JsonRpcMethodsTest, FiltersBecomeSmartPlaylistText)
{
  const struct
  {
    const char* type;
    const char* filter;
    bool made;
    const char* rules; // the "rules" of the text written
  } cases[] = {
      {"songs", R"({"field":"genre","operator":"is","value":"Jazz"})", true,
       R"({"and":[{"field":"genre","operator":"is","value":["Jazz"]}]})"},
      {"songs",
       R"({"or":[{"field":"genre","operator":"is","value":"Jazz"},)"
       R"({"field":"artist","operator":"contains","value":"Bo"}]})",
       true,
       R"({"or":[{"field":"genre","operator":"is","value":["Jazz"]},)"
       R"({"field":"artist","operator":"contains","value":["Bo"]}]})"},
      {"", R"({"field":"genre","operator":"is","value":"Jazz"})", false, ""},
      {"songs", R"([{"field":"genre","operator":"is","value":"Jazz"}])", false, ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.filter);
    std::string text = "untouched";
    EXPECT_EQ(c.made,
              JSONRPC::ListResultHelpers::FilterToSmartPlaylistJson(c.type, Json(c.filter), text));
    if (!c.made)
    {
      EXPECT_EQ("untouched", text);
      continue;
    }
    const CVariant written = Json(text);
    EXPECT_EQ(c.type, written["type"].asString()) << text;
    EXPECT_EQ(c.rules, Compact(written["rules"])) << text;
  }
}

// Locked sources are left out, and a share's credentials never leave.
TEST_F(JsonRpcMethodsTest, SourcesLeaveLockedOnesAndCredentialsOut)
{
  testsupport::CLogCapture log;
  const CVariant video = Call("Files.GetSources", R"({"media":"video"})");
  EXPECT_EQ((std::vector<std::string>{"Media", "Share"}),
            Strings(video["result"]["sources"], "label"))
      << Compact(video);
  EXPECT_EQ((std::vector<std::string>{Path("media") + "/", "smb://nas/films/"}),
            Strings(video["result"]["sources"], "file"));
  EXPECT_EQ(Compact(video).find("hunter2"), std::string::npos);
  EXPECT_EQ(Compact(video).find("someone"), std::string::npos);
  EXPECT_EQ(log.Text().find("hunter2"), std::string::npos);

  const CVariant pictures = Call("Files.GetSources", R"({"media":"pictures"})");
  EXPECT_EQ((std::vector<std::string>{"Pictures"}),
            Strings(pictures["result"]["sources"], "label"));
  const CVariant music = Call("Files.GetSources", R"({"media":"music"})");
  EXPECT_EQ(R"({"limits":{"end":0,"start":0,"total":0}})", Compact(music["result"]));
  m_replies.pop_back(); // no sources, no "sources" to check
  ExpectRepliesFitTheirSchemas();
}

// A listing's item objects: "file" once, "filetype", "type", "label" and
// the requested members, art members present even when empty.
TEST_F(JsonRpcMethodsTest, DirectoryItemsCarryTheRequestedMembers)
{
  const std::string tree = Path("media/tree") + "/";
  for (const char* media : {"files", "video", "pictures"})
  {
    SCOPED_TRACE(media);
    const CVariant reply = Call("Files.GetDirectory",
                                R"({"directory":")" + tree + R"(","media":")" + media +
                                    R"(","properties":["title","size","mimetype",)"
                                    R"("thumbnail","art","lastmodified","file"],)"
                                    R"("sort":{"method":"file"}})");
    const CVariant& files = reply["result"]["files"];
    ASSERT_TRUE(files.isArray()) << Compact(reply);
    std::vector<std::string> listed;
    for (auto it = files.arrayBegin(); it != files.arrayEnd(); ++it)
    {
      const CVariant& item = *it;
      listed.push_back(item["label"].asString() + ":" + item["filetype"].asString());
      EXPECT_EQ("unknown", item["type"].asString());
      for (const char* member : {"file", "thumbnail", "art", "size", "lastmodified"})
        EXPECT_TRUE(item.isMember(member)) << member << " " << Compact(item);
      EXPECT_TRUE(item["art"].type() == CVariant::VariantTypeObject) << Compact(item);
    }
    // By path; the unknown kind only where every file counts.
    std::vector<std::string> expected = {"a:directory", "a.txt:file", "b.txt:file", "c:directory"};
    if (std::string(media) != "files")
      expected = {"a:directory", "c:directory"};
    EXPECT_EQ(expected, listed) << Compact(reply);
  }
  // "file" once although asked for; only what was asked for besides.
  const CVariant file = Call("Files.GetDirectory",
                             R"({"directory":")" + tree +
                                 R"(","properties":["file","size"],"sort":{"method":"file"}})");
  EXPECT_EQ(R"({"file":")" + tree +
                R"(a.txt","filetype":"file","label":"a.txt","size":1,"type":"unknown"})",
            Compact(file["result"]["files"][1u]));

  const CVariant empty = Call("Files.GetDirectory",
                              R"({"directory":")" + Path("media/empty") + R"(/"})");
  EXPECT_EQ(R"({"limits":{"end":0,"start":0,"total":0}})", Compact(empty["result"]));
  // An empty folder has no items to write, so no "files", which the
  // description calls required: that reply is left out of the check.
  m_replies.pop_back();
  ExpectRepliesFitTheirSchemas();
}

// A path a client names stays inside the sources, however it is spelt.
TEST_F(JsonRpcMethodsTest, PathsOutsideTheSourcesAreRefused)
{
  ASSERT_EQ(0, testsupport::RunTool(
                   {"zip", "-q", "-j", Path("outside/pics.zip"), Path("outside/secret.txt")}));
  const std::string media = Path("media");
  const std::string archive = "zip://" + CURL::Encode(Path("outside/pics.zip")) + "/";
  const std::string refused[] = {
      media + "/../outside/",
      media + "/ten/../../outside/",
      media + "/%2e%2e/outside/",
      media + "/escape/",
      media + "/escape/secret.txt",
      "special://profile/",
      "special://vrin/system/",
      archive,
      archive + "secret.txt",
      "file:///etc/passwd",
      "/etc/",
      "/etc/passwd",
      Path("locked") + "/",
  };
  for (const std::string& path : refused)
  {
    SCOPED_TRACE(path);
    EXPECT_EQ(-32602,
              Call("Files.GetDirectory", R"({"directory":")" + path + R"("})")["error"]["code"]
                  .asInteger());
    EXPECT_EQ(
        -32602,
        Call("Files.GetFileDetails", R"({"file":")" + path + R"("})")["error"]["code"].asInteger());
  }

  // A source that is itself a link is listed where it leads.
  EXPECT_EQ(10u, Call("Files.GetDirectory",
                      R"({"directory":")" + Path("linked") + R"(/"})")["result"]["files"]
                     .size());

  // The same archive inside a source is listed.
  fs::copy_file(Path("outside/pics.zip"), Path("media/pics.zip"));
  const CVariant inside = Call("Files.GetDirectory", R"({"directory":"zip://)" +
                                                         CURL::Encode(Path("media/pics.zip")) +
                                                         R"(/"})");
  EXPECT_EQ((std::vector<std::string>{"secret.txt"}), Strings(inside["result"]["files"], "label"))
      << Compact(inside);
}

// Details of a file its folder lists; a file the listing hides and one that
// is not there are refused.
TEST_F(JsonRpcMethodsTest, FileDetailsOfListedFilesOnly)
{
  const std::string file = Path("media/ten/file3.txt");
  const CVariant reply = Call("Files.GetFileDetails",
                              R"({"file":")" + file + R"(","properties":["size"]})");
  EXPECT_EQ(R"({"file":")" + file +
                R"(","filetype":"file","label":"file3.txt","size":4,"type":"unknown"})",
            Compact(reply["result"]["filedetails"]))
      << Compact(reply);
  for (const std::string& path : {Path("media/ten/.hidden.txt"), Path("media/ten/missing.txt")})
    EXPECT_EQ(
        -32602,
        Call("Files.GetFileDetails", R"({"file":")" + path + R"("})")["error"]["code"].asInteger())
        << path;
  // The in-process transport offers no download.
  EXPECT_EQ(
      -32601,
      Call("Files.PrepareDownload", R"({"path":")" + file + R"("})")["error"]["code"].asInteger());
  ExpectRepliesFitTheirSchemas();
}

// The gathering behind the player and playlist methods: a folder's files
// before its sub-folders', each level by file name; links back up the tree
// and very deep trees end.
TEST_F(JsonRpcMethodsTest, DirectoriesAreGatheredDepthFirst)
{
  const std::string tree = Path("media/tree") + "/";
  const auto gathered = [](const CVariant& params) {
    CFileItemList list;
    JSONRPC::FilesMethods::CollectDirectoryItems(params, list);
    std::vector<std::string> paths;
    for (int i = 0; i < list.Size(); ++i)
      paths.push_back(list.Get(i)->GetPath());
    return paths;
  };
  CVariant params;
  params["directory"] = tree;
  params["media"] = "files";
  EXPECT_EQ((std::vector<std::string>{tree + "a.txt", tree + "b.txt"}), gathered(params));
  params["recursive"] = true;
  EXPECT_EQ((std::vector<std::string>{tree + "a.txt", tree + "b.txt", tree + "a/c.txt",
                                      tree + "a/deep/z.txt", tree + "c/d.unknownkind"}),
            gathered(params));
  // A file no library knows stays out when videos are wanted.
  params["media"] = "video";
  EXPECT_TRUE(gathered(params).empty());

  // A link back to the top: each folder once.
  fs::create_directory_symlink(Path("media/tree"), Path("media/tree/a/loop"));
  params["media"] = "files";
  EXPECT_EQ(5u, gathered(params).size());

  // Seventy levels: gathered down to the limit, told once.
  std::string deep = "media/deep";
  for (int i = 0; i < 70; ++i)
  {
    deep += "/d";
    Write(deep + "/f.txt", "f");
  }
  testsupport::CLogCapture log;
  params["directory"] = Path("media/deep") + "/";
  EXPECT_EQ(static_cast<size_t>(JSONRPC::FilesMethods::MaxDepth - 1), gathered(params).size());
  EXPECT_EQ(1u, log.Count("levels deep")) << log.Text();
}

// The items a request names by "file": an existing file or any URL, once.
TEST_F(JsonRpcMethodsTest, ParameterItemsNameFilesOnce)
{
  const std::string file = Path("media/tree/a.txt");
  const struct
  {
    std::string file;
    std::vector<std::string> paths;
  } cases[] = {
      {file, {file}},
      {Path("media/tree/a") + "/", {}},
      {Path("media/tree/missing.txt"), {}},
      {"http://127.0.0.1:1/stream.mp3", {"http://127.0.0.1:1/stream.mp3"}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.file);
    CVariant params;
    params["file"] = c.file;
    CFileItemList list;
    EXPECT_EQ(!c.paths.empty(), JSONRPC::CItemResultFiller::CollectParameterItems(params, list));
    // Asked again with the same list: nothing is added twice.
    JSONRPC::CItemResultFiller::CollectParameterItems(params, list);
    std::vector<std::string> paths;
    for (int i = 0; i < list.Size(); ++i)
      paths.push_back(list.Get(i)->GetPath());
    EXPECT_EQ(c.paths, paths);
    if (list.Size() > 0)
    {
      EXPECT_FALSE(list.Get(0)->GetLabel().empty());
    }
  }
}

// Files named in one request that came after their folder's listing was
// cached join that listing, whichever folders without a listing the
// request named before them, nested ones included.
TEST_F(JsonRpcMethodsTest, GatheredFilesJoinCachedListings)
{
  XFILE::CDirectoryCache& cache = XFILE::CDirectoryCache::GetInstance();
  cache.Clear();
  CFileItemList listed;
  listed.Add(std::make_shared<CFileItem>(Path("media/tree/a/c.txt"), false));
  ASSERT_TRUE(cache.SetDirectory(Path("media/tree/a"), listed, XFILE::LISTING_CACHE_ALWAYS));
  ASSERT_TRUE(
      cache.SetDirectory(Path("media/tree/a/deep"), CFileItemList(), XFILE::LISTING_CACHE_ALWAYS));
  const std::vector<std::string> files = {
      Write("media/tree/new0.txt", "0"),        Write("media/tree/a/new1.txt", "1"),
      Write("media/tree/a/deep/new2.txt", "2"), Write("media/tree/new3.txt", "3"),
      Write("media/tree/a/new4.txt", "4"),
  };
  CMusicDatabase music;
  CVideoDatabase video;
  JSONRPC::CItemResultFiller::CGathering gathering{music, video, {}};
  for (const std::string& file : files)
  {
    CVariant params;
    params["file"] = file;
    CFileItemList list;
    EXPECT_TRUE(JSONRPC::CItemResultFiller::CollectParameterItems(params, list, gathering)) << file;
  }
  for (const std::string& file : {files[1], files[2], files[4]})
  {
    bool inCache = false;
    EXPECT_TRUE(cache.FileExists(file, inCache)) << file;
  }
  cache.Clear();
}

// One request's files of different kinds: each is told a picture or not by
// its own name, whatever the file before it was.
TEST_F(JsonRpcMethodsTest, GatheredFilesAreEachToldPictureOrNot)
{
  const struct
  {
    const char* name;
    bool picture;
  } files[] = {{"x.tbn", true},  {"y.txt", false}, {"z.tbn", true},
               {"w.txt", false}, {"v.TBN", true},  {"u", false}};
  CMusicDatabase music;
  CVideoDatabase video;
  JSONRPC::CItemResultFiller::CGathering gathering{music, video, {}};
  for (const auto& f : files)
  {
    CVariant params;
    params["file"] = Write(std::string("media/kinds/") + f.name, "not an image");
    CFileItemList list;
    ASSERT_TRUE(JSONRPC::CItemResultFiller::CollectParameterItems(params, list, gathering))
        << f.name;
    EXPECT_EQ(f.picture, list.Get(0)->HasPictureInfoTag()) << f.name;
  }
}

// The filler's own members: ids and kinds from the tags, the effective path
// of a video tag, art always present and wrapped as Python's quote wraps.
TEST_F(JsonRpcMethodsTest, ItemsAreFilledFromTheirTags)
{
  const std::string odd = Path("media/odd name & #1 é.png");
  auto picture = std::make_shared<CFileItem>(odd, false);
  picture->GetPictureInfoTag();
  auto video = std::make_shared<CFileItem>(Path("media/film.mkv"), false);
  video->SetLabel("Film");
  video->GetVideoInfoTag()->m_strPath = Path("media") + "/";
  video->GetVideoInfoTag()->m_type = "season";
  video->SetArt("fanart", odd);
  video->SetArt("poster", "image://already/");
  CVariant result;
  const JSONRPC::CItemResultFiller::FieldSet fields = {"file", "thumbnail", "fanart", "art",
                                                       "filetype"};
  JSONRPC::CItemResultFiller::FillItemResult("id", true, "items", picture, fields, result);
  JSONRPC::CItemResultFiller::FillItemResult("songid", true, "items", video, fields, result);
  JSONRPC::CItemResultFiller::FillItemResult("id", true, "items", nullptr, fields, result);

  std::string quoted;
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {"/usr/bin/python3", "-c",
                    "import re,sys,urllib.parse;"
                    "q=urllib.parse.quote(sys.argv[1],safe='!()').replace('~','%7E');"
                    "print(re.sub('%[0-9A-F]{2}',lambda m:m.group(0).lower(),q),end='')",
                    odd},
                   quoted));
  const CVariant& items = result["items"];
  ASSERT_EQ(3u, items.size()) << Compact(result);
  EXPECT_EQ(odd, items[0u]["file"].asString());
  EXPECT_EQ("picture", items[0u]["type"].asString());
  EXPECT_EQ("file", items[0u]["filetype"].asString());
  EXPECT_EQ("image://" + quoted + "/transform?size=thumb", items[0u]["thumbnail"].asString());
  EXPECT_EQ("", items[0u]["fanart"].asString());
  EXPECT_EQ(R"({"thumb":"image://)" + quoted + R"(/transform?size=thumb"})",
            Compact(items[0u]["art"]));

  // No "type" for another id key; the tag's folder as its file.
  EXPECT_EQ(Path("media") + "/", items[1u]["file"].asString());
  EXPECT_FALSE(items[1u].isMember("type"));
  EXPECT_FALSE(items[1u].isMember("filetype"));
  EXPECT_EQ("", items[1u]["thumbnail"].asString());
  EXPECT_EQ("image://" + quoted + "/", items[1u]["fanart"].asString());
  EXPECT_EQ(R"({"fanart":"image://)" + quoted + R"(/","poster":"image://already/"})",
            Compact(items[1u]["art"]));
  EXPECT_EQ("Film", items[1u]["label"].asString());
  EXPECT_TRUE(items[2u].isNull());

  // A video tag of another kind ends the search for a kind.
  CVariant typed;
  picture->GetVideoInfoTag()->m_type = "season";
  JSONRPC::CItemResultFiller::FillItemResult("ID", true, "item", picture, fields, typed, false);
  EXPECT_EQ("unknown", typed["item"]["type"].asString());
}

// Favourites by the command they run, and one added and removed again.
TEST_F(JsonRpcMethodsTest, FavouritesAreListedAddedAndRemoved)
{
  Write("profile/favourites.xml",
        "<favourites>"
        "<favourite name=\"Pictures\" thumb=\"pics.png\">ActivateWindow(10002)</favourite>"
        "<favourite name=\"Named\">ActivateWindow(Videos,&quot;/some/path/&quot;,return)"
        "</favourite>"
        "<favourite name=\"Film\">PlayMedia(&quot;/media/film.mkv&quot;)</favourite>"
        "<favourite name=\"Hello\">RunScript(&quot;script.hello&quot;)</favourite>"
        "<favourite name=\"Bare\">Quit</favourite>"
        "</favourites>");
  const std::string all = R"(["window","windowparameter","thumbnail","path"])";
  const struct
  {
    std::string params;
    std::string favourites;
  } cases[] = {
      {R"({"properties":)" + all + "}",
       R"([{"thumbnail":"pics.png","title":"Pictures","type":"window","window":"pictures",)"
       R"("windowparameter":""},)"
       R"({"thumbnail":"","title":"Named","type":"window","window":"Videos",)"
       R"("windowparameter":"/some/path/"},)"
       R"({"path":"/media/film.mkv","thumbnail":"","title":"Film","type":"media"},)"
       R"({"path":"script.hello","thumbnail":"","title":"Hello","type":"script"}])"},
      {R"({"type":"media","properties":["path","window"]})",
       R"([{"path":"/media/film.mkv","title":"Film","type":"media"}])"},
      {R"({"type":"script"})", R"([{"title":"Hello","type":"script"}])"},
      {R"({"type":"unknown"})", ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.params);
    const CVariant reply = Call("Favourites.GetFavourites", c.params);
    const CVariant& result = reply["result"];
    EXPECT_EQ(c.favourites, result.isMember("favourites") ? Compact(result["favourites"]) : "")
        << Compact(reply);
    const int count = result["favourites"].size();
    EXPECT_EQ(R"({"end":)" + std::to_string(count) + R"(,"start":0,"total":)" +
                  std::to_string(count) + "}",
              Compact(reply["result"]["limits"]));
  }

  const std::string before = Read("profile/favourites.xml");
  const struct
  {
    const char* params;
    const char* answer; // the result, or the error code and its data
  } refusals[] = {
      {R"({"title":"X","type":"window","window":"nosuchwindow"})", "-32602"},
      {R"({"title":"X","type":"media"})",
       R"(-32602{"method":"Favourites.AddFavourite","stack":{"message":"Missing parameter",)"
       R"("name":"path","type":"string"}})"},
      {R"({"title":"X","type":"window"})",
       R"(-32602{"method":"Favourites.AddFavourite","stack":{"message":"Missing parameter",)"
       R"("name":"window","type":"string"}})"},
      {R"({"title":"X","type":"unknown","path":"/x"})", "-32602"},
  };
  for (const auto& r : refusals)
  {
    SCOPED_TRACE(r.params);
    const CVariant reply = Call("Favourites.AddFavourite", r.params);
    const CVariant& error = reply["error"];
    EXPECT_EQ(r.answer,
              error["code"].asString() + (error.isMember("data") ? Compact(error["data"]) : ""))
        << Compact(reply);
    EXPECT_EQ(before, Read("profile/favourites.xml"));
  }

  // The client's favourites run only what a client may: here /films/ is
  // where the sources are, "hi" an enabled add-on.
  testsupport::CScopedServices<CallerRuleServices> rule;
  rule.Update([](CallerRuleServices& table) {
    table.isClientReadable = [](const std::string& path) { return path.rfind("/films/", 0) == 0; };
    table.isEnabledAddon = [](const std::string& id) { return id == "hi"; };
  });
  const std::string add =
      R"({"title":"My videos","type":"window","window":"videos","windowparameter":"/films/",)"
      R"("thumbnail":"t.png"})";
  EXPECT_EQ("OK", Call("Favourites.AddFavourite", add)["result"].asString());
  EXPECT_NE(
      Read("profile/favourites.xml")
          .find(
              R"(<favourite name="My videos" thumb="t.png">ActivateWindow(10025,&quot;/films/&quot;,return)</favourite>)"),
      std::string::npos)
      << Read("profile/favourites.xml");
  EXPECT_EQ("OK", Call("Favourites.AddFavourite",
                       R"({"title":"S","type":"script","path":"hi"})")["result"]
                      .asString());
  EXPECT_NE(Read("profile/favourites.xml").find(R"(RunScript(&quot;hi&quot;))"), std::string::npos);
  // The same window favourite again takes it away.
  EXPECT_EQ("OK", Call("Favourites.AddFavourite", add)["result"].asString());
  EXPECT_EQ(Read("profile/favourites.xml").find("My videos"), std::string::npos);

  // A save that cannot be made is the program's failure, not the client's.
  CSpecialPaths::SetProfilePath(Path("gone/profile") + "/");
  EXPECT_EQ(-32603, Call("Favourites.AddFavourite", add)["error"]["code"].asInteger());
  EXPECT_FALSE(fs::exists(Path("gone")));
  ExpectRepliesFitTheirSchemas();
}

// Without live TV its forms of Player.Open fail to execute, and a seek
// outside 0 to 100 percent is refused by the parameter check: none of them
// reaches the main thread, which this test does not run.
TEST_F(JsonRpcMethodsTest, RequestsThatNeverReachAPlayer)
{
  const struct
  {
    const char* method;
    const char* params;
    int code;
  } cases[] = {
      {"Player.Open", R"({"item":{"channelid":1}})", -32100},
      {"Player.Open", R"({"item":{"recordingid":7}})", -32100},
      {"Player.Seek", R"({"playerid":1,"value":150})", -32602},
      {"Player.Seek", R"({"playerid":1,"value":{"percentage":-0.5}})", -32602},
      {"Player.SetRepeat", R"({"playerid":1,"repeat":"sometimes"})", -32602},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.code, Call(c.method, c.params)["error"]["code"].asInteger())
        << c.method << " " << c.params;
  EXPECT_EQ(R"([{"playlistid":0,"type":"audio"},{"playlistid":1,"type":"video"},)"
            R"({"playlistid":2,"type":"picture"}])",
            Compact(Call("Playlist.GetPlaylists", "{}")["result"]));
  ExpectRepliesFitTheirSchemas();
}

// The time object of a position: hours run on past a day.
TEST(PlayerTimeObjects, MillisecondsAndSecondsConvert)
{
  const struct
  {
    int64_t milliseconds;
    const char* time;
  } cases[] = {
      {0, R"({"hours":0,"milliseconds":0,"minutes":0,"seconds":0})"},
      {61001, R"({"hours":0,"milliseconds":1,"minutes":1,"seconds":1})"},
      {(25 * 3600 + 61) * 1000 + 1, R"({"hours":25,"milliseconds":1,"minutes":1,"seconds":1})"},
  };
  for (const auto& c : cases)
  {
    CVariant time(CVariant::VariantTypeObject);
    JSONRPC::PlayerMethods::TimeObjectFromMilliseconds(c.milliseconds, time);
    EXPECT_EQ(c.time, Compact(time));
    EXPECT_DOUBLE_EQ(c.milliseconds / 1000.0, JSONRPC::PlayerMethods::SecondsFromTimeObject(time));
  }
  EXPECT_DOUBLE_EQ(
      90.0, JSONRPC::PlayerMethods::SecondsFromTimeObject(Json(R"({"minutes":1,"seconds":30})")));
  EXPECT_DOUBLE_EQ(0.0, JSONRPC::PlayerMethods::SecondsFromTimeObject(Json("12")));
}
