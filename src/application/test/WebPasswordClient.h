#pragma once

// A JSON-RPC client that proved itself: a POST of JSON to the web server's
// /jsonrpc with its password. The program grants such a client what the user
// at the screen may do (but for the settings that change only there), so the
// running-program tests ask through it for what a remote does not hold:
// exports, cleaning and removing, the power, the add-ons' state, settings.

#include "application/test/JsonRpcClientRun.h"
#include "core/Variant.h"
#include "testsupport/ToolRunner.h"

#include <string>
#include <utility>
#include <vector>

namespace apptest
{

constexpr const char* WebUser = "vrin";
constexpr const char* WebPassword = "web-Test-Secret-74";

// The user's settings that open the web server on the port with the
// password, for SetUserSettings.
inline std::vector<std::pair<std::string, std::string>> WebServerWithPassword(int port)
{
  return {{"webserver", "true"},
          {"webserverport", std::to_string(port)},
          {"webserverusername", WebUser},
          {"webserverpassword", WebPassword}};
}

// The user and password as curl's -u takes them.
inline std::string WebCredentials()
{
  return std::string(WebUser) + ":" + WebPassword;
}

// The reply to the request; null when none came.
inline CVariant CallWithPassword(int port, const std::string& request)
{
  std::string body;
  testsupport::RunToolForOutput({"curl", "-s", "--max-time", "120", "-u", WebCredentials(), "-H",
                                 "Content-Type: application/json", "-d", request,
                                 "http://127.0.0.1:" + std::to_string(port) + "/jsonrpc"},
                                body, true);
  return Json(body);
}

// The request (a JSON object's text) marked for the python3 client's "calls"
// and "session" modes to send over the web server on the port with the
// password, while the session still hears the notifications on its
// connection.
inline std::string WithPassword(const std::string& request, int port)
{
  const size_t end = request.rfind('}');
  return request.substr(0, end) + R"(,"web":{"port":)" + std::to_string(port) + R"(,"user":")" +
         WebUser + R"(","password":")" + WebPassword + "\"}}";
}

} // namespace apptest
