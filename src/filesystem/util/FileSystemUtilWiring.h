#pragma once

// Fills the slots of the lower tables that the CUtil operations answer: the
// label formatter's titles and the multi-path folder's write support. Creates
// nothing; may be called again and leaves the same tables.
void WireFileSystemUtil();
