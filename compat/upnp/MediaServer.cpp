/*
 * Describes a UPnP media server's ContentDirectory and ConnectionManager services and answers
 * their actions. SetupServices registers both with their descriptions and starting variable
 * values; the simple getters in OnAction later read those variables back. OnAction is the gate for
 * the rest: it bounds texts, parses numbers and tag lists, and only then calls the browse, search
 * or update handler. The handlers here refuse each request with a UPnP error, and ServeFile
 * answers 404. On the action side a refusal is a pair, SetError on the action and NPT_FAILURE as
 * the result.
 */
#include "compat/upnp/MediaServer.h"

#include <climits>

namespace
{
// Argument names here are the ones OnAction reads and sets, so a rename has to be made in both
// places. The two allowed BrowseFlag values are likewise the two strings OnAction compares with.
// The text starts right behind the opening parenthesis because an XML declaration has to be the
// very first thing in a document; a line break before it would make the description malformed.
const char* const ContentDirectoryScpd = R"(<?xml version="1.0" encoding="utf-8"?>
<scpd xmlns="urn:schemas-upnp-org:service-1-0">
<specVersion><major>1</major><minor>0</minor></specVersion>
<actionList>
<action><name>GetSearchCapabilities</name><argumentList>
<argument><name>SearchCaps</name><direction>out</direction><relatedStateVariable>SearchCapabilities</relatedStateVariable></argument>
</argumentList></action>
<action><name>GetSortCapabilities</name><argumentList>
<argument><name>SortCaps</name><direction>out</direction><relatedStateVariable>SortCapabilities</relatedStateVariable></argument>
</argumentList></action>
<action><name>GetSystemUpdateID</name><argumentList>
<argument><name>Id</name><direction>out</direction><relatedStateVariable>SystemUpdateID</relatedStateVariable></argument>
</argumentList></action>
<action><name>Browse</name><argumentList>
<argument><name>ObjectID</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_ObjectID</relatedStateVariable></argument>
<argument><name>BrowseFlag</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_BrowseFlag</relatedStateVariable></argument>
<argument><name>Filter</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_Filter</relatedStateVariable></argument>
<argument><name>StartingIndex</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_Index</relatedStateVariable></argument>
<argument><name>RequestedCount</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable></argument>
<argument><name>SortCriteria</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_SortCriteria</relatedStateVariable></argument>
<argument><name>Result</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Result</relatedStateVariable></argument>
<argument><name>NumberReturned</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable></argument>
<argument><name>TotalMatches</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable></argument>
<argument><name>UpdateID</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_UpdateID</relatedStateVariable></argument>
</argumentList></action>
<action><name>Search</name><argumentList>
<argument><name>ContainerID</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_ObjectID</relatedStateVariable></argument>
<argument><name>SearchCriteria</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_SearchCriteria</relatedStateVariable></argument>
<argument><name>Filter</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_Filter</relatedStateVariable></argument>
<argument><name>StartingIndex</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_Index</relatedStateVariable></argument>
<argument><name>RequestedCount</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable></argument>
<argument><name>SortCriteria</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_SortCriteria</relatedStateVariable></argument>
<argument><name>Result</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Result</relatedStateVariable></argument>
<argument><name>NumberReturned</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable></argument>
<argument><name>TotalMatches</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable></argument>
<argument><name>UpdateID</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_UpdateID</relatedStateVariable></argument>
</argumentList></action>
<action><name>UpdateObject</name><argumentList>
<argument><name>ObjectID</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_ObjectID</relatedStateVariable></argument>
<argument><name>CurrentTagValue</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_TagValueList</relatedStateVariable></argument>
<argument><name>NewTagValue</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_TagValueList</relatedStateVariable></argument>
</argumentList></action>
</actionList>
<serviceStateTable>
<stateVariable sendEvents="no"><name>SearchCapabilities</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>SortCapabilities</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="yes"><name>SystemUpdateID</name><dataType>ui4</dataType></stateVariable>
<stateVariable sendEvents="yes"><name>ContainerUpdateIDs</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_ObjectID</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_Result</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_SearchCriteria</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_BrowseFlag</name><dataType>string</dataType>
<allowedValueList><allowedValue>BrowseMetadata</allowedValue><allowedValue>BrowseDirectChildren</allowedValue></allowedValueList></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_Filter</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_SortCriteria</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_Index</name><dataType>ui4</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_Count</name><dataType>ui4</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_UpdateID</name><dataType>ui4</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_TagValueList</name><dataType>string</dataType></stateVariable>
</serviceStateTable>
</scpd>
)";

// The three evented variables are the three that SetupServices fills. GetCurrentConnectionInfo
// declares seven out arguments, and OnAction sets all seven; one added here needs its value there
// too.
const char* const ConnectionManagerScpd = R"(<?xml version="1.0" encoding="utf-8"?>
<scpd xmlns="urn:schemas-upnp-org:service-1-0">
<specVersion><major>1</major><minor>0</minor></specVersion>
<actionList>
<action><name>GetProtocolInfo</name><argumentList>
<argument><name>Source</name><direction>out</direction><relatedStateVariable>SourceProtocolInfo</relatedStateVariable></argument>
<argument><name>Sink</name><direction>out</direction><relatedStateVariable>SinkProtocolInfo</relatedStateVariable></argument>
</argumentList></action>
<action><name>GetCurrentConnectionIDs</name><argumentList>
<argument><name>ConnectionIDs</name><direction>out</direction><relatedStateVariable>CurrentConnectionIDs</relatedStateVariable></argument>
</argumentList></action>
<action><name>GetCurrentConnectionInfo</name><argumentList>
<argument><name>ConnectionID</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_ConnectionID</relatedStateVariable></argument>
<argument><name>RcsID</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_RcsID</relatedStateVariable></argument>
<argument><name>AVTransportID</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_AVTransportID</relatedStateVariable></argument>
<argument><name>ProtocolInfo</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_ProtocolInfo</relatedStateVariable></argument>
<argument><name>PeerConnectionManager</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_ConnectionManager</relatedStateVariable></argument>
<argument><name>PeerConnectionID</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_ConnectionID</relatedStateVariable></argument>
<argument><name>Direction</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Direction</relatedStateVariable></argument>
<argument><name>Status</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_ConnectionStatus</relatedStateVariable></argument>
</argumentList></action>
</actionList>
<serviceStateTable>
<stateVariable sendEvents="yes"><name>SourceProtocolInfo</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="yes"><name>SinkProtocolInfo</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="yes"><name>CurrentConnectionIDs</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_ConnectionStatus</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_ConnectionManager</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_Direction</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_ProtocolInfo</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_ConnectionID</name><dataType>i4</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_AVTransportID</name><dataType>i4</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_RcsID</name><dataType>i4</dataType></stateVariable>
</serviceStateTable>
</scpd>
)";

// Turns the five predefined XML entities back into characters in a single pass. Output is not
// scanned again, so a doubly escaped text loses one level only: "&amp;lt;" becomes "&lt;" and not
// "<". Numeric references and unknown entities are copied as they stand.
std::string Unescape(const std::string& text)
{
  // No entry is the beginning of another, so the order of the table does not matter.
  static const std::pair<const char*, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  // The loop header has no increment because the step differs: a whole entity's length after a
  // match, one character otherwise.
  for (size_t i = 0; i < text.size();)
  {
    bool replaced = false;
    if (text[i] == '&')
    {
      for (const auto& [entity, c] : entities)
      {
        // compare stops at the end of the text, so an entity cut short there, such as "&am", does
        // not match and is copied literally.
        if (text.compare(i, std::char_traits<char>::length(entity), entity) == 0)
        {
          out += c;
          i += std::char_traits<char>::length(entity);
          replaced = true;
          break;
        }
      }
    }
    if (!replaced)
      out += text[i++];
  }
  return out;
}
} // namespace

// Only hands the device type and identity to the host; the services are made in SetupServices.
PLT_MediaServer::PLT_MediaServer(const std::string& friendlyName, const std::string& uuid,
                                 unsigned int port)
    : PLT_DeviceHost("urn:schemas-upnp-org:device:MediaServer:1", friendlyName, uuid, port)
{}

// Builds both services, gives their variables first values and adds them, the directory first. If
// that fails, the connection manager is not added and the first error is returned.
int PLT_MediaServer::SetupServices()
{
  auto directory = std::make_shared<PLT_Service>(ContentDirectoryType,
                                                 "urn:upnp-org:serviceId:ContentDirectory",
                                                 "ContentDirectory", ContentDirectoryScpd);
  directory->SetStateVariable("SystemUpdateID", "0");
  directory->SetStateVariable("ContainerUpdateIDs", "");
  directory->SetStateVariable("SearchCapabilities", "");
  directory->SetStateVariable("SortCapabilities", "");
  auto connections = std::make_shared<PLT_Service>(ConnectionManagerType,
                                                   "urn:upnp-org:serviceId:ConnectionManager",
                                                   "ConnectionManager", ConnectionManagerScpd);
  // The same protocol text is written out again in the GetCurrentConnectionInfo answer, so the two
  // should change together.
  connections->SetStateVariable("SourceProtocolInfo", "http-get:*:*:*");
  connections->SetStateVariable("SinkProtocolInfo", "");
  // "0" is also the one ConnectionID that GetCurrentConnectionInfo accepts; the list and that
  // check have to agree.
  connections->SetStateVariable("CurrentConnectionIDs", "0");
  int result = AddService(directory);
  if (result == NPT_SUCCESS)
    result = AddService(connections);
  return result;
}

// Reads an unsigned 32-bit decimal made of digits only: signs, spaces and empty text fail. On
// failure value keeps what it had, so callers must look at the result first.
bool PLT_MediaServer::ParseCount(const std::string& text, uint32_t& value)
{
  // Ten digits are enough for 4294967295, the largest value. The limit also keeps the 64-bit sum
  // below from overflowing, as ten digits reach 9999999999 at most. Leading zeros count towards
  // it.
  if (text.empty() || text.size() > 10)
    return false;
  uint64_t number = 0;
  for (const char c : text)
  {
    if (c < '0' || c > '9')
      return false;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  // Ten digits can still exceed 32 bits: 4294967296 is refused here rather than wrapping to 0 in
  // the cast.
  if (number > UINT32_MAX)
    return false;
  value = static_cast<uint32_t>(number);
  return true;
}

// Turns a comma-separated list of XML fragments into a map from element name, without its prefix,
// to unescaped text. A dc:title element holding "A\, B", then a comma and a upnp:playCount element
// holding "3", gives title = "A, B" and playCount = "3". Entries are found by name, not by
// position, and a fragment without a complete opening tag leaves none.
std::map<std::string, std::string> PLT_MediaServer::ParseTagValues(const std::string& text)
{
  std::map<std::string, std::string> values;
  // Starts with one empty fragment so that back() is valid from the first character on, also when
  // the text begins with a comma.
  std::vector<std::string> fragments(1);
  for (size_t i = 0; i < text.size(); ++i)
  {
    // Only a backslash directly before a comma is an escape; the pair becomes a plain comma and
    // does not split. Any other backslash, including one at the very end, is kept as text.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ',')
    {
      fragments.back() += ',';
      ++i;
    }
    else if (text[i] == ',')
      fragments.emplace_back();
    else
      fragments.back() += text[i];
  }
  for (std::string fragment : fragments)
  {
    const size_t open = fragment.find('<');
    // With no opening bracket, open is npos and this search from there finds nothing either, so
    // the one check below covers both cases.
    const size_t openEnd = fragment.find('>', open);
    if (open == std::string::npos || openEnd == std::string::npos)
      continue;
    std::string name = fragment.substr(open + 1, openEnd - open - 1);
    // The slash of a self-closing element has to be taken off before the name is cut at a space.
    // In "dc:title /" the cut would otherwise remove the slash with it, and the element would not
    // be seen as empty.
    const bool empty = !name.empty() && name.back() == '/';
    if (empty)
      name.pop_back();
    // Drops attributes, which follow the element name after a space or tab.
    const size_t space = name.find_first_of(" \t");
    if (space != std::string::npos)
      name.erase(space);
    // The namespace prefix goes, so dc:title and title share the key "title".
    const size_t colon = name.find(':');
    const std::string local = colon == std::string::npos ? name : name.substr(colon + 1);
    std::string value;
    if (!empty)
    {
      // The value runs to the first closing tag after the opening one, or to the end of the
      // fragment if there is none. Unescaping comes after this search, so an escaped bracket
      // inside the value is not taken for markup.
      const size_t close = fragment.find("</", openEnd);
      value = Unescape(fragment.substr(
          openEnd + 1, close == std::string::npos ? std::string::npos : close - openEnd - 1));
    }
    // An empty element is stored with an empty value, which differs from being absent. If a name
    // occurs twice, the later one wins.
    if (!local.empty())
      values[local] = value;
  }
  return values;
}

// Dispatches by service type, then by action name. Whatever is not the ConnectionManager is
// handled as the ContentDirectory, and names known to neither branch go to the base class.
int PLT_MediaServer::OnAction(PLT_Service& service, PLT_Action& action,
                              const PLT_HttpRequestContext& request)
{
  const std::string& name = action.GetName();
  std::string value;
  if (service.GetServiceType() == ConnectionManagerType)
  {
    if (name == "GetProtocolInfo")
    {
      service.GetStateVariableValue("SourceProtocolInfo", value);
      action.SetArgumentValue("Source", value);
      service.GetStateVariableValue("SinkProtocolInfo", value);
      action.SetArgumentValue("Sink", value);
      return NPT_SUCCESS;
    }
    if (name == "GetCurrentConnectionIDs")
    {
      service.GetStateVariableValue("CurrentConnectionIDs", value);
      action.SetArgumentValue("ConnectionIDs", value);
      return NPT_SUCCESS;
    }
    if (name == "GetCurrentConnectionInfo")
    {
      // The ID is compared as text, so "00" is refused as well.
      if (action.GetArgumentValue("ConnectionID") != "0")
      {
        action.SetError(706, "No Such Connection.");
        return NPT_FAILURE;
      }
      // Fixed values for the single connection "0"; none is derived from a transfer in progress.
      action.SetArgumentValue("RcsID", "-1");
      action.SetArgumentValue("AVTransportID", "-1");
      action.SetArgumentValue("ProtocolInfo", "http-get:*:*:*");
      action.SetArgumentValue("PeerConnectionManager", "/");
      action.SetArgumentValue("PeerConnectionID", "-1");
      action.SetArgumentValue("Direction", "Output");
      action.SetArgumentValue("Status", "Unknown");
      return NPT_SUCCESS;
    }
    // Returning here keeps a ConnectionManager action from reaching the directory code below, even
    // if it is called "Browse".
    return PLT_DeviceHost::OnAction(service, action, request);
  }

  if (name == "GetSearchCapabilities" || name == "GetSortCapabilities" ||
      name == "GetSystemUpdateID")
  {
    // The three getters differ only in which variable they read and which argument they fill:
    // GetSortCapabilities, for instance, reads SortCapabilities and sets SortCaps.
    const bool search = name == "GetSearchCapabilities";
    const bool sort = name == "GetSortCapabilities";
    service.GetStateVariableValue(
        search ? "SearchCapabilities" : (sort ? "SortCapabilities" : "SystemUpdateID"), value);
    action.SetArgumentValue(search ? "SearchCaps" : (sort ? "SortCaps" : "Id"), value);
    return NPT_SUCCESS;
  }

  // Texts from the network are bounded, numbers are ui4 or an error, never
  // an index.
  for (const char* text : {"ObjectID", "ContainerID", "Filter", "SortCriteria", "SearchCriteria",
                           "CurrentTagValue", "NewTagValue"})
  {
    // A text of exactly MaxArgumentLength still passes. The check comes before the dispatch, so it
    // covers UpdateObject's tag lists before they are parsed as well as Browse and Search.
    // BrowseFlag is not in the list since it is only compared with two constants.
    if (action.GetArgumentValue(text).size() > MaxArgumentLength)
    {
      action.SetError(402, "Invalid args");
      return NPT_FAILURE;
    }
  }
  if (name == "UpdateObject")
  {
    // The handler takes both maps by non-const reference, so they need to be named locals; changes
    // it makes to them end with this call.
    auto current = ParseTagValues(action.GetArgumentValue("CurrentTagValue"));
    auto next = ParseTagValues(action.GetArgumentValue("NewTagValue"));
    return OnUpdateObject(action, action.GetArgumentValue("ObjectID"), current, next, request);
  }
  // Other actions leave before the numbers are parsed, because an empty StartingIndex or
  // RequestedCount would be answered with 402.
  if (name != "Browse" && name != "Search")
    return PLT_DeviceHost::OnAction(service, action, request);

  uint32_t start = 0;
  uint32_t count = 0;
  // Both numbers must parse before a handler runs. They are passed on unclamped: 0 stays 0 and
  // 4294967295 is accepted, so a handler has to check them against its own item count, and adding
  // them in 32 bits can wrap.
  if (!ParseCount(action.GetArgumentValue("StartingIndex"), start) ||
      !ParseCount(action.GetArgumentValue("RequestedCount"), count))
  {
    action.SetError(402, "Invalid args");
    return NPT_FAILURE;
  }
  const std::string filter = action.GetArgumentValue("Filter");
  const std::string sort = action.GetArgumentValue("SortCriteria");
  if (name == "Search")
    return OnSearchContainer(action, action.GetArgumentValue("ContainerID"),
                             action.GetArgumentValue("SearchCriteria"), filter, start, count, sort,
                             request);
  // The flag must match exactly, including case; anything else ends in the 402 at the bottom.
  const std::string flag = action.GetArgumentValue("BrowseFlag");
  const std::string id = action.GetArgumentValue("ObjectID");
  if (flag == "BrowseMetadata")
    return OnBrowseMetadata(action, id, filter, start, count, sort, request);
  if (flag == "BrowseDirectChildren")
    return OnBrowseDirectChildren(action, id, filter, start, count, sort, request);
  action.SetError(402, "Invalid args");
  return NPT_FAILURE;
}

// Passes the key on unchanged, with no check of its own, and returns ServeFile's result as it is.
int PLT_MediaServer::ProcessFileRequest(const PLT_HttpRequestContext& request,
                                        PLT_HttpResponse& response, const std::string& key)
{
  return ServeFile(request, response, key);
}

// Answers 701 whatever the object ID, since no argument but the action is looked at.
int PLT_MediaServer::OnBrowseMetadata(PLT_Action& action, const std::string&, const std::string&,
                                      uint32_t, uint32_t, const std::string&,
                                      const PLT_HttpRequestContext&)
{
  action.SetError(701, "No Such Object.");
  return NPT_FAILURE;
}

// Same answer as for metadata: an error, not a successful empty listing.
int PLT_MediaServer::OnBrowseDirectChildren(PLT_Action& action, const std::string&,
                                            const std::string&, uint32_t, uint32_t,
                                            const std::string&, const PLT_HttpRequestContext&)
{
  action.SetError(701, "No Such Object.");
  return NPT_FAILURE;
}

// Refuses with 708, so the criteria are rejected and the container is not reported as missing.
int PLT_MediaServer::OnSearchContainer(PLT_Action& action, const std::string&, const std::string&,
                                       const std::string&, uint32_t, uint32_t, const std::string&,
                                       const PLT_HttpRequestContext&)
{
  action.SetError(708, "Unsupported or invalid search criteria");
  return NPT_FAILURE;
}

// Nothing is updated and both maps stay as they were parsed.
int PLT_MediaServer::OnUpdateObject(PLT_Action& action, const std::string&,
                                    std::map<std::string, std::string>&,
                                    std::map<std::string, std::string>&,
                                    const PLT_HttpRequestContext&)
{
  action.SetError(701, "No such object");
  return NPT_FAILURE;
}

// The refusal is in the response's status and reason; the result is still NPT_SUCCESS because a
// response has been filled in. This differs from the action handlers, which return NPT_FAILURE
// with their error.
int PLT_MediaServer::ServeFile(const PLT_HttpRequestContext&, PLT_HttpResponse& response,
                               const std::string&)
{
  response.status = 404;
  response.reason = "File Not Found";
  return NPT_SUCCESS;
}
