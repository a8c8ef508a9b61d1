#pragma once

// Fills the slots the pictures library answers: the item model's picture
// tags and the directory provider's art of pictures and programs. Fills
// only; it creates no object, and a second call leaves the same tables.
void WirePictureInfo();
