#pragma once
// Compiled GNU gettext catalogues (.mo files): where a language's catalogue lies below the catalogue folder,
// and the message ids with their translations, read whole.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class CMessageCatalogue {
public:
    // Reads the compiled catalogue `bytes` (either byte order). Nothing when the bytes are no catalogue: a
    // wrong magic number, a table or text outside the bytes, a header naming a character set other than UTF-8
    // (or its subset ASCII), or an id or translation that is not valid UTF-8. A plural entry is found by its
    // singular id and gives its first form; entries with a context, and the header (id ""), are not found by
    // plain ids.
    static std::optional<CMessageCatalogue> Parse(const std::string& bytes);
    // The translation of `id` (UTF-8); null when the catalogue has no entry for it. Lives as long as the
    // catalogue. Thread-safe for readers.
    const std::string* Find(const std::string& id) const;

private:
    std::unordered_map<std::string, std::string> texts_;
};

// The catalogue files of language `code` (domain `code`, locale name the code with the encoding UTF-8, as
// "de.UTF-8" or "sr.UTF-8@latin") below `folder`, in the order they are tried:
// "<folder>/<name>/LC_MESSAGES/<code>.mo" with <name> first "<language>_<COUNTRY>@<variant>", then
// "<language>@<variant>", "<language>_<COUNTRY>" and "<language>", each as far as the code has the parts.
// Empty when the code names no locale: no language of letters, or an encoding of its own ("de.latin1").
std::vector<std::string> CatalogueCandidates(const std::string& code, const std::string& folder);
