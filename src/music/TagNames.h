#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace MUSIC_INFO
{

// A tag's list of names (its genres, its album artists), read like a
// vector of strings. Most songs have one: that name is held in the list
// itself, so a library listing makes no allocation a list.
class CTagNames
{
public:
  using value_type = std::string;
  using const_iterator = const std::string*;
  using iterator = const_iterator;
  using size_type = std::size_t;

  CTagNames() = default;
  explicit CTagNames(const std::vector<std::string>& names) { *this = names; }
  CTagNames(const CTagNames& other) = default;
  CTagNames(CTagNames&& other) noexcept
      : m_one(std::move(other.m_one)), m_many(std::move(other.m_many)), m_hasOne(other.m_hasOne)
  {
    other.clear();
  }
  CTagNames& operator=(const CTagNames& other) = default;
  CTagNames& operator=(CTagNames&& other) noexcept
  {
    if (this != &other)
    {
      m_one = std::move(other.m_one);
      m_many = std::move(other.m_many);
      m_hasOne = other.m_hasOne;
      other.clear();
    }
    return *this;
  }
  ~CTagNames() = default;

  CTagNames& operator=(const std::vector<std::string>& names)
  {
    if (names.size() == 1)
      AssignOne(names[0]);
    else
    {
      m_one.clear();
      m_hasOne = false;
      m_many = names;
    }
    return *this;
  }
  CTagNames& operator=(std::vector<std::string>&& names)
  {
    if (names.size() == 1)
      AssignOne(std::move(names[0]));
    else
    {
      m_one.clear();
      m_hasOne = false;
      m_many = std::move(names);
    }
    return *this;
  }
  void AssignOne(std::string name)
  {
    m_many.clear();
    m_one = std::move(name);
    m_hasOne = true;
  }
  void clear()
  {
    m_many.clear();
    m_one.clear();
    m_hasOne = false;
  }

  bool empty() const { return !m_hasOne && m_many.empty(); }
  std::size_t size() const { return m_hasOne ? 1 : m_many.size(); }
  const std::string* begin() const { return m_hasOne ? &m_one : m_many.data(); }
  const std::string* end() const { return begin() + size(); }
  const std::string& operator[](std::size_t index) const { return begin()[index]; }
  const std::string& front() const { return *begin(); }
  const std::string& back() const { return end()[-1]; }

  std::vector<std::string> ToVector() const { return std::vector<std::string>(begin(), end()); }
  // For the callers that keep or pass on a vector.
  operator std::vector<std::string>() const { return ToVector(); }

  friend bool operator==(const CTagNames& left, const CTagNames& right)
  {
    return std::equal(left.begin(), left.end(), right.begin(), right.end());
  }
  friend bool operator==(const CTagNames& left, const std::vector<std::string>& right)
  {
    return std::equal(left.begin(), left.end(), right.begin(), right.end());
  }

private:
  std::string m_one;
  std::vector<std::string> m_many; // the names when there are not exactly one
  bool m_hasOne = false;
};

} // namespace MUSIC_INFO
