// Album and artist info elements read into the records and written back.
#include "core/VRINTinyXML.h"
#include "music/MusicWiring.h"
#include "music/database/Album.h"
#include "music/database/Artist.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Names = std::vector<std::string>;

// Gives each test loaded settings, file access and music wiring, and a place to hold the documents
// whose elements it reads.
class InfoXmlTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CAdvancedSettings::GetInstance().Initialize();
    testsupport::WireVfs();
    WireMusic();
  }

  // The root element of the text, kept alive by the test.
  const TiXmlElement* Element(const std::string& xml)
  {
    m_docs.emplace_back();
    // EXPECT and not ASSERT, since ASSERT returns without a value and so cannot stand in a
    // function that returns one. A text that does not parse is reported and the test goes on.
    EXPECT_TRUE(m_docs.back().Parse(xml, TIXML_ENCODING_UTF8)) << xml;
    return m_docs.back().RootElement();
  }

  // Owns the parsed documents. An element points into its document, so the document has to last as
  // long as the element is used; the tests hand each element straight to Load.
  std::vector<CVRINTinyXML> m_docs;
};

// Takes the credit list itself, so it serves albums and songs alike, and adds "|feat" for a
// featured artist, which the name, id and join phrase would not show.
Names Credits(const VECARTISTCREDITS& credits)
{
  Names names;
  for (const CArtistCredit& credit : credits)
    names.push_back(credit.GetArtist() + "|" + credit.GetMusicBrainzArtistID() + "|" +
                    credit.GetJoinPhrase() + (credit.GetFeatured() ? "|feat" : ""));
  return names;
}

// Stream printing leaves out line breaks and indents, so a search text can run across neighbouring
// elements.
std::string Printed(const TiXmlNode& node)
{
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  node.Accept(&printer);
  return printer.Str();
}

// Covers how a rating and its max attribute become a whole number out of five, with maxima that
// cannot be divided by or make no sense.
TEST_F(InfoXmlTest, RatingIsScaledToFiveWithoutDividingByZero)
{
  struct Case
  {
    const char* element;
    int rating;
  };
  // 7 of 10 is 3.5 and becomes 4; 50 of 100 is 2.5 and becomes 3, so halves go up. A max of 0.5,
  // 0, -3 or nan is set aside and the number is taken as already out of five. Without a max, 9 is
  // cut to 5, but -2 stays: there is no lower limit. A rating of nan, like an empty element, gives
  // 0.
  const Case cases[] = {
      {"<rating max=\"10\">7</rating>", 4},
      {"<rating max=\"0.5\">3</rating>", 3},
      {"<rating>9</rating>", 5},
      {"<rating/>", 0},
      {"<rating max=\"0\">4</rating>", 4},
      {"<rating max=\"-3\">2</rating>", 2},
      {"<rating max=\"nan\">2</rating>", 2},
      {"<rating>nan</rating>", 0},
      {"<rating max=\"100\">50</rating>", 3},
      {"<rating>-2</rating>", -2},
  };
  for (const Case& c : cases)
  {
    CAlbum album;
    ASSERT_TRUE(album.Load(Element(std::string("<album>") + c.element + "</album>")));
    EXPECT_EQ(album.iRating, c.rating) << c.element;
  }
  // A missing element differs from an empty one: the first leaves -1, the second gives 0.
  CAlbum unrated;
  unrated.Load(Element("<album><title>x</title></album>"));
  EXPECT_EQ(unrated.iRating, -1) << "no rating element leaves the reset value";
}

TEST_F(InfoXmlTest, TrackPositionsCountedFromZeroBecomeCountedFromOne)
{
  struct Case
  {
    std::vector<int> positions;
    // The track numbers expected after loading, in document order.
    std::vector<int> stored;
  };
  // A position of 0 raises that track and those after it by one, but not those before it. So 1, 0,
  // 5 becomes 1, 1, 6, with the number 1 stored twice.
  const Case cases[] = {{{0, 1, 2}, {1, 2, 3}}, {{1, 0, 5}, {1, 1, 6}}, {{1, 2}, {1, 2}}};
  for (const Case& c : cases)
  {
    std::string xml = "<album>";
    for (int position : c.positions)
      xml += "<track><title>t</title><position>" + std::to_string(position) +
             "</position><duration>03:25</duration></track>";
    // The empty track adds no song: the stored list must be as long as the list of positions.
    xml += "<track/></album>";
    CAlbum album;
    album.Load(Element(xml));
    std::vector<int> stored;
    for (const CSong& song : album.infoSongs)
    {
      stored.push_back(song.iTrack);
      // 03:25 is 3 * 60 + 25 = 205 seconds.
      EXPECT_EQ(song.iDuration, 205);
    }
    EXPECT_EQ(stored, c.stored) << xml;
  }
}

TEST_F(InfoXmlTest, AlbumArtistsComeFromCreditsOrLegacyNames)
{
  struct Case
  {
    const char* children;
    Names credits;
  };
  // A single artist element is split at the item separator, so "A / B" gives the same credits as
  // two elements. Once there are credit elements, the plain name A is ignored, and the empty
  // credit element adds nobody. The encoded join phrase is decoded, so %20feat.%20 becomes " feat.
  // " with its outer spaces kept.
  const Case cases[] = {
      {"<artist>A</artist><artist>B</artist>", {"A|| / ", "B||"}},
      {"<artist>A / B</artist>", {"A|| / ", "B||"}},
      {"<artist>A</artist><albumArtistCredits><artist>C</artist>"
       "<musicBrainzArtistID>id-c</musicBrainzArtistID><joinphrase "
       "urlencoded=\"yes\">%20feat.%20</joinphrase>"
       "<featuring>true</featuring></albumArtistCredits><albumArtistCredits/>",
       {"C|id-c| feat. |feat"}},
  };
  for (const Case& c : cases)
  {
    CAlbum album;
    album.Load(Element(std::string("<album>") + c.children + "</album>"));
    EXPECT_EQ(Credits(album.artistCredits), c.credits) << c.children;
  }
}

// Loads a second element on top of a first, as happens when two sources describe one album, and
// checks both values of the prioritise argument.
TEST_F(InfoXmlTest, AppendAddsOrReplacesListsAndThumbs)
{
  const std::string first = "<album><title>One</title><genre>Rock</genre>"
                            "<thumb aspect=\"thumb\">old.jpg</thumb></album>";
  const std::string second = "<album><genre>Jazz</genre><thumb>new1.jpg</thumb>"
                             "<thumb>new2.jpg</thumb></album>";
  struct Case
  {
    bool prioritise;
    Names genres;
    // The expected order of the parsed thumb list; with prioritise it is not the order of the
    // stored text in the next field.
    Names thumbs;
    std::string xml;
  };
  // Without prioritise, genres and thumbs are added at the end. With it, the new genre replaces
  // the old one, while the old thumb is kept behind the new ones. The thumb text then has new2
  // before new1, as each new thumb is put in front, but the parsed list keeps new1 first.
  const Case cases[] = {
      {false,
       {"Rock", "Jazz"},
       {"old.jpg", "new1.jpg", "new2.jpg"},
       "<thumb aspect=\"thumb\">old.jpg</thumb><thumb>new1.jpg</thumb><thumb>new2.jpg</thumb>"},
      {true,
       {"Jazz"},
       {"new1.jpg", "new2.jpg", "old.jpg"},
       "<thumb>new2.jpg</thumb><thumb>new1.jpg</thumb><thumb aspect=\"thumb\">old.jpg</thumb>"},
  };
  for (const Case& c : cases)
  {
    CAlbum album;
    album.Load(Element(first));
    album.Load(Element(second), true, c.prioritise);
    // The second element has no title, so the first one's must survive the append.
    EXPECT_EQ(album.strAlbum, "One");
    EXPECT_EQ(album.genre, c.genres);
    Names thumbs;
    for (const auto& entry : album.thumbURL.m_url)
      thumbs.push_back(entry.m_url);
    EXPECT_EQ(thumbs, c.thumbs);
    EXPECT_EQ(album.thumbURL.m_xml, c.xml);
  }

  CArtist artist;
  artist.Load(Element("<artist><fanart url=\"a/\"><thumb>1.jpg</thumb></fanart></artist>"));
  artist.Load(Element("<artist><fanart url=\"b/\"><thumb>2.jpg</thumb></fanart></artist>"), true,
              true);
  // With prioritise the second fanart comes first, and its image address is the url attribute
  // followed by the thumb text: "b/" + "2.jpg".
  EXPECT_EQ(artist.fanart.GetImageURL(0), "b/2.jpg");
}

TEST_F(InfoXmlTest, ListAttributesAndDiscography)
{
  CAlbum album;
  album.Load(Element("<album><mood>Calm</mood><mood clear=\"TRUE\">Dark / Loud</mood>"
                     "<review urlencoded=\"yes\">a%20%26%20b</review>"
                     "<releasetype>single</releasetype></album>"));
  // The clear attribute drops Calm, read just before it, and works in upper case too; the text is
  // then split at the separator.
  EXPECT_EQ(album.moods, (Names{"Dark", "Loud"}));
  EXPECT_EQ(album.strReview, "a & b");
  EXPECT_EQ(album.releaseType, CAlbum::Single);
  album.Load(Element("<album><title>Again</title></album>"), true, false);
  EXPECT_EQ(album.releaseType, CAlbum::Album) << "an absent release type means album";

  CArtist artist;
  artist.discography.emplace_back("Kept", "1990");
  artist.Load(Element("<artist><album><year>1999</year></album><album><title>T</title></album>"
                      "<album><title>U</title><year>2001</year></album></artist>"),
              true, false);
  // The append keeps the entry already there. The album with only a year is skipped for want of a
  // title, while the one with only a title is stored with an empty year.
  EXPECT_EQ(artist.discography, (std::vector<std::pair<std::string, std::string>>{
                                    {"Kept", "1990"}, {"T", ""}, {"U", "2001"}}));
}

// An album with all the fields the round trip compares set, using values that need care when
// written: markup characters, a join phrase with outer spaces and a duration of more than an hour.
CAlbum FullAlbum()
{
  CAlbum album;
  album.Reset();
  album.strAlbum = "Blue & Green";
  album.strMusicBrainzAlbumID = "mb-album";
  CArtistCredit first("Ann", "mb-ann", " & ");
  first.SetFeatured(true);
  album.artistCredits = {first, CArtistCredit("Bob", "mb-bob", "")};
  album.genre = {"Rock", "Pop"};
  album.styles = {"Indie"};
  album.moods = {"Calm", "Warm"};
  album.themes = {"Night"};
  album.bCompilation = true;
  album.strReview = "A <fine> record";
  album.strType = "Studio";
  album.strDateOfRelease = "2001-02-03";
  album.strLabel = "Label";
  album.thumbURL.ParseString("<thumb aspect=\"thumb\">http://x/a.jpg</thumb>");
  album.iRating = 4;
  album.iYear = 2001;
  for (int i = 0; i < 2; ++i)
  {
    CSong song;
    song.strTitle = "Song " + std::to_string(i);
    song.strMusicBrainzTrackID = "mb-track-" + std::to_string(i);
    // Counted from one, since a position of 0 would be shifted on reading and the round trip would
    // not match.
    song.iTrack = i + 1;
    // 245 seconds is written as 04:05; 3725 seconds is 3600 + 2 * 60 + 5, written with hours as
    // 01:02:05.
    song.iDuration = i == 0 ? 245 : 3725;
    song.artistCredits = {CArtistCredit("Ann", "mb-ann", "")};
    album.infoSongs.push_back(song);
  }
  album.releaseType = CAlbum::Single;
  return album;
}

TEST_F(InfoXmlTest, SavedAlbumIsValidXmlAndReadsBackTheSame)
{
  if (!testsupport::HaveTool("xmllint"))
    GTEST_SKIP() << "xmllint missing";
  const CAlbum album = FullAlbum();
  CVRINTinyXML doc;
  // Without a parent node to write into, Save returns false.
  ASSERT_FALSE(album.Save(nullptr, "album", "/music/a/"));
  ASSERT_TRUE(album.Save(&doc, "album", "/music/a/"));
  testsupport::CTempFolder folder("pemtar-infoxml");
  const std::string file = folder.Path("album.nfo");
  ASSERT_TRUE(doc.SaveFile(file));
  // Has an outside parser judge the file, so an error shared by the program's own writer and
  // reader would still show.
  ASSERT_EQ(testsupport::RunTool({"xmllint", "--noout", file}), 0);

  struct Field
  {
    const char* xpath;
    const char* value;
  };
  // The join phrase is stored encoded, "%20%26%20" for " & ", with an attribute that tells the
  // reader to decode it. The last two rows fix the order of elements: title first, releasetype
  // last.
  const Field fields[] = {
      {"string(/album/title)", "Blue & Green"},
      {"string(/album/artist[2])", "Bob"},
      {"string(/album/genre[2])", "Pop"},
      {"string(/album/compilation)", "true"},
      {"string(/album/review)", "A <fine> record"},
      {"string(/album/thumb/@aspect)", "thumb"},
      {"string(/album/path)", "/music/a/"},
      {"string(/album/rating)", "4"},
      {"string(/album/albumArtistCredits[1]/featuring)", "true"},
      {"string(/album/albumArtistCredits[1]/joinphrase)", "%20%26%20"},
      {"string(/album/albumArtistCredits[1]/joinphrase/@urlencoded)", "yes"},
      {"string(/album/track[1]/duration)", "04:05"},
      {"string(/album/track[2]/duration)", "01:02:05"},
      {"string(/album/track[2]/songArtistCredits/artist)", "Ann"},
      {"string(/album/releasetype)", "single"},
      {"name(/album/*[1])", "title"},
      {"name(/album/*[last()])", "releasetype"},
  };
  for (const Field& field : fields)
  {
    std::string output;
    EXPECT_EQ(testsupport::RunToolForOutput({"xmllint", "--xpath", field.xpath, file}, output), 0);
    // Takes off the line end that the tool may print after the value.
    if (!output.empty() && output.back() == '\n')
      output.pop_back();
    EXPECT_EQ(output, field.value) << field.xpath;
  }

  // Reads the file and not the document in memory, so escaping and parsing are part of the round
  // trip.
  CVRINTinyXML reread;
  ASSERT_TRUE(reread.LoadFile(file));
  CAlbum back;
  ASSERT_TRUE(back.Load(reread.RootElement()));
  EXPECT_EQ(back.strAlbum, album.strAlbum);
  EXPECT_EQ(back.strMusicBrainzAlbumID, album.strMusicBrainzAlbumID);
  EXPECT_EQ(Credits(back.artistCredits), Credits(album.artistCredits));
  EXPECT_EQ(back.genre, album.genre);
  EXPECT_EQ(back.styles, album.styles);
  EXPECT_EQ(back.moods, album.moods);
  EXPECT_EQ(back.themes, album.themes);
  EXPECT_EQ(back.bCompilation, album.bCompilation);
  EXPECT_EQ(back.strReview, album.strReview);
  EXPECT_EQ(back.strType, album.strType);
  EXPECT_EQ(back.strDateOfRelease, album.strDateOfRelease);
  EXPECT_EQ(back.strLabel, album.strLabel);
  EXPECT_EQ(back.thumbURL.m_xml, album.thumbURL.m_xml);
  EXPECT_EQ(back.iRating, album.iRating);
  EXPECT_EQ(back.iYear, album.iYear);
  EXPECT_EQ(back.releaseType, album.releaseType);
  // ASSERT, because the loop below uses the album's song count to index the songs read back.
  ASSERT_EQ(back.infoSongs.size(), album.infoSongs.size());
  for (size_t i = 0; i < album.infoSongs.size(); ++i)
  {
    EXPECT_EQ(back.infoSongs[i].strTitle, album.infoSongs[i].strTitle);
    EXPECT_EQ(back.infoSongs[i].strMusicBrainzTrackID, album.infoSongs[i].strMusicBrainzTrackID);
    EXPECT_EQ(back.infoSongs[i].iTrack, album.infoSongs[i].iTrack);
    EXPECT_EQ(back.infoSongs[i].iDuration, album.infoSongs[i].iDuration);
    EXPECT_EQ(Credits(back.infoSongs[i].artistCredits), Credits(album.infoSongs[i].artistCredits));
  }
}

// The artist's round trip stays in memory: the saved document is loaded again directly, without a
// file.
TEST_F(InfoXmlTest, SavedArtistReadsBackTheSame)
{
  CArtist artist;
  artist.strArtist = "Ann";
  artist.strMusicBrainzArtistID = "mb-ann";
  artist.genre = {"Rock"};
  artist.styles = {"Indie", "Folk"};
  artist.moods = {"Calm"};
  artist.yearsActive = {"1990s"};
  artist.instruments = {"Guitar"};
  artist.strBorn = "1970";
  artist.strFormed = "1990";
  artist.strBiography = "Lived.";
  artist.strDied = "2020";
  artist.strDisbanded = "2010";
  artist.thumbURL.ParseString("<thumb>http://x/ann.jpg</thumb>");
  artist.fanart.m_xml = "<fanart url=\"http://x/\"><thumb dim=\"1920x1080\">f.jpg</thumb></fanart>";
  // Builds the image list from the text set in the line above; Load must arrive at a usable list
  // for the artist read back, as the GetImageURL check shows.
  artist.fanart.Unpack();
  artist.discography = {{"First", "1991"}, {"Second", ""}};

  CVRINTinyXML doc;
  ASSERT_TRUE(artist.Save(&doc, "artist", "/music/ann/"));
  const std::string printed = Printed(doc);
  // The search text spans two elements, so it also checks that the fanart follows the path
  // directly.
  EXPECT_NE(printed.find("<path>/music/ann/</path><fanart url=\"http://x/\">"), std::string::npos)
      << printed;
  // An empty year is still written, as an empty element.
  EXPECT_NE(printed.find("<album><title>Second</title><year></year></album>"), std::string::npos)
      << printed;

  CArtist back;
  ASSERT_TRUE(back.Load(doc.RootElement()));
  EXPECT_EQ(back.strArtist, artist.strArtist);
  EXPECT_EQ(back.strMusicBrainzArtistID, artist.strMusicBrainzArtistID);
  EXPECT_EQ(back.genre, artist.genre);
  EXPECT_EQ(back.styles, artist.styles);
  EXPECT_EQ(back.moods, artist.moods);
  EXPECT_EQ(back.yearsActive, artist.yearsActive);
  EXPECT_EQ(back.instruments, artist.instruments);
  // Joined in a fixed order, the four texts are checked at once; two swapped fields would change
  // the result.
  EXPECT_EQ(back.strBorn + back.strFormed + back.strDied + back.strDisbanded, "1970199020202010");
  EXPECT_EQ(back.strBiography, artist.strBiography);
  EXPECT_EQ(back.thumbURL.m_xml, artist.thumbURL.m_xml);
  EXPECT_EQ(back.fanart.m_xml, artist.fanart.m_xml);
  EXPECT_EQ(back.fanart.GetImageURL(0), "http://x/f.jpg");
  EXPECT_EQ(back.discography, artist.discography);
  // A null element is refused with false.
  EXPECT_FALSE(back.Load(nullptr));
}

} // namespace
