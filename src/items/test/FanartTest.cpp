/*
 * Exercises the fanart list, which is read from XML text in m_xml by Unpack, changed in memory and
 * written back to the same text by Pack. Most tests start from Unpacked() and compare the image,
 * preview and colour answers, where an index past the end gives a default instead of failing. The
 * round trip matters most: packed text must unpack to equal entries and pack again to the same
 * bytes, because the text is the stored form.
 */
#include "items/Fanart.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const std::string Base = "http://images.example.org/art/";

// Unpack answers true even for broken XML, which then gives no entries, so this helper also serves
// the bad input test.
CFanart Unpacked(const std::string& xml)
{
  CFanart fanart;
  fanart.m_xml = xml;
  EXPECT_TRUE(fanart.Unpack());
  return fanart;
}

} // namespace

TEST(Fanart, UnpacksAgainstTheBaseAndConvertsSourceColours)
{
  // The colours use the source form, decimal triplets between bars: 10,20,30 becomes 0a, 14, 1e
  // behind the alpha FF.
  const CFanart fanart = Unpacked(
      "<fanart url=\"" + Base +
      "\"><thumb dim=\"1280x720\" colors=\"|10,20,30|\" preview=\"p/1.jpg\">1.jpg</thumb>"
      "<thumb dim=\"1x1\"/></fanart>");

  EXPECT_EQ(fanart.GetImageURL(0), Base + "1.jpg");
  EXPECT_EQ(fanart.GetPreviewURL(0), Base + "p/1.jpg");
  // Two digits a part: a colour reader takes "FF0a141e", not "FF a141e".
  EXPECT_EQ(fanart.GetColor(0), "FF0a141e");
  // The thumb without text added nothing.
  EXPECT_EQ(fanart.GetImageURL(1), "");
  EXPECT_EQ(fanart.GetPreviewURL(1), "");
}

TEST(Fanart, EachFanartElementKeepsItsOwnBase)
{
  const CFanart fanart = Unpacked(
      "<fanart url=\"http://a.example/\"><thumb preview=\"pa.jpg\">a.jpg</thumb></fanart>"
      "<fanart><thumb>http://b.example/b.jpg</thumb></fanart>"
      "<fanart url=\"http://c.example/x/\"><thumb>c.jpg</thumb></fanart>");

  EXPECT_EQ(fanart.GetImageURL(0), "http://a.example/a.jpg");
  EXPECT_EQ(fanart.GetPreviewURL(0), "http://a.example/pa.jpg");
  EXPECT_EQ(fanart.GetImageURL(1), "http://b.example/b.jpg");
  // A thumb without a preview answers its image address as the preview.
  EXPECT_EQ(fanart.GetPreviewURL(1), "http://b.example/b.jpg");
  EXPECT_EQ(fanart.GetImageURL(2), "http://c.example/x/c.jpg");
  // An index past the last entry gives an empty address.
  EXPECT_EQ(fanart.GetImageURL(3), "");
}

TEST(Fanart, BadXmlGivesNoEntries)
{
  const CFanart fanart = Unpacked("<fanart><thumb>a.jpg</fanart");
  EXPECT_EQ(fanart.GetImageURL(0), "");
  EXPECT_EQ(fanart.GetColor(0), "FFFFFFFF");
}

TEST(Fanart, PackAndUnpackGiveTheSameEntries)
{
  CFanart fanart = Unpacked(
      "<fanart url=\"" + Base +
      "\"><thumb dim=\"1280x720\" colors=\"|10,20,30|1,2,3|\" "
      "preview=\"p/1.jpg\">1.jpg</thumb><thumb>2 &amp; 3.jpg</thumb></fanart>");
  fanart.Pack();
  // Packing writes full addresses and no base on the fanart element. Attributes a thumb lacked are
  // written empty, and the ampersand is escaped again.
  EXPECT_EQ(fanart.m_xml,
            "<fanart><thumb dim=\"1280x720\" colors=\"FF0a141e,FF010203\" preview=\"" + Base +
                "p/1.jpg\">" + Base + "1.jpg</thumb><thumb dim=\"\" colors=\"\" preview=\"\">" +
                Base + "2 &amp; 3.jpg</thumb></fanart>");

  const CFanart again = Unpacked(fanart.m_xml);
  // Index 2 lies past the two entries, so the defaults are compared too.
  for (unsigned int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(again.GetImageURL(i), fanart.GetImageURL(i)) << i;
    EXPECT_EQ(again.GetPreviewURL(i), fanart.GetPreviewURL(i)) << i;
    EXPECT_EQ(again.GetColor(i), fanart.GetColor(i)) << i;
  }
  EXPECT_EQ(again.GetImageURL(1), Base + "2 & 3.jpg");
  CFanart packedAgain = again;
  packedAgain.Pack();
  EXPECT_EQ(packedAgain.m_xml, fanart.m_xml);
}

TEST(Fanart, ParseColors)
{
  // A leading bar selects the source form. In the first case 68,69,59 becomes 44, 45, 3b.
  struct Case
  {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"|68,69,59|69,70,58|", "FF44453b,FF45463a"},
      // The first three pieces count, also the ones skipped for not being triplets.
      {"|1,2,3|4,5,6|7,8,9|10,11,12|", "FF010203,FF040506,FF070809"},
      {"|1,2|3,4,5|", "FF030405"},
      {"|1,2|3,4|5,6|7,8,9|", ""},
      // Each part is held to a byte, so the list keeps its layout.
      {"|300,-5,255|0,0,0|", "FFff00ff,FF000000"},
      {"|x,y,z|", "FF000000"},
      {"|", ""},
      // The stored form is taken over.
      {"FFAABBCC,FF112233", "FFAABBCC,FF112233"},
  };
  for (const Case& c : cases)
  {
    // The old text must be gone after every successful call, also for "|", which gives an empty
    // list.
    std::string out = "old";
    EXPECT_TRUE(CFanart::ParseColors(c.in, out)) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }

  std::string untouched = "old";
  // Empty input is the one case that fails, and it leaves the output as it was.
  EXPECT_FALSE(CFanart::ParseColors("", untouched));
  EXPECT_EQ(untouched, "old");
}

TEST(Fanart, ColoursComeFromThePrimaryEntryOnly)
{
  // The index of GetColor counts colours within the first thumb, not thumbs. The second thumb's
  // third colour must not show at index 2, which gives the default white.
  const CFanart fanart = Unpacked("<fanart><thumb colors=\"FFAABBCC,FF112233\">a.jpg</thumb>"
                                  "<thumb colors=\"FF000001,FF000002,FF000003\">b.jpg</thumb>"
                                  "</fanart>");
  EXPECT_EQ(fanart.GetColor(0), "FFAABBCC");
  EXPECT_EQ(fanart.GetColor(1), "FF112233");
  EXPECT_EQ(fanart.GetColor(2), "FFFFFFFF");

  const CFanart none;
  for (unsigned int index : {0u, 1u, 2u})
    EXPECT_EQ(none.GetColor(index), "FFFFFFFF");
}

TEST(Fanart, SetPrimaryFanartExchangesAndRepacks)
{
  CFanart fanart = Unpacked("<fanart><thumb colors=\"FF000001\">a.jpg</thumb>"
                            "<thumb colors=\"FF000002\" preview=\"pb.jpg\">b.jpg</thumb></fanart>");
  const std::string before = fanart.m_xml;
  // With two entries, index 2 is out of range: the call fails and the text is not repacked.
  EXPECT_FALSE(fanart.SetPrimaryFanart(2));
  EXPECT_EQ(fanart.m_xml, before);

  // Entries 0 and 1 trade places with their colours and previews, and m_xml follows without a call
  // to Pack.
  EXPECT_TRUE(fanart.SetPrimaryFanart(1));
  EXPECT_EQ(fanart.GetImageURL(0), "b.jpg");
  EXPECT_EQ(fanart.GetPreviewURL(0), "pb.jpg");
  EXPECT_EQ(fanart.GetColor(0), "FF000002");
  EXPECT_EQ(fanart.GetImageURL(1), "a.jpg");
  // The preview answered here is the fallback to the image; the packed text below still stores it
  // as empty.
  EXPECT_EQ(fanart.GetPreviewURL(1), "a.jpg");
  EXPECT_EQ(fanart.m_xml, "<fanart><thumb dim=\"\" colors=\"FF000002\" preview=\"pb.jpg\">b.jpg"
                          "</thumb><thumb dim=\"\" colors=\"FF000001\" preview=\"\">a.jpg</thumb>"
                          "</fanart>");
}

TEST(Fanart, CopiesOwnTheirEntriesAndUnpackReplacesThem)
{
  CFanart fanart = Unpacked("<fanart><thumb>a.jpg</thumb><thumb>b.jpg</thumb></fanart>");
  CFanart copied(fanart);
  CFanart assigned;
  assigned = fanart;
  // Reordering one copy must not show in the list it came from or in the assigned one.
  EXPECT_TRUE(copied.SetPrimaryFanart(1));
  EXPECT_EQ(copied.GetImageURL(0), "b.jpg");
  EXPECT_EQ(fanart.GetImageURL(0), "a.jpg");
  EXPECT_EQ(assigned.GetImageURL(1), "b.jpg");

  // Text without entries leaves none of the earlier ones.
  fanart.m_xml = "<fanart></fanart>";
  EXPECT_TRUE(fanart.Unpack());
  EXPECT_EQ(fanart.GetImageURL(0), "");
  EXPECT_EQ(fanart.GetColor(0), "FFFFFFFF");
  EXPECT_EQ(assigned.GetImageURL(0), "a.jpg");
}
