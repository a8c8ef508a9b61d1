#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A dynamically typed value: one scalar, one text, an ordered array of values
// or a string-keyed object of values. Look-ups that find nothing hand back the
// shared read-only null, so chains of subscripts never fail and never write.
class CVariant
{
public:
  enum VariantType : int32_t
  {
    VariantTypeInteger = 0,
    VariantTypeUnsignedInteger = 1,
    VariantTypeBoolean = 2,
    VariantTypeString = 3,
    VariantTypeWideString = 4,
    VariantTypeDouble = 5,
    VariantTypeArray = 6,
    VariantTypeObject = 7,
    VariantTypeNull = 8,
    VariantTypeConstNull = 9,
  };

  using VariantArray = std::vector<CVariant>;
  using VariantMap = std::map<std::string, CVariant>;
  using iterator_array = VariantArray::iterator;
  using const_iterator_array = VariantArray::const_iterator;
  using iterator_map = VariantMap::iterator;
  using const_iterator_map = VariantMap::const_iterator;

  CVariant(VariantType type = VariantTypeNull);
  CVariant(int value);
  CVariant(unsigned int value);
  CVariant(long value);
  CVariant(unsigned long value);
  CVariant(long long value);
  CVariant(unsigned long long value);
  CVariant(bool value);
  CVariant(float value);
  CVariant(double value);
  CVariant(const char* str);
  CVariant(const char* str, size_t length);
  CVariant(const std::string& str);
  CVariant(std::string&& str);
  CVariant(const std::wstring& str);
  CVariant(const std::vector<std::string>& strings);
  CVariant(const CVariant& other);
  CVariant(CVariant&& other) noexcept;
  ~CVariant()
  {
    if (OwnsPayload())
      Cleanup();
  }

  VariantType type() const { return m_type; }
  bool isString() const { return m_type == VariantTypeString; }
  bool isArray() const { return m_type == VariantTypeArray; }
  bool isNull() const { return m_type == VariantTypeNull || m_type == VariantTypeConstNull; }

  int64_t asInteger(int64_t fallback = 0) const;
  uint64_t asUnsignedInteger(uint64_t fallback = 0u) const;
  bool asBoolean(bool fallback = false) const;
  std::string asString(const std::string& fallback = "") const;
  std::wstring asWideString(const std::wstring& fallback = L"") const;
  double asDouble(double fallback = 0.0) const;
  float asFloat(float fallback = 0.0f) const;

  CVariant& operator[](const std::string& key);
  const CVariant& operator[](const std::string& key) const;
  CVariant& operator[](unsigned int position);
  const CVariant& operator[](unsigned int position) const;

  CVariant& operator=(const CVariant& rhs);
  CVariant& operator=(CVariant&& rhs) noexcept;
  bool operator==(const CVariant& rhs) const;

  void push_back(const CVariant& variant);
  void push_back(CVariant&& variant);

  const char* c_str() const;
  unsigned int size() const;
  bool empty() const;
  void clear();
  void erase(const std::string& key);
  bool isMember(const std::string& key) const;

  iterator_array arrayBegin();
  const_iterator_array arrayBegin() const;
  iterator_array arrayEnd();
  const_iterator_array arrayEnd() const;
  iterator_map memberBegin();
  const_iterator_map memberBegin() const;
  iterator_map memberEnd();
  const_iterator_map memberEnd() const;

  // Releases the payload and leaves a null value; a constNull value stays as
  // it is, so the shared one can never be turned into a writable value.
  void Cleanup();

  static CVariant ConstNullValue;

private:
  struct ConstNullTag
  {
  };
  constexpr explicit CVariant(ConstNullTag) : m_type(VariantTypeConstNull), m_data{} {}

  bool OwnsPayload() const
  {
    return m_type == VariantTypeString || m_type == VariantTypeWideString ||
           m_type == VariantTypeArray || m_type == VariantTypeObject;
  }
  // Deep-copies `other` into this value, which must hold no payload.
  void CopyFrom(const CVariant& other);
  // Moves the payload of `other` into this value, which must hold no payload.
  void TakeFrom(CVariant& other) noexcept;

  union VariantUnion
  {
    int64_t integer;
    uint64_t unsignedinteger;
    bool boolean;
    double dvalue;
    std::string* string;
    std::wstring* wstring;
    VariantArray* array;
    VariantMap* map;
  };

  VariantType m_type;
  VariantUnion m_data;
};
