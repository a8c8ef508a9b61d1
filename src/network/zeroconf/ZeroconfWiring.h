#pragma once

// Fills the network services' zeroconf slots and the zeroconf:// folder's
// slots with the publisher and the browser.
void WireZeroconf();
