#include "database/SortUtils.h"

#include "core/Variant.h"
#include "database/DatabaseUtils.h"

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
    sorting.limitStart = 0;
    sorting.limitEnd = -1;
  }
  Sort(sorting.sortBy, sorting.sortOrder, sorting.sortAttributes, results, sorting.limitEnd,
       sorting.limitStart);
  return true;
}
