// Built-in command texts come from skins, key maps, scripts and JSON-RPC
// requests. Each parameter ends at a comma or at the end of the text, so
// there can never be more parameters than commas plus one.

#include "core/Util.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> params;
  CUtil::SplitParams(text, params);
  const size_t commas = static_cast<size_t>(std::count(text.begin(), text.end(), ','));
  if (params.size() > commas + 1)
    abort();

  std::string function;
  CUtil::SplitExecFunction(text, function, params);
  if (function.size() > text.size())
    abort();
  return 0;
}
