/*
 * Fills an ExifInfo and an IPTCInfo from the segments that stand before a JPEG's image data.
 * process_jpeg reads the head of a file and passes it to ProcessJpegData, which can also be given
 * a buffer directly. That function cuts the bytes into segments and picks a reader by marker: Exif
 * through libexif, Photoshop resources with IPTC records inside, a plain comment, or the frame
 * size. Segments point into the caller's buffer, while what is kept is copied into the two
 * structs. Fields for which nothing readable is found stay as the caller passed them in.
 */
#include "pictures/ExifInfo.h"

#include "core/TextUtils.h"
#include "filesystem/File.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

namespace
{

// Every segment before the image data is at most 64 KiB; a file with more
// header than this is not one we read.
constexpr size_t MaxHeaderBytes = 16 * 1024 * 1024;
constexpr size_t MaxDateTimeTags = 10;

// A view of one segment's payload, without the marker and the two length bytes. It owns nothing
// and is valid only while the buffer it was cut from stays unchanged.
struct Segment
{
  uint8_t marker;
  const uint8_t* data;
  size_t size;
};

// The caller checks that both bytes are there. JPEG, IPTC and Photoshop lengths are big-endian
// whatever order the Exif block uses: 0x01 0x02 gives 258.
uint16_t Read16BE(const uint8_t* p)
{
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// The bytes are widened to unsigned before the shift, since a top byte of 0x80 or more would not
// fit a signed int.
uint32_t Read32BE(const uint8_t* p)
{
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Copies at most capacity - 1 bytes, up to the first NUL, and terminates.
void CopyText(char* target, size_t capacity, const void* source, size_t length)
{
  const char* text = static_cast<const char*>(source);
  // capacity must be at least 1, as 0 would wrap to a huge count. The search for a NUL covers only
  // the bytes that fit, so the source needs no terminator. With capacity 4, "Tokyo" becomes "Tok".
  const size_t used = std::min(length, capacity - 1);
  const char* end = static_cast<const char*>(memchr(text, '\0', used));
  const size_t count = end != nullptr ? static_cast<size_t>(end - text) : used;
  memcpy(target, text, count);
  target[count] = '\0';
}

void CopyText(char* target, size_t capacity, const std::string& text)
{
  CopyText(target, capacity, text.data(), text.size());
}

// 16-bit text into a field that ends in a 16-bit NUL, as little-endian.
void CopyWideText(char* target, size_t capacity, const uint8_t* source, size_t length,
                  bool bigEndian)
{
  // One unit is kept back for the two-byte terminator, so capacity must be at least 2, and an odd
  // last source byte is dropped. With capacity 8 and 9 source bytes this is min(4, 3): three
  // units, and the terminator fills bytes 6 and 7.
  size_t units = std::min(length / 2, capacity / 2 - 1);
  size_t i = 0;
  for (; i < units; ++i)
  {
    const uint8_t first = source[2 * i];
    const uint8_t second = source[2 * i + 1];
    if (first == 0 && second == 0)
      break;
    // Big-endian 0x00 0x41 is stored as 0x41 0x00; little-endian pairs pass unchanged.
    target[2 * i] = static_cast<char>(bigEndian ? second : first);
    target[2 * i + 1] = static_cast<char>(bigEndian ? first : second);
  }
  target[2 * i] = '\0';
  target[2 * i + 1] = '\0';
}

// Walks from marker to marker and stops quietly at the first thing that does not fit, so a cut or
// damaged header still gives the segments before that point. Data that does not begin with FF D8
// gives an empty list.
std::vector<Segment> HeaderSegments(const uint8_t* data, size_t size)
{
  std::vector<Segment> segments;
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
    return segments;
  size_t pos = 2;
  while (pos + 2 <= size)
  {
    if (data[pos] != 0xFF)
      break;
    // Fill bytes of 0xFF may precede a marker; the first byte that differs is the marker itself.
    while (pos < size && data[pos] == 0xFF)
      ++pos;
    if (pos >= size)
      break;
    const uint8_t marker = data[pos++];
    // End of image or start of scan. After the latter comes compressed data, which has no segment
    // lengths to follow.
    if (marker == 0xD9 || marker == 0xDA)
      break;
    // Restart markers and 0x01 stand alone, so the bytes after them must not be read as a length.
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
      continue;
    if (pos + 2 > size)
      break;
    // The length counts its own two bytes, hence the minimum of 2. FF E1 00 10 gives 16: the
    // payload is the 14 bytes from pos + 2, and the next marker is looked for 16 bytes past pos.
    const size_t length = Read16BE(data + pos);
    if (length < 2 || length > size - pos)
      break;
    segments.push_back({marker, data + pos + 2, length - 2});
    pos += length;
  }
  return segments;
}

// Moves values from a loaded ExifData into an ExifInfo. Both must outlive the reader, which frees
// neither. The converters accept a missing entry, return false and leave the target as it was,
// which lets Read go through its tags without testing for each one.
class CExifReader
{
public:
  CExifReader(ExifData* data, ExifInfo& info) : m_data(data), m_info(info)
  {
    // libexif leaves entry data in the byte order of the file, so its numeric getters have to be
    // told that order.
    m_order = exif_data_get_byte_order(data);
  }

  void Read(size_t segmentSize);

private:
  ExifEntry* Entry(ExifIfd ifd, int tag) const
  {
    return exif_content_get_entry(m_data->ifd[ifd], static_cast<ExifTag>(tag));
  }
  // A tag present in both directories is taken from the main one.
  ExifEntry* AnyEntry(int tag) const
  {
    for (ExifIfd ifd : {EXIF_IFD_0, EXIF_IFD_EXIF})
      if (ExifEntry* entry = Entry(ifd, tag))
        return entry;
    return nullptr;
  }
  bool Integer(ExifEntry* entry, int32_t& value) const;
  bool Number(ExifEntry* entry, double& value, unsigned int index = 0) const;
  bool Number(int tag, double& value) const { return Number(AnyEntry(tag), value); }
  bool Integer(int tag, int32_t& value) const { return Integer(AnyEntry(tag), value); }
  bool Text(ExifEntry* entry, char* target, size_t capacity) const;
  void ReadComment(ExifEntry* entry);
  bool Coordinate(int valueTag, int refTag, char negative, double& value, char& ref) const;
  void ReadGps();

  ExifData* m_data;
  ExifInfo& m_info;
  ExifByteOrder m_order;
};

// Reads the first component only, and only from whole-number formats; rationals and text give
// false. The format decides the sign: the bytes FF FF are 65535 as SHORT and -1 as SSHORT.
bool CExifReader::Integer(ExifEntry* entry, int32_t& value) const
{
  if (entry == nullptr || entry->data == nullptr || entry->components == 0)
    return false;
  const size_t unit = exif_format_get_size(entry->format);
  // The getters read without a bound of their own, so the component count alone is not enough and
  // the byte size is checked too.
  if (unit == 0 || entry->size < unit)
    return false;
  switch (entry->format)
  {
    case EXIF_FORMAT_BYTE:
      value = entry->data[0];
      return true;
    case EXIF_FORMAT_SHORT:
      value = exif_get_short(entry->data, m_order);
      return true;
    case EXIF_FORMAT_SSHORT:
      value = exif_get_sshort(entry->data, m_order);
      return true;
    case EXIF_FORMAT_LONG:
      value = static_cast<int32_t>(exif_get_long(entry->data, m_order));
      return true;
    case EXIF_FORMAT_SLONG:
      value = exif_get_slong(entry->data, m_order);
      return true;
    default:
      return false;
  }
}

// Rationals can be read at any index the entry holds, whole numbers only at index 0, by way of
// Integer. An exposure time stored as 1/125 gives 0.008.
bool CExifReader::Number(ExifEntry* entry, double& value, unsigned int index) const
{
  if (entry == nullptr || entry->data == nullptr || index >= entry->components)
    return false;
  const size_t unit = exif_format_get_size(entry->format);
  // For the seconds of a coordinate, index 2 with 8-byte rationals, the entry must hold at least
  // 24 bytes.
  if (unit == 0 || entry->size < unit * (index + 1))
    return false;
  const unsigned char* at = entry->data + unit * index;
  if (entry->format == EXIF_FORMAT_RATIONAL)
  {
    const ExifRational r = exif_get_rational(at, m_order);
    // Rejected so that no infinity or NaN reaches the float fields or the GPS texts.
    if (r.denominator == 0)
      return false;
    value = static_cast<double>(r.numerator) / r.denominator;
    return true;
  }
  if (entry->format == EXIF_FORMAT_SRATIONAL)
  {
    const ExifSRational r = exif_get_srational(at, m_order);
    if (r.denominator == 0)
      return false;
    value = static_cast<double>(r.numerator) / r.denominator;
    return true;
  }
  int32_t integer = 0;
  if (index != 0 || !Integer(entry, integer))
    return false;
  value = integer;
  return true;
}

bool CExifReader::Text(ExifEntry* entry, char* target, size_t capacity) const
{
  if (entry == nullptr || entry->data == nullptr || entry->size == 0)
    return false;
  std::string text;
  // This copy ends the text at its first NUL and cuts it to the field; trailing blanks are then
  // trimmed from the result, which is written back over it.
  CopyText(target, capacity, entry->data, entry->size);
  text = target;
  TextUtils::TrimRight(text);
  CopyText(target, capacity, text);
  return true;
}

// A user comment opens with an 8-byte character code, and the text follows. Shorter entries are
// ignored, while an unrecognised code still keeps the text and marks its charset as unknown.
void CExifReader::ReadComment(ExifEntry* entry)
{
  if (entry == nullptr || entry->data == nullptr || entry->size < 8)
    return;
  const uint8_t* code = entry->data;
  const uint8_t* text = entry->data + 8;
  const size_t length = entry->size - 8;
  // Two-byte text must leave before the shared path below: CopyText stops at the first zero byte,
  // which for a Latin letter is already in the first unit. The units are in the byte order of the
  // Exif block.
  if (memcmp(code, "UNICODE\0", 8) == 0)
  {
    m_info.CommentsCharset = ExifCharsetUnicode;
    CopyWideText(m_info.Comments, sizeof(m_info.Comments), text, length,
                 m_order == EXIF_BYTE_ORDER_MOTOROLA);
    return;
  }
  if (memcmp(code, "ASCII\0\0\0", 8) == 0)
    m_info.CommentsCharset = ExifCharsetAscii;
  else if (memcmp(code, "JIS\0\0\0\0\0", 8) == 0)
    m_info.CommentsCharset = ExifCharsetJis;
  else
    m_info.CommentsCharset = ExifCharsetUnknown;
  CopyText(m_info.Comments, sizeof(m_info.Comments), text, length);
  std::string trimmed = m_info.Comments;
  TextUtils::TrimRight(trimmed);
  CopyText(m_info.Comments, sizeof(m_info.Comments), trimmed);
}

// Degrees are required; minutes and seconds that cannot be read count as 0. The parts 52/1, 30/1
// and 36/1 give 52 + 0.5 + 0.01 = 52.51, which becomes -52.51 when the reference letter equals
// negative. On failure value and ref are left alone.
bool CExifReader::Coordinate(int valueTag, int refTag, char negative, double& value,
                             char& ref) const
{
  ExifEntry* entry = Entry(EXIF_IFD_GPS, valueTag);
  double degrees = 0;
  double minutes = 0;
  double seconds = 0;
  if (!Number(entry, degrees, 0))
    return false;
  Number(entry, minutes, 1);
  Number(entry, seconds, 2);
  value = degrees + minutes / 60 + seconds / 3600;
  // With no reference entry ref stays 0, which ReadGps prints as N or E.
  ref = 0;
  ExifEntry* refEntry = Entry(EXIF_IFD_GPS, refTag);
  if (refEntry != nullptr && refEntry->data != nullptr && refEntry->size > 0)
    ref = static_cast<char>(refEntry->data[0]);
  if (ref == negative)
    value = -value;
  return true;
}

void CExifReader::ReadGps()
{
  if (m_data->ifd[EXIF_IFD_GPS] == nullptr || m_data->ifd[EXIF_IFD_GPS]->count == 0)
    return;
  // Set as soon as the directory has an entry, even if none of the texts below can be made from
  // it.
  m_info.GpsInfoPresent = 1;
  double value = 0;
  char ref = 0;
  // Signed decimal degrees with the hemisphere letter as stored.
  if (Coordinate(0x0002, 0x0001, 'S', value, ref))
    CopyText(m_info.GpsLat, sizeof(m_info.GpsLat),
             TextUtils::Format("%.6f %c", std::fabs(value), ref == 'S' ? 'S' : 'N'));
  if (Coordinate(0x0004, 0x0003, 'W', value, ref))
    CopyText(m_info.GpsLong, sizeof(m_info.GpsLong),
             TextUtils::Format("%.6f %c", std::fabs(value), ref == 'W' ? 'W' : 'E'));
  ExifEntry* altitude = Entry(EXIF_IFD_GPS, 0x0006);
  if (Number(altitude, value))
  {
    int32_t below = 0;
    // Reference 1 means below sea level, so 35/1 is then written as "-35.00 m". Without the tag
    // the height counts as positive.
    if (Integer(Entry(EXIF_IFD_GPS, 0x0005), below) && below == 1)
      value = -value;
    CopyText(m_info.GpsAlt, sizeof(m_info.GpsAlt), TextUtils::Format("%.2f m", value));
  }
}

void CExifReader::Read(size_t segmentSize)
{
  m_info.LargestExifOffset = static_cast<uint32_t>(segmentSize);
  Text(Entry(EXIF_IFD_0, EXIF_TAG_MAKE), m_info.CameraMake, sizeof(m_info.CameraMake));
  Text(Entry(EXIF_IFD_0, EXIF_TAG_MODEL), m_info.CameraModel, sizeof(m_info.CameraModel));
  Text(Entry(EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION), m_info.Description,
       sizeof(m_info.Description));

  // The time the picture was taken wins over the times it was stored.
  int32_t dateTags = 0;
  bool haveDate = false;
  for (ExifEntry* entry :
       {Entry(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL),
        Entry(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_DIGITIZED), Entry(EXIF_IFD_0, EXIF_TAG_DATE_TIME)})
  {
    if (entry == nullptr || static_cast<size_t>(dateTags) >= MaxDateTimeTags)
      continue;
    // Counted even after a date is found: with an original and a stored time present, DateTime
    // holds the original and NumDateTimeTags becomes 2.
    ++dateTags;
    if (!haveDate)
      haveDate = Text(entry, m_info.DateTime, sizeof(m_info.DateTime));
  }
  if (dateTags > 0)
    m_info.NumDateTimeTags = dateTags;

  // Orientation is asked of the main directory alone; the tags after it may stand in either of the
  // two that AnyEntry searches. A failed read leaves its field unchanged.
  Integer(Entry(EXIF_IFD_0, EXIF_TAG_ORIENTATION), m_info.Orientation);
  Integer(EXIF_TAG_FLASH, m_info.FlashUsed);
  Integer(EXIF_TAG_FOCAL_LENGTH_IN_35MM_FILM, m_info.FocalLength35mmEquiv);
  Integer(EXIF_TAG_WHITE_BALANCE, m_info.Whitebalance);
  Integer(EXIF_TAG_METERING_MODE, m_info.MeteringMode);
  Integer(EXIF_TAG_EXPOSURE_PROGRAM, m_info.ExposureProgram);
  Integer(EXIF_TAG_EXPOSURE_MODE, m_info.ExposureMode);
  Integer(EXIF_TAG_ISO_SPEED_RATINGS, m_info.ISOequivalent);
  Integer(EXIF_TAG_LIGHT_SOURCE, m_info.LightSource);

  double value = 0;
  if (Number(EXIF_TAG_EXPOSURE_TIME, value))
    m_info.ExposureTime = static_cast<float>(value);
  // The plain f-number is preferred. The fallback is a logarithmic APEX value, where the f-number
  // is 2 to the power of value / 2: 4 gives f/4, and 5 gives about f/5.7.
  if (Number(EXIF_TAG_FNUMBER, value))
    m_info.ApertureFNumber = static_cast<float>(value);
  else if (Number(EXIF_TAG_APERTURE_VALUE, value))
    m_info.ApertureFNumber = static_cast<float>(std::exp(value * std::log(2.0) * 0.5));
  if (Number(EXIF_TAG_FOCAL_LENGTH, value))
    m_info.FocalLength = static_cast<float>(value);
  if (Number(EXIF_TAG_EXPOSURE_BIAS_VALUE, value))
    m_info.ExposureBias = static_cast<float>(value);
  if (Number(EXIF_TAG_DIGITAL_ZOOM_RATIO, value))
    m_info.DigitalZoomRatio = static_cast<float>(value);
  // The format and size are tested here because the numerator is read directly, ahead of the
  // checks in Number.
  if (ExifEntry* distance = AnyEntry(EXIF_TAG_SUBJECT_DISTANCE);
      distance != nullptr && distance->format == EXIF_FORMAT_RATIONAL && distance->size >= 8)
  {
    // An all-ones numerator stands for infinity.
    if (exif_get_rational(distance->data, m_order).numerator == 0xFFFFFFFFu)
      m_info.Distance = -1;
    else if (Number(distance, value))
      m_info.Distance = static_cast<float>(value);
  }

  double resolution = 0;
  int32_t unit = 0;
  if (Number(EXIF_TAG_FOCAL_PLANE_X_RESOLUTION, resolution) && resolution > 0)
  {
    Integer(EXIF_TAG_FOCAL_PLANE_RESOLUTION_UNIT, unit);
    // The length of one resolution unit in millimetres; an absent or other unit counts as an inch.
    // 3600 pixels at 1600 per centimetre (unit 3) give 3600 * 10 / 1600 = 22.5 mm.
    const double millimetres = unit == 3 ? 10 : unit == 4 ? 1 : unit == 5 ? 0.001 : 25.4;
    // The Exif pixel width replaces this starting value if it can be read. A frame segment has set
    // Width by now only if it stood before the Exif one.
    int32_t width = m_info.Width;
    Integer(EXIF_TAG_PIXEL_X_DIMENSION, width);
    if (width > 0)
      m_info.CCDWidth = static_cast<float>(width * millimetres / resolution);
  }

  ReadComment(Entry(EXIF_IFD_EXIF, EXIF_TAG_USER_COMMENT));
  if (ExifEntry* wide = Entry(EXIF_IFD_0, EXIF_TAG_XP_COMMENT);
      wide != nullptr && wide->data != nullptr && wide->size >= 2)
  {
    // Always little-endian, whatever the file's byte order.
    m_info.WideCommentCharset = ExifCharsetUnicode;
    CopyWideText(m_info.WideComment, sizeof(m_info.WideComment), wide->data, wide->size, false);
  }
  // libexif keeps the embedded thumbnail in data; only its size is passed on.
  if (m_data->data != nullptr && m_data->size > 0)
    m_info.ThumbnailSize = m_data->size;
  ReadGps();
}

// Gives false when neither directory holds an entry, so ProcessJpegData will try a later Exif
// segment. The segment is passed with its Exif prefix, which libexif expects.
bool ReadExif(const Segment& segment, ExifInfo& info)
{
  ExifData* data = exif_data_new();
  if (data == nullptr)
    return false;
  // Read what the file holds; never add the entries the standard requires.
  exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  // Loading is the step at which libexif would add those entries, so the option has to be cleared
  // before it.
  exif_data_load_data(data, segment.data, static_cast<unsigned int>(segment.size));
  const bool any = data->ifd[EXIF_IFD_0]->count > 0 || data->ifd[EXIF_IFD_EXIF]->count > 0;
  if (any)
    CExifReader(data, info).Read(segment.size);
  // Read has copied what it needs, so nothing in info points into the data released here.
  exif_data_unref(data);
  return any;
}

// Gives the text field for a dataset number, or null for one that is not kept. A field returned
// here must hold at least IptcFieldSize bytes, because ReadIptcRecords copies with that bound
// whichever field it gets.
char* IptcField(IPTCInfo& iptc, uint8_t dataset)
{
  switch (dataset)
  {
    case 5:
      return iptc.ObjectName;
    case 10:
      return iptc.Urgency;
    case 15:
      return iptc.Category;
    case 20:
      return iptc.SupplementalCategories;
    case 25:
      return iptc.Keywords;
    case 40:
      return iptc.SpecialInstructions;
    case 45:
      return iptc.ReferenceService;
    case 55:
      return iptc.Date;
    case 60:
      return iptc.TimeCreated;
    case 80:
      return iptc.Byline;
    case 85:
      return iptc.BylineTitle;
    case 90:
      return iptc.City;
    case 92:
      return iptc.SubLocation;
    case 95:
      return iptc.State;
    case 100:
      return iptc.CountryCode;
    case 101:
      return iptc.Country;
    case 103:
      return iptc.TransmissionReference;
    case 105:
      return iptc.Headline;
    case 110:
      return iptc.Credit;
    case 115:
      return iptc.Source;
    case 116:
      return iptc.CopyrightNotice;
    case 120:
      return iptc.Caption;
    case 122:
      return iptc.Author;
    case 130:
      return iptc.ImageType;
    default:
      return nullptr;
  }
}

// The IIM records of the application record (2); repeated datasets such as
// keywords are joined with ", " as far as the field holds them.
void ReadIptcRecords(const uint8_t* data, size_t size, IPTCInfo& iptc)
{
  // Indexed by the dataset byte, hence 256. This flag, not the field's content, decides between
  // setting and joining, so text left in a field from before the call is replaced.
  std::vector<bool> seen(256, false);
  size_t pos = 0;
  while (pos + 5 <= size && data[pos] == 0x1C)
  {
    const uint8_t record = data[pos + 1];
    const uint8_t dataset = data[pos + 2];
    // The bytes 1C 02 19 00 03 and then "cat" mean record 2, dataset 25, length 3, so "cat" goes
    // to Keywords. A second such record holding "dog" makes it "cat, dog".
    const size_t length = Read16BE(data + pos + 3);
    pos += 5;
    // Extended lengths are only used for binary data we never read.
    if ((length & 0x8000) != 0 || length > size - pos)
      return;
    // Other records, and datasets without a field, are still stepped over by their length.
    char* field = record == 2 ? IptcField(iptc, dataset) : nullptr;
    if (field != nullptr)
    {
      std::string value(reinterpret_cast<const char*>(data + pos), length);
      if (seen[dataset])
        value = std::string(field) + ", " + value;
      seen[dataset] = true;
      CopyText(field, IptcFieldSize, value);
    }
    pos += length;
  }
}

// Photoshop's image resources: "8BIM", id, padded Pascal name, size, data
// padded to an even length. Resource 0x0404 holds the IPTC records.
void ReadPhotoshopResources(const Segment& segment, IPTCInfo& iptc)
{
  static const char signature[] = "Photoshop 3.0";
  // sizeof counts the closing NUL, which belongs to the signature in the segment as well: 14
  // bytes.
  const size_t header = sizeof(signature);
  if (segment.size < header || memcmp(segment.data, signature, header) != 0)
    return;
  const uint8_t* data = segment.data + header;
  const size_t size = segment.size - header;
  size_t pos = 0;
  while (pos + 7 <= size && memcmp(data + pos, "8BIM", 4) == 0)
  {
    const uint16_t id = Read16BE(data + pos + 4);
    const size_t nameLength = data[pos + 6];
    // The name is a length byte and its characters, padded together to an even size. An empty name
    // takes 2 bytes, one of 3 characters takes 4, and one of 4 takes 6.
    size_t next = pos + 6 + ((nameLength + 2) & ~size_t(1));
    if (next + 4 > size)
      return;
    const size_t length = Read32BE(data + next);
    next += 4;
    if (length > size - next)
      return;
    if (id == 0x0404)
      ReadIptcRecords(data + next, length, iptc);
    // A 5-byte resource moves on by 6. The padding can put pos one past size, which the loop
    // condition then catches.
    pos = next + ((length + 1) & ~size_t(1));
  }
}

// The payload holds a precision byte, height and width of two bytes each, and the number of
// components, of which three count as colour. If several frame segments appear, the last one wins.
void ReadFrame(const Segment& segment, ExifInfo& info)
{
  if (segment.size < 6)
    return;
  info.Process = segment.marker;
  info.Height = Read16BE(segment.data + 1);
  info.Width = Read16BE(segment.data + 3);
  info.IsColor = segment.data[5] == 3 ? 1 : 0;
}

// C4, C8 and CC lie within the range but do not start a frame: they are Huffman tables, a reserved
// code and arithmetic coding conditions.
bool IsFrameMarker(uint8_t marker)
{
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Where the header segments end: past the start of the image data, or the
// first segment that is not whole within the bytes read so far.
size_t HeaderEnd(const std::vector<uint8_t>& head, bool& complete)
{
  complete = false;
  size_t pos = 2;
  while (pos + 4 <= head.size() && head[pos] == 0xFF)
  {
    const uint8_t marker = head[pos + 1];
    if (marker == 0xD9 || marker == 0xDA)
    {
      complete = true;
      return pos;
    }
    // A fill byte: moving on by one lets the last 0xFF pair up with the marker.
    if (marker == 0xFF)
    {
      ++pos;
      continue;
    }
    // The jump may land past the end of head. The loop then stops with complete still false, and
    // ReadHeader fetches another block and walks again from the start.
    pos += 2 + Read16BE(head.data() + pos + 2);
  }
  return pos;
}

// The head of the file up to the start of the image data, read in large
// blocks: the segments before it are most often within the first one.
bool ReadHeader(const char* fileName, std::vector<uint8_t>& head)
{
  constexpr size_t block = 64 * 1024;
  XFILE::CFile file;
  if (!file.Open(fileName))
    return false;
  size_t filled = 0;
  while (filled < MaxHeaderBytes)
  {
    // The buffer grows by a block before each read and shrinks to what arrived, so short reads
    // leave no gap and HeaderEnd sees only bytes from the file.
    head.resize(filled + block);
    const ssize_t read = file.Read(head.data() + filled, block);
    if (read <= 0)
      break;
    filled += static_cast<size_t>(read);
    head.resize(filled);
    // Gives up on a file that is no JPEG as soon as two bytes are in, instead of reading on to the
    // limit.
    if (filled >= 2 && (head[0] != 0xFF || head[1] != 0xD8))
      return false;
    bool complete = false;
    if (HeaderEnd(head, complete) <= filled && complete)
      break;
  }
  // When the last read brought nothing, the block added for it is still there and is cut off here.
  // A file that ends before its image data is accepted, and HeaderSegments takes what is whole.
  head.resize(filled);
  return filled >= 2 && head[0] == 0xFF && head[1] == 0xD8;
}

} // namespace

// Handles the segments in file order. The result tells only whether Exif entries were found; the
// comment, the IPTC texts and the frame size may be filled even when it is false.
bool ProcessJpegData(const uint8_t* data, size_t size, ExifInfo* exifInfo, IPTCInfo* iptcInfo)
{
  if (data == nullptr || exifInfo == nullptr || iptcInfo == nullptr)
    return false;
  bool haveExif = false;
  bool haveComment = false;
  for (const Segment& segment : HeaderSegments(data, size))
  {
    // Marker E1 also carries other data such as XMP, so the prefix decides. Once a segment has
    // given entries, later Exif segments are skipped.
    if (segment.marker == 0xE1 && !haveExif && segment.size >= 6 &&
        memcmp(segment.data, "Exif\0\0", 6) == 0)
      haveExif = ReadExif(segment, *exifInfo);
    else if (segment.marker == 0xED)
      ReadPhotoshopResources(segment, *iptcInfo);
    else if (segment.marker == 0xFE && !haveComment)
    {
      // The first comment segment is kept, even an empty one, and later ones are ignored.
      CopyText(exifInfo->SlideComment, sizeof(exifInfo->SlideComment), segment.data, segment.size);
      haveComment = true;
    }
    else if (IsFrameMarker(segment.marker))
      ReadFrame(segment, *exifInfo);
  }
  return haveExif;
}

bool process_jpeg(const char* fileName, ExifInfo* exifInfo, IPTCInfo* iptcInfo)
{
  if (fileName == nullptr || *fileName == '\0')
    return false;
  std::vector<uint8_t> head;
  if (!ReadHeader(fileName, head))
    return false;
  // head may stop in the middle of a segment or run on into image data; HeaderSegments ends its
  // walk properly in both cases. Null structs are turned away only here, after the file has been
  // read.
  return ProcessJpegData(head.data(), head.size(), exifInfo, iptcInfo);
}
