// libmicrohttpd, loaded on first use: only a running web server needs it, and
// with it GnuTLS and the libraries behind that, whose set-up would otherwise
// run at every start. This file gives the web server the entry points it
// calls, each forwarding to the library opened privately (RTLD_LOCAL) the
// first time one is needed.

#include "core/LazyLibrary.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <microhttpd.h>

LAZY_LIBRARY(Mhd, PEMTAR_MHD_LIBRARY, "WebServer")

// Without the library a call fails as the library's own calls fail: null or
// MHD_NO, or does nothing.
#define MHD_FORWARD(result, name, failure, params, args)                                           \
  LAZY_FORWARD(Mhd(), result, name, failure, params, args)
#define MHD_FORWARD_VOID(name, params, args) LAZY_FORWARD_VOID(Mhd(), name, params, args)

MHD_FORWARD_VOID(MHD_set_panic_func, (MHD_PanicCallback cb, void* cls), (cb, cls))
MHD_FORWARD(struct MHD_Daemon*, MHD_start_daemon_va, nullptr,
            (unsigned int flags, uint16_t port, MHD_AcceptPolicyCallback apc, void* apc_cls,
             MHD_AccessHandlerCallback dh, void* dh_cls, va_list ap),
            (flags, port, apc, apc_cls, dh, dh_cls, ap))
MHD_FORWARD_VOID(MHD_stop_daemon, (struct MHD_Daemon * daemon), (daemon))
MHD_FORWARD(enum MHD_Result, MHD_queue_response, MHD_NO,
            (struct MHD_Connection * connection, unsigned int status_code,
             struct MHD_Response* response),
            (connection, status_code, response))
MHD_FORWARD(struct MHD_Response*, MHD_create_response_from_buffer, nullptr,
            (size_t size, void* buffer, enum MHD_ResponseMemoryMode mode), (size, buffer, mode))
MHD_FORWARD(struct MHD_Response*, MHD_create_response_from_callback, nullptr,
            (uint64_t size, size_t block_size, MHD_ContentReaderCallback crc, void* crc_cls,
             MHD_ContentReaderFreeCallback crfc),
            (size, block_size, crc, crc_cls, crfc))
MHD_FORWARD(struct MHD_Response*, MHD_create_response_from_fd_at_offset64, nullptr,
            (uint64_t size, int fd, uint64_t offset), (size, fd, offset))
MHD_FORWARD_VOID(MHD_destroy_response, (struct MHD_Response * response), (response))
MHD_FORWARD(enum MHD_Result, MHD_add_response_header, MHD_NO,
            (struct MHD_Response * response, const char* header, const char* content),
            (response, header, content))
MHD_FORWARD(int, MHD_get_connection_values, 0,
            (struct MHD_Connection * connection, enum MHD_ValueKind kind,
             MHD_KeyValueIterator iterator, void* iterator_cls),
            (connection, kind, iterator, iterator_cls))
MHD_FORWARD(const char*, MHD_lookup_connection_value, nullptr,
            (struct MHD_Connection * connection, enum MHD_ValueKind kind, const char* key),
            (connection, kind, key))
MHD_FORWARD(struct MHD_PostProcessor*, MHD_create_post_processor, nullptr,
            (struct MHD_Connection * connection, size_t buffer_size, MHD_PostDataIterator iter,
             void* iter_cls),
            (connection, buffer_size, iter, iter_cls))
MHD_FORWARD(enum MHD_Result, MHD_post_process, MHD_NO,
            (struct MHD_PostProcessor * pp, const char* post_data, size_t post_data_len),
            (pp, post_data, post_data_len))
MHD_FORWARD(enum MHD_Result, MHD_destroy_post_processor, MHD_NO, (struct MHD_PostProcessor * pp),
            (pp))

// The one variadic entry point goes through the library's own va_list form.
extern "C" struct MHD_Daemon* MHD_start_daemon(unsigned int flags, uint16_t port,
                                               MHD_AcceptPolicyCallback apc, void* apc_cls,
                                               MHD_AccessHandlerCallback dh, void* dh_cls, ...)
{
  va_list options;
  va_start(options, dh_cls);
  struct MHD_Daemon* daemon = MHD_start_daemon_va(flags, port, apc, apc_cls, dh, dh_cls, options);
  va_end(options);
  return daemon;
}

// Variadic too, with no va_list form; the kinds the web server asks for take
// no argument past the kind.
extern "C" const union MHD_ConnectionInfo*
MHD_get_connection_info(struct MHD_Connection* connection, enum MHD_ConnectionInfoType info_type,
                        ...)
{
  using Function = const union MHD_ConnectionInfo* (*)(struct MHD_Connection*,
                                                       enum MHD_ConnectionInfoType, ...);
  static const Function real = Mhd().Resolve<Function>("MHD_get_connection_info");
  if (real == nullptr)
    return nullptr;
  return real(connection, info_type);
}
