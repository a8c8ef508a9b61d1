#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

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

// The value of one field of one row: keeps the kind the engine gave and
// converts on demand to whatever the reader asks for.
class FieldValue
{
public:
  // Empty text, not NULL.
  FieldValue() = default;
  explicit FieldValue(const std::string& text) : m_text(text) {}
  explicit FieldValue(const char* text) : m_text(text != nullptr ? text : "") {}
  explicit FieldValue(bool value) { SetAsBool(value); }
  explicit FieldValue(char value) { SetAsChar(value); }
  explicit FieldValue(int16_t value) { SetAsShort(value); }
  explicit FieldValue(uint16_t value) { SetAsUShort(value); }
  explicit FieldValue(int32_t value) { SetAsInt(value); }
  explicit FieldValue(uint32_t value) { SetAsUInt(value); }
  explicit FieldValue(float value) { SetAsFloat(value); }
  explicit FieldValue(double value) { SetAsDouble(value); }
  explicit FieldValue(int64_t value) { SetAsInt64(value); }

  // A copy reads the same through every getter as its source, so the
  // members are copied as they stand.
  FieldValue(const FieldValue&) = default;
  FieldValue& operator=(const FieldValue&) = default;
  FieldValue(FieldValue&&) noexcept = default;
  FieldValue& operator=(FieldValue&&) noexcept = default;

  FieldKind GetType() const { return m_kind; }
  bool IsNull() const { return m_null; }
  void SetNull(bool null) { m_null = null; }

  std::string GetAsString() const;
  // The text moved out for a caller that reads the field once and owns the
  // row: a text value reads empty afterwards.
  std::string TakeAsString()
  {
    if (m_kind != FieldKind::Text)
      return GetAsString();
    std::string text = std::move(m_text);
    m_text.clear();
    return text;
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
  void SetAsInt(int32_t value);
  void SetAsUInt(uint32_t value);
  void SetAsFloat(float value);
  void SetAsDouble(double value);
  void SetAsInt64(int64_t value);

private:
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
  };

  // The flag sits in the kind's padding: a listing holds a value per column
  // of every row.
  FieldKind m_kind = FieldKind::Text;
  bool m_null = false;
  std::string m_text;
  Datum m_datum{.i64 = 0};
};

// Locate parameters: column name to the value a row must hold.
using FieldValueMap = std::map<std::string, FieldValue>;

} // namespace dbiplus
