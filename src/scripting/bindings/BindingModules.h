#pragma once

namespace PythonBindings
{
// Creates the module "vrin" and its types in the calling thread's current
// interpreter (GIL held); the types are made once per process.
void InitModule_vrin();
} // namespace PythonBindings
