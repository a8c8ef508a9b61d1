#pragma once

// Registers the scraper kinds with the process-wide add-on manager and fills
// the slots through which the item model, the video scanner and the video
// library reach scraper add-ons. Fills only; a second call leaves the same
// tables.
void WireScrapers();
