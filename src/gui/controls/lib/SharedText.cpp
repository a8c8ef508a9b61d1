#include "gui/controls/lib/SharedText.h"

#include <mutex>
#include <set>

namespace
{

// Texts that fit the string's own buffer cost nothing to copy.
constexpr size_t ShortText = 15;
// Enough for the default icons and the MIME types of a library; texts from
// outside (a server's MIME type) could otherwise grow the pool for ever.
constexpr size_t PoolLimit = 256;

struct CPool
{
  std::mutex lock;
  std::set<std::string, std::less<>> texts;
};

CPool& Pool()
{
  // Never destroyed: items held by static caches may outlive it.
  static CPool& pool = *new CPool;
  return pool;
}

// The pooled copy of `text`, or null. A listing sets the same few texts on
// every item in a row: the thread's last answers are tried before the
// pool's lock.
const std::string* Pooled(std::string_view text)
{
  if (text.size() <= ShortText)
    return nullptr;
  constexpr size_t Recent = 4;
  thread_local const std::string* recent[Recent] = {};
  thread_local size_t next = 0;
  for (const std::string* known : recent)
  {
    if (known != nullptr && known->size() == text.size() && *known == text)
      return known;
  }
  CPool& pool = Pool();
  const std::string* pooled = nullptr;
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    auto found = pool.texts.find(text);
    if (found == pool.texts.end())
    {
      if (pool.texts.size() >= PoolLimit)
        return nullptr;
      found = pool.texts.emplace(text).first;
    }
    pooled = &*found;
  }
  recent[next] = pooled;
  next = (next + 1) % Recent;
  return pooled;
}

} // namespace

void CSharedText::Assign(std::string_view text, bool share)
{
  m_shared = share ? Pooled(text) : nullptr;
  if (m_shared != nullptr)
    m_own.clear();
  else
    m_own.assign(text);
}

void CSharedText::Assign(std::string&& text, bool share)
{
  m_shared = share ? Pooled(text) : nullptr;
  if (m_shared != nullptr)
    m_own.clear();
  else
    m_own = std::move(text);
}
