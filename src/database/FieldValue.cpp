/*
 * Holds one database field as a kind tag plus a datum, and converts it on reading to whichever
 * type the caller asks for. Setters store a value under its own kind; getters switch on that kind
 * and convert, going through Truncate for reals and ParseInteger for texts. A text is either
 * Owned, a private heap copy, or Stored, a pointer into the blocks of a TextStore that must
 * outlive it; numbers and empty texts have storage None. Copies and moves turn a Stored text into
 * an Owned one, and Share alone passes the pointer on. The datum is overwritten only after
 * Release, since an Owned text's pointer is kept there.
 */
#include "database/FieldValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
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
  // The literal rounds up to 2^63 as a double, one past the largest int64_t, so equality has to
  // saturate as well: casting 2^63 itself would be undefined.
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
  // The longest output is the largest double: 309 digits before the point, six after it, the point
  // and a sign, 317 characters in all.
  char buffer[400];
  std::to_chars_result result;
  if constexpr (std::is_floating_point_v<decltype(value)>)
    result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
  else
    result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  if (result.ec != std::errc())
    return std::string();
  // to_chars writes no terminating zero, so the end of the text comes from result.ptr.
  return std::string(buffer, result.ptr);
}

// A text's length as the value keeps it.
uint32_t CheckedLength(size_t length)
{
  // m_length has 32 bits. Without the check a longer text would be kept with a length cut modulo
  // 2^32.
  if (length > std::numeric_limits<uint32_t>::max())
    throw std::length_error("field text too long");
  return static_cast<uint32_t>(length);
}

// Sizes in bytes for TextStore's blocks: each new block doubles from the first size until it
// reaches the second.
constexpr size_t FirstBlockSize = 512;
constexpr size_t BlockSize = 65536;

} // namespace

// atoi: the leading decimal number, clamped to the long range, then cut.
// `text` is zero-terminated after `length`. A plain number, as most numbers
// kept as text are, is read here; one after a space, or with more digits
// than surely fit, is left to strtoll.
int64_t ParseInteger(const char* text, size_t length)
{
  // 18 digits give at most 999999999999999999, which is below the int64_t maximum of about
  // 9.22e18, so neither the sum nor its negation can overflow. A 19th digit might not fit. Leading
  // zeros count as digits here.
  constexpr size_t safeDigits = 18;
  size_t at = 0;
  const bool negative = length > 0 && text[0] == '-';
  if (length > 0 && (text[0] == '-' || text[0] == '+'))
    at = 1;
  const auto isDigit = [text, length](size_t i) {
    return i < length && text[i] >= '0' && text[i] <= '9';
  };
  const size_t first = at;
  uint64_t value = 0;
  // Stops at the first character that is no digit: "-12.7" gives -12, and an empty text or "abc"
  // gives 0.
  for (; at - first < safeDigits && isDigit(at); ++at)
    value = value * 10 + static_cast<uint64_t>(text[at] - '0');
  // What strtoll skips: isspace in the C locale.
  const bool spaceFirst = length > 0 && (text[0] == ' ' || (text[0] >= '\t' && text[0] <= '\r'));
  // strtoll starts again from the beginning of the text and clamps on overflow. It knows nothing
  // of `length`, which is why the terminating zero is required.
  if (spaceFirst || (at - first == safeDigits && isDigit(at)))
    return std::strtoll(text, nullptr, 10);
  const auto number = static_cast<int64_t>(value);
  return negative ? -number : number;
}

// Moving the vector leaves the blocks at their addresses, so texts already handed out stay valid
// under the new owner. The source's m_free and m_left are reset because it would otherwise go on
// writing into a block it no longer owns.
TextStore::TextStore(TextStore&& other) noexcept
    : m_blocks(std::move(other.m_blocks)), m_free(other.m_free), m_left(other.m_left)
{
  other.m_blocks.clear();
  other.m_free = nullptr;
  other.m_left = 0;
}

TextStore& TextStore::operator=(TextStore&& other) noexcept
{
  if (this != &other)
  {
    // This frees the blocks held so far, and with them every text that values still share from
    // this store.
    m_blocks = std::move(other.m_blocks);
    m_free = other.m_free;
    m_left = other.m_left;
    other.m_blocks.clear();
    other.m_free = nullptr;
    other.m_left = 0;
  }
  return *this;
}

// Returns a zero-terminated copy that stays in place until the store is cleared, assigned to or
// destroyed.
const char* TextStore::StoreInNewBlock(const char* text, size_t length)
{
  const size_t needed = length + 1;
  char* at = nullptr;
  // Above 16384 bytes, the terminator included. m_free and m_left stay untouched, so later short
  // texts still go into the block in use.
  if (needed > BlockSize / 4)
  {
    // A long text gets a block of its own, leaving the current one to
    // fill.
    m_blocks.push_back(std::make_unique_for_overwrite<char[]>(needed));
    at = m_blocks.back().get();
  }
  else
  {
    // The blocks double from a small first one: most results are a row or
    // a few, and a request as large as a whole block makes the allocator
    // tidy its free lists each time.
    size_t size = FirstBlockSize;
    // One doubling for each block already there, long texts' own blocks included: the first is 512
    // bytes, the third 2048, and from the eighth on 65536.
    for (size_t i = 0; i < m_blocks.size() && size < BlockSize; ++i)
      size *= 2;
    // An early block can be smaller than the text: 3000 bytes needed in an empty store make a
    // block of 3000, with nothing left over. What remained of the previous block is given up.
    size = std::max(size, needed);
    m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
    at = m_blocks.back().get();
    m_free = at + needed;
    m_left = size - needed;
  }
  // memcpy must not be given a null pointer even for zero bytes, and an empty text may come with
  // one.
  if (length > 0)
    std::memcpy(at, text, length);
  at[length] = '\0';
  return at;
}

// Values sharing a text of this store must not be read after this.
void TextStore::Clear()
{
  m_blocks.clear();
  m_free = nullptr;
  m_left = 0;
}

FieldValue& FieldValue::operator=(const FieldValue& other)
{
  if (this != &other)
  {
    // Copied first, so that a failed allocation leaves this value as it was.
    FieldValue copy(other);
    Release();
    TakeFrom(copy);
  }
  return *this;
}

FieldValue& FieldValue::operator=(FieldValue&& other)
{
  if (this != &other)
  {
    // A stored text belongs to its TextStore and cannot be taken over, so it is copied. That
    // allocation can throw, which is why this operator is not noexcept.
    if (other.m_storage == Storage::Stored)
      return *this = static_cast<const FieldValue&>(other);
    Release();
    TakeFrom(other);
  }
  return *this;
}

// Overwrites the members without releasing them: a value that still owned a text would leak it, so
// the caller releases first.
void FieldValue::CopyFrom(const FieldValue& other)
{
  m_kind = other.m_kind;
  m_null = other.m_null;
  m_length = other.m_length;
  // Set before MakeText, whose Release would otherwise act on a storage mark that no longer
  // matches the datum.
  m_storage = Storage::None;
  if (other.m_storage == Storage::None)
  {
    m_datum = other.m_datum;
    return;
  }
  m_datum.text = nullptr;
  MakeText(other.m_datum.text, other.m_length);
}

// Like CopyFrom, expects that this value owns nothing. An owned text changes hands and leaves
// `other` an empty text; a number or a stored text stays in `other` as well.
void FieldValue::TakeFrom(FieldValue& other)
{
  if (other.m_storage == Storage::Stored)
  {
    CopyFrom(other);
    return;
  }
  m_kind = other.m_kind;
  m_null = other.m_null;
  m_length = other.m_length;
  m_datum = other.m_datum;
  m_storage = other.m_storage;
  if (other.m_storage == Storage::Owned)
  {
    other.m_storage = Storage::None;
    other.m_datum.text = nullptr;
    other.m_length = 0;
  }
}

// Makes this value's own copy of a text; the kind is left to the caller.
void FieldValue::MakeText(const char* text, size_t length)
{
  const uint32_t kept = CheckedLength(length);
  if (kept == 0)
  {
    Release();
    m_datum.text = nullptr;
    m_length = 0;
    return;
  }
  // The copy is complete before Release, so `text` may point into this value's own text, and a
  // failed allocation leaves the value unchanged.
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  Release();
  m_datum.text = copy;
  m_length = kept;
  m_storage = Storage::Owned;
}

void FieldValue::TooLong()
{
  throw std::length_error("field text too long");
}

// Copies only the pointer of a stored text, with no allocation; the caller keeps the TextStore
// alive for as long as this value is read. Any other value is assigned as usual.
void FieldValue::Share(const FieldValue& other)
{
  if (other.m_storage != Storage::Stored)
  {
    *this = other;
    return;
  }
  Release();
  m_kind = other.m_kind;
  m_null = other.m_null;
  m_length = other.m_length;
  m_datum = other.m_datum;
  m_storage = Storage::Stored;
}

// A text is moved out in effect: the value stays of kind Text but is empty afterwards. Other kinds
// are only converted and keep their value.
std::string FieldValue::TakeAsString()
{
  if (GetType() != FieldKind::Text)
    return GetAsString();
  std::string text(Text());
  Release();
  m_datum.text = nullptr;
  m_length = 0;
  return text;
}

std::string FieldValue::GetAsString() const
{
  switch (GetType())
  {
    case FieldKind::Text:
      return std::string(Text());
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
      // Six decimals in fixed notation: 1.5 becomes "1.500000".
      return Print(m_datum.d);
    case FieldKind::Int64:
      return Print(m_datum.i64);
  }
  return std::string();
}

bool FieldValue::GetAsBool() const
{
  switch (GetType())
  {
    case FieldKind::Text:
    {
      const std::string_view text = Text();
      // Only these three spellings count: "TRUE", "yes" and "2" are false, although a number 2 is
      // true.
      return text == "True" || text == "true" || text == "1";
    }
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
  switch (GetType())
  {
    case FieldKind::Text:
      return m_length == 0 ? '\0' : m_datum.text[0];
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
      // The first character of the printed number: 42 gives '4' and -5 gives '-'.
      return GetAsString()[0];
  }
  return '\0';
}

// Wider values keep their low 16 bits: an Int of 70000 reads as 4464, a UShort of 65535 as -1.
int16_t FieldValue::GetAsShort() const
{
  switch (GetType())
  {
    case FieldKind::Text:
      return static_cast<int16_t>(ParseInteger(CText(), m_length));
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

// Wider values keep their low 32 bits: an Int64 of 4294967301 reads as 5. Reals first lose their
// fraction, so -2.9 gives -2.
int32_t FieldValue::GetAsInt() const
{
  switch (GetType())
  {
    case FieldKind::Text:
      return static_cast<int32_t>(ParseInteger(CText(), m_length));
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
  if (GetType() == FieldKind::Float)
    return static_cast<uint32_t>(Truncate(m_datum.f));
  if (GetType() == FieldKind::Double)
    return static_cast<uint32_t>(Truncate(m_datum.d));
  // The way through int32_t loses no bits: a UInt of 4000000000 becomes -294967296 and then
  // 4000000000 again. A negative Int wraps, -1 to 4294967295.
  return static_cast<uint32_t>(GetAsInt());
}

int64_t FieldValue::GetAsInt64() const
{
  switch (GetType())
  {
    case FieldKind::Text:
      return ParseInteger(CText(), m_length);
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
  switch (GetType())
  {
    case FieldKind::Text:
      // Reads the leading number and ignores the rest, "3.5abc" as 3.5; without one the result is
      // 0. The decimal point is that of the current C locale.
      return std::strtod(CText(), nullptr);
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
      // Exact up to 2^53; beyond that it rounds, 9007199254740993 to 9007199254740992.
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
  // The size is passed along, so zero bytes inside the text are kept.
  SetAsString(text.data(), text.size());
}

void FieldValue::SetAsString(const char* text, size_t length)
{
  MakeText(text, length);
  // Set last: if MakeText throws, the old kind still matches the old datum.
  m_kind = static_cast<uint8_t>(FieldKind::Text);
}

void FieldValue::SetAsBool(bool value)
{
  // An owned text must go before the datum is written, or its pointer would be lost. The length is
  // zeroed because it describes texts only. The setters below keep the same order.
  Release();
  m_length = 0;
  m_kind = static_cast<uint8_t>(FieldKind::Bool);
  m_datum.b = value;
}

// The integer getters later return the character's code, not a digit's value: '5' reads as 53.
void FieldValue::SetAsChar(char value)
{
  Release();
  m_length = 0;
  m_kind = static_cast<uint8_t>(FieldKind::Char);
  m_datum.c = value;
}

void FieldValue::SetAsShort(int16_t value)
{
  Release();
  m_length = 0;
  m_kind = static_cast<uint8_t>(FieldKind::Short);
  m_datum.s = value;
}

void FieldValue::SetAsUShort(uint16_t value)
{
  Release();
  m_length = 0;
  m_kind = static_cast<uint8_t>(FieldKind::UShort);
  m_datum.us = value;
}

void FieldValue::SetAsUInt(uint32_t value)
{
  Release();
  m_length = 0;
  m_kind = static_cast<uint8_t>(FieldKind::UInt);
  m_datum.ui = value;
}

// Kept as a float, so GetAsDouble shows its rounding: 0.1f reads as about 0.1000000015.
void FieldValue::SetAsFloat(float value)
{
  Release();
  m_length = 0;
  m_kind = static_cast<uint8_t>(FieldKind::Float);
  m_datum.f = value;
}

} // namespace dbiplus
