#pragma once

// Real clients of the web server under test: curl and python3's http.client,
// each answer read back as status, headers and body.

#include "testsupport/ServerProcess.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <arpa/inet.h>
#include <cctype>
#include <filesystem>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace webtest
{

struct Answer
{
  int status = -1;
  // Lower-cased names; the last value of a name.
  std::map<std::string, std::string> headers;
  std::string body;

  std::string Header(const std::string& name) const
  {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

inline std::map<std::string, std::string> ParseHeaders(const std::string& text, int& status)
{
  std::map<std::string, std::string> headers;
  size_t at = 0;
  while (at < text.size())
  {
    const size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.rfind("HTTP/", 0) == 0)
    {
      // A 100 Continue or a redirect before the answer starts a new block.
      headers.clear();
      const size_t blank = line.find(' ');
      status = blank == std::string::npos ? -1 : std::atoi(line.c_str() + blank + 1);
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    std::string name = line.substr(0, colon);
    for (char& c : name)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ')
      value.erase(0, 1);
    headers[name] = value;
  }
  return headers;
}

// curl with the given extra arguments against a URL path of the server.
inline Answer Curl(testsupport::CTempFolder& folder, int port, const std::string& path,
                   const std::vector<std::string>& extra = {})
{
  const std::string headers = folder.Path("curl.headers");
  const std::string body = folder.Path("curl.body");
  std::filesystem::remove(headers);
  std::filesystem::remove(body);
  std::vector<std::string> args = {"curl", "-s", "--path-as-is", "-D", headers, "-o", body};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("http://127.0.0.1:" + std::to_string(port) + path);
  Answer answer;
  if (testsupport::RunTool(args, "", "", true) != 0)
    return answer;
  answer.headers = ParseHeaders(testsupport::ReadFile(headers), answer.status);
  answer.body = testsupport::ReadFile(body);
  return answer;
}

// python3's http.client: one request with the headers given, the answer printed
// as the status line, the headers and, after a blank line, the body.
inline Answer Python(testsupport::CTempFolder& folder, int port, const std::string& path,
                     const std::map<std::string, std::string>& headers,
                     const std::string& method = "GET")
{
  std::string script = "import http.client, sys\n"
                       "c = http.client.HTTPConnection('127.0.0.1', " +
                       std::to_string(port) +
                       ", timeout=10)\n"
                       "h = {}\n";
  for (const auto& [name, value] : headers)
    script += "h[" + std::string("'") + name + "'] = '" + value + "'\n";
  script += "c.request('" + method + "', '" + path +
            "', headers=h)\n"
            "r = c.getresponse()\n"
            "out = sys.stdout.buffer\n"
            "out.write(('HTTP/1.1 %d\\r\\n' % r.status).encode())\n"
            "for k, v in r.getheaders():\n"
            "    out.write(('%s: %s\\r\\n' % (k, v)).encode())\n"
            "out.write(b'\\r\\n')\n"
            "out.write(r.read())\n";
  testsupport::WriteFile(folder / "client.py", script);
  const std::string output = folder.Path("python.out");
  Answer answer;
  if (testsupport::RunTool({"/usr/bin/python3", folder.Path("client.py")}, "", output, true) != 0)
    return answer;
  const std::string text = testsupport::ReadFile(output);
  const size_t split = text.find("\r\n\r\n");
  answer.headers = ParseHeaders(text.substr(0, split), answer.status);
  if (split != std::string::npos)
    answer.body = text.substr(split + 4);
  return answer;
}

} // namespace webtest
