#pragma once

#include "filesystem/IFile.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CHttpHeader;

namespace XFILE
{

// The HTTP, HTTPS and FTP client of the whole program, on libcurl: a file
// for http(s), ftp(s), and through the URL's translated protocol dav(s),
// rss and shout. Request attributes are set before Open; protocol options
// after "|" in the URL set them too ("user-agent", "seekable", "noshout",
// "auth", ...; other names become request headers). Reads run libcurl on the
// caller's thread through a read state that reconnects at the position after
// transient failures; seeks reconnect with a resume offset, keeping a second
// connection for readers that alternate between two places. One thread at a
// time; Cancel may come from another. A transfer made for a job fails as soon
// as the job's manager cancels it.
class CCurlFile : public IFile
{
public:
  class CReadState;

  CCurlFile();
  ~CCurlFile() override;

  bool Open(const CURL& url) override;
  bool OpenForWrite(const CURL& url, bool bOverWrite = false) override;
  // Of the URL asked, also while this object is open.
  bool Exists(const CURL& url) override;
  // -1 with errno ETIMEDOUT when the server sent nothing within the
  // client time-out, else with ENOENT.
  int Stat(const CURL& url, struct stat* buffer) override;
  // -1 when the transfer failed (also after the retries ran out).
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  ssize_t Write(const void* lpBuf, size_t uiBufSize) override;
  bool ReadString(char* szLine, int iLineLength) override;
  // Whether the open transfer broke off: a reader that got false from
  // ReadString tells a cut answer from its end.
  bool HasFailed() const;
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override;
  int64_t GetPosition() override;
  // 0 when unknown.
  int64_t GetLength() override;
  int IoControl(int request, void* param) override;
  std::string GetContent() override;
  std::string GetContentCharset() override;
  // The content type up to ";", trimmed.
  virtual std::string GetMimeType();

  // The whole body; false when it could not be opened, did not arrive whole
  // or held more than maxSize (MaxFetchSize) bytes.
  static constexpr size_t MaxFetchSize = 64 * 1024 * 1024;
  bool FetchToString(const std::string& url, std::string& content);
  bool ReadAll(std::string& content, size_t maxSize);
  // Whether the two connectivity-test URLs of the settings answer.
  bool CheckInternetAccess();

  // unanswered: the server sent nothing within the time (Stat's ETIMEDOUT).
  static bool GetMimeType(const CURL& url, std::string& content, const std::string& useragent = "",
                          bool* unanswered = nullptr);
  static bool GetConentType(const CURL& url, std::string& content,
                            const std::string& useragent = "");
  static bool GetCookies(const CURL& url, std::string& cookies);

  // The URL without its "httpproxy" protocol option: for URLs that outside
  // documents (index pages, feeds, playlists, scraper results) produce, so
  // that they cannot route requests through a proxy of their choosing.
  static CURL WithoutUntrustedOptions(const CURL& url);
  // Whether a name and value may go out as a request header: a token name,
  // no CR, LF or NUL in the value.
  static bool IsValidHeader(const std::string& name, const std::string& value);

  void SetUserAgent(const std::string& userAgent) { m_userAgent = userAgent; }
  void SetProxy(const std::string& proxy) { m_proxy = proxy; }
  void SetProxyUserPass(const std::string& userPass) { m_proxyuserpass = userPass; }
  void SetProxyType(int type) { m_proxytype = type; }
  void SetCustomRequest(const std::string& request) { m_customrequest = request; }
  void SetAcceptEncoding(const std::string& encoding) { m_acceptencoding = encoding; }
  void SetAcceptCharset(const std::string& charset) { m_acceptCharset = charset; }
  // Off: a redirect answer is the answer (a request checked for where it
  // goes must not be sent elsewhere).
  void SetFollowRedirects(bool follow) { m_followRedirects = follow; }
  void SetPostData(const std::string& postdata)
  {
    m_postdata = postdata;
    m_postdataset = true;
  }
  // The next request is a GET again.
  void ClearPostData()
  {
    m_postdata.clear();
    m_postdataset = false;
  }
  void SetReferer(const std::string& referer) { m_referer = referer; }
  void SetCookie(const std::string& cookie) { m_cookie = cookie; }
  void SetTimeout(int connecttimeout) { m_connecttimeout = connecttimeout; }
  void SetLowSpeedTime(int lowspeedtime) { m_lowspeedtime = lowspeedtime; }
  void UseOldHttpVersion(bool on) { m_useOldHttpVersion = on; }
  void SetSeekable(bool seekable) { m_seekable = seekable; }
  void SetMultiSession(bool on) { m_multisession = on; }
  void SetRequestHeader(const std::string& header, const std::string& value);
  void SetRequestHeader(const std::string& header, long value);
  void ClearRequestHeaders() { m_requestheaders.clear(); }
  // The request's "Content-Type".
  void SetMimeType(const std::string& mimetype) { SetRequestHeader("Content-Type", mimetype); }

  // The response code of the last Open; -1 before one.
  long GetResponseCode() const { return m_httpresponse; }
  const CHttpHeader& GetHttpHeader() const;
  // From another thread: the transfer stops and fails; Reset allows the next.
  void Cancel();
  void Reset();

protected:
  // URL parts and protocol options into request settings (copy of the URL).
  void ParseAndCorrectUrl(CURL& url);
  void ApplyCommonOptions(CReadState* state);
  void ApplyRequestHeaders(CReadState* state);
  bool OpenForWriteInternal(const CURL& url);
  // For requests of subclasses, after ParseAndCorrectUrl of the URL: the
  // object opened, a session when the state has none, the options and
  // request headers, the connect (without a range). The response code; 0 when
  // nothing answered, -1 when it could not be read.
  long ConnectRequest(const CURL& correctedUrl);
  // libcurl's effective URL (after redirects) becomes the URL member.
  void TakeEffectiveUrl();

  std::unique_ptr<CReadState> m_state;
  std::unique_ptr<CReadState> m_oldState;
  unsigned int m_bufferSize = 32768;
  int64_t m_writeOffset = 0;

  std::string m_url;
  std::string m_userAgent;
  std::string m_proxy;
  std::string m_proxyuserpass;
  int m_proxytype = 0;
  std::string m_customrequest;
  std::string m_acceptencoding;
  std::string m_acceptCharset;
  bool m_followRedirects = true;
  std::string m_ftpauth;
  std::string m_ftpport;
  std::string m_postdata;
  std::string m_referer;
  std::string m_cookie;
  std::string m_username;
  std::string m_password;
  std::string m_httpauth;
  std::string m_cipherlist;
  bool m_ftppasvip = false;
  int m_connecttimeout = 0;
  int m_lowspeedtime = 0;
  bool m_opened = false;
  bool m_forWrite = false;
  bool m_inError = false;
  bool m_useOldHttpVersion = false;
  bool m_seekable = true;
  bool m_multisession = true;
  bool m_skipshout = false;
  bool m_postdataset = false;
  int m_stillRunning = 0;
  std::map<std::string, std::string> m_requestheaders;
  long m_httpresponse = -1;
  std::atomic<bool> m_cancelled{false};
};

} // namespace XFILE
