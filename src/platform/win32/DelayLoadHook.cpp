#include "platform/win32/DelayLoadHook.h"

#include <clocale>
#include <locale.h>

namespace
{

// The copy this thread got from here, freed when the thread ends.
class OwnLocale
{
public:
  OwnLocale() = default;
  ~OwnLocale() { Release(); }
  OwnLocale(const OwnLocale&) = delete;
  OwnLocale& operator=(const OwnLocale&) = delete;

  bool Take()
  {
    locale_t copy = duplocale(LC_GLOBAL_LOCALE);
    if (!copy)
      return false;
    Release();
    m_locale = copy;
    uselocale(m_locale);
    return true;
  }

  void Release()
  {
    if (!m_locale)
      return;
    if (uselocale(nullptr) == m_locale)
      uselocale(LC_GLOBAL_LOCALE);
    freelocale(m_locale);
    m_locale = nullptr;
  }

private:
  locale_t m_locale = nullptr;
};

thread_local OwnLocale t_ownLocale;

bool HasOwnLocale()
{
  return uselocale(nullptr) != LC_GLOBAL_LOCALE;
}

} // namespace

int ConfigThreadLocaleAll(int setting)
{
  const int previous = HasOwnLocale() ? THREAD_LOCALE_PER_THREAD : THREAD_LOCALE_GLOBAL;
  switch (setting)
  {
    case -1:
    case THREAD_LOCALE_QUERY:
      return previous;
    case THREAD_LOCALE_PER_THREAD:
      // A locale set up by whoever started the thread is already its own.
      if (previous != THREAD_LOCALE_PER_THREAD && !t_ownLocale.Take())
        return -1;
      return previous;
    case THREAD_LOCALE_GLOBAL:
      t_ownLocale.Release();
      uselocale(LC_GLOBAL_LOCALE);
      return previous;
    default:
      return -1;
  }
}
