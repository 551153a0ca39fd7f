#pragma once
// Command-line text in the form Windows programs take it, split into an argument vector and built from
// single arguments, so installers that expect that form get the same arguments here.
#include <string>
#include <vector>

// Splits `text` by the Windows rules: space and tab separate arguments outside double quotes; 2n backslashes
// before a quote give n backslashes and the quote opens or closes a quoted run; 2n+1 backslashes before a quote
// give n backslashes and a literal quote; inside a quoted run two quotes in a row give one literal quote;
// other backslashes are literal. When `programFirst` is set, the first argument follows the program-name rule
// instead: a leading quote runs to the next quote with no escapes, else it runs to the first space or tab.
// Never fails; empty text gives no arguments.
std::vector<std::wstring> SplitCommandLine(const std::wstring& text, bool programFirst = false);
// `argument` in the form that SplitCommandLine gives back unchanged as one argument, without the
// surrounding quotes: every quote preceded by a backslash, and the backslashes before a quote or before the
// end doubled. Place the result between two quotes.
std::wstring EscapeQuotedArgument(const std::wstring& argument);
