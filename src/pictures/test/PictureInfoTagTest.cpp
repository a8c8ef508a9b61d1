/*
 * Tests CPictureInfoTag without picture files: labels by number, SetInfo, sorting, archiving, and
 * the tag as part of a CFileItem. A tag answers nothing until it is loaded, so tests set a value
 * through SetInfo or start from LoadedTag, and then change the records behind GetExifInfo
 * directly. For archives, Fill gives the fields distinct values and Store returns the bytes, which
 * are loaded whole, cut short or with false lengths.
 */
#include "pictures/PictureInfoTag.h"
#include "core/Archive.h"
#include "core/DateTime.h"
#include "core/Variant.h"
#include "gui/info/GUIInfoManager.h"
#include "items/Field.h"
#include "items/FileItem.h"
#include "pictures/PictureInfoWiring.h"
#include "testsupport/MemoryArchiveFile.h"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

using testsupport::CMemoryArchiveFile;

namespace
{

// Both ends are included in the loops; 981 is the first number past the range and must answer with
// an empty text.
constexpr int FirstInfo = 900;
constexpr int LastInfo = 980;

// Makes a tag that counts as loaded but holds no picture data. The archive contains a single true
// flag, so loading takes that flag and then runs out of input. Without the flush, the byte could
// still be in the archive's buffer when file.data is read.
std::unique_ptr<CPictureInfoTag> LoadedTag()
{
  auto tag = std::make_unique<CPictureInfoTag>();
  // A tag read back from an archive is loaded without touching a file.
  CMemoryArchiveFile file;
  {
    CArchive out(&file, CArchive::store);
    bool loaded = true;
    out << loaded;
    out.FlushBuffer();
  }
  CMemoryArchiveFile in(file.data);
  CArchive ar(&in, CArchive::load);
  tag->Archive(ar);
  return tag;
}

TEST(PictureInfoTagTest, NewTagAnswersNothing)
{
  CPictureInfoTag tag;
  for (int id = FirstInfo; id <= LastInfo; ++id)
    EXPECT_EQ("", tag.GetInfo(id)) << id;
  SortItem sortable;
  tag.ToSortable(sortable, FieldDateTaken);
  EXPECT_TRUE(sortable.empty());
  EXPECT_FALSE(tag.GetDateTimeTaken().IsValid());
}

TEST(PictureInfoTagTest, SetInfoResolution)
{
  // Empty parts between commas are dropped, so ",1920,,1080," still yields two numbers. One or
  // three parts are refused and leave the label empty.
  struct Case
  {
    const char* value;
    const char* label;
  } cases[] = {{"1920,1080", "1920 x 1080"},
               {",1920,,1080,", "1920 x 1080"},
               {"1920", ""},
               {"1920,1080,3", ""},
               {"", ""}};
  for (const Case& c : cases)
  {
    CPictureInfoTag tag;
    tag.SetInfo(905, c.value);
    EXPECT_EQ(c.label, tag.GetInfo(905)) << c.value;
  }
  // Once set, every label answers: mostly empty, a few from the zeroed record.
  CPictureInfoTag tag;
  tag.SetInfo(905, "1920,1080");
  // Zero is a valid value for these four fields, so a zeroed record shows a text for each, whereas
  // the text fields and the date stay empty.
  EXPECT_EQ("Black and White", tag.GetInfo(907));
  EXPECT_EQ("Unknown", tag.GetInfo(908));
  EXPECT_EQ("No", tag.GetInfo(933));
  EXPECT_EQ("Auto", tag.GetInfo(934));
  EXPECT_EQ("", tag.GetInfo(922));
  EXPECT_EQ("", tag.GetInfo(919));
}

TEST(PictureInfoTagTest, SetInfoDateTime)
{
  CPictureInfoTag tag;
  tag.SetInfo(920, "2016:10:28 12:34:56");
  ASSERT_TRUE(tag.GetDateTimeTaken().IsValid());
  CDateTime expected;
  expected.SetDateTime(2016, 10, 28, 12, 34, 56);
  // 919 gives the date alone in the user's format, so the expected text is built by CDateTime and
  // not written out here.
  EXPECT_EQ(expected.GetAsLocalizedDate(), tag.GetInfo(919));
  SortItem sortable;
  tag.ToSortable(sortable, FieldDateTaken);
  // The sort value does not depend on the locale and runs from year to second, so comparing texts
  // puts pictures in time order.
  EXPECT_EQ("2016-10-28 12:34:56", sortable[FieldDateTaken].asString());

  // Too short, a leading blank, no real date, and a text longer than the
  // field (cut, never overrun).
  for (const char* text : {"2016:10:28", " 2016:10:28 12:34:56", "2016:13:45 12:34:56"})
  {
    CPictureInfoTag bad;
    bad.SetInfo(920, text);
    EXPECT_FALSE(bad.GetDateTimeTaken().IsValid()) << text;
    EXPECT_EQ("", bad.GetInfo(919)) << text;
  }
  CPictureInfoTag longer;
  longer.SetInfo(920, "2016:10:28 12:34:56 and a long tail beyond the field");
  // "2016:10:28 12:34:56" is 10 + 1 + 8 = 19 characters. The cut falls right behind the seconds,
  // which is why the date is still valid.
  EXPECT_EQ(19u, strlen(longer.GetExifInfo().DateTime));
  EXPECT_TRUE(longer.GetDateTimeTaken().IsValid());
}

TEST(PictureInfoTagTest, FormattedLabels)
{
  auto tag = LoadedTag();
  // A reference into the tag's own record: a value changed here shows in the next GetInfo call.
  ExifInfo& exif = tag->GetExifInfo();
  // The fraction is the rounded inverse, 1 / 0.004 = 250, and is added at 0.5 but no longer at
  // 0.6. The very short time gets four decimals in place of three, and zero means that no exposure
  // is known.
  struct Case
  {
    float exposure;
    const char* text;
  } exposures[] = {{0.5f, "0.500s (1/2)"},
                   {0.6f, "0.600s"},
                   {0.004f, "0.0040s (1/250)"},
                   {2.0f, "2.000s"},
                   {0.0f, ""}};
  for (const Case& c : exposures)
  {
    exif.ExposureTime = c.exposure;
    EXPECT_EQ(c.text, tag->GetInfo(930)) << c.exposure;
  }
  // The value is a set of bits: 1 is fired, 24 is auto mode, 64 is red eye reduction and 6 is
  // return light detected, so 95 = 64 + 24 + 6 + 1 names them all. The bit 2 alone, as in 3, adds
  // nothing to the text. -1 stands for no flash information and differs from 0, which says "No".
  struct Flash
  {
    int value;
    const char* text;
  } flashes[] = {{0, "No"},
                 {24, "No (Auto)"},
                 {1, "Yes"},
                 {3, "Yes"},
                 {25, "Yes (Auto)"},
                 {95, "Yes (Auto, red eye reduction mode, return light detected)"},
                 {-1, ""}};
  for (const Flash& f : flashes)
  {
    exif.FlashUsed = f.value;
    EXPECT_EQ(f.text, tag->GetInfo(933)) << f.value;
  }
  // 0xC4 lies among the frame markers but defines Huffman tables, so it must not be taken for a
  // coding process.
  struct Process
  {
    int value;
    const char* text;
  } processes[] = {{0xC0, "Baseline"}, {0xC2, "Progressive"}, {0xC4, "Unknown"}, {0x10, "Unknown"}};
  for (const Process& p : processes)
  {
    exif.Process = p.value;
    EXPECT_EQ(p.text, tag->GetInfo(908)) << p.value;
  }
  exif.FocalLength = 50;
  exif.FocalLength35mmEquiv = 80;
  EXPECT_EQ("50.00mm  (35mm Equivalent = 80mm)", tag->GetInfo(927));
  // A negative distance means infinity.
  exif.Distance = -1;
  EXPECT_EQ("Infinite", tag->GetInfo(928));
  exif.Orientation = 6;
  EXPECT_EQ("Right Top", tag->GetInfo(943));
  EXPECT_EQ("", tag->GetInfo(944)) << "no wide comment";
  // One byte is enough to make the wide comment count as present; the label then gives this fixed
  // text and not the content.
  exif.WideComment[0] = 'x';
  EXPECT_EQ("Illegal charset used.", tag->GetInfo(944));
  // 16-bit comments, with a character outside the basic plane.
  const char16_t wide[] = u"caf\u00e9 \U0001F600";
  // Must be set together with the bytes: as plain char text the comment would end after "c", whose
  // second byte is zero.
  exif.CommentsCharset = ExifCharsetUnicode;
  // sizeof includes the terminating zero unit, so the copy is terminated too. The last character
  // is stored as the pair D83D DE00 and has to be joined into one four-byte UTF-8 sequence, not
  // converted half by half.
  memcpy(exif.Comments, wide, sizeof(wide));
  EXPECT_EQ("caf\xc3\xa9 \xf0\x9f\x98\x80", tag->GetInfo(924));
  EXPECT_EQ("", tag->GetInfo(925));
  EXPECT_EQ("", tag->GetInfo(981));
}

TEST(PictureInfoTagTest, TranslateStringMatchesTheSlideshowGroup)
{
  // Names are matched without regard to case, as "Resolution" here and "resolution" below show,
  // and an unknown name gives 0.
  EXPECT_EQ(905, CPictureInfoTag::TranslateString("Resolution"));
  EXPECT_EQ(925, CPictureInfoTag::TranslateString("exifsoftware"));
  EXPECT_EQ(0, CPictureInfoTag::TranslateString("nosuchlabel"));
  // The skins' names reach the same ids through the info manager.
  CGUIInfoManager manager;
  for (const char* name : {"filename", "resolution", "exiftime", "cameramake", "isoequivalence",
                           "orientation", "sublocation", "iptcdate", "referenceservice"})
    EXPECT_EQ(CPictureInfoTag::TranslateString(name),
              manager.TranslateString(std::string("slideshow.") + name))
        << name;
}

// Fills the records with values that differ from the defaults, and mostly from each other, so that
// fields lost or swapped in the archive show up. The two SetInfo calls also make the tag count as
// loaded; writing to the records alone would not.
void Fill(CPictureInfoTag& tag)
{
  tag.SetInfo(920, "2016:10:28 12:34:56");
  tag.SetInfo(905, "640,480");
  ExifInfo& exif = tag.GetExifInfo();
  strcpy(exif.CameraMake, "Canon");
  strcpy(exif.CameraModel, "EOS");
  strcpy(exif.Comments, "gr\xc3\xbc\xc3\x9f"
                        "e");
  exif.CommentsCharset = ExifCharsetAscii;
  strcpy(exif.Description, "desc");
  strcpy(exif.GpsLat, "48.858222 N");
  strcpy(exif.GpsLong, "2.294500 W");
  strcpy(exif.GpsAlt, "35.50 m");
  exif.ApertureFNumber = 2.8f;
  exif.CCDWidth = 5.1f;
  exif.DigitalZoomRatio = 1.5f;
  exif.Distance = 3.2f;
  exif.ExposureBias = -0.7f;
  exif.ExposureMode = 1;
  exif.ExposureProgram = 3;
  exif.ExposureTime = 0.004f;
  exif.FlashUsed = 25;
  exif.FocalLength = 50;
  exif.FocalLength35mmEquiv = 80;
  exif.GpsInfoPresent = 1;
  exif.IsColor = 1;
  exif.ISOequivalent = 400;
  // Larger than 2147483647, so it survives only if it is handled as an unsigned number.
  exif.LargestExifOffset = 4000000000u;
  exif.LightSource = 9;
  exif.MeteringMode = 5;
  exif.NumDateTimeTags = 3;
  exif.Orientation = 6;
  exif.Process = 0xC2;
  exif.ThumbnailAtEnd = 1;
  exif.ThumbnailOffset = 12;
  exif.ThumbnailSize = 3456;
  // Negative on purpose, to check that the sign is kept.
  exif.ThumbnailSizeOffset = -5;
  exif.Whitebalance = 1;
  for (int i = 0; i < 10; ++i)
    exif.DateTimeOffsets[i] = i * 7;
  IPTCInfo& iptc = tag.GetIPTCInfo();
  // The fields get "iptc 0" to "iptc 23" in this order, so each text names the field it was
  // written to.
  int n = 0;
  for (char* field : {iptc.SupplementalCategories,
                      iptc.Keywords,
                      iptc.Caption,
                      iptc.Author,
                      iptc.Headline,
                      iptc.SpecialInstructions,
                      iptc.Category,
                      iptc.Byline,
                      iptc.BylineTitle,
                      iptc.Credit,
                      iptc.Source,
                      iptc.CopyrightNotice,
                      iptc.ObjectName,
                      iptc.City,
                      iptc.State,
                      iptc.Country,
                      iptc.TransmissionReference,
                      iptc.Date,
                      iptc.Urgency,
                      iptc.ReferenceService,
                      iptc.CountryCode,
                      iptc.TimeCreated,
                      iptc.SubLocation,
                      iptc.ImageType})
    snprintf(field, IptcFieldSize, "iptc %d", n++);
}

// The tag is not const because Archive serves both directions. The flush has to come before the
// return, since file.data is copied while the archive is still open.
std::string Store(CPictureInfoTag& tag)
{
  CMemoryArchiveFile file;
  CArchive ar(&file, CArchive::store);
  tag.Archive(ar);
  ar.FlushBuffer();
  return file.data;
}

TEST(PictureInfoTagTest, ArchiveRoundTripKeepsEveryField)
{
  auto tag = std::make_unique<CPictureInfoTag>();
  Fill(*tag);
  const std::string bytes = Store(*tag);

  auto loaded = std::make_unique<CPictureInfoTag>();
  CMemoryArchiveFile in(bytes);
  CArchive ar(&in, CArchive::load);
  loaded->Archive(ar);
  EXPECT_FALSE(ar.HasFailed());
  // The charset is not kept: Fill set ExifCharsetAscii, and -1 comes back. The comment label 924
  // must nevertheless read the same, which the loop below covers.
  EXPECT_EQ(-1, loaded->GetExifInfo().CommentsCharset);
  for (int id = 905; id <= LastInfo; ++id)
  {
    // The file's own comment and the wide comment are not archived.
    if (id == 906 || id == 944)
      continue;
    EXPECT_EQ(tag->GetInfo(id), loaded->GetInfo(id)) << id;
  }
  // The serialized form also reaches fields that have no label, such as the thumbnail offsets.
  CVariant before;
  CVariant after;
  tag->Serialize(before);
  loaded->Serialize(after);
  EXPECT_EQ(before.size(), after.size());
  for (const char* key : {"largestexifoffset", "thumbnailatend", "thumbnailoffset", "thumbnailsize",
                          "thumbnailsizeoffset", "numdatetimetags", "width", "comments", "datetime",
                          "keywords", "imagetype"})
    EXPECT_EQ(before[key].asString(), after[key].asString()) << key;
  for (unsigned int i = 0; i < 10; ++i)
    EXPECT_EQ(i * 7, after["datetimeoffsets"][i].asInteger());
  EXPECT_EQ(tag->GetDateTimeTaken(), loaded->GetDateTimeTaken());
  // Storing the loaded tag again must give the same bytes, which also covers archived fields that
  // none of the checks above names.
  EXPECT_EQ(Store(*tag), Store(*loaded));
}

TEST(PictureInfoTagTest, ShortOrOversizedArchiveKeepsWhatWasRead)
{
  auto tag = std::make_unique<CPictureInfoTag>();
  Fill(*tag);
  const std::string bytes = Store(*tag);
  // Cut after the make: the flags, the aperture and the make stay.
  const size_t cut = 2 + 4 + 4 + strlen("Canon") + 2;
  // The cut counts 2 flag bytes, 4 for the aperture, 4 for the length of the make, 5 for "Canon"
  // and 2 more, 17 in all. Those last 2 are too few for the next length, so reading fails at the
  // model.
  auto shortTag = std::make_unique<CPictureInfoTag>();
  CMemoryArchiveFile in(bytes.substr(0, cut));
  CArchive ar(&in, CArchive::load);
  shortTag->Archive(ar);
  EXPECT_TRUE(ar.HasFailed());
  EXPECT_EQ("Canon", shortTag->GetInfo(922));
  EXPECT_EQ("2.8", shortTag->GetInfo(926));
  EXPECT_EQ("", shortTag->GetInfo(923));

  // A make longer than its field is cut to 31 bytes and terminated; a length
  // far beyond the file allocates no more than the file holds.
  std::string oversized = bytes.substr(0, 6);
  // The six bytes kept are the two flags and the aperture; from here on the archive is built by
  // hand, each text as a four-byte length followed by its characters.
  const std::string make(100, 'M');
  const uint32_t length = static_cast<uint32_t>(make.size());
  oversized.append(reinterpret_cast<const char*>(&length), 4);
  oversized += make;
  // Claims more than two billion bytes while three follow, so the model cannot be read and stays
  // empty.
  const uint32_t huge = 0x7FFFFFF0u;
  oversized.append(reinterpret_cast<const char*>(&huge), 4);
  oversized += "EOS";
  auto longTag = std::make_unique<CPictureInfoTag>();
  CMemoryArchiveFile longIn(oversized);
  CArchive longAr(&longIn, CArchive::load);
  longTag->Archive(longAr);
  EXPECT_EQ(make.substr(0, 31), longTag->GetInfo(922));
  EXPECT_EQ("", longTag->GetInfo(923));
}

TEST(PictureInfoTagTest, ItemsCarryCopyAndArchiveTheirTag)
{
  // This suite has no fixture, so the test does the wiring itself before items are asked for
  // picture tags.
  WirePictureInfo();
  CFileItem item("/pictures/a.jpg", false);
  EXPECT_FALSE(item.HasPictureInfoTag());
  // Asking creates the tag on demand: the item had none a line earlier, and the pointer is not
  // null.
  ASSERT_NE(nullptr, item.GetPictureInfoTag());
  item.GetPictureInfoTag()->SetInfo(920, "2016:10:28 12:34:56");
  EXPECT_TRUE(item.HasPictureInfoTag());
  EXPECT_TRUE(item.IsPicture());

  CFileItem copy(item);
  ASSERT_TRUE(copy.HasPictureInfoTag());
  // The copy owns a tag of its own with equal content, so a change to one item does not reach the
  // other.
  EXPECT_NE(item.GetPictureInfoTag(), copy.GetPictureInfoTag());
  EXPECT_EQ(item.GetPictureInfoTag()->GetInfo(920), copy.GetPictureInfoTag()->GetInfo(920));

  SortItem sortable;
  // The item passes the request on to its tag, as the date taken is known there.
  copy.ToSortable(sortable, FieldDateTaken);
  EXPECT_EQ("2016-10-28 12:34:56", sortable[FieldDateTaken].asString());

  CMemoryArchiveFile file;
  {
    CArchive out(&file, CArchive::store);
    item.Archive(out);
    out.FlushBuffer();
  }
  CFileItem loaded;
  CMemoryArchiveFile in(file.data);
  CArchive ar(&in, CArchive::load);
  loaded.Archive(ar);
  EXPECT_FALSE(ar.HasFailed());
  ASSERT_TRUE(loaded.HasPictureInfoTag());
  EXPECT_EQ(item.GetPictureInfoTag()->GetInfo(920), loaded.GetPictureInfoTag()->GetInfo(920));

  // Reset has to drop the tag as well, or a reused item would show the data of the previous
  // picture.
  loaded.Reset();
  EXPECT_FALSE(loaded.HasPictureInfoTag());
}

} // namespace
