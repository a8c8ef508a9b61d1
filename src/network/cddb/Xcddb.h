#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace MEDIA_DETECT
{
class CDiscInfo;
}

namespace CDDB
{

// The CDDB client for one disc: asks the configured server (TCP 8880) for
// the disc's xmcd entry, keeps it in a per-disc cache file and, when the
// server offers several candidates, keeps them until the caller has chosen
// one. One thread at a time; callers create one object per look-up.
class Xcddb
{
public:
  // Last errors set by the client itself; any other value is the status of
  // the server's last line.
  static constexpr int E_TOC_INCORRECT = 2;
  static constexpr int E_NETWORK_ERROR_OPEN_SOCKET = 3;
  static constexpr int E_NETWORK_ERROR_SEND = 4;
  static constexpr int E_WAIT_FOR_INPUT = 5;
  static constexpr int E_PARAMETER_WRONG = 6;

  // Bounds of what one server answer may hold.
  static constexpr size_t MaxTrackTitleBytes = 2047;
  static constexpr size_t MaxCategoryBytes = 103;
  static constexpr size_t MaxDiscIdBytes = 11;
  static constexpr size_t MaxInexactFieldBytes = 1023;
  static constexpr int MaxTracks = 100;
  static constexpr size_t MaxCacheFileBytes = 4096;
  static constexpr size_t MaxLineBytes = 4096;
  static constexpr size_t MaxResponseBytes = 1024 * 1024;
  static constexpr int ReceiveTimeoutMs = 30000;

  Xcddb();
  virtual ~Xcddb();
  Xcddb(const Xcddb&) = delete;
  Xcddb& operator=(const Xcddb&) = delete;

  void setCacheDir(const std::string& folder) { m_cacheDir = folder; }
  bool isCDCached(const MEDIA_DETECT::CDiscInfo* info) const;
  // False with last error 5: candidates wait for queryCDinfo_inexaxt_list_select.
  bool queryCDinfo(const MEDIA_DETECT::CDiscInfo* info);
  // line: the candidate's line number, from 1.
  bool queryCDinfo_inexaxt_list_select(const MEDIA_DETECT::CDiscInfo* info, int line);

  int getLastError() const { return m_lastError; }
  const char* getLastErrorText() const;

  const std::string& getTrackTitle(int track) const;
  const std::string& getTrackArtist(int track) const;
  const std::string& getInexactTitle(int line) const;
  const std::string& getInexactArtist(int line) const;
  const std::string& getDiskTitle() const { return m_diskTitle; }
  const std::string& getDiskArtist() const { return m_diskArtist; }
  const std::string& getYear() const { return m_year; }
  const std::string& getGenre() const { return m_genre; }

  // The xmcd entry of a "cddb read" answer (its first line is skipped).
  void parseData(const std::string& text);
  // A candidate list answer: its status line, then one candidate a line.
  void addInexactList(const std::string& list);

  // The cache file of a disc: "%x.cddb" in the cache folder.
  std::string GetCacheFile(uint32_t discId) const;

private:
  bool openSocket();
  bool closeSocket();
  bool Send(const std::string& command);
  std::string Recv(bool multiLine);
  bool ReadByte(char& byte);
  bool QuitAndClose(const char* function);

  void addTitle(const std::string& key, const std::string& value);
  void addInexactListLine(int line, const std::string& text);
  bool readCacheFile(uint32_t discId);
  bool writeCacheFile(const std::string& text, uint32_t discId) const;
  static std::string TrimToUTF8(const std::string& text);
  static int Status(const std::string& response);
  static const std::string& Lookup(const std::map<int, std::string>& table, int key);

  int m_socket = -1;
  int m_lastError = 0;
  std::map<int, std::string> m_trackTitles;
  std::map<int, std::string> m_trackArtists;
  std::map<int, std::string> m_inexactReadCommands;
  std::map<int, std::string> m_inexactArtists;
  std::map<int, std::string> m_inexactTitles;
  std::string m_diskArtist;
  std::string m_diskTitle;
  std::string m_year;
  std::string m_genre;
  std::string m_server;
  std::string m_cacheDir;
  // Bytes received and not yet taken; what a reply leaves stays here for
  // the next read, as it would in the socket.
  std::string m_pending;
  size_t m_pendingPos = 0;
};

} // namespace CDDB
