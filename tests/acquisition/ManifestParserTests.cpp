// The manifest text as it is read: the list after the first "=", the last item's end, the offline address.
#include "acquisition/Manifest.h"
#include "acquisition/ManifestParser.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

struct _tagManifestCase {
    const char* name;
    std::string body;
    // Listed in byte order, the order in which the map yields its keys, and not in the order of
    // the text.
    std::vector<std::string> addresses;
    // No value means that the parser must leave the caller's offline string as it was.
    std::optional<std::string> offline;
};

std::vector<_tagManifestCase> Cases()
{
    // The last item ends at a space or at CR LF, and the offline address follows the "=" in the
    // rest. In "url=A, B" plus an offline line, the last item begins with its space, so that space
    // does not end it; the item is " B", which sorts before "A". In "url=A =C" the rest is "=C",
    // with nothing before the sign, so it gives no offline address.
    return {
        {"single address", "x=A", {"A"}, std::nullopt},
        {"section, list, offline line", "[s]\r\nurl=A,B\r\noff=C", {"A", "B"}, "C"},
        {"offline keeps its line end", "[s]\r\nurl=A,B\r\noff=C\r\n", {"A", "B"}, "C\r\n"},
        {"space after the list", "url=A,B off=C", {"A", "B"}, "C"},
        {"bare line feed joins the next line", "url=A\noff=C", {"A\noff=C"}, std::nullopt},
        {"leading comma stays in the item", "url=,A", {",A"}, std::nullopt},
        {"repeated address collapses", "url=A,A", {"A"}, std::nullopt},
        {"no offline value after the equals sign", "url=A\r\noff=", {"A"}, std::nullopt},
        {"tail without equals sign", "url=A B", {"A"}, std::nullopt},
        {"equals sign first in the tail is not a key", "url=A =C", {"A"}, std::nullopt},
        {"space first in the last item: line end decides", "url=A, B\r\noff=C", {" B", "A"}, "C"},
        {"byte order of the keys", "u=b,a,C", {"C", "a", "b"}, std::nullopt},
    };
}

} // namespace

TEST(AcquisitionManifestParser, ReadsEveryShapeOfBody)
{
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::string text;
        ASSERT_TRUE(ManifestListText(c.body, text));
        // A marker that shows whether the parser wrote to the string at all.
        std::string offline = "unchanged";
        ManifestMap map;
        EXPECT_TRUE(ParseManifest(text, ",", offline, map));
        std::vector<std::string> keys;
        for (const auto& [address, size] : map) {
            keys.push_back(address);
            // The text holds addresses only, so each size starts as 0, unknown.
            EXPECT_EQ(size, 0u);
        }
        EXPECT_EQ(keys, c.addresses);
        EXPECT_EQ(offline, c.offline.value_or("unchanged"));
    }
}

TEST(AcquisitionManifestParser, BodyWithoutEqualsSignHasNoList)
{
    std::string text = "kept";
    EXPECT_FALSE(ManifestListText("", text));
    EXPECT_FALSE(ManifestListText("just text, no key", text));
    // When there is no list the output string is not touched, not even emptied.
    EXPECT_EQ(text, "kept");
}

TEST(AcquisitionManifestParser, SizesOfFourGibibytesOrMoreAreUnknown)
{
    EXPECT_EQ(ManifestSize(0), 0u);
    EXPECT_EQ(ManifestSize(-1), 0u);
    EXPECT_EQ(ManifestSize(104857601), 104857601u);
    // 4294967295 is the largest size that 32 bits hold. One byte more, like a negative size,
    // becomes 0.
    EXPECT_EQ(ManifestSize(4294967295LL), 4294967295u);
    EXPECT_EQ(ManifestSize(4294967296LL), 0u);
    EXPECT_EQ(ManifestSize(5000000000LL), 0u);  // not 705032704
}

// A long list is read whole; the list is walked once, not cut off the front item by item.
TEST(AcquisitionManifestParser, LongListKeepsEveryEntry)
{
    const size_t count = 100000;
    std::string text;
    // Counting from 1000000 gives all numbers seven digits, up to 1099999, so byte order equals
    // number order and the map's first and last keys are the first and last items written.
    for (size_t i = 0; i < count; ++i)
        text += "h/" + std::to_string(1000000 + i) + (i + 1 < count ? "," : "\r\noff=https://h/full.zip");
    std::string offline;
    ManifestMap map;
    ASSERT_TRUE(ParseManifest(text, ",", offline, map));
    EXPECT_EQ(map.size(), count);
    EXPECT_EQ(map.begin()->first, "h/1000000");
    EXPECT_EQ(map.rbegin()->first, "h/" + std::to_string(1000000 + count - 1));
    EXPECT_EQ(offline, "https://h/full.zip");
}
