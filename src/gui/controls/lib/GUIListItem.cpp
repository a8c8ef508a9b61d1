/*
 * Holds the contents of one list row and bumps a change counter when setters such as SetLabel2 or
 * SetIconImage find a value that really differs. The sort label is derived lazily from the label
 * through two flags and a union, so code touching it goes through WideSortLabel or
 * NarrowSortLabel, which switch the live string first. Property writes meet in StoreProperty,
 * which searches without regard to case and stores keys lower-cased. Art maps are allocated on the
 * first write, and readers get a shared empty map until then. Archive writes and reads the same
 * fields in one fixed order.
 */
#include "gui/controls/lib/GUIListItem.h"

#include "gui/controls/lib/GUIListItemServices.h"

#include "core/Archive.h"
#include "core/CharsetConverter.h"
#include "core/TextUtils.h"

#include <algorithm>
#include <type_traits>

namespace
{

// Most fields of a listed item are empty, and an assignment costs more than
// a clear even then: listings copy every item into the cache.
template<typename Field>
void AssignField(Field& to, const Field& from)
{
  if (from.empty())
    to.clear();
  else
    to = from;
}

// Folds A to Z only and leaves other bytes alone, so UTF-8 sequences pass unchanged and the locale
// plays no part. SameKey and LowerKey must fold alike, or a stored key would not be found again.
char LowerAscii(char c)
{
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `stored` is lower-cased already.
bool SameKey(std::string_view stored, std::string_view key)
{
  // Folding never changes the length, so keys of different size cannot match.
  if (stored.size() != key.size())
    return false;
  for (size_t i = 0; i < key.size(); ++i)
  {
    if (stored[i] != LowerAscii(key[i]))
      return false;
  }
  return true;
}

bool IsAscii(const std::string& text)
{
  // The cast matters where char is signed: byte 0xC3 would be negative there and pass the test as
  // ASCII.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A skin image is named without a folder; a path or URL names a picture of
// its own item.
bool IsImageName(std::string_view icon)
{
  // An empty icon passes as well, which does no harm: CSharedText::Assign handles empty text
  // before it looks at the pool.
  return std::none_of(icon.begin(), icon.end(), [](char c) { return c == '/' || c == '\\'; });
}

std::string LowerKey(std::string key)
{
  for (char& c : key)
    c = LowerAscii(c);
  return key;
}

} // namespace

CGUIListItem::CGUIListItem(std::string&& label) : m_strLabel(std::move(label))
{
  // An empty label leaves the flag false, the state SetLabel("") leaves on a new item, where it
  // returns early.
  m_sortLabelFollowsLabel = !m_strLabel.empty();
}

CGUIListItem::CGUIListItem(const CGUIListItem& item)
{
  *this = item;
}

// The two sort texts share a union, whose members are not destroyed automatically. The pending
// flag picks the one that is alive; destroying the other would run a destructor on an object that
// does not exist.
CGUIListItem::~CGUIListItem()
{
  FreeMemory();
  if (m_sortLabelPending)
    m_sortLabelText.~basic_string();
  else
    m_sortLabel.~basic_string();
}

CGUIListItem& CGUIListItem::operator=(const CGUIListItem& item)
{
  if (&item == this)
    return *this;
  AssignField(m_strLabel2, item.m_strLabel2);
  m_strLabel = item.m_strLabel;
  // The target switches to the form the source holds, so a narrow text is copied narrow and not
  // widened on the way.
  if (item.m_sortLabelPending)
    AssignField(NarrowSortLabel(), item.m_sortLabelText);
  else
    AssignField(WideSortLabel(), item.m_sortLabel);
  // While this flag is set the sort text is wide and empty, so the copy derives its sort label
  // from the m_strLabel copied above.
  m_sortLabelFollowsLabel = item.m_sortLabelFollowsLabel;
  // The target's own layouts are deleted and the source's are not taken over, since each layout
  // has one owning item.
  FreeMemory();
  m_bSelected = item.m_bSelected;
  m_strIcon = item.m_strIcon;
  m_overlayIcon = item.m_overlayIcon;
  m_bIsFolder = item.m_bIsFolder;
  AssignField(m_mapProperties, item.m_mapProperties);
  if (item.m_art != nullptr && (!item.m_art->art.empty() || !item.m_art->fallbacks.empty()))
  {
    ArtMaps& art = Art();
    AssignField(art.art, item.m_art->art);
    AssignField(art.fallbacks, item.m_art->fallbacks);
  }
  else if (m_art != nullptr)
  {
    // The maps are emptied but not freed, because references returned by GetArt() may still point
    // at them.
    m_art->art.clear();
    m_art->fallbacks.clear();
  }
  return *this;
}

CGUIListItem* CGUIListItem::Clone() const
{
  return new CGUIListItem(*this);
}

void CGUIListItem::SetLabel(const std::string& label)
{
  if (m_strLabel == label)
    return;
  // Must run before m_strLabel is overwritten, as it reads the old label. With "A" then "B" set on
  // a new item, the first call only sets the flag, the second stores "A" as the sort text, and
  // GetSortLabel keeps returning "A".
  if (m_sortLabelFollowsLabel)
    TakeSortLabel();
  m_strLabel = label;
  // The pending test comes first because m_sortLabel may only be read while it is the live union
  // member.
  if (!m_sortLabelPending && m_sortLabel.empty())
    m_sortLabelFollowsLabel = true;
  SetInvalid();
}

void CGUIListItem::TakeSortLabel()
{
  // ASCII widens character by character to a text that is never empty:
  // it is kept as it is until the sort label is asked for.
  if (!m_strLabel.empty() && IsAscii(m_strLabel))
  {
    NarrowSortLabel() = m_strLabel;
    m_sortLabelFollowsLabel = false;
    return;
  }
  // Bad sequences are dropped, never fatal: a label always gets a sort text.
  CCharsetConverter::Utf8ToWide(m_strLabel, WideSortLabel(), false);
  // A label with no text left lets the next one fill the sort label.
  m_sortLabelFollowsLabel = m_sortLabel.empty();
}

std::wstring CGUIListItem::GetSortLabel() const
{
  // Pending text is ASCII, so copying each char into a wchar_t gives the same characters as a
  // UTF-8 conversion.
  if (m_sortLabelPending)
    return std::wstring(m_sortLabelText.begin(), m_sortLabelText.end());
  if (!m_sortLabelFollowsLabel)
    return m_sortLabel;
  // The converted text is returned but not stored, so this const method changes nothing and
  // converts again on each call until the label is replaced or a sort label is set.
  std::wstring sortLabel;
  CCharsetConverter::Utf8ToWide(m_strLabel, sortLabel, false);
  return sortLabel;
}

void CGUIListItem::SetLabel2(const std::string& label)
{
  if (m_strLabel2 == label)
    return;
  m_strLabel2 = label;
  SetInvalid();
}

void CGUIListItem::SetIconImage(const std::string& icon)
{
  if (m_strIcon == icon)
    return;
  m_strIcon.Assign(icon, IsImageName(icon));
  SetInvalid();
}

void CGUIListItem::SetIconImage(const CSharedText& icon)
{
  const std::string& text = icon.Get();
  // Items showing the same pooled name refer to one string, so comparing addresses settles that
  // case without comparing characters.
  if (&m_strIcon.Get() == &text || m_strIcon.Get() == text)
    return;
  m_strIcon = icon;
  SetInvalid();
}

void CGUIListItem::SetOverlayImage(GUIIconOverlay icon, bool on)
{
  // Relies on the "on" variant following its base in the enum: ICON_OVERLAY_UNWATCHED (4) with
  // `on` gives 5, ICON_OVERLAY_WATCHED. Only the resulting code is kept.
  const int code = on ? icon + 1 : icon;
  if (m_overlayIcon == code)
    return;
  m_overlayIcon = static_cast<uint8_t>(code);
  SetInvalid();
}

std::string CGUIListItem::GetOverlayImage() const
{
  switch (m_overlayIcon)
  {
    case ICON_OVERLAY_RAR:
      return "OverlayRAR.png";
    case ICON_OVERLAY_ZIP:
      return "OverlayZIP.png";
    case ICON_OVERLAY_LOCKED:
      return "OverlayLocked.png";
    case ICON_OVERLAY_UNWATCHED:
      return "OverlayUnwatched.png";
    case ICON_OVERLAY_WATCHED:
      return "OverlayWatched.png";
    case ICON_OVERLAY_HD:
      return "OverlayHD.png";
    default:
      return "";
  }
}

CGUIListItem::ArtMaps& CGUIListItem::Art()
{
  if (m_art == nullptr)
    m_art = std::make_unique<ArtMaps>();
  return *m_art;
}

void CGUIListItem::SetArt(const std::string& type, const std::string& url)
{
  ArtMap& art = Art().art;
  const auto it = art.find(type);
  // A missing type is stored even when the URL is empty, since that entry is what hides a fallback
  // in GetArt.
  if (it != art.end() && it->second == url)
    return;
  art[type] = url;
  SetInvalid();
}

void CGUIListItem::SetArt(const ArtMap& art)
{
  // An empty map given to an item without art allocates nothing. Otherwise the whole art map is
  // replaced, while the fallbacks stay.
  if (m_art != nullptr || !art.empty())
  {
    ArtMap& own = Art().art;
    if (&art != &own)
      own = art;
  }
  SetInvalid();
}

const CGUIListItem::ArtMap& CGUIListItem::NoArt()
{
  static const ArtMap none;
  return none;
}

void CGUIListItem::SetArtFallback(const std::string& from, const std::string& to)
{
  Art().fallbacks[from] = to;
}

void CGUIListItem::AppendArt(const ArtMap& art, const std::string& prefix)
{
  // With prefix "show", type "thumb" is stored as "show.thumb"; existing entries of that name are
  // overwritten.
  for (const auto& [type, url] : art)
    SetArt(prefix.empty() ? type : prefix + "." + type, url);
}

void CGUIListItem::ClearArt()
{
  if (m_art == nullptr)
    return;
  m_art->art.clear();
  m_art->fallbacks.clear();
}

std::string CGUIListItem::GetArt(const std::string& type) const
{
  if (m_art == nullptr)
    return "";
  const ArtMap& art = m_art->art;
  const auto it = art.find(type);
  if (it != art.end())
    return it->second;
  // Reached only when the type has no entry of its own. With fallback "thumb" to "poster",
  // GetArt("thumb") returns the poster's URL; a fallback registered for "poster" is not followed.
  const auto fallback = m_art->fallbacks.find(type);
  if (fallback == m_art->fallbacks.end())
    return "";
  const auto target = art.find(fallback->second);
  return target != art.end() ? target->second : "";
}

bool CGUIListItem::HasArt(const std::string& type) const
{
  return !GetArt(type).empty();
}

CGUIListItem::PropertyMap::iterator CGUIListItem::FindProperty(std::string_view key)
{
  return std::find_if(m_mapProperties.begin(), m_mapProperties.end(),
                      [key](const auto& property) { return SameKey(property.first, key); });
}

CGUIListItem::PropertyMap::const_iterator CGUIListItem::FindProperty(std::string_view key) const
{
  return std::find_if(m_mapProperties.begin(), m_mapProperties.end(),
                      [key](const auto& property) { return SameKey(property.first, key); });
}

template<typename Key, typename Value>
void CGUIListItem::StoreProperty(Key&& key, Value&& value)
{
  // The search only views the key, so an rvalue key is still intact when it is moved into the new
  // entry below.
  const auto it = FindProperty(key);
  if (it == m_mapProperties.end())
  {
    // Another item's key is lower-cased already, and a literal stays one.
    if constexpr (std::is_same_v<std::decay_t<Key>, PropertyName>)
      m_mapProperties.emplace_back(std::forward<Key>(key), std::forward<Value>(value));
    else
      m_mapProperties.emplace_back(PropertyName(LowerKey(std::forward<Key>(key))),
                                   std::forward<Value>(value));
    SetInvalid();
    return;
  }
  // Storing an equal value leaves the change count alone, so controls do not refresh for it.
  if (it->second == value)
    return;
  it->second = std::forward<Value>(value);
  SetInvalid();
}

void CGUIListItem::SetProperty(const std::string& key, const CVariant& value)
{
  StoreProperty(key, value);
}

void CGUIListItem::SetProperty(const std::string& key, CVariant&& value)
{
  StoreProperty(key, std::move(value));
}

void CGUIListItem::SetProperty(std::string&& key, CVariant&& value)
{
  StoreProperty(std::move(key), std::move(value));
}

CVariant CGUIListItem::GetProperty(const std::string& key) const
{
  const auto it = FindProperty(key);
  // A stored null and an absent key look alike to the caller; HasProperty tells them apart.
  if (it == m_mapProperties.end())
    return CVariant(CVariant::VariantTypeNull);
  return it->second;
}

bool CGUIListItem::HasProperty(const std::string& key) const
{
  return FindProperty(key) != m_mapProperties.end();
}

void CGUIListItem::ClearProperty(const std::string& key)
{
  const auto it = FindProperty(key);
  if (it == m_mapProperties.end())
    return;
  m_mapProperties.erase(it);
  SetInvalid();
}

void CGUIListItem::ClearProperties()
{
  if (m_mapProperties.empty())
    return;
  m_mapProperties.clear();
  SetInvalid();
}

void CGUIListItem::SetProperties(PropertyMap&& properties)
{
  if (!m_mapProperties.empty())
  {
    // Merges into the existing set: a key already present gets the new value and keeps its
    // position, others are appended.
    for (auto& [key, value] : properties)
      StoreProperty(std::move(key), std::move(value));
    return;
  }
  if (properties.empty())
    return;
  m_mapProperties = std::move(properties);
  SetInvalid();
}

void CGUIListItem::AppendProperties(const CGUIListItem& item)
{
  for (const auto& [key, value] : item.m_mapProperties)
    StoreProperty(key, value);
}

void CGUIListItem::SetLayout(CGUIListItemLayout* layout)
{
  // Without this test, setting the current layout again would delete it and then keep a dangling
  // pointer.
  if (layout == m_layout)
    return;
  if (m_layout != nullptr)
    GetServices<GUIListItemServices>()->deleteLayout(m_layout, false);
  m_layout = layout;
}

void CGUIListItem::SetFocusedLayout(CGUIListItemLayout* layout)
{
  if (layout == m_focusedLayout)
    return;
  if (m_focusedLayout != nullptr)
    GetServices<GUIListItemServices>()->deleteLayout(m_focusedLayout, false);
  m_focusedLayout = layout;
}

// Items without layouts never come here, so they never reach the table:
// items still held by static caches are destroyed after it.
void CGUIListItem::FreeLayouts(bool immediately)
{
  const auto services = GetServices<GUIListItemServices>();
  if (m_layout != nullptr)
  {
    // The pointer is nulled after the deletion, so a later FreeMemory, as from the destructor,
    // does not delete the layout twice.
    services->deleteLayout(m_layout, immediately);
    m_layout = nullptr;
  }
  if (m_focusedLayout != nullptr)
  {
    services->deleteLayout(m_focusedLayout, immediately);
    m_focusedLayout = nullptr;
  }
}

void CGUIListItem::Archive(CArchive& ar)
{
  // Both branches must list the same fields in the same order, with each count ahead of its
  // entries; a change to one side needs the same change on the other.
  if (ar.IsStoring())
  {
    ar << m_bIsFolder;
    ar << m_strLabel;
    ar << m_strLabel2;
    // The resolved text is written, so the archive needs neither the sort flags nor the narrow
    // form.
    ar << GetSortLabel();
    ar << m_strIcon.Get();
    ar << m_bSelected;
    ar << static_cast<int>(m_overlayIcon);
    ar << static_cast<int>(m_mapProperties.size());
    for (const auto& [key, value] : m_mapProperties)
    {
      ar << std::string(key.View());
      ar << value;
    }
    const ArtMap& art = GetArt();
    ar << static_cast<int>(art.size());
    for (const auto& [type, url] : art)
    {
      ar << type;
      ar << url;
    }
    const ArtMap& fallbacks = GetArtFallbacks();
    ar << static_cast<int>(fallbacks.size());
    for (const auto& [from, to] : fallbacks)
    {
      ar << from;
      ar << to;
    }
    return;
  }

  ar >> m_bIsFolder;
  ar >> m_strLabel;
  ar >> m_strLabel2;
  ar >> WideSortLabel();
  // The loaded text counts as set, so a later SetLabel leaves it alone unless it is empty.
  m_sortLabelFollowsLabel = false;
  std::string icon;
  ar >> icon;
  // Whether the name is pooled is not archived but worked out again from the text.
  const bool share = IsImageName(icon);
  m_strIcon.Assign(std::move(icon), share);
  ar >> m_bSelected;
  // Read as an int and range-checked before narrowing: 300 becomes ICON_OVERLAY_NONE, where a bare
  // cast would give 44.
  int overlay = ICON_OVERLAY_NONE;
  ar >> overlay;
  // A code beyond a byte is none the item could have been given.
  m_overlayIcon = overlay >= 0 && overlay <= UINT8_MAX ? static_cast<uint8_t>(overlay)
                                                       : static_cast<uint8_t>(ICON_OVERLAY_NONE);
  int count = 0;
  ar >> count;
  // A damaged file reads as a failed archive with zero counts from then on,
  // so these loops always end.
  for (int i = 0; i < count && !ar.HasFailed(); ++i)
  {
    std::string key;
    CVariant value;
    ar >> key;
    ar >> value;
    // Going through SetProperty lower-cases the key and lets a repeated key overwrite the earlier
    // value.
    SetProperty(std::move(key), std::move(value));
  }
  ar >> count;
  for (int i = 0; i < count && !ar.HasFailed(); ++i)
  {
    std::string type;
    std::string url;
    ar >> type;
    ar >> url;
    // Art() is called inside the loop only, so an item archived without art allocates no maps
    // here.
    Art().art.emplace(type, url);
  }
  ar >> count;
  for (int i = 0; i < count && !ar.HasFailed(); ++i)
  {
    std::string from;
    std::string to;
    ar >> from;
    ar >> to;
    Art().fallbacks.emplace(from, to);
  }
  SetInvalid();
}
