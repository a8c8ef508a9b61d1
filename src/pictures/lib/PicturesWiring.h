#pragma once

// Fills the slots through which the file system, the database manager, the
// advanced settings and GUI textures reach the texture cache, its database,
// the picture scaler and the large-texture manager.
void WirePictures();
