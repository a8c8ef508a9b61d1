// Arbitrary bytes fed to the HTTP request parser, once whole and once in
// pieces whose sizes the first byte picks. Both must reach the same status
// and the same request; texts handed out must lie inside what was fed.

#include "paths/HttpRequestParser.h"
#include "paths/HttpResponseWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using Status = CHttpRequestParser::Status;

// The names are asked for in lower case. The empty one checks that a lookup without a name stays
// within bounds too.
const char* const kKeys[] = {"host", "content-length", "content-type", "range", "upgrade", ""};

struct Outcome
{
  Status status;
  std::string method;
  std::string uri;
  std::string body;
  std::vector<std::string> values;
};

// Copies what the parser hands out, so that two runs can be compared. Unless the request is
// complete only the status counts, and the texts are not touched. The method is taken as the start
// of the parser's buffer, and `fed` bounds the other pointers.
Outcome Describe(const CHttpRequestParser& parser, size_t fed)
{
  Outcome outcome{parser.GetStatus(), {}, {}, {}, {}};
  if (outcome.status != Status::Done)
    return outcome;

  const char* start = parser.GetMethod();
  outcome.method = start;
  outcome.uri = parser.GetUri();
  if (parser.GetUri() < start || parser.GetUri() >= start + fed)
    std::abort();
  if (const char* body = parser.GetBody())
  {
    // A body may end exactly where the fed bytes end. The values below are stricter, as their
    // terminating NUL must also lie inside.
    if (body < start || body + parser.GetContentLength() > start + fed)
      std::abort();
    outcome.body.assign(body, parser.GetContentLength());
  }
  for (const char* key : kKeys)
  {
    const char* value = parser.GetValue(key);
    if (value != nullptr && (value < start || value + std::strlen(value) >= start + fed))
      std::abort();
    // The marker keeps an absent header distinct from one with an empty value.
    outcome.values.emplace_back(value != nullptr ? value : "<none>");
  }
  return outcome;
}

bool operator==(const Outcome& a, const Outcome& b)
{
  return a.status == b.status && a.method == b.method && a.uri == b.uri && a.body == b.body &&
         a.values == b.values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  // Gives 1 to 64 bytes: a first byte of 63 gives 64, and 64 gives 1 again.
  const size_t pieceSize = 1 + data[0] % 64;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;

  CHttpRequestParser whole;
  whole.AddBytes(bytes, length);
  const Outcome wholeOutcome = Describe(whole, length);

  CHttpRequestParser pieces;
  size_t fed = 0;
  // Feeding stops once the parser has decided, so `fed` can be smaller than `length` and the
  // bounds in Describe are then tighter than for the whole run.
  while (fed < length && pieces.GetStatus() == Status::Incomplete)
  {
    const size_t count = std::min(pieceSize, length - fed);
    pieces.AddBytes(bytes + fed, count);
    fed += count;
  }
  const Outcome piecesOutcome = Describe(pieces, fed);
  if (!(wholeOutcome == piecesOutcome))
    std::abort();

  // Failures always name a response, and nothing is buffered past the head's cap.
  if (whole.GetStatus() == Status::Error && whole.GetFailureStatusCode() < 400)
    std::abort();
  // With no content length known the parser is still waiting for the head, so input longer than
  // the cap should already have ended in an error.
  if (whole.GetStatus() == Status::Incomplete && whole.GetContentLength() == 0 &&
      length > CHttpRequestParser::MaxHeadSize)
    std::abort();

  if (whole.GetStatus() == Status::Done)
  {
    CHttpResponseWriter writer(whole.GetFailureStatusCode() == 0 ? 200 : 400);
    writer.AddHeader("X-Uri", whole.GetUri());
    writer.SetContent(wholeOutcome.body.data(), static_cast<uint32_t>(wholeOutcome.body.size()));
    const char* text = nullptr;
    const size_t written = writer.Create(text);
    // The response has to end with the exact body. The size is compared first, because the
    // subtraction in the memcmp argument would otherwise wrap.
    if (written < wholeOutcome.body.size() ||
        std::memcmp(text + written - wholeOutcome.body.size(), wholeOutcome.body.data(),
                    wholeOutcome.body.size()) != 0)
      std::abort();
  }
  return 0;
}
