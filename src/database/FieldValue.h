#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbiplus
{

// The kind an engine delivered a value as. The numbers are the type codes
// the rest of the layer knows; no other code occurs.
enum class FieldKind : int
{
  Text = 0,
  Bool = 1,
  Char = 2,
  Short = 5,
  UShort = 6,
  Int = 7,
  UInt = 8,
  Float = 9,
  Double = 10,
  Int64 = 12,
};

// Texts of one result's rows, stored one after another in blocks that never
// move: a value read from a row then needs no allocation of its own, and a
// row stays small enough for the allocator's quick path.
class TextStore
{
public:
  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;
  TextStore(TextStore&& other) noexcept;
  TextStore& operator=(TextStore&& other) noexcept;

  // A copy of the text, zero-terminated, valid until Clear.
  const char* Store(const char* text, size_t length)
  {
    if (length >= m_left)
      return StoreInNewBlock(text, length);
    char* at = m_free;
    std::memcpy(at, text, length);
    at[length] = '\0';
    m_free += length + 1;
    m_left -= length + 1;
    return at;
  }
  void Clear();

private:
  const char* StoreInNewBlock(const char* text, size_t length);

  std::vector<std::unique_ptr<char[]>> m_blocks;
  char* m_free = nullptr;
  size_t m_left = 0;
};

// The value of one field of one row: keeps the kind the engine gave and
// converts on demand to whatever the reader asks for.
class FieldValue
{
public:
  // Empty text, not NULL.
  FieldValue() = default;
  explicit FieldValue(const std::string& text) { SetAsString(text); }
  explicit FieldValue(const char* text)
  {
    if (text != nullptr)
      SetAsString(text, std::strlen(text));
  }
  explicit FieldValue(bool value) { SetAsBool(value); }
  explicit FieldValue(char value) { SetAsChar(value); }
  explicit FieldValue(int16_t value) { SetAsShort(value); }
  explicit FieldValue(uint16_t value) { SetAsUShort(value); }
  explicit FieldValue(int32_t value) { SetAsInt(value); }
  explicit FieldValue(uint32_t value) { SetAsUInt(value); }
  explicit FieldValue(float value) { SetAsFloat(value); }
  explicit FieldValue(double value) { SetAsDouble(value); }
  explicit FieldValue(int64_t value) { SetAsInt64(value); }

  // A copy or a moved-to value owns its text, so that it outlives the
  // result it was read from; only Share keeps pointing into a store.
  FieldValue(const FieldValue& other) { CopyFrom(other); }
  FieldValue& operator=(const FieldValue& other);
  FieldValue(FieldValue&& other) { TakeFrom(other); }
  FieldValue& operator=(FieldValue&& other);
  ~FieldValue() { Release(); }

  FieldKind GetType() const { return static_cast<FieldKind>(m_kind); }
  bool IsNull() const { return m_null; }
  void SetNull(bool null) { m_null = null; }

  std::string GetAsString() const;
  // The text moved out for a caller that reads the field once and owns the
  // row: a text value reads empty afterwards.
  std::string TakeAsString();
  // The value as text without a copy where it is text: a view of the
  // value's own text, valid while the value is unchanged; any other kind
  // is converted into `buffer` and the view is of that.
  std::string_view GetAsStringView(std::string& buffer) const
  {
    if (GetType() == FieldKind::Text)
      return Text();
    buffer = GetAsString();
    return buffer;
  }
  bool GetAsBool() const;
  char GetAsChar() const;
  int16_t GetAsShort() const;
  int32_t GetAsInt() const;
  uint32_t GetAsUInt() const;
  int64_t GetAsInt64() const;
  float GetAsFloat() const;
  double GetAsDouble() const;

  // Each setter stores the datum and makes the value of its kind; the NULL
  // flag is left as it was.
  void SetAsString(const std::string& text);
  void SetAsString(const char* text, size_t length);
  void SetAsBool(bool value);
  void SetAsChar(char value);
  void SetAsShort(int16_t value);
  void SetAsUShort(uint16_t value);
  void SetAsUInt(uint32_t value);
  void SetAsFloat(float value);
  // Inline, as the next two: every number of every row read comes through
  // one of them.
  void SetAsInt(int32_t value)
  {
    Release();
    m_length = 0;
    m_kind = static_cast<uint8_t>(FieldKind::Int);
    m_datum.i = value;
  }
  void SetAsDouble(double value)
  {
    Release();
    m_length = 0;
    m_kind = static_cast<uint8_t>(FieldKind::Double);
    m_datum.d = value;
  }
  void SetAsInt64(int64_t value)
  {
    Release();
    m_length = 0;
    m_kind = static_cast<uint8_t>(FieldKind::Int64);
    m_datum.i64 = value;
  }

  // A text value kept in `store`; the value must not outlive the store's
  // next Clear. Every column of every row of a listing comes through here.
  void SetAsStoredString(TextStore& store, const char* text, size_t length)
  {
    if (length > UINT32_MAX)
      TooLong();
    const char* stored = length > 0 ? store.Store(text, length) : nullptr;
    Release();
    m_kind = static_cast<uint8_t>(FieldKind::Text);
    m_datum.text = stored;
    m_length = static_cast<uint32_t>(length);
    m_storage = stored != nullptr ? Storage::Stored : Storage::None;
  }
  // A text value pointing at `text` (zero-terminated after `length`), which
  // must outlive it: for a row handed to a reader while the engine holds
  // the row's texts. The NULL flag is left as it was.
  void SetAsTextView(const char* text, size_t length)
  {
    if (length > UINT32_MAX)
      TooLong();
    Release();
    m_kind = static_cast<uint8_t>(FieldKind::Text);
    m_datum.text = length > 0 ? text : nullptr;
    m_length = static_cast<uint32_t>(length);
    m_storage = length > 0 ? Storage::Stored : Storage::None;
  }
  // An engine's reading of one value into a reused row: the value becomes
  // exactly what was read, the NULL flag included, whatever the reader
  // left in it. A text is a view as SetAsTextView keeps it.
  void ReadNull()
  {
    Release();
    m_datum.text = nullptr;
    m_length = 0;
    m_kind = static_cast<uint8_t>(FieldKind::Text);
    m_null = true;
  }
  void ReadInt64(int64_t value)
  {
    SetAsInt64(value);
    m_null = false;
  }
  void ReadDouble(double value)
  {
    SetAsDouble(value);
    m_null = false;
  }
  void ReadTextView(const char* text, size_t length)
  {
    SetAsTextView(text, length);
    m_null = false;
  }
  // Reads as `other` does, pointing into the same store where `other` does:
  // for views of a row that live no longer than the row's result.
  void Share(const FieldValue& other);

private:
  enum class Storage : uint8_t
  {
    None,
    Owned,
    // Not owned: in a TextStore or an engine's buffer.
    Stored,
  };

  union Datum
  {
    bool b;
    char c;
    int16_t s;
    uint16_t us;
    int32_t i;
    uint32_t ui;
    float f;
    double d;
    int64_t i64;
    // Zero-terminated; null for the empty text.
    const char* text;
  };

  std::string_view Text() const
  {
    return m_datum.text != nullptr ? std::string_view(m_datum.text, m_length) : std::string_view();
  }
  const char* CText() const { return m_datum.text != nullptr ? m_datum.text : ""; }
  void Release()
  {
    if (m_storage == Storage::Owned)
      delete[] m_datum.text;
    m_storage = Storage::None;
  }
  [[noreturn]] static void TooLong();
  void MakeText(const char* text, size_t length);
  void CopyFrom(const FieldValue& other);
  void TakeFrom(FieldValue& other);

  // Sixteen bytes: a listing holds a value per column of every row.
  Datum m_datum{.i64 = 0};
  uint32_t m_length = 0;
  uint8_t m_kind = static_cast<uint8_t>(FieldKind::Text);
  bool m_null = false;
  Storage m_storage = Storage::None;
};

// Locate parameters: column name to the value a row must hold.
using FieldValueMap = std::map<std::string, FieldValue>;

// A text of `length` bytes, zero-terminated after them, read as strtoll
// reads it: the leading decimal number, clamped to the 64-bit range.
int64_t ParseInteger(const char* text, size_t length);

} // namespace dbiplus
