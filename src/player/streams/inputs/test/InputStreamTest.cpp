/*
 * Tests which input stream the factory picks for a path, and how the file and FFmpeg streams
 * behave once opened. Tests without a server use loopback or multicast addresses where nothing has
 * to answer, and the others start a local nginx or Python server, or build a disc image with an
 * outside tool. Where nginx or genisoimage is missing, the test is skipped rather than failed. The
 * fixture wires the file system and settings once for the whole suite.
 */
#include "core/Log.h"
#include "core/LogLevels.h"
#include "filesystem/FileCache.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamFFmpeg.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "player/streams/inputs/DVDInputStreamFile.h"
#include "player/streams/inputs/InputStreamServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/FileCacheWiring.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

class InputStreamTest : public ::testing::Test
{
protected:
  // Runs once before the first test of the suite, so the tests share this wiring and must not
  // depend on a fresh one.
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireSettings();
    CAdvancedSettings::GetInstance().Initialize();
  }
};

// Takes ownership of the raw pointer the factory returns. With lookup left false the factory is
// not asked to find out the content type from the server.
std::unique_ptr<CDVDInputStream> Create(const std::string& path, const std::string& content = "",
                                        bool lookup = false)
{
  return std::unique_ptr<CDVDInputStream>(
      CDVDInputStreamFactory::CreateInputStream(nullptr, path, content, lookup));
}

TEST_F(InputStreamTest, FactoryPicksTheKindByPath)
{
  struct Case
  {
    const char* path;
    const char* content;
    int type;
  };
  // The streams are only created, never opened, so none of these paths has to exist. For an
  // address without a telling extension the content type decides: the Apple playlist type gives
  // the FFmpeg stream, while video/mp2t stays with the plain file stream.
  const Case cases[] = {
      {"pvr://channels/tv/1.pvr", "", INPUT_TYPE_PVRMANAGER},
      // The prefix tests are case-sensitive.
      {"PVR://channels/tv/1.pvr", "", INPUT_TYPE_FILE},
      {"/media/disc/BDMV/index.bdmv", "", INPUT_TYPE_BLURAY},
      {"/media/disc/BDMV/PLAYLIST/00001.mpls", "", INPUT_TYPE_BLURAY},
      {"bluray://udf%3a%2f%2f/", "", INPUT_TYPE_BLURAY},
      {"/media/dvd/VIDEO_TS/VIDEO_TS.IFO", "", INPUT_TYPE_DVD},
      {"udp://239.0.0.1:1234", "", INPUT_TYPE_FFMPEG},
      {"tcp://127.0.0.1:9/", "", INPUT_TYPE_FFMPEG},
      {"rtsp://127.0.0.1/live", "", INPUT_TYPE_FFMPEG},
      {"mms://127.0.0.1/live", "", INPUT_TYPE_FFMPEG},
      {"rtmp://127.0.0.1/app/live", "", INPUT_TYPE_RTMP},
      // No look-up is needed for the playlist extension.
      {"http://127.0.0.1:9/live/index.m3u8", "", INPUT_TYPE_FFMPEG},
      {"http://127.0.0.1:9/live/index", "application/vnd.apple.mpegurl", INPUT_TYPE_FFMPEG},
      {"http://127.0.0.1:9/live/index", "video/mp2t", INPUT_TYPE_FILE},
      {"/media/movie.mkv", "", INPUT_TYPE_FILE},
  };
  for (const Case& c : cases)
  {
    const auto stream = Create(c.path, c.content);
    ASSERT_TRUE(stream) << c.path;
    EXPECT_EQ(stream->GetStreamType(), c.type) << c.path;
  }
}

TEST_F(InputStreamTest, KindsWithoutAReaderFailToOpen)
{
  for (const char* path : {"pvr://channels/tv/1.pvr", "/x/VIDEO_TS/VIDEO_TS.IFO",
                           "/x/BDMV/index.bdmv", "rtmp://127.0.0.1/app/live"})
  {
    const auto stream = Create(path);
    ASSERT_TRUE(stream);
    // The path must still get its own kind; falling back to a plain file stream would hide that
    // there is no reader for it.
    EXPECT_NE(stream->GetStreamType(), INPUT_TYPE_FILE) << path;
    EXPECT_FALSE(stream->Open(path, "", false)) << path;
  }
}

TEST_F(InputStreamTest, NetworkStreamsSayWhetherTheyPauseAndSeek)
{
  struct Case
  {
    const char* url;
    bool canPause;
    bool canSeek;
  };
  // The upper-case RTP entry shows that this check ignores case, unlike the prefix tests of the
  // factory.
  const Case cases[] = {
      {"udp://239.0.0.1:1234", false, false},
      {"RTP://239.0.0.1:1234", false, false},
      {"tcp://127.0.0.1:9", true, false},
      {"rtsp://127.0.0.1/live", true, true},
  };
  for (const Case& c : cases)
  {
    CDVDInputStreamFFmpeg stream;
    // No server is started for these addresses, so Open has to succeed without a connection.
    ASSERT_TRUE(stream.Open(c.url, "", false));
    EXPECT_EQ(stream.CanPause(), c.canPause) << c.url;
    EXPECT_EQ(stream.CanSeek(), c.canSeek) << c.url;
    // This stream hands out no bytes itself: Read gives -1 and the length is 0 even while it is
    // open. The end of input therefore cannot come from reading, only from Abort.
    EXPECT_EQ(stream.Read(nullptr, 0), -1);
    EXPECT_EQ(stream.GetLength(), 0);
    EXPECT_FALSE(stream.IsEOF());
    stream.Abort();
    EXPECT_TRUE(stream.IsEOF());
    // The next open clears the abort.
    ASSERT_TRUE(stream.Open(c.url, "", false));
    EXPECT_FALSE(stream.IsEOF());
  }
}

TEST_F(InputStreamTest, FileNameDropsTheProtocolOptions)
{
  CDVDInputStreamFFmpeg stream;
  // Everything from the bar on is protocol options. They are cut from the file name but stay
  // available through the URL.
  ASSERT_TRUE(stream.Open("rtsp://127.0.0.1/live|User-Agent=a", "video/x", true));
  EXPECT_EQ(stream.GetFileName(), "rtsp://127.0.0.1/live");
  EXPECT_EQ(stream.GetURL().GetProtocolOption("User-Agent"), "a");
  EXPECT_EQ(stream.GetContent(), "video/x");
}

TEST_F(InputStreamTest, AnUnreadableHlsMasterPlaysAsGiven)
{
  // Nothing is started to serve this playlist, so no variant can be chosen from it and the address
  // must come through unchanged.
  const std::string master = "http://127.0.0.1:9/hls/master.m3u8";
  CDVDInputStreamFFmpeg stream;
  ASSERT_TRUE(stream.Open(master.c_str(), "", false));
  EXPECT_EQ(stream.GetFileName(), master);
}

TEST_F(InputStreamTest, FileStreamReadsSeeksAndEnds)
{
  testsupport::CTempFolder folder;
  const std::string path = folder.Write("data.bin", std::string(1000, 'x'));
  CDVDInputStreamFile stream;
  // A stream that was never opened counts as ended and reads as an error, and a failed open below
  // leaves it in that same state.
  EXPECT_TRUE(stream.IsEOF());
  EXPECT_EQ(stream.Read(nullptr, 10), -1);
  EXPECT_FALSE(stream.Open(folder.Path("missing.bin").c_str(), "", false));
  EXPECT_TRUE(stream.IsEOF());
  EXPECT_EQ(stream.Seek(0, SEEK_SET), -1);

  ASSERT_TRUE(stream.Open(path.c_str(), "", false));
  EXPECT_FALSE(stream.IsEOF());
  EXPECT_EQ(stream.GetLength(), 1000);
  // SEEK_POSSIBLE only asks whether seeking works and must not move the position; the reads that
  // follow still deliver the full 1000 bytes from the start.
  EXPECT_EQ(stream.Seek(0, SEEK_POSSIBLE), 1);
  std::vector<uint8_t> buffer(4096);
  EXPECT_EQ(stream.Read(buffer.data(), 600), 600);
  // With 400 of the 1000 bytes left, a request for 4096 is answered short. A short read is not yet
  // the end: only the next read, which returns 0, sets it, and a successful seek clears it again.
  EXPECT_EQ(stream.Read(buffer.data(), 4096), 400);
  EXPECT_FALSE(stream.IsEOF());
  EXPECT_EQ(stream.Read(buffer.data(), 4096), 0);
  EXPECT_TRUE(stream.IsEOF());
  EXPECT_EQ(stream.Seek(10, SEEK_SET), 10);
  EXPECT_FALSE(stream.IsEOF());
  stream.Close();
  EXPECT_TRUE(stream.IsEOF());
  EXPECT_EQ(stream.GetFileName(), "");
}

TEST_F(InputStreamTest, OpenFlagsFollowTheContentAndTheBufferMode)
{
  using namespace XFILE;
  // These flags are expected for every path. The audio and video flag follows the file type, so
  // the .srt entry lacks it; a video/mp4 content type adds the multi-stream flag; and the http
  // address swaps the no-cache flag for the cached one.
  const unsigned int base = FILE_OPEN_SINGLE_READ | FILE_OPEN_NO_BUFFER | FILE_OPEN_BITRATE;
  struct Case
  {
    const char* path;
    const char* content;
    unsigned int flags;
  };
  const Case cases[] = {
      {"/media/movie.mkv", "", base | FILE_OPEN_AUDIO_VIDEO | FILE_OPEN_NO_CACHE},
      {"/media/movie.srt", "", base | FILE_OPEN_NO_CACHE},
      {"/media/movie.mp4", "video/mp4",
       base | FILE_OPEN_AUDIO_VIDEO | FILE_OPEN_NO_CACHE | FILE_OPEN_MULTI_STREAM},
      {"http://127.0.0.1:9/movie.mkv", "", base | FILE_OPEN_AUDIO_VIDEO | FILE_OPEN_CACHED},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CDVDInputStreamFile::OpenFlags(CURL(c.path), c.content), c.flags) << c.path;
}

TEST_F(InputStreamTest, ServedFileGoesThroughTheCacheAndItsReadRate)
{
  testsupport::CNginxServer nginx;
  if (!nginx.Running())
    GTEST_SKIP() << "nginx not available";
  testsupport::WriteFile(nginx.Root() / "clip.bin", std::string(200000, 'y'));
  // Declared before the stream, so the stream is destroyed first and never outlives the cache it
  // reads through.
  testsupport::CScopedFileCache cache;
  testsupport::CLogCapture log;
  // The throttle message is looked for below, so the level is set to debug before the stream does
  // anything that could be logged.
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);

  CDVDInputStreamFile stream;
  ASSERT_TRUE(stream.Open(nginx.Url("clip.bin").c_str(), "", false));
  // nginx names unknown types this way; the stream learns it from the server.
  EXPECT_EQ(stream.GetContent(), "application/octet-stream");
  stream.SetReadRate(1000);
  EXPECT_TRUE(log.Has("set cache throttle rate to 132072 bytes per second"));
  XFILE::CacheStatus status;
  EXPECT_TRUE(stream.GetCacheStatus(&status));
  // The rate the cache reports must agree with the one in the log line, which shows that the
  // setting reached the cache and was not merely announced.
  EXPECT_EQ(status.maxrate, 132072u);

  std::vector<uint8_t> buffer(65536);
  int64_t total = 0;
  // Reads may come back shorter than asked, so the loop adds up what arrives until a read gives 0
  // or an error.
  for (int got = 0; (got = stream.Read(buffer.data(), 65536)) > 0;)
    total += got;
  EXPECT_EQ(total, 200000);
  EXPECT_TRUE(stream.IsEOF());
}

TEST_F(InputStreamTest, ServedPlaylistTypeIsLookedUpWhenAsked)
{
  testsupport::CNginxServer nginx("location /hls/ { default_type application/vnd.apple.mpegurl; }");
  if (!nginx.Running())
    GTEST_SKIP() << "nginx not available";
  std::filesystem::create_directories(nginx.Root() / "hls");
  // The file has no extension, so its name says nothing about being a playlist and only the type
  // sent by the server can tell.
  testsupport::WriteFile(nginx.Root() / "hls" / "master", "#EXTM3U\n");
  testsupport::WriteFile(nginx.Root() / "plain.bin", "data");

  EXPECT_EQ(Create(nginx.Url("hls/master"), "", true)->GetStreamType(), INPUT_TYPE_FFMPEG);
  // The same address without the look-up ends up as a plain file, which proves that the line above
  // depended on asking the server.
  EXPECT_EQ(Create(nginx.Url("hls/master"), "", false)->GetStreamType(), INPUT_TYPE_FILE);
  EXPECT_EQ(Create(nginx.Url("plain.bin"), "", true)->GetStreamType(), INPUT_TYPE_FILE);
}

TEST_F(InputStreamTest, StalledSourceIsNotTheEndOfTheInput)
{
  testsupport::CTempFolder folder;
  // The script promises 1000000 bytes, sends 1000 and then goes silent. Keeping each connection in
  // the held list stops Python from closing it, since a closed socket would look like an end
  // instead of a stall. Port 0 lets the system pick a free port, which the script then prints.
  const std::string script = folder.Write("stall.py", R"(import socket, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(4)
print("PORT", s.getsockname()[1], flush=True)
held = []
while True:
    c, _ = s.accept()
    c.recv(65536)
    c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + b"z" * 1000)
    held.append(c)
)");
  testsupport::CPythonServer server(script);
  ASSERT_TRUE(server.Running());
  testsupport::CScopedFileCache cache;

  CDVDInputStreamFile stream;
  ASSERT_TRUE(stream.Open(server.Url("clip.bin").c_str(), "", false));
  std::vector<uint8_t> buffer(4096);
  // Declared outside the loop because the value that ends it matters: a stall has to give -1, not
  // the 0 that stands for the end of the input.
  int got = 0;
  int64_t total = 0;
  while ((got = stream.Read(buffer.data(), 4096)) > 0)
    total += got;
  EXPECT_EQ(total, 1000);
  EXPECT_EQ(got, -1);
  EXPECT_FALSE(stream.IsEOF());
}

TEST_F(InputStreamTest, DiscImageWithBlurayFoldersOpensAsBluray)
{
  if (!testsupport::HaveTool("genisoimage"))
    GTEST_SKIP() << "genisoimage not available";
  testsupport::CTempFolder folder;
  folder.Write("bd/BDMV/index.bdmv", "INDX0200");
  folder.Write("dvd/VIDEO_TS/VIDEO_TS.IFO", "DVDVIDEO-VMG");
  for (const char* kind : {"bd", "dvd"})
  {
    // The image names, bd.iso and dvd.iso, contain neither folder name, so the factory can tell
    // the kinds apart only by looking inside the image.
    const std::string iso = folder.Path(std::string(kind) + ".iso");
    ASSERT_EQ(testsupport::RunTool({"genisoimage", "-quiet", "-udf", "-o", iso, folder.Path(kind)}),
              0);
    const auto stream = Create(iso);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetStreamType(),
              std::string(kind) == "bd" ? INPUT_TYPE_BLURAY : INPUT_TYPE_DVD)
        << kind;
  }
}

} // namespace
