#include "core/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <locale.h>
#include <utility>

constinit CVariant CVariant::ConstNullValue(CVariant::ConstNullTag{});

namespace
{

// Number texts follow the "C" conventions whatever locale the process runs in.
locale_t CNumericLocale()
{
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

template<class Char>
std::basic_string<Char> TrimmedRight(const std::basic_string<Char>& text)
{
  static constexpr Char blanks[] = {Char(' '), Char('\n'), Char('\r'), Char('\t'), Char(0)};
  const size_t last = text.find_last_not_of(blanks);
  if (last == std::basic_string<Char>::npos)
    return {};
  return text.substr(0, last + 1);
}

int64_t ParseInt64(const char* text, char** end)
{
  return std::strtoll(text, end, 0);
}
int64_t ParseInt64(const wchar_t* text, wchar_t** end)
{
  return std::wcstoll(text, end, 0);
}
uint64_t ParseUInt64(const char* text, char** end)
{
  return std::strtoull(text, end, 0);
}
uint64_t ParseUInt64(const wchar_t* text, wchar_t** end)
{
  return std::wcstoull(text, end, 0);
}
double ParseDouble(const char* text, char** end)
{
  return strtod_l(text, end, CNumericLocale());
}
double ParseDouble(const wchar_t* text, wchar_t** end)
{
  return wcstod_l(text, end, CNumericLocale());
}

// The whole trimmed text must be one number, else the fallback is the answer.
template<class Result, class Char, class Reader>
Result TextToNumber(const std::basic_string<Char>& text, Result fallback, Reader reader)
{
  const std::basic_string<Char> trimmed = TrimmedRight(text);
  Char* end = nullptr;
  const Result value = reader(trimmed.c_str(), &end);
  if (end != trimmed.c_str() + trimmed.size())
    return fallback;
  return value;
}

// Out-of-range doubles saturate as the text readers do; casting them
// directly would be undefined.
int64_t DoubleToInt64(double value, int64_t fallback)
{
  if (std::isnan(value))
    return fallback;
  if (value >= 9223372036854775808.0)
    return std::numeric_limits<int64_t>::max();
  if (value < -9223372036854775808.0)
    return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

uint64_t DoubleToUInt64(double value, uint64_t fallback)
{
  if (std::isnan(value))
    return fallback;
  if (value >= 18446744073709551616.0)
    return std::numeric_limits<uint64_t>::max();
  // Negative values wrap the way a negative integer does.
  if (value < 0.0)
    return static_cast<uint64_t>(DoubleToInt64(value, 0));
  return static_cast<uint64_t>(value);
}

// What an output stream with default settings writes: %g, 6 digits.
std::string DoubleToString(double value)
{
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

std::wstring Widened(const std::string& ascii)
{
  return std::wstring(ascii.begin(), ascii.end());
}

} // namespace

CVariant::CVariant(VariantType type) : m_type(type), m_data{}
{
  switch (type)
  {
    case VariantTypeString:
      m_data.string = new std::string();
      break;
    case VariantTypeWideString:
      m_data.wstring = new std::wstring();
      break;
    case VariantTypeArray:
      m_data.array = new VariantArray();
      break;
    case VariantTypeObject:
      m_data.map = new VariantMap();
      break;
    case VariantTypeInteger:
    case VariantTypeUnsignedInteger:
    case VariantTypeBoolean:
    case VariantTypeDouble:
    case VariantTypeNull:
    case VariantTypeConstNull:
      break;
    default:
      m_type = VariantTypeNull;
      break;
  }
}

CVariant::CVariant(int value) : m_type(VariantTypeInteger), m_data{}
{
  m_data.integer = value;
}

CVariant::CVariant(unsigned int value) : m_type(VariantTypeUnsignedInteger), m_data{}
{
  m_data.unsignedinteger = value;
}

CVariant::CVariant(long value) : m_type(VariantTypeInteger), m_data{}
{
  m_data.integer = value;
}

CVariant::CVariant(unsigned long value) : m_type(VariantTypeUnsignedInteger), m_data{}
{
  m_data.unsignedinteger = value;
}

CVariant::CVariant(long long value) : m_type(VariantTypeInteger), m_data{}
{
  m_data.integer = value;
}

CVariant::CVariant(unsigned long long value) : m_type(VariantTypeUnsignedInteger), m_data{}
{
  m_data.unsignedinteger = value;
}

CVariant::CVariant(bool value) : m_type(VariantTypeBoolean), m_data{}
{
  m_data.boolean = value;
}

CVariant::CVariant(float value) : m_type(VariantTypeDouble), m_data{}
{
  m_data.dvalue = value;
}

CVariant::CVariant(double value) : m_type(VariantTypeDouble), m_data{}
{
  m_data.dvalue = value;
}

CVariant::CVariant(const char* str) : m_type(VariantTypeString), m_data{}
{
  m_data.string = str ? new std::string(str) : new std::string();
}

CVariant::CVariant(const char* str, size_t length) : m_type(VariantTypeString), m_data{}
{
  m_data.string = str ? new std::string(str, length) : new std::string();
}

CVariant::CVariant(const std::string& str) : m_type(VariantTypeString), m_data{}
{
  m_data.string = new std::string(str);
}

CVariant::CVariant(std::string&& str) : m_type(VariantTypeString), m_data{}
{
  m_data.string = new std::string(std::move(str));
}

CVariant::CVariant(const std::wstring& str) : m_type(VariantTypeWideString), m_data{}
{
  m_data.wstring = new std::wstring(str);
}

CVariant::CVariant(const std::vector<std::string>& strings) : m_type(VariantTypeArray), m_data{}
{
  m_data.array = new VariantArray(strings.begin(), strings.end());
}

CVariant::CVariant(const CVariant& other) : m_type(VariantTypeNull), m_data{}
{
  CopyFrom(other);
}

CVariant::CVariant(CVariant&& other) noexcept : m_type(VariantTypeNull), m_data{}
{
  TakeFrom(other);
}

void CVariant::Cleanup()
{
  switch (m_type)
  {
    case VariantTypeConstNull:
      return;
    case VariantTypeString:
      delete m_data.string;
      break;
    case VariantTypeWideString:
      delete m_data.wstring;
      break;
    case VariantTypeArray:
      delete m_data.array;
      break;
    case VariantTypeObject:
      delete m_data.map;
      break;
    default:
      break;
  }
  m_type = VariantTypeNull;
  m_data = {};
}

void CVariant::CopyFrom(const CVariant& other)
{
  switch (other.m_type)
  {
    case VariantTypeString:
      m_data.string = new std::string(*other.m_data.string);
      break;
    case VariantTypeWideString:
      m_data.wstring = new std::wstring(*other.m_data.wstring);
      break;
    case VariantTypeArray:
      m_data.array = new VariantArray(*other.m_data.array);
      break;
    case VariantTypeObject:
      m_data.map = new VariantMap(*other.m_data.map);
      break;
    default:
      m_data = other.m_data;
      break;
  }
  m_type = other.m_type;
}

void CVariant::TakeFrom(CVariant& other) noexcept
{
  // Moving from a constNull value copies it: the shared one must stay put.
  m_type = other.m_type;
  m_data = other.m_data;
  if (other.m_type == VariantTypeConstNull)
    return;
  other.m_type = VariantTypeNull;
  other.m_data = {};
}

CVariant& CVariant::operator=(const CVariant& rhs)
{
  if (m_type == VariantTypeConstNull || this == &rhs)
    return *this;
  // Copy before releasing: rhs may live inside this value's payload.
  CVariant copy(rhs);
  Cleanup();
  TakeFrom(copy);
  return *this;
}

CVariant& CVariant::operator=(CVariant&& rhs) noexcept
{
  if (m_type == VariantTypeConstNull || this == &rhs)
    return *this;
  if (!OwnsPayload())
  {
    TakeFrom(rhs);
    return *this;
  }
  // Take the payload over before releasing ours: rhs may live inside it.
  CVariant taken(std::move(rhs));
  Cleanup();
  TakeFrom(taken);
  return *this;
}

bool CVariant::operator==(const CVariant& rhs) const
{
  if (m_type != rhs.m_type)
    return false;
  switch (m_type)
  {
    case VariantTypeInteger:
      return m_data.integer == rhs.m_data.integer;
    case VariantTypeUnsignedInteger:
      return m_data.unsignedinteger == rhs.m_data.unsignedinteger;
    case VariantTypeBoolean:
      return m_data.boolean == rhs.m_data.boolean;
    case VariantTypeString:
      return *m_data.string == *rhs.m_data.string;
    case VariantTypeWideString:
      return *m_data.wstring == *rhs.m_data.wstring;
    case VariantTypeDouble:
      return m_data.dvalue == rhs.m_data.dvalue;
    case VariantTypeArray:
      return *m_data.array == *rhs.m_data.array;
    case VariantTypeObject:
      return *m_data.map == *rhs.m_data.map;
    default:
      return false;
  }
}

int64_t CVariant::asInteger(int64_t fallback) const
{
  switch (m_type)
  {
    case VariantTypeInteger:
      return m_data.integer;
    case VariantTypeUnsignedInteger:
      return static_cast<int64_t>(m_data.unsignedinteger);
    case VariantTypeString:
      return TextToNumber(*m_data.string, fallback,
                          [](const char* t, char** e) { return ParseInt64(t, e); });
    case VariantTypeWideString:
      return TextToNumber(*m_data.wstring, fallback,
                          [](const wchar_t* t, wchar_t** e) { return ParseInt64(t, e); });
    case VariantTypeDouble:
      return DoubleToInt64(m_data.dvalue, fallback);
    default:
      return fallback;
  }
}

uint64_t CVariant::asUnsignedInteger(uint64_t fallback) const
{
  switch (m_type)
  {
    case VariantTypeUnsignedInteger:
      return m_data.unsignedinteger;
    case VariantTypeInteger:
      return static_cast<uint64_t>(m_data.integer);
    case VariantTypeString:
      return TextToNumber(*m_data.string, fallback,
                          [](const char* t, char** e) { return ParseUInt64(t, e); });
    case VariantTypeWideString:
      return TextToNumber(*m_data.wstring, fallback,
                          [](const wchar_t* t, wchar_t** e) { return ParseUInt64(t, e); });
    case VariantTypeDouble:
      return DoubleToUInt64(m_data.dvalue, fallback);
    default:
      return fallback;
  }
}

double CVariant::asDouble(double fallback) const
{
  switch (m_type)
  {
    case VariantTypeDouble:
      return m_data.dvalue;
    case VariantTypeInteger:
      return static_cast<double>(m_data.integer);
    case VariantTypeUnsignedInteger:
      return static_cast<double>(m_data.unsignedinteger);
    case VariantTypeString:
      return TextToNumber(*m_data.string, fallback,
                          [](const char* t, char** e) { return ParseDouble(t, e); });
    case VariantTypeWideString:
      return TextToNumber(*m_data.wstring, fallback,
                          [](const wchar_t* t, wchar_t** e) { return ParseDouble(t, e); });
    default:
      return fallback;
  }
}

float CVariant::asFloat(float fallback) const
{
  switch (m_type)
  {
    case VariantTypeDouble:
    case VariantTypeInteger:
    case VariantTypeUnsignedInteger:
      return static_cast<float>(asDouble());
    case VariantTypeString:
      return TextToNumber(*m_data.string, fallback, [](const char* t, char** e) {
        return static_cast<float>(ParseDouble(t, e));
      });
    case VariantTypeWideString:
      return TextToNumber(*m_data.wstring, fallback, [](const wchar_t* t, wchar_t** e) {
        return static_cast<float>(ParseDouble(t, e));
      });
    default:
      return fallback;
  }
}

bool CVariant::asBoolean(bool fallback) const
{
  switch (m_type)
  {
    case VariantTypeBoolean:
      return m_data.boolean;
    case VariantTypeInteger:
      return m_data.integer != 0;
    case VariantTypeUnsignedInteger:
      return m_data.unsignedinteger != 0;
    case VariantTypeDouble:
      return m_data.dvalue != 0.0;
    case VariantTypeString:
      return !(m_data.string->empty() || *m_data.string == "0" || *m_data.string == "false");
    case VariantTypeWideString:
      return !(m_data.wstring->empty() || *m_data.wstring == L"0" || *m_data.wstring == L"false");
    default:
      return fallback;
  }
}

std::string CVariant::asString(const std::string& fallback) const
{
  switch (m_type)
  {
    case VariantTypeString:
      return *m_data.string;
    case VariantTypeBoolean:
      return m_data.boolean ? "true" : "false";
    case VariantTypeInteger:
      return std::to_string(m_data.integer);
    case VariantTypeUnsignedInteger:
      return std::to_string(m_data.unsignedinteger);
    case VariantTypeDouble:
      return DoubleToString(m_data.dvalue);
    default:
      return fallback;
  }
}

std::wstring CVariant::asWideString(const std::wstring& fallback) const
{
  switch (m_type)
  {
    case VariantTypeWideString:
      return *m_data.wstring;
    case VariantTypeBoolean:
      return m_data.boolean ? L"true" : L"false";
    case VariantTypeInteger:
      return std::to_wstring(m_data.integer);
    case VariantTypeUnsignedInteger:
      return std::to_wstring(m_data.unsignedinteger);
    case VariantTypeDouble:
      return Widened(DoubleToString(m_data.dvalue));
    default:
      return fallback;
  }
}

CVariant& CVariant::operator[](const std::string& key)
{
  if (m_type == VariantTypeNull)
  {
    m_data.map = new VariantMap();
    m_type = VariantTypeObject;
  }
  if (m_type != VariantTypeObject)
    return ConstNullValue;
  // Keys often arrive in order (as written here), and then the end is the
  // insertion point: the hint saves the search.
  return m_data.map->try_emplace(m_data.map->end(), key)->second;
}

const CVariant& CVariant::operator[](const std::string& key) const
{
  if (m_type != VariantTypeObject)
    return ConstNullValue;
  const auto it = m_data.map->find(key);
  if (it == m_data.map->end())
    return ConstNullValue;
  return it->second;
}

CVariant& CVariant::operator[](unsigned int position)
{
  if (m_type != VariantTypeArray || position >= m_data.array->size())
    return ConstNullValue;
  return (*m_data.array)[position];
}

const CVariant& CVariant::operator[](unsigned int position) const
{
  if (m_type != VariantTypeArray || position >= m_data.array->size())
    return ConstNullValue;
  return (*m_data.array)[position];
}

void CVariant::push_back(const CVariant& variant)
{
  // Copy first: the argument may be this value or one of its elements.
  push_back(CVariant(variant));
}

void CVariant::push_back(CVariant&& variant)
{
  if (m_type == VariantTypeNull)
  {
    m_data.array = new VariantArray();
    m_type = VariantTypeArray;
  }
  if (m_type != VariantTypeArray)
    return;
  m_data.array->push_back(std::move(variant));
}

const char* CVariant::c_str() const
{
  if (m_type != VariantTypeString)
    return nullptr;
  return m_data.string->c_str();
}

unsigned int CVariant::size() const
{
  switch (m_type)
  {
    case VariantTypeString:
      return static_cast<unsigned int>(m_data.string->size());
    case VariantTypeWideString:
      return static_cast<unsigned int>(m_data.wstring->size());
    case VariantTypeArray:
      return static_cast<unsigned int>(m_data.array->size());
    case VariantTypeObject:
      return static_cast<unsigned int>(m_data.map->size());
    default:
      return 0;
  }
}

bool CVariant::empty() const
{
  switch (m_type)
  {
    case VariantTypeString:
      return m_data.string->empty();
    case VariantTypeWideString:
      return m_data.wstring->empty();
    case VariantTypeArray:
      return m_data.array->empty();
    case VariantTypeObject:
      return m_data.map->empty();
    case VariantTypeNull:
      return true;
    default:
      return false;
  }
}

void CVariant::clear()
{
  switch (m_type)
  {
    case VariantTypeString:
      m_data.string->clear();
      break;
    case VariantTypeWideString:
      m_data.wstring->clear();
      break;
    case VariantTypeArray:
      m_data.array->clear();
      break;
    case VariantTypeObject:
      m_data.map->clear();
      break;
    default:
      break;
  }
}

void CVariant::erase(const std::string& key)
{
  if (m_type == VariantTypeNull)
  {
    m_data.map = new VariantMap();
    m_type = VariantTypeObject;
    return;
  }
  if (m_type != VariantTypeObject)
    return;
  m_data.map->erase(key);
}

bool CVariant::isMember(const std::string& key) const
{
  return m_type == VariantTypeObject && m_data.map->find(key) != m_data.map->end();
}

CVariant::iterator_array CVariant::arrayBegin()
{
  return m_type == VariantTypeArray ? m_data.array->begin() : iterator_array();
}

CVariant::const_iterator_array CVariant::arrayBegin() const
{
  return m_type == VariantTypeArray ? m_data.array->cbegin() : const_iterator_array();
}

CVariant::iterator_array CVariant::arrayEnd()
{
  return m_type == VariantTypeArray ? m_data.array->end() : iterator_array();
}

CVariant::const_iterator_array CVariant::arrayEnd() const
{
  return m_type == VariantTypeArray ? m_data.array->cend() : const_iterator_array();
}

CVariant::iterator_map CVariant::memberBegin()
{
  return m_type == VariantTypeObject ? m_data.map->begin() : iterator_map();
}

CVariant::const_iterator_map CVariant::memberBegin() const
{
  return m_type == VariantTypeObject ? m_data.map->cbegin() : const_iterator_map();
}

CVariant::iterator_map CVariant::memberEnd()
{
  return m_type == VariantTypeObject ? m_data.map->end() : iterator_map();
}

CVariant::const_iterator_map CVariant::memberEnd() const
{
  return m_type == VariantTypeObject ? m_data.map->cend() : const_iterator_map();
}
