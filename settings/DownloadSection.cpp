/*
 * Turns the settings section that names the download host and the CA bundle into a checked result,
 * and words the reasons when a host cannot be used. ReadDownloadSection takes the raw lines from
 * ReadProfileSection, splits each at its first "=", removes a trailing comment and passes a host
 * value to ServerHostFault. That check splits the text into host and port and hands the pieces to
 * the helpers above it, which return an empty string for "no fault". HostFallbackNote then joins a
 * stored fault with the host the caller uses in its place. Nothing is kept between calls.
 */
#include "settings/DownloadSection.h"

#include "common/FileHelpers.h"
#include "common/PathHelpers.h"
#include "common/TextHelpers.h"
#include "settings/ProfileSection.h"

#include <cctype>

namespace {

// Passed as the capacity of ReadProfileSection, which counts every line plus one separator; lines
// of the section beyond that budget never reach the parser.
constexpr size_t kSectionBufferChars = 1024;
constexpr size_t kMaxHostNameChars = 253;
constexpr size_t kMaxLabelChars = 63;

// Drops a " ; comment" after the value; a ";" inside a value without white space before it stays.
std::wstring StripInlineComment(const std::wstring& value)
{
    // Starts at 1 because the test looks at the character before. "a;b ; note" gives "a;b", and a
    // value that begins with ";" right after the "=" is kept whole.
    for (size_t i = 1; i < value.size(); ++i) {
        if (value[i] == L';' && (value[i - 1] == L' ' || value[i - 1] == L'\t'))
            return TrimWhitespace(value.substr(0, i));
    }
    return TrimWhitespace(value);
}

// The host as a reader sees it in a message: quoted, and cut after 40 characters.
std::string Quoted(const std::string& host)
{
    std::string shown;
    size_t chars = 0;
    for (size_t i = 0; i < host.size() && chars < 40; ++i) {
        shown += host[i];
        // Counts UTF-8 characters, not bytes: a byte of the form 10xxxxxx continues a character
        // and does not raise the count.
        if ((static_cast<unsigned char>(host[i]) & 0xC0) != 0x80)
            ++chars;
    }
    // The loop above stops at the first byte of the 40th character, so its continuation bytes are
    // added here; otherwise the message could end in half a character.
    while (shown.size() < host.size() && (static_cast<unsigned char>(host[shown.size()]) & 0xC0) == 0x80)
        shown += host[shown.size()];
    return "\"" + shown + (shown.size() < host.size() ? "\xE2\x80\xA6\"" : "\"");
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Dotted IPv4 text of four decimal parts from 0 to 255.
bool IsIpv4(const std::string& text)
{
    int parts = 0;
    size_t i = 0;
    // "<=" lets a trailing "." yield one more, empty part: for "1.2.3." the index reaches 6, the
    // text's size, and the empty part is refused. The same holds for an empty text.
    while (i <= text.size()) {
        size_t end = text.find('.', i);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(i, end - i);
        // The length and digit tests come before std::stoi, which throws on text without a number;
        // three digits cannot overflow.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255)
            return false;
        ++parts;
        i = end + 1;
    }
    return parts == 4;
}

// IPv6 text (RFC 4291 section 2.2): eight groups of 1 to 4 hex digits, one "::" standing for one or more zero
// groups, and optionally an IPv4 address in place of the last two groups.
bool IsIpv6(const std::string& text)
{
    size_t gap = text.find("::");
    // Searching from gap + 1 rather than gap + 2 also refuses ":::", where the two matches
    // overlap.
    if (gap != std::string::npos && text.find("::", gap + 1) != std::string::npos)
        return false;
    // Counts the groups of one side of the "::" into `groups` and returns false on a malformed
    // group. An empty side is valid with zero groups, as on both sides of "::" alone.
    auto groupsOf = [](const std::string& part, int& groups, bool allowIpv4) {
        groups = 0;
        if (part.empty())
            return true;
        size_t i = 0;
        while (true) {
            size_t end = part.find(':', i);
            std::string group = part.substr(i, end == std::string::npos ? std::string::npos : end - i);
            // IPv4 text is accepted as the last group and fills two groups, 32 bits. The part
            // before a "::" is passed with false, since an IPv4 tail can stand at the very end
            // alone.
            if (end == std::string::npos && allowIpv4 && group.find('.') != std::string::npos) {
                if (!IsIpv4(group))
                    return false;
                groups += 2;
                return true;
            }
            if (group.empty() || group.size() > 4)
                return false;
            for (char c : group)
                if (!IsHexDigit(c))
                    return false;
            ++groups;
            if (end == std::string::npos)
                return true;
            i = end + 1;
        }
    };
    int head = 0, tail = 0;
    if (gap == std::string::npos)
        return groupsOf(text, head, true) && head == 8;
    return groupsOf(text.substr(0, gap), head, false) && groupsOf(text.substr(gap + 2), tail, true) &&
           head + tail <= 7;
}

// Returns the first fault found, or an empty string. A dotted IPv4 address passes here as labels
// made of digits; IsIpv4 is used just for the tail of an IPv6 address.
std::string HostNameFault(const std::string& name)
{
    if (name.size() > kMaxHostNameChars)
        return "the name has " + std::to_string(name.size()) + " characters, more than the " +
               std::to_string(kMaxHostNameChars) + " a host name may have";
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        // Tested before the next check, which puts the single byte `c` into its message and would
        // break up a multi-byte UTF-8 character.
        if (u >= 0x80)
            return "the name holds a character outside ASCII (write an international name in its \"xn--\" form)";
        if (!std::isalnum(u) && c != '-' && c != '.')
            return std::string("the name holds \"") + c + "\", which a host name cannot hold";
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('.', start);
        if (end == std::string::npos)
            end = name.size();
        size_t length = end - start;
        // Must precede the hyphen test: with an empty label, name[start] and name[end - 1] would
        // not belong to the label.
        if (length == 0)
            return "the name has an empty label (a leading, trailing or doubled \".\")";
        if (length > kMaxLabelChars)
            return "the name has a label of " + std::to_string(length) + " characters, more than " +
                   std::to_string(kMaxLabelChars);
        if (name[start] == '-' || name[end - 1] == '-')
            return "a label of the name starts or ends with \"-\"";
        start = end + 1;
    }
    return {};
}

std::string PortFault(const std::string& port)
{
    if (port.empty())
        return "the port after \":\" is missing";
    if (port.find_first_not_of("0123456789") != std::string::npos)
        return "the port \"" + port + "\" is not a number";
    // The length test runs first and keeps std::stoul within its range. Leading zeros count
    // towards the five digits, so "00080" passes and "000080" does not.
    if (port.size() > 5 || std::stoul(port) == 0 || std::stoul(port) > 65535)
        return "the port " + port + " is not from 1 to 65535";
    return {};
}

} // namespace

std::string ServerHostFault(const std::string& host)
{
    if (host.empty())
        return "it is empty";
    if (host.find("://") != std::string::npos)
        return "it holds a scheme (\"://\"); give the host alone, without \"https://\"";
    for (char c : host) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == ' ' || c == '\t')
            return "it holds white space or a control character";
    }
    if (host.find('@') != std::string::npos)
        return "it holds a user (\"@\"); give the host alone";
    for (char c : {'/', '\\', '?', '#'})
        if (host.find(c) != std::string::npos)
            return std::string("it holds a path or query (\"") + c + "\"); the setup adds the path itself";
    std::string port;
    bool hasPort = false;
    if (host.front() == '[') {
        size_t close = host.find(']');
        if (close == std::string::npos)
            return "the \"[\" of an IPv6 address is not closed";
        std::string address = host.substr(1, close - 1);
        if (address.find('%') != std::string::npos)
            return "an IPv6 address with a zone (\"%\") cannot be used in an address";
        if (!IsIpv6(address))
            return "\"" + address + "\" in brackets is no IPv6 address";
        std::string rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return "only \":port\" may follow the \"]\" of an IPv6 address";
        // `hasPort` is kept apart from `port` so that "[::1]:" is reported as a missing port while
        // "[::1]" is valid. For "[::1]:8443", `rest` is ":8443" and `port` is "8443".
        hasPort = !rest.empty();
        port = hasPort ? rest.substr(1) : std::string();
    } else {
        // A name or IPv4 address has at most one ":", the one before the port; a second one means
        // an IPv6 address without brackets.
        size_t colon = host.find(':');
        if (colon != std::string::npos && host.find(':', colon + 1) != std::string::npos)
            return "an IPv6 address must stand in brackets (\"[::1]:8443\")";
        std::string name = host.substr(0, colon);
        if (name.empty())
            return "the host before \":\" is missing";
        std::string fault = HostNameFault(name);
        if (!fault.empty())
            return fault;
        hasPort = colon != std::string::npos;
        port = hasPort ? host.substr(colon + 1) : std::string();
    }
    return hasPort ? PortFault(port) : std::string();
}

_tagDownloadSection ReadDownloadSection(const std::wstring& configPath)
{
    _tagDownloadSection section;
    std::string readError;
    std::vector<std::wstring> lines = ReadProfileSection(configPath, L"Download", kSectionBufferChars, &readError);
    // The reader reports a missing file as an error too. It is passed on when something exists at
    // the path, a folder included, so that a missing file simply gives the defaults.
    if (!readError.empty() && (IsExistingFile(configPath) || IsExistingFolder(configPath))) {
        section.readError = readError;
        return section;
    }
    std::wstring skinFolder = ParentFolder(configPath);
    for (const std::wstring& line : lines) {
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos || eq == 0)
            continue;
        // Keys are compared exactly, upper and lower case included, unlike section names.
        std::wstring key = TrimWhitespace(line.substr(0, eq));
        std::wstring value = StripInlineComment(line.substr(eq + 1));
        if (key == L"server_host") {
            std::string host = WideToUtf8(value);
            // An empty result from a value that is not empty means the conversion failed; without
            // this test the message would say "it is empty".
            std::string fault = host.empty() && !value.empty() ? "it is not valid text" : ServerHostFault(host);
            // A bad line sets the fault but does not clear a host accepted from another line, so
            // both fields can be filled. Of several good lines the last wins, as does the last
            // fault.
            if (fault.empty())
                section.serverHost = host;
            else
                section.hostFault = "server_host " + Quoted(host) + " cannot be used: " + fault;
        } else if (key == L"ca_bundle") {
            // Set for an empty value too, so that a caller can tell "ca_bundle=" from a section
            // without the line. An empty value also clears a path given further up.
            section.caBundleGiven = true;
            if (value.empty())
                section.caBundle.clear();
            else if (value.front() == L'/')
                section.caBundle = WideToUtf8(value);
            else
                section.caBundle = WideToUtf8(skinFolder + L"/" + value);
        }
    }
    return section;
}

std::string HostFallbackNote(const _tagDownloadSection& section, const std::wstring& configPath,
                             const std::string& hostUsed)
{
    // A read error comes first and is used as it stands because it names the file itself; a host
    // fault does not, so the path is put before it.
    std::string fault = !section.readError.empty() ? section.readError
                        : section.hostFault.empty() ? std::string()
                                                    : WideToUtf8(configPath) + ": " + section.hostFault;
    return fault.empty() ? fault : fault + "; using " + hostUsed + " instead";
}
