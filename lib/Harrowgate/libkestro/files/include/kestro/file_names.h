#pragma once
// Whether a name from outside (a mod id, a save name) may be used as one file
// or folder name without reaching outside the folder it is meant for.
#include <string>

namespace kestro {

// True for one plain name: not empty, not "." or "..", no '/' or '\\' (on any
// system), no NUL or other control byte.
bool is_plain_file_name(const std::string& name);

}  // namespace kestro
