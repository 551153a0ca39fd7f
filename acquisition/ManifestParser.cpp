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
    // The remaining text is walked by its start instead of being cut off the front item by item: that cut
    // moves the whole rest each time and made long lists quadratic.
    size_t start = 0;
    if (!separator.empty()) {
        for (;;) {
            size_t pos = text.find(separator, start);
            if (pos == std::string::npos || pos == start)
                break;
            map.emplace(text.substr(start, pos - start), 0u);
            start = pos + separator.size();
        }
    }

    const std::string rest = text.substr(start);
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
