#pragma once

#include "core/DateTime.h"
#include "core/IArchivable.h"
#include "core/ISerializable.h"
#include "core/ISortable.h"
#include "pictures/ExifInfo.h"

#include <string>

// The metadata record of one picture: the EXIF and IPTC records read from
// its file, the date it was taken and two flags. The records live inside
// the tag, so a copy copies them whole. No lock: used by whoever holds the
// item.
class CPictureInfoTag : public IArchivable, public ISerializable, public ISortable
{
public:
  CPictureInfoTag() { Reset(); }
  CPictureInfoTag(const CPictureInfoTag& tag) = default;
  CPictureInfoTag& operator=(const CPictureInfoTag& tag);

  void Reset();
  // Reads the file's records; the loaded flag.
  bool Load(const std::string& path);

  void Archive(CArchive& ar) override;
  void Serialize(CVariant& value) const override;
  void ToSortable(SortItem& sortable, Field field) const override;

  // The text of a picture info label (905-980); empty for other ids and
  // while nothing was loaded or set.
  std::string GetInfo(int info) const;
  // The resolution (905, "width,height") or the EXIF date-time (920).
  void SetInfo(int info, const std::string& value);
  // The label id of a picture info name; 0 when unknown.
  static int TranslateString(const std::string& name);

  void ConvertDateTime();

  const ExifInfo& GetExifInfo() const { return m_exifInfo; }
  ExifInfo& GetExifInfo() { return m_exifInfo; }
  const IPTCInfo& GetIPTCInfo() const { return m_iptcInfo; }
  IPTCInfo& GetIPTCInfo() { return m_iptcInfo; }
  bool Loaded() const { return m_isLoaded; }
  const CDateTime& GetDateTimeTaken() const { return m_dateTimeTaken; }

private:
  ExifInfo m_exifInfo;
  IPTCInfo m_iptcInfo;
  bool m_isLoaded = false;
  bool m_isInfoSetExternally = false;
  CDateTime m_dateTimeTaken;
};
