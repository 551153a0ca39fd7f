// rsx-draw-skin [--compare] FOLDER: draws the images of the setup window, the message dialogs and the
// download window into FOLDER. The skin ships the PNG files this program wrote; run it again after changing
// a drawing (ninja rsx-draw-skin && build/bin/rsx-draw-skin skin_anima). With --compare it writes nothing
// and fails when a shipped picture's pixels differ from its drawing (a CTest test runs it on skin_anima).
#include "skin_anima/art/SkinArt.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    bool compare = argc == 3 && std::strcmp(argv[1], "--compare") == 0;
    if (argc != 2 && !compare) {
        std::fprintf(stderr, "usage: rsx-draw-skin [--compare] FOLDER\n");
        return 2;
    }
    skinart::SetCompareOnly(compare);
    skinart::SetOutputFolder(argv[argc - 1]);
    skinart::DrawSetupWindowArt();
    skinart::DrawDownloadWindowArt();
    return skinart::WriteFailures() == 0 ? 0 : 1;
}
