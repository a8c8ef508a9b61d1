#pragma once

// The environment that run-time libraries see: a table of its own, filled
// from the process environment plus the variables the program's libraries
// need, with the proxy variables following the network settings. Names are
// stored in upper case and found ignoring case.

// "NAME=value"; 0, or -1 without "=" or with a full table (100 names).
int dll_putenv(const char* envString);
// The value after "=", or null. The text stays valid until
// FreeEmulatedEnvironment, also when the variable is replaced meanwhile.
char* dll_getenv(const char* name);
// The table itself, null-terminated, as a library's environ.
char** dll_environ();

// Once, while the application is created.
void InitializeEmulatedEnvironment();
// After the settings are loaded, and at every dll_getenv. The proxy address
// goes to the process environment without user name and password: every
// child process and /proc would show them there.
void UpdateEmulatedProxyEnvironment();
// At application stop.
void FreeEmulatedEnvironment();

// The same table as the application's start-up and stop reach it.
class DllLoaderEnvironment
{
public:
  DllLoaderEnvironment() = delete;
  static void Initialize() { InitializeEmulatedEnvironment(); }
  static void SetProxy() { UpdateEmulatedProxyEnvironment(); }
  static void Free() { FreeEmulatedEnvironment(); }
};
