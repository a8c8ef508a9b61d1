/*
 * Checks how a DVD navigator state record is turned into XML by GetNavigatorStateXml and read back
 * by SetNavigatorStateXml. The first tests pin the exact text of the writer, the middle ones feed
 * hand-written documents to the reader, and the last one throws randomly damaged documents at
 * both. A fresh record serves as the zero baseline throughout, so a value the reader skips or
 * refuses shows up as 0.
 */
#include "player/streams/inputs/DVDNavigatorState.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{

TEST(DVDNavigatorStateTest, EmptyStateKeepsTheFixedElements)
{
  // A default record still writes its scalars and the five resume registers at zero, while the
  // outer registers element comes out empty. The comparison is on the whole string, so a change in
  // element order or spacing fails here too.
  std::string xml;
  ASSERT_TRUE(GetNavigatorStateXml(xml, DVDNavigatorStateRecord()));
  EXPECT_EQ(xml, "<navstate version=\"1\"><registers /><domain>0</domain><vtsn>0</vtsn>"
                 "<pgcn>0</pgcn><pgn>0</pgn><celln>0</celln><cell_restart>0</cell_restart>"
                 "<blockn>0</blockn><rsm><vtsn>0</vtsn><blockn>0</blockn><pgcn>0</pgcn>"
                 "<celln>0</celln><registers>"
                 "<sprm index=\"0\"><value>0x0</value></sprm>"
                 "<sprm index=\"1\"><value>0x0</value></sprm>"
                 "<sprm index=\"2\"><value>0x0</value></sprm>"
                 "<sprm index=\"3\"><value>0x0</value></sprm>"
                 "<sprm index=\"4\"><value>0x0</value></sprm>"
                 "</registers></rsm></navstate>");
}

TEST(DVDNavigatorStateTest, WritesRegistersInTheirForm)
{
  DVDNavigatorStateRecord state;
  // Registers that are zero throughout are left out: sprm 4 is directly followed by gprm 2 in the
  // expected text.
  state.sprm[4] = 0xab;
  state.gprm[2] = 0; // written for its time alone
  state.gprmTimeUsec[2] = 7;
  state.gprm[5] = 0x10;
  // The mode goes out as a raw byte after the characters 0x, not as a hex number. Mode 1 therefore
  // becomes the character reference for byte 1, and mode 0 leaves a bare 0x, as gprm 2 shows.
  state.gprmMode[5] = 1;
  std::string xml;
  ASSERT_TRUE(GetNavigatorStateXml(xml, state));
  EXPECT_NE(xml.find("<registers><sprm index=\"4\"><value>0xab</value></sprm><gprm index=\"2\">"
                     "<value>0x0</value><mode>0x</mode><time><tv_sec>0</tv_sec>"
                     "<tv_usec>7</tv_usec></time></gprm><gprm index=\"5\"><value>0x10</value>"
                     "<mode>0x&#x01;</mode>"),
            std::string::npos)
      << xml;
}

TEST(DVDNavigatorStateTest, RoundTripsEveryField)
{
  DVDNavigatorStateRecord state;
  // Adding 1 keeps register 0 nonzero, so all 24 values, 1 up to 23001, differ from the default.
  for (int i = 0; i < 24; ++i)
    state.sprm[i] = static_cast<uint16_t>(i * 1000 + 1);
  for (int i = 0; i < 16; ++i)
  {
    state.gprm[i] = static_cast<uint16_t>(0xffff - i);
    state.gprmMode[i] = static_cast<uint8_t>(i % 2);
    // Seconds run from 0 down to -15, which makes the sign part of the round trip.
    state.gprmTimeSec[i] = -i;
    state.gprmTimeUsec[i] = i * 3;
  }
  state.domain = 2;
  state.vtsn = 1;
  state.pgcn = 3;
  state.pgn = 4;
  state.celln = 5;
  state.cellRestart = 6;
  state.blockn = 123456;
  state.rsmVtsn = 7;
  state.rsmBlockn = 8;
  state.rsmPgcn = 9;
  state.rsmCelln = 10;
  for (int i = 0; i < 5; ++i)
    state.rsmSprm[i] = static_cast<uint16_t>(0x100 + i);

  std::string xml;
  ASSERT_TRUE(GetNavigatorStateXml(xml, state));
  DVDNavigatorStateRecord back;
  ASSERT_TRUE(SetNavigatorStateXml(back, xml));
  std::string again;
  ASSERT_TRUE(GetNavigatorStateXml(again, back));
  // Comparing the two texts covers each field the writer puts out without listing them. The single
  // checks below catch a value that writer and reader would both distort in the same way.
  EXPECT_EQ(again, xml);
  EXPECT_EQ(back.gprmMode[1], 1);
  EXPECT_EQ(back.gprmMode[0], 0);
  EXPECT_EQ(back.gprmTimeSec[15], -15);
  EXPECT_EQ(back.blockn, 123456);
  EXPECT_EQ(back.rsmSprm[4], 0x104);
}

TEST(DVDNavigatorStateTest, ReaderCases)
{
  struct Case
  {
    const char* xml;
    bool ok;
    // Expected contents of registers 3 and 4 after the call, whether it succeeds or not.
    int sprm3;
    int sprm4;
  };
  // A bad register index costs only that element and the document is still accepted, but a wrong
  // root name, an unclosed element or empty text refuses the whole document. The root name is
  // compared with its case.
  const Case cases[] = {
      // An index past the table is skipped.
      {"<navstate><registers><sprm index=\"30\"><value>0x5</value></sprm></registers></navstate>",
       true, 0, 0},
      {"<navstate><registers><sprm index=\"-1\"><value>0x5</value></sprm></registers></navstate>",
       true, 0, 0},
      // An element without index writes to the register of the one before.
      {"<navstate><registers><sprm index=\"3\"><value>0x1</value></sprm>"
       "<sprm><value>0x2</value></sprm></registers></navstate>",
       true, 2, 0},
      {"<navstate><registers><sprm index=\"4\"><value>0xffff</value></sprm></registers>"
       "</navstate>",
       true, 0, 0xffff},
      {"<NavState><registers /></NavState>", false, 0, 0},
      {"<other />", false, 0, 0},
      {"<navstate><registers>", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases)
  {
    // A new record for each case keeps a register set by one document from showing in the next.
    DVDNavigatorStateRecord state;
    EXPECT_EQ(SetNavigatorStateXml(state, c.xml), c.ok) << c.xml;
    EXPECT_EQ(state.sprm[3], c.sprm3) << c.xml;
    EXPECT_EQ(state.sprm[4], c.sprm4) << c.xml;
  }
}

TEST(DVDNavigatorStateTest, GeneralRegistersAndScalarsRead)
{
  DVDNavigatorStateRecord state;
  // Index 15 is the last general register and index 16 lies one past the table; in the resume
  // block 4 is the last and 5 is past it. The entries out of range must be passed over without
  // failing the read. An empty tv_usec reads as 0, and the absent pgcn keeps its 0.
  ASSERT_TRUE(SetNavigatorStateXml(
      state, "<navstate version=\"1\"><registers><gprm index=\"15\"><value>0x2a</value>"
             "<mode>0x&#x01;</mode><time><tv_sec>9</tv_sec><tv_usec /></time></gprm>"
             "<gprm index=\"16\"><value>0x1</value></gprm></registers><domain>2</domain>"
             "<blockn>77</blockn><rsm><registers><sprm index=\"4\"><value>0x3</value></sprm>"
             "<sprm index=\"5\"><value>0x9</value></sprm></registers></rsm></navstate>"));
  EXPECT_EQ(state.gprm[15], 0x2a);
  EXPECT_EQ(state.gprmMode[15], 1);
  EXPECT_EQ(state.gprmTimeSec[15], 9);
  EXPECT_EQ(state.gprmTimeUsec[15], 0);
  EXPECT_EQ(state.domain, 2);
  EXPECT_EQ(state.blockn, 77);
  EXPECT_EQ(state.pgcn, 0);
  EXPECT_EQ(state.rsmSprm[4], 3);
}

TEST(DVDNavigatorStateTest, RefusesDocumentsNoStateCanBe)
{
  // Both documents are well formed and use known element names, so only their nesting (20
  // registers elements inside each other) or their size (just over 100 KiB) can be the ground for
  // refusing them.
  std::string deep = "<navstate>";
  for (int i = 0; i < 20; ++i)
    deep += "<registers>";
  for (int i = 0; i < 20; ++i)
    deep += "</registers>";
  deep += "</navstate>";
  std::string large = "<navstate><registers>";
  while (large.size() < 100 * 1024)
    large += "<sprm index=\"1\"><value>0x1</value></sprm>";
  large += "</registers></navstate>";

  for (const std::string& xml : {deep, large})
  {
    DVDNavigatorStateRecord state;
    EXPECT_FALSE(SetNavigatorStateXml(state, xml));
    // The large document sets register 1 to 1 over and over, so a 0 here shows that it was refused
    // before anything reached the record.
    EXPECT_EQ(state.sprm[1], 0);
  }
}

// Mutated states: whatever the reader accepts, the record stays within its
// tables (the sanitizers watch) and writes back to a document it reads again.
TEST(DVDNavigatorStateTest, MutatedDocumentsStayInBounds)
{
  DVDNavigatorStateRecord state;
  state.sprm[1] = 1;
  state.gprm[3] = 0x1234;
  state.gprmMode[3] = 1;
  state.rsmSprm[2] = 9;
  std::string seed;
  ASSERT_TRUE(GetNavigatorStateXml(seed, state));

  // The fixed seed repeats the same sequence of edits on each run, so a failure can be reproduced.
  std::mt19937 random(84);
  const std::string alphabet = "<>/=\"0123456789-x &#;navstategprmsprmindexvalue";
  for (int round = 0; round < 20000; ++round)
  {
    std::string text = seed;
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e)
    {
      // The position may equal the length, which lets an insertion append at the end. Erasing and
      // replacing need an existing character, hence their own checks; there the edit is simply
      // lost.
      const size_t at = random() % (text.size() + 1);
      switch (random() % 3)
      {
        case 0:
          text.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
        case 1:
          if (at < text.size())
            text.erase(at, 1 + random() % 6);
          break;
        default:
          if (at < text.size())
            text[at] = alphabet[random() % alphabet.size()];
          break;
      }
    }
    DVDNavigatorStateRecord read;
    // Refusing a damaged document is a valid outcome; only accepted ones go on to the write and
    // second read.
    if (!SetNavigatorStateXml(read, text))
      continue;
    std::string written;
    ASSERT_TRUE(GetNavigatorStateXml(written, read));
    DVDNavigatorStateRecord again;
    ASSERT_TRUE(SetNavigatorStateXml(again, written)) << text;
  }
}

} // namespace
