#pragma once

#include "core/NodePool.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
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
  // Byte order, as std::less: keys mostly differ in their first byte, which is
  // settled here without a call.
  struct KeyOrder
  {
    bool operator()(const std::string& a, const std::string& b) const noexcept
    {
      if (!a.empty() && !b.empty() && a[0] != b[0])
        return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
      return a < b;
    }
  };

  // Members keep their address across inserts and erases of others, as a map's
  // do; their nodes come from a pool.
  using VariantMap = std::map<std::string, CVariant, KeyOrder,
                              CNodePoolAllocator<std::pair<const std::string, CVariant>>>;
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
      DestroyPayload();
  }

  VariantType type() const { return m_type; }
  bool isString() const { return m_type == VariantTypeString; }
  bool isArray() const { return m_type == VariantTypeArray; }
  bool isNull() const { return m_type == VariantTypeNull || m_type == VariantTypeConstNull; }

  int64_t asInteger(int64_t fallback = 0) const;
  uint64_t asUnsignedInteger(uint64_t fallback = 0u) const;
  bool asBoolean(bool fallback = false) const;
  std::string asString(const std::string& fallback = "") const;
  // The text of a string value without a copy; empty for every other kind.
  std::string_view asStringView() const
  {
    return m_type == VariantTypeString ? std::string_view(TextData(), TextSize())
                                       : std::string_view();
  }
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
  friend class CJsonParser;

  struct ConstNullTag
  {};
  constexpr explicit CVariant(ConstNullTag)
      : m_type(VariantTypeConstNull), m_textSize(0), m_integer(0)
  {}

  // m_textSize of a text kept in a heap block of its own.
  static constexpr uint32_t HeapText = 0xffffffffu;

  struct HeapTextBlock
  {
    char* data;
    size_t size;
  };

  bool OwnsPayload() const
  {
    return m_type == VariantTypeArray || m_type == VariantTypeObject ||
           m_type == VariantTypeWideString ||
           (m_type == VariantTypeString && m_textSize == HeapText);
  }
  // Each of these expects a value that holds no payload.
  void ConstructPayload(VariantType type);
  void AssignText(const char* text, size_t length);
  void CopyFrom(const CVariant& other);
  void TakeFrom(CVariant& other) noexcept;
  void CopyScalar(const CVariant& other) noexcept;
  // Ends the payload's lifetime; the kind is left for the caller to set.
  void DestroyPayload() noexcept;

  const char* TextData() const { return m_textSize == HeapText ? m_text.data : m_inlineText; }
  size_t TextSize() const { return m_textSize == HeapText ? m_text.size : m_textSize; }

  VariantType m_type;
  // For strings: the length of a text kept in m_inlineText, or HeapText.
  uint32_t m_textSize;
  // Payloads live inside the value. Texts that fit in the space the map needs
  // anyway take no block at all, so the blocks of a parsed tree are mostly
  // map nodes of one size, which the allocator hands out and takes back
  // cheaply; a separate block for every payload made building and freeing
  // large trees mostly allocator work.
  union
  {
    int64_t m_integer;
    uint64_t m_unsignedInteger;
    bool m_boolean;
    double m_double;
    char m_inlineText[sizeof(VariantMap)];
    HeapTextBlock m_text;
    std::wstring m_wstring;
    VariantArray m_array;
    VariantMap m_map;
  };
};
