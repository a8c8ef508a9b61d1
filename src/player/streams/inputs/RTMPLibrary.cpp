// librtmp, loaded on first use: only rtmp:// streams need it. This file
// gives the RTMP input the entry points it calls, each forwarding to the
// library opened privately (RTLD_LOCAL) the first time one is needed.

#include "core/LazyLibrary.h"

#include <librtmp/log.h>
#include <librtmp/rtmp.h>

LAZY_LIBRARY(Rtmp, PEMTAR_RTMP_LIBRARY, "RTMP")

// Without the library a call fails as the library's own calls fail: null,
// FALSE or -1 for a read, or does nothing.
#define RTMP_FORWARD(result, name, failure, params, args)                                          \
  LAZY_FORWARD(Rtmp(), result, name, failure, params, args)
#define RTMP_FORWARD_VOID(name, params, args) LAZY_FORWARD_VOID(Rtmp(), name, params, args)

RTMP_FORWARD_VOID(RTMP_LogSetCallback, (RTMP_LogCallback * callback), (callback))
RTMP_FORWARD_VOID(RTMP_LogSetLevel, (RTMP_LogLevel level), (level))
RTMP_FORWARD(RTMP*, RTMP_Alloc, nullptr, (void), ())
RTMP_FORWARD_VOID(RTMP_Init, (RTMP * rtmp), (rtmp))
RTMP_FORWARD_VOID(RTMP_Free, (RTMP * rtmp), (rtmp))
RTMP_FORWARD(int, RTMP_SetupURL, FALSE, (RTMP * rtmp, char* url), (rtmp, url))
RTMP_FORWARD(int, RTMP_SetOpt, FALSE, (RTMP * rtmp, const AVal* option, AVal* value),
             (rtmp, option, value))
RTMP_FORWARD(int, RTMP_Connect, FALSE, (RTMP * rtmp, RTMPPacket* packet), (rtmp, packet))
RTMP_FORWARD(int, RTMP_ConnectStream, FALSE, (RTMP * rtmp, int seekTime), (rtmp, seekTime))
RTMP_FORWARD_VOID(RTMP_Close, (RTMP * rtmp), (rtmp))
RTMP_FORWARD(int, RTMP_Read, -1, (RTMP * rtmp, char* buffer, int size), (rtmp, buffer, size))
RTMP_FORWARD(int, RTMP_SendSeek, FALSE, (RTMP * rtmp, int milliseconds), (rtmp, milliseconds))
RTMP_FORWARD(int, RTMP_Pause, FALSE, (RTMP * rtmp, int pause), (rtmp, pause))
