#pragma once

#include "core/Variant.h"

#include <string>
#include <utility>
#include <vector>

namespace JSONRPC
{

// What the service description is built from at start-up: enumerations
// taken from the tables of the libraries that own them, and fixed texts,
// each one named definition ("Name": {...}) in the order it is added.
class CServiceDescription
{
public:
  using Enumeration = std::pair<std::string, std::vector<CVariant>>;

  // The twelve enumerations, in the order they are added.
  static std::vector<Enumeration> BuiltEnumerations();

  static const std::vector<const char*>& TypeTexts();
  static const std::vector<const char*>& MethodTexts();
  static const std::vector<const char*>& NotificationTexts();
};

} // namespace JSONRPC
