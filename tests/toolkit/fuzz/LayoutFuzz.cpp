// libFuzzer target: the layout builder takes any text a skin may hold, and never overflows its stack on deep
// nesting.
#include "toolkit/UIControlRegistry.h"
#include "toolkit/UIDlgBuilder.h"
#include "toolkit/UIManager.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Layout text starts with "<"; anything else would be taken for a file name.
    std::string text = "<" + std::string(reinterpret_cast<const char*>(data), size);
    std::wstring wide(text.begin(), text.end());
    for (wchar_t& c : wide)
        c = static_cast<unsigned char>(c);
    DuiLib::CPaintManagerUI manager;
    manager.Init(nullptr);
    static const DuiLib::CControlRegistry controls;
    DuiLib::CDialogBuilder builder(controls);
    std::unique_ptr<DuiLib::CControlUI> root = builder.Create(wide, nullptr, nullptr, &manager);
    if (!root) {
        if (builder.GetLastErrorText().empty())
            __builtin_trap();
        return 0;
    }
    manager.AttachDialog(std::move(root));
    return 0;
}
