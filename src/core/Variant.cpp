/*
 * Implements a tagged union whose payload lives inside the value: the kind tells which union
 * member is alive, and for texts m_textSize tells inline storage from a heap block.
 * ConstructPayload, AssignText, CopyFrom and TakeFrom write over that storage without releasing
 * anything, so code that replaces a payload first ends the old one with DestroyPayload or Cleanup.
 * Assignment goes through a temporary when there is a payload to release, since the source may sit
 * inside it. The as... readers convert between kinds and give the caller's fallback where no
 * conversion applies. Subscripts that find nothing return ConstNullValue, on which writes have no
 * effect.
 */
#include "core/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <locale.h>
#include <new>
#include <string_view>
#include <utility>

// Constant initialization makes the shared null usable from the constructors of other static
// objects, whatever order they run in.
constinit CVariant CVariant::ConstNullValue(CVariant::ConstNullTag{});

// A member's node (the tree's links, the key and the value) must fit a pool
// block, or members would quietly fall back to the general allocator.
static_assert(4 * sizeof(void*) + sizeof(std::string) + sizeof(CVariant) <= CNodePool::BlockSize);

namespace
{

// Number texts follow the "C" conventions whatever locale the process runs in.
locale_t CNumericLocale()
{
  // Created once, on first use, and kept for the life of the process; initialization of a local
  // static is thread-safe.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// Copies because the C readers need a terminated text, which a view does not promise. Leading
// blanks may stay, as those readers skip them.
template<class Char>
std::basic_string<Char> TrimmedRight(std::basic_string_view<Char> text)
{
  // The zero closes the set, since find_last_not_of reads it as a C string. It is not itself a
  // blank to trim.
  static constexpr Char blanks[] = {Char(' '), Char('\n'), Char('\r'), Char('\t'), Char(0)};
  const size_t last = text.find_last_not_of(blanks);
  if (last == std::basic_string_view<Char>::npos)
    return {};
  return std::basic_string<Char>(text.substr(0, last + 1));
}

// Base 0 takes the base from the prefix: "0x1F" is 31 and "010" is 8. Values out of range saturate
// at the limits of the type.
int64_t ParseInt64(const char* text, char** end)
{
  return std::strtoll(text, end, 0);
}
int64_t ParseInt64(const wchar_t* text, wchar_t** end)
{
  return std::wcstoll(text, end, 0);
}
// A leading minus is accepted and wraps, so "-1" gives 18446744073709551615, the same as the
// integer -1 converted.
uint64_t ParseUInt64(const char* text, char** end)
{
  return std::strtoull(text, end, 0);
}
uint64_t ParseUInt64(const wchar_t* text, wchar_t** end)
{
  return std::wcstoull(text, end, 0);
}
// Under a locale with a decimal comma, plain strtod would stop "1.5" after the "1", and the caller
// would then see an incomplete number.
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
Result TextToNumber(std::basic_string_view<Char> text, Result fallback, Reader reader)
{
  const std::basic_string<Char> trimmed = TrimmedRight(text);
  Char* end = nullptr;
  const Result value = reader(trimmed.c_str(), &end);
  // For "12abc" the reader stops after 2 of 5 characters, so the fallback is returned; "12 " was
  // trimmed to 2 characters and passes. An empty or blank text also passes, with end at its start,
  // and gives 0 instead of the fallback.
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
  // This is 2^63. The largest int64_t has no exact double, so the test is against the first value
  // that no longer fits. The lower limit, -2^63, is exact and still fits, hence the strict
  // comparison there.
  if (value >= 9223372036854775808.0)
    return std::numeric_limits<int64_t>::max();
  if (value < -9223372036854775808.0)
    return std::numeric_limits<int64_t>::min();
  // The cast drops the fraction towards zero: -2.7 becomes -2.
  return static_cast<int64_t>(value);
}

// Going through DoubleToInt64 makes -1.0 give 18446744073709551615, while -0.5 truncates to 0. NaN
// is answered first, as it would fail both comparisons and reach the cast.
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
  // Six significant digits with sign, point and exponent, such as "-1.23457e-308", stay far below
  // 32 characters, so the conversion cannot run out of room. 1234567.0 becomes "1.23457e+06".
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                    std::chars_format::general, 6);
  // to_chars writes no terminator, so the string is built from the range.
  return std::string(buffer, result.ptr);
}

// Widens byte by byte, which is right only for ASCII; a multi-byte character would fall apart into
// several wide ones.
std::wstring Widened(const std::string& ascii)
{
  return std::wstring(ascii.begin(), ascii.end());
}

} // namespace

// Starts as null because ConstructPayload expects a value without a payload. A number outside the
// enum also ends up as null.
CVariant::CVariant(VariantType type) : m_type(VariantTypeNull), m_textSize(0), m_integer(0)
{
  switch (type)
  {
    case VariantTypeInteger:
    case VariantTypeUnsignedInteger:
    case VariantTypeBoolean:
    case VariantTypeString:
    case VariantTypeWideString:
    case VariantTypeDouble:
    case VariantTypeArray:
    case VariantTypeObject:
      ConstructPayload(type);
      break;
    case VariantTypeConstNull:
      m_type = VariantTypeConstNull;
      break;
    default:
      break;
  }
}

CVariant::CVariant(int value) : m_type(VariantTypeInteger), m_textSize(0), m_integer(value) {}

CVariant::CVariant(unsigned int value)
    : m_type(VariantTypeUnsignedInteger), m_textSize(0), m_unsignedInteger(value)
{}

CVariant::CVariant(long value) : m_type(VariantTypeInteger), m_textSize(0), m_integer(value) {}

CVariant::CVariant(unsigned long value)
    : m_type(VariantTypeUnsignedInteger), m_textSize(0), m_unsignedInteger(value)
{}

CVariant::CVariant(long long value) : m_type(VariantTypeInteger), m_textSize(0), m_integer(value) {}

CVariant::CVariant(unsigned long long value)
    : m_type(VariantTypeUnsignedInteger), m_textSize(0), m_unsignedInteger(value)
{}

CVariant::CVariant(bool value) : m_type(VariantTypeBoolean), m_textSize(0), m_boolean(value) {}

CVariant::CVariant(float value) : m_type(VariantTypeDouble), m_textSize(0), m_double(value) {}

CVariant::CVariant(double value) : m_type(VariantTypeDouble), m_textSize(0), m_double(value) {}

// A null pointer gives an empty string value, not a null value, so isString() holds either way.
CVariant::CVariant(const char* str) : m_type(VariantTypeNull), m_textSize(0), m_integer(0)
{
  if (str)
    AssignText(str, std::strlen(str));
  else
    AssignText("", 0);
}

// Takes the length as given, so zero bytes within the text are kept.
CVariant::CVariant(const char* str, size_t length)
    : m_type(VariantTypeNull), m_textSize(0), m_integer(0)
{
  if (str)
    AssignText(str, length);
  else
    AssignText("", 0);
}

CVariant::CVariant(const std::string& str) : m_type(VariantTypeNull), m_textSize(0), m_integer(0)
{
  AssignText(str.data(), str.size());
}

// The buffer of a std::string cannot be adopted, so the text is copied and the source emptied, as
// callers may expect after a move.
CVariant::CVariant(std::string&& str) : m_type(VariantTypeNull), m_textSize(0), m_integer(0)
{
  AssignText(str.data(), str.size());
  str.clear();
}

CVariant::CVariant(const std::wstring& str)
    : m_type(VariantTypeWideString), m_textSize(0), m_wstring(str)
{}

// Each string becomes an element of its own through the string constructor, in the same order.
CVariant::CVariant(const std::vector<std::string>& strings)
    : m_type(VariantTypeArray), m_textSize(0), m_array(strings.begin(), strings.end())
{}

CVariant::CVariant(const CVariant& other) : m_type(VariantTypeNull), m_textSize(0), m_integer(0)
{
  CopyFrom(other);
}

// Being noexcept matters to VariantArray: a growing vector then moves its elements instead of
// copying whole subtrees.
CVariant::CVariant(CVariant&& other) noexcept : m_type(VariantTypeNull), m_textSize(0), m_integer(0)
{
  TakeFrom(other);
}

// Containers need placement new, because no constructor has run for the union member yet. The kind
// is set last, so if a constructor throws, the value does not claim a payload it lacks.
void CVariant::ConstructPayload(VariantType type)
{
  switch (type)
  {
    case VariantTypeString:
      m_inlineText[0] = '\0';
      m_textSize = 0;
      break;
    case VariantTypeWideString:
      new (&m_wstring) std::wstring();
      break;
    case VariantTypeArray:
      new (&m_array) VariantArray();
      break;
    case VariantTypeObject:
      new (&m_map) VariantMap();
      break;
    case VariantTypeBoolean:
      m_boolean = false;
      break;
    case VariantTypeDouble:
      m_double = 0.0;
      break;
    default:
      m_integer = 0;
      break;
  }
  m_type = type;
}

void CVariant::AssignText(const char* text, size_t length)
{
  // The strict comparison leaves room for the terminator: where the map takes 24 bytes, a text of
  // 23 characters stays inline and one of 24 goes to the heap.
  if (length < sizeof(m_inlineText))
  {
    std::memcpy(m_inlineText, text, length);
    m_inlineText[length] = '\0';
    m_textSize = static_cast<uint32_t>(length);
  }
  else
  {
    // Allocated before any field changes, so a failed allocation leaves the value as it was.
    char* data = new char[length + 1];
    std::memcpy(data, text, length);
    data[length] = '\0';
    m_text = {data, length};
    m_textSize = HeapText;
  }
  m_type = VariantTypeString;
}

// Nested values are released through Cleanup and the destructor, which come back here, so stack
// use grows with the depth of the tree.
void CVariant::DestroyPayload() noexcept
{
  switch (m_type)
  {
    case VariantTypeString:
      if (m_textSize == HeapText)
        delete[] m_text.data;
      break;
    case VariantTypeWideString:
      m_wstring.~basic_string();
      break;
    case VariantTypeArray:
      m_array.~VariantArray();
      break;
    case VariantTypeObject:
      // Values first, in key order, which is mostly the order their blocks
      // were handed out; then the nodes through the map's own teardown, which
      // unlike erasing member by member does no rebalancing.
      for (auto& member : m_map)
        member.second.Cleanup();
      // The member values are null by now, so only keys and nodes are left to release.
      m_map.~VariantMap();
      break;
    default:
      break;
  }
}

void CVariant::Cleanup()
{
  if (m_type == VariantTypeConstNull)
    return;
  DestroyPayload();
  // Without this reset the destructor would release the same payload again.
  m_type = VariantTypeNull;
  m_textSize = 0;
  m_integer = 0;
}

void CVariant::CopyScalar(const CVariant& other) noexcept
{
  switch (other.m_type)
  {
    case VariantTypeBoolean:
      m_boolean = other.m_boolean;
      break;
    case VariantTypeDouble:
      m_double = other.m_double;
      break;
    case VariantTypeInteger:
    case VariantTypeUnsignedInteger:
      // One copy serves both integer kinds, which share the same 64 bits.
      m_integer = other.m_integer;
      break;
    default:
      m_integer = 0;
      break;
  }
}

// Makes a deep copy, as containers copy their elements through the copy constructor. A copy of a
// constNull value is constNull too, and so ignores later assignments.
void CVariant::CopyFrom(const CVariant& other)
{
  switch (other.m_type)
  {
    case VariantTypeString:
      AssignText(other.TextData(), other.TextSize());
      // AssignText has already set the kind and m_textSize.
      return;
    case VariantTypeWideString:
      new (&m_wstring) std::wstring(other.m_wstring);
      break;
    case VariantTypeArray:
      new (&m_array) VariantArray(other.m_array);
      break;
    case VariantTypeObject:
    {
      // Member by member in key order rather than the map's own structural
      // copy, so that the blocks are allocated in the order they are freed.
      VariantMap members;
      // The source is walked in key order, so the end is the right hint each time and no search is
      // needed. Building in a local map lets its destructor clean up if a copy throws.
      for (const auto& member : other.m_map)
        members.emplace_hint(members.end(), member);
      new (&m_map) VariantMap(std::move(members));
      break;
    }
    default:
      CopyScalar(other);
      break;
  }
  m_type = other.m_type;
}

// Leaves the source null, not an empty container or text, except for a constNull source.
void CVariant::TakeFrom(CVariant& other) noexcept
{
  switch (other.m_type)
  {
    case VariantTypeString:
      // A heap text moves as its pointer; an inline one is copied.
      std::memcpy(static_cast<void*>(m_inlineText), other.m_inlineText, sizeof(m_inlineText));
      break;
    case VariantTypeWideString:
      new (&m_wstring) std::wstring(std::move(other.m_wstring));
      break;
    case VariantTypeArray:
      new (&m_array) VariantArray(std::move(other.m_array));
      break;
    case VariantTypeObject:
      new (&m_map) VariantMap(std::move(other.m_map));
      break;
    default:
      CopyScalar(other);
      break;
  }
  m_type = other.m_type;
  // For a text this decides whether the bytes just copied are characters or the pointer and length
  // of a heap block.
  m_textSize = other.m_textSize;
  // Moving from a constNull value copies it: the shared one must stay put.
  if (other.m_type == VariantTypeConstNull)
    return;
  // A heap text now belongs to this value, so deleting it here would free it twice. The moved-from
  // containers are still live objects and need their destructors.
  if (other.m_type != VariantTypeString)
    other.DestroyPayload();
  other.m_type = VariantTypeNull;
  other.m_textSize = 0;
  other.m_integer = 0;
}

// Assigning to a constNull value does nothing: if v["a"] is an integer, v["a"]["b"] = 1 reaches
// ConstNullValue and is dropped. If the copy throws, this value is unchanged. Assigning from a
// constNull value makes this one constNull as well.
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
  // A scalar or inline text has nothing to release, and rhs cannot live inside it, so the detour
  // through a temporary is not needed.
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

// Kinds must match exactly, so the integer 1 differs from the unsigned 1 and from 1.0. Nulls equal
// nothing, not even another null, so a tree that holds one differs from its own copy.
bool CVariant::operator==(const CVariant& rhs) const
{
  if (m_type != rhs.m_type)
    return false;
  switch (m_type)
  {
    case VariantTypeInteger:
      return m_integer == rhs.m_integer;
    case VariantTypeUnsignedInteger:
      return m_unsignedInteger == rhs.m_unsignedInteger;
    case VariantTypeBoolean:
      return m_boolean == rhs.m_boolean;
    case VariantTypeString:
      return std::string_view(TextData(), TextSize()) ==
             std::string_view(rhs.TextData(), rhs.TextSize());
    case VariantTypeWideString:
      return m_wstring == rhs.m_wstring;
    case VariantTypeDouble:
      return m_double == rhs.m_double;
    case VariantTypeArray:
      return m_array == rhs.m_array;
    case VariantTypeObject:
      return m_map == rhs.m_map;
    default:
      return false;
  }
}

// Booleans give the fallback, not 0 or 1. An unsigned value above the int64_t maximum wraps to a
// negative one.
int64_t CVariant::asInteger(int64_t fallback) const
{
  switch (m_type)
  {
    case VariantTypeInteger:
      return m_integer;
    case VariantTypeUnsignedInteger:
      return static_cast<int64_t>(m_unsignedInteger);
    case VariantTypeString:
      return TextToNumber(std::string_view(TextData(), TextSize()), fallback,
                          [](const char* t, char** e) { return ParseInt64(t, e); });
    case VariantTypeWideString:
      return TextToNumber(std::wstring_view(m_wstring), fallback,
                          [](const wchar_t* t, wchar_t** e) { return ParseInt64(t, e); });
    case VariantTypeDouble:
      return DoubleToInt64(m_double, fallback);
    default:
      return fallback;
  }
}

// Negative integers wrap, as negative texts and doubles do, so -1 reads the same from each of
// these kinds.
uint64_t CVariant::asUnsignedInteger(uint64_t fallback) const
{
  switch (m_type)
  {
    case VariantTypeUnsignedInteger:
      return m_unsignedInteger;
    case VariantTypeInteger:
      return static_cast<uint64_t>(m_integer);
    case VariantTypeString:
      return TextToNumber(std::string_view(TextData(), TextSize()), fallback,
                          [](const char* t, char** e) { return ParseUInt64(t, e); });
    case VariantTypeWideString:
      return TextToNumber(std::wstring_view(m_wstring), fallback,
                          [](const wchar_t* t, wchar_t** e) { return ParseUInt64(t, e); });
    case VariantTypeDouble:
      return DoubleToUInt64(m_double, fallback);
    default:
      return fallback;
  }
}

// Integers beyond 2^53 are rounded to a double that can hold them.
double CVariant::asDouble(double fallback) const
{
  switch (m_type)
  {
    case VariantTypeDouble:
      return m_double;
    case VariantTypeInteger:
      return static_cast<double>(m_integer);
    case VariantTypeUnsignedInteger:
      return static_cast<double>(m_unsignedInteger);
    case VariantTypeString:
      return TextToNumber(std::string_view(TextData(), TextSize()), fallback,
                          [](const char* t, char** e) { return ParseDouble(t, e); });
    case VariantTypeWideString:
      return TextToNumber(std::wstring_view(m_wstring), fallback,
                          [](const wchar_t* t, wchar_t** e) { return ParseDouble(t, e); });
    default:
      return fallback;
  }
}

// Texts are read as doubles and then narrowed, so they take the same locale-independent path as
// asDouble.
float CVariant::asFloat(float fallback) const
{
  switch (m_type)
  {
    case VariantTypeDouble:
    case VariantTypeInteger:
    case VariantTypeUnsignedInteger:
      return static_cast<float>(asDouble());
    case VariantTypeString:
      return TextToNumber(
          std::string_view(TextData(), TextSize()), fallback,
          [](const char* t, char** e) { return static_cast<float>(ParseDouble(t, e)); });
    case VariantTypeWideString:
      return TextToNumber(
          std::wstring_view(m_wstring), fallback,
          [](const wchar_t* t, wchar_t** e) { return static_cast<float>(ParseDouble(t, e)); });
    default:
      return fallback;
  }
}

bool CVariant::asBoolean(bool fallback) const
{
  switch (m_type)
  {
    case VariantTypeBoolean:
      return m_boolean;
    case VariantTypeInteger:
      return m_integer != 0;
    case VariantTypeUnsignedInteger:
      return m_unsignedInteger != 0;
    case VariantTypeDouble:
      return m_double != 0.0;
    case VariantTypeString:
    {
      const std::string_view text(TextData(), TextSize());
      // The match is exact: "False", "no" and " 0" all count as true. A text never yields the
      // fallback.
      return !(text.empty() || text == "0" || text == "false");
    }
    case VariantTypeWideString:
      return !(m_wstring.empty() || m_wstring == L"0" || m_wstring == L"false");
    default:
      return fallback;
  }
}

// Wide strings are not converted and give the fallback, as arrays, objects and nulls do.
std::string CVariant::asString(const std::string& fallback) const
{
  switch (m_type)
  {
    case VariantTypeString:
      return std::string(TextData(), TextSize());
    case VariantTypeBoolean:
      return m_boolean ? "true" : "false";
    case VariantTypeInteger:
      return std::to_string(m_integer);
    case VariantTypeUnsignedInteger:
      return std::to_string(m_unsignedInteger);
    case VariantTypeDouble:
      return DoubleToString(m_double);
    default:
      return fallback;
  }
}

// The counterpart of asString: here the narrow strings are the ones that give the fallback.
std::wstring CVariant::asWideString(const std::wstring& fallback) const
{
  switch (m_type)
  {
    case VariantTypeWideString:
      return m_wstring;
    case VariantTypeBoolean:
      return m_boolean ? L"true" : L"false";
    case VariantTypeInteger:
      return std::to_wstring(m_integer);
    case VariantTypeUnsignedInteger:
      return std::to_wstring(m_unsignedInteger);
    case VariantTypeDouble:
      return Widened(DoubleToString(m_double));
    default:
      return fallback;
  }
}

// Turns a null value into an object and adds a missing key with a null value, so v["a"]["b"] = 1
// builds two levels from nothing. Merely reading through this overload adds the key too; the const
// overload and isMember do not.
CVariant& CVariant::operator[](const std::string& key)
{
  if (m_type == VariantTypeNull)
    ConstructPayload(VariantTypeObject);
  if (m_type != VariantTypeObject)
    return ConstNullValue;
  // Keys often arrive in order (as written here), and then the end is the
  // insertion point: the hint saves the search.
  return m_map.try_emplace(m_map.end(), key)->second;
}

const CVariant& CVariant::operator[](const std::string& key) const
{
  if (m_type != VariantTypeObject)
    return ConstNullValue;
  const auto it = m_map.find(key);
  if (it == m_map.end())
    return ConstNullValue;
  return it->second;
}

// Neither grows the array nor turns a null into one; elements are added with push_back. A position
// past the end gives the shared null, where a write is lost.
CVariant& CVariant::operator[](unsigned int position)
{
  if (m_type != VariantTypeArray || position >= m_array.size())
    return ConstNullValue;
  return m_array[position];
}

const CVariant& CVariant::operator[](unsigned int position) const
{
  if (m_type != VariantTypeArray || position >= m_array.size())
    return ConstNullValue;
  return m_array[position];
}

void CVariant::push_back(const CVariant& variant)
{
  // Copy first: the argument may be this value or one of its elements.
  push_back(CVariant(variant));
}

// A null value becomes an array first. For other kinds the call does nothing and the argument
// keeps its content. Growth may move the elements, so references to them must not be held across
// this call.
void CVariant::push_back(CVariant&& variant)
{
  if (m_type == VariantTypeNull)
    ConstructPayload(VariantTypeArray);
  if (m_type != VariantTypeArray)
    return;
  m_array.push_back(std::move(variant));
}

// Null for every kind but the narrow string. An inline text lies inside the value, so the pointer
// dies when the value is moved, for example by a growing array, as well as when it is changed.
const char* CVariant::c_str() const
{
  if (m_type != VariantTypeString)
    return nullptr;
  return TextData();
}

// Counts bytes for a narrow string, not characters, and direct members or elements for containers.
// Scalars and nulls have size 0.
unsigned int CVariant::size() const
{
  switch (m_type)
  {
    case VariantTypeString:
      return static_cast<unsigned int>(TextSize());
    case VariantTypeWideString:
      return static_cast<unsigned int>(m_wstring.size());
    case VariantTypeArray:
      return static_cast<unsigned int>(m_array.size());
    case VariantTypeObject:
      return static_cast<unsigned int>(m_map.size());
    default:
      return 0;
  }
}

bool CVariant::empty() const
{
  switch (m_type)
  {
    case VariantTypeString:
      return TextSize() == 0;
    case VariantTypeWideString:
      return m_wstring.empty();
    case VariantTypeArray:
      return m_array.empty();
    case VariantTypeObject:
      return m_map.empty();
    case VariantTypeNull:
      return true;
    // Scalars are not empty although their size is 0. A constNull value, as a failed look-up
    // returns, also lands here and gives false; isNull() recognises both nulls.
    default:
      return false;
  }
}

// Keeps the kind, unlike Cleanup: an array stays an empty array, and scalars keep their value.
void CVariant::clear()
{
  switch (m_type)
  {
    case VariantTypeString:
      // A heap text must be freed first, as AssignText would overwrite its pointer.
      DestroyPayload();
      AssignText("", 0);
      break;
    case VariantTypeWideString:
      m_wstring.clear();
      break;
    case VariantTypeArray:
      m_array.clear();
      break;
    case VariantTypeObject:
      m_map.clear();
      break;
    default:
      break;
  }
}

// Even without anything to remove, a null value turns into an empty object.
void CVariant::erase(const std::string& key)
{
  if (m_type == VariantTypeNull)
  {
    ConstructPayload(VariantTypeObject);
    return;
  }
  if (m_type != VariantTypeObject)
    return;
  m_map.erase(key);
}

// Also true for a member whose value is null, which a look-up with isNull() cannot tell from a
// missing one.
bool CVariant::isMember(const std::string& key) const
{
  return m_type == VariantTypeObject && m_map.find(key) != m_map.end();
}

// For other kinds this and arrayEnd both return value-initialized iterators, which compare equal,
// so a loop over a value that is no array runs zero times.
CVariant::iterator_array CVariant::arrayBegin()
{
  return m_type == VariantTypeArray ? m_array.begin() : iterator_array();
}

CVariant::const_iterator_array CVariant::arrayBegin() const
{
  return m_type == VariantTypeArray ? m_array.cbegin() : const_iterator_array();
}

CVariant::iterator_array CVariant::arrayEnd()
{
  return m_type == VariantTypeArray ? m_array.end() : iterator_array();
}

CVariant::const_iterator_array CVariant::arrayEnd() const
{
  return m_type == VariantTypeArray ? m_array.cend() : const_iterator_array();
}

// Visits members in KeyOrder, not in the order they were added. As with the array iterators, other
// kinds give an empty range.
CVariant::iterator_map CVariant::memberBegin()
{
  return m_type == VariantTypeObject ? m_map.begin() : iterator_map();
}

CVariant::const_iterator_map CVariant::memberBegin() const
{
  return m_type == VariantTypeObject ? m_map.cbegin() : const_iterator_map();
}

CVariant::iterator_map CVariant::memberEnd()
{
  return m_type == VariantTypeObject ? m_map.end() : iterator_map();
}

CVariant::const_iterator_map CVariant::memberEnd() const
{
  return m_type == VariantTypeObject ? m_map.cend() : const_iterator_map();
}
