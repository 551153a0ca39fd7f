// Reading catalogues for the skin check: .po sources and the .mo files msgfmt makes of them.
#include "platform/FindProgram.h"
#include "platform/Process.h"
#include "setup_window/CatalogCheck.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// One entry per rule of the reader: header, plain text, fuzzy, an id split over several lines, a
// context, and an empty translation. In a raw string the backslashes reach the file as they are,
// so resolving \" and \t is left to the reader.
const char* kPo = R"(# A sample catalogue.
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

msgid "Install Now"
msgstr "Jetzt installieren"

#, fuzzy
msgid "Quit"
msgstr "Beenden"

msgid ""
"<f 1><c #7C7C7C>CAUTION"
"<n>LOSS!!!</c></f>"
msgstr "<f 1>ACHTUNG \"x\"\t<n>VERLUST</f>"

msgctxt "menu"
msgid "Open"
msgstr "Öffnen"

msgid "Later"
msgstr ""
)";

TEST(CatalogCheck, PoEntriesJoinContinuationsResolveEscapesAndSkipFuzzyHeaderAndContext)
{
    rsxtest::CTempFolder folder;
    std::string po = folder.Folder() + "de.po";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // it is read.
    std::ofstream(po) << kPo;
    std::map<std::string, std::string> entries;
    std::string error;
    ASSERT_TRUE(ReadPoCatalog(po, entries, error)) << error;
    // Six entries less the header, "Quit" and "Open" leave three. This comes before the lookups
    // below, because operator[] would add a missing id and hide its absence.
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries["Install Now"], "Jetzt installieren");
    EXPECT_EQ(entries["<f 1><c #7C7C7C>CAUTION<n>LOSS!!!</c></f>"], "<f 1>ACHTUNG \"x\"\t<n>VERLUST</f>");
    EXPECT_EQ(entries["Later"], "");
    EXPECT_FALSE(entries.count("Quit")) << "fuzzy entries are not translations";
    EXPECT_FALSE(entries.count("Open")) << "entries with a context are not the program's";
}

TEST(CatalogCheck, MoFileFromMsgfmtReadsBack)
{
    std::string msgfmt = FindProgramInPath("msgfmt");
    ASSERT_FALSE(msgfmt.empty()) << "msgfmt (gettext) is needed";
    rsxtest::CTempFolder folder;
    std::string po = folder.Folder() + "de.po", mo = folder.Folder() + "de.mo";
    std::ofstream(po) << kPo;
    _tagProcessStart start;
    start.argv = {msgfmt, "-o", mo, po};
    // Waiting for msgfmt to end ensures that the .mo file is complete before it is opened.
    ASSERT_EQ(WaitProcess(StartProcess(start)), 0);
    std::map<std::string, std::string> entries;
    std::string error;
    ASSERT_TRUE(ReadMoCatalog(mo, entries, error)) << error;
    EXPECT_EQ(entries["Install Now"], "Jetzt installieren");
    EXPECT_EQ(entries["<f 1><c #7C7C7C>CAUTION<n>LOSS!!!</c></f>"], "<f 1>ACHTUNG \"x\"\t<n>VERLUST</f>");
    // msgfmt stores the header under the empty id; the reader has to leave it out.
    EXPECT_FALSE(entries.count(""));
}

TEST(CatalogCheck, BrokenFilesAreReportedNotTrusted)
{
    rsxtest::CTempFolder folder;
    std::map<std::string, std::string> entries;
    std::string error;
    std::string po = folder.Folder() + "bad.po";
    std::ofstream(po) << "msgid \"Install Now\nmsgstr \"x\"\n";
    EXPECT_FALSE(ReadPoCatalog(po, entries, error));
    EXPECT_NE(error.find("bad.po:1"), std::string::npos) << error;

    std::string mo = folder.Folder() + "bad.mo";
    // The magic number in little-endian order, revision 0 and a count of 0x0FFFFFFF, after which
    // the file ends. The explicit length of 12 keeps the NUL bytes.
    std::ofstream(mo, std::ios::binary) << std::string("\xde\x12\x04\x95\0\0\0\0\xff\xff\xff\x0f", 12);
    EXPECT_FALSE(ReadMoCatalog(mo, entries, error));
    EXPECT_FALSE(ReadMoCatalog(folder.Folder() + "missing.mo", entries, error));
}

} // namespace
