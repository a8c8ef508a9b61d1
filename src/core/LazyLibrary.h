#pragma once

// A shared library opened (privately by default) the first time one of its
// functions is needed, so that a back-end only some uses need is neither
// mapped nor searched for symbols at every start. LAZY_FORWARD and
// LAZY_FORWARD_VOID define entry points of the library's own names that
// forward to it: each resolves its target once; without the library a call
// gives the failure value (or does nothing) and one ERROR line says why.
// Safe on every thread.

#include "core/Log.h"

#include <dlfcn.h>
#include <mutex>

class CLazyLibrary
{
public:
  // `file` is the library's SONAME, `what` names it in the log. `opened`,
  // when given, runs once with the handle as the library opens, before any
  // caller gets one of its functions. `scope` RTLD_GLOBAL lets modules the
  // library loads itself find its symbols.
  CLazyLibrary(const char* file, const char* what, void (*opened)(void* handle) = nullptr,
               int scope = RTLD_LOCAL)
      : m_file(file), m_what(what), m_opened(opened), m_scope(scope)
  {}

  // Opens the library now if it is not open yet; false if it cannot be.
  bool Open() { return Handle() != nullptr; }

  template<typename Function>
  Function Resolve(const char* name)
  {
    void* library = Handle();
    void* symbol = library != nullptr ? dlsym(library, name) : nullptr;
    if (library != nullptr && symbol == nullptr)
      CLog::Log(LOGERROR, "%s: %s has no %s", m_what, m_file, name);
    return reinterpret_cast<Function>(symbol);
  }

private:
  void* Handle()
  {
    std::call_once(m_once, [this] {
      m_handle = dlopen(m_file, RTLD_NOW | m_scope);
      if (m_handle == nullptr)
      {
        const char* error = dlerror();
        CLog::Log(LOGERROR, "%s: cannot load %s (%s)", m_what, m_file,
                  error != nullptr ? error : "unknown error");
      }
      else if (m_opened != nullptr)
        m_opened(m_handle);
    });
    return m_handle;
  }

  const char* m_file;
  const char* m_what;
  void (*m_opened)(void* handle);
  int m_scope;
  std::once_flag m_once;
  void* m_handle = nullptr;
};

// Defines `accessor()`, the file's one instance of the library `file`.
#define LAZY_LIBRARY(accessor, file, what)                                                         \
  namespace                                                                                        \
  {                                                                                                \
  CLazyLibrary& accessor()                                                                         \
  {                                                                                                \
    static CLazyLibrary library(file, what);                                                       \
    return library;                                                                                \
  }                                                                                                \
  }

#define LAZY_FORWARD(library, result, name, failure, params, args)                                 \
  extern "C" result name params                                                                    \
  {                                                                                                \
    using Function = result(*) params;                                                             \
    static const Function real = (library).Resolve<Function>(#name);                               \
    if (real == nullptr)                                                                           \
      return failure;                                                                              \
    return real args;                                                                              \
  }

#define LAZY_FORWARD_VOID(library, name, params, args)                                             \
  extern "C" void name params                                                                      \
  {                                                                                                \
    using Function = void(*) params;                                                               \
    static const Function real = (library).Resolve<Function>(#name);                               \
    if (real != nullptr)                                                                           \
      real args;                                                                                   \
  }
