/*
 * Turns rows of a dataset into SortItem entries, which hold a variant for each field. The
 * whole-result readers work with one column position per field and hand each row to the single-row
 * reader, which converts the columns one by one, reduces dates to years where needed and finally
 * builds the label from the entries just written. A failure in one row removes the items added for
 * that result. Callers that read row by row can use the single-row reader directly, with positions
 * from GetFieldPositions.
 */
#include "database/DatabaseUtils.h"

#include "core/DateTime.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "database/Dataset.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// A missing field yields a shared null variant instead of being inserted, so the item can stay
// const. The static object outlives the call, which is what allows returning a reference.
const CVariant& Value(const SortItem& item, Field field)
{
  static const CVariant null;
  const auto it = item.find(field);
  return it != item.end() ? it->second : null;
}

// The label a list shows for a row, from the fields read for it; none for
// media types without one.
void SetLabel(const MediaType& mediaType, SortItem& item)
{
  // A field that was not read counts as the null variant. For an episode with season 2, episode 5
  // and title Pilot the number is 2 * 100 + 5, so the label is "205. Pilot".
  const std::string title = Value(item, FieldTitle).asString();
  if (mediaType == MediaTypeMovie || mediaType == MediaTypeVideoCollection ||
      mediaType == MediaTypeTvShow || mediaType == MediaTypeMusicVideo)
    item[FieldLabel] = title;
  else if (mediaType == MediaTypeEpisode)
    item[FieldLabel] = std::to_string(Value(item, FieldSeason).asInteger() * 100 +
                                      Value(item, FieldEpisodeNumber).asInteger()) +
                       ". " + title;
  else if (mediaType == MediaTypeAlbum)
    item[FieldLabel] = Value(item, FieldAlbum).asString();
  else if (mediaType == MediaTypeSong)
    item[FieldLabel] = std::to_string(Value(item, FieldTrackNumber).asInteger()) + ". " + title;
  else if (mediaType == MediaTypeArtist)
    item[FieldLabel] = Value(item, FieldArtist).asString();
}

// Writes the value over a reused item's entry: an entry that holds the
// constant null ignores assignment, so it is replaced.
void Put(SortItem& item, Field field, CVariant&& value)
{
  const auto it = item.find(field);
  if (it == item.end())
    item.emplace(field, std::move(value));
  else if (it->second.type() == CVariant::VariantTypeConstNull)
  {
    item.erase(it);
    item.emplace(field, std::move(value));
  }
  else
    it->second = std::move(value);
}

// Tv shows and episodes keep their year as the first-aired date.
bool YearIsDate(Field field, const MediaType& mediaType)
{
  return field == FieldYear && (mediaType == MediaTypeTvShow || mediaType == MediaTypeEpisode);
}

} // namespace

bool DatabaseUtils::GetDatabaseResults(const MediaType& mediaType, const FieldList& fields,
                                       const dbiplus::Dataset& dataset, DatabaseResults& results)
{
  const dbiplus::ResultTable& resultSet = dataset.GetResultSet();
  // Comes before the column checks, so an empty result succeeds even when a field has no column.
  if (resultSet.rows.empty())
    return true;

  // Row numbers continue after the items already present: with 10 items there, three new rows get
  // 10, 11 and 12.
  const size_t offset = results.size();
  results.reserve(offset + resultSet.rows.size());
  if (fields.empty())
  {
    for (size_t i = 0; i < resultSet.rows.size(); ++i)
    {
      SortItem item;
      item[FieldRow] = CVariant(static_cast<uint64_t>(i + offset));
      results.push_back(std::move(item));
    }
    return true;
  }

  if (resultSet.header.size() < fields.size())
    return false;
  std::vector<size_t> positions;
  if (!GetFieldPositions(mediaType, fields, positions))
    return false;
  return GetDatabaseResults(mediaType, fields, positions, dataset, results);
}

bool DatabaseUtils::GetFieldPositions(const MediaType& mediaType, const FieldList& fields,
                                      std::vector<size_t>& positions)
{
  // positions[i] belongs to fields[i]. After a false return the vector holds only the columns
  // found before the failing field.
  positions.clear();
  for (Field field : fields)
  {
    const int position = GetFieldIndex(field, mediaType, true);
    if (position < 0)
      return false;
    positions.push_back(static_cast<size_t>(position));
  }
  return true;
}

bool DatabaseUtils::GetDatabaseResult(const MediaType& mediaType, const FieldList& fields,
                                      const std::vector<size_t>& positions,
                                      const dbiplus::ResultTable& resultSet, size_t row,
                                      bool withLabel, SortItem& item)
{
  const dbiplus::Row* values = row < resultSet.rows.size() ? resultSet.rows[row].get() : nullptr;
  if (positions.size() != fields.size() || (values == nullptr && !fields.empty()))
    return false;
  // With an empty field list no value is read, so a freed or missing row is acceptable and an
  // empty row stands in for it.
  static const dbiplus::Row none;
  if (values == nullptr)
    values = &none;
  return GetDatabaseResult(mediaType, fields, positions, *values, resultSet.header, withLabel,
                           item);
}

bool DatabaseUtils::GetDatabaseResult(const MediaType& mediaType, const FieldList& fields,
                                      const std::vector<size_t>& positions,
                                      const dbiplus::Row& values,
                                      const std::vector<dbiplus::ColumnInfo>& header,
                                      bool withLabel, SortItem& item)
{
  if (positions.size() != fields.size())
    return false;
  for (size_t f = 0; f < fields.size(); ++f)
  {
    // Entries written for earlier fields stay in the item when a later one fails, so the caller
    // must discard or refill it.
    if (positions[f] >= values.size())
      return false;
    // A value that cannot be converted is logged and stored as a default variant; the row still
    // counts as read.
    CVariant value;
    if (!GetFieldValue(values[positions[f]], value))
      CLog::Log(LOGWARNING, "GetDatabaseResults: unable to retrieve value of field %s",
                positions[f] < header.size() ? header[positions[f]].name.c_str() : "");
    if (YearIsDate(fields[f], mediaType))
    {
      // A date of 2008-01-20 is stored as the number 2008. Text that does not parse as a date is
      // kept unchanged.
      CDateTime date;
      if (date.SetFromDBDate(value.asString()) && date.IsValid())
        value = CVariant(date.GetYear());
    }
    Put(item, fields[f], std::move(value));
  }
  if (withLabel)
  {
    // Must follow the loop, since SetLabel reads the title, season and other fields from the item.
    item[FieldMediaType] = mediaType;
    SetLabel(mediaType, item);
  }
  return true;
}

void DatabaseUtils::PutValue(SortItem& item, Field field, CVariant&& value)
{
  Put(item, field, std::move(value));
}

bool DatabaseUtils::GetDatabaseResults(const MediaType& mediaType, const FieldList& fields,
                                       const std::vector<size_t>& positions,
                                       const dbiplus::Dataset& dataset, DatabaseResults& results)
{
  const dbiplus::ResultTable& resultSet = dataset.GetResultSet();
  if (resultSet.rows.empty())
    return true;
  if (positions.size() != fields.size())
    return false;
  const size_t offset = results.size();
  results.reserve(offset + resultSet.rows.size());
  for (size_t i = 0; i < resultSet.rows.size(); ++i)
  {
    SortItem item;
    item[FieldRow] = CVariant(static_cast<uint64_t>(i + offset));
    // A half-read result would be taken for the whole one.
    if (!GetDatabaseResult(mediaType, fields, positions, resultSet, i, true, item))
    {
      results.resize(offset);
      return false;
    }
    results.push_back(std::move(item));
  }
  return true;
}

bool DatabaseUtils::GetFieldValue(const dbiplus::FieldValue& fieldValue, CVariant& variantValue)
{
  if (fieldValue.IsNull())
  {
    // Tested before the type, so a null of any type gives the same result. Put has its special
    // case because of this value: once stored in an item, it would ignore the next row's
    // assignment.
    variantValue = CVariant::ConstNullValue;
    return true;
  }

  // The type codes of the dataset layer; the engines deliver only some.
  switch (static_cast<int>(fieldValue.GetType()))
  {
    case 0: // text
    case 4: // wide text
    case 13: // object
      variantValue = CVariant(fieldValue.GetAsString());
      return true;
    case 1:
      variantValue = CVariant(fieldValue.GetAsBool());
      return true;
    case 2: // character
    case 3: // wide character
      // Going through signed char gives the same number whether plain char is signed or not: byte
      // 0xFF becomes -1.
      variantValue = CVariant(
          static_cast<int64_t>(static_cast<signed char>(fieldValue.GetAsChar())));
      return true;
    case 5: // short
    case 6: // unsigned short, read signed as well
      variantValue = CVariant(static_cast<int64_t>(fieldValue.GetAsShort()));
      return true;
    case 7:
      variantValue = CVariant(static_cast<int64_t>(fieldValue.GetAsInt()));
      return true;
    case 8:
      variantValue = CVariant(static_cast<uint64_t>(fieldValue.GetAsUInt()));
      return true;
    case 9:
      variantValue = CVariant(static_cast<double>(fieldValue.GetAsFloat()));
      return true;
    case 10: // double
    case 11: // long double
      variantValue = CVariant(fieldValue.GetAsDouble());
      return true;
    case 12:
      variantValue = CVariant(fieldValue.GetAsInt64());
      return true;
    default:
      return false;
  }
}
