/*
 * Reads, writes and probes remote files over HTTP(S) and FTP through libcurl. Opening a URL turns
 * it into settings, applies them to a session handle and connects a read state, whose loop drives
 * libcurl's multi interface; callbacks put body bytes into the reader's block, a ring or an
 * overflow, in that order. Options go on before request headers, and both before the connect,
 * since applying them resets the handle. Over HTTP a file may hold two read states, so that seeks
 * between two places reuse connections. Existence and stat look-ups use blocking requests instead,
 * and cancels reach the read loop through a shared flag.
 */
#include "filesystem/CurlFile.h"

#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/RingBuffer.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/CurlServices.h"
#include "filesystem/DllLibCurlGlobal.h"
#include "jobs/Job.h"
#include "paths/HttpHeader.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <set>
#include <sys/select.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// libcurl names its handle type CURL, as the URL record is named here.
#define CURL CURL_HANDLE
#include <curl/curl.h>
#undef CURL

using XCURL::g_curlInterface;

namespace XFILE
{

namespace
{
// Indexed by the proxy type of the settings, 0 to 4; both places that set or use the index clamp
// it to that range.
constexpr long ProxyTypes[] = {CURLPROXY_HTTP, CURLPROXY_SOCKS4, CURLPROXY_SOCKS4A,
                               CURLPROXY_SOCKS5, CURLPROXY_SOCKS5_HOSTNAME};
// The longest single wait for socket activity, in milliseconds, so also the longest that a cancel
// can go unseen during one poll.
constexpr unsigned MinimumPollMs = 200;
// Cap of the doubling pause in FillBuffer: 1, 2, 4 and so on to 64, then 100.
constexpr unsigned NoDescriptorSleepMs = 100;
// The wait before a reconnect is slept in steps of this length, with a look at the cancel flag
// between them.
constexpr unsigned CancelSliceMs = 20;

CServiceSnapshot<CurlServices> Services()
{
  return ::GetServices<CurlServices>();
}

// Decides which characters a header name may hold. A space or a colon is refused, as either would
// end the name early in the request line.
bool IsTokenChar(unsigned char c)
{
  return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// Created 0600 before libcurl touches it: the jar holds session cookies.
// Without a cache path it goes to the profile's temp folder, never to
// whatever folder the process was started in.
std::string CookieJar()
{
  std::string cachePath = Services()->getCachePath();
  if (cachePath.empty())
    cachePath = "special://temp/";
  std::string folder = ::GetServices<PathServices>()->translatePath(cachePath);
  // Without a profile folder the cookies stay in memory.
  if (folder.empty() || folder[0] != '/')
    return "";
  const std::string path = PathUtils::AddFileToFolder(folder, "cookies.dat");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0)
  {
    // The mode given to open counts only when the file is created; this also narrows a jar that
    // already existed with wider rights.
    fchmod(fd, 0600);
    close(fd);
  }
  return path;
}

// Hosts already warned about Basic credentials over plain HTTP.
std::mutex g_basicWarningLock;
// Shared by the files of all threads, so it is touched only under g_basicWarningLock. A host stays
// in the set for the life of the process.
std::set<std::string> g_basicWarned;

// Receives libcurl's trace and writes it to the log line by line, with credentials masked first.
// The data is not null-terminated, hence the string built from pointer and size.
int DebugCallback(CURL_HANDLE*, curl_infotype info, char* output, size_t size, void*)
{
  // Body bytes are skipped before anything else: they may be binary and would swamp the log.
  if (info == CURLINFO_DATA_IN || info == CURLINFO_DATA_OUT)
    return 0;
  if (!Services()->getExtraCurlLogging())
    return 0;
  const char* prefix = "";
  switch (info)
  {
    case CURLINFO_TEXT:
      prefix = "TEXT: ";
      break;
    case CURLINFO_HEADER_IN:
      prefix = "HEADER_IN: ";
      break;
    case CURLINFO_HEADER_OUT:
      prefix = "HEADER_OUT: ";
      break;
    case CURLINFO_SSL_DATA_IN:
      prefix = "SSL_DATA_IN: ";
      break;
    case CURLINFO_SSL_DATA_OUT:
      prefix = "SSL_DATA_OUT: ";
      break;
    case CURLINFO_END:
      prefix = "END: ";
      break;
    default:
      break;
  }
  for (std::string line : TextUtils::Split(std::string(output, size), "\r\n"))
  {
    // Header blocks end in an empty line, which would only log a bare prefix.
    if (line.empty())
      continue;
    // Credentials and sessions stay out of the log: HTTP logins and cookies,
    // the FTP password command.
    for (const char* name :
         {"Authorization:", "Proxy-Authorization:", "Cookie:", "Set-Cookie:", "PASS "})
    {
      // The name stays and the rest goes: "Cookie: a=b" becomes "Cookie: ***". "PASS " already
      // ends in a space, so "PASS abc" becomes "PASS ***" without a second one.
      if (TextUtils::StartsWithNoCase(line, name))
        line = std::string(name) + (name[std::strlen(name) - 1] == ' ' ? "***" : " ***");
    }
    // libcurl's own notes on the jar quote the value: "Added cookie a="b" ...".
    const size_t cookie = line.find("cookie ");
    // With no "cookie " in the line the search starts at npos and finds nothing, so the test below
    // needs no special order.
    const size_t value = line.find("=\"", cookie);
    if (info == CURLINFO_TEXT && cookie != std::string::npos && value != std::string::npos)
    {
      // The closing quote is looked for behind the opening one, which is value + 1. Without a
      // closing quote the rest of the line is masked, as the value may be cut off there.
      const size_t end = line.find('"', value + 2);
      line.replace(value + 2, end == std::string::npos ? std::string::npos : end - value - 2,
                   "***");
    }
    CLog::Log(LOGDEBUG, "Curl::Debug - %s%s", prefix, line.c_str());
  }
  return 0;
}

// Ends the transfer of a job that its manager cancelled, also one waiting
// inside a single call of libcurl's on a server that sends nothing.
int EndWhenJobCancelled(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
  // A non-zero answer makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
  return CJob::CancelledOnThisThread() ? 1 : 0;
}

// Aborts a GET once its body begins: the header is all Stat wants.
int AbortOnBody(void* data, curl_off_t total, curl_off_t now, curl_off_t upTotal, curl_off_t up)
{
  // The counter is of body bytes received, so headers alone do not trigger the abort. Stat tells
  // this abort from a cancelled job's by asking the job again.
  return now > 0 ? 1 : EndWhenJobCancelled(data, total, now, upTotal, up);
}

size_t DiscardBody(char*, size_t size, size_t count, void*)
{
  // Claims the whole delivery as consumed; any smaller number would make libcurl fail the transfer
  // with a write error.
  return size * count;
}
} // namespace

// ---- read state ----

class CCurlFile::CReadState
{
public:
  // Holds a reference to the file's flag, not a copy, so one Cancel reaches both states of a file.
  // The file must outlive its states.
  explicit CReadState(const std::atomic<bool>& cancelled) : m_cancelled(cancelled) {}
  ~CReadState()
  {
    // The easy handle has to leave the multi handle, and the lists have to be freed, before the
    // session is handed back for others to use.
    Disconnect();
    if (m_easyHandle)
      g_curlInterface.ReleaseSession(&m_easyHandle, m_multiHandle ? &m_multiHandle : nullptr);
  }
  CReadState(const CReadState&) = delete;
  CReadState& operator=(const CReadState&) = delete;

  // Starts a transfer at m_filePos and answers the response code, 0 when the server sent none, or
  // -1. The options must already be on the handle.
  int Connect(unsigned int size);
  void Disconnect();
  // Drives the transfer until want bytes are there, the ring is full or the transfer ends; false
  // means failure or cancel.
  bool FillBuffer(unsigned int want);
  // The file's Cancel, or the cancel of the job reading on this thread.
  bool Cancelled() const { return m_cancelled || CJob::CancelledOnThisThread(); }
  // Bytes read, 0 at the end, or -1 on a failure with nothing delivered.
  ssize_t Read(void* buffer, size_t size);
  bool ReadString(char* line, int length);
  // Moves forward within what is buffered or about to arrive. False tells the file that a new
  // request is needed.
  bool Seek(int64_t pos);
  void SetResume();
  void Reconnect();

  size_t WriteCallback(char* buffer, size_t size, size_t nitems);
  size_t HeaderCallback(char* buffer, size_t size, size_t nitems);
  size_t ReadCallback(char* buffer, size_t size, size_t nitems);

  // Borrowed from g_curlInterface and given back in the destructor; Disconnect keeps it for the
  // next transfer.
  CURL_HANDLE* m_easyHandle = nullptr;
  CURLM* m_multiHandle = nullptr;
  // Three times the size passed to Connect. It holds the bytes that follow those in m_target and
  // come before those in m_overflow.
  CRingBuffer m_buffer;
  unsigned int m_bufferSize = 0;
  // What libcurl delivered beyond the ring's room; read from m_overflowAt.
  std::vector<char> m_overflow;
  // Bytes before this offset have been taken already. It is at most the size of m_overflow, and
  // goes back to 0 when all are taken.
  size_t m_overflowAt = 0;
  // While a read waits for data with nothing buffered, the write callback
  // copies straight into the reader's block (for the file cache: its ring).
  char* m_target = nullptr;
  // Size of the reader's block behind m_target; 0 outside of Read.
  size_t m_targetRoom = 0;
  size_t m_targetFilled = 0;
  int m_stillRunning = 0;
  const std::atomic<bool>& m_cancelled;
  // For a download the size of the whole file, with 0 for unknown. For an upload the size of the
  // block that Write is sending.
  int64_t m_fileSize = 0;
  // For a download the file position of the next byte the reader gets, which is also where a
  // reconnect resumes. For an upload the offset within the block being sent.
  int64_t m_filePos = 0;
  // True from Connect until the first body byte. It separates a server that refuses the request
  // from a transfer that broke on the way.
  bool m_bFirstLoop = true;
  // Set by ReadCallback once the block is used up; Write's loop ends on it.
  bool m_isPaused = false;
  // Whether a request from position 0 carries the range "0-". Cleared when the server refuses that
  // range or when a real offset is sent instead.
  bool m_sendRange = true;
  // A broken transfer may be taken up again at its position. An FTP
  // listing cannot: the server would send it again from its start, and one
  // that always breaks off would be fetched for ever.
  bool m_resumable = true;
  // The transfer finished cleanly; what is buffered is all there is.
  bool m_done = false;
  // The transfer failed for good: reads answer -1, not the end.
  bool m_failed = false;
  // A broken transfer is to be taken up again at the position.
  bool m_reconnectPending = false;
  // The last read failed because of a cancel.
  bool m_cutByCancel = false;
  // The next pause while libcurl has no descriptor to wait on.
  unsigned m_idlePauseMs = 1;
  // The caller's block during Write; not owned, and read only while Write runs.
  const char* m_readBuffer = nullptr;
  CHttpHeader m_httpheader;
  // libcurl keeps the pointer to this list and does not copy it, so the state owns it until the
  // transfer is over.
  curl_slist* m_curlHeaderList = nullptr;
  curl_slist* m_curlAliasList = nullptr;
  // The handle that was given the cookie file.
  CURL_HANDLE* m_cookieHandle = nullptr;

private:
  // Moves the front of the overflow into the ring, as far as there is room.
  void DrainOverflow();
  size_t OverflowSize() const { return m_overflow.size() - m_overflowAt; }
  void ClearOverflow();
  // What FillBuffer counts as filled: the overflow is moved to the ring first.
  size_t Buffered() { return m_buffer.GetMaxReadSize() + m_targetFilled; }
};

// libcurl calls through C function pointers. The user pointer is the state that ApplyCommonOptions
// set as the handle's write, read and header data, so each handle feeds its own state.
extern "C"
{
  static size_t write_callback(char* buffer, size_t size, size_t nitems, void* userp)
  {
    return static_cast<CCurlFile::CReadState*>(userp)->WriteCallback(buffer, size, nitems);
  }
  static size_t header_callback(char* buffer, size_t size, size_t nitems, void* userp)
  {
    return static_cast<CCurlFile::CReadState*>(userp)->HeaderCallback(buffer, size, nitems);
  }
  static size_t read_callback(char* buffer, size_t size, size_t nitems, void* userp)
  {
    return static_cast<CCurlFile::CReadState*>(userp)->ReadCallback(buffer, size, nitems);
  }
}

// Called once per header line. The lines come without a terminating null, so the length is taken
// from the arguments.
size_t CCurlFile::CReadState::HeaderCallback(char* buffer, size_t size, size_t nitems)
{
  std::string line(buffer, size * nitems);
  // A null that the server itself sent at the end of the line would otherwise become part of the
  // header's value.
  if (!line.empty() && line.back() == '\0')
    line.pop_back();
  m_httpheader.Parse(line);
  return size * nitems;
}

// Feeds an upload from the block given to Write. It either hands over bytes, pauses the upload
// until the next block, or ends it.
size_t CCurlFile::CReadState::ReadCallback(char* buffer, size_t size, size_t nitems)
{
  // An empty block is the end of the upload: 0 tells libcurl that no more data follows. Close
  // relies on this with its Write(nullptr, 0).
  if (m_fileSize == 0)
    return 0;
  if (m_filePos >= m_fileSize)
  {
    // The block is used up but the file may go on. Answering 0 here would end the upload after the
    // first Write; the pause keeps the connection open until the next one lifts it.
    m_isPaused = true;
    return CURL_READFUNC_PAUSE;
  }
  const int64_t count = std::min<int64_t>(static_cast<int64_t>(size * nitems),
                                          m_fileSize - m_filePos);
  std::memcpy(buffer, m_readBuffer + m_filePos, static_cast<size_t>(count));
  m_filePos += count;
  return static_cast<size_t>(count);
}

void CCurlFile::CReadState::ClearOverflow()
{
  m_overflow.clear();
  m_overflowAt = 0;
}

void CCurlFile::CReadState::DrainOverflow()
{
  // The smaller of the ring's room and what is left in the overflow: with 4096 bytes free and
  // 10000 waiting, 4096 move and 5904 stay.
  const unsigned int amount = static_cast<unsigned int>(
      std::min<size_t>(m_buffer.GetMaxWriteSize(), OverflowSize()));
  if (amount == 0 || !m_buffer.WriteData(m_overflow.data() + m_overflowAt, amount))
    return;
  // Taken by an offset: erasing the front would move the rest every time.
  m_overflowAt += amount;
  if (m_overflowAt == m_overflow.size())
    ClearOverflow();
}

// Takes in a delivery of body bytes and keeps them in file order across three places: reader's
// block, ring, overflow. Anything but the full amount as an answer makes libcurl fail the
// transfer.
size_t CCurlFile::CReadState::WriteCallback(char* buffer, size_t size, size_t nitems)
{
  const size_t amount = size * nitems;
  // Body bytes have come: a transfer that breaks from now on is resumed, also
  // when libcurl delivers them and the break in one call.
  if (amount > 0)
    m_bFirstLoop = false;

  // Into the waiting reader's block first: nothing is buffered ahead of it.
  size_t taken = 0;
  if (m_target && m_buffer.GetMaxReadSize() == 0 && OverflowSize() == 0)
  {
    // With 16384 bytes delivered and 10000 free in the block, 10000 go there and the other 6384 on
    // to the ring.
    taken = std::min(amount, m_targetRoom - m_targetFilled);
    std::memcpy(m_target + m_targetFilled, buffer, taken);
    m_targetFilled += taken;
    if (taken == amount)
      return amount;
  }

  if (OverflowSize() > 0)
  {
    // Older bytes waiting in the overflow come before this delivery, so they move to the ring
    // first.
    const unsigned int move = static_cast<unsigned int>(
        std::min<size_t>(m_buffer.GetMaxWriteSize(), OverflowSize()));
    if (move > 0)
    {
      if (!m_buffer.WriteData(m_overflow.data() + m_overflowAt, move))
      {
        CLog::Log(LOGERROR, "CCurlFile::WriteCallback - Unable to write to buffer - what's up?");
        return 0;
      }
      m_overflowAt += move;
      if (m_overflowAt == m_overflow.size())
        ClearOverflow();
    }
  }

  const size_t rest = amount - taken;
  // While an overflow is left, new bytes must queue behind it, so none go straight to the ring.
  // Otherwise the ring takes what fits: of 6384 bytes with room for 4096, the last 2288 become the
  // overflow.
  const unsigned int direct = static_cast<unsigned int>(
      std::min<size_t>(m_buffer.GetMaxWriteSize(), OverflowSize() > 0 ? 0 : rest));
  if (direct > 0 && !m_buffer.WriteData(buffer + taken, direct))
  {
    CLog::Log(LOGERROR,
              "CCurlFile::WriteCallback - Unable to write to buffer with %i bytes - what's up?",
              static_cast<int>(direct));
    return 0;
  }
  // libcurl's delivery never blocks: what does not fit waits here.
  if (rest > direct)
  {
    // An exception must not travel through libcurl's C frames; a failed allocation ends the
    // transfer instead.
    try
    {
      m_overflow.insert(m_overflow.end(), buffer + taken + direct, buffer + amount);
    }
    catch (const std::bad_alloc&)
    {
      CLog::Log(
          LOGWARNING,
          "CCurlFile::WriteCallback - Failed to grow overflow buffer from %i bytes to %i bytes",
          static_cast<int>(OverflowSize()), static_cast<int>(OverflowSize() + rest - direct));
      return 0;
    }
  }
  return amount;
}

// Sets the start of the next request from m_filePos. From 0 it may ask for "0-", which a server
// without range support can refuse; from elsewhere the offset alone says where to begin.
void CCurlFile::CReadState::SetResume()
{
  if (!m_sendRange || m_filePos != 0)
  {
    // The range is cleared because an earlier request may have left one on the handle, and it
    // would compete with the resume offset.
    curl_easy_setopt(m_easyHandle, CURLOPT_RANGE, nullptr);
    m_sendRange = false;
  }
  else
  {
    curl_easy_setopt(m_easyHandle, CURLOPT_RANGE, "0-");
  }
  // Set for position 0 as well, so that an offset from a previous request does not linger.
  curl_easy_setopt(m_easyHandle, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(m_filePos));
}

// Takes up a broken transfer at m_filePos. The handle must have been removed from the multi handle
// first: adding it again is what starts the new request.
void CCurlFile::CReadState::Reconnect()
{
  m_reconnectPending = false;
  SetResume();
  curl_multi_add_handle(m_multiHandle, m_easyHandle);
}

int CCurlFile::CReadState::Connect(unsigned int size)
{
  if (m_filePos != 0)
    CLog::Log(LOGDEBUG, "CurlFile::CReadState::Connect - Resume from position %lld",
              static_cast<long long>(m_filePos));

  SetResume();
  curl_multi_add_handle(m_multiHandle, m_easyHandle);

  m_bufferSize = size;
  // The ring is made anew for each request, so no byte of an earlier position is left in it.
  m_buffer.Destroy();
  m_buffer.Create(size * 3);
  m_httpheader.Clear();
  // Assumed running until libcurl says otherwise, as nothing has been performed yet.
  m_stillRunning = 1;
  m_bFirstLoop = true;
  m_done = false;
  m_failed = false;
  m_reconnectPending = false;
  m_cutByCancel = false;

  // One body byte is enough: by then the headers are complete and the length is known. An empty
  // body that ends cleanly succeeds too.
  if (FillBuffer(1))
  {
    // libcurl reports the length of this answer, not of the file: a request from 1000 that is
    // answered with 4000 bytes means a file of 5000. An unknown length is -1 and adds nothing.
    curl_off_t length = -1;
    if (curl_easy_getinfo(m_easyHandle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
      m_fileSize = m_filePos + std::max<curl_off_t>(length, 0);
  }

  // Asked even when the fill failed, so that a refusal such as 404 reaches the caller as its
  // number.
  long response = 0;
  if (curl_easy_getinfo(m_easyHandle, CURLINFO_RESPONSE_CODE, &response) == CURLE_OK)
    return static_cast<int>(response);
  return -1;
}

// Ends the transfer and forgets its data and position, but keeps the session for another request.
// The parsed headers and m_failed also stay readable afterwards.
void CCurlFile::CReadState::Disconnect()
{
  // Comes before the lists are freed, because a transfer still under way may read them.
  if (m_multiHandle && m_easyHandle)
    curl_multi_remove_handle(m_multiHandle, m_easyHandle);
  m_buffer.Clear();
  ClearOverflow();
  // clear leaves the capacity in place, and a slow reader may have let the overflow grow large.
  m_overflow.shrink_to_fit();
  m_fileSize = 0;
  m_filePos = 0;
  m_bufferSize = 0;
  m_readBuffer = nullptr;
  m_done = false;
  m_reconnectPending = false;
  if (m_curlHeaderList)
    curl_slist_free_all(m_curlHeaderList);
  m_curlHeaderList = nullptr;
  if (m_curlAliasList)
    curl_slist_free_all(m_curlAliasList);
  m_curlAliasList = nullptr;
}

// The loop behind all reading. True does not promise want bytes: a full ring, a clean end or a
// transfer that stopped with some data left also answer true, so callers look at what is there.
bool CCurlFile::CReadState::FillBuffer(unsigned int want)
{
  int retry = 0;
  // Raised by 1000 before each wait, so the first retry follows at once, the second after one
  // second and the third after two.
  int delay = -1000;
  const int retries = Services()->getRetries();

  while (true)
  {
    // Asked before the cancel, so bytes that have already arrived still satisfy a read.
    if (Buffered() >= want || m_buffer.GetMaxWriteSize() == 0)
      return true;
    if (Cancelled())
    {
      // Both flags are set together, so that the next call can tell this failure from a real one
      // and go on reading.
      m_failed = m_cutByCancel = true;
      return false;
    }
    // The failure was the cancel's, not the transfer's.
    if (m_cutByCancel)
      m_failed = m_cutByCancel = false;
    if (m_reconnectPending)
      Reconnect();
    if (OverflowSize() > 0)
    {
      // The ring has room here, or the first test would have returned, so the loop comes round
      // with more buffered.
      DrainOverflow();
      continue;
    }
    // Only after the overflow has been drained: the transfer may be over while its last bytes
    // still wait there.
    if (m_done)
      return true;

    // The callbacks run inside this call, on this thread, and fill the block, the ring or the
    // overflow. The state therefore needs no lock of its own.
    const CURLMcode result = curl_multi_perform(m_multiHandle, &m_stillRunning);
    if (m_stillRunning)
    {
      if (m_bFirstLoop && Buffered() > 0)
        m_bFirstLoop = false;
      // Older libcurl versions answer this to ask for another call at once, without a wait.
      if (result == CURLM_CALL_MULTI_PERFORM)
        continue;
      if (result != CURLM_OK)
      {
        CLog::Log(LOGERROR, "CCurlFile::FillBuffer - Multi perform failed with code %d, aborting",
                  static_cast<int>(result));
        m_failed = true;
        return false;
      }
      // Never libcurl's longer timers (a second while a transfer stalls): a
      // cancel from another thread is seen within this.
      const long timeout = MinimumPollMs;
      // Without a descriptor (a data connection that libcurl has yet to
      // start) a poll would sleep the whole time-out, and libcurl starts it
      // only when called again.
      fd_set readable;
      fd_set writable;
      fd_set failed;
      FD_ZERO(&readable);
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      int highest = -1;
      if (curl_multi_fdset(m_multiHandle, &readable, &writable, &failed, &highest) == CURLM_OK &&
          highest == -1)
      {
        // libcurl's timers say nothing of when the descriptor comes (its
        // time-outs are seconds): short pauses first, as it mostly comes at
        // once, growing to the longest while it does not.
        std::this_thread::sleep_for(std::chrono::milliseconds(m_idlePauseMs));
        // Doubles towards the cap while nothing turns up; the first descriptor sets it back to 1.
        m_idlePauseMs = std::min(m_idlePauseMs * 2, NoDescriptorSleepMs);
        continue;
      }
      m_idlePauseMs = 1;
      // poll, unlike select, has no limit on descriptor numbers.
      if (curl_multi_poll(m_multiHandle, nullptr, 0, static_cast<int>(timeout), nullptr) !=
          CURLM_OK)
      {
        CLog::Log(LOGERROR, "CCurlFile::FillBuffer - Failed with socket error:%s", strerror(errno));
        m_failed = true;
        return false;
      }
      continue;
    }

    if (result != CURLM_OK)
    {
      m_failed = true;
      return false;
    }
    // What came before the end is handed out first. The transfer's result stays queued in the
    // multi handle and is read by a later call, once the buffer is empty; a break is thus handled
    // when the reader stands exactly where the data stops.
    if (Buffered() > 0)
      return true;

    bool finished = false;
    bool retryable = false;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_multiHandle, &queued))
    {
      if (msg->msg != CURLMSG_DONE)
        continue;
      finished = true;
      const CURLcode code = msg->data.result;
      if (code == CURLE_OK)
      {
        // A clean end with nothing buffered: true with no bytes is how Read comes to answer 0.
        m_done = true;
        return true;
      }
      long httpCode = 0;
      if (code == CURLE_HTTP_RETURNED_ERROR)
      {
        // A 404 is a plain answer to whether a file is there and is not logged as an error.
        if (curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &httpCode) == CURLE_OK &&
            httpCode != 404)
          CLog::Log(LOGERROR, "CCurlFile::FillBuffer - Failed: HTTP returned error %ld", httpCode);
      }
      else
      {
        CLog::Log(LOGERROR, "CCurlFile::FillBuffer - Failed: %s(%d)", curl_easy_strerror(code),
                  static_cast<int>(code));
      }

      // Only breaks of the connection are taken up again, and only after body bytes have come. A
      // server that cannot be reached at all fails straight away.
      if ((code == CURLE_COULDNT_CONNECT || code == CURLE_PARTIAL_FILE ||
           code == CURLE_OPERATION_TIMEDOUT || code == CURLE_RECV_ERROR) &&
          !m_bFirstLoop && m_resumable)
      {
        retryable = true;
      }
      else if ((code == CURLE_HTTP_RANGE_ERROR || httpCode == 416 || httpCode == 406) &&
               m_bFirstLoop && m_filePos == 0 && m_sendRange)
      {
        // The server refuses the probing range: once more without it.
        m_sendRange = false;
        retryable = true;
      }
      else
      {
        m_failed = true;
        return false;
      }
    }
    // No transfer is running, yet no result or none worth a retry was reported, so more looping
    // could not bring data.
    if (!finished || !retryable)
    {
      m_failed = true;
      return false;
    }

    // A handle must be taken out before Reconnect can add it again as a new request.
    curl_multi_remove_handle(m_multiHandle, m_easyHandle);
    // The new request starts at m_filePos, so nothing received earlier may stay ahead of its
    // bytes.
    m_buffer.Clear();
    ClearOverflow();
    ++retry;
    delay += 1000;
    // With two retries allowed, the third break within one call gives up. The count starts afresh
    // with each call, so a long file may break more often than that in all.
    if (retry > retries)
    {
      CLog::Log(LOGERROR, "CCurlFile::FillBuffer - Reconnect failed!");
      m_fileSize = 0;
      m_filePos = 0;
      m_bufferSize = 0;
      m_failed = true;
      return false;
    }
    CLog::Log(LOGNOTICE, "CCurlFile::FillBuffer - Reconnect, (re)try %i", retry);
    // steady_clock, so that a change of the system time neither cuts the wait short nor draws it
    // out.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
    while (!Cancelled() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(CancelSliceMs));
    // A cancelled reader is not reconnected for; its next read is.
    m_reconnectPending = true;
    if (Cancelled())
    {
      // The reconnect stays pending across this return, so the next fill resumes at the same
      // position.
      m_failed = m_cutByCancel = true;
      return false;
    }
    Reconnect();
  }
}

// Serves a read from up to three places in file order: the transfer writing into the block
// directly, then the ring, then the overflow. A short count is normal and does not mean the end.
ssize_t CCurlFile::CReadState::Read(void* buffer, size_t size)
{
  char* const out = static_cast<char*>(buffer);
  size_t n = 0;
  // The direct way is open only with nothing buffered, as new bytes would otherwise overtake older
  // ones. At a known end no fill is started and the read answers 0.
  if (Buffered() == 0 && OverflowSize() == 0 && (m_fileSize == 0 || m_filePos < m_fileSize))
  {
    // The transfer writes into the block itself; what does not fit is buffered.
    m_target = out;
    m_targetRoom = size;
    m_targetFilled = 0;
    const bool filled = FillBuffer(1);
    // While the transfer delivers at once the block takes more: a fast
    // stream costs a read per block, not one per delivery of libcurl's.
    while (filled && m_stillRunning && m_targetFilled > 0 && m_targetFilled < m_targetRoom &&
           !Cancelled())
    {
      // One more perform without waiting. When it adds nothing the network has no more ready, and
      // the read returns what it has.
      const size_t before = m_targetFilled;
      if (curl_multi_perform(m_multiHandle, &m_stillRunning) != CURLM_OK ||
          m_targetFilled == before)
        break;
    }
    n = m_targetFilled;
    // The block belongs to the caller and may be gone after this read, while a later perform, such
    // as one started by a seek, can still deliver bytes.
    m_target = nullptr;
    m_targetRoom = 0;
    m_targetFilled = 0;
    // Bytes that came before a failure are still the file's; the next read
    // meets the failure.
    if (!filled && n == 0)
      return -1;
  }
  const unsigned int buffered = static_cast<unsigned int>(
      std::min<size_t>(size - n, m_buffer.GetMaxReadSize()));
  if (buffered > 0 && !m_buffer.ReadData(out + n, buffered))
    return -1;
  n += buffered;
  // The overflow follows the ring's bytes: taken once the ring is empty.
  if (n < size && m_buffer.GetMaxReadSize() == 0 && OverflowSize() > 0)
  {
    // Example: 600 bytes wanted, 300 in the ring and 500 in the overflow. The ring gives its 300,
    // the overflow another 300, and 200 stay behind the offset.
    const size_t spill = std::min(size - n, OverflowSize());
    std::memcpy(out + n, m_overflow.data() + m_overflowAt, spill);
    m_overflowAt += spill;
    if (m_overflowAt == m_overflow.size())
      ClearOverflow();
    n += spill;
  }
  // Counts only what the reader got, not what is buffered, so that a reconnect asks for the right
  // byte.
  m_filePos += static_cast<int64_t>(n);
  return static_cast<ssize_t>(n);
}

// Reads one line, keeping its newline, into at most length - 1 characters plus the terminating
// null. False means that nothing was read.
bool CCurlFile::CReadState::ReadString(char* line, int length)
{
  if (length <= 0)
    return false;
  if (m_fileSize == 0 || m_filePos < m_fileSize)
  {
    // Asks for a whole line's worth, as the place of the newline is unknown. On a slow stream it
    // therefore waits until length bytes are there, the ring is full or the transfer ends.
    if (!FillBuffer(static_cast<unsigned int>(length)))
      return false;
  }

  unsigned int n = std::min<unsigned int>(static_cast<unsigned int>(length),
                                          m_buffer.GetMaxReadSize());
  // Nothing is left and nothing more is coming. With a known size this point lies before the end
  // of the file, so the loss is logged.
  if (!m_stillRunning && n == 0 && (m_fileSize == 0 || m_fileSize != m_filePos))
  {
    if (m_fileSize != 0)
      CLog::Log(LOGWARNING,
                "%s - Transfer ended before entire file was retrieved pos %lld, size %lld",
                "XFILE::CCurlFile::CReadState::ReadString", static_cast<long long>(m_filePos),
                static_cast<long long>(m_fileSize));
    return false;
  }

  char* out = line;
  // Taken byte by byte, so that what follows the newline stays buffered. With length 5, "abcdefg"
  // and a newline come out as "abcd", then as "efg" with the newline.
  while (n > 0 && out - line < length - 1)
  {
    if (!m_buffer.ReadData(out, 1))
      break;
    --n;
    if (*out++ == '\n')
      break;
  }
  *out = '\0';
  m_filePos += out - line;
  return out != line;
}

// Tries to reach pos without a new request. A step backwards answers false and leaves the state
// untouched.
bool CCurlFile::CReadState::Seek(int64_t pos)
{
  if (pos == m_filePos)
    return true;
  // SkipBytes takes an int, hence the bound before the cast. It answers false when the ring does
  // not reach that far.
  const int64_t ahead = pos - m_filePos;
  if (ahead > 0 && ahead < INT_MAX && m_buffer.SkipBytes(static_cast<int>(ahead)))
  {
    m_filePos = pos;
    return true;
  }
  // Within one buffer size ahead, reading on and dropping the bytes between replaces a new
  // request.
  if (pos > m_filePos && pos < m_filePos + m_bufferSize)
  {
    // From 1000 with 200 bytes stored to 5000: the 200 are passed, the position becomes 1200, the
    // ring is filled and another 3800 are skipped.
    const int stored = static_cast<int>(m_buffer.GetMaxReadSize());
    m_filePos += stored;
    m_buffer.SkipBytes(stored);
    if (FillBuffer(m_bufferSize))
    {
      if (m_buffer.SkipBytes(static_cast<int>(pos - m_filePos)))
      {
        m_filePos = pos;
        return true;
      }
      CLog::Log(LOGERROR, "%s - Failed to skip to position after having filled buffer",
                "XFILE::CCurlFile::CReadState::Seek");
      // A negative skip steps back over the bytes passed above, so that a failed seek leaves
      // position and ring matching each other.
      if (!m_buffer.SkipBytes(-stored))
        CLog::Log(LOGERROR, "%s - Failed to restore position after failed seek",
                  "XFILE::CCurlFile::CReadState::Seek");
      else
        m_filePos -= stored;
      return false;
    }
    if (!m_buffer.SkipBytes(-stored))
      CLog::Log(LOGERROR, "%s - Failed to restore position after failed fill",
                "XFILE::CCurlFile::CReadState::Seek");
    else
      m_filePos -= stored;
    return false;
  }
  return false;
}

// ---- file ----

CCurlFile::CCurlFile() : m_acceptCharset("UTF-8,*;q=0.8")
{
  // Paired with the Unload in the destructor; it comes before the state, which needs the interface
  // for its session.
  g_curlInterface.Load();
  m_state = std::make_unique<CReadState>(m_cancelled);
}

// The order matters: Close may still finish an upload, the states hand their sessions back as they
// go, and only then may the interface be unloaded.
CCurlFile::~CCurlFile()
{
  Close();
  m_state.reset();
  m_oldState.reset();
  g_curlInterface.Unload();
}

// Refers into the current state. A seek can swap that state, so the reference should not be kept
// across one.
const CHttpHeader& CCurlFile::GetHttpHeader() const
{
  return m_state->m_httpheader;
}

// Only sets the atomic flag, so another thread may call it during a read. It holds until Reset;
// until then, reads that find nothing buffered fail.
void CCurlFile::Cancel()
{
  m_cancelled = true;
}

void CCurlFile::Reset()
{
  m_cancelled = false;
}

// One value per name: setting a name again replaces it. Headers go out with the next request, as a
// running one has its list already.
void CCurlFile::SetRequestHeader(const std::string& header, const std::string& value)
{
  m_requestheaders[header] = value;
}

void CCurlFile::SetRequestHeader(const std::string& header, long value)
{
  m_requestheaders[header] = TextUtils::Format("%ld", value);
}

bool CCurlFile::IsValidHeader(const std::string& name, const std::string& value)
{
  if (name.empty())
    return false;
  for (const char c : name)
  {
    if (!IsTokenChar(static_cast<unsigned char>(c)))
      return false;
  }
  // The explicit length keeps the null in the set. A line break in a value would start a further
  // header line, so a value such as "a", CR, LF, "X: y" is refused.
  return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

CURL CCurlFile::WithoutUntrustedOptions(const CURL& url)
{
  // Options are removed from a copy while the loop walks the original, so the removal does not
  // disturb the iteration. Names are compared in lower case, as ParseAndCorrectUrl does.
  CURL result(url);
  for (const auto& [name, value] : url.GetProtocolOptions())
  {
    std::string lower = name;
    TextUtils::ToLower(lower);
    if (lower == "httpproxy")
      result.RemoveProtocolOption(name);
  }
  return result;
}

// Splits a URL into what libcurl is to fetch, m_url, and the settings carried in its protocol
// options, which go to members. It must run before ApplyCommonOptions, which reads those members.
void CCurlFile::ParseAndCorrectUrl(CURL& url2)
{
  url2.SetProtocol(url2.GetTranslatedProtocol());

  if (url2.IsProtocol("ftp") || url2.IsProtocol("ftps"))
  {
    if (!url2.GetOptions().empty())
    {
      CLog::Log(LOGWARNING,
                "%s: ftp url option is deprecated, please switch to use protocol option (change "
                "'?' to '|'), url: [%s]",
                "XFILE::CCurlFile::ParseAndCorrectUrl", url2.GetRedacted().c_str());
      // substr(1) drops the leading '?'; the rest is then read like options given after '|'.
      url2.SetProtocolOptions(url2.GetOptions().substr(1));
      url2.SetOptions("");
    }

    std::string filename = url2.GetFileName();
    // Back into the charset that the listing read the server's name in.
    if (url2.GetProtocolOption("utf8") == "0")
      CCharsetConverter::Utf8ToGuiCharset(filename);
    std::vector<std::string> pieces;
    TextUtils::Tokenize(filename, pieces, "/");
    std::string encoded;
    // Encoded piece by piece, so that the slashes between the pieces stay separators.
    for (const std::string& piece : pieces)
    {
      if (!encoded.empty())
        encoded += "/";
      encoded += CURL::Encode(piece);
    }
    // The split loses a trailing slash, yet it is what marks a folder for Open and Exists.
    if (!filename.empty() && filename.back() == '/')
      encoded += "/";
    url2.SetFileName(encoded);

    // Cleared first, as one object may serve several URLs in turn and must not carry the last
    // one's mode over.
    m_ftpauth.clear();
    if (url2.HasProtocolOption("auth"))
    {
      m_ftpauth = url2.GetProtocolOption("auth");
      TextUtils::ToLower(m_ftpauth);
      if (m_ftpauth.empty())
        m_ftpauth = "any";
    }
    m_ftpport.clear();
    if (url2.HasProtocolOption("active"))
    {
      m_ftpport = url2.GetProtocolOption("active");
      // For libcurl "-" means active mode from the machine's default address.
      if (m_ftpport.empty())
        m_ftpport = "-";
    }
    m_ftppasvip = url2.HasProtocolOption("pasvip") && url2.GetProtocolOption("pasvip") != "0";
  }
  else if (url2.IsProtocol("http") || url2.IsProtocol("https"))
  {
    const CurlProxySettings proxy = Services()->getProxySettings();
    // The general setting fills in only where no proxy is set yet. An httpproxy option is read
    // further down and replaces it.
    if (proxy.use && !proxy.server.empty() && proxy.port > 0 && m_proxy.empty())
    {
      m_proxy = proxy.server + TextUtils::Format(":%d", proxy.port);
      if (!proxy.user.empty() && m_proxyuserpass.empty())
        m_proxyuserpass = proxy.user + ":" + proxy.password;
      m_proxytype = std::clamp(proxy.type, 0, 4);
      CLog::Log(LOGDEBUG, "Using proxy %s, type %d", m_proxy.c_str(),
                static_cast<int>(ProxyTypes[m_proxytype]));
    }

    m_username = url2.GetUserName();
    m_password = url2.GetPassWord();

    // Known names, compared in lower case, become settings; any other name is sent to the server
    // as a request header, in its original spelling.
    for (const auto& [key, variant] : url2.GetProtocolOptions())
    {
      std::string name = key;
      TextUtils::ToLower(name);
      const std::string value = variant.asString();
      if (name == "auth")
      {
        m_httpauth = value;
        TextUtils::ToLower(m_httpauth);
        if (m_httpauth.empty())
          m_httpauth = "any";
      }
      else if (name == "referer")
        m_referer = value;
      else if (name == "user-agent")
        m_userAgent = value;
      else if (name == "cookie")
        m_cookie = value;
      else if (name == "encoding")
        m_acceptencoding = value;
      else if (name == "noshout" && value == "true")
        m_skipshout = true;
      else if (name == "seekable" && value == "0")
        m_seekable = false;
      else if (name == "accept-charset")
        m_acceptCharset = value;
      else if (name == "httpproxy")
      {
        const CURL proxyUrl(value);
        m_proxy = proxyUrl.GetWithoutUserDetails();
        // Takes the place of the general proxy's login as well, so that login is not sent to the
        // proxy named by the URL.
        m_proxyuserpass = proxyUrl.GetUserName();
        if (!proxyUrl.GetPassWord().empty())
          m_proxyuserpass += ":" + proxyUrl.GetPassWord();
        m_proxytype = 0;
        CLog::Log(LOGDEBUG, "Overriding proxy from URL parameter: %s, type %d", m_proxy.c_str(), 0);
      }
      else if (name == "sslcipherlist")
        m_cipherlist = value;
      else if (name == "connection-timeout")
        m_connecttimeout = std::atoi(value.c_str());
      else if (name == "seekable" || name == "noshout")
        continue;
      else if (IsValidHeader(key, value))
        SetRequestHeader(key, value);
      else
        CLog::Log(LOGWARNING,
                  "CCurlFile::ParseAndCorrectUrl - dropped the request header '%s': "
                  "not a valid header",
                  key.c_str());
    }

    // Without a method asked for, libcurl picks what the server offers, so a
    // password goes as Basic only when nothing better is there.
    if (m_httpauth.empty() && !m_username.empty())
      m_httpauth = "any";
  }

  // The options are for this program, not the server, so they go before the address is built.
  url2.SetProtocolOptions("");
  // With both parts known the login travels through CURLOPT_USERPWD and is kept out of m_url. With
  // only one of them the URL keeps its user details, and libcurl reads them from there.
  if (!m_username.empty() && !m_password.empty())
    m_url = url2.GetWithoutUserDetails();
  else
    m_url = url2.Get();
}

// Puts every setting on the handle from scratch. Whatever a caller sets beyond these, such as a
// missing body or an upload, must come afterwards, because the reset wipes it.
void CCurlFile::ApplyCommonOptions(CReadState* state)
{
  CURL_HANDLE* h = state->m_easyHandle;
  const auto services = Services();
  // Clears the options but keeps the handle's live connections and cookies, which is what makes
  // reusing a session worthwhile.
  curl_easy_reset(h);

  curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, DebugCallback);
  curl_easy_setopt(h, CURLOPT_VERBOSE, services->getLogLevel() >= 1 ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, state);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_callback);
  curl_easy_setopt(h, CURLOPT_READDATA, state);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, read_callback);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, EndWhenJobCancelled);
  // libcurl calls the progress function only with NOPROGRESS off; without this a cancelled job
  // would not be noticed inside a blocking request.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

  if (!m_username.empty() && !m_password.empty())
    curl_easy_setopt(h, CURLOPT_USERPWD, (m_username + ":" + m_password).c_str());

  curl_easy_setopt(h, CURLOPT_HEADERDATA, state);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, header_callback);
  curl_easy_setopt(h, CURLOPT_HEADER, 0L);
  curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 0L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, m_followRedirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  // A request made over TLS stays there: a redirect must not hand the rest
  // of the transfer (a package, a password) to plain HTTP.
  if (TextUtils::StartsWithNoCase(m_url, "https://"))
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");

  const std::string jar = CookieJar();
  // The jar's lines go in once per handle (its cookies stay across resets).
  // Not as CURLOPT_COOKIEFILE: libcurl keeps that name in a list it does not
  // free with the handle.
  if (state->m_cookieHandle != h)
  {
    // An empty or unreadable path leaves the stream failed, and the loop simply does not run.
    std::ifstream in(jar);
    std::string line;
    while (std::getline(in, line))
    {
      // In this file format '#' starts a comment, except for the "#HttpOnly_" prefix, which marks
      // a real cookie.
      if (!line.empty() && (line[0] != '#' || TextUtils::StartsWith(line, "#HttpOnly_")))
        curl_easy_setopt(h, CURLOPT_COOKIELIST, line.c_str());
    }
    // A cookie that has already expired switches the engine on, also for an
    // empty jar, and is dropped at once.
    curl_easy_setopt(h, CURLOPT_COOKIELIST,
                     "Set-Cookie: engine=on; expires=Thu, 01 Jan 1970 00:00:00 GMT");
    // Remembered per state, so that later resets of the same handle do not read the file again
    // over newer cookies.
    state->m_cookieHandle = h;
  }
  if (!jar.empty())
    curl_easy_setopt(h, CURLOPT_COOKIEJAR, jar.c_str());
  if (!m_cookie.empty())
  {
    curl_easy_setopt(h, CURLOPT_COOKIE, m_cookie.c_str());
    // Makes libcurl write its known cookies to the jar now, so the jar's name has to be set
    // before.
    curl_easy_setopt(h, CURLOPT_COOKIELIST, "FLUSH");
  }

  // Keeps libcurl from using signals for its time-outs, which would not suit a program with many
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Turns a status of 400 or more into CURLE_HTTP_RETURNED_ERROR, the code that FillBuffer, Exists
  // and Stat look for. Without it an error page would be read as the file.
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);

  // Made once per state and freed in Disconnect, since libcurl keeps the pointer. It lets a stream
  // that answers "ICY 200 OK" pass as an ordinary 200.
  if (!state->m_curlAliasList)
    state->m_curlAliasList = curl_slist_append(nullptr, "ICY 200 OK");
  curl_easy_setopt(h, CURLOPT_HTTP200ALIASES, state->m_curlAliasList);

  // Peer and host-name verification stay libcurl's defaults (on).
  const std::string caInfo = services->getCaInfo();
  if (!caInfo.empty())
    curl_easy_setopt(h, CURLOPT_CAINFO, caInfo.c_str());

  curl_easy_setopt(h, CURLOPT_URL, m_url.c_str());
  curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);

  if (m_postdataset)
  {
    // libcurl does not copy the body: m_postdata must stay unchanged until the transfer ends. The
    // explicit size allows nulls within it.
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_postdata.length()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, m_postdata.c_str());
  }

  if (!m_referer.empty())
  {
    curl_easy_setopt(h, CURLOPT_REFERER, m_referer.c_str());
  }
  else
  {
    curl_easy_setopt(h, CURLOPT_REFERER, nullptr);
    curl_easy_setopt(h, CURLOPT_AUTOREFERER, 1L);
  }

  if (!m_ftpauth.empty())
  {
    // Who names ssl or tls wants the password encrypted: a server (or one in
    // between) that refuses TLS gets no login in clear. "any" only tries.
    const bool required = m_ftpauth == "ssl" || m_ftpauth == "tls";
    curl_easy_setopt(h, CURLOPT_USE_SSL,
                     static_cast<long>(required ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (m_ftpauth == "any")
      curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_DEFAULT));
    else if (m_ftpauth == "ssl")
      curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_SSL));
    else if (m_ftpauth == "tls")
      curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
  }

  // Any other value, an empty one included, leaves libcurl's default method in place.
  if (m_httpauth == "any")
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
  else if (m_httpauth == "anysafe")
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANYSAFE));
  else if (m_httpauth == "digest")
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_DIGEST));
  else if (m_httpauth == "ntlm")
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_NTLM));

  // Null selects passive mode.
  curl_easy_setopt(h, CURLOPT_FTPPORT, m_ftpport.empty() ? nullptr : m_ftpport.c_str());
  // With pasvip the address in the server's passive reply is used; otherwise the data connection
  // goes to the host of the control connection.
  curl_easy_setopt(h, CURLOPT_FTP_SKIP_PASV_IP, m_ftppasvip ? 0L : 1L);

  if (!m_acceptencoding.empty())
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, m_acceptencoding.c_str());

  // Stored among the request headers, so it takes effect only because ApplyRequestHeaders runs
  // after this method.
  if (!m_useOldHttpVersion && !m_acceptCharset.empty())
    SetRequestHeader("Accept-Charset", m_acceptCharset);

  std::string userAgent = m_userAgent.empty() ? services->getUserAgent() : m_userAgent;
  if (!userAgent.empty())
    curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.c_str());

  if (m_useOldHttpVersion)
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));

  if (services->getDisableIPv6())
    curl_easy_setopt(h, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));

  if (!m_proxy.empty())
  {
    curl_easy_setopt(h, CURLOPT_PROXY, m_proxy.c_str());
    curl_easy_setopt(h, CURLOPT_PROXYTYPE, ProxyTypes[std::clamp(m_proxytype, 0, 4)]);
    if (!m_proxyuserpass.empty())
      curl_easy_setopt(h, CURLOPT_PROXYUSERPWD, m_proxyuserpass.c_str());
  }

  if (!m_customrequest.empty())
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m_customrequest.c_str());

  // 0 stands for not set. The configured value is then kept in the member and used for the
  // object's later requests too.
  if (m_connecttimeout == 0)
    m_connecttimeout = services->getConnectTimeout();
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_connecttimeout));
  // Less than one byte a second for the set time ends the transfer with CURLE_OPERATION_TIMEDOUT,
  // one of the breaks that FillBuffer resumes.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  if (m_lowspeedtime == 0)
    m_lowspeedtime = services->getLowSpeedTime();
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_lowspeedtime));

  if (m_skipshout)
    curl_easy_setopt(h, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);

  if (!m_cipherlist.empty())
    curl_easy_setopt(h, CURLOPT_SSL_CIPHER_LIST, m_cipherlist.c_str());
}

// Builds a new list and hands it to libcurl, which keeps the pointer. No transfer may be using the
// old list, as it is freed here.
void CCurlFile::ApplyRequestHeaders(CReadState* state)
{
  if (state->m_curlHeaderList)
    curl_slist_free_all(state->m_curlHeaderList);
  state->m_curlHeaderList = nullptr;
  for (const auto& [name, value] : m_requestheaders)
    state->m_curlHeaderList = curl_slist_append(state->m_curlHeaderList,
                                                (name + ": " + value).c_str());
  if (state->m_easyHandle)
    curl_easy_setopt(state->m_easyHandle, CURLOPT_HTTPHEADER, state->m_curlHeaderList);
}

namespace
{
// Fills gaps in what servers say of their content: streams with icy headers and no type count as
// MP3 audio, and an attachment named .flv that is sent as HTML gets a video type.
void AdjustResponseHeaders(CHttpHeader& header)
{
  const bool radio = !header.GetValue("icy-notice1").empty() ||
                     !header.GetValue("icy-name").empty() || !header.GetValue("icy-br").empty();
  if (header.GetMimeType().empty() && radio)
    header.AddField("Content-Type", "audio/mpeg");
  if (TextUtils::EqualsNoCase(header.GetMimeType(), "text/html"))
  {
    const std::string disposition = header.GetValue("Content-Disposition");
    if (!disposition.empty() && disposition.find("filename=") != std::string::npos &&
        disposition.find(".flv") != std::string::npos)
      header.AddField("Content-Type", "video/flv");
  }
}
} // namespace

// Connects at position 0 and works out from the answer whether the file has a known size and can
// seek. False for no answer or a status of 400 and above.
bool CCurlFile::Open(const CURL& url)
{
  if (!g_curlInterface.IsLoaded())
  {
    CLog::Log(LOGERROR, "CurlFile::Open: curl interface not loaded");
    return false;
  }
  // Set before the request and kept when it fails, so Close is needed before the object can be
  // opened for writing.
  m_opened = true;
  // Comes before the parsing, which may clear it for an option seekable=0.
  m_seekable = true;

  CURL url2(url);
  ParseAndCorrectUrl(url2);
  CLog::Log(LOGDEBUG, "CurlFile::Open(%p) %s", static_cast<void*>(this),
            CURL::GetRedacted(m_url).c_str());

  // A session from an earlier use is kept, and with it its connections.
  if (!m_state->m_easyHandle)
    g_curlInterface.easy_aquire(url2.GetProtocol().c_str(), url2.GetHostName().c_str(),
                                &m_state->m_easyHandle, &m_state->m_multiHandle);

  ApplyCommonOptions(m_state.get());
  ApplyRequestHeaders(m_state.get());
  m_state->m_sendRange = m_seekable;
  const std::string& name = url2.GetFileName();
  // An FTP name that is empty or ends in a slash is a listing.
  m_state->m_resumable = !((url2.IsProtocol("ftp") || url2.IsProtocol("ftps")) &&
                           (name.empty() || name.back() == '/'));

  m_httpresponse = m_state->Connect(m_bufferSize);
  // 0 means that no response arrived, -1 that no code could be read.
  if (m_httpresponse <= 0 || m_httpresponse >= 400)
  {
    CLog::Log(LOGERROR, "CCurlFile::Open failed with code %li for %s", m_httpresponse,
              url.GetRedacted().c_str());
    return false;
  }

  AdjustResponseHeaders(m_state->m_httpheader);
  // The length counts the encoded bytes while reads deliver decoded ones, so the size is treated
  // as unknown; further down that also rules out seeking.
  if (!m_acceptencoding.empty())
    m_state->m_fileSize = 0;

  // Credentials over plain HTTP that only Basic can carry travel readable.
  if (url2.IsProtocol("http") && !m_username.empty())
  {
    long available = 0;
    if (curl_easy_getinfo(m_state->m_easyHandle, CURLINFO_HTTPAUTH_AVAIL, &available) == CURLE_OK &&
        (available & CURLAUTH_BASIC))
    {
      std::lock_guard<std::mutex> guard(g_basicWarningLock);
      // insert reports true just for a new name, so each host is warned about once.
      if (g_basicWarned.insert(url2.GetHostName()).second)
        CLog::Log(LOGWARNING,
                  "CCurlFile::Open - %s takes the password as Basic over plain HTTP, readable "
                  "on the way",
                  url2.GetHostName().c_str());
    }
  }

  const CHttpHeader& header = m_state->m_httpheader;
  const bool radio = TextUtils::StartsWith(header.GetProtoLine(), "ICY") ||
                     !header.GetValue("icy-notice1").empty() ||
                     !header.GetValue("icy-name").empty() || !header.GetValue("icy-br").empty();
  if (radio && !m_skipshout)
  {
    CLog::Log(LOGDEBUG, "CCurlFile::Open - File <%s> is a shoutcast stream. Re-opening",
              CURL::GetRedacted(m_url).c_str());
    // Leaves Open by exception: the caller gets another file object to use in this one's place.
    throw CRedirectException(std::unique_ptr<IFile>(Services()->createShoutcastFile()));
  }

  // Only HTTP connections are doubled for seeks. For others a seek drops the running transfer and
  // starts it again.
  m_multisession = false;
  if (url2.IsProtocol("http") || url2.IsProtocol("https"))
  {
    m_multisession = true;
    if (header.GetValue("Server").find("Portable SDK for UPnP devices") != std::string::npos)
    {
      CLog::Log(LOGWARNING,
                "CCurlFile::Open - Disabling multi session due to broken libupnp server");
      m_multisession = false;
    }
  }

  if (TextUtils::EqualsNoCase(header.GetValue("Transfer-Encoding"), "chunked"))
    m_state->m_fileSize = 0;
  // Seeking needs a known size, to place SEEK_END and to refuse targets beyond the end.
  if (m_state->m_fileSize <= 0)
    m_seekable = false;
  if ((url2.IsProtocol("http") || url2.IsProtocol("https")) && m_seekable &&
      TextUtils::EqualsNoCase(header.GetValue("Accept-Ranges"), "none"))
    m_seekable = false;

  // The string belongs to libcurl and is copied into m_url. After redirects, later requests for a
  // seek go straight to the final address.
  char* effective = nullptr;
  if (curl_easy_getinfo(m_state->m_easyHandle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
      effective && m_url != effective)
  {
    CLog::Log(LOGDEBUG, "CCurlFile::Open - effective URL: <%s>",
              CURL::GetRedacted(effective).c_str());
    m_url = effective;
  }
  return true;
}

// Sends a request for a URL that ParseAndCorrectUrl has already handled, and leaves judging the
// response code to the caller. No probing range is sent.
long CCurlFile::ConnectRequest(const CURL& correctedUrl)
{
  if (!g_curlInterface.IsLoaded())
  {
    CLog::Log(LOGERROR, "CurlFile::Open: curl interface not loaded");
    return -1;
  }
  m_opened = true;
  if (!m_state->m_easyHandle)
    g_curlInterface.easy_aquire(correctedUrl.GetProtocol().c_str(),
                                correctedUrl.GetHostName().c_str(), &m_state->m_easyHandle,
                                &m_state->m_multiHandle);
  ApplyCommonOptions(m_state.get());
  ApplyRequestHeaders(m_state.get());
  m_state->m_sendRange = false;
  m_httpresponse = m_state->Connect(m_bufferSize);
  return m_httpresponse;
}

void CCurlFile::TakeEffectiveUrl()
{
  char* effective = nullptr;
  if (m_state->m_easyHandle &&
      curl_easy_getinfo(m_state->m_easyHandle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
      effective)
    m_url = effective;
}

bool CCurlFile::OpenForWrite(const CURL& url, bool bOverWrite)
{
  if (m_opened)
    return false;
  if (Exists(url) && !bOverWrite)
    return false;
  return OpenForWriteInternal(url);
}

// Prepares an upload without sending anything: the handle is only added here, and the first Write
// sets it going.
bool CCurlFile::OpenForWriteInternal(const CURL& url)
{
  CURL url2(url);
  ParseAndCorrectUrl(url2);
  CLog::Log(LOGDEBUG, "CCurlFile::OpenForWrite(%p) %s", static_cast<void*>(this),
            CURL::GetRedacted(m_url).c_str());

  if (!m_state->m_easyHandle)
    g_curlInterface.easy_aquire(url2.GetProtocol().c_str(), url2.GetHostName().c_str(),
                                &m_state->m_easyHandle, &m_state->m_multiHandle);
  ApplyCommonOptions(m_state.get());
  ApplyRequestHeaders(m_state.get());

  char* effective = nullptr;
  if (curl_easy_getinfo(m_state->m_easyHandle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
      effective)
    m_url = effective;

  m_opened = true;
  m_forWrite = true;
  m_inError = false;
  m_writeOffset = 0;

  // Once more, because m_url may have just changed; the upload flag has to follow the reset
  // inside.
  ApplyCommonOptions(m_state.get());
  curl_easy_setopt(m_state->m_easyHandle, CURLOPT_UPLOAD, 1L);
  curl_multi_add_handle(m_state->m_multiHandle, m_state->m_easyHandle);
  m_state->m_readBuffer = nullptr;
  m_state->m_fileSize = 0;
  m_state->m_filePos = 0;
  return true;
}

// Lends the block to ReadCallback and runs the transfer until the callback pauses, meaning that
// the block is used up, or the upload ends. An empty block ends the upload.
ssize_t CCurlFile::Write(const void* lpBuf, size_t uiBufSize)
{
  if (!(m_opened && m_forWrite) || m_inError)
    return -1;

  m_state->m_readBuffer = static_cast<const char*>(lpBuf);
  m_state->m_fileSize = static_cast<int64_t>(uiBufSize);
  m_state->m_filePos = 0;
  // Cleared before the pause is lifted; left set from the last block, it would end the loop before
  // anything was sent.
  m_state->m_isPaused = false;
  curl_easy_pause(m_state->m_easyHandle, CURLPAUSE_CONT);

  m_stillRunning = 1;
  while (m_stillRunning && !m_state->m_isPaused)
  {
    CURLMcode result = CURLM_OK;
    while ((result = curl_multi_perform(m_state->m_multiHandle, &m_stillRunning)) ==
           CURLM_CALL_MULTI_PERFORM)
    {}
    if (!m_stillRunning)
      break;
    if (result != CURLM_OK)
    {
      long code = 0;
      if (curl_easy_getinfo(m_state->m_easyHandle, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK)
        CLog::Log(LOGERROR, "%s - Unable to write curl resource (%s) - %ld",
                  "XFILE::CCurlFile::Write", CURL::GetRedacted(m_url).c_str(), code);
      m_inError = true;
      return -1;
    }
    // When the block was used up in this round there is nothing to wait for.
    if (!m_state->m_isPaused)
      curl_multi_poll(m_state->m_multiHandle, nullptr, 0, static_cast<int>(MinimumPollMs), nullptr);
  }

  // The end of the upload: did the server take it?
  if (!m_stillRunning)
  {
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_state->m_multiHandle, &queued))
    {
      if (msg->msg == CURLMSG_DONE && msg->data.result != CURLE_OK)
      {
        long code = 0;
        curl_easy_getinfo(m_state->m_easyHandle, CURLINFO_RESPONSE_CODE, &code);
        CLog::Log(LOGERROR, "%s - Unable to write curl resource (%s) - %ld",
                  "XFILE::CCurlFile::Write", CURL::GetRedacted(m_url).c_str(), code);
        m_inError = true;
        return -1;
      }
    }
  }

  // m_filePos counts the bytes taken from this block, so the sum over the blocks is the offset in
  // the remote file.
  m_writeOffset += m_state->m_filePos;
  return static_cast<ssize_t>(m_state->m_filePos);
}

ssize_t CCurlFile::Read(void* lpBuf, size_t uiBufSize)
{
  if (!m_opened || m_forWrite)
    return -1;
  return m_state->Read(lpBuf, uiBufSize);
}

bool CCurlFile::ReadString(char* szLine, int iLineLength)
{
  if (!m_opened || m_forWrite)
    return false;
  return m_state->ReadString(szLine, iLineLength);
}

// Tells a read that ended from one that failed; still valid after Close, which does not clear it.
bool CCurlFile::HasFailed() const
{
  return m_state->m_failed;
}

// Tries the cheapest way first: within the current state, then within the other one, and last with
// a new request from the target.
int64_t CCurlFile::Seek(int64_t iFilePosition, int iWhence)
{
  if (!m_seekable || !m_opened)
    return -1;

  // Kept aside because Disconnect sets the size to 0, while the new request still needs it.
  const int64_t knownSize = m_state->m_fileSize;
  int64_t target = 0;
  switch (iWhence)
  {
    case SEEK_SET:
      target = iFilePosition;
      break;
    case SEEK_CUR:
      target = m_state->m_filePos + iFilePosition;
      break;
    case SEEK_END:
      if (GetLength() == 0)
        return -1;
      target = GetLength() + iFilePosition;
      break;
    default:
      return -1;
  }
  // A target equal to the size is allowed; it stands at the end.
  if (target < 0 || (m_state->m_fileSize && target > m_state->m_fileSize))
    return -1;

  if (m_state->Seek(target))
    return target;

  if (m_multisession)
  {
    if (!m_oldState)
    {
      // The first seek out of reach keeps the current transfer as the old state and gives the
      // target a session of its own.
      auto fresh = std::make_unique<CReadState>(m_cancelled);
      fresh->m_fileSize = m_state->m_fileSize;
      const CURL url(m_url);
      g_curlInterface.easy_aquire(url.GetProtocol().c_str(), url.GetHostName().c_str(),
                                  &fresh->m_easyHandle, &fresh->m_multiHandle);
      m_oldState = std::move(m_state);
      m_state = std::move(fresh);
    }
    else
    {
      // A reader going back and forth between, say, an index at the end and data at the start
      // finds the other place still open here.
      std::swap(m_state, m_oldState);
      if (m_state->Seek(target))
        return target;
      // Neither state reaches the target. The one left longer is given up for it, and the state
      // read last stays as the old one.
      m_state->Disconnect();
    }
  }
  else
  {
    m_state->Disconnect();
  }

  ApplyCommonOptions(m_state.get());
  ApplyRequestHeaders(m_state.get());
  m_state->m_fileSize = knownSize;
  // Set before Connect, which starts the request from this position.
  m_state->m_filePos = target;
  m_state->m_sendRange = true;
  const long response = m_state->Connect(m_bufferSize);
  if (response < 0 && (m_state->m_fileSize == 0 || m_state->m_fileSize != m_state->m_filePos))
  {
    if (!m_multisession)
    {
      m_seekable = false;
      return -1;
    }
    if (m_oldState)
      m_state = std::move(m_oldState);
    // The state from before the seek is back, with its position, so even SEEK_CUR gives the same
    // target again. Without multi session the second try cannot come back here, which ends the
    // recursion.
    m_multisession = false;
    return Seek(iFilePosition, iWhence);
  }
  AdjustResponseHeaders(m_state->m_httpheader);
  return m_state->m_filePos;
}

// Ends the transfer but keeps the session handle, the request headers and the proxy settings for
// another Open. Address, referer and cookie are dropped.
void CCurlFile::Close()
{
  // The empty block tells the server that the upload is complete; it must go out while the
  // transfer is still connected. After an error there is nothing to complete.
  if (m_opened && m_forWrite && !m_inError)
    Write(nullptr, 0);
  m_state->Disconnect();
  m_oldState.reset();
  m_url.clear();
  m_referer.clear();
  m_cookie.clear();
  m_opened = false;
  m_forWrite = false;
  m_inError = false;
}

int64_t CCurlFile::GetPosition()
{
  return m_opened ? m_state->m_filePos : 0;
}

int64_t CCurlFile::GetLength()
{
  return m_opened ? m_state->m_fileSize : 0;
}

int CCurlFile::IoControl(int request, void* /*param*/)
{
  switch (request)
  {
    case IoSeekPossible:
      return m_seekable ? 1 : 0;
    case IoCancelRead:
      Cancel();
      return 0;
    case IoAllowRead:
      Reset();
      return 0;
    default:
      return -1;
  }
}

std::string CCurlFile::GetContent()
{
  return m_state->m_httpheader.GetValue("content-type");
}

std::string CCurlFile::GetContentCharset()
{
  return m_state->m_httpheader.GetCharset();
}

std::string CCurlFile::GetMimeType()
{
  return m_state->m_httpheader.GetMimeType();
}

// Asks for the headers only, with a blocking request, and judges by libcurl's result. On false
// errno is ENOENT, whatever the cause.
bool CCurlFile::Exists(const CURL& url)
{
  // An open object answers for the URL asked, through a file of its own.
  if (m_opened)
    return CCurlFile().Exists(url);

  CURL url2(url);
  ParseAndCorrectUrl(url2);
  // A session taken just for this question is given back at the end; one already there stays. The
  // blocking request needs no multi handle.
  const bool borrowed = !m_state->m_easyHandle;
  if (borrowed)
    g_curlInterface.easy_aquire(url2.GetProtocol().c_str(), url2.GetHostName().c_str(),
                                &m_state->m_easyHandle, nullptr);
  CURL_HANDLE* h = m_state->m_easyHandle;
  ApplyCommonOptions(m_state.get());
  ApplyRequestHeaders(m_state.get());
  // Five seconds for the whole request, not only for connecting.
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 5L);
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, DiscardBody);
  // Without a body libcurl sends nothing about a folder; only a CWD into it
  // shows whether it is there.
  const std::string& name = url2.GetFileName();
  const bool folder = name.empty() || name.back() == '/';
  const bool ftp = url2.IsProtocol("ftp") || url2.IsProtocol("ftps");
  if (ftp)
  {
    curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD,
                     static_cast<long>(folder ? CURLFTPMETHOD_SINGLECWD : CURLFTPMETHOD_NOCWD));
  }

  const CURLcode result = curl_easy_perform(h);
  long code = 0;
  // Read before the session is given back, as the answer belongs to the handle.
  const bool haveCode = curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK;
  if (borrowed)
    g_curlInterface.ReleaseSession(&m_state->m_easyHandle);

  if (result == CURLE_OK || result == CURLE_WRITE_ERROR)
    return true;
  if (result == CURLE_HTTP_RETURNED_ERROR)
  {
    if (haveCode && code != 404)
      CLog::Log(LOGERROR, "CCurlFile::Exists - Failed: HTTP returned error %ld for %s", code,
                url.GetRedacted().c_str());
  }
  else if (result != CURLE_FTP_COULDNT_RETR_FILE && result != CURLE_REMOTE_FILE_NOT_FOUND &&
           !(ftp && folder && result == CURLE_REMOTE_ACCESS_DENIED))
  {
    CLog::Log(LOGERROR, "CCurlFile::Exists - Failed: %s(%d) for %s", curl_easy_strerror(result),
              static_cast<int>(result), url.GetRedacted().c_str());
  }
  errno = ENOENT;
  return false;
}

// Fills size, type and time from the headers. A body-less request goes first, and a GET cut off
// early stands in where the server refuses that.
int CCurlFile::Stat(const CURL& url, struct stat* buffer)
{
  if (m_opened)
  {
    CLog::Log(LOGWARNING, "CCurlFile::Stat - Stat called on open file %s",
              url.GetRedacted().c_str());
    if (buffer)
    {
      *buffer = {};
      buffer->st_size = GetLength();
      buffer->st_mode = S_IFREG;
    }
    return 0;
  }

  CURL url2(url);
  ParseAndCorrectUrl(url2);
  const bool borrowed = !m_state->m_easyHandle;
  if (borrowed)
    g_curlInterface.easy_aquire(url2.GetProtocol().c_str(), url2.GetHostName().c_str(),
                                &m_state->m_easyHandle, nullptr);
  CURL_HANDLE* h = m_state->m_easyHandle;
  // Every way out below has to run this, and before errno is set, since giving the session back
  // may change errno.
  const auto release = [&] {
    if (borrowed)
      g_curlInterface.ReleaseSession(&m_state->m_easyHandle);
  };

  const long timeout = Services()->getConnectTimeout();
  ApplyCommonOptions(m_state.get());
  ApplyRequestHeaders(m_state.get());
  curl_easy_setopt(h, CURLOPT_TIMEOUT, timeout);
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, DiscardBody);
  curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
  if (url2.IsProtocol("ftp"))
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD,
                     static_cast<long>(url2.GetFileName() == "/" ? CURLFTPMETHOD_SINGLECWD
                                                                 : CURLFTPMETHOD_NOCWD));

  CURLcode result = curl_easy_perform(h);
  long code = 0;
  // 404 is a clear answer, so the GET is not tried for it.
  if (result == CURLE_HTTP_RETURNED_ERROR &&
      curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code == 404)
  {
    release();
    errno = ENOENT;
    return -1;
  }

  if (result == CURLE_HTTP_RETURNED_ERROR || result == CURLE_GOT_NOTHING ||
      result == CURLE_RECV_ERROR)
  {
    // Servers that refuse HEAD get a GET cut off at its first body byte.
    ApplyCommonOptions(m_state.get());
    // The reset in ApplyCommonOptions also removed NOBODY, which makes this a GET; the time-out
    // and file time had to go for the same reason and are set again.
    ApplyRequestHeaders(m_state.get());
    curl_easy_setopt(h, CURLOPT_TIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, DiscardBody);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, AbortOnBody);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    result = curl_easy_perform(h);
  }

  // The body's abort is the look-up's end; a cancelled job's is a failure.
  if (result != CURLE_OK && (result != CURLE_ABORTED_BY_CALLBACK || CJob::CancelledOnThisThread()))
  {
    // Nothing came back within the time: the caller need not wait for this
    // server a second time.
    code = 0;
    // Code 0 means that not even a status line arrived. A server that answered but then stalled
    // does not count as unanswered.
    const bool unanswered = result == CURLE_OPERATION_TIMEDOUT &&
                            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK &&
                            code == 0;
    release();
    CLog::Log(LOGERROR, "CCurlFile::Stat - Failed: %s(%d) for %s", curl_easy_strerror(result),
              static_cast<int>(result), url.GetRedacted().c_str());
    errno = unanswered ? ETIMEDOUT : ENOENT;
    return -1;
  }

  curl_off_t length = -1;
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
  {
    // For FTP a missing length means that the file was not found; over HTTP it is common, and the
    // size becomes 0.
    if (url.IsProtocol("ftp"))
    {
      release();
      CLog::Log(LOGNOTICE, "CCurlFile::Stat - Content length failed: %s(%d) for %s",
                curl_easy_strerror(result), static_cast<int>(result), url.GetRedacted().c_str());
      errno = ENOENT;
      return -1;
    }
    length = 0;
  }

  AdjustResponseHeaders(m_state->m_httpheader);

  if (buffer)
  {
    // Points into the handle's memory, so the session is given back only after its last use.
    char* content = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &content) != CURLE_OK)
    {
      CLog::Log(LOGNOTICE, "CCurlFile::Stat - Content type failed: %s(%d) for %s",
                curl_easy_strerror(result), static_cast<int>(result), url.GetRedacted().c_str());
      release();
      errno = ENOENT;
      return -1;
    }
    *buffer = {};
    buffer->st_size = static_cast<off_t>(length);
    // Web servers list folders as HTML pages, so any HTML answer is reported as a folder.
    buffer->st_mode = content && std::strstr(content, "text/html") != nullptr ? S_IFDIR : S_IFREG;
    // -1 is libcurl's answer for an unknown time; st_mtime then stays 0.
    long filetime = -1;
    if (curl_easy_getinfo(h, CURLINFO_FILETIME, &filetime) != CURLE_OK)
      CLog::Log(LOGNOTICE, "CCurlFile::Stat - Filetime failed: %s(%d) for %s",
                curl_easy_strerror(result), static_cast<int>(result), url.GetRedacted().c_str());
    else if (filetime != -1)
      buffer->st_mtime = static_cast<time_t>(filetime);
  }
  release();
  return 0;
}

// Reads to the end and answers true only for a complete body. Going over maxSize or being
// cancelled answers false.
bool CCurlFile::ReadAll(std::string& content, size_t maxSize)
{
  content.clear();
  std::vector<char> buffer(16384);
  ssize_t n = 0;
  while ((n = Read(buffer.data(), buffer.size() - 1)) > 0)
  {
    // Checked before appending, so content does not grow beyond maxSize; a body of exactly that
    // size passes.
    if (content.size() + static_cast<size_t>(n) > maxSize)
    {
      // An answer without end must not take all memory.
      CLog::Log(LOGERROR, "CCurlFile::ReadAll - the answer of %s is larger than %zu bytes",
                CURL::GetRedacted(m_url).c_str(), maxSize);
      content.clear();
      return false;
    }
    content.append(buffer.data(), static_cast<size_t>(n));
  }
  // A failed transfer is no complete body, whatever it delivered first.
  return n == 0 && !m_cancelled;
}

// When opening fails, content is left as it was; once reading starts, it is cleared first.
bool CCurlFile::FetchToString(const std::string& url, std::string& content)
{
  bool ok = false;
  if (Open(CURL(url)))
    ok = ReadAll(content, MaxFetchSize);
  Close();
  return ok;
}

bool CCurlFile::CheckInternetAccess()
{
  bool reached = false;
  // The first address that answers ends the search. With none configured the result is false.
  for (const std::string& url : Services()->getInternetCheckUrls())
  {
    if (url.empty())
      continue;
    reached = Exists(CURL(url));
    Close();
    if (reached)
      break;
  }
  return reached;
}

namespace
{

// The answer's MIME type (mime) or content type of a URL, asked with a
// stat request; "x-directory/normal" for a folder.
bool StatContentType(const CURL& url, std::string& content, const std::string& useragent,
                     const char* caller, bool mime, bool* unanswered = nullptr)
{
  // A file of its own, so the look-up disturbs no open transfer of the caller's.
  XFILE::CCurlFile file;
  if (!useragent.empty())
    file.SetUserAgent(useragent);
  struct stat buffer = {};
  const int stat = file.Stat(url, &buffer);
  // Read directly after Stat, before the logging below can change errno.
  if (unanswered != nullptr)
    *unanswered = stat != 0 && errno == ETIMEDOUT;
  if (stat != 0)
  {
    CLog::Log(LOGDEBUG, "%s - %s -> failed", caller, url.GetRedacted().c_str());
    content.clear();
    return false;
  }
  if (S_ISDIR(buffer.st_mode))
    content = "x-directory/normal";
  else
    content = mime ? file.GetMimeType() : file.GetContent();
  CLog::Log(LOGDEBUG, "%s - %s -> %s", caller, url.GetRedacted().c_str(), content.c_str());
  return true;
}

} // namespace

bool CCurlFile::GetMimeType(const CURL& url, std::string& content, const std::string& useragent,
                            bool* unanswered)
{
  return StatContentType(url, content, useragent, "CCurlFile::GetMimeType", true, unanswered);
}

bool CCurlFile::GetConentType(const CURL& url, std::string& content, const std::string& useragent)
{
  return StatContentType(url, content, useragent, "CCurlFile::GetConentType", false);
}

// Returns the cookies held by a session for this host, one per line. With none, the caller's
// string stays as it was and the answer is false.
bool CCurlFile::GetCookies(const CURL& url, std::string& cookies)
{
  CURL_HANDLE* easy = nullptr;
  CURLM* multi = nullptr;
  g_curlInterface.easy_aquire(url.GetProtocol().c_str(), url.GetHostName().c_str(), &easy, &multi);
  curl_slist* list = nullptr;
  std::vector<std::string> found;
  if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) == CURLE_OK)
  {
    for (curl_slist* entry = list; entry; entry = entry->next)
    {
      // libcurl gives each cookie as seven fields split by tabs: domain, subdomain flag, path,
      // secure flag, expiry, name and value. So fields 5 and 6 make "name=value", followed by path
      // and domain.
      const std::vector<std::string> fields = TextUtils::Split(entry->data, "\t");
      if (fields.size() <= 6)
      {
        CLog::Log(LOGERROR, "CCurlFile::GetCookies - invalid cookie: '%s'", entry->data);
        continue;
      }
      found.push_back(fields[5] + "=" + fields[6] + "; path=" + fields[2] +
                      "; domain=" + fields[0]);
    }
    // The list is a copy made for the caller, who has to free it.
    curl_slist_free_all(list);
  }
  g_curlInterface.ReleaseSession(&easy, &multi);
  const std::string joined = TextUtils::Join(found, "\n");
  if (joined.empty())
    return false;
  cookies = joined;
  return true;
}

} // namespace XFILE
