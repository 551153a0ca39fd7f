// Fetching the manifest and probing files over HTTPS, with the certificate and host name always verified.
#include "acquisition/DownloadSettings.h"
#include "acquisition/Manifest.h"
#include "acquisition/TransferSecurity.h"
#include "tests/acquisition/ServerFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace acqtest;

namespace {

// Adds nothing to the shared fixture but a suite name of its own; the servers, the trusted bundle
// and the isolated user come from CServerTest.
class AcquisitionManifestFetch : public CServerTest {};

// The modification time a probe of `url` reports; -1 when it reports none.
int64_t ProbedTime(const std::string& url)
{
    int64_t modified = -1;
    GetRemoteFileInfo(url, &modified);
    return modified;
}

} // namespace

TEST_F(AcquisitionManifestFetch, FetchesTheBodyAsSent)
{
    std::string name = UniqueName("manifest") + ".ini";
    // The line ends, commas and section header must come through unchanged, because the fetch
    // hands over raw text and leaves the reading to the parser.
    std::string body = "[setup]\r\nurl=https://a/x.run,https://a/y.run\r\noff=https://a/full.zip\r\n";
    std::string url = ServeFromNginx(name, body);
    EXPECT_EQ(FetchText(url), body);
    // One log line means that the body came with a single request, with no probe before it and no
    // second try.
    EXPECT_EQ(AccessLog(name).size(), 1u);
}

// A body beyond the manifest bound is no manifest, whether its length is announced (a large file on nginx) or
// it never ends (the fault server): the fetch ends with nothing, and says why, instead of taking the memory.
TEST_F(AcquisitionManifestFetch, BodyBeyondTheBoundIsRefused)
{
    // The text starts like a proper manifest, so a refusal can only come from its length and not
    // from its shape.
    const std::string list = "[setup]\r\nurl=https://h/a.run\r\noff=";
    std::string endless = UniqueName("endless") + ".ini";
    WriteFile(Servers().state + "/logs/manifests/" + endless, list);
    // The filler alone is 17 << 20 = 17825792 bytes, above the bound of 16777216, so nginx
    // announces a length that is already too large.
    const std::string urls[] = {ServeFromNginx(UniqueName("large") + ".ini", list + std::string(17 << 20, 'x')),
                                FaultUrl("endless/0/" + endless)};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        std::string fault;
        EXPECT_EQ(FetchText(url, fault).size(), 0u);
        EXPECT_EQ(fault, "the answer is larger than 16777216 bytes, which no manifest is");
        // The overload without a fault text must refuse the body in the same way.
        EXPECT_EQ(FetchText(url), "");
    }
}

TEST_F(AcquisitionManifestFetch, ProbeGivesSizeAndTheModificationTime)
{
    std::string name = UniqueName("probe") + ".run";
    // The last argument is stamped on the served file as its modification time, which is where
    // nginx takes the Last-Modified value from.
    std::string url = ServeFromNginx(name, std::string(123457, 'p'), 1712345678);
    int64_t modified = -1;
    EXPECT_EQ(GetRemoteFileInfo(url, &modified), 123457);
    EXPECT_EQ(modified, 1712345678);
    ASSERT_EQ(AccessLog(name).size(), 1u);
    // rfind with position 0 tests for a prefix: the probe has to ask with HEAD, so that no body is
    // sent. The extra request AccessLog makes carries a name of its own and is not among these
    // lines.
    EXPECT_EQ(AccessLog(name)[0].rfind("HEAD ", 0), 0u);
}

TEST_F(AcquisitionManifestFetch, ProbeWithoutModificationTimeReportsNone)
{
    std::string name = UniqueName("nolastmod") + ".run";
    EXPECT_EQ(GetRemoteFileInfo(FaultUrl("nolastmod/4096/" + name)), 4096);
    // The size is still known in this case, so a missing time must not be taken for a failed
    // probe.
    EXPECT_EQ(ProbedTime(FaultUrl("nolastmod/4096/" + name)), -1);
}

TEST_F(AcquisitionManifestFetch, ProbeDoesNotFollowARedirect)
{
    std::string name = UniqueName("moved") + ".run";
    // A redirect counts as no answer, hence size 0. The single log line below shows that no second
    // request for this name reached the server.
    EXPECT_EQ(GetRemoteFileInfo(FaultUrl("redirecthead/4096/" + name)), 0);
    EXPECT_EQ(FaultLog(name).size(), 1u);
}

TEST_F(AcquisitionManifestFetch, SizesBeyondThirtyTwoBitsAreReportedWholeAndHeldAsUnknown)
{
    std::string name = UniqueName("huge") + ".run";
    int64_t size = GetRemoteFileInfo(FaultUrl("ok/5000000000/" + name));
    // The probe works in 64 bits. Cut to 32 bits the size would read 5000000000 - 4294967296 =
    // 705032704, a believable but wrong number, so ManifestSize turns it into 0 for unknown.
    EXPECT_EQ(size, 5000000000LL);
    EXPECT_EQ(ManifestSize(size), 0u);
}

TEST_F(AcquisitionManifestFetch, CertificateForAnotherHostIsRefused)
{
    std::string name = UniqueName("wronghost") + ".run";
    // The path asks for an ordinary good answer, so only the check of the host name can make these
    // calls fail. Each reports it in its own way: empty text, size 0, time -1.
    EXPECT_EQ(FetchText(WrongHostUrl("ok/100/" + name)), "");
    EXPECT_EQ(GetRemoteFileInfo(WrongHostUrl("ok/100/" + name)), 0);
    EXPECT_EQ(ProbedTime(WrongHostUrl("ok/100/" + name)), -1);
}

TEST_F(AcquisitionManifestFetch, UnknownAuthorityIsRefusedWithoutTheBundle)
{
    std::string name = UniqueName("untrusted") + ".ini";
    std::string url = ServeFromNginx(name, "x=A");
    // With no bundle named, the authority that signed the test servers' certificates is unknown.
    settings_.SetCaBundle("");
    EXPECT_EQ(FetchText(url), "");
    EXPECT_EQ(GetRemoteFileInfo(url), 0);
    settings_.SetCaBundle(CaBundle());
    // The same address works again once the bundle is back, which shows that the refusals came
    // from the missing trust and not from the server.
    EXPECT_EQ(FetchText(url), "x=A");
}

// Transfers that verify their first chains at the same moment share one trust store (run under the thread
// checker); each round names a new copy of the bundle, so every round starts from a store no chain has used.
TEST_F(AcquisitionManifestFetch, TransfersVerifyingAtOnceShareOneFreshStore)
{
    std::string name = UniqueName("together") + ".ini";
    std::string url = ServeFromNginx(name, "x=B");
    rsxtest::CTempFolder bundles;
    std::string pem = ReadFile(CaBundle());
    for (int round = 0; round < 40; ++round) {
        // The content is the same each round and only the path is new (ca0.pem, ca1.pem and so
        // on), which is what makes the transfers start with a fresh store.
        std::string bundle = bundles.Folder() + "ca" + std::to_string(round) + ".pem";
        WriteFile(bundle, pem);
        settings_.SetCaBundle(bundle);
        std::string bodies[4];
        std::vector<std::thread> others;
        // `i` is captured by value because the loop goes on changing it while the threads run.
        // Each thread writes its own string, so `bodies` needs no lock.
        for (int i = 1; i < 4; ++i)
            others.emplace_back([&, i] { bodies[i] = FetchText(url); });
        // The test's own thread makes the fourth transfer. All the others are joined before the
        // bodies are read and before the next round changes the bundle.
        bodies[0] = FetchText(url);
        for (std::thread& other : others)
            other.join();
        for (const std::string& body : bodies)
            EXPECT_EQ(body, "x=B");
    }
    // The last bundle lies in `bundles`, which goes out of scope here, so the trusted path must
    // not go on naming it.
    settings_.SetCaBundle(CaBundle());
}

TEST(AcquisitionDownloadSettings, ReadsHostAndBundleFromTheSkinFolder)
{
    rsxtest::CTempFolder skin;
    // The host line carries trailing spaces and a comment that must not end up in the address, and
    // the bundle is given relative to the folder of Config.ini.
    WriteFile(skin.Folder() + "Config.ini",
              "[Config]\r\nexe=CConfigOLInteract\r\n[Download]\r\nserver_host=127.0.0.1:8443   ; test server\r\n"
              "ca_bundle=certs/ca.pem\r\n");
    auto settings = std::make_unique<CDownloadSettings>();
    // Before Load the built-in host is used; afterwards only the host and port part of the address
    // differs. The flag chooses between the x64 and the x86 manifest.
    EXPECT_EQ(settings->GetManifestUrl(true), "https://download.brindlex.example/download/rsx8/rsx_setup_trial_x64.ini");
    settings->Load(skin.WFolder() + L"Config.ini");
    EXPECT_EQ(settings->GetManifestUrl(true), "https://127.0.0.1:8443/download/rsx8/rsx_setup_trial_x64.ini");
    EXPECT_EQ(settings->GetManifestUrl(false), "https://127.0.0.1:8443/download/rsx8/rsx_setup_trial_x86.ini");
    EXPECT_EQ(settings->GetCaBundle(), skin.Folder() + "certs/ca.pem");
    EXPECT_EQ(GetTrustedCaBundle(), skin.Folder() + "certs/ca.pem") << "the transfers trust the bundle read";
    // The trusted bundle is kept for the whole process and outlives `settings`, so it is cleared
    // rather than left pointing into this test's temporary folder.
    SetTrustedCaBundle("");
}

TEST(AcquisitionDownloadSettings, OnlyPlainHostsAreTaken)
{
    EXPECT_TRUE(IsPlainHost("download.brindlex.example"));
    EXPECT_TRUE(IsPlainHost("127.0.0.1:8443"));
    // The text is put into an HTTPS address, so anything that could change its meaning is refused:
    // a path, a user part, a space, a leading dot, and a port that is empty, 0 or above 65535.
    for (const char* bad : {"", "evil.example/path", "user@host", "host:0", "host:99999", "host:", "a b", ".x"})
        EXPECT_FALSE(IsPlainHost(bad)) << bad;
}
