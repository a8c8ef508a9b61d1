// Request paths as a peer sends them: the raw URL, unescaped as the server
// library unescapes it, through the file handlers' refusal of pieces that
// could climb out of a folder. What passes holds no such piece.

#include "core/TextUtils.h"
#include "network/web/HTTPFileHandler.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
int Hex(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::string Unescaped(const std::string& raw)
{
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i)
  {
    if (raw[i] == '%' && i + 2 < raw.size() && Hex(raw[i + 1]) >= 0 && Hex(raw[i + 2]) >= 0)
    {
      out += static_cast<char>(Hex(raw[i + 1]) * 16 + Hex(raw[i + 2]));
      i += 2;
      continue;
    }
    out += raw[i];
  }
  return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string fullUrl(reinterpret_cast<const char*>(data), size);
  std::string path = Unescaped(fullUrl.substr(0, fullUrl.find('?')));
  // The library hands the path over as a C string.
  path = path.substr(0, path.find('\0'));
  if (CHTTPFileHandler::HasUnsafePieces(path, fullUrl))
    return 0;

  std::string rest = path;
  const size_t protocol = rest.find("://");
  if (protocol != std::string::npos)
    rest = rest.substr(protocol + 3);
  for (const std::string& piece : TextUtils::Split(rest, '/'))
  {
    if (piece == "." || piece == "..")
      std::abort();
  }
  return 0;
}
