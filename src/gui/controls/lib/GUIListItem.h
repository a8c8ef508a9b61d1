#pragma once

#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/controls/lib/SharedText.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CArchive;
class CGUIListItemLayout;

// The record an item container shows: labels, icon, overlay, art with
// fallbacks, named properties and the item's own copies of the container's
// layouts. Every change that alters what the item looks like counts as one,
// which is the only link between the item and the controls showing it.
class CGUIListItem
{
public:
  using ArtMap = std::map<std::string, std::string>;

  // A property's lower-cased key in 16 bytes: listings set the same literal
  // keys on thousands of items, which are pointed at, not copied; another
  // key is kept in place up to 15 characters and in a block of its own
  // beyond. Small keys keep an item's property set small to fill and free.
  class PropertyName
  {
  public:
    PropertyName() = default;
    explicit PropertyName(std::string_view name) { Assign(name); }
    // `name` is lower-case and lives as long as the program: a literal.
    static PropertyName Literal(std::string_view name)
    {
      PropertyName literal;
      literal.SetFar(name.data(), name.size(), KindLiteral);
      return literal;
    }
    PropertyName(const PropertyName& other) { CopyFrom(other); }
    PropertyName(PropertyName&& other) noexcept { TakeFrom(other); }
    PropertyName& operator=(const PropertyName& other)
    {
      if (this != &other)
      {
        Release();
        CopyFrom(other);
      }
      return *this;
    }
    PropertyName& operator=(PropertyName&& other) noexcept
    {
      if (this != &other)
      {
        Release();
        TakeFrom(other);
      }
      return *this;
    }
    ~PropertyName() { Release(); }

    std::string_view View() const
    {
      const unsigned char kind = m_bytes[KindByte];
      if (kind <= NearMax)
        return std::string_view(reinterpret_cast<const char*>(m_bytes), kind);
      return std::string_view(FarText(), FarSize());
    }
    operator std::string_view() const { return View(); }
    friend bool operator==(const PropertyName& a, const PropertyName& b)
    {
      return a.View() == b.View();
    }
    friend bool operator==(const PropertyName& a, std::string_view b) { return a.View() == b; }

  private:
    // The last byte tells the form: up to NearMax the length of a key kept
    // in the bytes before it, else a pointer and a length.
    static constexpr size_t KindByte = 15;
    static constexpr unsigned char NearMax = 15;
    static constexpr unsigned char KindLiteral = 0x40;
    static constexpr unsigned char KindHeap = 0x80;

    void Assign(std::string_view name)
    {
      if (name.size() <= NearMax)
      {
        if (!name.empty())
          std::memcpy(m_bytes, name.data(), name.size());
        m_bytes[KindByte] = static_cast<unsigned char>(name.size());
        return;
      }
      char* block = new char[name.size()];
      std::memcpy(block, name.data(), name.size());
      SetFar(block, name.size(), KindHeap);
    }
    void SetFar(const char* text, size_t size, unsigned char kind)
    {
      if (size > UINT32_MAX)
        throw std::length_error("property name too long");
      const auto size32 = static_cast<uint32_t>(size);
      std::memcpy(m_bytes, &text, sizeof(text));
      std::memcpy(m_bytes + sizeof(text), &size32, sizeof(size32));
      m_bytes[KindByte] = kind;
    }
    const char* FarText() const
    {
      const char* text = nullptr;
      std::memcpy(&text, m_bytes, sizeof(text));
      return text;
    }
    uint32_t FarSize() const
    {
      uint32_t size = 0;
      std::memcpy(&size, m_bytes + sizeof(const char*), sizeof(size));
      return size;
    }
    void CopyFrom(const PropertyName& other)
    {
      if (other.m_bytes[KindByte] == KindHeap)
        Assign(other.View());
      else
        std::memcpy(m_bytes, other.m_bytes, sizeof(m_bytes));
    }
    void TakeFrom(PropertyName& other)
    {
      std::memcpy(m_bytes, other.m_bytes, sizeof(m_bytes));
      other.m_bytes[KindByte] = 0;
    }
    void Release()
    {
      if (m_bytes[KindByte] == KindHeap)
        delete[] FarText();
      m_bytes[KindByte] = 0;
    }

    alignas(8) unsigned char m_bytes[16] = {};
  };

  // Property keys are one key whatever their case; they are kept lower-cased,
  // in the order they were first set. An item holds a few, which a flat list
  // finds faster than a tree and copies with one allocation; most listed
  // items hold one, which is kept in place without an allocation at all.
  class PropertyMap
  {
  public:
    using value_type = std::pair<PropertyName, CVariant>;
    using iterator = value_type*;
    using const_iterator = const value_type*;

    // Provided, not defaulted: the place is raw until a property is set,
    // and a const item must still be possible.
    PropertyMap() noexcept {}
    PropertyMap(const PropertyMap& other) { CopyFrom(other); }
    PropertyMap(PropertyMap&& other) noexcept { TakeFrom(other); }
    PropertyMap& operator=(const PropertyMap& other)
    {
      if (this != &other)
      {
        clear();
        CopyFrom(other);
      }
      return *this;
    }
    PropertyMap& operator=(PropertyMap&& other) noexcept
    {
      if (this != &other)
      {
        Release();
        TakeFrom(other);
      }
      return *this;
    }
    ~PropertyMap() { Release(); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    iterator begin() { return data(); }
    iterator end() { return data() + m_size; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }
    value_type& operator[](size_t i) { return data()[i]; }
    const value_type& operator[](size_t i) const { return data()[i]; }

    void reserve(size_t capacity)
    {
      if (capacity > m_capacity)
        Grow(capacity);
    }
    template<typename... Arguments>
    value_type& emplace_back(Arguments&&... arguments)
    {
      if (m_size == m_capacity)
        Grow(m_capacity * 2);
      value_type* slot = data() + m_size;
      ::new (static_cast<void*>(slot)) value_type(std::forward<Arguments>(arguments)...);
      ++m_size;
      return *slot;
    }
    void push_back(value_type&& property) { emplace_back(std::move(property)); }
    void push_back(const value_type& property) { emplace_back(property); }
    iterator erase(const_iterator position)
    {
      value_type* first = data();
      const auto index = static_cast<size_t>(position - first);
      for (size_t i = index; i + 1 < m_size; ++i)
        first[i] = std::move(first[i + 1]);
      first[m_size - 1].~value_type();
      --m_size;
      return first + index;
    }
    void clear()
    {
      value_type* first = data();
      for (size_t i = 0; i < m_size; ++i)
        first[i].~value_type();
      m_size = 0;
    }

  private:
    value_type* data() { return m_heap != nullptr ? m_heap : Inline(); }
    const value_type* data() const { return m_heap != nullptr ? m_heap : Inline(); }
    value_type* Inline() { return std::launder(reinterpret_cast<value_type*>(m_inline)); }
    const value_type* Inline() const
    {
      return std::launder(reinterpret_cast<const value_type*>(m_inline));
    }
    void Grow(size_t capacity)
    {
      if (capacity > UINT32_MAX)
        throw std::length_error("too many properties");
      value_type* block = std::allocator<value_type>().allocate(capacity);
      value_type* from = data();
      for (size_t i = 0; i < m_size; ++i)
      {
        ::new (static_cast<void*>(block + i)) value_type(std::move(from[i]));
        from[i].~value_type();
      }
      if (m_heap != nullptr)
        std::allocator<value_type>().deallocate(m_heap, m_capacity);
      m_heap = block;
      m_capacity = static_cast<uint32_t>(capacity);
    }
    void CopyFrom(const PropertyMap& other)
    {
      reserve(other.m_size);
      for (const value_type& property : other)
        emplace_back(property);
    }
    // Leaves `other` empty with its own place.
    void TakeFrom(PropertyMap& other) noexcept
    {
      if (other.m_heap != nullptr)
      {
        m_heap = other.m_heap;
        m_capacity = other.m_capacity;
        m_size = other.m_size;
        other.m_heap = nullptr;
        other.m_capacity = 1;
        other.m_size = 0;
        return;
      }
      if (other.m_size == 1)
      {
        ::new (static_cast<void*>(Inline())) value_type(std::move(*other.Inline()));
        other.clear();
        m_size = 1;
      }
    }
    void Release()
    {
      clear();
      if (m_heap != nullptr)
        std::allocator<value_type>().deallocate(m_heap, m_capacity);
      m_heap = nullptr;
      m_capacity = 1;
    }

    value_type* m_heap = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 1;
    alignas(value_type) unsigned char m_inline[sizeof(value_type)];
  };

  enum GUIIconOverlay
  {
    ICON_OVERLAY_NONE = 0,
    ICON_OVERLAY_RAR = 1,
    ICON_OVERLAY_ZIP = 2,
    ICON_OVERLAY_LOCKED = 3,
    ICON_OVERLAY_UNWATCHED = 4,
    ICON_OVERLAY_WATCHED = 5,
    ICON_OVERLAY_HD = 6,
  };

  // Provided, not defaulted: the sort texts share a place.
  CGUIListItem() {}
  // As SetLabel on a new item, without its checks: listings make items by
  // the thousand.
  explicit CGUIListItem(std::string&& label);
  CGUIListItem(const CGUIListItem& item);
  virtual ~CGUIListItem();
  CGUIListItem& operator=(const CGUIListItem& item);

  // A heap copy owned by the caller; the copy has no layouts.
  virtual CGUIListItem* Clone() const;
  virtual void SetLabel(const std::string& label);
  virtual bool IsFileItem() const { return false; }

  const std::string& GetLabel() const { return m_strLabel; }
  void SetLabel2(const std::string& label);
  const std::string& GetLabel2() const { return m_strLabel2; }
  void SetSortLabel(std::wstring label)
  {
    WideSortLabel() = std::move(label);
    m_sortLabelFollowsLabel = false;
  }
  // The same for a non-empty ASCII text, kept narrow until asked for: a
  // sorted listing widens none of its labels.
  void SetAsciiSortLabel(std::string_view text)
  {
    NarrowSortLabel().assign(text);
    m_sortLabelFollowsLabel = false;
  }
  // Unless set, the wide form of the first label that had one. Made on
  // demand: most listings are sorted, which sets it, before anyone asks.
  std::wstring GetSortLabel() const;

  void SetIconImage(const std::string& icon);
  // Another item's icon as it holds it: a shared name is taken without
  // looking it up, which a listing would do for every row.
  void SetIconImage(const CSharedText& icon);
  const std::string& GetIconImage() const { return m_strIcon.Get(); }
  const CSharedText& GetSharedIconImage() const { return m_strIcon; }
  // With `on` the code one above (the "watched" variant of an overlay).
  void SetOverlayImage(GUIIconOverlay icon, bool on = false);
  int GetOverlayIcon() const { return m_overlayIcon; }
  std::string GetOverlayImage() const;

  void Select(bool on) { m_bSelected = on; }
  bool IsSelected() const { return m_bSelected; }

  void SetArt(const std::string& type, const std::string& url);
  void SetArt(const ArtMap& art);
  void SetArtFallback(const std::string& from, const std::string& to);
  void AppendArt(const ArtMap& art, const std::string& prefix = "");
  void ClearArt();
  // An empty URL stored for a type hides its fallback; one level of fallback only.
  std::string GetArt(const std::string& type) const;
  bool HasArt(const std::string& type) const;
  const ArtMap& GetArt() const { return m_art != nullptr ? m_art->art : NoArt(); }
  const ArtMap& GetArtFallbacks() const { return m_art != nullptr ? m_art->fallbacks : NoArt(); }

  void SetProperty(const std::string& key, const CVariant& value);
  // Listings set their properties from temporaries: those are moved in.
  void SetProperty(const std::string& key, CVariant&& value);
  void SetProperty(std::string&& key, CVariant&& value);
  // Null (kind 8) when absent.
  CVariant GetProperty(const std::string& key) const;
  bool HasProperty(const std::string& key) const;
  void ClearProperty(const std::string& key);
  void ClearProperties();
  void AppendProperties(const CGUIListItem& item);
  // Sets a whole set of properties whose keys are lower-case and differ. An
  // item without properties takes the set as it is, without a search or a
  // copy per key: a listing fills thousands of them.
  void SetProperties(PropertyMap&& properties);
  const PropertyMap& GetProperties() const { return m_mapProperties; }

  // The layouts are the container's per-item copies; the item owns them and
  // deletes them through GUIListItemServices. Setting one deletes the one it
  // replaces.
  CGUIListItemLayout* GetLayout() const { return m_layout; }
  CGUIListItemLayout* GetFocusedLayout() const { return m_focusedLayout; }
  void SetLayout(CGUIListItemLayout* layout);
  void SetFocusedLayout(CGUIListItemLayout* layout);
  void FreeMemory(bool immediately = false)
  {
    // Inline: most items never had a layout, and every copy and destruction
    // asks.
    if (m_layout != nullptr || m_focusedLayout != nullptr)
      FreeLayouts(immediately);
  }
  // Counts a change, which the layouts read again on their next Process.
  // Loaders change items on their own threads while the GUI thread makes
  // and deletes the layouts: the count touches no layout.
  void SetInvalid()
  {
    m_changes.store(m_changes.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }
  unsigned int GetChangeCount() const { return m_changes.load(std::memory_order_acquire); }

  void Archive(CArchive& ar);

  // Read and written directly by the item's users, without invalidation.
  bool m_bIsFolder = false;

  // The flags side by side, before the texts: an item is made and freed per
  // listed row, and holes between fields are memory touched for nothing.
protected:
  bool m_bSelected = false;

private:
  // True while the sort label is the wide form of m_strLabel, not made yet.
  bool m_sortLabelFollowsLabel : 1 = false;
  // True while it is the wide form of m_sortLabelText, an earlier ASCII
  // label: relabelled listings are sorted, which sets it, before anyone asks.
  // It also tells which of the two sort texts is alive.
  bool m_sortLabelPending : 1 = false;

protected:
  // A code of a few values in a byte: with the flags it fills the word
  // before the change count.
  uint8_t m_overlayIcon = ICON_OVERLAY_NONE;
  // Not copied: a copy has no layouts to tell.
  std::atomic<unsigned int> m_changes{0};
  std::string m_strLabel2;
  // A skin image's name is shared by the items that show it.
  CSharedText m_strIcon;
  CGUIListItemLayout* m_layout = nullptr;
  CGUIListItemLayout* m_focusedLayout = nullptr;
  PropertyMap m_mapProperties;

private:
  void FreeLayouts(bool immediately);
  static const ArtMap& NoArt();
  struct ArtMaps
  {
    ArtMap art;
    ArtMap fallbacks;
  };
  // Made on first use and kept to the end, so that a map once handed out
  // stays valid as it did when it was a member.
  ArtMaps& Art();
  PropertyMap::iterator FindProperty(std::string_view key);
  PropertyMap::const_iterator FindProperty(std::string_view key) const;
  template<typename Key, typename Value>
  void StoreProperty(Key&& key, Value&& value);
  // Materialises a pending sort label before the label it follows changes.
  void TakeSortLabel();
  // The sort text of the given form, made the live one (empty) if it was not.
  std::wstring& WideSortLabel()
  {
    if (m_sortLabelPending)
    {
      m_sortLabelText.~basic_string();
      ::new (static_cast<void*>(&m_sortLabel)) std::wstring();
      m_sortLabelPending = false;
    }
    return m_sortLabel;
  }
  std::string& NarrowSortLabel()
  {
    if (!m_sortLabelPending)
    {
      m_sortLabel.~basic_string();
      ::new (static_cast<void*>(&m_sortLabelText)) std::string();
      m_sortLabelPending = true;
    }
    return m_sortLabelText;
  }

  // One place for both: an item's sort label is never wide and pending at
  // once, and every listed item carries the place.
  union
  {
    std::wstring m_sortLabel{};
    std::string m_sortLabelText;
  };
  std::string m_strLabel;
  // Apart: a listing makes its items without art, which the thumb loaders
  // set later on the few shown. Only they set fallbacks.
  std::unique_ptr<ArtMaps> m_art;
};

using CGUIListItemPtr = std::shared_ptr<CGUIListItem>;
