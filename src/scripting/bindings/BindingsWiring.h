#pragma once

// Puts the script modules into the table every new interpreter is given.
void WireBindings();
