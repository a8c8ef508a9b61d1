/*
 * Plays an internet radio stream through CCurlFile, cutting the ICY metadata blocks out of the
 * audio and turning their titles into a tag. Read counts audio bytes up to the metadata interval
 * and then has ReadMetadata consume one block, which updates the tag and records the position
 * where it takes effect. Process, on its own thread, waits until the cache reader reaches that
 * position before it posts the tag. These threads share the tag, its position and the reader
 * pointer under m_tagSection.
 */
#include "filesystem/protocols/ShoutcastFile.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/CharsetConverter.h"
#include "core/RegExp.h"
#include "core/TextUtils.h"
#include "filesystem/CurlFile.h"
#include "items/FileItem.h"
#include "paths/HTMLUtil.h"
#include "paths/HttpHeader.h"
#include "paths/URL.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace XFILE
{

namespace
{
// The GUI info manager takes the music tag of the payload's item as the
// current song's (param1 1).
constexpr uint32_t AppMsgUpdateCurrentItem = 0x10000002;
} // namespace

CShoutcastFile::CShoutcastFile() : CThread("ShoutcastFile"), m_file(std::make_unique<CCurlFile>())
{}

CShoutcastFile::~CShoutcastFile()
{
  StopThread();
  Close();
}

bool CShoutcastFile::Open(const CURL& url)
{
  // The stream is fetched as plain HTTP; Icy-MetaData=1 asks the server to insert title blocks,
  // and the interval it answers with drives Read.
  CURL url2(url);
  url2.SetProtocolOptions(url2.GetProtocolOptionsString() + "&noshout=true&Icy-MetaData=1");
  url2.SetProtocol("http");

  const bool result = m_file->Open(url2);
  if (result)
  {
    const CHttpHeader& header = m_file->GetHttpHeader();
    CScopedLock lock(m_tagSection);
    m_tag.title = header.GetValue("icy-name");
    if (m_tag.title.empty())
      m_tag.title = header.GetValue("ice-name");
    m_tag.genre = header.GetValue("icy-genre");
    if (m_tag.genre.empty())
      m_tag.genre = header.GetValue("ice-genre");
    m_tag.loaded = true;
  }
  m_fileCharset = m_file->GetContentCharset();
  // atoi gives 0 for a missing or unreadable header; every value below 1 becomes -1, and Read then
  // passes the stream through without looking for metadata.
  m_metaint = atoi(m_file->GetHttpHeader().GetValue("icy-metaint").c_str());
  if (m_metaint <= 0)
    m_metaint = -1;
  m_discarded = 0;
  m_currentSize = 0;
  m_metaLength = -1;

  m_buffer = std::make_unique<char[]>(MetadataBufferSize);
  {
    // Position 1 makes the station's own tag pending from the first byte on, since 0 stands for no
    // pending tag.
    CScopedLock lock(m_tagSection);
    m_tagPos = 1;
  }
  m_tagChange.Set();
  m_bStop = false;
  Create();
  return result;
}

int CShoutcastFile::Stat(const CURL&, struct stat* buffer)
{
  memset(buffer, 0, sizeof(*buffer));
  errno = ENOENT;
  return -1;
}

ssize_t CShoutcastFile::Read(void* lpBuf, size_t uiBufSize)
{
  if (!m_buffer)
    return -1;
  uiBufSize = std::min<size_t>(uiBufSize, INT_MAX);

  if (m_metaint > 0 && m_currentSize >= m_metaint)
  {
    // A failure leaves m_currentSize at the interval, so the next Read comes back to the
    // unfinished block.
    if (!ReadMetadata())
      return m_file->HasFailed() ? -1 : 0;
  }

  // A read does not cross into a metadata block: with an interval of 16000 and 15000 bytes already
  // delivered, a request for 4096 is cut to 1000.
  const size_t wanted = m_metaint > 0 ? static_cast<size_t>(m_metaint - m_currentSize)
                                      : MetadataBufferSize;
  const ssize_t read = m_file->Read(lpBuf, std::min(uiBufSize, wanted));
  if (read > 0)
    m_currentSize += static_cast<int>(read);
  return read;
}

bool CShoutcastFile::ReadMetadata()
{
  // A block that a failed read broke off is taken up where it stopped.
  if (m_metaLength < 0)
  {
    unsigned char header = 0;
    if (m_file->Read(&header, 1) != 1)
      return false;
    // At most 255 * 16, the size of the buffer.
    m_metaLength = header * 16;
    m_metaHave = 0;
  }
  const int length = m_metaLength;
  while (m_metaHave < length)
  {
    const ssize_t n = m_file->Read(m_buffer.get() + m_metaHave,
                                   static_cast<size_t>(length - m_metaHave));
    if (n <= 0)
      return false;
    m_metaHave += static_cast<int>(n);
  }
  m_metaLength = -1;
  // Blocks are padded with zero bytes to a multiple of 16, so the text ends at the first one, or
  // at the full length when there is none.
  const char* end = static_cast<const char*>(memchr(m_buffer.get(), 0, length));
  const std::string text(m_buffer.get(), end ? end - m_buffer.get() : length);

  const bool changed = ApplyStreamTitle(text);
  const int64_t position = m_file->GetPosition();
  {
    CScopedLock lock(m_tagSection);
    // Within the first ten intervals an unchanged title is announced again too, unless a tag is
    // still pending.
    if (changed || (position < 10LL * m_metaint && m_tagPos == 0))
    {
      m_tagPos = static_cast<uint64_t>(position);
      m_tagChange.Set();
    }
  }
  // The length byte counts as well: a header of 3 gives 48 bytes of text and 49 discarded, so
  // GetPosition at file position 16049 answers 16000.
  m_discarded += length + 1;
  m_currentSize = 0;
  return true;
}

bool CShoutcastFile::ParseStreamTitle(const std::string& text, const std::string& charset,
                                      std::string& title)
{
  std::string utf8;
  if (!charset.empty())
    CCharsetConverter::ToUtf8(charset, text, utf8);
  else
    CCharsetConverter::UnknownToUtf8(text, utf8);

  std::wstring wide;
  std::wstring decoded;
  CCharsetConverter::Utf8ToWide(utf8, wide, false);
  HTML::CHTMLUtil::ConvertHtmlEntities(wide, decoded);
  CCharsetConverter::WideToUtf8(decoded, utf8);

  CRegExp reTitle(true);
  // The shortest match ends at the first quote followed by a semicolon, so StreamTitle='Don't
  // Stop'; yields Don't Stop with its apostrophe.
  reTitle.RegComp("StreamTitle='(.*?)';");
  if (reTitle.RegFind(utf8) < 0)
    return false;
  title = reTitle.GetMatch(1);
  return true;
}

bool CShoutcastFile::ApplyStreamTitle(const std::string& text)
{
  std::string title;
  if (!ParseStreamTitle(text, m_fileCharset, title))
    return false;
  CScopedLock lock(m_tagSection);
  const bool changed = title != m_tag.title;
  m_tag.title = title;
  return changed;
}

void CShoutcastFile::Close()
{
  // The thread may be waiting for a tag change: wake it for the stop.
  m_bStop = true;
  m_tagChange.Set();
  StopThread();
  m_buffer.reset();
  m_file->Close();
  CScopedLock lock(m_tagSection);
  m_tagPos = 0;
}

int64_t CShoutcastFile::GetPosition()
{
  return m_file->GetPosition() - m_discarded;
}

int CShoutcastFile::IoControl(int request, void* param)
{
  switch (request)
  {
    case IoSetCache:
    {
      CScopedLock lock(m_tagSection);
      // The pointer is borrowed, and storing it does not wake Process, which finds it after its
      // next timed wait.
      m_cacheReader = static_cast<IFile*>(param);
      return -1;
    }
    case IoCancelRead:
      m_file->Cancel();
      return 0;
    case IoAllowRead:
      m_file->Reset();
      return 0;
    default:
      return -1;
  }
}

CShoutcastFile::Tag CShoutcastFile::GetTag() const
{
  CScopedLock lock(m_tagSection);
  return m_tag;
}

void CShoutcastFile::Process()
{
  while (!m_bStop)
  {
    m_tagChange.WaitMSec(500);
    // The cache may hand itself over after the thread started; until it
    // has, a pending tag waits.
    IFile* reader = nullptr;
    uint64_t position = 0;
    {
      CScopedLock lock(m_tagSection);
      reader = m_cacheReader;
      position = m_tagPos;
    }
    if (!reader || position == 0)
      continue;

    // A negative position counts as 0; cast directly to unsigned it would look like a huge one and
    // end the wait early.
    while (!m_bStop &&
           static_cast<uint64_t>(std::max<int64_t>(reader->GetPosition(), 0)) < position)
      Sleep(20);
    if (m_bStop)
      break;

    auto item = std::make_unique<CFileItem>();
    {
      CScopedLock lock(m_tagSection);
      item->SetTitle(m_tag.title);
      item->SetLabel(m_tag.title);
      // A change that came in meanwhile stays pending.
      if (m_tagPos == position)
        m_tagPos = 0;
    }
    MIVO::MESSAGING::CAppMessenger::Get().PostMsg(AppMsgUpdateCurrentItem, 1, -1, item.release());
  }
}

} // namespace XFILE
