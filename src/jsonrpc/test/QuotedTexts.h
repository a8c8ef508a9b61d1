#pragma once

#include <vector>

namespace jsonrpctest
{

// A list run through the build's text step, with a backslash and quotes in
// its descriptions.
const std::vector<const char*>& QuotedTypeTexts();

} // namespace jsonrpctest
