#pragma once

// Back-ends are made as live-TV clients by the add-on manager; channels,
// the pvr:// folder and the windows reach the PVR manager's model.
void WirePVR();
