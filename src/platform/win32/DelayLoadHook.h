#pragma once

// Per-thread locale, for the one C library of the process. A thread with a
// locale of its own keeps a copy of the global locale that later global
// changes do not touch, and may change it through uselocale without
// disturbing others.
constexpr int THREAD_LOCALE_QUERY = 0;
constexpr int THREAD_LOCALE_PER_THREAD = 1;
constexpr int THREAD_LOCALE_GLOBAL = 2;

// setting: one of the three above (-1 also queries). The calling thread's
// previous setting, or -1 for an unknown setting.
int ConfigThreadLocaleAll(int setting);
