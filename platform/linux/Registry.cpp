/*
 * Keeps registry-like keys and values in one text file per hive. Nothing is cached: each query
 * loads and parses the whole file under a shared lock. Each change goes through Modify, which
 * takes the exclusive lock, loads the hive, applies the change in memory and replaces the file.
 * Names are looked up in folded form but written back in the spelling first used.
 */
#include "platform/Registry.h"

#include "common/PathHelpers.h"
#include "common/TextHelpers.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

struct StoredValue {
    std::wstring name;  // as first written
    _tagRegValue value;
};

// The name is the whole key path. Keys are not nested: creating "A\B" does not make "A" exist.
struct StoredKey {
    std::wstring name;
    std::map<std::wstring, StoredValue> values;  // by folded name
};

using Hive = std::map<std::wstring, StoredKey>;  // by folded key

// Folds ASCII letters only, 32 being the distance from 'A' (65) to 'a' (97); other letters stay
// case-sensitive. Map keys and lookups must both pass through here or they will not meet.
std::wstring Fold(const std::wstring& text)
{
    std::wstring out = text;
    for (auto& c : out)
        if (c >= L'A' && c <= L'Z')
            c += 32;
    return out;
}

std::string HiveFolder(E_REG_HIVE hive)
{
    std::string base;
    if (hive == HKEY_CURRENT_USER) {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        // A relative path is ignored, as the XDG rules ask, and the default under HOME is used.
        if (config && *config == '/') {
            base = config;
        } else {
            const char* home = std::getenv("HOME");
            base = std::string(home ? home : "") + "/.config";
        }
    } else {
        const char* dirs = std::getenv("XDG_CONFIG_DIRS");
        std::string list = dirs && *dirs ? dirs : "/etc/xdg";
        // Only the first folder of the list counts: "/etc/a:/etc/b" gives "/etc/a".
        base = list.substr(0, list.find(':'));
        if (base.empty() || base.front() != '/')
            base = "/etc/xdg";
    }
    return base + "/brindlex-restorix/registry";
}

// Tabs separate fields and newlines separate records, so neither may appear raw in a name or text.
// Working byte by byte is fine for UTF-8, whose multibyte characters contain no ASCII bytes.
std::string Escape(const std::wstring& text)
{
    std::string out;
    for (char c : WideToUtf8(text)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::wstring Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the end is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char n = text[++i];
        // An unknown escape yields the character itself, which is also how a doubled backslash
        // becomes a single one.
        out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    }
    return Utf8ToWide(out);
}

// Empty fields are kept, so a line with four tabs gives five parts even when the value's name and
// text are empty; Parse relies on that count.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return parts;
        start = tab + 1;
    }
}

// Lines of another shape are skipped. A "V" line makes its key if no "K" line came before it, and
// a later line for the same folded name replaces the earlier value.
Hive Parse(std::istream& in)
{
    Hive hive;
    std::string line;
    while (std::getline(in, line)) {
        auto parts = SplitTabs(line);
        if (parts.size() == 2 && parts[0] == "K") {
            std::wstring key = Unescape(parts[1]);
            hive.try_emplace(Fold(key), StoredKey{key, {}});
        } else if (parts.size() == 5 && parts[0] == "V") {
            std::wstring key = Unescape(parts[1]);
            auto& stored = hive.try_emplace(Fold(key), StoredKey{key, {}}).first->second;
            StoredValue value;
            value.name = Unescape(parts[2]);
            if (parts[3] == "dword") {
                value.value.type = REG_DWORD;
                value.value.number = static_cast<uint32_t>(std::strtoul(parts[4].c_str(), nullptr, 10));
            } else {
                value.value.type = REG_SZ;
                value.value.text = Unescape(parts[4]);
            }
            stored.values[Fold(value.name)] = value;
        }
    }
    return hive;
}

std::string Serialise(const Hive& hive)
{
    std::ostringstream out;
    for (const auto& [_, key] : hive) {
        // Written for each key, so a key without values survives a save and load.
        out << "K\t" << Escape(key.name) << '\n';
        for (const auto& [__, v] : key.values) {
            out << "V\t" << Escape(key.name) << '\t' << Escape(v.name) << '\t';
            if (v.value.type == REG_DWORD)
                out << "dword\t" << v.value.number << '\n';
            else
                out << "sz\t" << Escape(v.value.text) << '\n';
        }
    }
    return out.str();
}

// Holds the hive's advisory lock for the lifetime of the object.
class HiveLock {
public:
    HiveLock(const std::string& folder, bool exclusive, bool create)
    {
        if (create && !CreateFolderChain(Utf8ToWide(folder)))
            return;
        // The lock is on a file of its own because StoreHive replaces the hive file by rename, and
        // a lock on the old file would not guard the new one. A reader without write permission
        // falls back to opening an existing lock file read-only.
        fd_ = open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0 && !exclusive)
            fd_ = open((folder + "/.lock").c_str(), O_RDONLY | O_CLOEXEC);
        // Blocks until granted. The lock belongs to this open file, so two HiveLocks exclude each
        // other even within one process, and closing the descriptor releases it.
        if (fd_ >= 0 && flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~HiveLock()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

Hive LoadHive(E_REG_HIVE which)
{
    std::ifstream in(CRegistry::HiveFile(which));
    // A hive not yet written reads as empty, so the first change can start from nothing.
    return in ? Parse(in) : Hive{};
}

// Writes a temporary file in the same folder and renames it over the hive, so a reader sees the
// old content or the new, not a mixture. On failure the temporary file is removed and the old hive
// stays. Called with the exclusive lock held.
bool StoreHive(E_REG_HIVE which, const Hive& hive)
{
    std::string path = CRegistry::HiveFile(which);
    std::string temp = path + ".tmp" + std::to_string(getpid());
    std::string text = Serialise(hive);
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    // close stands first so that it runs even when the write failed; its own failure counts too.
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// The lock spans load, change and store; otherwise two writers could load the same state and one
// change would be lost. `change` returns false to leave the file unwritten. It must not call
// CRegistry on the same hive, as that would wait for the lock held here.
template <typename Change>
bool Modify(E_REG_HIVE which, Change change)
{
    HiveLock lock(HiveFolder(which), true, true);
    if (!lock.Held())
        return false;
    Hive hive = LoadHive(which);
    if (!change(hive))
        return false;
    return StoreHive(which, hive);
}

} // namespace

std::string CRegistry::HiveFile(E_REG_HIVE hive)
{
    return HiveFolder(hive) + (hive == HKEY_CURRENT_USER ? "/HKEY_CURRENT_USER.reg" : "/HKEY_LOCAL_MACHINE.reg");
}

bool CRegistry::KeyExists(E_REG_HIVE hive, const std::wstring& key)
{
    // Held() is not asked: a hive never written has no lock file, and the rename in StoreHive lets
    // even an unlocked reader see a whole file.
    HiveLock lock(HiveFolder(hive), false, false);
    return LoadHive(hive).count(Fold(key)) != 0;
}

bool CRegistry::CreateKey(E_REG_HIVE hive, const std::wstring& key)
{
    return Modify(hive, [&](Hive& h) {
        // An existing key keeps its spelling and values, and the call still succeeds.
        h.try_emplace(Fold(key), StoredKey{key, {}});
        return true;
    });
}

std::optional<_tagRegValue> CRegistry::QueryValue(E_REG_HIVE hive, const std::wstring& key, const std::wstring& name)
{
    HiveLock lock(HiveFolder(hive), false, false);
    Hive h = LoadHive(hive);
    auto k = h.find(Fold(key));
    if (k == h.end())
        return std::nullopt;
    auto v = k->second.values.find(Fold(name));
    if (v == k->second.values.end())
        return std::nullopt;
    return v->second.value;
}

std::optional<std::wstring> CRegistry::QueryString(E_REG_HIVE hive, const std::wstring& key, const std::wstring& name,
                                                   size_t maxBytes)
{
    auto value = QueryValue(hive, key, name);
    if (!value || value->type != REG_SZ)
        return std::nullopt;
    // UTF-16 units of the text plus the terminator, two bytes each.
    size_t units = 1;
    // A wchar_t holds a whole character here, but one above 0xFFFF takes two UTF-16 units. "AB"
    // plus one such character makes 1 + 2 + 2 = 5 units, so 10 bytes: a `maxBytes` of 10 passes
    // and 9 gives nullopt.
    for (wchar_t c : value->text)
        units += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
    if (units * 2 > maxBytes)
        return std::nullopt;
    return value->text;
}

std::optional<uint32_t> CRegistry::QueryDword(E_REG_HIVE hive, const std::wstring& key, const std::wstring& name)
{
    auto value = QueryValue(hive, key, name);
    if (!value || value->type != REG_DWORD)
        return std::nullopt;
    return value->number;
}

bool CRegistry::SetValue(E_REG_HIVE hive, const std::wstring& key, const std::wstring& name, const _tagRegValue& value,
                         bool createKey)
{
    return Modify(hive, [&](Hive& h) {
        auto k = h.find(Fold(key));
        if (k == h.end()) {
            // Returning false makes Modify skip the store, so a missing key leaves the file as it
            // was.
            if (!createKey)
                return false;
            k = h.emplace(Fold(key), StoredKey{key, {}}).first;
        }
        // Makes the slot if it is new. An existing value keeps its first spelling while its type
        // and content are both replaced.
        auto& slot = k->second.values[Fold(name)];
        if (slot.name.empty())
            slot.name = name;
        slot.value = value;
        return true;
    });
}

bool CRegistry::SetString(E_REG_HIVE hive, const std::wstring& key, const std::wstring& name, const std::wstring& text,
                          bool createKey)
{
    _tagRegValue value;
    value.type = REG_SZ;
    value.text = text;
    return SetValue(hive, key, name, value, createKey);
}

bool CRegistry::SetDword(E_REG_HIVE hive, const std::wstring& key, const std::wstring& name, uint32_t number,
                         bool createKey)
{
    _tagRegValue value;
    value.type = REG_DWORD;
    value.number = number;
    return SetValue(hive, key, name, value, createKey);
}

bool CRegistry::DeleteValue(E_REG_HIVE hive, const std::wstring& key, const std::wstring& name)
{
    return Modify(hive, [&](Hive& h) {
        auto k = h.find(Fold(key));
        // A missing key or value counts as deleted. The key itself stays, even when its last value
        // goes.
        if (k != h.end())
            k->second.values.erase(Fold(name));
        return true;
    });
}
