#pragma once

#include "scripting/lib/AddonClass.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct CHTTPScriptRequest;

namespace VRINAddon
{
namespace vrinwsgi
{

// Lines of a request body. Reads never go past the data's end, whatever
// size a script asks for; a line comes without its line end. Offsets are
// size_t: a body is never cut at 4 GiB.
class WsgiInputStreamIterator : public AddonClass
{
public:
  WsgiInputStreamIterator() = default;
  explicit WsgiInputStreamIterator(const std::string& data);

  // 0 reads all that remains.
  std::string read(size_t size = 0);
  std::string readline(size_t size = 0) { return std::string(ReadLineView(size)); }
  // The same line as a view into the data, valid until the data changes:
  // the binding copies it straight into the script's bytes.
  std::string_view ReadLineView(size_t size = 0);
  std::vector<std::string> readlines(size_t sizehint = 0);

  // The next line into line; false at the end.
  bool Next(std::string& line);
  const std::string& CurrentLine() const { return m_line; }

protected:
  void Reset(const std::string& data);

  std::string m_data;
  size_t m_offset = 0;
  size_t m_remaining = 0;
  std::string m_line;
};

// "wsgi.input": the body of the request the web server binds. Iterating it
// starts from the first byte on a copy, however much was read.
class WsgiInputStream : public WsgiInputStreamIterator
{
public:
  WsgiInputStream() = default;

  WsgiInputStreamIterator* NewIterator() const;
  // Binds the request once and takes its body; a later call keeps the first.
  void SetRequest(const CHTTPScriptRequest* request);

private:
  const CHTTPScriptRequest* m_request = nullptr;
};

} // namespace vrinwsgi
} // namespace VRINAddon
