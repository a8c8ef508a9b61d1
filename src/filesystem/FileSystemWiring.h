#pragma once

// Fills the slots of the lower tables that the file system answers: core's
// whole-file reads and writes, and the HTTP client's MIME type look-up.
// Creates nothing; may be called again and leaves the same tables.
void WireFileSystem();
