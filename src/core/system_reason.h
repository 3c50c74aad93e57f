// The system's reason for a failed file operation as the player reads it.
#pragma once

#include <string>

// The reason an errno gives, as a sentence in the game's language (code
// page 437): every reason a save's mkdir, open, lock, write, fsync, link,
// rename or unlink can meet has one; any other is named by its number.
std::string systemReason(int error);
