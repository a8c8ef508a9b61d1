// Media objects as DIDL-Lite: the writer under filter masks, the reader of
// documents from the network, and the text helpers. xmllint and GUPnP-AV's
// own parser (through python3-gi) read what the writer wrote.

#include "compat/upnp/Didl.h"
#include "compat/upnp/UPnPKit.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace
{
// The kit's records while the object lives.
class CKitLog
{
public:
  // The handler captures this, so the object must stay at one address while it is installed.
  // Create it before the calls whose records a test wants, because earlier ones are not in the
  // text.
  CKitLog()
  {
    NPT_LogManager::Configure("plist:.level=FINE;.handlers=CustomHandler;");
    NPT_LogManager::SetCustomHandler([this](const NPT_LogRecord& record) {
      std::lock_guard lock(m_lock);
      // Logger name and message go into one line, so a search can tie both together, as the one
      // for platinum.media.server.didl does.
      m_text += "[" + record.m_LoggerName + "] " + record.m_Message + "\n";
    });
  }
  // Clearing the handler ends its use of this before the members go. The configuration set by the
  // constructor is not put back.
  ~CKitLog() { NPT_LogManager::SetCustomHandler(nullptr); }
  bool Has(const std::string& part) const
  {
    std::lock_guard lock(m_lock);
    return m_text.find(part) != std::string::npos;
  }

private:
  // Mutable because Has is const and still has to lock against a handler that may be appending.
  mutable std::mutex m_lock;
  std::string m_text;
};

// Takes bit positions from 0 to 63, not values: Bits({16, 17}) is 65536 + 131072 = 196608. The one
// is widened before the shift because positions such as 50 do not fit an int.
uint64_t Bits(std::initializer_list<int> bits)
{
  uint64_t mask = 0;
  for (const int bit : bits)
    mask |= uint64_t(1) << bit;
  return mask;
}

// The title and the resource address carry characters that XML must escape, so tests using this
// item also cover escaping. Each call returns a fresh item, which matters because writing can
// change the object.
PLT_MediaItem Movie()
{
  PLT_MediaItem item;
  item.objectId = "videodb://movies/titles/7";
  item.parentId = "videodb://movies/titles/";
  item.title = "Tom & Jerry's <Best>";
  item.classType = "object.item.videoItem.movie";
  item.date = "2001-05-04";
  item.genres = {"Comedy", "Family"};
  item.ratingValue = 7.5f;
  // The name and the attribute are given without a prefix; the written element shows sec: on both.
  item.secElements.push_back({"CaptionInfoEx", {{"type", "srt"}}, "http://host/a.srt"});
  PLT_MediaResource resource;
  resource.uri = "http://192.0.2.30:8080/f/movie.mkv?x=1&y=2";
  resource.protocolInfo.SetProtocolInfo("http-get:*:video/x-matroska:*");
  resource.duration = 5400;
  resource.size = 734003200;
  resource.resolution = "1920x1080";
  resource.bitrate = 4000;
  item.resources.push_back(resource);
  return item;
}

// Header and footer are written once around all objects, while ToDidl appends to the same string.
// The pointers are not const because the writer stores its defaults in the objects. EXPECT is used
// since ASSERT cannot return from a function with a result.
std::string Document(std::initializer_list<PLT_MediaObject*> objects, uint64_t mask)
{
  std::string didl = PLT_Didl::Header();
  for (PLT_MediaObject* object : objects)
    EXPECT_EQ(object->ToDidl(mask, didl), NPT_SUCCESS);
  return didl + PLT_Didl::Footer();
}
} // namespace

TEST(DidlTest, FiltersBecomeMasks)
{
  const uint64_t all = PLT_Didl::AllBits;
  // An empty filter or a * in any position gives every bit. All other rows carry bit 16, even when
  // nothing in the filter is known. Letter case is ignored, but a leading space is not, so "
  // dc:creator" adds nothing. An attribute brings its element along: "@duration" sets 17 for res
  // as well as 18.
  const struct
  {
    const char* filter;
    uint64_t mask;
  } cases[] = {
      {"", all},
      {"*", all},
      {"dc:title,*", all},
      {"*,res", all},
      {"dc:title", Bits({16})},
      {"res@size", Bits({16, 17, 19})},
      {"@duration", Bits({16, 17, 18})},
      {" dc:creator", Bits({16})},
      {"DC:CREATOR", Bits({16, 0})},
      {"upnp:a", Bits({16, 1})},
      {"upnp:album", Bits({16, 2})},
      {"upnp:albumArtURI@dlna:profileID", Bits({16, 4})},
      {"nothing:known", Bits({16})},
      {"dc:title,", Bits({16})},
      {"res,vrin:userrating,@refID", Bits({16, 17, 50, 31})},
      {"container@childCount,upnp:searchClass", Bits({16, 7, 30})},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PLT_Didl::MaskFromFilter(c.filter), c.mask) << "\"" << c.filter << "\"";
}

TEST(DidlTest, TimeStampsAndNumbers)
{
  // Hours are neither padded nor capped: 3725 is 1 * 3600 + 2 * 60 + 5, and 360000 gives 100
  // hours.
  const struct
  {
    uint32_t seconds;
    const char* text;
  } written[] = {{0, "0:00:00.000"},
                 {59, "0:00:59.000"},
                 {3600, "1:00:00.000"},
                 {3725, "1:02:05.000"},
                 {360000, "100:00:00.000"}};
  for (const auto& c : written)
    EXPECT_EQ(PLT_Didl::TimeStampToString(c.seconds), c.text);

  CKitLog log;
  // Leading blanks, trailing text and fractions are tolerated: "1:02:05.500" is 3725. Fewer than
  // three fields fail, yet the output is still written, as the 5 from "02:05" shows. For the
  // range, 4294967296 is one past the 32-bit maximum, and 1193047 hours make 4294969200 seconds,
  // while one hour less would fit.
  const struct
  {
    const char* text;
    int result;
    uint32_t seconds;
  } read[] = {
      {"1:02:03", NPT_SUCCESS, 3723},
      {"1:02:05.500", NPT_SUCCESS, 3725},
      {" 1:2:3xyz", NPT_SUCCESS, 3723},
      {"90", NPT_FAILURE, 0},
      {"02:05", NPT_FAILURE, 5},
      {"1:xx:03", NPT_ERROR_INVALID_PARAMETERS, 3},
      {"x:02:03", NPT_ERROR_INVALID_PARAMETERS, 3},
      // Too large is refused, never wrapped.
      {"1:00:4294967296", NPT_ERROR_OUT_OF_RANGE, 0},
      {"1193047:00:00", NPT_ERROR_OUT_OF_RANGE, 0},
  };
  for (const auto& c : read)
  {
    // No row expects 77, so an output the parser left untouched shows up as a mismatch.
    uint32_t seconds = 77;
    EXPECT_EQ(PLT_Didl::ParseTimeStamp(c.text, seconds), c.result) << c.text;
    // The seconds are compared only for these two results; in the rows with other errors the last
    // column is not checked.
    if (c.result == NPT_SUCCESS || c.result == NPT_FAILURE)
    {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
  // The expression in brackets is part of the expected text, so the logged wording has to match
  // letter for letter, spaces included.
  EXPECT_TRUE(
      log.Has("[platinum.media.server.didl] NPT_CHECK failed, result=-20000 "
              "(NPT_ERROR_INVALID_PARAMETERS) [(str.SubString(separator+1).ToInteger(value))]"));
  EXPECT_TRUE(log.Has("[(str.ToInteger(value))]"));

  uint64_t big = 0;
  // The largest 64-bit value is accepted and the next one refused, which pins the limit exactly.
  EXPECT_EQ(PLT_Didl::ParseUnsigned64("18446744073709551615", big), NPT_SUCCESS);
  EXPECT_EQ(big, UINT64_MAX);
  EXPECT_EQ(PLT_Didl::ParseUnsigned64("18446744073709551616", big), NPT_ERROR_OUT_OF_RANGE);
  uint32_t small = 0;
  EXPECT_EQ(PLT_Didl::ParseUnsigned("\t 42abc", small), NPT_SUCCESS);
  EXPECT_EQ(small, 42u);
  // No digits at all is an invalid parameter, unlike trailing letters after a number, which are
  // ignored.
  EXPECT_EQ(PLT_Didl::ParseUnsigned("", small), NPT_ERROR_INVALID_PARAMETERS);
  EXPECT_EQ(PLT_Didl::ParseUnsigned("4294967296", small), NPT_ERROR_OUT_OF_RANGE);
}

// What the writer puts in an item under a mask, and what it stores back.
TEST(DidlTest, TheWriterFollowsTheMask)
{
  // The second text is split after \x01 because a hex escape takes in every hex digit that
  // follows, and the b would become part of it.
  const struct
  {
    const char* text;
    const char* escaped;
  } texts[] = {
      {"Tom & Jerry's <Best> \"x\"", "Tom &amp; Jerry&apos;s &lt;Best&gt; &quot;x&quot;"},
      // Control characters XML cannot hold are dropped; tab and newlines stay.
      {"a\x01"
       "b\x1f]]>\tc\n",
       "ab]]&gt;\tc\n"},
  };
  for (const auto& t : texts)
  {
    // A fresh string for each row, since AppendEscaped adds to what is there.
    std::string escaped;
    PLT_Didl::AppendEscaped(escaped, t.text);
    EXPECT_EQ(escaped, t.escaped);
  }

  {
    PLT_MediaItem item = Movie();
    std::string didl;
    ASSERT_EQ(PLT_Didl::ToDidl(item, "dc:title", didl), NPT_SUCCESS);
    // The output is a bare item without header or footer. Genres, date, rating and resource are
    // left out, but the sec: element and the class come through although the filter names neither.
    EXPECT_EQ(didl, "<item id=\"videodb://movies/titles/7\" parentID=\"videodb://movies/titles/\" "
                    "restricted=\"1\"><dc:title>Tom &amp; Jerry&apos;s &lt;Best&gt;</dc:title>"
                    "<sec:CaptionInfoEx sec:type=\"srt\">http://host/a.srt</sec:CaptionInfoEx>"
                    "<upnp:class>object.item.videoItem.movie</upnp:class></item>");
    // The default creator is stored only when its bit is in the mask; here the field stays as it
    // was.
    EXPECT_TRUE(item.creator.empty());
  }
  {
    PLT_MediaItem item = Movie();
    std::string didl;
    ASSERT_EQ(PLT_Didl::ToDidl(item, "res@size", didl), NPT_SUCCESS);
    // Of the optional attributes only size is written; duration, resolution and bitrate are set in
    // the item but masked out. protocolInfo stays in any case.
    EXPECT_NE(didl.find("<res size=\"734003200\" protocolInfo=\"http-get:*:video/x-matroska:*\">"
                        "http://192.0.2.30:8080/f/movie.mkv?x=1&amp;y=2</res>"),
              std::string::npos)
        << didl;
  }

  // An entry with an empty name is written when it comes first and skipped when it comes later. An
  // empty role leaves out the role attribute.
  const struct
  {
    const char* name;
    std::vector<PLT_PersonEntry> artists;
    const char* written;
  } persons[] = {
      {"empty first",
       {{"", "Performer"}, {"X", "AlbumArtist"}},
       "<upnp:artist role=\"Performer\"></upnp:artist><upnp:artist role=\"AlbumArtist\">X"
       "</upnp:artist>"},
      {"empty second", {{"X", ""}, {"", "Performer"}}, "<upnp:artist>X</upnp:artist>"},
      {"empty alone", {{"", "Performer"}}, "<upnp:artist role=\"Performer\"></upnp:artist>"},
  };
  for (const auto& c : persons)
  {
    PLT_MediaItem item;
    item.artists = c.artists;
    std::string didl;
    item.ToDidl(Bits({1}), didl);
    // Title and class enclose the expected text on both sides, so an extra artist or other element
    // between them fails the test. Both appear although the mask has only bit 1.
    EXPECT_NE(didl.find(std::string("</dc:title>") + c.written + "<upnp:class>"), std::string::npos)
        << c.name << ": " << didl;
  }

  // Zero is a real duration and size and must be written; a resource whose fields were never set
  // leaves the attributes out.
  PLT_MediaItem item;
  PLT_MediaResource zero;
  zero.uri = "http://h/0";
  zero.duration = 0;
  zero.size = 0;
  PLT_MediaResource unknown;
  unknown.uri = "http://h/1";
  item.resources = {zero, unknown};
  std::string didl;
  item.ToDidl(PLT_Didl::AllBits, didl);
  EXPECT_NE(
      didl.find("<res duration=\"0:00:00.000\" size=\"0\" protocolInfo=\"\">http://h/0</res>"),
      std::string::npos)
      << didl;
  EXPECT_NE(didl.find("<res protocolInfo=\"\">http://h/1</res>"), std::string::npos) << didl;
  // Empty creator, publishers and genres are written as Unknown and kept so.
  EXPECT_NE(didl.find("<dc:creator>Unknown</dc:creator>"), std::string::npos);
  // Writing changed the item itself: code that reads these fields after ToDidl sees Unknown
  // instead of empty.
  EXPECT_EQ(item.creator, "Unknown");
  EXPECT_EQ(item.publishers, std::vector<std::string>{"Unknown"});
  EXPECT_EQ(item.genres, std::vector<std::string>{"Unknown"});
  EXPECT_NE(didl.find("<vrin:rating>0.0</vrin:rating>"), std::string::npos);
}

// Documents as other servers send them.
TEST(DidlTest, TheReaderKeepsWhatItCanAndDropsWhatItMust)
{
  CKitLog log;
  // The root is in lower case and the first item in upper case, so the reader has to match these
  // names without regard to case.
  const std::string header = "<didl-lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                             "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
                             "xmlns:vrin=\"urn:schemas-vrin-org:metadata-1-0/\">";
  // Five children, two survivors. Item 2 has no title, container 3 has a childCount that is no
  // number, and thing is no known tag. A bad resource, search class or rating costs only itself,
  // not its object.
  const std::string document =
      header +
      "<ITEM id=\"1\" parentID=\"0\" restricted=\"false\"><dc:title>One</dc:title>"
      "<upnp:class>object.item.audioItem.musicTrack</upnp:class>"
      "<res protocolInfo=\"http-get:*:audio/mpeg:*\" duration=\"1:02:03\" size=\"nonsense\">"
      "http://192.0.2.5/one.mp3</res>"
      "<res protocolInfo=\"http-get:*:audio/mpeg:*\" duration=\"90\">http://192.0.2.5/two.mp3</res>"
      "<res protocolInfo=\"http-get:*:audio/mpeg:*\">http:///nohost.mp3</res>"
      "<vrin:rating>7.5</vrin:rating></ITEM>"
      "<item id=\"2\" parentID=\"0\"><upnp:class>object.item</upnp:class></item>"
      "<container id=\"3\" parentID=\"0\" childCount=\"many\"><dc:title>C</dc:title>"
      "<upnp:class>object.container</upnp:class></container>"
      "<container id=\"4\" parentID=\"0\" childCount=\"12\" searchable=\"yes\">"
      "<dc:title>Music</dc:title><upnp:class>object.container.storageFolder</upnp:class>"
      "<upnp:searchClass includeDerived=\"1\">object.item.audioItem</upnp:searchClass>"
      "<upnp:searchClass>object.item.videoItem</upnp:searchClass>"
      "<vrin:rating>high</vrin:rating></container>"
      "<thing id=\"5\"/></didl-lite>";
  PLT_MediaObjectListReference objects;
  ASSERT_EQ(PLT_Didl::FromDidl(document, objects), NPT_SUCCESS);
  ASSERT_TRUE(objects);
  ASSERT_EQ(objects->size(), 2u);

  PLT_MediaObject& one = *(*objects)[0];
  EXPECT_FALSE(one.IsContainer());
  EXPECT_EQ(one.objectId, "1");
  EXPECT_FALSE(one.restricted);
  ASSERT_EQ(one.resources.size(), 2u) << "the resource without a host is dropped";
  EXPECT_EQ(one.resources[0].duration, 3723);
  // An unreadable size turns into the largest 64-bit value, meaning unknown, and the resource is
  // kept.
  EXPECT_EQ(one.resources[0].size, UINT64_MAX);
  // ParseTimeStamp leaves 0 for "90", but the resource holds -1, so a refused duration is not
  // taken for a length of zero.
  EXPECT_EQ(one.resources[1].duration, -1);
  EXPECT_FLOAT_EQ(one.ratingValue, 7.5f);
  // The stored document is written anew from the fields read, not copied from the input: "1:02:03"
  // has gained its fraction.
  EXPECT_NE(one.didl.find("duration=\"1:02:03.000\""), std::string::npos) << one.didl;
  EXPECT_NE(one.didl.find("<res protocolInfo=\"http-get:*:audio/mpeg:*\">http://192.0.2.5/two.mp3"),
            std::string::npos)
      << one.didl;
  EXPECT_NE(one.didl.find("<vrin:rating>7.5</vrin:rating>"), std::string::npos);
  EXPECT_NE(one.didl.find("<upnp:genre>Unknown</upnp:genre>"), std::string::npos);
  EXPECT_NE(one.didl.find("<dc:publisher>Unknown</dc:publisher>"), std::string::npos);
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(one.didl.rfind(PLT_Didl::Header(), 0), 0u);

  auto& music = static_cast<PLT_MediaContainer&>(*(*objects)[1]);
  ASSERT_TRUE(music.IsContainer());
  EXPECT_EQ(music.childCount, 12);
  EXPECT_TRUE(music.searchable);
  // The second searchClass lacks includeDerived and is dropped, with the log entry checked below.
  ASSERT_EQ(music.searchClasses.size(), 1u);
  EXPECT_TRUE(music.searchClasses[0].includeDerived);
  EXPECT_FLOAT_EQ(music.ratingValue, 0.0f);

  EXPECT_TRUE(log.Has("Invalid didl for object: <item id=\"2\""));
  EXPECT_TRUE(log.Has("Invalid didl for object: <container id=\"3\""));
  EXPECT_TRUE(log.Has("Invalid resource uri: http:///nohost.mp3"));
  EXPECT_TRUE(log.Has("No required attribute searchClass@includeDerived found in:"));
  EXPECT_TRUE(log.Has("Invalid node tag"));

  // Whole documents that are refused, and those from the network that try
  // entities or run too deep.
  const std::string deep = header +
                           "<item id=\"1\" parentID=\"0\"><dc:title>T</dc:title>"
                           "<upnp:class>object.item</upnp:class>" +
                           std::string(40 * 3, ' ') + "</item></didl-lite>";
  // Apart from the 40 nested elements this item is valid, and the plain document has 120 blanks
  // where the 40 opening tags take 120 characters. Depth, not a missing field, is what drops it.
  std::string nested = header + "<item id=\"9\" parentID=\"0\"><dc:title>D</dc:title>"
                                "<upnp:class>object.item</upnp:class>";
  for (int i = 0; i < 40; ++i)
    nested += "<x>";
  for (int i = 0; i < 40; ++i)
    nested += "</x>";
  nested += "</item></didl-lite>";
  // A refused document fails as a whole, while one that is too deep succeeds with an empty list.
  const struct
  {
    const char* name;
    std::string xml;
    int result;
    size_t objects;
  } documents[] = {
      {"not xml", "<DIDL-Lite><item>", NPT_FAILURE, 0},
      {"other root", "<Result/>", NPT_FAILURE, 0},
      {"entities", "<!DOCTYPE d [<!ENTITY e \"boom\">]><DIDL-Lite>&e;</DIDL-Lite>", NPT_FAILURE, 0},
      {"external", "<!DOCTYPE d SYSTEM \"file:///etc/passwd\"><DIDL-Lite/>", NPT_FAILURE, 0},
      {"too deep", nested, NPT_SUCCESS, 0},
      {"plain", deep, NPT_SUCCESS, 1},
  };
  for (const auto& c : documents)
  {
    // The list starts out non-null, so the last check proves that a failure resets it and does not
    // merely leave it alone.
    PLT_MediaObjectListReference list = std::make_shared<PLT_MediaObjectList>();
    EXPECT_EQ(PLT_Didl::FromDidl(c.xml, list), c.result) << c.name;
    EXPECT_EQ(list ? list->size() : 0u, c.objects) << c.name;
    EXPECT_EQ(list != nullptr, c.result == NPT_SUCCESS) << c.name;
  }
}

// What the writer wrote validates as XML and reads back the same, by the
// reader here and by GUPnP-AV's parser.
TEST(DidlTest, WrittenDocumentsReadBackHereAndInGUPnPAV)
{
  PLT_MediaItem movie = Movie();
  // Not read back by design: the res bitrate and the sec: elements.
  movie.resources[0].bitrate = -1;
  movie.secElements.clear();
  PLT_MediaContainer folder;
  folder.objectId = "musicdb://genres/";
  folder.parentId = "musicdb://";
  folder.title = "Genres";
  folder.classType = "object.container";
  folder.childCount = 3;
  PLT_MediaItem song;
  song.objectId = "musicdb://songs/5.mp3";
  song.parentId = "musicdb://songs/";
  song.title = "Song \"Five\"";
  song.classType = "object.item.audioItem.musicTrack";
  PLT_MediaResource res;
  res.uri = "http://192.0.2.30:8080/s/5.mp3";
  res.protocolInfo.SetProtocolInfo("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3");
  // Zero has to survive the round trip as zero; read back as unknown, both attributes would vanish
  // from the second document.
  res.duration = 0;
  res.size = 0;
  song.resources.push_back(res);
  // This first write already stores the Unknown defaults in the objects, so the document holds
  // them and the second write can match it.
  const std::string document = Document({&movie, &folder, &song}, PLT_Didl::AllBits);

  testsupport::CTempFolder folderOnDisk("pemtar-didl");
  ASSERT_TRUE(folderOnDisk.IsValid());
  const std::string file = folderOnDisk.Path("didl.xml");
  testsupport::WriteFile(file, document);
  EXPECT_EQ(testsupport::RunTool({"xmllint", "--noout", file}), 0) << document;

  PLT_MediaObjectListReference objects;
  ASSERT_EQ(PLT_Didl::FromDidl(document, objects), NPT_SUCCESS);
  ASSERT_EQ(objects->size(), 3u);
  std::string again = PLT_Didl::Header();
  for (const auto& object : *objects)
    object->ToDidl(PLT_Didl::AllBits, again);
  again += PLT_Didl::Footer();
  // The comparison is byte for byte, so the order of objects, elements and attributes must survive
  // reading as well as the values.
  EXPECT_EQ(again, document);

  std::string output;
  ASSERT_EQ(
      testsupport::RunToolForOutput(
          {"/usr/bin/python3", std::string(PEMTAR_TEST_DATA) + "/gupnp_av_read.py", file}, output),
      0);
  // An item's line goes on after the class with address, protocol info, size and duration in
  // seconds; a container's ends at the class. The & and quotes are plain again, which shows that
  // the other parser undid the escaping.
  EXPECT_EQ(output,
            "item\tvideodb://movies/titles/7\tTom & Jerry's <Best>\tobject.item.videoItem.movie"
            "\thttp://192.0.2.30:8080/f/movie.mkv?x=1&y=2\thttp-get:*:video/x-matroska:*"
            "\t734003200\t5400\n"
            "container\tmusicdb://genres/\tGenres\tobject.container\n"
            "item\tmusicdb://songs/5.mp3\tSong \"Five\"\tobject.item.audioItem.musicTrack"
            "\thttp://192.0.2.30:8080/s/5.mp3\thttp-get:*:audio/mpeg:DLNA.ORG_PN=MP3\t0\t0\n");
}
