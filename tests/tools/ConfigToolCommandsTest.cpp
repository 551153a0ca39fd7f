// restorix-tool's config, languages and translate commands, run as a process on the shipped skin and on
// test skins.
#include "tests/settings/TestFiles.h"
#include "tests/support/TestSupport.h"

#include "settings/DownloadSection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using ToolRun = rsxtest::ProgramRun;
using rsxtest::RunTool;

// Shared by the tests and only read. A test that needs a changed variant copies the folder first.
const std::string kShippedSkin = rsxtest::BinaryDir() + "/bin/skin_anima";

// skin_ starts out empty, so a test writes just the files its command needs, and a file it leaves
// out is really missing.
class ToolCommandsTest : public ::testing::Test {
protected:
    rsxtest::CIsolatedUser user_;
    rsxtest::CTempFolder skin_{"rsx-test-skin"};  // a skin folder under a name of its own
};

TEST_F(ToolCommandsTest, ConfigOfTheShippedSkin)
{
    ToolRun run = RunTool({"config", kShippedSkin});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The whole text is compared, so the order of the fields, the indentation and the final line
    // break are part of what the command promises. The extras are sorted by byte value, which puts
    // the capital "N" before the small "e".
    EXPECT_EQ(run.out,
              "{\n"
              "  \"defaultDirName\": \"/Brindlex Restorix\",\n"
              "  \"defaultExeName\": \"/Brindlex Restorix\",\n"
              "  \"licenseLink\": \"https://www.brindlex.example/restorix/eula.html\",\n"
              "  \"privacyLink\": \"https://www.brindlex.example/restorix/privacy.html\",\n"
              "  \"installNetframe\": \"0\",\n"
              "  \"serverHost\": \"download.brindlex.example\",\n"
              "  \"configExtras\": [\n"
              "    [\"BrindlexRestorixSetup.run\", \"CConfigOLInteract,Brindlex Restorix\"],\n"
              "    [\"NDP452-Prerequisite.run\", \"CCInnosetupOLInteract\"],\n"
              "    [\"exe\", \"CConfigOLInteract,Brindlex Restorix\"]\n"
              "  ]\n"
              "}\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(ToolCommandsTest, ConfigEscapesAndKeepsMapOrder)
{
    // The file starts with a UTF-8 byte order mark, which must not hide the [Config] heading. The
    // link holds further "=" signs, so a line is split at its first one and the rest belongs to
    // the value.
    rsxtest::WriteBytes(skin_.Folder() + "Config.ini",
                        "\xEF\xBB\xBF[Config]\r\nlicense_link_http=https://x.example/?a=\"q\"&b=c\\d\r\n"
                        "install_software_defaultdir_name=/R\xC3\xA9storix\t\xE6\x97\xA5\r\n"
                        "z.run=Z\r\nA.run=A\r\nz.run=second\r\n");
    ToolRun run = RunTool({"config", skin_.Path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Quote, backslash and tab come out escaped, while the UTF-8 letters pass through unchanged.
    // A.run is listed before z.run although it was written later, and of the two z.run lines the
    // first wins. Without a [Download] section serverHost shows the built-in host.
    EXPECT_EQ(run.out,
              "{\n"
              "  \"defaultDirName\": \"/R\xC3\xA9storix\\t\xE6\x97\xA5\",\n"
              "  \"defaultExeName\": \"\",\n"
              "  \"licenseLink\": \"https://x.example/?a=\\\"q\\\"&b=c\\\\d\",\n"
              "  \"privacyLink\": \"\",\n"
              "  \"installNetframe\": \"\",\n"
              "  \"serverHost\": \"download.brindlex.example\",\n"
              "  \"configExtras\": [\n"
              "    [\"A.run\", \"A\"],\n"
              "    [\"z.run\", \"Z\"]\n"
              "  ]\n"
              "}\n");
}

TEST_F(ToolCommandsTest, ConfigWithoutSectionPrintsEmptyFields)
{
    rsxtest::WriteBytes(skin_.Folder() + "Config.ini", "[Download]\r\nserver_host=h\r\n");
    // Folder() ends with a slash, unlike Path() in the other tests, so this also covers a skin
    // path given with one.
    ToolRun run = RunTool({"config", skin_.Folder()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\"defaultDirName\": \"\""), std::string::npos) << run.out;
    // An empty list has to close on its own line, directly before the final brace.
    EXPECT_NE(run.out.find("\"configExtras\": []\n}"), std::string::npos) << run.out;
}

TEST_F(ToolCommandsTest, LanguagesOfTheShippedSkin)
{
    ToolRun run = RunTool({"languages", kShippedSkin});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Looks for single pairs, so further languages in the shipped list do not break the test. The
    // "Français" literal is split because the "a" would otherwise count as part of the hex escape
    // before it.
    for (const char* pair : {"[\"Deutsch\", \"de\"]", "[\"Fran\xC3\xA7" "ais\", \"fr\"]", "[\"English\", \"en\"]",
                             "[\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\", \"ja\"]", "[\"de\", \"german\"]",
                             "[\"en\", \"english\"]", "[\"tr\", \"turkish\"]"})
        EXPECT_NE(run.out.find(pair), std::string::npos) << pair;
    // The position of the two headings tells which list comes first.
    EXPECT_LT(run.out.find("\"displayNames\""), run.out.find("\"installerLanguages\""));
}

TEST_F(ToolCommandsTest, LanguagesOfATestSkin)
{
    // The lines cover a name with a code alone, a name with a code and an installer language, the
    // same name twice, and an entry after a blank line.
    rsxtest::WriteBytes(skin_.Folder() + "Language.ini",
                        "[Language]\r\nZulu=zu\r\nAlpha=al=alpha\r\nAlpha=xx=other\r\n\r\nAfter=af=after\r\n");
    ToolRun run = RunTool({"languages", skin_.Path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The display names are sorted and the first "Alpha" wins, so "xx" is missing there. The
    // second list takes both "Alpha" lines in file order but not "Zulu", which has no third part.
    // The blank line ends the reading, so "After" shows up in neither.
    EXPECT_EQ(run.out,
              "{\n"
              "  \"displayNames\": [\n"
              "    [\"Alpha\", \"al\"],\n"
              "    [\"Zulu\", \"zu\"]\n"
              "  ],\n"
              "  \"installerLanguages\": [\n"
              "    [\"al\", \"alpha\"],\n"
              "    [\"xx\", \"other\"]\n"
              "  ]\n"
              "}\n");
}

TEST_F(ToolCommandsTest, TranslateWithTheShippedCatalogues)
{
    // The markup is part of the message id, so the text has to match the catalogue's to the last
    // character to be found.
    const std::string caution = "<f 1><c #7C7C7C>CAUTION: NEVER INSTALL THE SOFTWARE ON THE DRIVE THAT CONTAINS "
                                "LOST DATA.<n>THIS MAY CAUSE DISK OVERWRITE AND PERMANENT DATA LOSS!!!</c></f>";
    // An empty text marks the case that is checked by its beginning and end and not compared as a
    // whole.
    struct {
        const char* code;
        std::string id;
        std::string text;
    } cases[] = {
        {"de", "Install Now", "Jetzt installieren\n"},
        {"ja", "Yes", "\xE3\x81\xAF\xE3\x81\x84\n"},
        {"de", "not a message id", "not a message id\n"},
        {"en", "Install Now", "Install Now\n"},  // listed, no catalogue: the id, as the program shows it
        {"de", caution, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ToolRun run = RunTool({"translate", kShippedSkin, c.code, c.id});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // A text without a translation is no error: the command prints the id itself and still
        // exits with 0.
        if (!c.text.empty()) {
            EXPECT_EQ(run.out, c.text);
        } else {
            // A match at position 0 means that the output starts with this text, so the opening
            // tags survived the translation.
            EXPECT_EQ(run.out.rfind("<f 1><c #7C7C7C>ACHTUNG:", 0), 0u) << run.out;
            // "</c></f>" and the line break are 8 + 1 = 9 characters, the tail cut off here.
            EXPECT_EQ(run.out.substr(run.out.size() - 9), "</c></f>\n");
        }
    }
}

TEST_F(ToolCommandsTest, TranslateWithATestCatalogue)
{
    // The skin holds nothing but this catalogue, so translate has to work without a Config.ini or
    // a Language.ini.
    ASSERT_TRUE(rsxtest::CompileCatalogue(skin_.Folder() + "lang", "de", {{"Retry", "Erneut versuchen"}}));
    ToolRun run = RunTool({"translate", skin_.Path(), "de", "Retry"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Erneut versuchen\n");
}

TEST_F(ToolCommandsTest, ErrorsGoToStandardErrorWithNonZeroExit)
{
    // This path is never created.
    std::string missing = skin_.Folder() + "missing";
    // Exit code 2 stands for a wrong command line and 1 for a command that was understood but
    // failed. A code with a path in it, "../de", has to fail and not lead out of the catalogue
    // folder. The bytes "\xC3(" are invalid because \xC3 must be followed by a continuation byte,
    // which "(" is not.
    struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {"config without folder", {"config"}, 2},
        {"config with two folders", {"config", kShippedSkin, kShippedSkin}, 2},
        {"config of a missing folder", {"config", missing}, 1},
        {"config without Config.ini", {"config", skin_.Path()}, 1},
        {"languages of a missing folder", {"languages", missing}, 1},
        {"languages without Language.ini", {"languages", skin_.Path()}, 1},
        {"translate with too few arguments", {"translate", kShippedSkin, "de"}, 2},
        {"translate without catalogue", {"translate", kShippedSkin, "xx", "Retry"}, 1},
        {"translate with a path for a code", {"translate", kShippedSkin, "../de", "Retry"}, 1},
        {"translate with invalid UTF-8", {"translate", kShippedSkin, "de", "\xC3("}, 1},
        {"unknown command", {"frobnicate"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Nothing may reach standard output on failure, so that a caller reading it cannot take a
        // message for a result.
        EXPECT_EQ(run.out, "");
        // The message has to start with the tool's name, hence the match at position 0.
        EXPECT_EQ(run.err.rfind("restorix-tool: ", 0), 0u) << run.err;
    }
}

// The server host of a skin's settings through every reader of it: the settings reader, check-skin, and
// config, which stands for the programs: a host that cannot be used is a check-skin finding with its reason,
// and each program says on one line why it downloads from the built-in host instead.
TEST_F(ToolCommandsTest, ServerHostsTakenOrRefusedWithTheReason)
{
    // One row drives three checks: ReadDownloadSection called directly, check-skin, and config. A
    // new rule for hosts needs a row here with the exact reason.
    struct _tagCase {
        std::string what;
        std::string host;    // server_host's value
        std::string reason;  // why it is not taken; empty: the host is taken
    };
    // The reasons are compared word for word. The port rows stand on both sides of the limits,
    // with 65535 taken and 70000 and 0 refused. The row with 10,240 letters expects 1010 in its
    // reason, so the value is already cut when its length is measured.
    const _tagCase cases[] = {
        {"host name", "download.brindlex.example", ""},
        {"IPv4 and port", "127.0.0.1:8443", ""},
        {"IPv6 in brackets with port", "[::1]:8443", ""},
        {"IPv6 in brackets", "[2001:db8::17]", ""},
        {"IPv6 with IPv4 tail", "[::ffff:127.0.0.1]:443", ""},
        {"highest port", "host.example:65535", ""},
        {"comment after the value", "127.0.0.1:8443   ; test server", ""},
        {"user", "user@127.0.0.1:8443", "it holds a user (\"@\"); give the host alone"},
        {"path", "127.0.0.1:8443/mirror", "it holds a path or query (\"/\"); the setup adds the path itself"},
        {"port beyond 65535", "127.0.0.1:70000", "the port 70000 is not from 1 to 65535"},
        {"port 0", "127.0.0.1:0", "the port 0 is not from 1 to 65535"},
        {"empty port", "127.0.0.1:", "the port after \":\" is missing"},
        {"10 KB of text", std::string(10240, 'x'), 
         "the name has 1010 characters, more than the 253 a host name may have"},
        {"scheme", "https://download.brindlex.example", "it holds a scheme (\"://\"); give the host alone, without \"https://\""},
        {"white space", "a b", "it holds white space or a control character"},
        {"IPv6 without brackets", "::1", "an IPv6 address must stand in brackets (\"[::1]:8443\")"},
        {"unclosed bracket", "[::1:8443", "the \"[\" of an IPv6 address is not closed"},
        {"no IPv6 in brackets", "[1:2:3]:8443", "\"1:2:3\" in brackets is no IPv6 address"},
        {"IPv6 zone", "[fe80::1%eth0]:8443", "an IPv6 address with a zone (\"%\") cannot be used in an address"},
        {"text after the brackets", "[::1]x", "only \":port\" may follow the \"]\" of an IPv6 address"},
        {"empty label", "a..example", "the name has an empty label (a leading, trailing or doubled \".\")"},
        {"empty", "", "it is empty"},
    };
    // Ends with the line break, so searching for the reason followed by this text also shows that
    // nothing comes after it on the line.
    const std::string built = std::string("; using ") + kDefaultServerHost + " instead\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rsxtest::CTempFolder folder;
        std::string skin = folder.Folder() + "skin";
        // A full copy of the shipped skin, so that check-skin has nothing else to report: rows
        // with a taken host expect no output at all. Each row gets its own folder, since
        // Config.ini is overwritten.
        std::filesystem::copy(kShippedSkin, skin, std::filesystem::copy_options::recursive);
        std::string config = skin + "/Config.ini";
        rsxtest::WriteBytes(config, "[Config]\r\nexe=CConfigOLInteract\r\n[Download]\r\nserver_host=" + c.host + "\r\n");
        std::string taken = c.host.substr(0, c.host.find(' '));

        // Widens the path byte by byte, which gives the right path as long as it is plain ASCII.
        _tagDownloadSection section = ReadDownloadSection(std::wstring(config.begin(), config.end()));
        // A refused host leaves the field empty; the reader does not put in the built-in host
        // itself.
        EXPECT_EQ(section.serverHost, c.reason.empty() ? taken : "");
        EXPECT_NE(section.hostFault.find(c.reason), std::string::npos) << section.hostFault;
        // Shows that the fault ends with the reason: with a fault of 60 characters and the reason
        // found at 40, the rest is 20, the reason's own length. For an empty reason find gives 0,
        // so the fault has to be empty too.
        EXPECT_EQ(section.hostFault.size() - section.hostFault.find(c.reason), c.reason.size()) << section.hostFault;
        EXPECT_EQ(section.hostFault.empty(), c.reason.empty()) << section.hostFault;

        ToolRun check = RunTool({"check-skin", skin});
        ToolRun shown = RunTool({"config", skin});
        // A refused host does not make config fail; it is reported on standard error and the
        // built-in host is shown instead.
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        if (c.reason.empty()) {
            EXPECT_EQ(check.exitCode, 0) << check.out;
            EXPECT_EQ(check.out, "");
            EXPECT_EQ(shown.err, "");
            EXPECT_NE(shown.out.find("\"serverHost\": \"" + taken + "\""), std::string::npos) << shown.out;
            // The checks below are for refused hosts.
            continue;
        }
        EXPECT_EQ(check.exitCode, 1);
        EXPECT_EQ(check.out.rfind("Config.ini: server_host \"", 0), 0u) << check.out;
        // The "; " right after the reason makes sure that the reason is complete and not the
        // beginning of a longer one.
        EXPECT_NE(check.out.find("cannot be used: " + c.reason + "; "), std::string::npos) << check.out;
        EXPECT_NE(check.out.find(std::string("; the program would download from ") + kDefaultServerHost),
                  std::string::npos) << check.out;
        // config names the file by its full path, where check-skin gives the bare "Config.ini".
        EXPECT_EQ(shown.err.rfind("restorix-tool: " + config + ": server_host \"", 0), 0u) << shown.err;
        EXPECT_NE(shown.err.find("cannot be used: " + c.reason + built), std::string::npos) << shown.err;
        // One line break means one line, even for the host of 10,240 letters.
        EXPECT_EQ(std::count(shown.err.begin(), shown.err.end(), '\n'), 1) << shown.err;
        EXPECT_NE(shown.out.find(std::string("\"serverHost\": \"") + kDefaultServerHost + "\""), std::string::npos);
    }

    // A settings file too large to read names no host the program can take: check-skin says so.
    rsxtest::CTempFolder folder;
    std::string skin = folder.Folder() + "skin";
    std::filesystem::copy(kShippedSkin, skin, std::filesystem::copy_options::recursive);
    // The host line is valid and comes first, but 1 << 20 semicolons, 1,048,576 bytes, make the
    // file too large. It has to be refused as a whole and not read up to a limit.
    rsxtest::WriteBytes(skin + "/Config.ini", "[Download]\r\nserver_host=127.0.0.1:8443\r\n" +
                                                  std::string(1 << 20, ';') + "\r\n");
    ToolRun check = RunTool({"check-skin", skin});
    EXPECT_EQ(check.exitCode, 1);
    // The text stops at "larger than", so the test does not depend on the limit named after it.
    EXPECT_NE(check.out.find("Config.ini: the settings file cannot be read: " + skin + "/Config.ini: larger than"),
              std::string::npos) << check.out;
    EXPECT_NE(check.out.find(std::string("the program would download from ") + kDefaultServerHost), std::string::npos);
}

// A host in brackets is an IPv6 address the download connects to: the address built from it reaches a listener
// on [::1].
TEST_F(ToolCommandsTest, DownloadReachesAnIpv6HostInBrackets)
{
    int listener = socket(AF_INET6, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The zeroed port lets the system pick a free one, so tests running side by side do not
    // collide.
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof address;
    // A machine without IPv6 loopback skips the test instead of failing it. This happens before
    // the thread starts, so closing the socket is all there is to clean up.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener, 4) != 0) {
        close(listener);
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    // Reads the port the system picked back into address.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::string port = std::to_string(ntohs(address.sin6_port));
    // Written by the server thread and read by the test's own, hence atomic.
    std::atomic<bool> reached{false};
    std::thread server([&] {
        // Waits for a single connection, so something has to connect before join can return.
        int peer = accept(listener, nullptr, nullptr);
        if (peer >= 0) {
            reached = true;
            close(peer);  // no TLS here: the download fails after connecting
        }
    });
    // Written only now because the port is known only after the bind.
    rsxtest::WriteBytes(skin_.Folder() + "Config.ini",
                        "[Config]\r\nexe=CConfigOLInteract\r\n[Download]\r\nserver_host=[::1]:" + port + "\r\n");
    // Returns once the tool has ended. Its exit code is not checked, since the download cannot
    // succeed against a peer that hangs up.
    ToolRun run = RunTool({"download", skin_.Path()});
    if (!reached) {
        // Unblock the listener's thread when the tool never connected.
        int poke = socket(AF_INET6, SOCK_STREAM, 0);
        connect(poke, reinterpret_cast<sockaddr*>(&address), sizeof address);
        close(poke);
        reached = false;
    }
    // Joined before the listener is closed, because closing it need not wake an accept that is
    // waiting. Nothing between the thread's start and this line may leave the test early:
    // destroying a std::thread that is not joined ends the process.
    server.join();
    close(listener);
    // The brackets have to stay in the address, as they separate the colons of the IPv6 address
    // from the one before the port.
    EXPECT_NE(run.err.find("manifest: https://[::1]:" + port + "/download/rsx8/rsx_setup_trial_"), std::string::npos)
        << run.err;
    // The host must have been taken from the settings and not replaced by the built-in one.
    EXPECT_EQ(run.err.find("cannot be used"), std::string::npos) << run.err;
    EXPECT_TRUE(reached.load()) << run.err;
}

// What check-skin says of a Language.ini that the program reads otherwise than it was written: only the
// first 1,023 bytes, lines ending with CR LF, the text up to a NUL byte; and of one that gives no language.
TEST_F(ToolCommandsTest, CheckSkinReportsALanguageListTheProgramReadsOtherwise)
{
    const std::string shipped = rsxtest::ReadFile(kShippedSkin + "/Language.ini");
    auto lfOnly = [&] {
        std::string text = shipped;
        // Erases the CR of the first CR LF found and starts over, until none is left. The LF
        // stays, so the number of lines does not change.
        for (size_t pos; (pos = text.find("\r\n")) != std::string::npos;)
            text.erase(pos, 1);
        return text;
    };
    // A list of exactly `size` bytes whose lines are all complete.
    auto listOfSize = [](size_t size) {
        std::string text = "[Language]\r\n";
        // Adds lines while more than 40 bytes are missing, which leaves enough room for the last
        // line to fill the rest exactly.
        for (int i = 0; text.size() + 40 < size; ++i)
            text += "Language" + std::to_string(i) + "=l" + std::to_string(i) + "\r\n";
        // The fixed part "=zz\r\n" is 5 bytes and the name takes the remainder. For 1,023 the loop
        // stops at 984 bytes, so 1023 - 984 - 5 = 34 letters make a line of 39 bytes, and 984 + 39
        // = 1,023.
        text += std::string(size - text.size() - 5, 'Z') + "=zz\r\n";
        return text;
    };
    std::string oneBareLine = shipped;
    oneBareLine.erase(oneBareLine.find("\r\n", oneBareLine.find("\r\n") + 2), 1);
    // Starts with the two bytes of a UTF-16 byte order mark and puts a zero byte after each
    // letter. The "[" is at offset 2, so the first NUL is at offset 3, the number expected in the
    // finding.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[Language]\r\nEnglish=en\r\n"))
        utf16 += std::string(1, c) + '\0';
    struct _tagCase {
        const char* what;
        std::optional<std::string> bytes;  // none: no Language.ini
        std::vector<std::string> findings;  // the Language.ini lines check-skin prints, each by a part of it
    };
    // The findings are matched by index, so they must stand in the order check-skin prints them.
    // The sizes 1,023 and 1,024 are the two sides of the limit: the first file is read in full,
    // the second is one byte too long.
    const _tagCase cases[] = {
        {"shipped", shipped, {}},
        {"LF line ends", lfOnly(),
         {"line(s) end with LF alone, the first line 1; the program reads only lines that end with CR LF",
          "the program reads no language from it"}},
        {"one line with LF alone", oneBareLine, {"1 line(s) end with LF alone, the first line 2;"}},
        {"1,023 bytes", listOfSize(1023), {}},
        {"1,024 bytes", listOfSize(1024), {"the file has 1024 bytes; the program reads only the first 1023, so the list is cut in line"}},
        {"longer", listOfSize(1500), {"the file has 1500 bytes; the program reads only the first 1023"}},
        {"first line only", std::string("[Language]\r\n"), {"the program reads no language from it"}},
        {"no entry with a code", std::string("[Language]\r\nEnglish\r\n=en\r\n"), {"the program reads no language from it"}},
        {"empty", std::string(), {"the program reads no language from it"}},
        {"last line without CR LF", shipped + "Suomi=fi=finnish",
         {"the last line does not end with CR LF, so the program does not read it"}},
        {"UTF-16", utf16, {"a NUL byte at offset 3 ends the text there", "the program reads no language from it"}},
        {"missing", std::nullopt, {"the file is missing, so the setup window offers no language"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rsxtest::CTempFolder folder;
        std::string skin = folder.Folder() + "skin";
        std::filesystem::copy(kShippedSkin, skin, std::filesystem::copy_options::recursive);
        // An empty string writes an empty file, while nullopt removes it; check-skin has a
        // different finding for each.
        if (c.bytes)
            rsxtest::WriteBytes(skin + "/Language.ini", *c.bytes);
        else
            std::filesystem::remove(skin + "/Language.ini");
        ToolRun run = RunTool({"check-skin", skin});
        std::vector<std::string> said;
        std::istringstream lines(run.out);
        // Keeps the findings about Language.ini and leaves out those about other files of the
        // skin.
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Language.ini: ", 0) == 0)
                said.push_back(line);
        // The exit code covers the whole skin, so 0 also means that nothing else in the copy was
        // reported.
        EXPECT_EQ(run.exitCode, c.findings.empty() ? 0 : 1) << run.out;
        // An ASSERT, because the loop below indexes both lists with one counter and needs them
        // equally long.
        ASSERT_EQ(said.size(), c.findings.size()) << run.out;
        for (size_t i = 0; i < said.size(); ++i)
            EXPECT_NE(said[i].find(c.findings[i]), std::string::npos) << said[i];
    }
}

} // namespace
