#pragma once

#include "commands/Builtins.h"

// The player's built-in commands: PlayMedia, ShowPicture, PlayDVD, PlayerControl
// and Seek.
class CPlayerBuiltins
{
public:
  static BuiltinCommandMap GetOperations();
  // Registers them with CBuiltins; the process entry calls it once.
  static void Register();
};
