#pragma once

#include <string>
#include <vector>

class CVariant;

namespace JSONRPC
{

// What every list-returning method shares: the "limits", "sort" and
// "filter" members of its checked parameters and the "limits" of its result.
namespace ListResultHelpers
{

// The page [start, end) of a list of `size` elements; writes the result's
// "limits" object ("start", "end", "total"). An "end" of 0 or less, or past
// the list, means up to the end.
void ApplyLimits(const CVariant& parameters, CVariant& result, int size, int& start, int& end);
// "limits" "start" and "end" as given, for a database to apply.
void ReadLimits(const CVariant& parameters, int& start, int& end);
// "sort" method and order in any case, and its "ignorearticle" flag; false
// (order 0) for an order that is neither "ascending" nor "descending". An
// unknown method means no sorting.
bool ReadSort(const CVariant& parameters, int& sortBy, int& sortOrder, int& sortAttributes);
// A rule or a rule combination as the JSON text of a smart playlist of that
// media type; false, with the text unchanged, for an empty type, a filter
// that is no object or a playlist that writes nothing.
bool FilterToSmartPlaylistJson(const std::string& mediaType, const CVariant& filter,
                               std::string& text);
// A member of that exact key that is not null.
bool HasNonNullMember(const std::string& key, const CVariant& parameters);
// An array's elements as strings; any other value leaves the list alone.
void ReadStringList(const CVariant& value, std::vector<std::string>& target);
// Tells every window that library data changed; they refresh later on the
// GUI thread.
void BroadcastLibraryUpdate();

} // namespace ListResultHelpers

} // namespace JSONRPC
