#pragma once

// Fills the network services' slots of the JSON-RPC TCP server.
void WireNetworkJsonRpc();
