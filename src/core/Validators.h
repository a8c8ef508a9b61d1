#pragma once

#include <string>

// Checks of a value typed for a smart-playlist or filter rule, in the callback
// form the rule-field table attaches; the user data is unused.
bool IsNaturalNumberInput(const std::string& input, void* data);
// Accepts "N min", SS, MM:SS and HH:MM:SS.
bool IsDurationInput(const std::string& input, void* data);
