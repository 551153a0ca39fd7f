#pragma once
// A registry store in place of the Windows registry: keys holding typed values under two hives, kept in files.
// The user hive lives under $XDG_CONFIG_HOME (default ~/.config), the machine hive under the first folder of
// $XDG_CONFIG_DIRS (default /etc/xdg), each as "brindlex-restorix/registry/<hive>.reg". Key and value names
// compare without regard to ASCII case, as the Windows registry does. Every write replaces the hive file
// atomically (write, then rename) under an advisory lock, so a crash never leaves half a value.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

enum E_REG_HIVE { HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER };
enum E_REG_TYPE { REG_SZ = 1, REG_DWORD = 4 };

struct _tagRegValue {
    E_REG_TYPE type = REG_SZ;
    uint32_t number = 0;   // for REG_DWORD
    std::wstring text;     // for REG_SZ
};

class CRegistry {
public:
    // True when the key exists in the hive.
    static bool KeyExists(E_REG_HIVE hive, const std::wstring& key);
    // Creates the key (and nothing else). False when the hive cannot be written.
    static bool CreateKey(E_REG_HIVE hive, const std::wstring& key);
    // Reads a value of any type; nothing when the key or the value is missing or the hive unreadable.
    static std::optional<_tagRegValue> QueryValue(E_REG_HIVE hive, const std::wstring& key, const std::wstring& name);
    // Reads a REG_SZ value whose UTF-16 form with its terminator fits in `maxBytes` bytes. Nothing when the value
    // is missing, not text, or too long for the limit.
    static std::optional<std::wstring> QueryString(E_REG_HIVE hive, const std::wstring& key, const std::wstring& name,
                                                   size_t maxBytes = SIZE_MAX);
    // Reads a REG_DWORD value; nothing when missing or of another type.
    static std::optional<uint32_t> QueryDword(E_REG_HIVE hive, const std::wstring& key, const std::wstring& name);
    // Writes a value, creating the key when `createKey` is set. False when the key is missing (and not to be
    // created) or the hive cannot be written.
    static bool SetValue(E_REG_HIVE hive, const std::wstring& key, const std::wstring& name, const _tagRegValue& value,
                         bool createKey = true);
    static bool SetString(E_REG_HIVE hive, const std::wstring& key, const std::wstring& name, const std::wstring& text,
                          bool createKey = true);
    static bool SetDword(E_REG_HIVE hive, const std::wstring& key, const std::wstring& name, uint32_t number,
                         bool createKey = true);
    // Removes a value. True when it is gone afterwards.
    static bool DeleteValue(E_REG_HIVE hive, const std::wstring& key, const std::wstring& name);
    // The file that holds the hive (for diagnostics and tests).
    static std::string HiveFile(E_REG_HIVE hive);
};
