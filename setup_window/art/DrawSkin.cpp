// rsx-draw-skin OUT_DIR: draws the images of the setup window, the message dialogs and the download window
// into OUT_DIR. The skin ships the PNG files this program wrote; run it again after changing a drawing
// (ninja rsx-draw-skin && build/bin/rsx-draw-skin skin_anima).
#include "setup_window/art/SkinArt.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: rsx-draw-skin OUT_DIR\n");
        return 2;
    }
    skinart::SetOutputFolder(argv[1]);
    skinart::DrawSetupWindowArt();
    skinart::DrawDownloadWindowArt();
    return skinart::WriteFailures() == 0 ? 0 : 1;
}
