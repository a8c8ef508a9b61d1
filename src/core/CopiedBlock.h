#pragma once

#include <memory>

// A block of members its holder makes only when one of them gets a value,
// and copies with itself: a copy of the holder gets its own copy of the
// block, and none stays none.
template<typename Block>
class CCopiedBlock
{
public:
  CCopiedBlock() = default;
  CCopiedBlock(const CCopiedBlock& other) : m_block(Copy(other)) {}
  CCopiedBlock& operator=(const CCopiedBlock& other)
  {
    if (this != &other)
      m_block = Copy(other);
    return *this;
  }
  CCopiedBlock(CCopiedBlock&&) noexcept = default;
  CCopiedBlock& operator=(CCopiedBlock&&) noexcept = default;
  ~CCopiedBlock() = default;

  const Block* Get() const { return m_block.get(); }
  Block* Get() { return m_block.get(); }
  Block& Make()
  {
    if (!m_block)
      m_block = std::make_unique<Block>();
    return *m_block;
  }

private:
  static std::unique_ptr<Block> Copy(const CCopiedBlock& other)
  {
    return other.m_block ? std::make_unique<Block>(*other.m_block) : nullptr;
  }

  std::unique_ptr<Block> m_block;
};
