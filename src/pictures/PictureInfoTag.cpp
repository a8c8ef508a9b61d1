/*
 * Holds one picture's EXIF and IPTC records and turns them into display text, archive data,
 * variant values and a sort key. Load fills the records through process_jpeg, Archive restores
 * them from a cache, and SetInfo supplies the dimensions or the date from outside. Load and
 * SetInfo derive m_dateTimeTaken from the EXIF text, while Archive reads it back directly. GetInfo
 * formats a value chosen by number and gives empty text until m_isLoaded or m_isInfoSetExternally
 * is set. Archive and Serialize take the comment from it too, so they hold converted text and not
 * the raw bytes.
 */
#include "pictures/PictureInfoTag.h"

#include "core/Archive.h"
#include "core/CharsetConverter.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/lib/SlideshowInfoNames.h"
#include "items/Field.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{

// GetInfo answers numbers from 905 through 980; for others it returns empty text before reaching
// its switch.
constexpr int FirstTagInfo = 905;
constexpr int LastTagInfo = 980;
constexpr int WideCommentInfo = 944;

// The IPTC fields in the order the archive holds them.
using IptcField = char (IPTCInfo::*)[IptcFieldSize];
// Storing and loading both walk this table, so the two cannot drift apart. The order is part of
// the cache format: moving, adding or removing an entry makes existing cache files read back into
// the wrong fields. Unused is the one IPTC field left out.
constexpr IptcField IptcArchiveOrder[] = {
    &IPTCInfo::Author,
    &IPTCInfo::Byline,
    &IPTCInfo::BylineTitle,
    &IPTCInfo::Caption,
    &IPTCInfo::Category,
    &IPTCInfo::City,
    &IPTCInfo::Urgency,
    &IPTCInfo::CopyrightNotice,
    &IPTCInfo::Country,
    &IPTCInfo::CountryCode,
    &IPTCInfo::Credit,
    &IPTCInfo::Date,
    &IPTCInfo::Headline,
    &IPTCInfo::Keywords,
    &IPTCInfo::ObjectName,
    &IPTCInfo::ReferenceService,
    &IPTCInfo::Source,
    &IPTCInfo::SpecialInstructions,
    &IPTCInfo::State,
    &IPTCInfo::SupplementalCategories,
    &IPTCInfo::TransmissionReference,
    &IPTCInfo::TimeCreated,
    &IPTCInfo::SubLocation,
    &IPTCInfo::ImageType,
};

// Cuts to the field and terminates; the records never hold a full field.
void SetField(char* field, size_t capacity, const std::string& value)
{
  // One byte is kept for the terminator: 25 characters set into DateTime[20] become 19 and a NUL.
  // The capacity must be at least 1, since capacity - 1 would wrap at zero. Bytes after the
  // terminator keep their old content.
  const size_t count = std::min(value.size(), capacity - 1);
  memcpy(field, value.data(), count);
  field[count] = '\0';
}

// Takes the capacity from the array type, so it cannot disagree with the field.
template<size_t N>
void SetField(char (&field)[N], const std::string& value)
{
  SetField(field, N, value);
}

// A string of the archive read into a fixed field. The archive reads the
// bytes in bounded chunks, so a damaged length costs no more than the file.
template<size_t N>
void LoadField(CArchive& ar, char (&field)[N])
{
  std::string value;
  ar >> value;
  SetField(field, value);
}

// NUL-terminated little-endian 16-bit text in a field of `capacity` bytes.
std::string Utf16FieldToUtf8(const char* field, size_t capacity)
{
  std::u32string text;
  // Read as unsigned bytes: where plain char is signed, a byte of 0x80 or more would sign-extend
  // and spoil the combined unit.
  const auto* bytes = reinterpret_cast<const uint8_t*>(field);
  // The bound keeps both bytes of a unit inside the field, so text without a terminator ends at
  // the field's end.
  for (size_t i = 0; i + 1 < capacity; i += 2)
  {
    char32_t unit = bytes[i] | (bytes[i + 1] << 8);
    if (unit == 0)
      break;
    // A high surrogate counts only with a low one right after it. Otherwise it becomes U+FFFD and
    // i is not moved further, so the next unit is still read on its own. A high surrogate in the
    // last unit of the field fails the bound and ends up in the branch for lone halves.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < capacity)
    {
      const char32_t low = bytes[i + 2] | (bytes[i + 3] << 8);
      if (low >= 0xDC00 && low < 0xE000)
      {
        // Example: the units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
        // step of i then skips the low half, which would otherwise be read again as a lone one.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
      else
        unit = 0xFFFD;
    }
    else if (unit >= 0xD800 && unit < 0xE000)
      unit = 0xFFFD;
    text.push_back(unit);
  }
  return CCharsetConverter::Utf32ToUtf8(text);
}

std::string UnknownToUtf8(const char* field)
{
  // The converter changes its argument in place, so it gets a copy and the record keeps its raw
  // bytes.
  std::string text = field;
  CCharsetConverter::UnknownToUtf8(text);
  return text;
}

// Codes without a case, such as 0xC4, 0xC8, 0xCC and the 0 of a cleared record, read as "Unknown",
// so this row is never empty for a loaded tag.
const char* ProcessText(int process)
{
  switch (process)
  {
    case 0xC0:
      return "Baseline";
    case 0xC1:
      return "Extended sequential";
    case 0xC2:
      return "Progressive";
    case 0xC3:
      return "Lossless";
    case 0xC5:
      return "Differential sequential";
    case 0xC6:
      return "Differential progressive";
    case 0xC7:
      return "Differential lossless";
    case 0xC9:
      return "Extended sequential, arithmetic coding";
    case 0xCA:
      return "Progressive, arithmetic coding";
    case 0xCB:
      return "Lossless, arithmetic coding";
    case 0xCD:
      return "Differential sequential, arithmetic coding";
    case 0xCE:
      return "Differential progressive, arithmetic coding";
    case 0xCF:
      return "Differential lossless, arithmetic coding";
    default:
      return "Unknown";
  }
}

const char* ExposureProgramText(int program)
{
  static const char* const texts[] = {"Manual",
                                      "Program (Auto)",
                                      "Aperture priority (Semi-Auto)",
                                      "Shutter priority (semi-auto)",
                                      "Creative Program (based towards depth of field)",
                                      "Action program (based towards fast shutter speed)",
                                      "Portrait Mode",
                                      "Landscape Mode"};
  // Programs count from 1, hence the shift: 3 picks texts[2], "Aperture priority (Semi-Auto)". The
  // range check turns 0, the value after Reset, and odd values from a file into empty text rather
  // than a read outside the table.
  return program >= 1 && program <= 8 ? texts[program - 1] : "";
}

const char* OrientationText(int orientation)
{
  static const char* const texts[] = {"Top Left", "Top Right", "Bottom Right", "Bottom Left",
                                      "Left Top", "Right Top", "Right Bottom", "Left Bottom"};
  // The same shift by one: 6 picks texts[5], "Right Top".
  return orientation >= 1 && orientation <= 8 ? texts[orientation - 1] : "";
}

std::string FlashText(int flash)
{
  // Load presets the field to -1, so a negative value means that the file has no flash tag,
  // whereas 0 means "No".
  if (flash < 0)
    return "";
  // The lowest bit tells whether the flash fired: 16 gives "No" and 24 "No (Auto)". Odd values
  // without a case below, such as 1, still give a plain "Yes".
  if ((flash & 1) == 0)
    return flash == 24 ? "No (Auto)" : "No";
  switch (flash)
  {
    case 5:
      return "Yes (Strobe light not detected)";
    case 7:
      return "Yes (Strobe light detected)";
    case 9:
      return "Yes (Manual)";
    case 13:
      return "Yes (Manual, return light not detected)";
    case 15:
      return "Yes (Manual, return light detected)";
    case 25:
      return "Yes (Auto)";
    case 29:
      return "Yes (Auto, return light not detected)";
    case 31:
      return "Yes (Auto, return light detected)";
    case 65:
      return "Yes (Red eye reduction mode)";
    case 69:
      return "Yes (Red eye reduction mode return light not detected)";
    case 71:
      return "Yes (Red eye reduction mode return light detected)";
    case 73:
      return "Yes (Manual, red eye reduction mode)";
    case 77:
      return "Yes (Manual, red eye reduction mode, return light not detected)";
    case 79:
      return "Yes (Manual, red eye reduction mode, return light detected)";
    case 89:
      return "Yes (Auto, red eye reduction mode)";
    case 93:
      return "Yes (Auto, red eye reduction mode, return light not detected)";
    case 95:
      return "Yes (Auto, red eye reduction mode, return light detected)";
    default:
      return "Yes";
  }
}

std::string ExposureTimeText(float time)
{
  // Zero means no value, and returning here also keeps 1 / time below from dividing by zero.
  if (time == 0.0f)
    return "";
  // Times under a hundredth of a second get a fourth decimal, and those up to half a second also a
  // fraction, where adding 0.5 rounds to the nearest whole number. 0.004 gives "0.0040s (1/250)",
  // 0.0167 gives "0.017s (1/60)" and 2 gives "2.000s".
  std::string text = time < 0.01f ? TextUtils::Format("%6.4fs", time)
                                  : TextUtils::Format("%5.3fs", time);
  if (time <= 0.5f)
    text += TextUtils::Format(" (1/%d)", static_cast<int>(0.5 + 1 / time));
  return text;
}

// A fixed-position number of the EXIF date-time text, read as a C decimal
// conversion stops at the first non-digit.
int DatePart(const char* text, size_t at, size_t length)
{
  // The text must reach past `at`; ConvertDateTime makes sure of it with its check for 19
  // characters, as its last part is characters 17 and 18. A part that does not start with a number
  // gives 0.
  return atoi(std::string(text + at, length).c_str());
}

} // namespace

CPictureInfoTag& CPictureInfoTag::operator=(const CPictureInfoTag& tag)
{
  // Self-assignment must leave here, because memcpy does not allow overlapping ranges. The records
  // hold plain arrays and numbers without pointers, so copying their bytes is a full copy.
  if (this == &tag)
    return *this;
  memcpy(&m_exifInfo, &tag.m_exifInfo, sizeof(m_exifInfo));
  memcpy(&m_iptcInfo, &tag.m_iptcInfo, sizeof(m_iptcInfo));
  m_isLoaded = tag.m_isLoaded;
  m_isInfoSetExternally = tag.m_isInfoSetExternally;
  m_dateTimeTaken = tag.m_dateTimeTaken;
  return *this;
}

// Makes texts empty and numbers 0. Load presets just three fields and clears nothing else, so a
// tag reused for another file needs this first, or fields which that file lacks keep the previous
// picture's values.
void CPictureInfoTag::Reset()
{
  memset(&m_exifInfo, 0, sizeof(m_exifInfo));
  memset(&m_iptcInfo, 0, sizeof(m_iptcInfo));
  m_isLoaded = false;
  m_isInfoSetExternally = false;
  m_dateTimeTaken.Reset();
}

bool CPictureInfoTag::Load(const std::string& path)
{
  // Cleared first, so that an empty path or a failed read leaves the tag marked as not loaded. An
  // empty path changes nothing else.
  m_isLoaded = false;
  if (path.empty())
    return false;
  // The reader leaves the fields of tags the file lacks as they are; for
  // these a zero names a setting, so they start as absent.
  m_exifInfo.FlashUsed = -1;
  m_exifInfo.Whitebalance = -1;
  m_exifInfo.ExposureMode = -1;
  if (process_jpeg(path.c_str(), &m_exifInfo, &m_iptcInfo))
    m_isLoaded = true;
  // Runs after a failed read too, and works on whatever DateTime text the record then holds.
  ConvertDateTime();
  return m_isLoaded;
}

// The archive holds bare values without names, so the loading half must read the same types in the
// same order as the storing half writes them. A field added or moved in one half needs the same
// change in the other, and cache files written before it no longer line up.
void CPictureInfoTag::Archive(CArchive& ar)
{
  if (ar.IsStoring())
  {
    ar << m_isLoaded;
    ar << m_isInfoSetExternally;
    ar << m_exifInfo.ApertureFNumber;
    ar << std::string(m_exifInfo.CameraMake);
    ar << std::string(m_exifInfo.CameraModel);
    ar << m_exifInfo.CCDWidth;
    // The comment is stored as converted text. Its raw form may be 16-bit text, where "A" is the
    // bytes 41 00, and a std::string built from that would end after the first letter.
    ar << GetInfo(924);
    ar << std::string(m_exifInfo.Description);
    ar << std::string(m_exifInfo.DateTime);
    for (int offset : m_exifInfo.DateTimeOffsets)
      ar << offset;
    ar << m_exifInfo.DigitalZoomRatio;
    ar << m_exifInfo.Distance;
    ar << m_exifInfo.ExposureBias;
    ar << m_exifInfo.ExposureMode;
    ar << m_exifInfo.ExposureProgram;
    ar << m_exifInfo.ExposureTime;
    ar << m_exifInfo.FlashUsed;
    ar << m_exifInfo.FocalLength;
    ar << m_exifInfo.FocalLength35mmEquiv;
    ar << m_exifInfo.GpsInfoPresent;
    ar << std::string(m_exifInfo.GpsAlt);
    ar << std::string(m_exifInfo.GpsLat);
    ar << std::string(m_exifInfo.GpsLong);
    ar << m_exifInfo.Height;
    ar << m_exifInfo.IsColor;
    ar << m_exifInfo.ISOequivalent;
    // Cast to unsigned int because the loading half reads these offsets through a variable of that
    // type.
    ar << static_cast<unsigned int>(m_exifInfo.LargestExifOffset);
    ar << m_exifInfo.LightSource;
    ar << m_exifInfo.MeteringMode;
    ar << m_exifInfo.NumDateTimeTags;
    ar << m_exifInfo.Orientation;
    ar << m_exifInfo.Process;
    ar << m_exifInfo.ThumbnailAtEnd;
    ar << static_cast<unsigned int>(m_exifInfo.ThumbnailOffset);
    ar << static_cast<unsigned int>(m_exifInfo.ThumbnailSize);
    ar << m_exifInfo.ThumbnailSizeOffset;
    ar << m_exifInfo.Whitebalance;
    ar << m_exifInfo.Width;
    ar << m_dateTimeTaken;
    for (const IptcField field : IptcArchiveOrder)
      ar << std::string(m_iptcInfo.*field);
    return;
  }
  // A short archive fails and reads zeros from there on; what came before
  // stays as read.
  ar >> m_isLoaded;
  ar >> m_isInfoSetExternally;
  ar >> m_exifInfo.ApertureFNumber;
  LoadField(ar, m_exifInfo.CameraMake);
  LoadField(ar, m_exifInfo.CameraModel);
  ar >> m_exifInfo.CCDWidth;
  LoadField(ar, m_exifInfo.Comments);
  // The archived comment is already converted, so the charset must not stay ExifCharsetUnicode:
  // GetInfo would then pair its bytes into 16-bit units. With -1 it takes the UnknownToUtf8
  // branch.
  m_exifInfo.CommentsCharset = -1;
  LoadField(ar, m_exifInfo.Description);
  LoadField(ar, m_exifInfo.DateTime);
  for (int& offset : m_exifInfo.DateTimeOffsets)
    ar >> offset;
  ar >> m_exifInfo.DigitalZoomRatio;
  ar >> m_exifInfo.Distance;
  ar >> m_exifInfo.ExposureBias;
  ar >> m_exifInfo.ExposureMode;
  ar >> m_exifInfo.ExposureProgram;
  ar >> m_exifInfo.ExposureTime;
  ar >> m_exifInfo.FlashUsed;
  ar >> m_exifInfo.FocalLength;
  ar >> m_exifInfo.FocalLength35mmEquiv;
  ar >> m_exifInfo.GpsInfoPresent;
  LoadField(ar, m_exifInfo.GpsAlt);
  LoadField(ar, m_exifInfo.GpsLat);
  LoadField(ar, m_exifInfo.GpsLong);
  ar >> m_exifInfo.Height;
  ar >> m_exifInfo.IsColor;
  ar >> m_exifInfo.ISOequivalent;
  // Shared by the three unsigned fields below; each read must be copied out before the next one
  // overwrites it.
  unsigned int value = 0;
  ar >> value;
  m_exifInfo.LargestExifOffset = value;
  ar >> m_exifInfo.LightSource;
  ar >> m_exifInfo.MeteringMode;
  ar >> m_exifInfo.NumDateTimeTags;
  ar >> m_exifInfo.Orientation;
  ar >> m_exifInfo.Process;
  ar >> m_exifInfo.ThumbnailAtEnd;
  ar >> value;
  m_exifInfo.ThumbnailOffset = value;
  ar >> value;
  m_exifInfo.ThumbnailSize = value;
  ar >> m_exifInfo.ThumbnailSizeOffset;
  ar >> m_exifInfo.Whitebalance;
  ar >> m_exifInfo.Width;
  // The date is restored as stored, so there is no call to ConvertDateTime on this path.
  ar >> m_dateTimeTaken;
  for (const IptcField field : IptcArchiveOrder)
  {
    std::string text;
    ar >> text;
    // Texts of 256 bytes or more are cut to 255 here.
    SetField(m_iptcInfo.*field, text);
  }
}

// Writes raw numbers where GetInfo writes formatted text, so a missing flash, white balance or
// exposure mode shows as the -1 that Load set. The loaded flags are not checked here; they matter
// just for the comment, which comes from GetInfo and is empty while neither is set.
void CPictureInfoTag::Serialize(CVariant& value) const
{
  const ExifInfo& exif = m_exifInfo;
  value["aperturefnumber"] = static_cast<double>(exif.ApertureFNumber);
  value["cameramake"] = std::string(exif.CameraMake);
  value["cameramodel"] = std::string(exif.CameraModel);
  value["ccdwidth"] = static_cast<double>(exif.CCDWidth);
  value["comments"] = GetInfo(924);
  value["description"] = std::string(exif.Description);
  value["datetime"] = std::string(exif.DateTime);
  CVariant offsets(CVariant::VariantTypeArray);
  // Stores the whole array of ten, not just the first NumDateTimeTags entries.
  for (int offset : exif.DateTimeOffsets)
    offsets.push_back(static_cast<int64_t>(offset));
  value["datetimeoffsets"] = offsets;
  value["digitalzoomratio"] = static_cast<double>(exif.DigitalZoomRatio);
  value["distance"] = static_cast<double>(exif.Distance);
  value["exposurebias"] = static_cast<double>(exif.ExposureBias);
  value["exposuremode"] = static_cast<int64_t>(exif.ExposureMode);
  value["exposureprogram"] = static_cast<int64_t>(exif.ExposureProgram);
  value["exposuretime"] = static_cast<double>(exif.ExposureTime);
  value["flashused"] = static_cast<int64_t>(exif.FlashUsed);
  value["focallength"] = static_cast<double>(exif.FocalLength);
  value["focallength35mmequiv"] = static_cast<int64_t>(exif.FocalLength35mmEquiv);
  value["gpsinfopresent"] = static_cast<int64_t>(exif.GpsInfoPresent);
  value["gpsinfo"]["alt"] = std::string(exif.GpsAlt);
  value["gpsinfo"]["lat"] = std::string(exif.GpsLat);
  value["gpsinfo"]["long"] = std::string(exif.GpsLong);
  value["height"] = static_cast<int64_t>(exif.Height);
  value["iscolor"] = static_cast<int64_t>(exif.IsColor);
  value["isoequivalent"] = static_cast<int64_t>(exif.ISOequivalent);
  value["largestexifoffset"] = static_cast<uint64_t>(exif.LargestExifOffset);
  value["lightsource"] = static_cast<int64_t>(exif.LightSource);
  value["meteringmode"] = static_cast<int64_t>(exif.MeteringMode);
  value["numdatetimetags"] = static_cast<int64_t>(exif.NumDateTimeTags);
  value["orientation"] = static_cast<int64_t>(exif.Orientation);
  value["process"] = static_cast<int64_t>(exif.Process);
  // Whether plain char is signed depends on the platform; going through signed char makes the byte
  // 0xFF read as -1 on all of them.
  value["thumbnailatend"] = static_cast<int64_t>(static_cast<signed char>(exif.ThumbnailAtEnd));
  value["thumbnailoffset"] = static_cast<uint64_t>(exif.ThumbnailOffset);
  value["thumbnailsize"] = static_cast<uint64_t>(exif.ThumbnailSize);
  value["thumbnailsizeoffset"] = static_cast<int64_t>(exif.ThumbnailSizeOffset);
  value["whitebalance"] = static_cast<int64_t>(exif.Whitebalance);
  value["width"] = static_cast<int64_t>(exif.Width);

  const IPTCInfo& iptc = m_iptcInfo;
  const std::pair<const char*, const char*> fields[] = {
      {"author", iptc.Author},
      {"byline", iptc.Byline},
      {"bylinetitle", iptc.BylineTitle},
      {"caption", iptc.Caption},
      {"category", iptc.Category},
      {"city", iptc.City},
      {"urgency", iptc.Urgency},
      {"copyrightnotice", iptc.CopyrightNotice},
      {"country", iptc.Country},
      {"countrycode", iptc.CountryCode},
      {"credit", iptc.Credit},
      {"date", iptc.Date},
      {"headline", iptc.Headline},
      {"keywords", iptc.Keywords},
      {"objectname", iptc.ObjectName},
      {"referenceservice", iptc.ReferenceService},
      {"source", iptc.Source},
      {"specialinstructions", iptc.SpecialInstructions},
      {"state", iptc.State},
      {"supplementalcategories", iptc.SupplementalCategories},
      {"transmissionreference", iptc.TransmissionReference},
      {"timecreated", iptc.TimeCreated},
      {"sublocation", iptc.SubLocation},
      {"imagetype", iptc.ImageType},
  };
  // The table holds pointers into the record, and std::string copies each text, so the variant
  // does not depend on this tag's lifetime.
  for (const auto& [key, field] : fields)
    value[key] = std::string(field);
}

void CPictureInfoTag::ToSortable(SortItem& sortable, Field field) const
{
  // Without a valid date, or for another field, the sortable stays as it was passed in; no empty
  // key is added.
  if (field == FieldDateTaken && m_dateTimeTaken.IsValid())
    sortable[FieldDateTaken] = m_dateTimeTaken.GetAsDBDateTime();
}

// Empty text stands for "no value" throughout, including for numbers inside the range that have no
// case, such as 925. Texts are returned as copies, so a later change of the tag does not affect
// them.
std::string CPictureInfoTag::GetInfo(int info) const
{
  // Either flag is enough: SetInfo can give a size or date to a tag that never read a file.
  if (!m_isLoaded && !m_isInfoSetExternally)
    return "";
  if (info < FirstTagInfo || info > LastTagInfo)
    return "";
  const ExifInfo& exif = m_exifInfo;
  const IPTCInfo& iptc = m_iptcInfo;
  switch (info)
  {
    case 905:
      return TextUtils::Format("%d x %d", exif.Width, exif.Height);
    case 906:
      return UnknownToUtf8(exif.SlideComment);
    case 907:
      return exif.IsColor == 0 ? "Black and White" : "Colour";
    case 908:
      return ProcessText(exif.Process);
    case 917:
      // This and the next three cases format the parsed m_dateTimeTaken, not the EXIF text, so a
      // text that ConvertDateTime rejects is not shown as it stands.
      return m_dateTimeTaken.IsValid() ? m_dateTimeTaken.GetAsLocalizedDate(true) : "";
    case 918:
      return m_dateTimeTaken.IsValid() ? m_dateTimeTaken.GetAsLocalizedDateTime(true, true) : "";
    case 919:
      return m_dateTimeTaken.IsValid() ? m_dateTimeTaken.GetAsLocalizedDate() : "";
    case 920:
      return m_dateTimeTaken.IsValid() ? m_dateTimeTaken.GetAsLocalizedDateTime(false, true) : "";
    case 921:
      return exif.Description;
    case 922:
      return exif.CameraMake;
    case 923:
      return exif.CameraModel;
    case 924:
      // Only a comment straight from the picture file can be 16-bit here; one from the archive has
      // charset -1 and takes the other branch.
      if (exif.CommentsCharset == ExifCharsetUnicode)
        return Utf16FieldToUtf8(exif.Comments, sizeof(exif.Comments));
      return UnknownToUtf8(exif.Comments);
    case 926:
      return exif.ApertureFNumber != 0.0f ? TextUtils::Format("%3.1f", exif.ApertureFNumber) : "";
    case 927:
    {
      // The 35mm part is added only to a known focal length: 50 with an equivalent of 75 gives
      // "50.00mm  (35mm Equivalent = 75mm)", and an equivalent alone gives nothing.
      if (exif.FocalLength == 0.0f)
        return "";
      std::string text = TextUtils::Format("%4.2fmm", exif.FocalLength);
      if (exif.FocalLength35mmEquiv != 0)
        text += TextUtils::Format("  (35mm Equivalent = %umm)",
                                  static_cast<unsigned int>(exif.FocalLength35mmEquiv));
      return text;
    }
    case 928:
      // The sign carries meaning: negative is infinity, 0 is no value, and 2.5 gives "2.50m".
      if (exif.Distance < 0)
        return "Infinite";
      return exif.Distance > 0 ? TextUtils::Format("%4.2fm", exif.Distance) : "";
    case 929:
      return ExposureProgramText(exif.ExposureProgram);
    case 930:
      return ExposureTimeText(exif.ExposureTime);
    case 931:
      return exif.ExposureBias != 0.0f ? TextUtils::Format("%4.2f EV", exif.ExposureBias) : "";
    case 932:
      // 0 is a real mode here, so a missing tag is told apart by the -1 from Load, which falls to
      // the default.
      switch (exif.ExposureMode)
      {
        case 0:
          return "Automatic";
        case 1:
          return "Manual";
        case 2:
          return "Auto bracketing";
        default:
          return "";
      }
    case 933:
      return FlashText(exif.FlashUsed);
    case 934:
      // As with the exposure mode, 0 is a setting and the preset -1 means that the tag is missing.
      if (exif.Whitebalance < 0)
        return "";
      return exif.Whitebalance == 0 ? "Auto" : "Manual";
    case 935:
      switch (exif.LightSource)
      {
        case 1:
          return "Daylight";
        case 2:
          return "Fluorescent";
        case 3:
          return "Incandescent";
        case 4:
          return "Flash";
        case 9:
          return "Fine Weather";
        case 11:
          return "Shade";
        default:
          return "";
      }
    case 936:
      switch (exif.MeteringMode)
      {
        case 2:
          return "Center weight";
        case 3:
          return "Spot";
        case 5:
          return "Matrix";
        default:
          return "";
      }
    case 937:
      return exif.ISOequivalent != 0 ? TextUtils::Format("%2d", exif.ISOequivalent) : "";
    case 938:
      return exif.DigitalZoomRatio != 0.0f ? TextUtils::Format("%1.3fx", exif.DigitalZoomRatio)
                                           : "";
    case 939:
      return exif.CCDWidth != 0.0f ? TextUtils::Format("%4.2fmm", exif.CCDWidth) : "";
    case 940:
      return exif.GpsLat;
    case 941:
      return exif.GpsLong;
    case 942:
      return exif.GpsAlt;
    case 943:
      return OrientationText(exif.Orientation);
    // Both leading bytes must be zero for the comment to count as empty, since a 16-bit character
    // may have a zero low byte: U+0100 is stored as 00 01.
    case WideCommentInfo:
      // A file without the comment shows no row for it.
      if (exif.WideComment[0] == '\0' && exif.WideComment[1] == '\0')
        return "";
      if (exif.WideCommentCharset == ExifCharsetUnicode)
        return Utf16FieldToUtf8(exif.WideComment, sizeof(exif.WideComment));
      return "Illegal charset used.";
    case 957:
      // The IPTC texts from here on are returned byte for byte, without the charset conversion
      // that the comments get.
      return iptc.SubLocation;
    case 958:
      return iptc.ImageType;
    case 959:
      return iptc.TimeCreated;
    case 960:
      return iptc.SupplementalCategories;
    case 961:
      return iptc.Keywords;
    case 962:
      return iptc.Caption;
    case 963:
      return iptc.Author;
    case 964:
      return iptc.Headline;
    case 965:
      return iptc.SpecialInstructions;
    case 966:
      return iptc.Category;
    case 967:
      return iptc.Byline;
    case 968:
      return iptc.BylineTitle;
    case 969:
      return iptc.Credit;
    case 970:
      return iptc.Source;
    case 971:
      return iptc.CopyrightNotice;
    case 972:
      return iptc.ObjectName;
    case 973:
      return iptc.City;
    case 974:
      return iptc.State;
    case 975:
      return iptc.Country;
    case 976:
      return iptc.TransmissionReference;
    case 977:
      return iptc.Date;
    case 978:
      return iptc.Urgency;
    case 979:
      return iptc.CountryCode;
    case 980:
      return iptc.ReferenceService;
    default:
      return "";
  }
}

// Takes 905, the dimensions, and 920, the date and time; other numbers are ignored and set no
// flag. m_isLoaded is left alone in both cases.
void CPictureInfoTag::SetInfo(int info, const std::string& value)
{
  if (info == 905)
  {
    // Expects "1920,1080", which is not the "1920 x 1080" that GetInfo returns. Empty pieces are
    // dropped, so "1920,,1080" works too, while one or three numbers leave the tag unchanged. atoi
    // turns a piece that is not a number into 0.
    const std::vector<std::string> pieces = TextUtils::Split(value, ",");
    std::vector<std::string> dimensions;
    for (const std::string& piece : pieces)
      if (!piece.empty())
        dimensions.push_back(piece);
    if (dimensions.size() != 2)
      return;
    m_exifInfo.Width = atoi(dimensions[0].c_str());
    m_exifInfo.Height = atoi(dimensions[1].c_str());
    m_isInfoSetExternally = true;
    return;
  }
  if (info == 920)
  {
    // Cut to the field: a longer text still holds the date at its start.
    SetField(m_exifInfo.DateTime, value);
    // Set even if the text turns out not to hold a date; m_dateTimeTaken then keeps its earlier
    // value.
    m_isInfoSetExternally = true;
    ConvertDateTime();
  }
}

// The first entry that matches wins, in any letter case. An unknown name gives 0, which lies
// outside GetInfo's range and so leads to empty text there.
int CPictureInfoTag::TranslateString(const std::string& name)
{
  for (const GUIINFO::InfoName& entry : GUIINFO::SlideshowPictureLabels)
    if (TextUtils::EqualsNoCase(name, std::string(entry.name)))
      return entry.id;
  return 0;
}

void CPictureInfoTag::ConvertDateTime()
{
  const char* text = m_exifInfo.DateTime;
  // A full text has exactly 19 characters, which is all that DateTime[20] can hold beside its
  // terminator. strnlen stays inside the field even if the terminator is missing. Shorter texts
  // and those starting with a space return early and leave m_dateTimeTaken unchanged.
  if (strnlen(text, sizeof(m_exifInfo.DateTime)) < 19 || text[0] == ' ')
    return;
  // The parts sit at fixed positions and the separators between them are not checked: "2021:07:04
  // 18:30:05" gives 2021, 7, 4, 18, 30 and 5.
  m_dateTimeTaken.SetDateTime(DatePart(text, 0, 4), DatePart(text, 5, 2), DatePart(text, 8, 2),
                              DatePart(text, 11, 2), DatePart(text, 14, 2), DatePart(text, 17, 2));
}
