#include "acquisition/ManifestParser.h"

bool ManifestListText(const std::string& body, std::string& listText)
{
    size_t eq = body.find('=');
    if (eq == std::string::npos)
        return false;
    listText = body.substr(eq + 1);
    return true;
}

bool ParseManifest(const std::string& text, const std::string& separator, std::string& offline, ManifestMap& map)
{
    std::string rest = text;
    if (!separator.empty()) {
        for (;;) {
            size_t pos = rest.find(separator);
            if (pos == std::string::npos || pos == 0)
                break;
            map.emplace(rest.substr(0, pos), 0u);
            rest.erase(0, pos + separator.size());
        }
    }

    std::string address = rest;
    std::string tail;
    size_t space = rest.find(' ');
    size_t lineEnd = rest.find("\r\n");
    if (space != std::string::npos && space != 0) {
        address = rest.substr(0, space);
        tail = rest.substr(space + 1);
    } else if (lineEnd != std::string::npos && lineEnd != 0) {
        address = rest.substr(0, lineEnd);
        tail = rest.substr(lineEnd + 1);  // begins with the line feed
    }
    map.emplace(address, 0u);

    if (tail.size() > 1) {
        size_t eq = tail.find('=', 1);
        if (eq != std::string::npos && eq + 1 < tail.size())
            offline = tail.substr(eq + 1);
    }
    return !map.empty();
}
