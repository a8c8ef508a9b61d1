#pragma once

#include "paths/UrlOptions.h"

#include <string>

// A parsed URL or local path.
//
// Text form: protocol "://" [[domain ";"] user [":" password] "@"] host [":" port] "/"
// file name ["?" options] ["|" protocol options]. A text without "://" is a local path kept
// whole as the file name. User name, password and domain are percent-encoded in the text form;
// so is the host of the protocols whose host holds a path or an inner URL (IsHostEncoded).
// Parsing never fails: malformed text yields whatever fields could be read.
class CURL
{
public:
  CURL() = default;
  explicit CURL(const std::string& url);
  CURL(const CURL&) = default;
  CURL& operator=(const CURL&) = default;
  virtual ~CURL() = default;

  void Parse(const std::string& url);
  void Reset();

  // Whole text: GetWithoutOptions(), options, then "|" and the protocol options.
  std::string Get() const;
  std::string GetWithoutOptions() const;
  // Without user name, password and domain; with `redact` they become "USERNAME" and
  // ":PASSWORD", also inside the inner URL of an archive host.
  std::string GetWithoutUserDetails(bool redact = false) const;
  std::string GetRedacted() const;
  static std::string GetRedacted(const std::string& path);
  // Protocol "://" user part, host and port, then "/"; "protocol://" when there is no host;
  // empty without a protocol.
  std::string GetWithoutFilename() const;
  // Last component of the file name without a trailing slash; at the root of an archive URL
  // the archive's own file name.
  std::string GetFileNameWithoutPath() const;
  // "http" for shout, dav and rss, "https" for davs, else the protocol.
  std::string GetTranslatedProtocol() const;

  const std::string& GetProtocol() const { return m_strProtocol; }
  const std::string& GetHostName() const { return m_strHostName; }
  int GetPort() const { return m_iPort; }
  bool HasPort() const { return m_iPort > 0; }
  const std::string& GetDomain() const { return m_strDomain; }
  const std::string& GetUserName() const { return m_strUserName; }
  const std::string& GetPassWord() const { return m_strPassword; }
  const std::string& GetShareName() const { return m_strShareName; }
  const std::string& GetFileName() const { return m_strFileName; }
  const std::string& GetFileType() const { return m_strFileType; }
  // With its leading "?" (or "#", ";"); empty when there are none.
  const std::string& GetOptions() const { return m_strOptions; }
  // The text after "|", without the "|".
  const std::string& GetProtocolOptionsString() const { return m_strProtocolOptions; }

  void SetProtocol(const std::string& protocol);
  void SetHostName(const std::string& hostName) { m_strHostName = hostName; }
  void SetPort(int port) { m_iPort = port; }
  void SetDomain(const std::string& domain) { m_strDomain = domain; }
  void SetUserName(const std::string& userName) { m_strUserName = userName; }
  void SetPassword(const std::string& password) { m_strPassword = password; }
  // Also derives the file type and the share name.
  void SetFileName(const std::string& fileName);
  // Must begin with '?', '#' or ';'; "" clears the options.
  void SetOptions(const std::string& options);
  // The text after "|"; a leading "|" is accepted.
  void SetProtocolOptions(const std::string& options);

  bool HasOption(const std::string& key) const;
  // Empty when absent.
  std::string GetOption(const std::string& key) const;
  void SetOption(const std::string& key, const std::string& value);
  void RemoveOption(const std::string& key);

  const CUrlOptions::UrlOptions& GetProtocolOptions() const;
  bool HasProtocolOption(const std::string& key) const;
  // Empty when absent.
  std::string GetProtocolOption(const std::string& key) const;
  void SetProtocolOption(const std::string& key, const std::string& value);
  void RemoveProtocolOption(const std::string& key);

  // Exact comparisons with the lower-cased fields.
  bool IsProtocol(const char* name) const;
  bool IsProtocol(const std::string& name) const { return m_strProtocol == name; }
  bool IsFileType(const char* type) const;
  bool IsFileType(const std::string& type) const { return m_strFileType == type; }
  static bool IsProtocolEqual(const std::string& protocol, const char* name);

  // No protocol, or a host that the network layer takes as this machine
  // (URLServices).
  bool IsLocal() const;

  // zip, rar, apk, bluray, udf, tpk: the host holds the inner URL.
  bool HasArchiveHost() const;
  // Archive hosts plus musicsearch and image.
  bool IsHostEncoded() const;

  // Starts with '/', holds "://", starts with a drive letter and ':', or with two backslashes.
  static bool IsFullPath(const std::string& path);

  // Keeps A-Z a-z 0-9 - _ . ! ( ); every other byte becomes "%" and two lower-case hex digits.
  static std::string Encode(const std::string& text);
  // '+' becomes a blank, "%hh" its byte; a '%' without two hex digits stays.
  static std::string Decode(const std::string& text);

private:
  std::string UserPart(bool redact) const;
  // `depth` counts the inner URLs already entered while stripping user details.
  std::string HostPart(bool stripInner, bool redact, int depth) const;
  std::string Build(bool withUser, bool redact, bool withOptions, int depth) const;
  static std::string StripUserDetails(const std::string& path, bool redact, int depth);
  static std::string StripStackMembers(const std::string& members, bool redact, int depth);
  static std::string StripMultiPathMembers(const std::string& members, bool redact, int depth);

  std::string m_strProtocol;
  std::string m_strDomain;
  std::string m_strUserName;
  std::string m_strPassword;
  std::string m_strHostName;
  std::string m_strShareName;
  std::string m_strFileName;
  std::string m_strFileType;
  std::string m_strOptions;
  std::string m_strProtocolOptions;
  int m_iPort = 0;
  CUrlOptions m_options;
  CUrlOptions m_protocolOptions;
};
