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
  const char* subsystem; // the subsystem a slot waits for, without its detail
  bool (*isFilled)();
};

// Every slot of every service table under src/ and compat/.
const std::vector<SlotContract>& SlotContracts();

// The subsystems not built yet, the only ones a "Waits for" line may name.
const std::vector<const char*>& UnbuiltSubsystems();
