// libcurl, loaded on first use. Linked, libcurl and the LDAP, SASL, HTTP/2,
// SSH and RTMP libraries behind it would be mapped before the program runs
// and would lengthen the global scope every other library's symbols are
// looked up in. This file gives the file system the entry points it calls,
// each forwarding to the library opened privately (RTLD_LOCAL) the first
// time one is needed.

#include "core/LazyLibrary.h"

#include <cstdarg>

// The real signatures, not the type-checking macros wrapped around them.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

LAZY_LIBRARY(Curl, PEMTAR_CURL_LIBRARY, "libcurl")

// Without the library a call fails as libcurl's own calls fail on a library
// it could not initialise, or does nothing.
#define CURL_FORWARD(result, name, failure, params, args)                                          \
  LAZY_FORWARD(Curl(), result, name, failure, params, args)
#define CURL_FORWARD_VOID(name, params, args) LAZY_FORWARD_VOID(Curl(), name, params, args)

CURL_FORWARD(CURLcode, curl_global_init, CURLE_FAILED_INIT, (long flags), (flags))
CURL_FORWARD_VOID(curl_global_cleanup, (void), ())
CURL_FORWARD(const char*, curl_easy_strerror, "libcurl is not available", (CURLcode code), (code))
CURL_FORWARD(CURL*, curl_easy_init, nullptr, (void), ())
CURL_FORWARD(CURL*, curl_easy_duphandle, nullptr, (CURL * easy), (easy))
CURL_FORWARD_VOID(curl_easy_cleanup, (CURL * easy), (easy))
CURL_FORWARD_VOID(curl_easy_reset, (CURL * easy), (easy))
CURL_FORWARD(CURLcode, curl_easy_perform, CURLE_FAILED_INIT, (CURL * easy), (easy))
CURL_FORWARD(CURLcode, curl_easy_pause, CURLE_FAILED_INIT, (CURL * easy, int mask), (easy, mask))
CURL_FORWARD(CURLM*, curl_multi_init, nullptr, (void), ())
CURL_FORWARD(CURLMcode, curl_multi_cleanup, CURLM_BAD_HANDLE, (CURLM * multi), (multi))
CURL_FORWARD(CURLMcode, curl_multi_add_handle, CURLM_BAD_HANDLE, (CURLM * multi, CURL* easy),
             (multi, easy))
CURL_FORWARD(CURLMcode, curl_multi_remove_handle, CURLM_BAD_HANDLE, (CURLM * multi, CURL* easy),
             (multi, easy))
CURL_FORWARD(CURLMcode, curl_multi_perform, CURLM_BAD_HANDLE, (CURLM * multi, int* running),
             (multi, running))
CURL_FORWARD(CURLMcode, curl_multi_fdset, CURLM_BAD_HANDLE,
             (CURLM * multi, fd_set* readable, fd_set* writable, fd_set* failed, int* highest),
             (multi, readable, writable, failed, highest))
CURL_FORWARD(CURLMcode, curl_multi_poll, CURLM_BAD_HANDLE,
             (CURLM * multi, struct curl_waitfd* extra, unsigned int count, int timeoutMs,
              int* events),
             (multi, extra, count, timeoutMs, events))
CURL_FORWARD(CURLMsg*, curl_multi_info_read, nullptr, (CURLM * multi, int* left), (multi, left))
CURL_FORWARD(struct curl_slist*, curl_slist_append, nullptr,
             (struct curl_slist * list, const char* text), (list, text))
CURL_FORWARD_VOID(curl_slist_free_all, (struct curl_slist * list), (list))

// The two variadic calls take one argument more, whose type the option or
// the information number carries; each is passed on as that type.

extern "C" CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...)
{
  using Function = CURLcode (*)(CURL*, CURLoption, ...);
  static const Function real = Curl().Resolve<Function>("curl_easy_setopt");
  if (real == nullptr)
    return CURLE_FAILED_INIT;

  va_list args;
  va_start(args, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT)
    result = real(easy, option, va_arg(args, long));
  else if (option < CURLOPTTYPE_FUNCTIONPOINT)
    result = real(easy, option, va_arg(args, void*));
  else if (option < CURLOPTTYPE_OFF_T)
    result = real(easy, option, va_arg(args, void (*)()));
  else if (option < CURLOPTTYPE_BLOB)
    result = real(easy, option, va_arg(args, curl_off_t));
  else
    result = real(easy, option, va_arg(args, void*));
  va_end(args);
  return result;
}

extern "C" CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...)
{
  using Function = CURLcode (*)(CURL*, CURLINFO, ...);
  static const Function real = Curl().Resolve<Function>("curl_easy_getinfo");
  if (real == nullptr)
    return CURLE_FAILED_INIT;

  // Every kind of information is answered through a pointer.
  va_list args;
  va_start(args, info);
  void* answer = va_arg(args, void*);
  va_end(args);
  return real(easy, info, answer);
}
