/*
 * Follows a driver spec from text to object: SplitDriverSpec cuts it into class name and label,
 * and the factory looks up the creator of that name and calls it. CreateOLInteract takes the
 * progress file before the installer, while a creator takes the installer first, so the two orders
 * must not be mixed up. The process-wide factory and CInstallPublic outlive each test, so tests
 * that change them set the state they need and undo what could reach a later one.
 */
#include "install_context/InstallPublic.h"
#include "installation/ConfigOLInteract.h"
#include "installation/InnosetupOLInteract.h"
#include "installation/OLInteract.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Exposes the fields a driver was made with.
class CProbe : public IOLInteract {
public:
    // Hands its arguments to the base unchanged, so the getters below show exactly what the
    // factory passed.
    CProbe(const std::wstring& installer, const std::wstring& progress, const std::wstring& label,
           const ProgressCallback& onProgress)
        : IOLInteract(installer, progress, label, onProgress)
    {
    }
    bool Run() override { return true; }
    double GetPercent() override { return 0; }
    std::wstring Name() const { return DisplayName(); }
    std::wstring Label() const { return label; }
    std::wstring Installer() const { return installerPath; }
    std::wstring Progress() const { return progressFile; }
};

TEST(DriverSpec, SplitsAtTheFirstComma)
{
    struct _tagCase {
        const wchar_t* spec;
        const wchar_t* className;
        const wchar_t* label;
    };
    // A comma splits only when a class name stands before it: ",CConfigOLInteract" stays whole as
    // the class name. Later commas belong to the label, so "CConfigOLInteract,a,b" gives the label
    // "a,b".
    const _tagCase cases[] = {
        {L"CConfigOLInteract", L"CConfigOLInteract", L""},
        {L"CConfigOLInteract,Brindlex Restorix", L"CConfigOLInteract", L"Brindlex Restorix"},
        {L"CConfigOLInteract,a,b", L"CConfigOLInteract", L"a,b"},
        {L",CConfigOLInteract", L",CConfigOLInteract", L""},
        {L"CConfigOLInteract,", L"CConfigOLInteract", L""},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring className;
        // Starts filled, so a spec without a label must clear it and not merely leave it alone.
        std::wstring label = L"stale";
        SplitDriverSpec(c.spec, className, label);
        EXPECT_EQ(className, c.className) << c.spec;
        EXPECT_EQ(label, c.label) << c.spec;
    }
}

TEST(DriverSpec, FactoryMakesTheNamedDriver)
{
    rsxtest::CIsolatedUser user;
    struct _tagCase {
        const wchar_t* spec;
        bool made;
        bool config;  // a CConfigOLInteract, else a CCInnosetupOLInteract
    };
    // Names match exactly, case included. The row with the leading comma fails because the whole
    // text, comma and all, is looked up as the class name.
    const _tagCase cases[] = {
        {L"CConfigOLInteract", true, true},
        {L"CConfigOLInteract,Product", true, true},
        {L"CCInnosetupOLInteract", true, false},
        {L"cconfigolinteract", false, false},
        {L",CConfigOLInteract", false, false},
        {L"", false, false},
        {L"CUnknownOLInteract,x", false, false},
    };
    auto* factory = OLInteractFactory::Instance();
    ASSERT_EQ(factory, OLInteractFactory::Instance());
    for (const auto& c : cases) {
        // The factory returns a raw pointer that the caller owns, or null when no creator has the
        // name.
        std::unique_ptr<IOLInteract> driver(factory->CreateOLInteract(c.spec, L"/w/progress.txt", L"/d/setup.run", {}));
        EXPECT_EQ(driver != nullptr, c.made) << c.spec;
        if (!driver)
            continue;
        if (c.config)
            EXPECT_NE(dynamic_cast<CConfigOLInteract*>(driver.get()), nullptr) << c.spec;
        else
            EXPECT_NE(dynamic_cast<CCInnosetupOLInteract*>(driver.get()), nullptr) << c.spec;
        // A driver that has not been run reports zero; nothing in this test calls Run.
        EXPECT_EQ(driver->GetPercent(), 0.0);
    }
}

TEST(DriverSpec, RegisteredCreatorGetsTheSplitArguments)
{
    std::wstring seenLabel;
    // The creator captures the local `seenLabel` by reference, yet the registry lives on after the
    // test, so the entry has to be removed before the function returns.
    OLInteractFactory::Instance()->Register(
        L"CProbeOLInteract", [&](const std::wstring& installer, const std::wstring& progress, const std::wstring& label,
                                 const ProgressCallback& onProgress) -> IOLInteract* {
            seenLabel = label;
            return new CProbe(installer, progress, label, onProgress);
        });
    std::unique_ptr<IOLInteract> labelled(
        OLInteractFactory::Instance()->CreateOLInteract(L"CProbeOLInteract,Product", L"/w/p.txt", L"/d/x.run", {}));
    auto* probe = dynamic_cast<CProbe*>(labelled.get());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(seenLabel, L"Product");
    EXPECT_EQ(probe->Name(), L"Product");
    EXPECT_EQ(probe->Installer(), L"/d/x.run");
    EXPECT_EQ(probe->Progress(), L"/w/p.txt");

    std::unique_ptr<IOLInteract> plain(
        OLInteractFactory::Instance()->CreateOLInteract(L"CProbeOLInteract", L"/w/p.txt", L"/d/x.run", {}));
    EXPECT_EQ(dynamic_cast<CProbe*>(plain.get())->Name(), L"/d/x.run") << "no label: the installer path";

    // Registering a null creator takes the name out again: the next call returns null instead of
    // calling an empty function.
    OLInteractFactory::Instance()->Register(L"CProbeOLInteract", nullptr);
    EXPECT_EQ(OLInteractFactory::Instance()->CreateOLInteract(L"CProbeOLInteract", L"", L"", {}), nullptr);
}

// A registry made over a context of the caller's gives its drivers that context, not the process-wide one, and
// the process-wide registry gives them the process-wide context as it is when each driver is made.
TEST(DriverSpec, DriversReadTheRegistrysContext)
{
    rsxtest::CIsolatedUser user;
    // Declared before the factory and the driver, so it outlives both, which read it.
    CInstallPublic own;
    own.SetInstallNetframe(L"1");
    // Leaves the switch unset in the process-wide context, so the reason checked below can only
    // come from `own`.
    CInstallPublic::Instance()->SetInstallNetframe({});
    OLInteractFactory factory(own);
    std::unique_ptr<IOLInteract> driver(
        factory.CreateOLInteract(L"CCInnosetupOLInteract", L"/w/p.txt", L"/absent/NDP452.run", {}));
    ASSERT_NE(driver, nullptr);
    EXPECT_FALSE(driver->Run());
    // The installer path does not exist, yet the reason names the switch: the setting takes
    // precedence over the missing file.
    EXPECT_EQ(driver->GetStartReason(), "switched off by install_netframe=1");

    // The process-wide registry may date from before this call, so it must find the new instance
    // and not cling to the destroyed one.
    CInstallPublic::DestroyInstance();
    CInstallPublic::Instance()->SetInstallNetframe(L"1");
    std::unique_ptr<IOLInteract> shared(OLInteractFactory::Instance()->CreateOLInteract(
        L"CCInnosetupOLInteract", L"/w/p.txt", L"/absent/NDP452.run", {}));
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->Run());
    EXPECT_EQ(shared->GetStartReason(), "switched off by install_netframe=1");
    // Drops the context with the switch set, so that later tests do not find the driver switched
    // off.
    CInstallPublic::DestroyInstance();
}

} // namespace
