/*
 * Converts text between charsets with iconv, reorders right-to-left text with FriBidi and checks
 * UTF-8 by hand. The fixed conversions go through stdConvert, which locks a cached converter from
 * a table and opens it on first use; conversions by charset name open and close a handle for each
 * call in customConvert. Both end in convert, which owns the output buffer and the error handling.
 * The configured charset names are shared state with a lock of their own, and a cached converter
 * picks up a changed name only after its Reset.
 */
#include "core/CharsetConverter.h"

#include "core/CriticalSection.h"
#include "core/Log.h"
#include "core/TextUtils.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

#include <fribidi.h>
#include <iconv.h>

namespace
{

// The value iconv_open returns on failure. It is const and not constexpr because a
// reinterpret_cast is not allowed in a constant expression.
const iconv_t NotOpen = reinterpret_cast<iconv_t>(-1);

// UTF-32 strings and wide strings share the host's 32-bit unit.
constexpr const char* Utf32Charset = std::endian::native == std::endian::little ? "UTF-32LE"
                                                                                : "UTF-32BE";
// The byte order is part of the name because iconv, asked for plain "UTF-32", may put a byte-order
// mark in front of the result.
constexpr const char* WideCharset = Utf32Charset;
constexpr const char* Utf8Charset = "UTF-8";

// The lock guards both names. It is separate from the converters' locks, so a setter need not wait
// for a running conversion.
struct ConfiguredCharsets
{
  std::mutex lock;
  std::string gui = "CP1252";
  std::string subtitle = "CP1252";
};

ConfiguredCharsets& Configured()
{
  static ConfiguredCharsets charsets;
  return charsets;
}

// Returns a copy made under the lock, so the name stays valid when a setter replaces it.
// GetConverter calls this while its converter is locked; code holding the lock of the names must
// therefore never wait for a converter, or the two could deadlock.
std::string ResolveSpecialCharset(SpecialCharset kind)
{
  switch (kind)
  {
    case SpecialCharset::System:
      return "";
    case SpecialCharset::Gui:
    {
      std::lock_guard<std::mutex> lock(Configured().lock);
      return Configured().gui;
    }
    case SpecialCharset::Subtitle:
    {
      std::lock_guard<std::mutex> lock(Configured().lock);
      return Configured().subtitle;
    }
    case SpecialCharset::None:
      break;
  }
  return Utf8Charset;
}

// Skipping a bad character must keep the rest aligned to the charset's code
// units, whatever string type carries the bytes.
size_t CodeUnitBytes(const std::string& charset)
{
  // Only the start is compared, so "UTF-16LE", "UTF-16BE" and "UCS-2LE" all give 2. Charsets with
  // sequences of varying length, such as UTF-8 or GBK, are built from single bytes and give 1.
  if (TextUtils::StartsWithNoCase(charset, "UTF-16") ||
      TextUtils::StartsWithNoCase(charset, "UCS-2"))
    return 2;
  if (TextUtils::StartsWithNoCase(charset, "UTF-32") ||
      TextUtils::StartsWithNoCase(charset, "UCS-4"))
    return 4;
  return 1;
}

// One cached iconv converter; the record is its own lock, held from opening
// to the end of each conversion.
class CConverterType : public CCriticalSection
{
public:
  // targetSingleCharMaxLen is the number of target units set aside for each source unit. convert
  // enlarges a buffer that proves too small, so the number affects the cost and not the result.
  CConverterType(std::string sourceCharset, std::string targetCharset,
                 int targetSingleCharMaxLen = 1)
      : m_sourceCharset(std::move(sourceCharset)), m_targetCharset(std::move(targetCharset)),
        m_targetSingleCharMaxLen(targetSingleCharMaxLen)
  {}
  CConverterType(SpecialCharset sourceSpecial, std::string targetCharset,
                 int targetSingleCharMaxLen = 1)
      : m_sourceSpecialCharset(sourceSpecial), m_targetCharset(std::move(targetCharset)),
        m_targetSingleCharMaxLen(targetSingleCharMaxLen)
  {}
  CConverterType(std::string sourceCharset, SpecialCharset targetSpecial)
      : m_sourceCharset(std::move(sourceCharset)), m_targetSpecialCharset(targetSpecial)
  {}
  ~CConverterType()
  {
    CScopedLock lock(*this);
    if (m_iconv != NotOpen)
      iconv_close(m_iconv);
  }

  // The caller holds the lock. NotOpen when iconv refuses the charsets; the
  // next call tries again.
  iconv_t GetConverter()
  {
    if (m_iconv != NotOpen)
      return m_iconv;

    // Special charsets are looked up at each opening and not at construction, so the table can be
    // built before the names are configured.
    if (m_sourceSpecialCharset != SpecialCharset::None)
      m_sourceCharset = ResolveSpecialCharset(m_sourceSpecialCharset);
    if (m_targetSpecialCharset != SpecialCharset::None)
      m_targetCharset = ResolveSpecialCharset(m_targetSpecialCharset);

    // iconv_open takes the target charset first and the source second.
    m_iconv = iconv_open(m_targetCharset.c_str(), m_sourceCharset.c_str());
    if (m_iconv == NotOpen)
    {
      // Saved at once, since the logging call may change errno itself.
      const int err = errno;
      CLog::Log(LOGERROR, "%s: iconv_open() for \"%s\" -> \"%s\" failed, errno = %d (%s)",
                "CConverterType::GetConverter", m_sourceCharset.c_str(), m_targetCharset.c_str(),
                err, strerror(err));
    }
    return m_iconv;
  }

  // Waits for a running conversion to finish and then closes the handle. Nothing is opened here;
  // the next conversion does that, with the names configured by then.
  void Reset()
  {
    CScopedLock lock(*this);
    if (m_iconv != NotOpen)
    {
      iconv_close(m_iconv);
      m_iconv = NotOpen;
    }
    if (m_sourceSpecialCharset != SpecialCharset::None)
      m_sourceCharset.clear();
    if (m_targetSpecialCharset != SpecialCharset::None)
      m_targetCharset.clear();
  }

  // Needs no lock, as the value is set by the constructors and not changed afterwards.
  int GetTargetSingleCharMaxLen() const { return m_targetSingleCharMaxLen; }
  // Valid after GetConverter.
  size_t GetSourceCodeUnitBytes() const { return CodeUnitBytes(m_sourceCharset); }

private:
  SpecialCharset m_sourceSpecialCharset = SpecialCharset::None;
  std::string m_sourceCharset;
  SpecialCharset m_targetSpecialCharset = SpecialCharset::None;
  std::string m_targetCharset;
  iconv_t m_iconv = NotOpen;
  int m_targetSingleCharMaxLen = 1;
};

// Indexed by StandardConversion. Built on first use so that static objects of
// other files may convert while they are constructed.
CConverterType* StandardTable()
{
  // A missing row does not compile, as the type has no default constructor, but two swapped rows
  // do and would quietly convert between the wrong charsets. The elements are constructed in
  // place, so no iconv handle is ever held by two records.
  static CConverterType table[StandardConversion::NumberOfStandardConversions] = {
      CConverterType(Utf8Charset, Utf32Charset, 1),
      CConverterType(Utf32Charset, Utf8Charset, 4),
      CConverterType(Utf32Charset, WideCharset, 1),
      CConverterType(WideCharset, Utf32Charset, 1),
      CConverterType(SpecialCharset::Subtitle, Utf8Charset, 4),
      CConverterType(Utf8Charset, SpecialCharset::Gui),
      CConverterType(SpecialCharset::Gui, Utf8Charset, 4),
      CConverterType(Utf32Charset, SpecialCharset::Gui),
      CConverterType(WideCharset, Utf8Charset, 4),
      CConverterType("UTF-16LE", WideCharset, 1),
      CConverterType("UTF-16BE", Utf8Charset, 4),
      CConverterType("UTF-16LE", Utf8Charset, 4),
      CConverterType(Utf8Charset, WideCharset, 1),
      CConverterType(Utf8Charset, SpecialCharset::System),
      CConverterType(SpecialCharset::System, Utf8Charset, 1),
      CConverterType("UCS-2LE", Utf8Charset, 4),
  };
  return table;
}

// One lock for all FriBidi calls made here, created on first use like the table above.
CCriticalSection& FriBidiLock()
{
  static CCriticalSection lock;
  return lock;
}

struct CharsetLabel
{
  const char* charset;
  const char* label;
};

// GetCharsetLabels returns the labels in this order, and GetCharsetNameByLabel looks them up by
// their text, so each label has to be unique without regard to case.
const CharsetLabel CharsetLabels[] = {
    {"ISO-8859-1", "Western Europe (ISO)"},
    {"ISO-8859-2", "Central Europe (ISO)"},
    {"ISO-8859-3", "South Europe (ISO)"},
    {"ISO-8859-4", "Baltic (ISO)"},
    {"ISO-8859-5", "Cyrillic (ISO)"},
    {"ISO-8859-6", "Arabic (ISO)"},
    {"ISO-8859-7", "Greek (ISO)"},
    {"ISO-8859-8", "Hebrew (ISO)"},
    {"ISO-8859-9", "Turkish (ISO)"},
    {"CP1250", "Central Europe (Windows)"},
    {"CP1251", "Cyrillic (Windows)"},
    {"CP1252", "Western Europe (Windows)"},
    {"CP1253", "Greek (Windows)"},
    {"CP1254", "Turkish (Windows)"},
    {"CP1255", "Hebrew (Windows)"},
    {"CP1256", "Arabic (Windows)"},
    {"CP1257", "Baltic (Windows)"},
    {"CP1258", "Vietnamesse (Windows)"},
    {"CP874", "Thai (Windows)"},
    {"BIG5", "Chinese Traditional (Big5)"},
    {"GBK", "Chinese Simplified (GBK)"},
    {"SHIFT_JIS", "Japanese (Shift-JIS)"},
    {"CP949", "Korean"},
    {"BIG5-HKSCS", "Hong Kong (Big5-HKSCS)"},
};

} // namespace

class CCharsetConverter::CInnerConverter
{
public:
  // Converts with a cached converter. strDest is cleared first, so it must not be the same object
  // as strSource; callers that convert in place pass a copy. Empty input succeeds without opening
  // a converter.
  template<class INPUT, class OUTPUT>
  static bool stdConvert(int conversionType, const INPUT& strSource, OUTPUT& strDest,
                         bool failOnInvalidChar)
  {
    strDest.clear();
    if (conversionType < 0 || conversionType >= StandardConversion::NumberOfStandardConversions)
      return false;
    if (strSource.empty())
      return true;

    CConverterType& converter = StandardTable()[conversionType];
    // Held until convert returns, because an iconv handle carries shift state and cannot serve two
    // threads at once.
    CScopedLock lock(converter);
    const iconv_t handle = converter.GetConverter();
    // The code unit size is asked for only now because GetConverter may just have filled in the
    // source charset's name. A handle that could not be opened makes convert return false.
    return convert(handle, converter.GetTargetSingleCharMaxLen(),
                   converter.GetSourceCodeUnitBytes(), strSource, strDest, failOnInvalidChar);
  }

  // The same for charsets given by name. The handle belongs to this call alone, so no lock is
  // needed, but each call pays for an iconv_open. strDest must again be a different object from
  // strSource.
  template<class INPUT, class OUTPUT>
  static bool customConvert(const std::string& sourceCharset, const std::string& targetCharset,
                            const INPUT& strSource, OUTPUT& strDest, bool failOnInvalidChar)
  {
    strDest.clear();
    if (strSource.empty())
      return true;

    const iconv_t handle = iconv_open(targetCharset.c_str(), sourceCharset.c_str());
    if (handle == NotOpen)
    {
      const int err = errno;
      CLog::Log(LOGERROR, "%s: iconv_open() for \"%s\" -> \"%s\" failed, errno = %d (%s)",
                "CCharsetConverter::CInnerConverter::customConvert", sourceCharset.c_str(),
                targetCharset.c_str(), err, strerror(err));
      return false;
    }
    // Sizes the first buffer only; a target spelled "utf-8" gets 1 and at worst costs a few
    // reallocations.
    const int multiplier = targetCharset.compare(0, 5, "UTF-8") == 0 ? 4 : 1;
    const bool result = convert(handle, multiplier, CodeUnitBytes(sourceCharset), strSource,
                                strDest, failOnInvalidChar);
    iconv_close(handle);
    return result;
  }

  // The input is handed over without a terminator: a converted NUL would be
  // as wide as the target's units, which an 8-bit result cannot tell apart
  // from text. Shift states are closed by the final flush instead.
  template<class INPUT, class OUTPUT>
  static bool convert(iconv_t handle, int multiplier, size_t sourceCodeUnitBytes,
                      const INPUT& strSource, OUTPUT& strDest, bool failOnInvalidChar)
  {
    static const char* const name = "CCharsetConverter::CInnerConverter::convert";
    using OutUnit = typename OUTPUT::value_type;
    constexpr size_t inUnit = sizeof(typename INPUT::value_type);
    constexpr size_t outUnit = sizeof(OutUnit);

    strDest.clear();
    if (handle == NotOpen)
      return false;

    char* inBuf = const_cast<char*>(reinterpret_cast<const char*>(strSource.data()));
    size_t inBytesLeft = strSource.size() * inUnit;
    // Ten wide characters going to UTF-8 get 4 * 11 * 1 = 44 bytes. The extra unit leaves some
    // room for a closing shift sequence.
    size_t outBufSize = static_cast<size_t>(multiplier) * (strSource.size() + 1) * outUnit;
    char* outBuf = static_cast<char*>(malloc(outBufSize));
    if (outBuf == nullptr)
    {
      CLog::Log(LOGSEVERE, "%s: malloc failed", name);
      return false;
    }
    char* outPos = outBuf;
    size_t outBytesLeft = outBufSize;
    // The larger of the two sizes: UTF-16 carried in a std::string has one-byte elements but must
    // be skipped by 2, or the bytes after a bad unit would be paired wrongly.
    const size_t skipBytes = std::max(inUnit, sourceCodeUnitBytes);

    // Doubles the buffer. realloc may move the block, so outPos is computed again from its offset;
    // when it fails, the old block stays valid and is freed at the end.
    auto grow = [&]() {
      const size_t used = static_cast<size_t>(outPos - outBuf);
      char* bigger = static_cast<char*>(realloc(outBuf, outBufSize * 2));
      if (bigger == nullptr)
      {
        const int err = errno;
        CLog::Log(LOGSEVERE, "%s realloc failed with errno=%d(%s)", name, err, strerror(err));
        return false;
      }
      outBuf = bigger;
      outBufSize *= 2;
      outPos = outBuf + used;
      outBytesLeft = outBufSize - used;
      return true;
    };

    bool ok = true;
    while (inBytesLeft > 0)
    {
      // Success means that all input was consumed. On an error iconv has already moved the
      // pointers and counts past what it converted, so each continue below resumes there without
      // repeating output.
      if (iconv(handle, &inBuf, &inBytesLeft, &outPos, &outBytesLeft) != static_cast<size_t>(-1))
        break;

      const int err = errno;
      if (err == E2BIG)
      {
        if (grow())
          continue;
        ok = false;
        break;
      }
      if (err == EILSEQ)
      {
        if (failOnInvalidChar)
        {
          ok = false;
          break;
        }
        // Limited to what is left, as inBytesLeft is unsigned and would wrap around below zero.
        const size_t skip = std::min(skipBytes, inBytesLeft);
        inBuf += skip;
        inBytesLeft -= skip;
        continue;
      }
      // Unlike a bad sequence, this one cannot be stepped over by reading on, because the input
      // ends inside it.
      if (err == EINVAL)
      {
        // An incomplete sequence at the end: keep what came before it.
        if (failOnInvalidChar)
          ok = false;
        break;
      }
      CLog::Log(LOGERROR, "%s: iconv() failed, errno=%d (%s)", name, err, strerror(err));
      ok = false;
      break;
    }

    // Writes a pending shift sequence and returns the handle to its initial
    // state for the next caller.
    while (iconv(handle, nullptr, nullptr, &outPos, &outBytesLeft) == static_cast<size_t>(-1))
    {
      const int err = errno;
      if (err == E2BIG && ok && grow())
        continue;
      CLog::Log(LOGERROR, "%s failed cleanup errno=%d(%s)", name, err, strerror(err));
      // With all pointers null the call only resets the state and writes nothing, so a cached
      // handle does not carry leftovers into the next conversion.
      iconv(handle, nullptr, nullptr, nullptr, nullptr);
      break;
    }

    // On failure strDest stays empty, even if part of the text had been converted.
    if (ok)
      strDest.assign(reinterpret_cast<const OutUnit*>(outBuf),
                     static_cast<size_t>(outPos - outBuf) / outUnit);
    free(outBuf);
    return ok;
  }

  // Reorders text from reading order to display order, one line at a time. A line FriBidi cannot
  // handle ends the call with false if failOnBadString is set and is left out otherwise.
  static bool logicalToVisualBiDi(const std::u32string& stringSrc, std::u32string& stringDst,
                                  FriBidiCharType base, bool failOnBadString)
  {
    static const char* const name = "CCharsetConverter::CInnerConverter::logicalToVisualBiDi";
    stringDst.clear();
    if (stringSrc.empty())
      return true;
    stringDst.reserve(stringSrc.size());

    CScopedLock lock(FriBidiLock());

    size_t lineStart = 0;
    while (lineStart < stringSrc.size())
    {
      size_t lineEnd = stringSrc.find(U'\n', lineStart);
      // The line break stays with its line: "ab\ncd" is handled as three characters and then two.
      lineEnd = lineEnd == std::u32string::npos ? stringSrc.size() : lineEnd + 1;
      const size_t lineLength = lineEnd - lineStart;
      lineStart = lineEnd;

      FriBidiChar* logical = static_cast<FriBidiChar*>(
          malloc((lineLength + 1) * sizeof(FriBidiChar)));
      FriBidiChar* visual = static_cast<FriBidiChar*>(
          malloc((lineLength + 1) * sizeof(FriBidiChar)));
      if (logical == nullptr || visual == nullptr)
      {
        free(logical);
        free(visual);
        CLog::Log(LOGSEVERE, "%s: can't allocate memory", name);
        return false;
      }
      // lineStart already points to the next line, so this one's start is worked out from its end.
      for (size_t i = 0; i < lineLength; ++i)
        logical[i] = static_cast<FriBidiChar>(stringSrc[lineEnd - lineLength + i]);

      // FriBidi writes the resolved direction back; every line starts afresh.
      FriBidiParType direction = base;
      const auto length = static_cast<FriBidiStrIndex>(lineLength);
      bool lineOk = fribidi_log2vis(logical, length, &direction, visual, nullptr, nullptr,
                                    nullptr) != 0;
      FriBidiStrIndex kept = 0;
      if (lineOk)
      {
        // Takes the invisible direction marks out of the result in place. The returned length can
        // be shorter than the line, and a negative one means an error.
        kept = fribidi_remove_bidi_marks(visual, length, nullptr, nullptr, nullptr);
        lineOk = kept >= 0;
      }
      if (lineOk)
      {
        for (FriBidiStrIndex i = 0; i < kept; ++i)
          stringDst.push_back(static_cast<char32_t>(visual[i]));
      }
      free(logical);
      free(visual);
      if (!lineOk && failOnBadString)
        return false;
    }
    // False also when nothing is left, for example for a text made up of direction marks only.
    return !stringDst.empty();
  }
};

CCharsetConverter& CCharsetConverter::GetInstance()
{
  static CCharsetConverter instance;
  return instance;
}

bool CCharsetConverter::Utf8ToUtf32(const std::string& utf8StringSrc,
                                    std::u32string& utf32StringDst, bool failOnBadChar)
{
  return CInnerConverter::stdConvert(StandardConversion::Utf8ToUtf32, utf8StringSrc, utf32StringDst,
                                     failOnBadChar);
}

// Malformed input gives an empty string, just as empty input does; the overload above tells them
// apart.
std::u32string CCharsetConverter::Utf8ToUtf32(const std::string& utf8StringSrc)
{
  std::u32string converted;
  Utf8ToUtf32(utf8StringSrc, converted, true);
  return converted;
}

// Units that are no valid characters are skipped and do not make the call fail.
bool CCharsetConverter::Utf32ToUtf8(const std::u32string& utf32StringSrc,
                                    std::string& utf8StringDst)
{
  return CInnerConverter::stdConvert(StandardConversion::Utf32ToUtf8, utf32StringSrc, utf8StringDst,
                                     false);
}

std::string CCharsetConverter::Utf32ToUtf8(const std::u32string& utf32StringSrc)
{
  std::string converted;
  Utf32ToUtf8(utf32StringSrc, converted);
  return converted;
}

bool CCharsetConverter::Utf32ToWide(const std::u32string& utf32StringSrc, std::wstring& wStringDst,
                                    bool failOnBadChar)
{
  return CInnerConverter::stdConvert(StandardConversion::Utf32ToWide, utf32StringSrc, wStringDst,
                                     failOnBadChar);
}

bool CCharsetConverter::WideToUtf8(const std::wstring& wStringSrc, std::string& utf8StringDst,
                                   bool failOnBadChar)
{
  return CInnerConverter::stdConvert(StandardConversion::WideToUtf8, wStringSrc, utf8StringDst,
                                     failOnBadChar);
}

namespace
{

// Every item label passes through here on its way to a sort text, so the
// common case skips the shared converter's lock and buffers. Well-formed
// UTF-8 decodes to the same units iconv gives; false sends anything else to
// iconv, which knows how to skip or refuse it.
bool DecodeWellFormedUtf8(const std::string& source, std::wstring& target)
{
  // c_str() guarantees a NUL after the last byte, which Utf8CharSize relies on to stop at a
  // sequence cut off by the end.
  const auto* bytes = reinterpret_cast<const unsigned char*>(source.c_str());
  const size_t size = source.size();
  size_t ascii = 0;
  // Counts the leading ASCII bytes; if that is the whole text, widening each byte is all there is
  // to do.
  while (ascii < size && bytes[ascii] < 0x80)
    ++ascii;
  if (ascii == size)
  {
    target.assign(bytes, bytes + size);
    return true;
  }

  std::wstring decoded(bytes, bytes + ascii);
  // Enough for the whole text, since each character takes at least one byte of the source.
  decoded.reserve(size);
  for (size_t pos = ascii; pos < size;)
  {
    const unsigned char lead = bytes[pos];
    if (lead < 0x80)
    {
      decoded.push_back(static_cast<wchar_t>(lead));
      ++pos;
      continue;
    }
    const size_t length = CUtf8Utils::Utf8CharSize(source.c_str() + pos);
    if (length == 0 || length > size - pos)
      return false;
    // The shift leaves the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3, 0x07 for
    // 4. C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    uint32_t code = lead & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i)
      code = (code << 6) | (bytes[pos + i] & 0x3Fu);
    decoded.push_back(static_cast<wchar_t>(code));
    pos += length;
  }
  // Swapped in only on success, so a false return leaves target as it was.
  target.swap(decoded);
  return true;
}

} // namespace

bool CCharsetConverter::Utf8ToWide(const std::string& utf8StringSrc, std::wstring& wStringDst,
                                   bool failOnBadChar)
{
  if (DecodeWellFormedUtf8(utf8StringSrc, wStringDst))
    return true;
  return CInnerConverter::stdConvert(StandardConversion::Utf8ToWide, utf8StringSrc, wStringDst,
                                     failOnBadChar);
}

// With visualBiDiFlip the text goes through UTF-32, because FriBidi works on whole code points,
// and then on to wide characters. Without it this is the plain conversion.
bool CCharsetConverter::Utf8ToWide(const std::string& utf8StringSrc, std::wstring& wStringDst,
                                   bool visualBiDiFlip, bool forceLTR, bool failOnBadChar)
{
  if (!visualBiDiFlip)
    return Utf8ToWide(utf8StringSrc, wStringDst, failOnBadChar);

  wStringDst.clear();
  std::u32string logical;
  if (!Utf8ToUtf32(utf8StringSrc, logical, failOnBadChar))
    return false;
  std::u32string visual;
  const bool reordered = CInnerConverter::logicalToVisualBiDi(
      logical, visual, forceLTR ? FRIBIDI_PAR_LTR : FRIBIDI_TYPE_PDF, failOnBadChar);
  // Runs even if the reordering failed, so a false result can come with the lines handled before
  // the failure.
  const bool converted = Utf32ToWide(visual, wStringDst, failOnBadChar);
  return reordered && converted;
}

bool CCharsetConverter::Utf8ToGuiCharset(std::string& utf8StringSrcDst)
{
  // The copy is needed because stdConvert clears its destination before it reads the source.
  const std::string source(utf8StringSrcDst);
  return CInnerConverter::stdConvert(StandardConversion::Utf8ToGui, source, utf8StringSrcDst,
                                     false);
}

// Strict, unlike the GUI conversion: a character that iconv refuses fails the call and leaves the
// string empty, so the caller must keep the original if it is still wanted.
bool CCharsetConverter::Utf8ToSystem(std::string& stringSrcDst)
{
  const std::string source(stringSrcDst);
  return CInnerConverter::stdConvert(StandardConversion::Utf8ToSystem, source, stringSrcDst, true);
}

// An index outside the table gives false and an empty strDest. strSource and strDest must be
// different objects.
bool CCharsetConverter::ConvertByType(int conversionType, const std::string& strSource,
                                      std::string& strDest, bool failOnBadChar)
{
  return CInnerConverter::stdConvert(conversionType, strSource, strDest, failOnBadChar);
}

// For the table rows whose source is UTF-16 or UCS-2; bad units are skipped.
bool CCharsetConverter::ConvertByType(int conversionType, const std::u16string& strSource,
                                      std::string& strDest)
{
  return CInnerConverter::stdConvert(conversionType, strSource, strDest, false);
}

bool CCharsetConverter::UnknownToUtf8(std::string& stringSrcDst)
{
  const std::string source(stringSrcDst);
  return UnknownToUtf8(source, stringSrcDst);
}

bool CCharsetConverter::UnknownToUtf8(const std::string& stringSrc, std::string& utf8StringDst)
{
  // Both -1 (plain ASCII) and 1 (valid with longer sequences) mean that the text is UTF-8 already.
  // The bytes 63 61 66 E9 give 0, as E9 lacks its continuation bytes, and are read in the GUI
  // charset; with CP1252 that is "café".
  if (CUtf8Utils::CheckUtf8(stringSrc) != 0)
  {
    utf8StringDst = stringSrc;
    return true;
  }
  return CInnerConverter::stdConvert(StandardConversion::GuiToUtf8, stringSrc, utf8StringDst,
                                     false);
}

bool CCharsetConverter::ToUtf8(const std::string& strSourceCharset, const std::string& stringSrc,
                               std::string& utf8StringDst, bool failOnBadChar)
{
  // Copied without a check, so failOnBadChar has no effect here. The comparison is exact; "utf-8"
  // goes through iconv.
  if (strSourceCharset == "UTF-8")
  {
    utf8StringDst = stringSrc;
    return true;
  }
  return CInnerConverter::customConvert(strSourceCharset, "UTF-8", stringSrc, utf8StringDst,
                                        failOnBadChar);
}

// Characters iconv rejects as invalid are skipped. For any target but "UTF-8", utf8StringSrc and
// stringDst must be different objects.
bool CCharsetConverter::FromUtf8(const std::string& strDestCharset,
                                 const std::string& utf8StringSrc, std::string& stringDst)
{
  if (strDestCharset == "UTF-8")
  {
    stringDst = utf8StringSrc;
    return true;
  }
  return CInnerConverter::customConvert("UTF-8", strDestCharset, utf8StringSrc, stringDst, false);
}

std::vector<std::string> CCharsetConverter::GetCharsetLabels()
{
  std::vector<std::string> labels;
  labels.reserve(std::size(CharsetLabels));
  for (const CharsetLabel& entry : CharsetLabels)
    labels.emplace_back(entry.label);
  return labels;
}

// Ignores case and gives an empty string for an unknown label.
std::string CCharsetConverter::GetCharsetNameByLabel(const std::string& charsetLabel)
{
  for (const CharsetLabel& entry : CharsetLabels)
  {
    if (TextUtils::EqualsNoCase(charsetLabel.c_str(), entry.label))
      return entry.charset;
  }
  return "";
}

// Changes the name only; converters already open keep the old one until ResetGuiCharset. Set first
// and reset afterwards, or a conversion in between could reopen a converter with the old name.
void CCharsetConverter::SetGuiCharset(const std::string& charset)
{
  std::lock_guard<std::mutex> lock(Configured().lock);
  Configured().gui = charset;
}

void CCharsetConverter::SetSubtitleCharset(const std::string& charset)
{
  std::lock_guard<std::mutex> lock(Configured().lock);
  Configured().subtitle = charset;
}

// The configured name, which an open converter may not be using yet.
std::string CCharsetConverter::GetGuiCharset()
{
  return ResolveSpecialCharset(SpecialCharset::Gui);
}

// Covers the three table rows that use the GUI charset, and the subtitle one as well. A new row
// with the GUI charset has to be added here, or it would keep converting with the old name.
void CCharsetConverter::ResetGuiCharset()
{
  StandardTable()[StandardConversion::Utf8ToGui].Reset();
  StandardTable()[StandardConversion::GuiToUtf8].Reset();
  StandardTable()[StandardConversion::Utf32ToGui].Reset();
  ResetSubtitleCharset();
}

void CCharsetConverter::ResetSubtitleCharset()
{
  StandardTable()[StandardConversion::SubtitleToUtf8].Reset();
}

// The two rows that use the system charset are reopened at their next use.
void CCharsetConverter::ResetSystemCharset()
{
  StandardTable()[StandardConversion::Utf8ToSystem].Reset();
  StandardTable()[StandardConversion::SystemToUtf8].Reset();
}

namespace
{

bool InRange(unsigned char c, unsigned char low, unsigned char high)
{
  return c >= low && c <= high;
}

} // namespace

// The length of the well-formed sequence at str, or 0 if there is none. Bytes are tested in order
// and the first bad one ends the test, so a NUL-terminated text is never read past its terminator.
// The terminator itself counts as a character of length 1.
size_t CUtf8Utils::Utf8CharSize(const char* str)
{
  if (str == nullptr)
    return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(str);
  const unsigned char lead = s[0];
  if (lead <= 0x7F)
    return 1;

  // Second-byte range and length by lead byte, as the standard's table of
  // well-formed sequences gives them.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  size_t size = 0;
  // C0 and C1 are left out because they could only start overlong forms of ASCII. They get 0, as
  // do stray continuation bytes and leads from F5 upwards.
  if (InRange(lead, 0xC2, 0xDF))
    size = 2;
  else if (lead == 0xE0)
  {
    size = 3;
    // A lower second byte would encode something below U+0800, which has a shorter form: E0 9F BF
    // would be U+07FF.
    low = 0xA0;
  }
  else if (InRange(lead, 0xE1, 0xEC) || InRange(lead, 0xEE, 0xEF))
    size = 3;
  else if (lead == 0xED)
  {
    size = 3;
    // ED A0 80 would be U+D800, the first surrogate, which UTF-8 does not allow.
    high = 0x9F;
  }
  else if (lead == 0xF0)
  {
    size = 4;
    // F0 8F BF BF would be U+FFFF, which fits three bytes.
    low = 0x90;
  }
  else if (InRange(lead, 0xF1, 0xF3))
    size = 4;
  else if (lead == 0xF4)
  {
    size = 4;
    // F4 8F BF BF is U+10FFFF, the last code point; a higher second byte would go beyond it.
    high = 0x8F;
  }
  else
    return 0;

  // Only the second byte has a range that depends on the lead; the others are tested against 80 to
  // BF below.
  if (!InRange(s[1], low, high))
    return 0;
  for (size_t i = 2; i < size; ++i)
  {
    if (!InRange(s[i], 0x80, 0xBF))
      return 0;
  }
  return size;
}

namespace
{

// The top bit of each of eight bytes. It is clear in ASCII, so a single AND tests a whole word,
// whatever the byte order.
constexpr uint64_t HighBits = 0x8080808080808080ULL;

// Whether a text of eight bytes or more is plain ASCII, in whole words: the
// last word overlaps the one before where the size is no multiple of eight.
bool IsAsciiInWords(const std::string& str)
{
  uint64_t word;
  const size_t size = str.size();
  // False here means not proven; CheckUtf8 then looks at the short text itself.
  if (size < sizeof(word))
    return false;
  const char* data = str.data();
  // Strictly less, which leaves the last word to the read after the loop. For 11 bytes the loop
  // tests 0 to 7 and the last read 3 to 10; for 8 bytes the loop does not run.
  for (size_t pos = 0; pos + sizeof(word) < size; pos += sizeof(word))
  {
    std::memcpy(&word, data + pos, sizeof(word));
    if ((word & HighBits) != 0)
      return false;
  }
  std::memcpy(&word, data + size - sizeof(word), sizeof(word));
  return (word & HighBits) == 0;
}

} // namespace

int CUtf8Utils::CheckUtf8(const std::string& str)
{
  // File names and labels are mostly plain ASCII.
  if (IsAsciiInWords(str))
    return -1;
  // The result is -1 for plain ASCII, which includes an empty text, 1 for valid UTF-8 with longer
  // sequences and 0 for malformed text.
  int result = -1;
  const char* data = str.c_str();
  size_t pos = 0;
  while (pos < str.size())
  {
    // Most text is plain ASCII: eight such bytes are passed at a time.
    if (uint64_t word; pos + sizeof(word) <= str.size())
    {
      // memcpy because pos may be at any alignment after a longer sequence.
      std::memcpy(&word, data + pos, sizeof(word));
      if ((word & HighBits) == 0)
      {
        pos += sizeof(word);
        continue;
      }
    }
    if (static_cast<unsigned char>(data[pos]) < 0x80)
    {
      ++pos;
      continue;
    }
    const size_t size = Utf8CharSize(data + pos);
    if (size == 0)
      return 0;
    if (size > 1)
      result = 1;
    pos += size;
  }
  return result;
}

// Steps back from startPos to the nearest byte at which a valid character starts. For 61 C3 A9 and
// startPos 2, A9 is only a continuation byte, so the answer is 1. npos means that there is none.
size_t CUtf8Utils::FindValidUtf8CharBackward(const std::string& str, size_t startPos)
{
  if (str.empty())
    return std::string::npos;
  const char* data = str.c_str();
  // A start beyond the end, npos included, begins at the last byte. The empty text was sorted out
  // above, so size() - 1 cannot wrap around.
  size_t pos = std::min(startPos, str.size() - 1);
  while (true)
  {
    if (Utf8CharSize(data + pos) != 0)
      return pos;
    // Tested before the decrement, since pos is unsigned and would wrap around at 0.
    if (pos == 0)
      return std::string::npos;
    --pos;
  }
}
