/*
 * Orders database rows by a sort request and applies its limits, either as finished result maps or
 * as a list of row positions. The positions count rows in reading order, so a caller can visit
 * them sorted while the rows themselves stay where they are. They come from a result set already
 * in memory, or from CRowOrder, which is fed one row at a time and keeps only the values the sort
 * needs. CRowOrder needs Start first, then Add for each row in reading order, then Take, which
 * sorts and empties the store.
 */
#include "database/SortUtils.h"

#include "core/Variant.h"
#include "database/DatabaseUtils.h"
#include "database/Dataset.h"

#include <algorithm>

namespace
{

// The text a title field gives the sort, as read through a sort item.
void TitleText(const dbiplus::FieldValue& value, std::string& text)
{
  if (!value.IsNull() && value.GetType() == dbiplus::FieldKind::Text)
  {
    // Into the text's own buffer, which the sort reuses row after row.
    std::string unused;
    const std::string_view view = value.GetAsStringView(unused);
    // Copied at once, because the view must not outlive the field or the local string it was
    // given.
    text.assign(view);
    return;
  }
  // Null and non-text values go through the same conversion as a sort item's, so both routes
  // compare the same text.
  CVariant variant;
  DatabaseUtils::GetFieldValue(value, variant);
  text = variant.asString();
}

} // namespace

bool SortUtils::SortFromDataset(const SortRequest& request, const MediaType& mediaType,
                                const dbiplus::Dataset& dataset, DatabaseResults& results)
{
  FieldList fields;
  if (!DatabaseUtils::GetSortFieldList(mediaType, GetFieldsForSorting(request.sortBy), fields))
    fields.clear();
  if (!DatabaseUtils::GetDatabaseResults(mediaType, fields, dataset, results))
    return false;

  SortRequest sorting = request;
  if (sorting.sortBy == SortByNone)
  {
    // Applying the limits twice would lose rows: if the query already skipped 20 and returned 20,
    // skipping 20 again would leave none.
    sorting.limitStart = 0;
    sorting.limitEnd = -1;
  }
  Sort(sorting.sortBy, sorting.sortOrder, sorting.sortAttributes, results, sorting.limitEnd,
       sorting.limitStart);
  return true;
}

bool SortUtils::SortedRowPositions(const SortRequest& request, const MediaType& mediaType,
                                   const dbiplus::Dataset& dataset, std::vector<size_t>& positions)
{
  // Cleared before anything can fail, so a false return leaves the list empty rather than holding
  // an earlier order.
  positions.clear();
  const size_t rows = dataset.GetResultSet().rows.size();
  // Without a method the query has applied the limits: every row, as read.
  if (request.sortBy == SortByNone)
  {
    positions.resize(rows);
    for (size_t i = 0; i < rows; ++i)
      positions[i] = i;
    return true;
  }

  FieldList fields;
  if (!DatabaseUtils::GetSortFieldList(mediaType, GetFieldsForSorting(request.sortBy), fields))
    fields.clear();
  const dbiplus::ResultTable& resultSet = dataset.GetResultSet();
  std::vector<size_t> columns;
  if (rows > 0 && !fields.empty() &&
      (resultSet.header.size() < fields.size() ||
       !DatabaseUtils::GetFieldPositions(mediaType, fields, columns)))
    return false;
  // The title order reads one text a row: taken straight from the row,
  // as OrderEach would from the field map, without building one.
  const auto title = std::find(fields.begin(), fields.end(), FieldTitle);
  if (request.sortBy == SortByTitle && rows > 0 && title != fields.end())
  {
    // Fields and columns run in parallel, so the title's index in one is its index in the other.
    const size_t column = columns[static_cast<size_t>(title - fields.begin())];
    // The shortest row that holds every column: columns 0, 2 and 7 need a width of 8. Rows are
    // checked before the sort starts, because the label callback indexes them directly and has no
    // way to report failure.
    const size_t width = *std::max_element(columns.begin(), columns.end()) + 1;
    for (const auto& row : resultSet.rows)
    {
      if (row == nullptr || row->size() < width)
        return false;
    }
    const std::vector<Ordered> order = OrderByLabel(
        request.sortOrder, request.sortAttributes, rows,
        [&resultSet, column](size_t row, LabelKey& key) {
          TitleText((*resultSet.rows[row])[column], key.label);
        });
    // The range is half open over the sorted order: first 10 and end 15 give five positions.
    const auto [first, end] = LimitedRange(request.limitStart, request.limitEnd, order.size());
    positions.reserve(end - first);
    for (size_t i = first; i < end; ++i)
      positions.push_back(order[i].index);
    return true;
  }

  // One reused item per row rather than a map per row of a long listing;
  // the label only for the methods that read it.
  const bool withLabel = !fields.empty() && ReadsLabel(request.sortBy);
  std::vector<Ordered> order;
  if (!OrderEach(
          request.sortBy, request.sortOrder, request.sortAttributes, rows,
          [&](size_t row, SortItem& item) {
            // With no fields the item is left as it is and the row still counts as read.
            return fields.empty() ||
                   DatabaseUtils::GetDatabaseResult(mediaType, fields, columns, resultSet, row,
                                                    withLabel, item);
          },
          order))
    return false;

  const auto [first, end] = LimitedRange(request.limitStart, request.limitEnd, order.size());

  positions.reserve(end - first);
  for (size_t i = first; i < end; ++i)
    positions.push_back(order[i].index);
  return true;
}

bool SortUtils::CRowOrder::Start(const SortRequest& request, const MediaType& mediaType)
{
  FieldList fields;
  if (!DatabaseUtils::GetSortFieldList(mediaType, GetFieldsForSorting(request.sortBy), fields))
    fields.clear();
  std::vector<size_t> columns;
  // Needs only the media type and the fields, so it can run before any row has arrived; Add checks
  // the header later.
  if (!DatabaseUtils::GetFieldPositions(mediaType, fields, columns))
    return false;
  return Start(request, mediaType, fields, columns);
}

bool SortUtils::CRowOrder::Start(const SortRequest& request, const MediaType& mediaType,
                                 const FieldList& fields, const std::vector<size_t>& columns)
{
  m_values.clear();
  m_rows = 0;
  m_item.clear();
  // Each field is read from the column at the same index, so lists of different lengths cannot be
  // paired.
  if (fields.size() != columns.size())
    return false;
  m_request = request;
  // Without a method the query has applied the limits.
  if (request.sortBy == SortByNone)
  {
    m_request.limitStart = 0;
    m_request.limitEnd = -1;
  }
  m_mediaType = mediaType;
  m_fields = fields;
  m_columns = columns;
  // Without fields an item holds nothing the sort reads, as a dataset's
  // results then hold their row number alone.
  m_withLabel = !fields.empty() && ReadsLabel(request.sortBy);
  return true;
}

bool SortUtils::CRowOrder::Add(const dbiplus::Row& row,
                               const std::vector<dbiplus::ColumnInfo>& header)
{
  if (!m_fields.empty())
  {
    // Checked before anything is stored, so a refused row leaves no partial values behind and is
    // not counted.
    if (header.size() < m_fields.size() ||
        !DatabaseUtils::GetDatabaseResult(m_mediaType, m_fields, m_columns, row, header,
                                          m_withLabel, m_item))
      return false;
    // A field missing from the item is stored as an empty value, which keeps the same number of
    // slots for every row; Take finds rows by that stride.
    for (Field field : m_fields)
      m_values.push_back(std::move(m_item[field]));
    if (m_withLabel)
    {
      const auto label = m_item.find(FieldLabel);
      m_values.push_back(label != m_item.end() ? std::move(label->second) : CVariant());
    }
  }
  // Counted separately from the values, since a row without fields stores none.
  ++m_rows;
  return true;
}

std::vector<size_t> SortUtils::CRowOrder::Take()
{
  // Must match what Add stores per row. With three fields and a label the width is 4, so row 2
  // starts at slot 8 and its label is in slot 11.
  const size_t width = m_fields.size() + (m_withLabel ? 1 : 0);
  std::vector<Ordered> order;
  OrderEach(
      m_request.sortBy, m_request.sortOrder, m_request.sortAttributes, m_rows,
      [this, width](size_t row, SortItem& item) {
        // The values are moved out, so a row can be read only once.
        CVariant* values = m_values.data() + row * width;
        for (Field field : m_fields)
          DatabaseUtils::PutValue(item, field, std::move(*values++));
        if (m_withLabel)
        {
          // The media type is the same for all rows, so it is filled in here instead of being
          // stored with each.
          DatabaseUtils::PutValue(item, FieldMediaType, CVariant(m_mediaType));
          DatabaseUtils::PutValue(item, FieldLabel, std::move(*values));
        }
        return true;
      },
      order);
  // The request, fields and columns stay, so further rows can be added for another order without a
  // new Start.
  m_values.clear();
  m_rows = 0;
  const auto [first, end] = LimitedRange(m_request.limitStart, m_request.limitEnd, order.size());
  std::vector<size_t> positions;
  positions.reserve(end - first);
  for (size_t i = first; i < end; ++i)
    positions.push_back(order[i].index);
  return positions;
}
