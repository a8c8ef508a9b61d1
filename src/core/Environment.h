#pragma once

#include <string>

// Reads and writes the process environment as UTF-8. A Linux process has one
// environment, shared by the C library, every loaded library and the
// children it starts.
class CEnvironment
{
public:
  // Modes of SetVariable.
  enum EnvUpdate : int
  {
    AddOrReplace = -2, // an empty value is refused
    Remove = -1, // the value is ignored
    AddIfMissing = 0, // an empty value is refused; a non-empty variable is kept
    Auto = 1, // an empty value removes the variable
  };

  // 0 on success; -1 when the request is refused (empty name, '=' or NUL in
  // the name, NUL in the value, invalid UTF-8, an empty value where the mode
  // needs one). A refusal by the environment itself gives 12: the process
  // environment (4) and the C library's copy (8) are the same one here.
  static int SetVariable(const std::string& name, const std::string& value, int mode);
  // "" when the variable is not set, the name is not a valid name or the
  // value is not valid UTF-8.
  static std::string getenv(const std::string& name);
  // 0 on success, else -1.
  static int unsetenv(const std::string& name);
  // "name=value" sets, "name=" and "name" remove; "" does nothing and gives
  // 0, a leading '=' gives -1. 0 on success, else -1.
  static int putenv(const std::string& envString);

  // Strict conversions: invalid sequences (or code points outside Unicode)
  // give an empty result with *ok cleared; empty input gives empty output
  // with *ok set. ok may be null.
  static std::wstring Utf8ToWide(const std::string& text, bool* ok = nullptr);
  static std::string WideToUtf8(const std::wstring& text);
};
