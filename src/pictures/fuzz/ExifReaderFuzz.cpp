// Arbitrary bytes read as a JPEG file's head: the EXIF, IPTC, comment and
// frame segments. Every text field must come back terminated inside its
// record, and the tag must archive what it read.

#include "core/Archive.h"
#include "pictures/ExifInfo.h"
#include "pictures/PictureInfoTag.h"
#include "testsupport/MemoryArchiveFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  auto tag = std::make_unique<CPictureInfoTag>();
  ExifInfo& exif = tag->GetExifInfo();
  IPTCInfo& iptc = tag->GetIPTCInfo();
  ProcessJpegData(data, size, &exif, &iptc);
  for (const auto& [field, capacity] :
       {std::pair<const char*, size_t>{exif.CameraMake, sizeof(exif.CameraMake)},
        {exif.CameraModel, sizeof(exif.CameraModel)},
        {exif.DateTime, sizeof(exif.DateTime)},
        {exif.Description, sizeof(exif.Description)},
        {exif.SlideComment, sizeof(exif.SlideComment)},
        {exif.GpsLat, sizeof(exif.GpsLat)},
        {exif.GpsLong, sizeof(exif.GpsLong)},
        {exif.GpsAlt, sizeof(exif.GpsAlt)},
        {iptc.Keywords, sizeof(iptc.Keywords)},
        {iptc.Caption, sizeof(iptc.Caption)}})
    if (strnlen(field, capacity) >= capacity)
      abort();
  tag->ConvertDateTime();
  for (int id = 905; id <= 980; ++id)
    tag->GetInfo(id);
  testsupport::CMemoryArchiveFile file;
  CArchive ar(&file, CArchive::store);
  tag->Archive(ar);
  ar.FlushBuffer();
  return 0;
}
