#pragma once

#include <cstddef>
#include <cstdint>

// The EXIF and IPTC records of one JPEG file. Their layout is fixed (the
// picture tag copies them whole and the item-list cache files store their
// fields), so every text field is a NUL-terminated byte string that never
// fills its array.

constexpr size_t ExifMaxComment = 65534;

struct ExifInfo
{
  char CameraMake[32];
  char CameraModel[40];
  char DateTime[20];
  int32_t Height;
  int32_t Width;
  int32_t Orientation;
  int32_t IsColor;
  int32_t Process;
  int32_t FlashUsed;
  float FocalLength;
  float ExposureTime;
  float ApertureFNumber;
  float Distance;
  float CCDWidth;
  float ExposureBias;
  float DigitalZoomRatio;
  int32_t FocalLength35mmEquiv;
  int32_t Whitebalance;
  int32_t MeteringMode;
  int32_t ExposureProgram;
  int32_t ExposureMode;
  int32_t ISOequivalent;
  int32_t LightSource;
  int32_t CommentsCharset;
  int32_t WideCommentCharset;
  char Comments[ExifMaxComment];
  char SlideComment[ExifMaxComment];
  char WideComment[ExifMaxComment];
  char Description[ExifMaxComment];
  uint32_t ThumbnailOffset;
  uint32_t ThumbnailSize;
  uint32_t LargestExifOffset;
  char ThumbnailAtEnd;
  int32_t ThumbnailSizeOffset;
  int32_t DateTimeOffsets[10];
  int32_t NumDateTimeTags;
  int32_t GpsInfoPresent;
  char GpsLat[31];
  char GpsLong[31];
  char GpsAlt[20];
};

// Character set codes of the two comments.
constexpr int32_t ExifCharsetUnknown = 0;
constexpr int32_t ExifCharsetAscii = 2;
constexpr int32_t ExifCharsetUnicode = 3; // 16-bit little-endian text
constexpr int32_t ExifCharsetJis = 4;

constexpr size_t IptcFieldSize = 256;

struct IPTCInfo
{
  char Unused[IptcFieldSize];
  char SupplementalCategories[IptcFieldSize];
  char Keywords[IptcFieldSize];
  char Caption[IptcFieldSize];
  char Author[IptcFieldSize];
  char Headline[IptcFieldSize];
  char SpecialInstructions[IptcFieldSize];
  char Category[IptcFieldSize];
  char Byline[IptcFieldSize];
  char BylineTitle[IptcFieldSize];
  char Credit[IptcFieldSize];
  char Source[IptcFieldSize];
  char CopyrightNotice[IptcFieldSize];
  char ObjectName[IptcFieldSize];
  char City[IptcFieldSize];
  char State[IptcFieldSize];
  char Country[IptcFieldSize];
  char TransmissionReference[IptcFieldSize];
  char Date[IptcFieldSize];
  char Urgency[IptcFieldSize];
  char ReferenceService[IptcFieldSize];
  char CountryCode[IptcFieldSize];
  char TimeCreated[IptcFieldSize];
  char SubLocation[IptcFieldSize];
  char ImageType[IptcFieldSize];
};

static_assert(offsetof(ExifInfo, Height) == 92 && offsetof(ExifInfo, Comments) == 180 &&
              offsetof(ExifInfo, Description) == 196782 &&
              offsetof(ExifInfo, ThumbnailOffset) == 262316 &&
              offsetof(ExifInfo, ThumbnailSizeOffset) == 262332 &&
              offsetof(ExifInfo, GpsLat) == 262384 && offsetof(ExifInfo, GpsAlt) == 262446 &&
              sizeof(ExifInfo) == 262468);
static_assert(offsetof(IPTCInfo, ImageType) == 24 * IptcFieldSize && sizeof(IPTCInfo) == 6400);

// Reads the EXIF, IPTC, comment and frame data of a JPEG file into the two
// records, which the caller has zeroed or filled before: fields the file
// does not hold keep their values. False when the file cannot be read, is
// not a JPEG or holds no EXIF data. Any thread; one call at a time per
// record pair.
bool process_jpeg(const char* fileName, ExifInfo* exifInfo, IPTCInfo* iptcInfo);

// The same over a file already in memory.
bool ProcessJpegData(const uint8_t* data, size_t size, ExifInfo* exifInfo, IPTCInfo* iptcInfo);
