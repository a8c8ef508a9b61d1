#pragma once

// The UPnP tests' SOAP client, src/network/upnp/server/test/data/soap.py
// (python3's urllib and xml.etree), run once for an action.

#include "testsupport/ToolRunner.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport
{

// One reply line's fields; a trailing tab keeps its empty last field.
inline std::vector<std::string> SplitTabs(const std::string& line)
{
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t'))
    fields.push_back(field);
  if (!line.empty() && line.back() == '\t')
    fields.emplace_back();
  return fields;
}

// The script's reply lines, split at tabs: "ok", "error", "arg", "didlerror"
// and "object" ones, blank lines included. None when it printed nothing.
inline std::vector<std::vector<std::string>> RunSoap(const std::string& control,
                                                     const std::string& service,
                                                     const std::string& action,
                                                     const std::vector<std::string>& arguments)
{
  std::vector<std::string> command = {"/usr/bin/python3",
                                      std::string(PEMTAR_SOURCE_DIR) +
                                          "/src/network/upnp/server/test/data/soap.py",
                                      control, service, action};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::string output;
  RunToolForOutput(command, output);
  std::vector<std::vector<std::string>> reply;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line))
    reply.push_back(SplitTabs(line));
  return reply;
}

// A reply as its status ("ok", "error <code>", "" when there was none) and
// its output arguments.
struct SoapStatus
{
  std::string status;
  std::map<std::string, std::string> args;
};

inline SoapStatus ReadSoapStatus(const std::vector<std::vector<std::string>>& reply)
{
  SoapStatus answer;
  for (const std::vector<std::string>& fields : reply)
  {
    if (fields.empty())
      continue;
    if (fields[0] == "ok")
      answer.status = "ok";
    else if (fields[0] == "error" && fields.size() > 1)
      answer.status = "error " + fields[1];
    else if (fields[0] == "arg" && fields.size() > 1)
      answer.args[fields[1]] = fields.size() > 2 ? fields[2] : "";
  }
  return answer;
}

} // namespace testsupport
