#pragma once

// Back-end add-ons are made as live-TV clients by the add-on manager.
void WirePVR();
