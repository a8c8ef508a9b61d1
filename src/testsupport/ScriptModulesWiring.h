#pragma once

#include "core/Context.h"
#include "scripting/bindings/BindingsWiring.h"
#include "testsupport/VfsWiring.h"

namespace testsupport
{

// The file system and the script modules, once for the whole test run, with
// the context whose logger script errors are written through.
inline void WireScriptModules()
{
  static const bool wired = [] {
    static VRIN::Context context;
    WireVfs();
    WireBindings();
    return true;
  }();
  (void)wired;
}

} // namespace testsupport
