#pragma once

#include <vector>

// One slot of a service table and the marker line of its comment, as
// tools/slot-contracts lists them at build time.
struct SlotContract
{
  enum Kind
  {
    Filled, // "// Filled by: <folder> (<Wire function>)."
    Waits, // "// Waits for: <subsystem>."
  };

  const char* header; // below the source root
  int line;
  const char* table;
  const char* slot;
  Kind kind;
  const char* marker; // "<folder> (<Wire function>)" or the subsystem
  bool (*isFilled)();
};

// Every slot of every service table under src/ and compat/.
const std::vector<SlotContract>& SlotContracts();
