#pragma once

// While a hidden entry (a password, a lock code) waits for input, the keys
// and buttons pressed are its characters: the input logs leave them out.
// Entries may nest; the keys stay hidden until the last one ends. Safe on
// every thread.
class CHiddenEntry
{
public:
  CHiddenEntry();
  ~CHiddenEntry();
  CHiddenEntry(const CHiddenEntry&) = delete;
  CHiddenEntry& operator=(const CHiddenEntry&) = delete;

  static bool Active();
};
