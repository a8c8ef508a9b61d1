#pragma once

// Fills the slots of the libraries below that reach the network services.
void WireNetworkServices();
