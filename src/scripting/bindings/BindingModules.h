#pragma once

namespace PythonBindings
{
// Create the modules "vrin", "vringui", "vrinplugin", "vrinaddon" and "vrinvfs" and their types in
// the calling thread's current interpreter (GIL held); the types are made once per process.
void InitModule_vrin();
void InitModule_vringui();
void InitModule_vrinplugin();
void InitModule_vrinaddon();
void InitModule_vrinvfs();
// Only the web server's WSGI invoker offers it, never the add-on scripts'.
void InitModule_vrinwsgi();
} // namespace PythonBindings
