#pragma once

// The music database's clean-up dialog.
void WireMusicScanner();
