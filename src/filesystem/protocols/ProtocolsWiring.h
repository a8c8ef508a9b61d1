#pragma once

// Fills the slots of the lower tables that the protocols answer: the
// special-path translator, the stack and multi-path splitting, the item-list
// cache files and the HTTP client's internet-radio file. Creates nothing; may
// be called again and leaves the same tables.
void WireProtocols();
