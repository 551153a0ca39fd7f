// The pictures of the download window.
#include "setup_window/art/SkinArt.h"

namespace skinart {

void DrawDownloadWindowArt() {}

} // namespace skinart
