#pragma once

// Fills the network services' event-server slots and the input manager's
// poll of the remotes.
void WireNetworkEventServer();
