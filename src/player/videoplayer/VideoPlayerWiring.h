#pragma once

// Fills the slots this library owns in the tables below it.
void WireVideoPlayer();
