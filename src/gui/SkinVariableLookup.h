#pragma once

#include <string>

// The info id of the skin variable `name` for a context window, registered
// from the skin's definition on first use; 0, with a warning, when the skin
// defines none. Shared by info labels and info colours.
int SkinVariableInfo(const std::string& name, int context);
