#pragma once
// Access to the HTTPS test servers that the CTest fixture started (nginx and the fault server on 127.0.0.1),
// and a test base that gives every test a private user, an install context and settings of its own and trust
// in the test CA.
#include "acquisition/DownloadSettings.h"
#include "install_context/InstallPublic.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace acqtest {

// The servers' state folder and ports; empty when the fixture did not run.
struct _tagServers {
    std::string state;
    int nginxPort = 0;
    int faultPort = 0;
    int wrongHostPort = 0;
    int plainPort = 0;  // the fault server over plain HTTP
};
const _tagServers& Servers();

std::string NginxUrl(const std::string& path);        // https://127.0.0.1:<nginx>/<path>
std::string FaultUrl(const std::string& path);        // https://127.0.0.1:<fault>/<path>
std::string WrongHostUrl(const std::string& path);    // a certificate for another host name
std::string CaBundle();                               // the test CA
std::string DocRoot();                                // nginx's root folder, ending with "/"

// The fault server's file body: byte i is the pattern at i.
std::string PatternBytes(uint64_t first, uint64_t count);
// Random bytes of the given length (for nginx files), and the SHA-256 of bytes or of a file.
std::string RandomBytes(size_t count);
std::string Sha256(const std::string& bytes);
std::string FileSha256(const std::string& path);
using rsxtest::ReadFile;
using rsxtest::WriteFile;
// Places a file in nginx's root with the given modification time; returns its address.
std::string ServeFromNginx(const std::string& name, const std::string& bytes, int64_t mtime = 1700000000);

// Lines of nginx's access log ("METHOD URI STATUS "RANGE" "AGENT" CONNECTION", the last the number of the
// connection that carried the request) and of the fault server's request log
// ("METHOD PATH RANGE AGENT") that mention `needle`.
std::vector<std::string> AccessLog(const std::string& needle);
std::vector<std::string> FaultLog(const std::string& needle);
std::vector<std::string> PlainLog(const std::string& needle);  // the plain-HTTP port's requests

// A name no other test uses (tests run in parallel against the same servers).
std::string UniqueName(const std::string& stem);

// A test against the servers, with its own install context and download settings (whose CA bundle, the test
// CA, the transfers trust) for a user of its own.
class CServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::wstring DownloadsDir() const;

    std::unique_ptr<rsxtest::CIsolatedUser> user_;
    CInstallPublic context_;
    CDownloadSettings settings_;
};

} // namespace acqtest
