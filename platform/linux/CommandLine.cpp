/*
 * Splits a command line into arguments by the Windows quoting rules, and escapes an argument so
 * that it survives such a split. The escaping adds no surrounding quotes; its result holds only
 * between quotes that the caller supplies.
 */
#include "platform/CommandLine.h"

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

} // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& text, bool programFirst)
{
    std::vector<std::wstring> args;
    size_t i = 0;
    const size_t n = text.size();
    if (programFirst) {
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i < n) {
            std::wstring program;
            // In the program name backslashes are plain characters and the next quote ends it, so
            // "C:\a\" yields C:\a\. An unclosed quote takes the rest of the text.
            if (text[i] == L'"') {
                size_t close = text.find(L'"', i + 1);
                size_t end = close == std::wstring::npos ? n : close;
                program = text.substr(i + 1, end - i - 1);
                i = close == std::wstring::npos ? n : close + 1;
            } else {
                size_t start = i;
                while (i < n && !IsBlank(text[i]))
                    ++i;
                program = text.substr(start, i - start);
            }
            args.push_back(program);
        }
    }
    for (;;) {
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i >= n)
            break;
        // Pushed even when it stays empty, so a bare "" still counts as an argument.
        std::wstring arg;
        bool quoted = false;
        while (i < n && (quoted || !IsBlank(text[i]))) {
            if (text[i] == L'\\') {
                size_t count = 0;
                while (i < n && text[i] == L'\\') {
                    ++count;
                    ++i;
                }
                if (i < n && text[i] == L'"') {
                    // Backslashes are halved only before a quote: three and a quote give one
                    // backslash and a literal quote.
                    arg.append(count / 2, L'\\');
                    if (count % 2 == 1) {
                        arg += L'"';
                        ++i;
                    }
                    // An even count leaves the quote to the quote rule below.
                } else {
                    arg.append(count, L'\\');
                }
                continue;
            }
            if (text[i] == L'"') {
                // Inside quotes a doubled quote is one literal quote, and the quoted part goes on.
                if (quoted && i + 1 < n && text[i + 1] == L'"') {
                    arg += L'"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += text[i++];
        }
        args.push_back(arg);
    }
    return args;
}

std::wstring EscapeQuotedArgument(const std::wstring& argument)
{
    std::wstring out;
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
            out += L'"';
        } else {
            out.append(backslashes, L'\\');
            out += c;
        }
        backslashes = 0;
    }
    // The caller's closing quote comes next, so trailing backslashes are doubled to keep them from
    // escaping it.
    out.append(backslashes * 2, L'\\');
    return out;
}
