/*
 * Keeps the vertices built for runs of text, so that drawing the same run again need not lay it
 * out. Lookup either returns a stored value or hands back an emptied one with rebuild set, which
 * the caller then fills. One container carries two indexes: a hash by key to find entries, and a
 * list in order of use whose front is the first to be recycled. Absolute positions have to match
 * exactly, while relative ones may lie whole pixels apart, and a hit then turns the caller's
 * position into an offset.
 */
#include "rendering/gui/GUIFontCache.h"

#include "gui/GraphicContext.h"
#include "rendering/gui/GUIFontTTF.h"

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/identity.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index_container.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

// The look-up form of a key: it refers to the caller's text and colours and
// to the graphic context's transform, so that a hit copies nothing.
template<class Position>
struct CTextCacheKey
{
  Position position;
  const ColorTable* colors;
  const StyledText* text;
  std::uint32_t alignment;
  float maxPixelWidth;
  bool scrolling;
  const TransformMatrix* transform;
  float scaleX;
  float scaleY;
};

// The stored form of a key, with its own copies of text, colours and transform, since the caller's
// may be gone by the next look-up.
template<class Position, class Value>
struct CTextCacheEntry
{
  Position position;
  ColorTable colors;
  StyledText text;
  std::uint32_t alignment = 0;
  float maxPixelWidth = 0.0f;
  bool scrolling = false;
  TransformMatrix transform;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  // Neither is part of the key, so both may change in place.
  mutable std::uint32_t lastUsed = 0;
  mutable Value value{};

  // Sets the key fields only; lastUsed and value are left to the caller. On an entry already in
  // the container it has to run inside modify, as it changes the hash.
  void Assign(const CTextCacheKey<Position>& key)
  {
    position = key.position;
    colors = *key.colors;
    text = *key.text;
    alignment = key.alignment;
    maxPixelWidth = key.maxPixelWidth;
    scrolling = key.scrolling;
    transform = *key.transform;
    scaleX = key.scaleX;
    scaleY = key.scaleY;
  }

  // The pointers lead into this entry, so the view must not outlive it.
  CTextCacheKey<Position> View() const
  {
    return {position,  &colors,    &text,  alignment, maxPixelWidth,
            scrolling, &transform, scaleX, scaleY};
  }
};

// Whole-number conversion that stays defined for sums near 2^32 and for
// negative translations: the hash only needs to be the same for equal keys.
std::size_t WrapToUnsigned(float value)
{
  // Written as a negated comparison so that NaN also ends here. The bound lies just under 2^63,
  // the limit of the signed conversion below.
  if (!(std::fabs(value) < 9.0e18f))
    return 0;
  // Goes through a signed integer, so -1.0 wraps to 0xFFFFFFFF instead of being an undefined
  // conversion.
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}

// A cheap sum of the first three characters and the default colour. Texts that begin alike share a
// hash, and KeysEqual tells them apart.
std::uint32_t TextAndColorSum(const StyledText& text, const ColorTable& colors)
{
  std::uint32_t sum = 0;
  const std::size_t count = std::min<std::size_t>(3, text.size());
  for (std::size_t i = 0; i < count; ++i)
    sum += text[i];
  if (!colors.empty())
    sum += colors[0];
  return sum;
}

std::size_t PositionHash(const CTextCacheKey<CTextCacheAbsolutePosition>& key, std::uint32_t sum)
{
  return WrapToUnsigned(static_cast<float>(sum) + key.transform->m[0][3]);
}

// Position and translation are left out: keys that differ in them can still match, and equal keys
// need equal hashes.
std::size_t PositionHash(const CTextCacheKey<CTextCacheRelativePosition>&, std::uint32_t sum)
{
  return WrapToUnsigned(static_cast<float>(sum));
}

bool TransformsEqual(const TransformMatrix& a, const TransformMatrix& b)
{
  // Alpha comes first because the identity shortcut below does not look at it.
  if (a.alpha != b.alpha)
    return false;
  if (a.identity && b.identity)
    return true;
  if (a.identity != b.identity)
    return false;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      if (a.m[r][c] != b.m[r][c])
        return false;
  return true;
}

// The difference is within 0.01 of a whole number of pixels.
bool WholePixelsApart(float a, float b)
{
  // Adding 0.01 lets differences just below a whole number pass: 2.995 becomes 3.005, with a
  // fraction of 0.005, and matches, while 2.5 leaves 0.51 and does not.
  const float d = a - b + 0.01f;
  return d - std::floor(d) < 0.02f;
}

bool PositionsMatch(const CTextCacheKey<CTextCacheAbsolutePosition>& a,
                    const CTextCacheKey<CTextCacheAbsolutePosition>& b)
{
  return a.position.x == b.position.x && a.position.y == b.position.y &&
         TransformsEqual(*a.transform, *b.transform);
}

bool PositionsMatch(const CTextCacheKey<CTextCacheRelativePosition>& a,
                    const CTextCacheKey<CTextCacheRelativePosition>& b)
{
  // Scrolling text may sit at any fraction of a pixel horizontally, so x is not compared for it.
  if (!a.scrolling && !WholePixelsApart(a.position.x, b.position.x))
    return false;
  if (!WholePixelsApart(a.position.y, b.position.y) ||
      !WholePixelsApart(a.position.z, b.position.z))
    return false;
  const TransformMatrix& ta = *a.transform;
  const TransformMatrix& tb = *b.transform;
  // Only the scale terms have to agree. The transform's alpha is not compared; the colours that
  // CGUIFont queues already carry it.
  return ta.m[0][0] == tb.m[0][0] && ta.m[1][1] == tb.m[1][1] && ta.m[2][2] == tb.m[2][2];
}

template<class Position>
bool KeysEqual(const CTextCacheKey<Position>& a, const CTextCacheKey<Position>& b)
{
  return *a.text == *b.text && *a.colors == *b.colors && a.alignment == b.alignment &&
         a.scrolling == b.scrolling && a.maxPixelWidth == b.maxPixelWidth && PositionsMatch(a, b) &&
         a.scaleX == b.scaleX && a.scaleY == b.scaleY;
}

template<class Position, class Value>
struct KeyHash
{
  using Entry = CTextCacheEntry<Position, Value>;
  std::size_t operator()(const CTextCacheKey<Position>& key) const
  {
    return PositionHash(key, TextAndColorSum(*key.text, *key.colors));
  }
  // Entries are hashed through the same view as look-up keys; with two separate formulas, find
  // would miss stored entries.
  std::size_t operator()(const Entry& entry) const { return (*this)(entry.View()); }
};

template<class Position, class Value>
struct KeyEqual
{
  using Entry = CTextCacheEntry<Position, Value>;
  bool operator()(const Entry& a, const Entry& b) const { return KeysEqual(a.View(), b.View()); }
  // The mixed overloads let find compare a borrowed key with stored entries without building an
  // entry first.
  bool operator()(const CTextCacheKey<Position>& a, const Entry& b) const
  {
    return KeysEqual(a, b.View());
  }
  bool operator()(const Entry& a, const CTextCacheKey<Position>& b) const
  {
    return KeysEqual(a.View(), b);
  }
};

void ClearValue(CGUIFontTTFBase*, CTextVertexList& value)
{
  // The vector is emptied in place and keeps its capacity; other holders of the pointer see it
  // emptied too.
  if (value)
    value->clear();
  else
    value = std::make_shared<std::vector<SVertex>>();
}

void ClearValue(CGUIFontTTFBase* font, CFontVertexBuffer& value)
{
  // The buffer goes back to the font before the handle is dropped, or nothing could free it any
  // more.
  if (value.bufferHandle != nullptr && font != nullptr)
    font->FreeVertexBuffer(value);
  value.bufferHandle = nullptr;
  value.glyphCount = 0;
  value.vertices.reset();
}

// Absolute keys match only at the very same position, so there is nothing to convert.
void ToOffset(CTextCacheAbsolutePosition&, const CTextCacheAbsolutePosition&, bool) {}

void ToOffset(CTextCacheRelativePosition& position, const CTextCacheRelativePosition& built,
              bool scrolling)
{
  // Vertices built at 100 and drawn at 103 need an offset of 3. Adding 0.01 before the floor turns
  // 2.995 into 3 rather than 2, the same tolerance as in WholePixelsApart. Scrolling text keeps
  // its fraction, so 103.4 gives 3.4.
  position.x = scrolling ? position.x - built.x : std::floor(position.x - built.x + 0.01f);
  position.y = std::floor(position.y - built.y + 0.01f);
  position.z = std::floor(position.z - built.z + 0.01f);
}

// Entries used within this time are not recycled; the cache grows instead.
constexpr std::uint32_t kRecycleAfterMs = 1000;

} // namespace

template<class Position, class Value>
struct CTextVertexCache<Position, Value>::Impl
{
  using Entry = CTextCacheEntry<Position, Value>;
  struct ByUse
  {};
  struct ByKey
  {};
  using Container = boost::multi_index_container<
      Entry, boost::multi_index::indexed_by<
                 boost::multi_index::sequenced<boost::multi_index::tag<ByUse>>,
                 boost::multi_index::hashed_unique<
                     boost::multi_index::tag<ByKey>, boost::multi_index::identity<Entry>,
                     KeyHash<Position, Value>, KeyEqual<Position, Value>>>>;

  // Takes back the vertex buffers of cleared entries.
  CGUIFontTTFBase* font;
  Container entries;
};

template<class Position, class Value>
CTextVertexCache<Position, Value>::CTextVertexCache(CGUIFontTTFBase* font)
    : m_impl(new Impl{font, {}})
{}

template<class Position, class Value>
CTextVertexCache<Position, Value>::~CTextVertexCache()
{
  // May call into the font to free buffers, so the font has to be usable still when its cache is
  // destroyed.
  Flush();
}

template<class Position, class Value>
Value& CTextVertexCache<Position, Value>::Lookup(Position& position, const ColorTable& colors,
                                                 const StyledText& text, std::uint32_t alignment,
                                                 float maxPixelWidth, bool scrolling,
                                                 std::uint32_t now, bool& rebuild)
{
  const CGraphicContext& context = CGraphicContext::GetInstance();
  // Holds a copy of the position but only pointers to the rest, so it is good for this call alone.
  const CTextCacheKey<Position> key{position,
                                    &colors,
                                    &text,
                                    alignment,
                                    maxPixelWidth,
                                    scrolling,
                                    &context.GetGUIMatrix(),
                                    context.GetGUIScaleX(),
                                    context.GetGUIScaleY()};

  auto& byUse = m_impl->entries.template get<typename Impl::ByUse>();
  auto& byKey = m_impl->entries.template get<typename Impl::ByKey>();
  const auto found = byKey.find(key, KeyHash<Position, Value>(), KeyEqual<Position, Value>());
  if (found != byKey.end())
  {
    // Only a hit changes the caller's position; on a miss it stays as passed, for the rebuild.
    ToOffset(position, found->position, scrolling);
    found->lastUsed = now;
    // Moving each used entry to the end keeps the list sorted by last use, so a miss need only
    // test the front.
    byUse.relocate(byUse.end(), m_impl->entries.template project<typename Impl::ByUse>(found));
    rebuild = false;
    return found->value;
  }

  rebuild = true;
  // At most one entry is recycled per miss. The unsigned difference stays right when the clock
  // wraps.
  if (!byUse.empty() && now - byUse.front().lastUsed > kRecycleAfterMs)
  {
    const auto oldest = byUse.begin();
    CGUIFontTTFBase* font = m_impl->font;
    // The key was not found, so the re-hash does not collide; should the
    // whole-pixel match still find a twin, the entry is dropped and a new
    // one made below.
    const bool kept = byUse.modify(oldest, [&](typename Impl::Entry& entry) {
      entry.Assign(key);
      entry.lastUsed = now;
      // Done inside the modifier, so that the old buffer is already back with the font if modify
      // then drops the entry.
      ClearValue(font, entry.value);
    });
    if (kept)
    {
      byUse.relocate(byUse.end(), oldest);
      return byUse.back().value;
    }
  }

  typename Impl::Entry entry;
  entry.Assign(key);
  entry.lastUsed = now;
  // A new vertex list starts as a null pointer; this gives it an empty vector to fill.
  ClearValue(m_impl->font, entry.value);
  const auto inserted = byUse.push_back(std::move(entry));
  if (!inserted.second)
  {
    // A twin under the stored keys' comparison: rebuild that one.
    inserted.first->lastUsed = now;
    ClearValue(m_impl->font, inserted.first->value);
    byUse.relocate(byUse.end(), inserted.first);
  }
  // Whether newly added or a twin just moved, the entry is now last in the list. The reference
  // holds until that entry is recycled or flushed.
  return byUse.back().value;
}

template<class Position, class Value>
void CTextVertexCache<Position, Value>::Flush()
{
  // Values are cleared one by one first, because erasing the entries does not itself call the font
  // to free their buffers.
  for (const auto& entry : m_impl->entries)
    ClearValue(m_impl->font, entry.value);
  m_impl->entries.clear();
}

template<class Position, class Value>
std::size_t CTextVertexCache<Position, Value>::Size() const
{
  return m_impl->entries.size();
}

// The member definitions are visible only here, so another pairing of position and value needs its
// own line, plus matching overloads of the helpers above.
template class CTextVertexCache<CTextCacheAbsolutePosition, CTextVertexList>;
template class CTextVertexCache<CTextCacheRelativePosition, CFontVertexBuffer>;
