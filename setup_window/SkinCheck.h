#pragma once
// The publisher's check of a skin folder before shipping: layouts, named controls, images, fonts and
// translation catalogues.
#include "toolkit/UIControlRegistry.h"

#include <string>
#include <vector>

struct _tagSkinFinding {
    std::string file;     // the skin file concerned, relative to the skin folder
    std::string message;  // what is wrong
};

// Checks the skin folder `skinDir`:
//  - the layouts of the setup window, its dialogs and the download window exist, and every layout in the
//    folder parses and builds;
//  - every control the program looks up by name exists and is of the kind the program expects;
//  - every user data of a layout is a message id, and every text with words in it comes with one;
//  - every image the layouts and the program name exists and is a readable PNG;
//  - every font a layout names is in its font table, and every font family is installed;
//  - every catalogue (po/<code>.po sources and lang/<code>/LC_MESSAGES/<code>.mo) translates all message ids;
//  - in every language (each catalogue, and English) every text the setup window and its dialogs take from
//    a message id fits its control's box, wrapped where the control wraps, and the licence line placed at
//    run time ends inside the window: a finding names the language, the control and the overflow in pixels.
// Returns the findings in a stable order; empty when the skin is fine. Uses the window toolkit's layout
// builder without a window, so it sets the toolkit's resource path to `skinDir`; layouts build from
// `controls`, so the controls of the windows above this library must be registered in it first (a layout
// naming an unregistered element is reported as not building).
std::vector<_tagSkinFinding> CheckSkin(const std::string& skinDir, const DuiLib::CControlRegistry& controls);
