#pragma once
// Locating a program by name the way a shell would, without running a shell.
#include <string>

// The full path of the first executable regular file named `name` in the folders of $PATH (an empty entry
// means the current folder and is skipped). A name holding "/" is returned as it is when it names an
// executable file. The empty text when there is none.
std::string FindProgramInPath(const std::string& name);
