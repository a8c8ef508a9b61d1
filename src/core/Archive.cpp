/*
 * Turns values into a little-endian byte stream and back through one buffer of BufferSize bytes.
 * The << operators hand raw bytes to streamout, which writes to the file when the buffer is full;
 * the >> operators take theirs from streamin, which refills it. Strings, lists and variants put a
 * count or a kind before their content, so storing and loading must agree on order and width. Both
 * directions share m_BufferPos and m_BufferRemain, the latter being free space when storing and
 * unread bytes when loading. The failed flag is never reset, so a record can be processed whole
 * and tested once at the end.
 */
#include "core/Archive.h"

#include "core/DateTime.h"
#include "core/Log.h"
#include "core/Variant.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace
{
// Deeper nesting than any record needs; a damaged file could otherwise
// recurse until the stack runs out.
constexpr int MaxVariantDepth = 128;
// Long strings are read a chunk at a time, so that a damaged length costs no
// more memory than the bytes the file really holds.
constexpr size_t StringChunk = 65536;

// Swapping is its own inverse, so the same call serves storing and loading. Floating-point values
// are passed in as integers of equal size, because swapped bytes need not form a float that
// survives copying.
template<typename T>
T ToLittleEndian(T value)
{
  if constexpr (std::endian::native == std::endian::big)
  {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(&value, bytes, sizeof(T));
  }
  return value;
}

// D800 to DFFF are reserved for the halves of UTF-16 pairs and stand for no character alone, so
// both converters below replace a lone one with U+FFFD.
bool IsSurrogate(uint32_t unit)
{
  return unit >= 0xD800 && unit <= 0xDFFF;
}

// A character above U+FFFF becomes two units, so the result can be longer than the input and the
// reserve is only a starting size.
std::u16string ToUtf16(const std::wstring& str)
{
  std::u16string out;
  out.reserve(str.size());
  for (wchar_t wc : str)
  {
    uint32_t cp = static_cast<uint32_t>(wc);
    // The cast turns a negative wchar_t into a large unsigned number, so that ends here too.
    if (cp > 0x10FFFF || IsSurrogate(cp))
      cp = 0xFFFD;
    if (cp < 0x10000)
    {
      out.push_back(static_cast<char16_t>(cp));
      continue;
    }
    // U+1F600 leaves 0xF600 after the subtraction; its upper ten bits are 0x3D and its lower ten
    // 0x200, which gives the pair D83D DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
  return out;
}

std::wstring FromUtf16(const std::u16string& units)
{
  std::wstring out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i)
  {
    const uint32_t unit = units[i];
    // The bounds test has to come before the reads of units[i + 1]. A high half at the very end,
    // or one without a low half after it, falls through and becomes U+FFFD.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF)
    {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      out.push_back(
          static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
      ++i;
      continue;
    }
    out.push_back(static_cast<wchar_t>(IsSurrogate(unit) ? 0xFFFD : unit));
  }
  return out;
}
} // namespace

// A storing archive starts with the whole buffer free, a loading one with nothing unread, so that
// its first read goes to the file. Any mode other than store counts as loading.
CArchive::CArchive(IArchiveFile* file, int mode)
    : m_pFile(file), m_iMode(mode), m_pBuffer(std::make_unique<uint8_t[]>(BufferSize)),
      m_BufferRemain(mode == store ? BufferSize : 0)
{}

// Writes out the last partly filled buffer, so the file must still be open here. A failure at this
// point reaches only the log; code that needs to know calls FlushBuffer() and then HasFailed()
// beforehand.
CArchive::~CArchive()
{
  if (IsStoring())
    FlushBuffer();
}

// Logs only when the archive had not failed before, since later errors usually follow from the
// first one.
void CArchive::Fail(const char* reason)
{
  if (!m_failed)
    CLog::Log(LOGERROR, "CArchive: %s", reason);
  m_failed = true;
}

void CArchive::streamout(const void* data, size_t size)
{
  if (m_failed || !IsStoring())
    return;
  // Strictly less: a block that fills the buffer exactly goes to streamout_bufferwrap, which
  // empties it at once. Between successful stores there is therefore at least one free byte.
  if (size < m_BufferRemain)
  {
    std::memcpy(m_pBuffer.get() + m_BufferPos, data, size);
    m_BufferPos += size;
    m_BufferRemain -= size;
    return;
  }
  streamout_bufferwrap(data, size);
}

// Fills the buffer, writes it and repeats, so a block may be larger than the buffer: 10000 bytes
// into an empty one cause two writes of 4096 and leave 1808 buffered.
void CArchive::streamout_bufferwrap(const void* data, size_t size)
{
  const uint8_t* source = static_cast<const uint8_t*>(data);
  while (size > 0)
  {
    const size_t chunk = std::min(size, m_BufferRemain);
    std::memcpy(m_pBuffer.get() + m_BufferPos, source, chunk);
    m_BufferPos += chunk;
    m_BufferRemain -= chunk;
    source += chunk;
    size -= chunk;
    // Free space left over means that the chunk was all of the remaining size, so this ends the
    // loop.
    if (m_BufferRemain > 0)
      continue;
    if (!WriteBuffer())
    {
      // A full buffer the file will not take: give up instead of retrying.
      CLog::Log(LOGERROR, "%s: Error flushing buffer", "CArchive::FlushBuffer");
      m_failed = true;
      return;
    }
  }
}

// True only when the file took the whole content; a missing file counts as a write error. While
// storing, m_BufferPos and m_BufferRemain add up to BufferSize before and after, even when the
// write was partial.
bool CArchive::WriteBuffer()
{
  const ssize_t written = m_pFile ? m_pFile->Write(m_pBuffer.get(), m_BufferPos) : -1;
  if (written == static_cast<ssize_t>(m_BufferPos))
  {
    m_BufferPos = 0;
    m_BufferRemain = BufferSize;
    return true;
  }
  // Keep what the file did not take, and only that.
  if (written > 0 && static_cast<size_t>(written) < m_BufferPos)
  {
    // The two ranges can overlap, which memcpy would not allow. If 1000 of 4096 bytes were taken,
    // 3096 move to the front and 1000 become free.
    std::memmove(m_pBuffer.get(), m_pBuffer.get() + written, m_BufferPos - written);
    m_BufferPos -= written;
    m_BufferRemain += written;
  }
  return false;
}

// Does nothing while loading, so it may be called in either mode.
void CArchive::FlushBuffer()
{
  // After a failure the file is incomplete whatever is still buffered.
  if (!IsStoring() || m_failed || m_BufferPos == 0)
    return;
  if (WriteBuffer())
    return;
  CLog::Log(LOGERROR, "%s: Error flushing buffer", "CArchive::FlushBuffer");
  m_failed = true;
}

// Serves a request straight from the buffer when enough is unread. Anything else, including a
// failed or a storing archive, is left to streamin_bufferwrap, so that the zero-filling is done in
// one place.
bool CArchive::streamin(void* data, size_t size)
{
  if (size <= m_BufferRemain && !m_failed && !IsStoring())
  {
    std::memcpy(data, m_pBuffer.get() + m_BufferPos, size);
    m_BufferPos += size;
    m_BufferRemain -= size;
    return true;
  }
  return streamin_bufferwrap(data, size);
}

// A value may straddle two buffers: with 3 bytes unread, an 8-byte value takes those 3, refills
// the buffer and takes 5 more. Read may deliver less than asked for; the loop goes on until the
// size is met or Read returns 0 or less.
bool CArchive::streamin_bufferwrap(void* data, size_t size)
{
  uint8_t* target = static_cast<uint8_t*>(data);
  size_t copied = 0;
  while (!m_failed && !IsStoring() && copied < size)
  {
    if (m_BufferRemain == 0)
    {
      const ssize_t read = m_pFile ? m_pFile->Read(m_pBuffer.get(), BufferSize) : -1;
      if (read <= 0)
      {
        CLog::Log(LOGERROR, "%s: can't stream in: requested %lu bytes, was read %lu bytes",
                  "CArchive::streamin_bufferwrap", static_cast<unsigned long>(size),
                  static_cast<unsigned long>(copied));
        m_failed = true;
        break;
      }
      m_BufferPos = 0;
      // Keeps the count within the buffer even if Read reports more than it was asked for.
      m_BufferRemain = std::min(static_cast<size_t>(read), BufferSize);
    }
    const size_t chunk = std::min(m_BufferRemain, size - copied);
    std::memcpy(target + copied, m_pBuffer.get() + m_BufferPos, chunk);
    m_BufferPos += chunk;
    m_BufferRemain -= chunk;
    copied += chunk;
  }
  if (copied == size)
    return true;
  // Bytes copied before the failure are cleared too, so the caller never sees half a value. Asking
  // a storing archive for bytes also ends here and marks it as failed.
  std::memset(data, 0, size);
  m_failed = true;
  return false;
}

CArchive& CArchive::operator<<(bool b)
{
  const uint8_t byte = b ? 1 : 0;
  streamout(&byte, 1);
  return *this;
}

CArchive& CArchive::operator<<(char c)
{
  streamout(&c, 1);
  return *this;
}

CArchive& CArchive::operator<<(int i)
{
  const int32_t value = ToLittleEndian(static_cast<int32_t>(i));
  streamout(&value, sizeof(value));
  return *this;
}

CArchive& CArchive::operator<<(unsigned int i)
{
  const uint32_t value = ToLittleEndian(static_cast<uint32_t>(i));
  streamout(&value, sizeof(value));
  return *this;
}

CArchive& CArchive::operator<<(float f)
{
  static_assert(sizeof(float) == 4);
  // The bit pattern is stored, not a rounded text form, so negative zero and infinities come back
  // as they were.
  const uint32_t value = ToLittleEndian(std::bit_cast<uint32_t>(f));
  streamout(&value, sizeof(value));
  return *this;
}

CArchive& CArchive::operator<<(int64_t i64)
{
  const int64_t value = ToLittleEndian(i64);
  streamout(&value, sizeof(value));
  return *this;
}

CArchive& CArchive::operator<<(uint64_t ui64)
{
  const uint64_t value = ToLittleEndian(ui64);
  streamout(&value, sizeof(value));
  return *this;
}

CArchive& CArchive::operator<<(double d)
{
  static_assert(sizeof(double) == 8);
  const uint64_t value = ToLittleEndian(std::bit_cast<uint64_t>(d));
  streamout(&value, sizeof(value));
  return *this;
}

// The byte length as a 32-bit count, then the bytes without a terminator: "abc" takes seven bytes,
// 03 00 00 00 61 62 63. Embedded NULs survive because the count decides the length.
CArchive& CArchive::operator<<(const std::string& str)
{
  if (str.size() > INT32_MAX)
  {
    Fail("string too long to store");
    return *this;
  }
  *this << static_cast<int>(str.size());
  streamout(str.data(), str.size());
  return *this;
}

// The count is in UTF-16 units and not in wide characters: U+1F600 alone is stored as the count 2
// followed by four bytes.
CArchive& CArchive::operator<<(const std::wstring& wstr)
{
  const std::u16string units = ToUtf16(wstr);
  // Half the limit, so that the byte length, twice the number of units, also stays within a signed
  // 32-bit value.
  if (units.size() > INT32_MAX / 2)
  {
    Fail("string too long to store");
    return *this;
  }
  *this << static_cast<int>(units.size());
  for (char16_t unit : units)
  {
    const uint16_t value = ToLittleEndian(static_cast<uint16_t>(unit));
    streamout(&value, sizeof(value));
  }
  return *this;
}

CArchive& CArchive::operator<<(const std::vector<std::string>& strArray)
{
  if (strArray.size() > INT32_MAX)
  {
    Fail("list too long to store");
    return *this;
  }
  *this << static_cast<int>(strArray.size());
  for (const std::string& str : strArray)
    *this << str;
  return *this;
}

CArchive& CArchive::operator<<(const CVariant& variant)
{
  WriteVariant(variant, 0);
  return *this;
}

// Writes the kind and then the value; an array adds its count and elements, an object its count
// and key-value pairs. The numeric values of the kinds are part of the file format, so renumbering
// them would make existing files unreadable. The top level has depth 0, and ReadVariant applies
// the same limit.
void CArchive::WriteVariant(const CVariant& variant, int depth)
{
  if (depth > MaxVariantDepth)
  {
    // Such a file could not be loaded again.
    Fail("variant nested too deeply to store");
    return;
  }
  *this << static_cast<int>(variant.type());
  switch (variant.type())
  {
    case CVariant::VariantTypeInteger:
      *this << variant.asInteger();
      break;
    case CVariant::VariantTypeUnsignedInteger:
      *this << variant.asUnsignedInteger();
      break;
    case CVariant::VariantTypeBoolean:
      *this << variant.asBoolean();
      break;
    case CVariant::VariantTypeString:
      *this << variant.asString();
      break;
    case CVariant::VariantTypeWideString:
      *this << variant.asWideString();
      break;
    case CVariant::VariantTypeDouble:
      *this << variant.asDouble();
      break;
    case CVariant::VariantTypeArray:
      *this << static_cast<int>(variant.size());
      for (auto it = variant.arrayBegin(); it != variant.arrayEnd(); ++it)
        WriteVariant(*it, depth + 1);
      break;
    case CVariant::VariantTypeObject:
      *this << static_cast<int>(variant.size());
      for (auto it = variant.memberBegin(); it != variant.memberEnd(); ++it)
      {
        *this << it->first;
        WriteVariant(it->second, depth + 1);
      }
      break;
    // The kind says everything; no value follows it.
    case CVariant::VariantTypeNull:
    case CVariant::VariantTypeConstNull:
      break;
  }
}

// Eight 16-bit fields, 16 bytes in all, with the day of the week between month and day. The
// loading operator has to use the same order.
CArchive& CArchive::operator<<(const SystemTime& time)
{
  const uint16_t fields[] = {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                             time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
  uint16_t record[8];
  for (size_t i = 0; i < 8; ++i)
    record[i] = ToLittleEndian(fields[i]);
  streamout(record, sizeof(record));
  return *this;
}

CArchive& CArchive::operator<<(const IArchivable& obj)
{
  // Archive() only reads the record while the archive is storing.
  const_cast<IArchivable&>(obj).Archive(*this);
  return *this;
}

CArchive& CArchive::operator>>(bool& b)
{
  uint8_t byte = 0;
  streamin(&byte, 1);
  // Any non-zero byte counts as true; a failed read leaves the byte 0 and so gives false.
  b = byte != 0;
  return *this;
}

CArchive& CArchive::operator>>(char& c)
{
  streamin(&c, 1);
  return *this;
}

CArchive& CArchive::operator>>(int& i)
{
  int32_t value = 0;
  streamin(&value, sizeof(value));
  i = ToLittleEndian(value);
  return *this;
}

CArchive& CArchive::operator>>(unsigned int& i)
{
  uint32_t value = 0;
  streamin(&value, sizeof(value));
  i = ToLittleEndian(value);
  return *this;
}

CArchive& CArchive::operator>>(float& f)
{
  uint32_t value = 0;
  streamin(&value, sizeof(value));
  f = std::bit_cast<float>(ToLittleEndian(value));
  return *this;
}

CArchive& CArchive::operator>>(int64_t& i64)
{
  int64_t value = 0;
  streamin(&value, sizeof(value));
  i64 = ToLittleEndian(value);
  return *this;
}

CArchive& CArchive::operator>>(uint64_t& ui64)
{
  uint64_t value = 0;
  streamin(&value, sizeof(value));
  ui64 = ToLittleEndian(value);
  return *this;
}

CArchive& CArchive::operator>>(double& d)
{
  uint64_t value = 0;
  streamin(&value, sizeof(value));
  d = std::bit_cast<double>(ToLittleEndian(value));
  return *this;
}

// Sets count to 0 before its tests, so that each failing exit leaves 0 and no loop or allocation
// runs on a bad number.
bool CArchive::ReadCount(int32_t& count)
{
  int value = 0;
  *this >> value;
  count = 0;
  if (m_failed)
    return false;
  if (value < 0)
  {
    Fail("negative count in archive");
    return false;
  }
  count = value;
  return true;
}

// Each chunk is added only after the one before it has arrived: a length of 150000 is read as
// 65536, 65536 and 18928 bytes. On failure the chunks already read are dropped too.
bool CArchive::ReadString(std::string& str, size_t length)
{
  str.clear();
  while (str.size() < length)
  {
    const size_t old = str.size();
    const size_t chunk = std::min(length - old, StringChunk);
    str.resize(old + chunk);
    if (!streamin(str.data() + old, chunk))
    {
      str.clear();
      return false;
    }
  }
  return true;
}

CArchive& CArchive::operator>>(std::string& str)
{
  int32_t length = 0;
  if (!ReadCount(length) || !ReadString(str, static_cast<size_t>(length)))
    str.clear();
  return *this;
}

CArchive& CArchive::operator>>(std::wstring& wstr)
{
  wstr.clear();
  int32_t units = 0;
  std::string bytes;
  // The cast comes before the doubling, so the product is formed in size_t and not in 32 bits.
  if (!ReadCount(units) || !ReadString(bytes, static_cast<size_t>(units) * 2))
    return *this;
  std::u16string utf16(static_cast<size_t>(units), u'\0');
  for (size_t i = 0; i < utf16.size(); ++i)
  {
    const uint8_t low = static_cast<uint8_t>(bytes[2 * i]);
    const uint8_t high = static_cast<uint8_t>(bytes[2 * i + 1]);
    // Putting the unit together from its bytes, low one first, works on any host without
    // ToLittleEndian: 3D D8 gives D83D.
    utf16[i] = static_cast<char16_t>(low | (high << 8));
  }
  wstr = FromUtf16(utf16);
  return *this;
}

CArchive& CArchive::operator>>(std::vector<std::string>& strArray)
{
  strArray.clear();
  int32_t count = 0;
  if (!ReadCount(count))
    return *this;
  // No reserve: the count is only as good as the file.
  for (int32_t i = 0; i < count && !m_failed; ++i)
  {
    std::string str;
    *this >> str;
    strArray.push_back(std::move(str));
  }
  // The string that failed was still appended, as an empty one, so the list is dropped whole.
  if (m_failed)
    strArray.clear();
  return *this;
}

CArchive& CArchive::operator>>(CVariant& variant)
{
  // Loaded into a local first, so that a failure partway gives the target null instead of a
  // half-built tree.
  CVariant loaded;
  if (!ReadVariant(loaded, 0))
    loaded = CVariant();
  // Assignment leaves a constNull target as it is.
  variant = std::move(loaded);
  return *this;
}

// Reads what WriteVariant wrote, calling itself for elements and members. On false, variant may be
// partly filled; operator>> discards it.
bool CArchive::ReadVariant(CVariant& variant, int depth)
{
  int kind = 0;
  *this >> kind;
  if (m_failed)
    return false;
  if (depth > MaxVariantDepth)
  {
    Fail("variant nested too deeply");
    return false;
  }

  switch (kind)
  {
    case CVariant::VariantTypeInteger:
    {
      int64_t value = 0;
      *this >> value;
      variant = CVariant(static_cast<long>(value));
      break;
    }
    case CVariant::VariantTypeUnsignedInteger:
    {
      uint64_t value = 0;
      *this >> value;
      variant = CVariant(static_cast<unsigned long>(value));
      break;
    }
    case CVariant::VariantTypeBoolean:
    {
      bool value = false;
      *this >> value;
      variant = CVariant(value);
      break;
    }
    case CVariant::VariantTypeString:
    {
      std::string value;
      *this >> value;
      variant = CVariant(std::move(value));
      break;
    }
    case CVariant::VariantTypeWideString:
    {
      std::wstring value;
      *this >> value;
      variant = CVariant(value);
      break;
    }
    case CVariant::VariantTypeDouble:
    {
      double value = 0.0;
      *this >> value;
      variant = CVariant(value);
      break;
    }
    case CVariant::VariantTypeArray:
    {
      // Made an array before the count is read, so that a count of 0 yields an empty array and not
      // null.
      variant = CVariant(CVariant::VariantTypeArray);
      int32_t count = 0;
      if (!ReadCount(count))
        return false;
      for (int32_t i = 0; i < count && !m_failed; ++i)
      {
        CVariant element;
        if (!ReadVariant(element, depth + 1))
          return false;
        variant.push_back(std::move(element));
      }
      break;
    }
    case CVariant::VariantTypeObject:
    {
      variant = CVariant(CVariant::VariantTypeObject);
      int32_t count = 0;
      if (!ReadCount(count))
        return false;
      for (int32_t i = 0; i < count && !m_failed; ++i)
      {
        std::string key;
        *this >> key;
        CVariant value;
        if (!ReadVariant(value, depth + 1))
          return false;
        // The last of repeated keys wins, even over a constNull member.
        variant.erase(key);
        variant[key] = std::move(value);
      }
      break;
    }
    case CVariant::VariantTypeNull:
      variant = CVariant();
      break;
    case CVariant::VariantTypeConstNull:
      variant = CVariant(CVariant::VariantTypeConstNull);
      break;
    // The size of an unknown value cannot be told, so there is no way to skip it and go on with
    // the next.
    default:
      Fail("unknown variant kind in archive");
      return false;
  }
  // The scalar cases do not test their own reads; a failure in one of them shows here.
  return !m_failed;
}

CArchive& CArchive::operator>>(SystemTime& time)
{
  uint16_t record[8] = {};
  // A failed read leaves the record zeroed, so the fields below all become 0.
  streamin(record, sizeof(record));
  time.wYear = ToLittleEndian(record[0]);
  time.wMonth = ToLittleEndian(record[1]);
  time.wDayOfWeek = ToLittleEndian(record[2]);
  time.wDay = ToLittleEndian(record[3]);
  time.wHour = ToLittleEndian(record[4]);
  time.wMinute = ToLittleEndian(record[5]);
  time.wSecond = ToLittleEndian(record[6]);
  time.wMilliseconds = ToLittleEndian(record[7]);
  return *this;
}

CArchive& CArchive::operator>>(IArchivable& obj)
{
  obj.Archive(*this);
  return *this;
}
