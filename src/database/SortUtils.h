#pragma once

#include "core/Variant.h"
#include "items/MediaTypes.h"
#include "items/SortUtils.h"

#include <cstddef>
#include <vector>

namespace dbiplus
{
class Dataset;
class FieldValue;
struct ColumnInfo;
using Row = std::vector<FieldValue>;
} // namespace dbiplus

// The SortUtils operation that reads database rows. It builds on the dataset
// layer, so code below the database layer cannot call it.
namespace SortUtils
{
// Reads the dataset's rows into the results with the columns the request's
// method needs (DatabaseUtils::GetDatabaseResults), then sorts all results
// by the request. The limits apply only with a method: without one the
// query has applied them. False, with the results as they were, when the
// rows cannot be read.
bool SortFromDataset(const SortRequest& request, const MediaType& mediaType,
                     const dbiplus::Dataset& dataset, DatabaseResults& results);
// The same order and limits as the dataset's row positions, for listings
// that make their items from the rows themselves: no sort text is stored
// and no result is moved. False, with no positions, when the rows cannot be
// read.
bool SortedRowPositions(const SortRequest& request, const MediaType& mediaType,
                        const dbiplus::Dataset& dataset, std::vector<size_t>& positions);

// The order and limits SortFromDataset gives, for rows read one at a time
// (QueryEachRow) and not kept: each row leaves only the entries its sort
// reads.
class CRowOrder
{
public:
  // The fields the request's method reads, from their view columns; false
  // when one has no column for the media type.
  bool Start(const SortRequest& request, const MediaType& mediaType);
  // The given fields, each from the given column of the rows.
  bool Start(const SortRequest& request, const MediaType& mediaType, const FieldList& fields,
             const std::vector<size_t>& columns);
  // Takes what the sort reads of the row, whose columns the header names;
  // false, taking nothing, when the row lacks a column.
  bool Add(const dbiplus::Row& row, const std::vector<dbiplus::ColumnInfo>& header);
  size_t Size() const { return m_rows; }
  // The positions of the rows added, in order and within the limits. Uses
  // the entries taken: rows added afterwards start a new listing.
  std::vector<size_t> Take();

private:
  SortRequest m_request;
  MediaType m_mediaType;
  FieldList m_fields;
  std::vector<size_t> m_columns;
  bool m_withLabel = false;
  // Per row, its fields' values and then its label (withLabel only).
  std::vector<CVariant> m_values;
  size_t m_rows = 0;
  SortItem m_item;
};
} // namespace SortUtils
