#pragma once

#include <map>
#include <string>

// The script modules each new interpreter gets: a module's initialiser
// creates it and its types in the calling thread's current interpreter. The
// bindings register theirs at start-up; a run initialises them in ascending
// name order.
using ScriptModuleInit = void (*)();
using ScriptModuleTable = std::map<std::string, ScriptModuleInit>;

// A name already registered keeps its initialiser. Any thread.
void RegisterScriptModule(const std::string& name, ScriptModuleInit init);
// Takes the module out again (tests that register one for a scope).
void UnregisterScriptModule(const std::string& name);
ScriptModuleTable RegisteredScriptModules();
