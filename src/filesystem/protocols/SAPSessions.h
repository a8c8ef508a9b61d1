#pragma once

#include "core/CriticalSection.h"
#include "core/Thread.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace SDP
{

// The fixed part of a SAP packet (RFC 2974).
struct sap_desc
{
  int version = 0;
  int addrtype = 0;
  int msgtype = 0;
  int encrypted = 0;
  int compressed = 0;
  int authlen = 0;
  int msgid = 0;
  std::string origin;
  std::string payload_type;
};

// The lines of an SDP text (RFC 4566) that listings show.
struct sdp_desc
{
  std::string version;
  std::string origin;
  std::string name;
  std::string info;
};

// The payload's offset in data, or -1 for a packet that is refused.
int parse_sap(const char* data, int length, sap_desc& desc);
// The characters consumed, 0 when the "v", "o" or "s" line is missing.
int parse_sdp(const char* data, sdp_desc& desc);
bool parse_sdp_origin_valid(const std::string& origin);

} // namespace SDP

// Listens for SAP announcements and keeps the sessions they announce. The
// thread starts with the first sap:// listing (Start) and runs until
// StopThread or a socket error.
class CSAPSessions : public CThread
{
public:
  struct CSession
  {
    std::string origin;
    int32_t msgid = 0;
    // System clock milliseconds after which a session that was not
    // announced again is dropped.
    uint32_t timeout = 0;
    std::string origin_line;
    std::string payload_type;
    std::string payload;
    std::string path;
  };

  // An hour, as announcers repeat far more often.
  static constexpr uint32_t SessionLifetimeMs = 3600000;
  // Any host may announce: beyond this many sessions new ones are refused.
  static constexpr size_t MaxSessions = 1000;

  CSAPSessions();
  ~CSAPSessions() override;

  static CSAPSessions& Get();

  void StopThread(bool wait = true) override;
  // Creates the thread unless it runs; an ended thread is created anew.
  void Start();
  bool IsRunning() const;

  // Applies one datagram (zero-terminated after length) to the list.
  bool ParseAnnounce(const char* data, int length);

  // Drops the sessions whose lifetime ran out; call with m_section held.
  void PruneExpired();

  // Guards m_sessions; held by every pass over the list.
  CCriticalSection m_section;
  std::vector<CSession> m_sessions;

protected:
  void Process() override;

private:
  // Guards m_socket, which StopThread shuts down from another thread.
  std::mutex m_socketLock;
  int m_socket = -1;
};
