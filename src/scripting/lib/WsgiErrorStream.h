#pragma once

#include "scripting/lib/AddonClass.h"

#include <string>
#include <vector>

struct CHTTPScriptRequest;

namespace VRINAddon
{
namespace vrinwsgi
{

// "wsgi.errors": what an application writes here goes to the log at ERROR,
// prefixed by the request's URL once the web server has bound one.
class WsgiErrorStream : public AddonClass
{
public:
  WsgiErrorStream() = default;

  void flush() {}
  void write(const std::string& str);
  void writelines(const std::vector<std::string>& seq);

  // Binds the request once; a later call keeps the first.
  void SetRequest(const CHTTPScriptRequest* request);

private:
  const CHTTPScriptRequest* m_request = nullptr;
};

} // namespace vrinwsgi
} // namespace VRINAddon
