#pragma once

// Fills the slots the video library answers: the item model's video tags.
// Fills only; it creates no object, and a second call leaves the same tables.
void WireVideo();
