#!/usr/bin/env python3
"""scripts/check-layers on small trees: a clean tree passes, and each kind of fault planted in it is caught
with the file, the line and the reason."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers")

# A tree that uses what each unit may: the check must pass it. The comment, the raw string and the test's
# include name headers only in text the compiler never includes.
CLEAN = {
    "common/Text.h": '#pragma once\n#include <string>\n#include <cstdio>\n',
    "common/Text.cpp": '#include "Text.h"\n#include "common/Text.h"\n// #include <unistd.h>\n'
                       '/* #include "app/Main.h" */\n'
                       'const char* kSample = R"(\n#include <SDL.h>\n)";\nint kDigits = 1\'000;\n',
    "platform/Folders.h": '#pragma once\n#include "common/Text.h"\n',
    "platform/linux/Folders.cpp": '#include "platform/Folders.h"\n#include "platform/linux/Spawn.h"\n'
                                  '#include <unistd.h>\n#include <sys/stat.h>\n',
    "platform/linux/Spawn.h": '#pragma once\n#include <sys/types.h>\n',
    "settings/Profile.cpp": '#include "platform/Folders.h"\n#include <locale>\n',
    "toolkit/UIDefs.h": '#pragma once\n',
    "toolkit/UIRender.cpp": '#include "toolkit/backend/SdlBackend.h"\n#include <cairo.h>\n',
    "toolkit/backend/SdlBackend.h": '#pragma once\n#include "toolkit/UIDefs.h"\n',
    "toolkit/backend/SdlBackend.cpp": '#include "SdlBackend.h"\n#include <SDL.h>\n#include <X11/Xlib.h>\n',
    "effects/Fade.cpp": '#include "common/Text.h"\n#include <cmath>\n',
    "acquisition/Transfer.cpp": '#include <curl/curl.h>\n',
    "app/Main.cpp": '#include "platform/linux/Spawn.h"\n#include "toolkit/UIDefs.h"\n',
    "tests/platform/SpawnTest.cpp": '#include "platform/linux/Spawn.h"\n#include "tests/support/Support.h"\n'
                                    '#include <gtest/gtest.h>\n#include <unistd.h>\n',
    "tests/support/Support.h": '#pragma once\n#include "platform/Folders.h"\n',
    "build-x/CMakeCache.txt": '',
    "build-x/CMakeFiles/CompilerId.cpp": '#include "app/Main.h"\n',
}

# name, file planted (or replaced), its text, what the check must say about it.
FAULTS = [
    ("angle include of a higher unit", "common/Up.h", '#pragma once\n#include <app/Main.h>\n',
     'common/Up.h:2: includes <app/Main.h> from app, which is not below common'),
    ("SDL in the portable core", "effects/Blend.cpp", '#include <SDL.h>\n',
     'effects/Blend.cpp:1: includes <SDL.h> (SDL): effects may not use SDL'),
    ("POSIX in the portable core", "effects/Blend.cpp", '#include <cmath>\n#include <unistd.h>\n',
     'effects/Blend.cpp:2: includes <unistd.h> (POSIX/Linux): effects may not use POSIX/Linux'),
    ("quoted system header", "effects/Blend.cpp", '#include "unistd.h"\n',
     'effects/Blend.cpp:1: includes "unistd.h" (POSIX/Linux): effects may not use POSIX/Linux'),
    ("platform/linux outside platform", "settings/Language.cpp", '#include "platform/linux/Spawn.h"\n',
     'settings/Language.cpp:1: includes "platform/linux/Spawn.h": platform/linux is private to app'),
    ("platform/linux from the interfaces", "platform/Spawn.h", '#pragma once\n#include "linux/Spawn.h"\n',
     'platform/Spawn.h:2: includes "linux/Spawn.h": platform/linux is private to app'),
    ("relative path up and over", "common/Path.cpp", '#include "../app/Main.h"\n',
     'common/Path.cpp:1: includes "../app/Main.h" from app, which is not below common'),
    ("toolkit backend outside the toolkit", "effects/Window.cpp", '#include "toolkit/backend/SdlBackend.h"\n',
     'effects/Window.cpp:1: includes "toolkit/backend/SdlBackend.h": toolkit/backend is private to toolkit'),
    ("curl in a header of a unit that uses it", "acquisition/Transfer.h", '#pragma once\n#include <curl/curl.h>\n',
     'acquisition/Transfer.h:2: includes <curl/curl.h> (curl) in a header of acquisition'),
    ("a library outside its files", "toolkit/UILabel.cpp", '#include <X11/Xlib.h>\n',
     'toolkit/UILabel.cpp:1: includes <X11/Xlib.h> (X11): toolkit may not use X11'),
    ("SDL in the toolkit backend's header", "toolkit/backend/SdlBackend.h", '#pragma once\n#include <SDL.h>\n',
     'toolkit/backend/SdlBackend.h:2: includes <SDL.h> (SDL) in a header of toolkit/backend'),
    ("POSIX in a portable unit's source file", "installation/Driver.cpp", '#include <locale.h>\n',
     'installation/Driver.cpp:1: includes <locale.h> (POSIX/Linux): installation may not use POSIX/Linux'),
    ("undeclared folder", "scanner/Scan.cpp", '#include <string>\n',
     'scanner/: holds sources but is not declared'),
    ("undeclared subfolder", "settings/extra/Extra.cpp", '#include <string>\n',
     'settings/extra/: holds sources but is not declared'),
    ("tests of no unit", "tests/scanner/ScanTest.cpp", '#include <string>\n',
     'tests/scanner/: holds tests of no declared unit'),
    ("unknown system header", "common/Odd.cpp", '#include <frobnicate.h>\n',
     'common/Odd.cpp:1: includes <frobnicate.h>, a header of no library the check knows'),
    ("computed include", "common/Odd.cpp", '#define HEADER <unistd.h>\n#include HEADER\n',
     'common/Odd.cpp:2: #include HEADER names no header the check can read'),
    ("include behind a comment", "effects/Blend.cpp", '/* fast path */ # include <unistd.h>\n',
     'effects/Blend.cpp:1: includes <unistd.h>'),
    ("include continued on the next line", "effects/Blend.cpp", '#include \\\n  <unistd.h>\n',
     'effects/Blend.cpp:1: includes <unistd.h>'),
    ("header probed with __has_include", "effects/Blend.cpp", '#if __has_include(<unistd.h>)\n#endif\n',
     'effects/Blend.cpp:1: includes <unistd.h>'),
    ("test reaching above its unit", "tests/effects/FadeTest.cpp", '#include "toolkit/UIDefs.h"\n',
     'tests/effects/FadeTest.cpp:1: includes "toolkit/UIDefs.h" from toolkit, which is not below tests of effects'),
    ("program code including tests", "app/Main.cpp", '#include "tests/support/Support.h"\n',
     'app/Main.cpp:1: includes "tests/support/Support.h": program code never includes tests'),
]


def run_check(files):
    with tempfile.TemporaryDirectory(prefix="check-layers-") as root:
        for relative, text in files.items():
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
        result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True, timeout=60)
        return result.returncode, result.stdout + result.stderr


class CheckLayersTest(unittest.TestCase):
    def test_a_clean_tree_passes(self):
        code, output = run_check(CLEAN)
        self.assertEqual(code, 0, output)

    def test_each_planted_fault_is_caught(self):
        for name, relative, text, expected in FAULTS:
            with self.subTest(name):
                code, output = run_check({**CLEAN, relative: text})
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)


if __name__ == "__main__":
    unittest.main()
