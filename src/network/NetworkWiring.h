#pragma once

// Fills the path and URL slots that the network object and the name cache
// answer. Fills only; safe to call again.
void WireNetwork();
