/*
 * SetUp builds a fresh tree for each test, makes a CA and one code-signing certificate in it,
 * writes Config.ini and then points the process-wide CInstallPublic at the result. That context is
 * shared by the whole program, so the values set here replace those a former test left. A test
 * then takes an installer from SignedCopy, and may call WriteConfig or Tamper before it starts a
 * driver.
 */
#pragma once
// Shared set-up for the driver tests: an isolated user, a skin folder whose Config.ini names a test publisher
// CA, and signed copies of the fixture installers.
#include "install_context/InstallPublic.h"
#include "platform/CodeSignature.h"
#include "tests/installation/TestPki.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace rsxtest {

// Widens char by char without decoding, so only ASCII keeps its meaning: a two-byte UTF-8 letter
// would become two wide characters.
inline std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CInstallerTestBase : public ::testing::Test {
protected:
    CIsolatedUser user;
    // Must stay above skinFolder and downloads, whose initialisers read it.
    CTempFolder folder{"rsx-install"};
    std::string skinFolder = folder.Folder() + "app/skin_anima";
    std::string downloads = folder.Folder() + "Down loads/";  // a space, as user folders have
    std::unique_ptr<CTestPki> pki;
    // Path without extension; SignedCopy appends .key and .crt.
    std::string signer;

    void SetUp() override
    {
        std::filesystem::create_directories(skinFolder);
        std::filesystem::create_directories(downloads);
        pki = std::make_unique<CTestPki>(folder.Folder());
        signer = pki->MakeLeaf("publisher", CTestPki::LEAF_CODE_SIGNING);
        std::filesystem::copy_file(pki->CaFile(), skinFolder + "/publisher-ca.pem");
        WriteConfig(true);
        CInstallPublic* context = CInstallPublic::Instance();
        context->SetConfigPath(W(skinFolder + "/Config.ini"));
        context->SetWorkDir({});
        context->SetInstallerLanguage(L"English");
        context->SetAgreeImprove(false);
        context->SetInstallNetframe({});
        context->SetInstallDir(W(folder.Folder() + "programs/Brindlex Restorix"));
    }

    void WriteConfig(bool withTrust)
    {
        // Truncation lets a test call this again with false to drop the [Trust] section that SetUp
        // wrote.
        std::ofstream out(skinFolder + "/Config.ini", std::ios::trunc);
        out << "[Config]\ninstall_software_defaultexe_name=/Brindlex Restorix\n"
               "BrindlexRestorixSetup.run=CConfigOLInteract,Brindlex Restorix\n"
               "NDP452-Prerequisite.run=CCInnosetupOLInteract\n";
        if (withTrust)
            out << "[Trust]\npublisher_ca=publisher-ca.pem\n";
    }

    // A signed copy of the fixture `source` in the downloads folder under `name`.
    std::string SignedCopy(const std::string& source, const std::string& name, bool sign = true)
    {
        std::string path = downloads + name;
        std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
        if (sign) {
            std::string error;
            EXPECT_TRUE(SignFile(W(path), W(signer + ".key"), W(signer + ".crt"), error)) << error;
        }
        return path;
    }

    // Flips the lowest bit of the byte at offset 200, so the size stays the same and a second call
    // restores the file. A file of 200 bytes or fewer is left unchanged, because the failed read
    // also blocks the write.
    static void Tamper(const std::string& path)
    {
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekg(200);
        char c = 0;
        file.read(&c, 1);
        c ^= 0x01;
        file.seekp(200);
        file.write(&c, 1);
    }
};

} // namespace rsxtest
