#pragma once

// Puts a locale in place for the process, and the one before back: for
// tests of orders that follow the global locale's collation.

#include <locale>

namespace testsupport
{

class CScopedGlobalLocale
{
public:
  explicit CScopedGlobalLocale(const std::locale& locale) : m_before(std::locale::global(locale)) {}
  ~CScopedGlobalLocale() { std::locale::global(m_before); }
  CScopedGlobalLocale(const CScopedGlobalLocale&) = delete;
  CScopedGlobalLocale& operator=(const CScopedGlobalLocale&) = delete;

private:
  std::locale m_before;
};

} // namespace testsupport
