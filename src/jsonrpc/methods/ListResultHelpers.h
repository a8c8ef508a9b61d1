#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <initializer_list>
#include <string>
#include <vector>

class CDatabase;
class CDbUrl;
class CFileItemList;
class CVariant;
struct SortRequest;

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

// "limits" and "sort" of the request for a database to apply; false for a
// sort order it does not know.
bool ReadSortRequest(const CVariant& parameters, SortRequest& sorting);
// The first of `members` the filter object holds; null when none.
const char* FirstFilterMember(const CVariant& filter, std::initializer_list<const char*> members);
// The first member of `members` the filter holds becomes the URL option of
// its name (an integer for names ending in "id"); a filter object with none
// of them is a rule tree of that media type. False only for a rule tree
// that gives no smart playlist.
bool ApplyFilter(const CVariant& filter, std::initializer_list<const char*> members,
                 const char* ruleType, CDbUrl& url);
// The list's own "total" when the library paged it and it is larger.
int ListTotal(const CFileItemList& items);
// Runs the built-in command on the application thread and waits for it;
// what the command starts runs on.
CallStatus SendBuiltIn(const std::string& command);
// Runs a library's export or clean command on the application thread: it
// may ask the user and then work for long under a progress dialog, so the
// call answers once the work has started there or waits for the user,
// never when the user has finished with it.
CallStatus StartMaintenance(const std::string& command);
// The same for an export, whose refusal (a link in the way, a folder that
// cannot be made) is answered as an error naming why, never as "OK".
CallStatus StartExport(const char* method, const std::string& command, CVariant& result);
// Whether the caller's folder (a scan's, an export's) is refused: for a
// client it lies inside a media source it reaches, else the result names
// it for the answer (-32602). An empty folder is every source's, or the
// screen's choice.
bool FolderRefused(const char* method, const std::string& folder, CVariant& result);
const char* BoolWord(bool value);
// The built-in commands of a library's Scan and Clean ("music", "video"),
// the directory quoted as one argument.
std::string ScanCommand(const char* library, const CVariant& parameterObject);
std::string CleanCommand(const char* library, const CVariant& parameterObject);
// The answer to a call of a library ("music", "video") whose database did
// not open: InternalError, its data saying so with the database's reason.
CallStatus LibraryNotOpen(const char* library, const CDatabase& database, CVariant& result);

} // namespace ListResultHelpers

} // namespace JSONRPC
