#include "gui/controls/lib/SharedText.h"

#include <mutex>
#include <set>

namespace
{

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

uintptr_t CSharedText::Copy() const
{
  if (!IsOwn())
    return m_text;
  return reinterpret_cast<uintptr_t>(new std::string(Own())) | OwnBit;
}

bool CSharedText::TakeEmptyOrPooled(std::string_view text, bool share)
{
  if (text.empty())
  {
    Release();
    return true;
  }
  if (const std::string* pooled = share ? Pooled(text) : nullptr)
  {
    Release();
    m_text = reinterpret_cast<uintptr_t>(pooled);
    return true;
  }
  return false;
}

void CSharedText::Assign(std::string_view text, bool share)
{
  if (TakeEmptyOrPooled(text, share))
    return;
  if (IsOwn())
    Own().assign(text);
  else
    m_text = reinterpret_cast<uintptr_t>(new std::string(text)) | OwnBit;
}

void CSharedText::Assign(std::string&& text, bool share)
{
  if (TakeEmptyOrPooled(text, share))
    return;
  if (IsOwn())
    Own() = std::move(text);
  else
    m_text = reinterpret_cast<uintptr_t>(new std::string(std::move(text))) | OwnBit;
}
