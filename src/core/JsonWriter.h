#pragma once

#include <string>

class CVariant;
struct yajl_gen_t;

// Turns a variant tree into JSON through yajl's generator.
class CJsonWriter
{
public:
  // The JSON text of the value, tab-indented unless compact; "" when the
  // generator refused any of it.
  static std::string Write(const CVariant& value, bool compact);

  // Emits the value as generator events; false at the first refused event.
  static bool WriteValue(yajl_gen_t* generator, const CVariant& value);
};
