/*
 * Checks process_jpeg and CPictureInfoTag on real files, with exiftool's reading or the values
 * just written as the expected result. The fixture wires the file system and the picture code
 * once, and skips a test when the tools are absent. A test draws a JPEG in its temporary folder,
 * writes or strips tags, then reads the file into a Records pair or a tag. The last test also
 * hands damaged copies of a file to ProcessJpegData straight from memory.
 */
#include "pictures/ExifInfo.h"
#include "pictures/PictureInfoTag.h"
#include "pictures/PictureInfoWiring.h"
#include "pictures/test/PictureFixtures.h"
#include "rendering/JpegIO.h"
#include "testsupport/VfsWiring.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using picturetest::ExiftoolJson;
using picturetest::HaveTools;
using picturetest::MakeJpeg;
using picturetest::MakeTaggedJpeg;
using picturetest::Tag;
using testsupport::CTempFolder;

namespace
{

class ExifReaderTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WirePictureInfo();
  }
  void SetUp() override
  {
    if (!HaveTools())
      GTEST_SKIP() << "ImageMagick and exiftool are needed";
    ASSERT_TRUE(m_folder.IsValid());
  }

  // A fresh pair of records, as a new tag holds them.
  struct Records
  {
    Records()
    {
      // Zeroed so that a text the reader leaves alone compares as empty and not as leftover
      // memory.
      memset(&exif, 0, sizeof(exif));
      memset(&iptc, 0, sizeof(iptc));
    }
    ExifInfo exif;
    IPTCInfo iptc;
  };

  CTempFolder m_folder{"pemtar-exif"};
};

// Turns a GPS text into signed degrees: "48.858222 N" gives 48.858222 and "2.294500 W" gives
// -2.2945. A text without both a number and a letter gives NAN, which fails EXPECT_NEAR because no
// comparison with NAN holds.
double Coordinate(const char* text)
{
  double value = 0;
  char hemisphere = 0;
  if (sscanf(text, "%lf %c", &value, &hemisphere) != 2)
    return NAN;
  return hemisphere == 'S' || hemisphere == 'W' ? -value : value;
}

TEST_F(ExifReaderTest, EveryFieldEqualsExiftool)
{
  // The second comment is split into two literals after \x9f because the e that follows is a
  // hexadecimal digit and would be taken into the escape.
  struct Case
  {
    const char* comment;
    int32_t charset;
  } cases[] = {{"ascii note", ExifCharsetAscii},
               {"Gr\xc3\xbc\xc3\x9f"
                "e \xe2\x98\x80",
                ExifCharsetUnicode}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.comment);
    // Both passes use this name; the picture is drawn anew each time, so no tag of the first pass
    // is left for the second.
    const std::string path = m_folder.Path("camera.jpg");
    ASSERT_TRUE(MakeTaggedJpeg(path, c.comment));
    const CVariant expected = ExiftoolJson(m_folder, path);
    ASSERT_FALSE(expected.isNull());

    auto records = std::make_unique<Records>();
    ASSERT_TRUE(process_jpeg(path.c_str(), &records->exif, &records->iptc));
    const ExifInfo& exif = records->exif;
    const IPTCInfo& iptc = records->iptc;
    EXPECT_EQ(expected["DateTimeOriginal"].asString(), exif.DateTime);
    EXPECT_EQ(expected["Make"].asString(), exif.CameraMake);
    EXPECT_EQ(expected["Model"].asString(), exif.CameraModel);
    EXPECT_EQ(expected["ImageDescription"].asString(), exif.Description);
    EXPECT_FLOAT_EQ(expected["ExposureTime"].asDouble(), exif.ExposureTime);
    EXPECT_FLOAT_EQ(expected["FNumber"].asDouble(), exif.ApertureFNumber);
    EXPECT_FLOAT_EQ(expected["FocalLength"].asDouble(), exif.FocalLength);
    // ExiftoolJson passes -n, so flash and orientation come as the numbers 25 and 6 and not as
    // descriptions, and compare directly with the record.
    EXPECT_EQ(expected["Flash"].asInteger(), exif.FlashUsed);
    EXPECT_EQ(expected["Orientation"].asInteger(), exif.Orientation);
    EXPECT_EQ(expected["ISO"].asInteger(), exif.ISOequivalent);
    EXPECT_EQ(expected["ImageWidth"].asInteger(), exif.Width);
    EXPECT_EQ(expected["ImageHeight"].asInteger(), exif.Height);
    EXPECT_EQ(0xC0, exif.Process);
    EXPECT_EQ(1, exif.IsColor);
    EXPECT_EQ(1, exif.GpsInfoPresent);
    // The file is tagged 2.2945 with reference W, so both sides have to come out near -2.2945; a
    // lost hemisphere letter shows as a wrong sign or NAN.
    EXPECT_NEAR(expected["GPSLatitude"].asDouble(), Coordinate(exif.GpsLat), 1e-5);
    EXPECT_NEAR(expected["GPSLongitude"].asDouble(), Coordinate(exif.GpsLong), 1e-5);
    // The record keeps the altitude as text with a unit behind it; atof stops at the first
    // character that is not part of the number.
    EXPECT_NEAR(expected["GPSAltitude"].asDouble(), atof(exif.GpsAlt), 1e-2);
    EXPECT_EQ(c.charset, exif.CommentsCharset);
    EXPECT_EQ(expected["Caption-Abstract"].asString(), iptc.Caption);
    EXPECT_EQ(expected["By-line"].asString(), iptc.Byline);
    EXPECT_EQ(expected["City"].asString(), iptc.City);
    // The two keywords are a JSON array, while the record holds one text, so they are joined here
    // to "tower, paris".
    std::string keywords;
    for (auto it = expected["Keywords"].arrayBegin(); it != expected["Keywords"].arrayEnd(); ++it)
      keywords += (keywords.empty() ? "" : ", ") + it->asString();
    EXPECT_EQ(keywords, iptc.Keywords);

    // The comment reaches the label as exiftool decodes it, in either charset.
    CPictureInfoTag tag;
    ASSERT_TRUE(tag.Load(path));
    EXPECT_EQ(expected["UserComment"].asString(), tag.GetInfo(924));
  }
}

TEST_F(ExifReaderTest, OrientationEqualsTheJpegLoaders)
{
  for (int orientation = 1; orientation <= 8; ++orientation)
  {
    const std::string path = m_folder.Path("turned.jpg");
    ASSERT_TRUE(MakeJpeg(path));
    ASSERT_TRUE(Tag(path, {"-Orientation=" + std::to_string(orientation)}));
    const std::string file = testsupport::ReadFile(path);
    // The loader reads the APP1 payload that follows SOI and the segment head.
    const size_t app1 = file.find("Exif");
    ASSERT_NE(std::string::npos, app1);
    // The two bytes before "Exif" are the big-endian segment length, which counts itself, hence
    // the minus 2: bytes 00 62 mean 98, so 96 bytes of payload. The casts to uint8_t keep a byte
    // of 0x80 or more from turning negative before the shift.
    const unsigned int length =
        (static_cast<uint8_t>(file[app1 - 2]) << 8 | static_cast<uint8_t>(file[app1 - 1])) - 2;
    const unsigned int loader = CJpegIO::GetExifOrientation(
        reinterpret_cast<const unsigned char*>(file.data() + app1), length);

    auto records = std::make_unique<Records>();
    ASSERT_TRUE(process_jpeg(path.c_str(), &records->exif, &records->iptc));
    EXPECT_EQ(static_cast<int>(loader), records->exif.Orientation) << orientation;
    // Agreeing with the loader is not enough, as both could be wrong alike; the value written by
    // exiftool settles it.
    EXPECT_EQ(orientation, records->exif.Orientation);
  }
}

TEST_F(ExifReaderTest, FilesWithoutExifAnswerFalse)
{
  const std::string png = m_folder.Path("plain.png");
  ASSERT_EQ(0, testsupport::RunTool({"convert", "-size", "8x8", "xc:blue", png}));
  const std::string bare = m_folder.Path("bare.jpg");
  ASSERT_TRUE(MakeJpeg(bare));
  // Removing the metadata leaves a valid JPEG, so this case fails for want of EXIF and not for a
  // broken file.
  ASSERT_EQ(0, testsupport::RunTool({"exiftool", "-q", "-overwrite_original", "-all=", bare}));
  const std::string tagged = m_folder.Path("tagged.jpg");
  ASSERT_TRUE(MakeTaggedJpeg(tagged));
  const std::string whole = testsupport::ReadFile(tagged);
  // Cut inside the EXIF segment.
  const std::string truncated = m_folder.Write("truncated.jpg", whole.substr(0, 60));

  for (const std::string& path : {png, bare, truncated, m_folder.Path("missing.jpg")})
  {
    auto records = std::make_unique<Records>();
    EXPECT_FALSE(process_jpeg(path.c_str(), &records->exif, &records->iptc)) << path;
    // The tag has to follow the reader: after a failed Load it still answers as a new one does.
    CPictureInfoTag tag;
    EXPECT_FALSE(tag.Load(path));
    EXPECT_EQ("", tag.GetInfo(922));
  }
}

// The exposure mode, flash, white balance and wide comment rows are the
// file's own: a picture without those tags shows none of them, one with
// them its values.
TEST_F(ExifReaderTest, SettingsTheFileLacksAreNotShown)
{
  // The first row has an EXIF segment without these settings, so Load succeeds and the labels must
  // be empty. The second row writes zeros, which are real values and must be shown: absent and
  // zero are different states. Flash 25 is 1 (fired) plus 24 (auto mode).
  struct Case
  {
    std::vector<std::string> tags;
    const char* exposureMode;
    const char* flash;
    const char* whiteBalance;
  } cases[] = {
      {{"-Make=Canon"}, "", "", ""},
      {{"-ExposureMode=0", "-EXIF:Flash=0", "-WhiteBalance=0"}, "Automatic", "No", "Auto"},
      {{"-ExposureMode=1", "-EXIF:Flash=25", "-WhiteBalance=1"}, "Manual", "Yes (Auto)", "Manual"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.tags.front());
    const std::string path = m_folder.Path("settings.jpg");
    ASSERT_TRUE(MakeJpeg(path));
    ASSERT_TRUE(Tag(path, c.tags));
    CPictureInfoTag tag;
    ASSERT_TRUE(tag.Load(path));
    EXPECT_EQ(c.exposureMode, tag.GetInfo(932));
    EXPECT_EQ(c.flash, tag.GetInfo(933));
    EXPECT_EQ(c.whiteBalance, tag.GetInfo(934));
    EXPECT_EQ("", tag.GetInfo(944)) << "no wide comment in the file";
  }
}

// Offsets and lengths that point past their segment, and text fields longer
// than their records, are read within bounds.
TEST_F(ExifReaderTest, OversizedFieldsAreCutAndTerminated)
{
  const std::string path = m_folder.Path("long.jpg");
  ASSERT_TRUE(MakeJpeg(path));
  const std::string make(200, 'M');
  const std::string caption(1000, 'c');
  ASSERT_TRUE(Tag(path, {"-Make=" + make, "-IPTC:Caption-Abstract=" + caption,
                         "-DateTimeOriginal=2016:10:28 12:34:56", "-m"}));
  auto records = std::make_unique<Records>();
  // Overwrites the zeros of the constructor: a text that the reader cuts but does not terminate
  // would now run on into x characters and fail the comparison.
  memset(&records->exif, 'x', sizeof(records->exif));
  memset(&records->iptc, 'x', sizeof(records->iptc));
  ASSERT_TRUE(process_jpeg(path.c_str(), &records->exif, &records->iptc));
  // One byte of the field goes to the terminator, so the longest make kept is one shorter than the
  // array.
  EXPECT_EQ(make.substr(0, sizeof(records->exif.CameraMake) - 1), records->exif.CameraMake);
  EXPECT_EQ(caption.substr(0, IptcFieldSize - 1), records->iptc.Caption);

  // Every segment length and IIM length of the file, made to point far past
  // the end, leaves the reader inside the buffer (AddressSanitizer watches).
  std::string file = testsupport::ReadFile(path);
  // Each pass damages one pair of bytes in a new copy, so the faults do not add up. FF F0 read as
  // a big-endian length is 65520. The condition i + 1 < size keeps the second write inside the
  // string.
  for (size_t i = 0; i + 1 < file.size(); ++i)
  {
    std::string damaged = file;
    damaged[i] = static_cast<char>(0xFF);
    damaged[i + 1] = static_cast<char>(0xF0);
    auto scratch = std::make_unique<Records>();
    // The result is not checked, since a damaged file may be accepted or refused depending on
    // which bytes were hit.
    ProcessJpegData(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size(),
                    &scratch->exif, &scratch->iptc);
    // strnlen returns the limit itself when it finds no zero byte, so a result below 32 proves
    // that the make ends within its field.
    EXPECT_LT(strnlen(scratch->exif.CameraMake, 32), 32u);
    EXPECT_LT(strnlen(scratch->iptc.Caption, IptcFieldSize), IptcFieldSize);
  }
}

} // namespace
