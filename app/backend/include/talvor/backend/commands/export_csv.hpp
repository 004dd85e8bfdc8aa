#pragma once
// Saves a text the interface prepared (the trade journal as CSV) as a file in
// the user's Downloads folder.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// {name, content}: writes content, byte for byte, to "<name>.csv" in the
// Downloads folder (else the home folder), replacing an earlier export of the
// same name, and answers the file's full path. Only the ASCII letters,
// digits, "-" and "_" of the name are kept, so it names a file of that folder
// and nothing else; an empty result is 220 filename_empty.
Reply export_csv(const Call& call);

// The name the file gets from the interface's name, before ".csv".
std::string export_file_stem(std::string_view name);

}  // namespace talvor::backend::commands
