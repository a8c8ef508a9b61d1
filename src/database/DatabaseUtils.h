#pragma once

#include "items/DatabaseUtils.h"
#include "items/SortUtils.h"

#include <vector>

class CVariant;

namespace dbiplus
{
class Dataset;
class FieldValue;
struct ColumnInfo;
struct ResultTable;
using Row = std::vector<FieldValue>;
} // namespace dbiplus

// The DatabaseUtils operations that read database rows. They build on the
// dataset layer, so code below the database layer cannot call them.
namespace DatabaseUtils
{
// Appends one SortItem per row of the dataset's result: FieldRow (the row
// number plus the items already there, unsigned), each listed field read
// from its view column, FieldMediaType and the row's FieldLabel. Without
// fields an item holds FieldRow alone. True for a result without rows,
// which leaves the results alone. False, with the results as they were,
// when the result has fewer columns than fields, a field has no column for
// the media type, or a row lacks a column (a freed row, a narrower select).
bool GetDatabaseResults(const MediaType& mediaType, const FieldList& fields,
                        const dbiplus::Dataset& dataset, DatabaseResults& results);
// The same with each field read from the given column of the row (a select
// of just the columns a sort needs); false when the counts differ.
bool GetDatabaseResults(const MediaType& mediaType, const FieldList& fields,
                        const std::vector<size_t>& positions, const dbiplus::Dataset& dataset,
                        DatabaseResults& results);
// The view columns of the fields; false when a field has none for the media
// type.
bool GetFieldPositions(const MediaType& mediaType, const FieldList& fields,
                       std::vector<size_t>& positions);
// One row's entries as GetDatabaseResults makes them, written over the
// item's (FieldRow left alone); FieldMediaType and FieldLabel only with
// withLabel. False when the row is freed or lacks a column.
bool GetDatabaseResult(const MediaType& mediaType, const FieldList& fields,
                       const std::vector<size_t>& positions, const dbiplus::ResultTable& resultSet,
                       size_t row, bool withLabel, SortItem& item);
// The same from one row as a row-by-row read hands it, with the header that
// names its columns: a listing then sorts without keeping its rows.
bool GetDatabaseResult(const MediaType& mediaType, const FieldList& fields,
                       const std::vector<size_t>& positions, const dbiplus::Row& row,
                       const std::vector<dbiplus::ColumnInfo>& header, bool withLabel,
                       SortItem& item);
// Writes the value over the item's entry, as the readers above do: an entry
// that holds the constant null is replaced rather than assigned.
void PutValue(SortItem& item, Field field, CVariant&& value);
// The variant of a field value: null values give the constant null; false
// for a type code the conversion does not know, leaving the variant alone.
bool GetFieldValue(const dbiplus::FieldValue& fieldValue, CVariant& variantValue);
} // namespace DatabaseUtils
