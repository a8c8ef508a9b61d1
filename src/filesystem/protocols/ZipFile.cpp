/*
 * Reads one member of a ZIP archive as a file, and unpacks ZIP or gzip data held in memory. Open
 * finds the member's record, places m_file at its data and readies the decompressor; Read passes
 * stored bytes through or inflates, and CheckServed compares the checksum at the end. m_memberPos
 * counts bytes served, m_inputPos bytes taken from the archive. A backward seek in deflated data
 * inflates again from the start or, for a large member, moves m_file to a temporary copy, and
 * m_cached then sends reads and seeks there. Readers share copies, counted under one lock.
 */
#include "filesystem/protocols/ZipFile.h"

#include "core/Log.h"
#include "core/MD5.h"
#include "filesystem/AtomicFileWriter.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/ZipFormat.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

using namespace ZipFormat;

namespace XFILE
{

namespace
{

constexpr size_t InputBufferSize = 65535;
constexpr uint32_t DirectReadLimit = 4194304;
constexpr size_t SeekScratchSize = 131072;
constexpr size_t CopyBlockSize = 131072;
constexpr size_t GzipBlockSize = 16384;
constexpr size_t UnpackBlockSize = 65536;
// Downloads (scraper results) are text of a few MiB at most: more is not
// worth the memory, whatever the headers claim.
constexpr size_t UnpackLimit = 64 * 1024 * 1024;
// Deflate does not expand data by more than this ratio.
constexpr uint64_t DeflateMaxRatio = 1032;
// A file name of the temporary folder, with room for the key in front.
constexpr size_t MaxCopyNameBytes = 160;
// Compared in Open with the URL's whole option string. A URL carrying it never notes a copy
// source, so the reader that fills a copy does not ask for one itself.
constexpr const char* NoCacheOptions = "?cache=no";

// The readers of each temporary copy, which goes when the last one closes.
struct CopyReaderCount
{
  std::mutex lock;
  std::map<std::string, int> count;
};

CopyReaderCount& CopyReaders()
{
  static CopyReaderCount readers;
  return readers;
}

bool ReadExact(CFile& file, void* buffer, size_t size)
{
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < size)
  {
    const ssize_t read = file.Read(bytes + done, size - done);
    if (read <= 0)
      return false;
    done += static_cast<size_t>(read);
  }
  return true;
}

void SetTimes(struct stat& buffer, int64_t seconds)
{
  buffer.st_atim = {static_cast<time_t>(seconds), 0};
  buffer.st_mtim = {static_cast<time_t>(seconds), 0};
  buffer.st_ctim = {static_cast<time_t>(seconds), 0};
}

// Inflates in (windowBits as zlib takes them) and appends at most maxOut
// bytes to out; the count appended. Stops quietly at the first bad byte.
size_t InflateBounded(const uint8_t* in, size_t inSize, int windowBits, size_t maxOut,
                      std::string& out)
{
  z_stream stream{};
  if (inflateInit2(&stream, windowBits) != Z_OK)
    return 0;
  std::vector<uint8_t> block(UnpackBlockSize);
  size_t produced = 0;
  size_t fed = 0;
  while (produced < maxOut)
  {
    if (stream.avail_in == 0 && fed < inSize)
    {
      const size_t piece = std::min<size_t>(inSize - fed, UINT_MAX);
      stream.next_in = const_cast<Bytef*>(in + fed);
      stream.avail_in = static_cast<uInt>(piece);
      fed += piece;
    }
    stream.next_out = block.data();
    stream.avail_out = static_cast<uInt>(std::min(block.size(), maxOut - produced));
    const int result = inflate(&stream, Z_NO_FLUSH);
    const size_t got = static_cast<size_t>(stream.next_out - block.data());
    out.append(reinterpret_cast<const char*>(block.data()), got);
    produced += got;
    // The output was appended before this test, so bytes inflated ahead of an error are kept. The
    // stream's end stops here too, and data after it is ignored.
    if (result != Z_OK)
      break;
    if (got == 0 && stream.avail_in == 0 && fed == inSize)
      break;
  }
  inflateEnd(&stream);
  return produced;
}

} // namespace

// The zlib state and its input buffer. zlib's state points back to its z_stream, which therefore
// has to stay at one address from inflateInit2 to inflateEnd; initialised tells whether an
// inflateEnd is due.
struct CZipFile::Inflater
{
  z_stream stream{};
  bool initialised = false;
  uint8_t input[InputBufferSize];
};

CZipFile::CZipFile() : m_inflater(std::make_unique<Inflater>()) {}

CZipFile::~CZipFile()
{
  Close();
}

bool CZipFile::Open(const CURL& url)
{
  Close();
  m_cached = false;
  const std::string options = url.GetOptions();
  CURL plain(url);
  plain.SetOptions("");
  if (!CZipManager::GetInstance().FindMember(plain, m_member))
    return false;

  if (m_member.flags & (FlagEncrypted | FlagStrongEncryption))
  {
    CLog::Log(LOGERROR, "FileZip: encrypted file, not supported!");
    return false;
  }

  // Read in order, a large member needs no copy: it is made at the first
  // backward seek, which would otherwise inflate from the start again.
  if (m_member.method == MethodDeflated && m_member.uncompressedSize > DirectReadLimit &&
      options != NoCacheOptions)
    m_copySource = plain.Get();

  if (m_member.method != MethodStored && m_member.method != MethodDeflated)
  {
    CLog::Log(LOGERROR, "FileZip: unsupported compression method!");
    return false;
  }

  if (!m_file.Open(CURL(plain.GetHostName())))
  {
    CLog::Log(LOGERROR, "FileZip: unable to open zip file %s!",
              CURL::GetRedacted(plain.GetHostName()).c_str());
    return false;
  }
  if (m_file.Seek(m_member.dataOffset, SEEK_SET) != m_member.dataOffset)
  {
    m_file.Close();
    return false;
  }
  return ResetDecompressor();
}

// Opens m_file on the temporary copy of m_member, making the copy first when there is none.
// m_member has to be filled and m_file closed by then. The lock is held while the copy is written,
// so a second reader of the same member waits and then finds it ready.
bool CZipFile::OpenCachedCopy(const CURL& url)
{
  const std::string archive = url.GetHostName();
  struct stat info
  {};
  if (CFile::Stat(CURL(archive), &info) != 0)
    return false;

  // Another archive, or this one edited, may hold a member of the same name:
  // the copy belongs to this archive, member and version only.
  const std::string key = archive + '\n' + m_member.name + '\n' +
                          std::to_string(static_cast<long long>(info.st_mtime)) + '\n' +
                          std::to_string(m_member.crc32);
  std::string name = PathUtils::GetFileName(url.GetFileName());
  if (name.size() > MaxCopyNameBytes)
    name.erase(0, name.size() - MaxCopyNameBytes);
  const std::string path = "special://temp/zip-" + CMD5::GetMD5(key) + "-" + name;

  std::lock_guard lock(CopyReaders().lock);
  if (!CFile::Exists(path))
  {
    CURL source(url);
    source.SetOptions(NoCacheOptions);
    CFile in;
    if (!in.Open(source, FILE_OPEN_NO_BUFFER))
      return false;
    // Written whole or not at all: a crash or a bad member never leaves a
    // short copy to be served later.
    CAtomicFileWriter out(path, 0600);
    if (!out.Open())
      return false;
    std::vector<uint8_t> block(CopyBlockSize);
    while (true)
    {
      const ssize_t read = in.Read(block.data(), block.size());
      if (read == 0)
        break;
      if (read < 0 || !out.Write(block.data(), static_cast<size_t>(read)))
        return false;
    }
    if (!out.Commit())
      return false;
  }

  if (!m_file.Open(CURL(path)))
    return false;
  // Counted only once the copy is open, so that each count is matched by one ReleaseCopy; a filled
  // m_copyPath is what makes ReleaseCopy act.
  ++CopyReaders().count[path];
  m_cached = true;
  m_copyPath = path;
  return true;
}

// source is built before m_copySource is cleared, and clearing it means the switch is tried once
// per Open. m_file is closed because it is reused for the copy. When no copy can be opened, state
// -1 makes later reads and seeks fail.
bool CZipFile::SwitchToCopy(int64_t position)
{
  const CURL source(m_copySource);
  m_copySource.clear();
  EndDecompressor();
  m_file.Close();
  if (!OpenCachedCopy(source))
  {
    m_inflaterState = -1;
    return false;
  }
  return m_file.Seek(position, SEEK_SET) == position;
}

// Gives up this reader's share of the copy: with two readers, the first call takes the count from
// 2 to 1 and the file stays, the second deletes it. When RemoveTemporaryCopies has cleared the
// counts, no entry is found and only the path is forgotten.
void CZipFile::ReleaseCopy()
{
  if (m_copyPath.empty())
    return;
  std::lock_guard lock(CopyReaders().lock);
  auto& count = CopyReaders().count;
  const auto readers = count.find(m_copyPath);
  if (readers != count.end() && --readers->second <= 0)
  {
    count.erase(readers);
    CFile::Delete(m_copyPath);
  }
  m_copyPath.clear();
}

void CZipFile::RemoveTemporaryCopies()
{
  std::lock_guard lock(CopyReaders().lock);
  const std::string folder = CSpecialPaths::TranslatePath("special://temp/");
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
  {
    const std::string name = entry.path().filename().string();
    if (name.rfind("zip-", 0) == 0 && entry.is_regular_file(error))
      std::filesystem::remove(entry.path(), error);
  }
  CopyReaders().count.clear();
}

// Brings the positions, flags and checksum back to the member's start but does not move m_file:
// the caller has to place it at dataOffset first, as Open and Seek do. State 1 means usable, -1
// that reads fail.
bool CZipFile::ResetDecompressor()
{
  EndDecompressor();
  m_inflaterState = 1;
  m_memberPos = 0;
  m_inputPos = 0;
  m_flush = false;
  m_streamEnded = false;
  m_crc = 0;
  m_crcValid = true;
  z_stream& stream = m_inflater->stream;
  stream = z_stream{};
  if (m_member.method != MethodStored)
  {
    // Negative window bits select raw deflate, since ZIP members carry no zlib or gzip header.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
    {
      CLog::Log(LOGERROR, "FileZip: error initializing zlib!");
      m_inflaterState = -1;
      return false;
    }
    m_inflater->initialised = true;
  }
  stream.next_in = m_inflater->input;
  stream.avail_in = 0;
  stream.total_out = 0;
  return true;
}

void CZipFile::EndDecompressor()
{
  if (!m_inflater->initialised)
    return;
  inflateEnd(&m_inflater->stream);
  m_inflater->initialised = false;
}

// Loads the next piece of compressed data over the old one, so it is called only with avail_in at
// 0. The count is capped by what is left of the member: for 100000 compressed bytes it loads
// 65535, then 34465, then returns false instead of running into the archive's next record.
bool CZipFile::RefillInput()
{
  const int64_t left = int64_t{m_member.compressedSize} - m_inputPos;
  const int64_t count = std::min<int64_t>(InputBufferSize, left);
  if (count <= 0)
    return false;
  if (!ReadExact(m_file, m_inflater->input, static_cast<size_t>(count)))
    return false;
  m_inputPos += count;
  m_inflater->stream.next_in = m_inflater->input;
  m_inflater->stream.avail_in = static_cast<uInt>(count);
  return true;
}

ssize_t CZipFile::Read(void* lpBuf, size_t uiBufSize)
{
  size_t size = std::min<size_t>(uiBufSize, INT_MAX);
  if (m_cached)
    return m_file.Read(lpBuf, size);

  if (m_member.method == MethodStored)
  {
    if (m_inflaterState != 1)
      return -1;
    const int64_t left = std::min(int64_t{m_member.compressedSize},
                                  int64_t{m_member.uncompressedSize}) -
                         m_memberPos;
    size = static_cast<size_t>(std::clamp<int64_t>(left, 0, static_cast<int64_t>(size)));
    if (size == 0)
      return 0;
    const ssize_t read = m_file.Read(lpBuf, size);
    if (read < 0)
      return -1;
    m_memberPos += read;
    m_inputPos += read;
    return CheckServed(lpBuf, static_cast<size_t>(read)) ? read : -1;
  }

  if (m_member.method != MethodDeflated || m_inflaterState != 1 || !m_inflater->initialised)
    return -1;
  // Data that inflates past its declared size is not served: the rest of
  // the program trusts the size.
  const int64_t left = int64_t{m_member.uncompressedSize} - m_memberPos;
  // With 10 bytes left, a request for 4096 becomes 10; at the member's end it becomes 0, which is
  // returned as end of file.
  size = static_cast<size_t>(std::clamp<int64_t>(left, 0, static_cast<int64_t>(size)));
  if (size == 0)
    return 0;

  z_stream& stream = m_inflater->stream;
  auto* out = static_cast<uint8_t*>(lpBuf);
  const uLong start = stream.total_out;
  size_t produced = 0;
  // m_inputPos counts bytes loaded, not consumed, so it can reach compressedSize while zlib still
  // has output to give. m_flush records that case: the last call filled the caller's buffer
  // completely, and the next one has to drain zlib before loading more.
  while (produced < size && !m_streamEnded &&
         (m_inputPos < int64_t{m_member.compressedSize} || m_flush))
  {
    stream.next_out = out + produced;
    stream.avail_out = static_cast<uInt>(size - produced);
    if (m_flush)
    {
      const int result = inflate(&stream, Z_SYNC_FLUSH);
      // Z_BUF_ERROR only says that there was nothing left to drain, so the loop goes on with new
      // input.
      if (result < 0 && result != Z_BUF_ERROR)
      {
        Close();
        return -1;
      }
      m_streamEnded = result == Z_STREAM_END;
      m_flush = result == Z_OK && stream.avail_out == 0;
      produced = stream.total_out - start;
      if (stream.avail_out == 0 || m_streamEnded)
        break;
    }
    if (stream.avail_in == 0 && !RefillInput())
      break;
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    // Anything but progress or the stream's end is corrupt data; a stream
    // that ends before its compressed size would otherwise be asked forever.
    if (result != Z_OK && result != Z_STREAM_END)
    {
      Close();
      return -1;
    }
    m_streamEnded = result == Z_STREAM_END;
    m_flush = result == Z_OK && stream.avail_out == 0;
    produced = stream.total_out - start;
  }
  m_memberPos += static_cast<int64_t>(produced);
  return CheckServed(lpBuf, produced) ? static_cast<ssize_t>(produced) : -1;
}

// Adds the served bytes to the running checksum and compares it once m_memberPos has reached the
// declared size, so Read has to advance m_memberPos first. A mismatch fails only the read that
// reaches the end, as earlier ones were already handed out; it also closes the file, so later
// reads fail.
bool CZipFile::CheckServed(const void* data, size_t read)
{
  if (!m_crcValid)
    return true;
  m_crc = static_cast<uint32_t>(
      crc32(m_crc, static_cast<const Bytef*>(data), static_cast<uInt>(read)));
  if (m_memberPos < int64_t{m_member.uncompressedSize} || m_crc == m_member.crc32)
    return true;
  CLog::Log(LOGERROR, "FileZip: %s is damaged (CRC error)", m_member.name.c_str());
  Close();
  return false;
}

// Moves ahead by reading and discarding, which also keeps the checksum complete. A distance of
// 300000 takes pieces of 131072, 131072 and 37856 bytes. A short read fails and leaves m_memberPos
// where the reading stopped.
bool CZipFile::SkipForward(int64_t distance)
{
  std::vector<uint8_t> scratch(SeekScratchSize);
  const int64_t target = m_memberPos + distance;
  while (m_memberPos < target)
  {
    const size_t piece = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(scratch.size()), target - m_memberPos));
    if (Read(scratch.data(), piece) != static_cast<ssize_t>(piece))
      return false;
  }
  return true;
}

int64_t CZipFile::Seek(int64_t iFilePosition, int iWhence)
{
  if (m_cached)
    return m_file.Seek(iFilePosition, iWhence);

  const int64_t size = m_member.uncompressedSize;
  if (m_member.method == MethodStored)
  {
    int64_t target = 0;
    switch (iWhence)
    {
      case SEEK_SET:
        target = iFilePosition;
        break;
      case SEEK_CUR:
        target = m_memberPos + iFilePosition;
        break;
      case SEEK_END:
        target = size + iFilePosition;
        break;
      default:
        return -1;
    }
    if (target < 0 || target > size)
      return -1;
    // Stored bytes lie unchanged in the archive, so positions map directly: with data at 100 and a
    // size of 50, SEEK_END with -10 gives target 40 and archive offset 140, and 40 is returned.
    const int64_t position = m_file.Seek(m_member.dataOffset + target, SEEK_SET);
    if (position < 0)
      return -1;
    // Bytes not read in order from the start cannot be checked.
    if (target == 0)
      m_crc = 0;
    m_crcValid = target == 0 || (m_crcValid && target == m_memberPos);
    m_memberPos = target;
    m_inputPos = target;
    return position - m_member.dataOffset;
  }

  if (m_member.method != MethodDeflated || m_inflaterState != 1)
    return -1;

  switch (iWhence)
  {
    case SEEK_SET:
    {
      const int64_t target = iFilePosition;
      if (target == m_memberPos)
        return m_memberPos;
      if (target < 0 || target > size)
        return -1;
      if (target < m_memberPos && !m_copySource.empty())
        return SwitchToCopy(target) ? target : -1;
      if (target < m_memberPos)
      {
        // Deflated data cannot be entered in the middle. Going from 3000000 back to 1000000
        // rewinds m_file, sets m_memberPos to 0 and then inflates and discards 1000000 bytes
        // below.
        if (m_file.Seek(m_member.dataOffset, SEEK_SET) != m_member.dataOffset ||
            !ResetDecompressor())
          return -1;
      }
      return SkipForward(target - m_memberPos) ? m_memberPos : -1;
    }
    case SEEK_CUR:
      if (iFilePosition < 0)
        return Seek(m_memberPos + iFilePosition, SEEK_SET);
      if (m_memberPos + iFilePosition > size)
        return -1;
      return SkipForward(iFilePosition) ? m_memberPos : -1;
    case SEEK_END:
      return Seek(size + iFilePosition, SEEK_SET);
    default:
      return -1;
  }
}

int CZipFile::Stat(struct stat* buffer)
{
  if (buffer == nullptr)
    return -1;
  const int result = m_file.Stat(buffer);
  buffer->st_size = m_member.uncompressedSize;
  SetTimes(*buffer, CZipManager::DosTimeToSeconds(m_member.modDate, m_member.modTime));
  // Members of one archive would otherwise share its device and inode numbers; the low checksum
  // bits help to set them apart. st_dev is computed first because it needs the archive's own
  // st_ino.
  buffer->st_dev = (buffer->st_dev ^ buffer->st_ino) << 16;
  buffer->st_ino ^= m_member.crc32 & 0xFFFF;
  return result;
}

int CZipFile::Stat(const CURL& url, struct stat* buffer)
{
  ZipMemberInfo member;
  if (CZipManager::GetInstance().FindMember(url, member))
  {
    std::memset(buffer, 0, sizeof(*buffer));
    buffer->st_size = member.uncompressedSize;
    SetTimes(*buffer, CZipManager::DosTimeToSeconds(member.modDate, member.modTime));
    return 0;
  }
  // An empty member name means the archive's root, which counts as a folder when the archive
  // itself exists.
  if (url.GetFileName().empty() && CFile::Exists(CURL(url.GetHostName())))
  {
    buffer->st_mode = S_IFDIR;
    return 0;
  }
  return -1;
}

bool CZipFile::Exists(const CURL& url)
{
  ZipMemberInfo member;
  return CZipManager::GetInstance().FindMember(url, member);
}

int64_t CZipFile::GetPosition()
{
  if (m_cached)
    return m_file.GetPosition();
  return m_memberPos;
}

int64_t CZipFile::GetLength()
{
  return m_member.uncompressedSize;
}

// Can be called repeatedly. m_file is closed before ReleaseCopy, which may delete the file it was
// reading, and state -1 makes Read fail until the next Open.
void CZipFile::Close()
{
  EndDecompressor();
  m_inflaterState = -1;
  m_file.Close();
  ReleaseCopy();
  m_cached = false;
  m_copySource.clear();
}

// Appends the unpacked data to out and returns the number of bytes added. A single stream, with a
// zlib or gzip header, is inflated as a whole; otherwise data is walked from one local header to
// the next, and members unpacked before a break stay in out.
int CZipFile::UnpackLocalMembers(std::string& out, const std::string& data, bool singleStream)
{
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  if (singleStream)
  {
    const size_t produced = InflateBounded(bytes, data.size(), MAX_WBITS + 32, UnpackLimit, out);
    // A few kilobytes of gzip can stand for gigabytes: say where it was cut.
    if (produced >= UnpackLimit)
      CLog::Log(LOGERROR, "FileZip: unpacked data over %zu bytes, the rest is dropped",
                UnpackLimit);
    return static_cast<int>(produced);
  }

  size_t total = 0;
  size_t offset = 0;
  while (offset < data.size() && data.size() - offset > LocalHeaderSize)
  {
    const uint8_t* header = bytes + offset;
    if (Read32(header) != LocalHeaderSignature)
      break;
    const uint16_t flags = Read16(header + 6);
    // With this flag the sizes follow the data, so the header's size fields do not tell where the
    // next header begins.
    if (flags & FlagDataDescriptor)
    {
      CLog::Log(LOGERROR, "FileZip: extended local header, not supported!");
      break;
    }
    const uint16_t method = Read16(header + 8);
    const uint32_t compressed = Read32(header + 18);
    const uint32_t uncompressed = Read32(header + 22);
    const size_t start = offset + LocalHeaderSize + Read16(header + 26) + Read16(header + 28);
    // start is tested first, as the subtraction could wrap around otherwise. With a 30-byte header
    // at 0, an 8-byte name, no extra field and 100 compressed bytes, start is 38 and the next
    // header is expected at 138.
    if (start > data.size() || compressed > data.size() - start)
    {
      CLog::Log(LOGERROR, "FileZip: member data beyond the end of the buffer, not unpacked!");
      break;
    }

    // wanted never exceeds the room left, so total stays at or below UnpackLimit and this
    // subtraction cannot wrap.
    const size_t wanted = std::min<size_t>(uncompressed, UnpackLimit - total);
    if (method == MethodDeflated)
    {
      // Asks for no more than the compressed bytes could yield: for 100 of them at most 104224
      // more bytes, however large a size the header claims.
      out.reserve(out.size() + static_cast<size_t>(std::min<uint64_t>(
                                   wanted, uint64_t{compressed} * DeflateMaxRatio + 1024)));
      total += InflateBounded(bytes + start, compressed, -MAX_WBITS, wanted, out);
    }
    else if (method == MethodStored)
    {
      const size_t count = std::min<size_t>(compressed, wanted);
      out.append(data, start, count);
      total += count;
    }
    if (total >= UnpackLimit && wanted < uncompressed)
    {
      CLog::Log(LOGERROR, "FileZip: unpacked data over %zu bytes, the rest is dropped",
                UnpackLimit);
      break;
    }
    // A member of another method has added nothing but is still stepped over.
    offset = start + compressed;
  }
  return static_cast<int>(total);
}

// Appends the text of one gzip stream to out; on failure out keeps what was appended until then.
// Adding 16 to the window bits makes zlib take gzip headers only.
bool CZipFile::InflateGzipText(const std::string& in, std::string& out)
{
  z_stream stream{};
  const int init = inflateInit2(&stream, MAX_WBITS + 16);
  if (init != Z_OK)
  {
    CLog::Log(LOGERROR, "FileZip: zlib error %d", init);
    return false;
  }
  if (in.size() > UINT_MAX)
  {
    inflateEnd(&stream);
    CLog::Log(LOGERROR, "FileZip: failed to decompress. zlib error %d", Z_MEM_ERROR);
    return false;
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  stream.avail_in = static_cast<uInt>(in.size());

  char block[GzipBlockSize];
  int result = Z_OK;
  do
  {
    stream.next_out = reinterpret_cast<Bytef*>(block);
    stream.avail_out = sizeof(block);
    result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_STREAM_ERROR ||
        result == Z_MEM_ERROR)
    {
      CLog::Log(LOGERROR, "FileZip: failed to decompress. zlib error %d",
                result == Z_NEED_DICT ? Z_DATA_ERROR : result);
      inflateEnd(&stream);
      return false;
    }
    // A full block means zlib may hold more: 40000 bytes of text come as 16384, 16384 and 7232,
    // and the partly filled last block ends the loop.
    out.append(block, sizeof(block) - stream.avail_out);
  } while (stream.avail_out == 0);
  inflateEnd(&stream);

  // Data that stops short of the stream's end is not the whole text.
  if (result != Z_STREAM_END)
  {
    CLog::Log(LOGERROR, "FileZip: failed to decompress. zlib error %d", Z_BUF_ERROR);
    return false;
  }
  return true;
}

} // namespace XFILE
