#pragma once

#include <string>
#include <string_view>

// A text that many items hold the same of, such as a default icon or a MIME
// type: a shared text too long for the string's own buffer is kept once for
// the program and pointed at, so a listing allocates and frees none per
// item. Other texts, and all once the pool is full, are kept by the holder.
class CSharedText
{
public:
  CSharedText() = default;
  CSharedText(const CSharedText& other) = default;
  CSharedText& operator=(const CSharedText& other)
  {
    if (this == &other)
      return *this;
    m_shared = other.m_shared;
    // Most items have none, and an assignment costs more than a clear.
    if (other.m_own.empty())
      m_own.clear();
    else
      m_own = other.m_own;
    return *this;
  }

  // Valid until the holder's text changes; a shared one lives as long as
  // the program.
  const std::string& Get() const { return m_shared != nullptr ? *m_shared : m_own; }
  bool empty() const { return Get().empty(); }
  bool operator==(std::string_view text) const { return Get() == text; }

  // `share` for texts of a small set (names of skin images, MIME types);
  // a unique text is kept by the holder without consulting the pool.
  void Assign(std::string_view text, bool share);
  void Assign(std::string&& text, bool share);
  void Assign(const char* text, bool share) { Assign(std::string_view(text), share); }
  void clear()
  {
    m_shared = nullptr;
    m_own.clear();
  }

private:
  const std::string* m_shared = nullptr;
  std::string m_own;
};
