/*
 * Reads gettext catalogues into a map from message id to translation. Both readers load the file
 * whole through one size-limited helper and then take it apart: the text form line by line, with a
 * small state machine that stores an entry once the next one begins, the compiled form through two
 * tables of lengths and offsets. A fault is told by the return value and a message in `error`.
 * Entries stored before the fault stay in the map, so a caller that gets false has to drop them.
 */
#include "setup_window/CatalogCheck.h"

#include "platform/RegularFile.h"
#include "settings/LanguageTable.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

bool ReadWhole(const std::string& path, std::string& bytes, std::string& error)
{
    return ReadRegularFile(path, CLanguageTable::kMaxCatalogBytes, bytes, error) == READ_OK;
}

// A quoted C-like string of a .po line, starting at `pos` (the opening quote). False when malformed.
bool ParseQuoted(const std::string& line, size_t pos, std::string& out)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    for (size_t i = pos + 1; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            // After the closing quote just blanks, tabs and a carriage return may follow; any
            // other character makes the line malformed.
            for (size_t j = i + 1; j < line.size(); ++j)
                if (line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
                    return false;
            return true;
        }
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        // A backslash takes the next character with it, so a line that ends on one is malformed.
        if (++i >= line.size())
            return false;
        switch (line[i]) {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        default: return false;
        }
    }
    return false;
}

} // namespace

bool ReadPoCatalog(const std::string& path, std::map<std::string, std::string>& entries, std::string& error)
{
    std::string bytes;
    if (!ReadWhole(path, bytes, error))
        return false;
    std::istringstream in(bytes);
    std::string line;
    enum { NONE, ID, STR, OTHER } field = NONE;
    std::string id, str;
    bool haveEntry = false, fuzzy = false, skip = false;
    int lineNo = 0;
    // Stores the entry gathered so far, unless it is fuzzy, skipped or the header, and clears the
    // state for the next one. A repeated id replaces the earlier translation.
    auto flush = [&] {
        if (haveEntry && !fuzzy && !skip && !id.empty())
            entries[id] = str;
        id.clear(), str.clear();
        haveEntry = fuzzy = skip = false;
        field = NONE;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) {
            flush();
            continue;
        }
        std::string rest = line.substr(start);
        auto bad = [&] {
            error = path + ":" + std::to_string(lineNo) + ": cannot parse the line";
            return false;
        };
        if (rest[0] == '#') {
            // A comment after a translation belongs to the entry below it. The finished entry is
            // stored first, or a fuzzy flag meant for the next one would discard it.
            if (field == STR || field == OTHER)
                flush();
            if (rest.compare(0, 2, "#,") == 0 && rest.find("fuzzy") != std::string::npos)
                fuzzy = true;
            continue;
        }
        if (rest[0] == '"') {
            std::string piece;
            if (!ParseQuoted(rest, 0, piece))
                return bad();
            // A continuation line extends the string opened last. Under a context or a plural form
            // it is parsed for faults and then dropped, as that entry is skipped anyway.
            if (field == ID)
                id += piece;
            else if (field == STR)
                str += piece;
            else if (field == NONE)
                return bad();
            continue;
        }
        size_t space = rest.find_first_of(" \t");
        if (space == std::string::npos)
            return bad();
        std::string keyword = rest.substr(0, space);
        size_t quote = rest.find('"', space);
        std::string piece;
        if (quote == std::string::npos || !ParseQuoted(rest, quote, piece))
            return bad();
        if (keyword == "msgctxt" || keyword == "msgid") {
            // A new entry starts unless this msgid follows the entry's own msgctxt.
            bool ownContext = keyword == "msgid" && field == OTHER && skip && !haveEntry;
            // For msgctxt, msgid, msgstr the context line sets `skip` and the msgid must not flush
            // it away, so the entry is left out. A msgid after a msgstr[1] finds `haveEntry` set,
            // flushes, and starts with `skip` cleared.
            if (field == STR || (field == OTHER && !ownContext))
                flush();
            if (keyword == "msgctxt") {
                skip = true;
                field = OTHER;
                continue;
            }
            id = piece;
            field = ID;
            haveEntry = true;
        } else if (keyword == "msgstr") {
            str = piece;
            field = STR;
        } else if (keyword == "msgid_plural" || keyword.compare(0, 7, "msgstr[") == 0) {
            skip = true;
            field = OTHER;
        } else {
            return bad();
        }
    }
    // The last entry has no successor that would store it.
    flush();
    return true;
}

bool ReadMoCatalog(const std::string& path, std::map<std::string, std::string>& entries, std::string& error)
{
    std::string bytes;
    if (!ReadWhole(path, bytes, error))
        return false;
    auto word = [&](size_t offset, bool swap, uint32_t& value) {
        if (offset + 4 > bytes.size())
            return false;
        std::memcpy(&value, bytes.data() + offset, 4);
        if (swap)
            value = __builtin_bswap32(value);
        return true;
    };
    uint32_t magic = 0;
    if (!word(0, false, magic) || (magic != 0x950412de && magic != 0xde120495)) {
        error = path + ": not a compiled catalogue";
        return false;
    }
    // The magic number found reversed means the file was written in the other byte order, so the
    // words read from here on are swapped.
    bool swap = magic == 0xde120495;
    uint32_t count = 0, idTable = 0, strTable = 0;
    // An entry takes 8 bytes in a table, so a count above size / 8 cannot be true. Refusing it
    // here also bounds the loop below.
    if (!word(8, swap, count) || !word(12, swap, idTable) || !word(16, swap, strTable) ||
        count > bytes.size() / 8) {
        error = path + ": truncated catalogue";
        return false;
    }
    // A table slot is a length followed by an offset: with the table at 28, index 2 has them at 44
    // and 48. The operands are widened to size_t first so that the sums do not wrap at 32 bits.
    auto text = [&](uint32_t table, uint32_t index, std::string& out) {
        uint32_t length = 0, offset = 0;
        if (!word(size_t(table) + 8 * size_t(index), swap, length) ||
            !word(size_t(table) + 8 * size_t(index) + 4, swap, offset) || size_t(offset) + length > bytes.size())
            return false;
        out.assign(bytes.data() + offset, length);
        return true;
    };
    for (uint32_t i = 0; i < count; ++i) {
        std::string id, str;
        if (!text(idTable, i, id) || !text(strTable, i, str)) {
            error = path + ": truncated catalogue";
            return false;
        }
        // Plural entries hold a NUL between their forms; context entries a 0x04 before the id.
        if (id.empty() || id.find('\0') != std::string::npos || id.find('\x04') != std::string::npos)
            continue;
        entries[id] = str;
    }
    return true;
}
