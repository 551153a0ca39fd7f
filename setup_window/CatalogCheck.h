#pragma once
// Reading the skin's translation catalogues for the skin check: GNU gettext sources (.po) and compiled
// catalogues (.mo).
#include <map>
#include <string>

// The entries of a .po file, message id → translation (UTF-8, escapes resolved). Fuzzy entries, the header
// (empty id) and entries with a plural or a context are left out. False with `error` set when the file
// cannot be read (only a regular file of at most CLanguageTable::kMaxCatalogBytes is) or a line cannot be parsed.
bool ReadPoCatalog(const std::string& path, std::map<std::string, std::string>& entries, std::string& error);
// The entries of a .mo file, message id → translation, header left out. False with `error` set when the file
// cannot be read (as above) or is not a well-formed catalogue.
bool ReadMoCatalog(const std::string& path, std::map<std::string, std::string>& entries, std::string& error);
