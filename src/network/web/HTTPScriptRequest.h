#pragma once

#include "commands/CallerRule.h"
#include "core/DateTime.h"
#include "network/web/HTTPRequestHandler.h"

#include <cstdint>
#include <map>
#include <string>

struct MHD_Connection;

// One request as a script handler's run sees it, and the answer the run
// fills in. Made by the handler on its connection thread, written by the
// script thread and read back only after the run ended.
struct CHTTPScriptRequest
{
  MHD_Connection* connection = nullptr;
  // Whom the run works for: what the script asks of the program while it
  // answers is the request's to ask.
  CCaller caller;
  std::string hostName;
  uint16_t port = 80;
  // The request URI with its query.
  std::string url;
  // Unescaped, without the query.
  std::string path;
  std::string file;
  WebMethod method = WebMethod::Unknown;
  std::string version;
  std::multimap<std::string, std::string> headerValues;
  std::map<std::string, std::string> getValues;
  std::map<std::string, std::string> postValues;
  std::string requestContent;
  CDateTime requestTime;
  CDateTime lastModified;

  WebResponseType responseType = ResponseNone;
  int responseStatus = 200;
  std::string responseContentType;
  std::string responseData;
  size_t responseLength = 0;
  // For a status of 200 to 399.
  std::multimap<std::string, std::string> responseHeaders;
  // For every other status.
  std::multimap<std::string, std::string> responseHeadersError;
};
