#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <string>
#include <vector>

namespace JSONRPC
{

// One row of the method table: a method name in the letter case of the
// service description and its handler, none until a library registers one.
struct MethodHandlerEntry
{
  std::string name;
  MethodHandler method = nullptr;
};

// The fixed table of every method name. The JSONRPC rows are bound here; the
// libraries that answer the other namespaces register their handlers at
// wiring time, before the description is built. A method whose row has no
// handler is left out of the description ("Missing implementation").
class CMethodHandlerMap
{
public:
  static constexpr size_t Size = 149;

  // False when no row has that exact name.
  static bool Register(const std::string& name, MethodHandler handler);
  // The handler of the first row of that exact name; none when there is no
  // row or it has no handler.
  static MethodHandler Find(const std::string& name);
  static std::vector<MethodHandlerEntry> Entries();
};

} // namespace JSONRPC
