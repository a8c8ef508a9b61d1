#pragma once

#include <map>
#include <string>
#include <vector>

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

// Run in each interpreter just before it ends, on its thread with its lock
// held: what the modules keep for it (queued callbacks) goes with it.
// Registered once at start-up; any thread.
void RegisterInterpreterCleanup(ScriptModuleInit cleanup);
void RunInterpreterCleanups();

// The class names of the API objects an interpreter's scripts still hold
// through their instances, asked by the interpreter's id (never reused, so
// a gone interpreter's record is never another's); at most `most` of them
// unless it is 0. With `ended` the record is taken: its objects stay
// allocated, as their instances never went. Registered once by the
// bindings; without it nothing is held.
using ScriptObjectCensus = std::vector<std::string> (*)(long long interpreterId, bool ended,
                                                        size_t most);
void RegisterScriptObjectCensus(ScriptObjectCensus census);
std::vector<std::string> ScriptObjectsLeft(long long interpreterId, bool ended, size_t most = 0);
