#include "database/FieldValue.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace dbiplus
{
namespace
{

// Truncates toward zero. Out-of-range values saturate and NaN gives 0, so
// that a stored real far outside the integer range reads as a number instead
// of undefined behaviour.
int64_t Truncate(double value)
{
  if (std::isnan(value))
    return 0;
  if (value >= 9223372036854775807.0)
    return std::numeric_limits<int64_t>::max();
  if (value <= -9223372036854775808.0)
    return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// printf's "%d" family and "%f", without its format parsing: most values a
// library reads are numbers turned into text.
std::string Print(auto value)
{
  char buffer[400];
  std::to_chars_result result;
  if constexpr (std::is_floating_point_v<decltype(value)>)
    result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
  else
    result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  if (result.ec != std::errc())
    return std::string();
  return std::string(buffer, result.ptr);
}

// atoi: the leading decimal number, clamped to the long range, then cut.
int64_t ParseInteger(const std::string& text)
{
  return std::strtoll(text.c_str(), nullptr, 10);
}

} // namespace

std::string FieldValue::GetAsString() const
{
  switch (m_kind)
  {
    case FieldKind::Text:
      return m_text;
    case FieldKind::Bool:
      return m_datum.b ? "True" : "False";
    case FieldKind::Char:
      return std::string(1, m_datum.c);
    case FieldKind::Short:
      return Print(static_cast<int>(m_datum.s));
    case FieldKind::UShort:
      return Print(static_cast<int>(m_datum.us));
    case FieldKind::Int:
      return Print(m_datum.i);
    case FieldKind::UInt:
      return Print(m_datum.ui);
    case FieldKind::Float:
      return Print(static_cast<double>(m_datum.f));
    case FieldKind::Double:
      return Print(m_datum.d);
    case FieldKind::Int64:
      return Print(m_datum.i64);
  }
  return std::string();
}

bool FieldValue::GetAsBool() const
{
  switch (m_kind)
  {
    case FieldKind::Text:
      return m_text == "True" || m_text == "true" || m_text == "1";
    case FieldKind::Bool:
      return m_datum.b;
    case FieldKind::Char:
      return m_datum.c == 'T' || m_datum.c == 't';
    case FieldKind::Short:
      return m_datum.s != 0;
    case FieldKind::UShort:
      return m_datum.us != 0;
    case FieldKind::Int:
      return m_datum.i != 0;
    case FieldKind::UInt:
      return m_datum.ui != 0;
    case FieldKind::Float:
      return m_datum.f != 0.0f;
    case FieldKind::Double:
      return m_datum.d != 0.0;
    case FieldKind::Int64:
      return m_datum.i64 != 0;
  }
  return false;
}

char FieldValue::GetAsChar() const
{
  switch (m_kind)
  {
    case FieldKind::Text:
      return m_text.empty() ? '\0' : m_text[0];
    case FieldKind::Bool:
      return m_datum.b ? 'T' : 'F';
    case FieldKind::Char:
      return m_datum.c;
    case FieldKind::Short:
    case FieldKind::UShort:
    case FieldKind::Int:
    case FieldKind::UInt:
    case FieldKind::Float:
    case FieldKind::Double:
    case FieldKind::Int64:
      return GetAsString()[0];
  }
  return '\0';
}

int16_t FieldValue::GetAsShort() const
{
  switch (m_kind)
  {
    case FieldKind::Text:
      return static_cast<int16_t>(ParseInteger(m_text));
    case FieldKind::Bool:
      return m_datum.b ? 1 : 0;
    case FieldKind::Char:
      return m_datum.c;
    case FieldKind::Short:
      return m_datum.s;
    case FieldKind::UShort:
      return static_cast<int16_t>(m_datum.us);
    case FieldKind::Int:
      return static_cast<int16_t>(m_datum.i);
    case FieldKind::UInt:
      return static_cast<int16_t>(m_datum.ui);
    case FieldKind::Float:
      return static_cast<int16_t>(Truncate(m_datum.f));
    case FieldKind::Double:
      return static_cast<int16_t>(Truncate(m_datum.d));
    case FieldKind::Int64:
      return static_cast<int16_t>(m_datum.i64);
  }
  return 0;
}

int32_t FieldValue::GetAsInt() const
{
  switch (m_kind)
  {
    case FieldKind::Text:
      return static_cast<int32_t>(ParseInteger(m_text));
    case FieldKind::Bool:
      return m_datum.b ? 1 : 0;
    case FieldKind::Char:
      return m_datum.c;
    case FieldKind::Short:
      return m_datum.s;
    case FieldKind::UShort:
      return m_datum.us;
    case FieldKind::Int:
      return m_datum.i;
    case FieldKind::UInt:
      return static_cast<int32_t>(m_datum.ui);
    case FieldKind::Float:
      return static_cast<int32_t>(Truncate(m_datum.f));
    case FieldKind::Double:
      return static_cast<int32_t>(Truncate(m_datum.d));
    case FieldKind::Int64:
      return static_cast<int32_t>(m_datum.i64);
  }
  return 0;
}

uint32_t FieldValue::GetAsUInt() const
{
  if (m_kind == FieldKind::Float)
    return static_cast<uint32_t>(Truncate(m_datum.f));
  if (m_kind == FieldKind::Double)
    return static_cast<uint32_t>(Truncate(m_datum.d));
  return static_cast<uint32_t>(GetAsInt());
}

int64_t FieldValue::GetAsInt64() const
{
  switch (m_kind)
  {
    case FieldKind::Text:
      return ParseInteger(m_text);
    case FieldKind::Bool:
      return m_datum.b ? 1 : 0;
    case FieldKind::Char:
      return m_datum.c;
    case FieldKind::Short:
      return m_datum.s;
    case FieldKind::UShort:
      return m_datum.us;
    case FieldKind::Int:
      return m_datum.i;
    case FieldKind::UInt:
      return m_datum.ui;
    case FieldKind::Float:
      return Truncate(m_datum.f);
    case FieldKind::Double:
      return Truncate(m_datum.d);
    case FieldKind::Int64:
      return m_datum.i64;
  }
  return 0;
}

double FieldValue::GetAsDouble() const
{
  switch (m_kind)
  {
    case FieldKind::Text:
      return std::strtod(m_text.c_str(), nullptr);
    case FieldKind::Bool:
      return m_datum.b ? 1.0 : 0.0;
    case FieldKind::Char:
      return m_datum.c;
    case FieldKind::Short:
      return m_datum.s;
    case FieldKind::UShort:
      return m_datum.us;
    case FieldKind::Int:
      return m_datum.i;
    case FieldKind::UInt:
      return m_datum.ui;
    case FieldKind::Float:
      return m_datum.f;
    case FieldKind::Double:
      return m_datum.d;
    case FieldKind::Int64:
      return static_cast<double>(m_datum.i64);
  }
  return 0.0;
}

float FieldValue::GetAsFloat() const
{
  return static_cast<float>(GetAsDouble());
}

void FieldValue::SetAsString(const std::string& text)
{
  m_kind = FieldKind::Text;
  m_text = text;
}

void FieldValue::SetAsString(const char* text, size_t length)
{
  m_kind = FieldKind::Text;
  m_text.assign(text, length);
}

void FieldValue::SetAsBool(bool value)
{
  m_kind = FieldKind::Bool;
  m_datum.b = value;
}

void FieldValue::SetAsChar(char value)
{
  m_kind = FieldKind::Char;
  m_datum.c = value;
}

void FieldValue::SetAsShort(int16_t value)
{
  m_kind = FieldKind::Short;
  m_datum.s = value;
}

void FieldValue::SetAsUShort(uint16_t value)
{
  m_kind = FieldKind::UShort;
  m_datum.us = value;
}

void FieldValue::SetAsInt(int32_t value)
{
  m_kind = FieldKind::Int;
  m_datum.i = value;
}

void FieldValue::SetAsUInt(uint32_t value)
{
  m_kind = FieldKind::UInt;
  m_datum.ui = value;
}

void FieldValue::SetAsFloat(float value)
{
  m_kind = FieldKind::Float;
  m_datum.f = value;
}

void FieldValue::SetAsDouble(double value)
{
  m_kind = FieldKind::Double;
  m_datum.d = value;
}

void FieldValue::SetAsInt64(int64_t value)
{
  m_kind = FieldKind::Int64;
  m_datum.i64 = value;
}

} // namespace dbiplus
