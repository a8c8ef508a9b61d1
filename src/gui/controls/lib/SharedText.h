#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A text that many items hold the same of, such as a default icon or a MIME
// type: a shared text is kept once for the program and pointed at, so a
// listing allocates and frees none per item. Other texts, and all once the
// pool is full, are kept by the holder. One pointer either way: most items
// hold none, and every listed row pays for the room.
class CSharedText
{
public:
  CSharedText() = default;
  CSharedText(const CSharedText& other) : m_text(other.Copy()) {}
  CSharedText(CSharedText&& other) noexcept : m_text(other.m_text) { other.m_text = 0; }
  CSharedText& operator=(const CSharedText& other)
  {
    if (this == &other)
      return *this;
    if (IsOwn() && other.IsOwn())
    {
      // The holder's buffer is reused: a listing copied over its previous
      // copy allocates nothing.
      Own() = other.Own();
      return *this;
    }
    Release();
    m_text = other.Copy();
    return *this;
  }
  CSharedText& operator=(CSharedText&& other) noexcept
  {
    if (this == &other)
      return *this;
    Release();
    m_text = other.m_text;
    other.m_text = 0;
    return *this;
  }
  ~CSharedText() { Release(); }

  // Valid until the holder's text changes; a shared one lives as long as
  // the program.
  const std::string& Get() const
  {
    return m_text == 0 ? None : *reinterpret_cast<const std::string*>(m_text & ~OwnBit);
  }
  bool empty() const { return Get().empty(); }
  bool operator==(std::string_view text) const { return Get() == text; }

  // `share` for texts of a small set (names of skin images, MIME types);
  // a unique text is kept by the holder without consulting the pool.
  void Assign(std::string_view text, bool share);
  void Assign(std::string&& text, bool share);
  void Assign(const char* text, bool share) { Assign(std::string_view(text), share); }
  void clear() { Release(); }

private:
  // Set on a text of the holder's own; a string is never at an odd address.
  static constexpr uintptr_t OwnBit = 1;
  static inline const std::string None{};

  bool IsOwn() const { return (m_text & OwnBit) != 0; }
  std::string& Own() { return *reinterpret_cast<std::string*>(m_text & ~OwnBit); }
  const std::string& Own() const { return *reinterpret_cast<const std::string*>(m_text & ~OwnBit); }
  uintptr_t Copy() const;
  // Holds none for an empty text, or the pool's copy when shared and
  // pooled; false when the holder must keep the text itself.
  bool TakeEmptyOrPooled(std::string_view text, bool share);
  void Release()
  {
    if (IsOwn())
      delete &Own();
    m_text = 0;
  }

  // A pooled text, an own one (OwnBit) or 0 for none.
  uintptr_t m_text = 0;
};
