#pragma once

// The printf-style statement formatter of the MySQL connection: C printf's
// number conversions plus three that escape text for the connected server
// ("%q" and "%w" escape, "%Q" escapes and quotes, NULL as NULL). The engine
// reads its arguments through StatementArguments and escapes through a
// TextEscaper, so it needs neither a va_list nor a live connection of its own.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace dbiplus
{

// The output of one formatting. Up to InlineSize - 1 bytes need no
// allocation; past that each append that does not fit moves the text into a
// block of exactly the size needed. A text that would grow beyond the
// maximum, or whose block cannot be had, is dropped: every later append is
// ignored and Text() has nothing.
class StatementBuffer
{
public:
  static constexpr size_t InlineSize = 350;
  static constexpr size_t MaximumSize = 1000000000;

  explicit StatementBuffer(size_t maximum = MaximumSize);
  ~StatementBuffer();

  StatementBuffer(const StatementBuffer&) = delete;
  StatementBuffer& operator=(const StatementBuffer&) = delete;

  void Append(const char* bytes, size_t count);
  void AppendSpaces(size_t count);
  // Drops the text: a conversion could not produce its part of it.
  void Abandon();

  size_t Length() const { return m_length; }
  bool IsTooBig() const { return m_tooBig; }
  bool IsAllocationFailed() const { return m_allocationFailed; }
  bool IsDropped() const { return m_tooBig || m_allocationFailed || m_abandoned; }
  bool IsInline() const { return m_text == m_inline; }

  std::optional<std::string> Text() const;

private:
  // Room for count more bytes and a terminator; false once dropped.
  bool Reserve(size_t count);
  void Release();

  char m_inline[InlineSize];
  char* m_text = m_inline;
  size_t m_length = 0;
  size_t m_allocated = InlineSize;
  size_t m_maximum;
  bool m_allocationFailed = false;
  bool m_tooBig = false;
  bool m_abandoned = false;
};

// Where the conversions take their arguments from, in order. Each call takes
// the next argument as the type the conversion needs.
class StatementArguments
{
public:
  virtual ~StatementArguments() = default;
  // '*' widths and precisions, 'c', and integers without a size.
  virtual int NextInt() = 0;
  // Integers with the 'l' size.
  virtual long NextLong() = 0;
  // Integers with the 'll' size.
  virtual long long NextLongLong() = 0;
  virtual double NextDouble() = 0;
  // 's', 'z', 'q', 'Q', 'w'; may be null.
  virtual const char* NextText() = 0;
  // 'p'.
  virtual const void* NextPointer() = 0;
  // 'n'; may be null.
  virtual int* NextCount() = 0;
};

// The arguments of a va_list, copied at construction.
class VaListArguments : public StatementArguments
{
public:
  explicit VaListArguments(va_list args) { va_copy(m_args, args); }
  ~VaListArguments() override { va_end(m_args); }

  VaListArguments(const VaListArguments&) = delete;
  VaListArguments& operator=(const VaListArguments&) = delete;

  int NextInt() override { return va_arg(m_args, int); }
  long NextLong() override { return va_arg(m_args, long); }
  long long NextLongLong() override { return va_arg(m_args, long long); }
  double NextDouble() override { return va_arg(m_args, double); }
  const char* NextText() override { return va_arg(m_args, const char*); }
  const void* NextPointer() override { return va_arg(m_args, const void*); }
  int* NextCount() override { return va_arg(m_args, int*); }

private:
  va_list m_args;
};

// Escapes `length` bytes at `from` as the content of a string literal of the
// server into `to`, which has room for 2 * length + 1 bytes. Gives the number
// of bytes written, or -1 when the text cannot be escaped.
using TextEscaper = std::function<long(char* to, const char* from, size_t length)>;

// The formatting engine. A conversion character it does not know ends the
// formatting: the text so far is the result. An empty escaper, or one that
// fails, drops the text at the first escaping conversion.
void FormatStatementInto(StatementBuffer& buffer, const char* format, StatementArguments& arguments,
                         const TextEscaper& escape);

} // namespace dbiplus
