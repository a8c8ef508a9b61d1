#pragma once

namespace PythonBindings
{
// Create the modules "vrin", "vringui" and "vrinplugin" and their types in the calling thread's
// current interpreter (GIL held); the types are made once per process.
void InitModule_vrin();
void InitModule_vringui();
void InitModule_vrinplugin();
} // namespace PythonBindings
