#pragma once

#include "items/MediaTypes.h"
#include "items/SortUtils.h"

#include <cstddef>
#include <vector>

namespace dbiplus
{
class Dataset;
}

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
} // namespace SortUtils
