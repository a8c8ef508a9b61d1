/*
 * Serialises a tree of variants to JSON text by feeding events to a yajl generator. Write owns the
 * generator and its settings, and WriteValue recurses through arrays and objects, passing leaves
 * to the small writers above it. A refusal anywhere travels back up as false, so Write returns
 * either the whole document or an empty string.
 */
#include "core/JsonWriter.h"

#include "core/LiteralMarks.h"
#include "core/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <yajl/yajl_gen.h>

namespace
{

template<class Integer>
bool WriteInteger(yajl_gen generator, Integer value)
{
  // A 64-bit integer needs at most 20 characters, sign included; the text has no terminator, so
  // the length comes from result.ptr.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return yajl_gen_number(generator, buffer, result.ptr - buffer) == yajl_gen_status_ok;
}

// The shortest text that reads back as the same double, and always as a
// double: "100" would come back as an integer, so it becomes "100.0".
bool WriteDouble(yajl_gen generator, double value)
{
  // JSON has no form for infinity or NaN, so one such number fails the whole document.
  if (!std::isfinite(value))
    return false;
  char buffer[40];
  // Two bytes are held back for ".0". An exponent already marks a double: 100000.0 becomes "1e+05"
  // and stays so.
  auto result = std::to_chars(buffer, buffer + sizeof(buffer) - 2, value);
  size_t length = result.ptr - buffer;
  if (!std::memchr(buffer, '.', length) && !std::memchr(buffer, 'e', length))
  {
    buffer[length++] = '.';
    buffer[length++] = '0';
  }
  return yajl_gen_number(generator, buffer, length) == yajl_gen_status_ok;
}

bool WriteString(yajl_gen generator, const char* text, size_t length)
{
  // The label layout's marks are the program's own: peers get the text.
  if (LiteralMarks::Has({text, length}))
  {
    const std::string plain = LiteralMarks::Unmark({text, length});
    return yajl_gen_string(generator, reinterpret_cast<const unsigned char*>(plain.data()),
                           plain.size()) == yajl_gen_status_ok;
  }
  return yajl_gen_string(generator, reinterpret_cast<const unsigned char*>(text), length) ==
         yajl_gen_status_ok;
}

} // namespace

// On failure, open arrays and maps are not closed, so the generator's partial output must be
// discarded, as Write does.
bool CJsonWriter::WriteValue(yajl_gen_t* generator, const CVariant& value)
{
  switch (value.type())
  {
    case CVariant::VariantTypeInteger:
      return WriteInteger(generator, value.asInteger());
    case CVariant::VariantTypeUnsignedInteger:
      return WriteInteger(generator, value.asUnsignedInteger());
    case CVariant::VariantTypeBoolean:
      return yajl_gen_bool(generator, value.asBoolean() ? 1 : 0) == yajl_gen_status_ok;
    case CVariant::VariantTypeString:
      return WriteString(generator, value.c_str(), value.size());
    case CVariant::VariantTypeDouble:
      return WriteDouble(generator, value.asDouble());
    case CVariant::VariantTypeArray:
    {
      if (yajl_gen_array_open(generator) != yajl_gen_status_ok)
        return false;
      for (auto it = value.arrayBegin(); it != value.arrayEnd(); ++it)
      {
        if (!WriteValue(generator, *it))
          return false;
      }
      return yajl_gen_array_close(generator) == yajl_gen_status_ok;
    }
    case CVariant::VariantTypeObject:
    {
      if (yajl_gen_map_open(generator) != yajl_gen_status_ok)
        return false;
      for (auto it = value.memberBegin(); it != value.memberEnd(); ++it)
      {
        // Within a map yajl takes strings alternately as key and value, so the key must come
        // first.
        if (!WriteString(generator, it->first.data(), it->first.size()) ||
            !WriteValue(generator, it->second))
          return false;
      }
      return yajl_gen_map_close(generator) == yajl_gen_status_ok;
    }
    // Null, and every type without a case above, becomes JSON null.
    default:
      return yajl_gen_null(generator) == yajl_gen_status_ok;
  }
}

std::string CJsonWriter::Write(const CVariant& value, bool compact)
{
  yajl_gen generator = yajl_gen_alloc(nullptr);
  if (!generator)
    return {};
  if (!compact)
  {
    yajl_gen_config(generator, yajl_gen_beautify, 1);
    yajl_gen_config(generator, yajl_gen_indent_string, "\t");
  }

  std::string output;
  if (WriteValue(generator, value))
  {
    const unsigned char* buffer = nullptr;
    size_t length = 0;
    // The buffer belongs to the generator, so the text is copied out before the generator is
    // cleared and freed.
    if (yajl_gen_get_buf(generator, &buffer, &length) == yajl_gen_status_ok)
      output.assign(reinterpret_cast<const char*>(buffer), length);
  }
  yajl_gen_clear(generator);
  yajl_gen_free(generator);
  return output;
}
