#pragma once
#include <string>
#include <system_error>

namespace tv {

// Moves a damaged database file, with its journal files, aside under a new name
// beside it ("<path>.damaged-<date>-<time>", numbered if taken) so the player keeps it;
// nothing is ever deleted or changed. Only regular files are moved: anything else at
// path (a folder, a device, a link) is left where it is, with ec set. Returns the new
// name, or the empty text with ec set when the file could not be moved. A missing file
// is not moved and gives the empty text with no error.
std::string keepAside(const std::string& path, std::error_code& ec);

}  // namespace tv
