/*
 * Checks the ways a MIME type or file kind is found: by extension, from a MIME text, from the
 * first bytes of the content, and by asking a server. The URL tests replace the server query with
 * a fake that records the user agents it was asked with, so they can check both the answer and the
 * number and order of questions. The last part compares sniffing with the file command on real
 * files, gathered from the system or made by command line tools. It skips itself where the file
 * command or samples are lacking.
 */
#include "paths/MimeTypes.h"
#include "paths/MimeTypeServices.h"
#include "paths/URL.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Kind = CMimeTypes::FileKind;

namespace
{

TEST(MimeTypes, ExtensionLookup)
{
  // Leading dots are ignored and case doesn't matter, so "..mkv" and ".MKV" both find mkv. Nothing
  // is trimmed at the end: "mkv." and "png " are unknown and give an empty text.
  const struct
  {
    const char* extension;
    const char* mimeType;
  } cases[] = {
      {".MKV", "video/x-matroska"},
      {"mkv", "video/x-matroska"},
      {"..mkv", "video/x-matroska"},
      {"...", ""},
      {"", ""},
      {"cer", "application/pkix-cert"},
      {"for", "text/plain"},
      {"shtml", "text/html"},
      {"sit", "application/x-sit"},
      {"3dm", "x-world/x-3dmf"},
      {"xmz", "xgl/movie"},
      {"c++", "text/plain"},
      {"mc$", "application/x-magic-cap-package-1.0"},
      {"jfif-tbnl", "image/jpeg"},
      {"x-png", "image/png"},
      // Texts that clients already know, misspellings included.
      {"pyc", "applicaiton/x-bytecode.python"},
      {"py", "text/x-script.phyton"},
      {"wsc", "text/scriplet"},
      {"nfo", "text/xml"},
      {"gz", "application/x-compressed"},
      {"mkv.", ""},
      {"png ", ""},
      {"unknownext", ""},
  };
  // The explicit std::string selects the lookup by extension; the CURL overload takes a whole
  // address and has a different fallback.
  for (const auto& c : cases)
    EXPECT_EQ(CMimeTypes::GetMimeType(std::string(c.extension)), c.mimeType) << c.extension;
}

TEST(MimeTypes, ParseMimeType)
{
  // The text is cut at the semicolon, trimmed and lower-cased. The split is at the first slash, so
  // "a/b/c" gives "a" and "b/c". A part that is empty after trimming, as in "text/ ;x=y", fails
  // the parse.
  const struct
  {
    const char* text;
    bool ok;
    const char* type;
    const char* subtype;
  } cases[] = {
      {"Text/HTML; charset=utf-8", true, "text", "html"},
      {" \timage / PNG \r\n", true, "image", "png"},
      {"a/b/c", true, "a", "b/c"},
      {"text", false, "", ""},
      {"/plain", false, "", ""},
      {"text/", false, "", ""},
      {"text/ ;x=y", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases)
  {
    // Filled beforehand to show that a failed parse clears both outputs instead of leaving old
    // text in them.
    std::string type = "stale";
    std::string subtype = "stale";
    EXPECT_EQ(CMimeTypes::ParseMimeType(c.text, type, subtype), c.ok) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
    EXPECT_EQ(subtype, c.subtype) << c.text;
  }
}

TEST(MimeTypes, FileKindFromMime)
{
  // Whole types are matched as well as endings: "image/svg+xml" is Xml through its "+xml", and
  // "text/x-foo+zip" is Zip despite its text type. Without a plus the main type counts, so
  // "text/zip" stays Unknown.
  const std::pair<const char*, Kind> cases[] = {
      {"Text/HTML; charset=utf-8", Kind::Html},
      {"text/xml", Kind::Xml},
      {"application/xml", Kind::Xml},
      {"text/plain", Kind::PlainText},
      {"application/zip", Kind::Zip},
      {"application/x-gzip", Kind::GZip},
      {"application/x-rar-compressed", Kind::Rar},
      {"image/bmp", Kind::Bmp},
      {"image/gif", Kind::Gif},
      {"image/png", Kind::Png},
      {"image/jpeg", Kind::Jpeg},
      {"image/pjpeg", Kind::Jpeg},
      {"application/atom+xml", Kind::Xml},
      {"application/vnd.x+zip", Kind::Zip},
      {"image/svg+xml", Kind::Xml},
      {"text/x-foo+zip", Kind::Zip},
      {"application/gzip", Kind::Unknown},
      {"text/zip", Kind::Unknown},
      {"text", Kind::Unknown},
      {"/plain", Kind::Unknown},
  };
  for (const auto& [mime, kind] : cases)
    EXPECT_EQ(CMimeTypes::GetFileTypeFromMime(mime), kind) << mime;
}

TEST(MimeTypes, FileKindFromContent)
{
  using namespace std::string_literals;
  // A kind is recognized only when its whole signature is present, so most kinds are paired with a
  // text one byte short. The s suffix keeps NUL bytes: the Rar signature ends in one, and as a
  // plain C string it would lose its seventh byte.
  const std::pair<std::string, Kind> cases[] = {
      {"BM", Kind::Bmp},
      {"B", Kind::Unknown},
      {"", Kind::Unknown},
      {"GIF87a", Kind::Gif},
      {"GIF89a...", Kind::Gif},
      {"GIF87", Kind::Unknown},
      {"GIF88a", Kind::Unknown},
      {"\x89PNG\r\n\x1a\n"s, Kind::Png},
      {"\x89PNG\r\n\x1a"s, Kind::Unknown},
      {"\xff\xd8\xff"s, Kind::Jpeg},
      {"\xff\xd8"s, Kind::Unknown},
      {"\x1f\x8b\x08\x00"s, Kind::GZip},
      {"\x1f\x8b\x09"s, Kind::Unknown},
      {"PK\x03\x04"s, Kind::Zip},
      {"PK\x05\x06"s, Kind::Unknown},
      {"Rar!\x1a\x07\x00"s, Kind::Rar},
      {"Rar!\x1a\x07"s, Kind::Unknown},
      {"<html><body>", Kind::Unknown},
  };
  for (const auto& [content, kind] : cases)
    EXPECT_EQ(CMimeTypes::GetFileTypeFromContent(content), kind) << content;
}

// Stands in for the HTTP client and records what it was asked.
struct FakeServer
{
  // The state is static because Query is installed as a plain function and has no object to keep
  // it in.
  static inline std::vector<std::string> agents;
  // Keyed by user agent; the empty key is the first question, asked without a special agent.
  static inline std::map<std::string, std::string> answers;
  // Agents whose question the server takes and never answers.
  static inline std::set<std::string> silentTo;

  static bool Query(const CURL&, std::string& mimeType, const std::string& userAgent,
                    bool& unanswered)
  {
    agents.push_back(userAgent);
    // Set on each call, independent of the answers. An agent in neither container gets false with
    // unanswered false, which means the server was reached but gave no type.
    unanswered = silentTo.count(userAgent) > 0;
    const auto it = answers.find(userAgent);
    if (it == answers.end())
      return false;
    mimeType = it->second;
    return true;
  }
};

class MimeTypesUrl : public testing::Test
{
protected:
  // The fake's static state outlives a test, so without clearing it the agents and answers of one
  // test would show up in the next.
  void SetUp() override
  {
    FakeServer::agents.clear();
    FakeServer::answers.clear();
    FakeServer::silentTo.clear();
    m_services.Update(
        [](MimeTypeServices& mime) { mime.queryServerMimeType = &FakeServer::Query; });
  }

  testsupport::CScopedServices<MimeTypeServices> m_services;
};

TEST_F(MimeTypesUrl, LocalPathsGoByExtension)
{
  EXPECT_EQ(CMimeTypes::GetMimeType(CURL("/media/Film.MKV")), "video/x-matroska");
  EXPECT_EQ(CMimeTypes::GetMimeType(CURL("smb://host/share/a.flac")), "audio/flac");
  // Here an unknown or missing extension gives application/octet-stream, while the lookup by
  // extension alone gives an empty text.
  EXPECT_EQ(CMimeTypes::GetMimeType(CURL("/media/file.unknownext")), "application/octet-stream");
  EXPECT_EQ(CMimeTypes::GetMimeType(CURL("/media/noextension")), "application/octet-stream");
  EXPECT_TRUE(FakeServer::agents.empty());
}

TEST_F(MimeTypesUrl, HttpAsksTheServer)
{
  // The answer is trimmed and cut at the semicolon but keeps its case. It also wins over the
  // extension, which would have said video/x-matroska.
  FakeServer::answers[""] = " Text/HTML; charset=utf-8";
  EXPECT_EQ(CMimeTypes::GetMimeType(CURL("http://example.invalid/a.mkv")), "Text/HTML");
  EXPECT_EQ(FakeServer::agents, std::vector<std::string>{""});

  // Shout streams are always asked, whatever their extension says.
  FakeServer::agents.clear();
  FakeServer::answers[""] = "audio/mpeg";
  EXPECT_EQ(CMimeTypes::GetMimeType(CURL("shout://example.invalid/live.mp3")), "audio/mpeg");
  EXPECT_EQ(FakeServer::agents.size(), 1u);
}

TEST_F(MimeTypesUrl, WindowsMediaIsAskedAgainAsItsPlayer)
{
  // The first answer is compared without regard to case. It triggers a second question under the
  // player's agent, and that answer, cut at its semicolon, is the result.
  FakeServer::answers[""] = "VIDEO/X-MS-ASF";
  FakeServer::answers["NSPlayer/11.00.6001.7000"] = "video/x-ms-wmv;q=1";
  EXPECT_EQ(CMimeTypes::GetMimeType(CURL("https://example.invalid/stream")), "video/x-ms-wmv");
  EXPECT_EQ(FakeServer::agents, (std::vector<std::string>{"", "NSPlayer/11.00.6001.7000"}));
}

TEST_F(MimeTypesUrl, NoAnswerMeansOctetStream)
{
  // The extension is no fallback for http: .mkv is in the table, yet a failed query gives
  // application/octet-stream.
  EXPECT_EQ(CMimeTypes::GetMimeType(CURL("http://example.invalid/a.mkv")),
            "application/octet-stream");
  // Replaces the fake with empty services, so there is no query function to call; the result is
  // the same as for a failed query.
  CServiceStore<MimeTypeServices>::Install({});
  EXPECT_EQ(CMimeTypes::GetMimeType(CURL("https://example.invalid/a.png")),
            "application/octet-stream");
}

// Only a server that never answered the first question is called silent: a
// Windows Media server that answered it but not its player's question is not.
TEST_F(MimeTypesUrl, ASilentServerIsToldApart)
{
  bool unanswered = false;
  FakeServer::silentTo = {""};
  EXPECT_EQ(CMimeTypes::GetMimeType(CURL("http://example.invalid/live"), &unanswered),
            "application/octet-stream");
  EXPECT_TRUE(unanswered);

  // The first question is answered now and the second is not. The flag is still true from the call
  // above, so this also shows that it gets reset. The first answer, video/x-ms-asf, is not used as
  // a fallback.
  FakeServer::silentTo = {"NSPlayer/11.00.6001.7000"};
  FakeServer::answers[""] = "video/x-ms-asf";
  EXPECT_EQ(CMimeTypes::GetMimeType(CURL("http://example.invalid/live"), &unanswered),
            "application/octet-stream");
  EXPECT_FALSE(unanswered);
}

// Sniffing must agree with file(1) on real files: those under /usr/share, and
// files made here by the Debian tools when none are found.
struct RealFileCase
{
  const char* name;
  Kind kind;
  // Lower case and without the dot, as SamplesUnderUsrShare keys its lists.
  std::vector<std::string> extensions;
  std::vector<std::string> fileMimeTypes; // what file --mime-type calls this kind
  // False for GZip: the table calls gz application/x-compressed, while file says application/gzip,
  // a text GetFileTypeFromMime doesn't know either. The two table checks are left out for such a
  // kind.
  bool extensionTableAgrees;
};

// Walks the tree once, on the first call, and serves later calls from the stored map. The returned
// references stay valid because the map and the empty list are both static.
const std::vector<std::string>& SamplesUnderUsrShare(const std::string& extension)
{
  static const std::map<std::string, std::vector<std::string>> samples = [] {
    // Four files per extension limit the number of runs of file; the entry limit below keeps the
    // walk short on a large system.
    constexpr size_t kPerExtension = 4;
    constexpr size_t kMaxEntries = 300000;
    std::map<std::string, std::vector<std::string>> found;
    const std::vector<std::string> wanted = {".png", ".jpg", ".jpeg", ".gif", ".gz", ".zip"};
    std::error_code error;
    fs::recursive_directory_iterator it("/usr/share", fs::directory_options::skip_permission_denied,
                                        error);
    size_t visited = 0;
    // Errors go into the error code instead of being thrown: a missing folder or a failed step
    // ends the walk, and what was found so far is kept.
    for (; !error && it != fs::recursive_directory_iterator() && visited < kMaxEntries;
         it.increment(error), ++visited)
    {
      std::string extension = it->path().extension().string();
      // The cast to unsigned char is needed because tolower is undefined for negative values,
      // which bytes of a non-ASCII name can have.
      for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (std::find(wanted.begin(), wanted.end(), extension) == wanted.end())
        continue;
      auto& list = found[extension.substr(1)];
      std::error_code ignored;
      // The size of the list is tested first, so a full list costs no further file system queries.
      // Files under 16 bytes are passed over.
      if (list.size() < kPerExtension && it->is_regular_file(ignored) &&
          it->file_size(ignored) >= 16)
        list.push_back(it->path().string());
    }
    return found;
  }();
  static const std::vector<std::string> none;
  const auto it = samples.find(extension);
  return it != samples.end() ? it->second : none;
}

std::string ReadFile(const std::string& path, size_t maxBytes = std::string::npos)
{
  std::ifstream in(path, std::ios::binary);
  std::string content;
  char buffer[4096];
  // The last read usually comes up short and sets the fail state, but its bytes still count. A
  // file of 5000 bytes gives 4096, then 904, then 0, which ends the loop. A file that can't be
  // opened gives an empty string.
  while (content.size() < maxBytes && in.read(buffer, sizeof(buffer)).gcount() > 0)
    content.append(buffer, static_cast<size_t>(in.gcount()));
  // Reading goes in whole buffers, so a limit of 64 may first bring in 4096 bytes and is applied
  // here.
  if (content.size() > maxBytes)
    content.resize(maxBytes);
  return content;
}

// 16 x 16 pixels of RGB.
std::string TestPixels()
{
  std::string pixels;
  // 768 bytes in a fixed pattern, the same on each run. As 37 is odd, the low byte takes all 256
  // values before it repeats.
  for (int i = 0; i < 16 * 16 * 3; ++i)
    pixels += static_cast<char>((i * 37) & 0xFF);
  return pixels;
}

// Makes one file of the kind with a Debian tool; "" when the tool is missing.
std::string MakeSample(Kind kind, const testsupport::CTempFolder& scratch)
{
  using testsupport::HaveTool;
  using testsupport::RunTool;
  // Input for both gzip and zip. A tool that fails is treated like a missing one: the result is
  // empty and the caller works with the files it found.
  testsupport::WriteFile(scratch / "plain.txt", "some text to pack, some text to pack\n");
  switch (kind)
  {
    case Kind::GZip:
      // With -c gzip writes to standard output, which RunTool sends to the third argument. The zip
      // tool below writes its archive itself, so it gets the target as an argument.
      if (!HaveTool("gzip") ||
          RunTool({"gzip", "-c", "-9"}, scratch / "plain.txt", scratch / "made.gz") != 0)
        return {};
      return scratch / "made.gz";
    case Kind::Zip:
      if (!HaveTool("zip") ||
          RunTool({"zip", "-q", "-j", scratch / "made.zip", scratch / "plain.txt"}) != 0)
        return {};
      return scratch / "made.zip";
    case Kind::Jpeg:
      // A binary PPM: the header gives width, height and the highest sample value, and the raw
      // pixels follow.
      testsupport::WriteFile(scratch / "made.ppm", "P6\n16 16\n255\n" + TestPixels());
      if (!HaveTool("cjpeg") ||
          RunTool({"cjpeg", scratch / "made.ppm"}, "", scratch / "made.jpg") != 0)
        return {};
      return scratch / "made.jpg";
    case Kind::Gif:
      // Raw pixels without a header, so the size has to be passed to gif2rgb with -s.
      testsupport::WriteFile(scratch / "made.rgb", TestPixels());
      if (!HaveTool("gif2rgb") ||
          RunTool({"gif2rgb", "-s", "16", "16"}, scratch / "made.rgb", scratch / "made.gif") != 0)
        return {};
      return scratch / "made.gif";
    // PNG ends up here, so that kind is tested with found files alone.
    default:
      return {};
  }
}

class MimeTypesRealFiles : public testing::TestWithParam<RealFileCase>
{};

TEST_P(MimeTypesRealFiles, SniffingAgreesWithFileCommand)
{
  if (!testsupport::HaveTool("file"))
    GTEST_SKIP() << "file(1) is not installed";
  testsupport::CTempFolder scratch;
  ASSERT_TRUE(scratch.IsValid());

  const RealFileCase& param = GetParam();
  std::vector<std::string> samples;
  for (const std::string& extension : param.extensions)
  {
    const auto& found = SamplesUnderUsrShare(extension);
    samples.insert(samples.end(), found.begin(), found.end());
  }
  const std::string made = MakeSample(param.kind, scratch);
  if (!made.empty())
    samples.push_back(made);
  if (samples.empty())
    GTEST_SKIP() << "no " << param.name << " file found under /usr/share and no tool to make one";

  size_t checked = 0;
  for (const std::string& sample : samples)
  {
    // Stops the test when file fails, because file.out would then hold no usable verdict for this
    // sample.
    ASSERT_EQ(
        testsupport::RunTool({"file", "--brief", "--mime-type", sample}, "", scratch / "file.out"),
        0)
        << sample;
    std::string fileMime = ReadFile(scratch / "file.out");
    // The line break that file prints would otherwise make the exact comparison below fail.
    while (!fileMime.empty() && (fileMime.back() == '\n' || fileMime.back() == '\r'))
      fileMime.pop_back();

    const bool isKind = std::find(param.fileMimeTypes.begin(), param.fileMimeTypes.end(),
                                  fileMime) != param.fileMimeTypes.end();
    // A file may be named like the kind and hold something else (or a variant such as APNG).
    if (!isKind)
      continue;
    ++checked;
    // 64 bytes are plenty: the longest signature tested above, PNG's, has 8.
    const Kind sniffed = CMimeTypes::GetFileTypeFromContent(ReadFile(sample, 64));
    EXPECT_EQ(sniffed, param.kind) << sample;
    if (param.extensionTableAgrees)
    {
      // The extension is passed with its dot and in its original case, both of which the lookup
      // accepts. The next line closes the circle from that type back to the kind.
      EXPECT_EQ(CMimeTypes::GetMimeType(fs::path(sample).extension().string()), fileMime) << sample;
      EXPECT_EQ(CMimeTypes::GetFileTypeFromMime(fileMime), param.kind) << sample;
    }
  }
  // Samples that file takes for something else are skipped, so without this check the test could
  // pass without having compared anything.
  EXPECT_GT(checked, 0u) << "file(1) took none of the " << param.name << " samples for one";
}

// The name of each case becomes the suffix of its test name, so it may hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MimeTypesRealFiles,
    testing::Values(
        RealFileCase{"PNG", Kind::Png, {"png"}, {"image/png"}, true},
        RealFileCase{"JPEG", Kind::Jpeg, {"jpg", "jpeg"}, {"image/jpeg"}, true},
        RealFileCase{"GIF", Kind::Gif, {"gif"}, {"image/gif"}, true},
        RealFileCase{"GZip", Kind::GZip, {"gz"}, {"application/gzip", "application/x-gzip"}, false},
        RealFileCase{"ZIP", Kind::Zip, {"zip"}, {"application/zip"}, true}),
    [](const testing::TestParamInfo<RealFileCase>& info) { return std::string(info.param.name); });

} // namespace
